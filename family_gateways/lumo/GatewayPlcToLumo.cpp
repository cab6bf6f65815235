#include "family_gateways/lumo/GatewayPlcToLumo.h"

#include "core/command/KmxCommandIds.h"
#include "family_gateways/lumo/LumoObjects.h"

#include <iterator>

namespace
{
constexpr const char* kClassName = "CGatewayPlcToLumo";
constexpr const char* kProducerName = "GatewayPlcToLumo";

using namespace LumoObjects;
using G = CGatewayKMXtoLumo;

constexpr Object kClearErrorHistory[] = {Constant(0x1003, 0, 1, 0)};
constexpr Object kVendorId[] = {{0x1018, 1, 4}};
constexpr Object kProductCode[] = {{0x1018, 2, 4}};
constexpr Object kRevisionNumber[] = {{0x1018, 3, 4}};
constexpr Object kSerialNumber[] = {{0x1018, 4, 4}};
constexpr Object kNodeId[] = {{0x5000, 0, 1}};

using namespace KmxCommandId;

constexpr Row kRows[] = {
    // Set 0x1 CanOpen
    {CanOpen::kGetObject, &G::GetObject},
    {CanOpen::kSetObject, &G::SetObject},
    {CanOpen::kRestore, &G::Restore},
    {CanOpen::kStore, &G::Store},
    {CanOpen::kRequestCANFrame, &G::RequestCanFrame},
    {CanOpen::kSendCANFrame, &G::SendCanFrame},
    {CanOpen::kReadCANFrame, &G::ReadCanFrame},
    {CanOpen::kSendNMTService, &G::SendNMTService},
    {CanOpen::kSendLSSFrame, &G::SendLSSFrame},
    {CanOpen::kReadLSSFrame, &G::ReadLssFrame},
    // Set 0x4 Device
    Reads(Device::kGetVersion, kVersion),
    Reads(Device::kGetDeviceType, kDeviceType),
    // Set 0x5 ErrorHandling
    {ErrorHandling::kResetDevice, &G::ResetDeviceHandler},
    {ErrorHandling::kWaitForReboot, &G::WaitForRebootHandler},
    Writes(ErrorHandling::kClearDeviceErrors, kClearErrorHistory),
    Reads(ErrorHandling::kGetNbOfDeviceErrors, kNbOfDeviceErrors),
    {ErrorHandling::kGetDeviceErrorCode, &G::GetDeviceErrorCodeAfterFirst},
    {ErrorHandling::kGotoSafeState, &G::GotoSafeStateWithoutTransfer},
    // Set 0xB Parameter
    {Parameter::kStore, &G::Store},
    {Parameter::kRestore, &G::Restore},
    // Set 0xD Scanning
    Reads(Scanning::kReadVendorId, kVendorId),
    Reads(Scanning::kReadDeviceType, kDeviceType),
    {Scanning::kReadDeviceName, &G::ReadDeviceName},
    Reads(Scanning::kReadProductCode, kProductCode),
    Reads(Scanning::kReadRevisionNumber, kRevisionNumber),
    Reads(Scanning::kReadSerialNumber, kSerialNumber),
    Reads(Scanning::kReadNodeId, kNodeId),
    {Scanning::kWriteNodeId, &G::WriteNodeId},
    {Scanning::kStore, &G::Store},
    {Scanning::kResetDevice, &G::ResetDeviceHandler},
    {Scanning::kWaitForReboot, &G::WaitForRebootHandler},
    // Set 0xE StateMachine
    Writes(StateMachine::kClearFault, kFaultReset),
    {StateMachine::kSetDisableState, &G::SetDisableStateHandler},
    {StateMachine::kSetEnableState, &G::SetEnableStateHandler},
};
static_assert(IsStrictlyAscending<Row>(kRows), "the table must be in ascending id order without repeats");
static_assert(std::size(kRows) == 34, "the Lumo PLC table serves 34 ids");
}

CGatewayPlcToLumo::CGatewayPlcToLumo() : CGatewayKMXtoLumo(true)
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayPlcToLumo::Clone() const
{
    return CloneAs<CGatewayPlcToLumo>();
}

bool CGatewayPlcToLumo::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

int CGatewayPlcToLumo::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                      uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    return ProcessWithTable(command, lowerLayer, lowerLayerHandle, transactionHandle, kClassName, kRows);
}

std::span<const CGatewayKMXtoLumo::SRow> CGatewayPlcToLumo::Rows()
{
    return kRows;
}
