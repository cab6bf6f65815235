#include "family_gateways/kora3/GatewayDriveToKora3.h"

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "core/layer/LayerManagerBase.h"
#include "core/od/CiA402Objects.h"
#include "device/DeviceCommandSetManager.h"

#include <iterator>

namespace
{
constexpr const char* kClassName = "CGatewayDriveToKora3";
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

// Every id the table serves, in ascending order, one block per command set.
constexpr Row kRows[] = {
    // Set 0x1 CanOpen
    {CanOpen::kGetObject, &H::GetObject},
    {CanOpen::kSetObject, &H::SetObject},
    {CanOpen::kRestore, &H::Restore},
    {CanOpen::kStore, &H::Store},
    {CanOpen::kRestoreFactory, &H::RestoreFactory},
    // Set 0x2 Configuration
    T::Writes(Configuration::kSetPositionRegulatorGain, L::kPositionGain),
    T::Reads(Configuration::kGetPositionRegulatorGain, L::kPositionGain),
    T::Writes(Configuration::kSetPositionRegulatorFeedForward, L::kPositionFeedForward),
    T::Reads(Configuration::kGetPositionRegulatorFeedForward, L::kPositionFeedForward),
    T::Writes(Configuration::kSetVelocityRegulatorGain, L::kVelocityGain),
    T::Reads(Configuration::kGetVelocityRegulatorGain, L::kVelocityGain),
    T::Writes(Configuration::kSetVelocityRegulatorFeedForward, L::kVelocityFeedForward),
    T::Reads(Configuration::kGetVelocityRegulatorFeedForward, L::kVelocityFeedForward),
    T::Writes(Configuration::kSetCurrentRegulatorGain, L::kCurrentGain),
    T::Reads(Configuration::kGetCurrentRegulatorGain, L::kCurrentGain),
    T::Writes(Configuration::kSetMaxFollowingError, L::kMaxFollowingError),
    T::Reads(Configuration::kGetMaxFollowingError, L::kMaxFollowingError),
    T::Writes(Configuration::kSetMaxProfileVelocity, L::kMaxProfileVelocity),
    T::Reads(Configuration::kGetMaxProfileVelocity, L::kMaxProfileVelocity),
    T::Writes(Configuration::kSetMaxAcceleration, L::kMaxAcceleration),
    T::Reads(Configuration::kGetMaxAcceleration, L::kMaxAcceleration),
    T::Writes(Configuration::kSetMotorParameter, L::kMotor),
    T::Reads(Configuration::kGetMotorParameter, L::kMotor),
    T::Writes(Configuration::kSetMotorType, L::kMotorType),
    T::Reads(Configuration::kGetMotorType, L::kMotorType),
    T::Writes(Configuration::kSetDcMotorParameter, L::kDcMotor),
    T::Reads(Configuration::kGetDcMotorParameter, L::kDcMotor),
    T::Writes(Configuration::kSetEcMotorParameter, L::kEcMotor),
    T::Reads(Configuration::kGetEcMotorParameter, L::kEcMotor),
    T::Writes(Configuration::kSetEncoderParameter, L::kEncoder),
    T::Reads(Configuration::kGetEncoderParameter, L::kEncoder),
    T::Writes(Configuration::kSetSensorType, L::kSensorType),
    T::Reads(Configuration::kGetSensorType, L::kSensorType),
    {Configuration::kSetIncEncoderParameter, &H::SetIncEncoderParameter},
    T::Reads(Configuration::kGetIncEncoderParameter, L::kIncEncoder),
    {Configuration::kSetHallSensorParameter, &H::SetHallSensorParameter},
    T::Reads(Configuration::kGetHallSensorParameter, L::kHallSensor),
    {Configuration::kSetSsiAbsEncoderParameter, &H::SetSsiAbsEncoderParameter},
    {Configuration::kGetSsiAbsEncoderParameter, &H::GetSsiAbsEncoderParameter},
    // Set 0x4 Device
    T::Reads(Device::kGetVersion, kVersion),
    T::Reads(Device::kGetDeviceType, L::kDeviceType),
    // Set 0x5 ErrorHandling
    {ErrorHandling::kResetDevice, &H::ResetDevice},
    {ErrorHandling::kWaitForReboot, &H::WaitForReboot},
    T::Writes(ErrorHandling::kClearDeviceErrors, L::kFaultReset),
    T::Reads(ErrorHandling::kGetNbOfDeviceErrors, kNbOfDeviceErrors),
    {ErrorHandling::kGetDeviceErrorCode, &H::GetDeviceErrorCode},
    {ErrorHandling::kGotoSafeState, &H::SetDisableState},
    // Set 0x7 Firmware
    T::Reads(Firmware::kGetBaseSectorVersion, L::kBaseSectorVersion),
    {Firmware::kGetSerialNumber, &H::GetSerialNumber},
    // Set 0x8 InputsOutputs
    {InputsOutputs::kDigitalInputConfiguration, &H::DigitalInputConfiguration},
    {InputsOutputs::kDigitalOutputConfiguration, &H::DigitalOutputConfiguration},
    T::Reads(InputsOutputs::kGetAllDigitalInputs, L::kDigitalInputs),
    T::Reads(InputsOutputs::kGetAllDigitalOutputs, L::kDigitalOutputs),
    {InputsOutputs::kGetAnalogInput, &H::GetAnalogInput},
    T::Writes(InputsOutputs::kSetAllDigitalOutputs, L::kDigitalOutputs),
    Writes(InputsOutputs::kSetAnalogOutput, kAnalogOutput, 1),
    Writes(InputsOutputs::kSetPositionMarkerParameter, L::kPositionMarkerParameter, 1),
    T::Reads(InputsOutputs::kGetPositionMarkerParameter, L::kPositionMarkerParameter),
    {InputsOutputs::kActivatePositionMarker, &H::ActivatePositionMarker},
    {InputsOutputs::kDeactivatePositionMarker, &H::DeactivatePositionMarker},
    T::Reads(InputsOutputs::kReadPositionMarkerCounter, L::kPositionMarkerCounter),
    {InputsOutputs::kReadPositionMarkerCapturedPosition, &H::ReadPositionMarkerCapturedPosition},
    T::Writes(InputsOutputs::kResetPositionMarkerCounter, L::kResetPositionMarkerCounter),
    // Set 0x9 Motion
    T::Reads(Motion::kGetMovementState, L::kMovementState),
    T::Reads(Motion::kGetCurrentIs, L::kCurrentIs),
    T::Reads(Motion::kGetPositionIs, L::kPositionIs),
    T::Reads(Motion::kGetVelocityIs, L::kVelocityIs),
    // Set 0xA OperationMode
    T::Writes(OperationMode::kSetOperationMode, L::kOperationMode),
    T::Reads(OperationMode::kGetOperationMode, L::kOperationModeDisplay),
    T::Reads(OperationMode::kGetCurrentMust, L::kCurrentMust),
    T::Writes(OperationMode::kSetCurrentMust, L::kCurrentMust),
    {OperationMode::kActivateAnalogCurrentSetpoint, &H::ActivateAnalogCurrentSetpoint},
    {OperationMode::kDeactivateAnalogCurrentSetpoint, &H::DeactivateAnalogSetpoint},
    Sets(OperationMode::kEnableAnalogCurrentSetpoint, kAnalogCurrentEnable),
    Clears(OperationMode::kDisableAnalogCurrentSetpoint, kAnalogCurrentEnable),
    T::Reads(OperationMode::kGetVelocityMust, L::kVelocityMust),
    T::Writes(OperationMode::kSetVelocityMust, L::kVelocityMust),
    {OperationMode::kActivateAnalogVelocitySetpoint, &H::ActivateAnalogVelocitySetpoint},
    {OperationMode::kDeactivateAnalogVelocitySetpoint, &H::DeactivateAnalogSetpoint},
    Sets(OperationMode::kEnableAnalogVelocitySetpoint, kAnalogVelocityEnable),
    Clears(OperationMode::kDisableAnalogVelocitySetpoint, kAnalogVelocityEnable),
    T::Reads(OperationMode::kGetPositionMust, L::kPositionMust),
    T::Writes(OperationMode::kSetPositionMust, L::kPositionMust),
    {OperationMode::kActivateAnalogPositionSetpoint, &H::ActivateAnalogPositionSetpoint},
    {OperationMode::kDeactivateAnalogPositionSetpoint, &H::DeactivateAnalogSetpoint},
    Sets(OperationMode::kEnableAnalogPositionSetpoint, kAnalogPositionEnable),
    Clears(OperationMode::kDisableAnalogPositionSetpoint, kAnalogPositionEnable),
    T::Writes(OperationMode::kFindHome, L::kFindHome),
    T::Reads(OperationMode::kGetHomingParameter, L::kHomingParameterReads),
    T::Writes(OperationMode::kSetHomingParameter, L::kHomingParameterWrites),
    T::Writes(OperationMode::kStopHoming, L::kStopHoming),
    T::Writes(OperationMode::kDefinePosition, L::kHomePosition),
    T::Reads(OperationMode::kGetHomingState, L::kHomingState),
    T::Reads(OperationMode::kGetPositionProfile, L::kPositionProfile),
    T::Reads(OperationMode::kGetTargetPosition, L::kTargetPosition),
    T::Writes(OperationMode::kHaltPositionMovement, L::kHalt),
    {OperationMode::kMoveToPosition, &H::MoveToPosition},
    T::Writes(OperationMode::kSetPositionProfile, L::kPositionProfile),
    T::Writes(OperationMode::kEnablePositionWindow, L::kPositionWindow),
    T::Writes(OperationMode::kDisablePositionWindow, L::kNoPositionWindow),
    T::Reads(OperationMode::kGetTargetVelocity, L::kTargetVelocity),
    T::Reads(OperationMode::kGetVelocityProfile, L::kVelocityProfile),
    T::Writes(OperationMode::kHaltVelocityMovement, L::kHalt),
    T::Writes(OperationMode::kMoveWithVelocity, L::kMoveWithVelocity),
    T::Writes(OperationMode::kSetVelocityProfile, L::kVelocityProfile),
    T::Writes(OperationMode::kEnableVelocityWindow, L::kVelocityWindow),
    T::Writes(OperationMode::kDisableVelocityWindow, L::kNoVelocityWindow),
    // Set 0xD Scanning
    {Scanning::kReadVendorId, &H::ReadVendorId},
    {Scanning::kReadDeviceType, &H::ReadDeviceType},
    {Scanning::kReadDeviceName, &H::ReadDeviceName},
    {Scanning::kReadProductCode, &H::ReadProductCode},
    {Scanning::kReadRevisionNumber, &H::ReadRevisionNumber},
    {Scanning::kReadSerialNumber, &H::ReadSerialNumber},
    {Scanning::kReadStationId, &H::ReadStationId},
    {Scanning::kWriteStationId, &H::WriteStationId},
    // Set 0xE StateMachine
    {StateMachine::kGetFaultState, &H::GetFaultState},
    T::Writes(StateMachine::kClearFault, kClearFault),
    {StateMachine::kGetDisableState, &H::GetDisableState},
    {StateMachine::kSetDisableState, &H::SetDisableState},
    {StateMachine::kGetEnableState, &H::GetEnableState},
    {StateMachine::kSetEnableState, &H::SetEnableState},
    {StateMachine::kGetQuickStopState, &H::GetQuickStopState},
    {StateMachine::kSetQuickStopState, &H::SetQuickStopState},
};

static_assert(H::Table::IsStrictlyAscending(kRows),
              "the table must be in ascending id order without repeats");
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

int CGatewayDriveToKora3::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                         uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    if (command == nullptr || !IsAccepted(command, lowerLayer))
    {
        return 0;
    }
    auto* dcsManager = dynamic_cast<CDeviceCommandSetManager*>(lowerLayer);
    if (lowerLayer != nullptr && dcsManager == nullptr)
    {
        return 0;
    }
    const int traceFlag = command->GetTraceFlag();
    TraceCommandBegin(command, traceFlag, kClassName);
    const int result = DispatchCommand(command, dcsManager, lowerLayerHandle, transactionHandle);
    TraceCommandEnd(command, traceFlag, kClassName);
    return result;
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
