/*
 * Serves the EtherCAT ids and the torque and pulse ids of a drive, and supplies the step that the
 * controller and axis gateways use to put their own tables in front of this chain. Most rows name
 * a handler; a row without one is moved object by object on the command's axis. ServeBeforeChain
 * decides by the command's status whether the chain still has to run, so a handler must move the
 * command out of Idle once it has dealt with it.
 */
#include "family_gateways/soriv/GatewayDrive3ToSoriv.h"

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "core/layer/LayerManagerCast.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/soriv/SorivDriveHandlers.h"

#include <iterator>

namespace
{
constexpr const char* kProducerName = "GatewayDrive3ToSoriv";
constexpr CGatewayDriveToSoriv::SDispatchLog kLog = {CGatewayDrive3ToSoriv::kTraceClassName, true};

using H = CKora3DriveHandlers;
using S = CSorivDriveHandlers;
using namespace KmxCommandId;

// Nominal current and torque constant of the axis.
constexpr H::SObject kCyclicSyncTorque[] = {{0x3001, 1, 2}, {0x3001, 5, 4}};

// The torque mode row has no handler, so RunAxisRow writes its two objects after mapping them: for
// axis 2, index 0x3001 becomes 0x3301. The tuning id shares the handler of the current pulse.
constexpr H::SRow kRows[] = {
    {EtherCat::kReadEscRegister, &H::ReadEscRegister},
    {EtherCat::kWriteEscRegister, &H::WriteEscRegister},
    {EtherCat::kInitESM, &H::InitEsm},
    {EtherCat::kChangeESMState, &H::ChangeEsmState},
    {EtherCat::kReadApplicationLayerStatus, &H::ReadApplicationLayerStatus},
    {EtherCat::kReadApplicationLayerStatusCode, &H::ReadApplicationLayerStatusCode},
    {EtherCat::kReadSoftwareVersion, &S::ReadSoftwareVersion},
    {EtherCat::kReadHardwareVersion, &S::ReadHardwareVersion},
    {EtherCat::kReadApplicationNumber, &S::ReadApplicationNumber},
    {EtherCat::kReadApplicationVersion, &S::ReadApplicationVersion},
    {OperationMode::kDoCurrentPulse, &S::DoCurrentPulse},
    {OperationMode::kInitCyclicSyncTorqueMode, nullptr, H::EDirection::Write, kCyclicSyncTorque},
    {OperationMode::kSetTargetTorque, &S::SetTargetTorque},
    {OperationMode::kGetTargetTorque, &S::GetTargetTorque},
    {OperationMode::kGetTorqueIs, &S::GetTorqueIs},
    {OperationMode::kDoTuning, &S::DoCurrentPulse},
};
static_assert(H::Table::IsStrictlyAscending(kRows), "the table must be in ascending id order without repeats");
// The count changes with each row added or removed.
static_assert(std::size(kRows) == 16, "the Soriv Drive 3 table serves 16 ids");
}

CGatewayDrive3ToSoriv::CGatewayDrive3ToSoriv()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDrive3ToSoriv::Clone() const
{
    return CloneAs<CGatewayDrive3ToSoriv>();
}

bool CGatewayDrive3ToSoriv::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

std::span<const CKora3DriveHandlers::SRow> CGatewayDrive3ToSoriv::Rows()
{
    return kRows;
}

int CGatewayDrive3ToSoriv::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    // An id without a row answers 0 here and is not passed on; following the chain is the business
    // of ProcessCommand.
    return DispatchRows(kRows, command, dcsManager, dcsHandle, transactionHandle, &kLog);
}

int CGatewayDrive3ToSoriv::ServeBeforeChain(std::span<const CKora3DriveHandlers::SRow> rows, const SDispatchLog& log,
                                            CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                            uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    if (command == nullptr || !IsAccepted(command, lowerLayer))
    {
        return 0;
    }
    auto* dcsManager = LayerManagerCast<CDeviceCommandSetManager>(lowerLayer);
    // A null lower layer is let through and reaches the handlers as a null manager in the route.
    // Only a layer that is present but of another type is turned away.
    if (lowerLayer != nullptr && dcsManager == nullptr)
    {
        return 0;
    }
    // DispatchRows releases the gateway lock before it returns, so the chain below starts without
    // holding it.
    const int result = DispatchRows(rows, command, dcsManager, lowerLayerHandle, transactionHandle, &log);
    // The status decides, not the result: 0 comes back both from a handler that failed and for an
    // id without a row, and only the latter may go on to the chain.
    if (command->GetStatus() != CommandStatus::Idle)
    {
        return result;
    }
    // Naming the class is essential: the virtual call would enter the Controller or Axis override
    // again, which calls this method, without end.
    return CGatewayDrive3ToSoriv::ProcessCommand(command, lowerLayer, lowerLayerHandle, transactionHandle);
}
