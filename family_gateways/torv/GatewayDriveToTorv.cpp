#include "family_gateways/torv/GatewayDriveToTorv.h"

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "core/layer/LayerManagerBase.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/DriveHandlerRows.h"

#include <iterator>

namespace
{
constexpr const char* kProducerName = "GatewayDriveToTorv";

using H = CTorvDriveHandlers;
using Row = H::SRow;
using Object = H::SObject;
using T = H::Table;
using L = H::Lists;

// The objects of the commands the table answers without a handler of their own; a list serves
// every command that moves the same objects, in either direction.

// The error count and the serial number of the firmware of this family.
constexpr Object kNbOfDeviceErrors[] = {{0x1003, 0, 1}};
constexpr Object kSerialNumber[] = {{0x2004, 0, 8}};

using namespace KmxCommandId;

// The ids of this family beside the shared handler rows and blocks, one block per command set;
// the table joins them all in ascending id order.
constexpr Row kOwnRows[] = {
    // Set 0x1 CanOpen
    {CanOpen::kLoad, &H::Load},
    {CanOpen::kStoreAs, &H::StoreAs},
    // Set 0x4 Device
    {Device::kGetVersion, &H::GetVersion},
    // Set 0x5 ErrorHandling
    T::Reads(ErrorHandling::kGetNbOfDeviceErrors, kNbOfDeviceErrors),
    // Set 0x7 Firmware
    T::Reads(Firmware::kGetSerialNumber, kSerialNumber),
    // Set 0x8 InputsOutputs
    {InputsOutputs::kAnalogInputConfiguration, &H::AnalogInputConfiguration},
    {InputsOutputs::kSetAnalogOutput, &H::SetAnalogOutput},
    {InputsOutputs::kSetPositionMarkerParameter, &H::SetPositionMarkerParameter},
    // Set 0x9 Motion
    T::Reads(Motion::kGetVelocityIsAveraged, L::kVelocityIsAveraged),
    // Set 0xA OperationMode
    {OperationMode::kEnableAnalogCurrentSetpoint, &H::EnableAnalogCurrentSetpoint},
    {OperationMode::kDisableAnalogCurrentSetpoint, &H::DisableAnalogCurrentSetpoint},
    {OperationMode::kEnableAnalogVelocitySetpoint, &H::EnableAnalogVelocitySetpoint},
    {OperationMode::kDisableAnalogVelocitySetpoint, &H::DisableAnalogVelocitySetpoint},
    {OperationMode::kEnableAnalogPositionSetpoint, &H::EnableAnalogPositionSetpoint},
    {OperationMode::kDisableAnalogPositionSetpoint, &H::DisableAnalogPositionSetpoint},
    {OperationMode::kGetHomingState, &H::GetHomingState},
    // Set 0xB Parameter
    {Parameter::kStore, &H::Store},
    {Parameter::kRestore, &H::Restore},
    // Set 0xD Scanning
    T::Reads(Scanning::kReadVendorId, L::kVendorId),
    T::Reads(Scanning::kReadDeviceType, L::kDeviceType),
    T::Reads(Scanning::kReadProductCode, L::kProductCode),
    T::Reads(Scanning::kReadRevisionNumber, L::kRevisionNumber),
    T::Reads(Scanning::kReadSerialNumber, L::kIdentitySerialNumber),
    // Set 0xE StateMachine
    {StateMachine::kClearFault, &H::ClearFault},
};

constexpr auto kRows = TDriveHandlerRows<Row, H>::Table(kOwnRows);
static_assert(T::IsStrictlyAscending(kRows), "the table must be in ascending id order without repeats");
static_assert(std::size(kRows) == 127, "the Torv drive table serves 127 ids");
}

CGatewayDriveToTorv::CGatewayDriveToTorv()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDriveToTorv::Clone() const
{
    return CloneAs<CGatewayDriveToTorv>();
}

bool CGatewayDriveToTorv::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

std::span<const CTorvDriveHandlers::SRow> CGatewayDriveToTorv::Rows()
{
    return kRows;
}

const CTorvDriveHandlers::SRow* CGatewayDriveToTorv::FindRow(uint32_t commandId)
{
    return T::FindRow(kRows, commandId);
}

int CGatewayDriveToTorv::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return H::Dispatch(kRows, *this, command, SDcsRoute{dcsManager, dcsHandle, transactionHandle});
}
