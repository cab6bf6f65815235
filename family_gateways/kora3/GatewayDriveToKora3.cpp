#include "family_gateways/kora3/GatewayDriveToKora3.h"

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "core/layer/LayerManagerBase.h"
#include "core/od/CiA402Objects.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/DriveHandlerRows.h"

#include <iterator>

namespace
{
constexpr const char* kProducerName = "GatewayDriveToKora3";

using H = CKora3DriveHandlers;
using Row = H::SRow;
using Object = H::SObject;
using T = H::Table;
using L = H::Lists;
using CiA402Object::kControlword;

// Rows of this family only: a write from input firstInput on, and the bits of its objects set or
// cleared.
constexpr Row Writes(uint32_t commandId, std::span<const Object> objects, uint8_t firstInput)
{
    Row row = T::Writes(commandId, objects);
    row.firstInput = firstInput;
    return row;
}
constexpr Row WithDirection(uint32_t commandId, std::span<const Object> objects, H::EDirection direction)
{
    Row row = T::Reads(commandId, objects);
    row.direction = direction;
    return row;
}
constexpr Row Sets(uint32_t commandId, std::span<const Object> objects)
{
    return WithDirection(commandId, objects, H::EDirection::SetBits);
}
constexpr Row Clears(uint32_t commandId, std::span<const Object> objects)
{
    return WithDirection(commandId, objects, H::EDirection::ClearBits);
}

// The objects of the commands the table answers without a handler of their own; a list serves
// every command that moves the same objects, in either direction.

// Device and errors.
constexpr Object kVersion[] = {{0x2003, 2, 2}, {0x2003, 1, 2}, {0x2003, 3, 2}, {0x2003, 4, 2}};
constexpr Object kNbOfDeviceErrors[] = {{0x2F03, 0, 1}};
// Inputs and outputs.
constexpr Object kAnalogOutput[] = {{0x207E, 0, 2}};
// Operation modes: the analog set-point enable bits.
constexpr Object kAnalogCurrentEnable[] = {L::Bit(0x207D, 0, 0)};
constexpr Object kAnalogVelocityEnable[] = {L::Bit(0x207D, 0, 1)};
constexpr Object kAnalogPositionEnable[] = {L::Bit(0x207D, 0, 2)};
// State machine: fault reset, then the device error count to 0.
constexpr Object kClearFault[] = {L::Constant(kControlword, 0, 2, 0x0080), L::Constant(0x2F03, 0, 1, 0)};

using namespace KmxCommandId;

// The ids of this family beside the shared handler rows and blocks, one block per command set;
// the table joins them all in ascending id order.
constexpr Row kOwnRows[] = {
    // Set 0x4 Device
    T::Reads(Device::kGetVersion, kVersion),
    // Set 0x5 ErrorHandling
    T::Reads(ErrorHandling::kGetNbOfDeviceErrors, kNbOfDeviceErrors),
    // Set 0x7 Firmware
    {Firmware::kGetSerialNumber, &H::GetSerialNumber},
    // Set 0x8 InputsOutputs
    Writes(InputsOutputs::kSetAnalogOutput, kAnalogOutput, 1),
    Writes(InputsOutputs::kSetPositionMarkerParameter, L::kPositionMarkerParameter, 1),
    // Set 0xA OperationMode
    Sets(OperationMode::kEnableAnalogCurrentSetpoint, kAnalogCurrentEnable),
    Clears(OperationMode::kDisableAnalogCurrentSetpoint, kAnalogCurrentEnable),
    Sets(OperationMode::kEnableAnalogVelocitySetpoint, kAnalogVelocityEnable),
    Clears(OperationMode::kDisableAnalogVelocitySetpoint, kAnalogVelocityEnable),
    Sets(OperationMode::kEnableAnalogPositionSetpoint, kAnalogPositionEnable),
    Clears(OperationMode::kDisableAnalogPositionSetpoint, kAnalogPositionEnable),
    T::Reads(OperationMode::kGetHomingState, L::kHomingState),
    // Set 0xD Scanning
    {Scanning::kReadVendorId, &H::ReadVendorId},
    {Scanning::kReadDeviceType, &H::ReadDeviceType},
    {Scanning::kReadProductCode, &H::ReadProductCode},
    {Scanning::kReadRevisionNumber, &H::ReadRevisionNumber},
    {Scanning::kReadSerialNumber, &H::ReadSerialNumber},
    {Scanning::kReadStationId, &H::ReadStationId},
    {Scanning::kWriteStationId, &H::WriteStationId},
    // Set 0xE StateMachine
    T::Writes(StateMachine::kClearFault, kClearFault),
};

constexpr auto kRows = TDriveHandlerRows<Row, H>::Table(kOwnRows);
static_assert(T::IsStrictlyAscending(kRows), "the table must be in ascending id order without repeats");
static_assert(std::size(kRows) == 123, "the Kora3 drive table serves 123 ids");
}

CGatewayDriveToKora3::CGatewayDriveToKora3()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDriveToKora3::Clone() const
{
    return CloneAs<CGatewayDriveToKora3>();
}

bool CGatewayDriveToKora3::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

std::span<const CKora3DriveHandlers::SRow> CGatewayDriveToKora3::Rows()
{
    return kRows;
}

int CGatewayDriveToKora3::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return DispatchRows(kRows, command, dcsManager, dcsHandle, transactionHandle);
}

int CGatewayDriveToKora3::DispatchRows(std::span<const CKora3DriveHandlers::SRow> rows, CCommandRoot* command,
                                       CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                       uintptr_t transactionHandle)
{
    if (command == nullptr || !Lock(command))
    {
        return 0;
    }
    int result = 0;
    if (const CKora3DriveHandlers::SRow* row = CKora3DriveHandlers::Table::FindRow(rows, command->GetCommandId()))
    {
        result = CKora3DriveHandlers::Run(*row, *this, *command, SDcsRoute{dcsManager, dcsHandle, transactionHandle});
    }
    Unlock(command);
    return result;
}
