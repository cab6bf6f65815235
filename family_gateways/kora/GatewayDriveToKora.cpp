#include "family_gateways/kora/GatewayDriveToKora.h"

#include "core/command/KmxCommandIds.h"
#include "core/layer/LayerManagerBase.h"
#include "core/od/CiA402Objects.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/DriveTableRows.h"
#include "family_gateways/kora2/KoraDriveRows.h"

#include <iterator>

namespace
{
constexpr const char* kProducerName = "GatewayDriveToKora";

using D = CGatewayDriveToKora;
using Row = D::Row;
using namespace KoraDriveObjects;
// A write of a signed value (the serial object way fills odd lengths with its sign).
constexpr SKora2Object SW(uint16_t index, uint8_t subIndex, uint8_t size)
{
    return {.index = index, .subIndex = subIndex, .size = size, .access = EKora2Access::Write, .sign = true};
}

// The objects of the commands the table answers without a handler of their own, beside the
// lists it shares with Kora2, where Kora moves other objects or signed values.
constexpr SKora2Object kSensorTypeWrite[] = {W(0x2210, 2, 2)};
constexpr SKora2Object kOperationModeWrite[] = {SW(0x6060, 0, 1)};
constexpr SKora2Object kCurrentMustWrite[] = {SW(0x2030, 0, 2)};
constexpr SKora2Object kVelocityMustWrite[] = {SW(0x206B, 0, 4)};
constexpr SKora2Object kPositionMustWrite[] = {SW(0x2062, 0, 4)};
constexpr SKora2Object kStopHoming[] = {C(kControlword, 0, 2, 0x001F), C(kControlword, 0, 2, 0x000F)};
constexpr SKora2Object kMoveWithVelocity[] = {SW(0x60FF, 0, 4), C(kControlword, 0, 2, 0x000F)};

using M = KoraDriveRows::TKoraDriveRows<D>;
using namespace KmxCommandId;

// The rows of Kora alone, in ascending id order, one block per command set; the table joins them
// to the rows it shares with Kora2.
constexpr Row kKoraRows[] = {
    // Set 0x2 Configuration
    M::Objects(Configuration::kSetSensorType, kSensorTypeWrite),
    // Set 0xA OperationMode
    M::Objects(OperationMode::kSetOperationMode, kOperationModeWrite),
    M::Objects(OperationMode::kSetCurrentMust, kCurrentMustWrite),
    M::Objects(OperationMode::kSetVelocityMust, kVelocityMustWrite),
    M::Objects(OperationMode::kSetPositionMust, kPositionMustWrite),
    M::Handler<&D::GetHomingParameter>(OperationMode::kGetHomingParameter),
    M::Handler<&D::SetHomingParameter>(OperationMode::kSetHomingParameter),
    M::Objects(OperationMode::kStopHoming, kStopHoming),
    M::Handler<&D::DefinePosition>(OperationMode::kDefinePosition),
    M::Objects(OperationMode::kMoveWithVelocity, kMoveWithVelocity),
    // Set 0xE StateMachine
    M::Objects(StateMachine::kClearFault, kFaultReset),
};
constexpr auto kRows = TDriveTableRows<Row>::Join(M::kShared, kKoraRows);
static_assert(TDriveTableRows<Row>::IsStrictlyAscending(kRows),
              "the table must be in ascending id order without repeats");
static_assert(std::size(kRows) == 129, "the Kora drive table serves 129 ids");
}

CGatewayDriveToKora::CGatewayDriveToKora()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDriveToKora::Clone() const
{
    return CloneAs<CGatewayDriveToKora>();
}

bool CGatewayDriveToKora::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

std::span<const CGatewayDriveToKora::Row> CGatewayDriveToKora::Rows()
{
    return kRows;
}

int CGatewayDriveToKora::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return DispatchFrom(*this, std::span<const Row>(kRows), command, dcsManager, dcsHandle, transactionHandle);
}
