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
using H::EDirection::ClearBits;
using H::EDirection::Read;
using H::EDirection::SetBits;
using H::EDirection::Write;
using CiA402Object::kControlword;
using CiA402Object::kStatusword;

constexpr Row Reads(uint32_t commandId, std::span<const Object> objects)
{
    return {commandId, nullptr, Read, objects};
}
constexpr Row Writes(uint32_t commandId, std::span<const Object> objects, uint8_t firstInput = 0)
{
    return {commandId, nullptr, Write, objects, firstInput};
}
constexpr Row Sets(uint32_t commandId, std::span<const Object> objects)
{
    return {commandId, nullptr, SetBits, objects};
}
constexpr Row Clears(uint32_t commandId, std::span<const Object> objects)
{
    return {commandId, nullptr, ClearBits, objects};
}
constexpr Object Constant(uint16_t index, uint8_t subIndex, uint8_t size, uint32_t value)
{
    return {index, subIndex, size, -1, true, value};
}
constexpr Object Bit(uint16_t index, uint8_t subIndex, int8_t bit)
{
    return {index, subIndex, 2, bit};
}

// The objects of the commands the table answers without a handler of their own; a list serves
// every command that moves the same objects, in either direction.

// Configuration: regulator gains and feed-forward, limits, motor and position sensor.
constexpr Object kPositionGain[] = {{0x60FB, 1, 2}, {0x60FB, 2, 2}, {0x60FB, 3, 2}};
constexpr Object kPositionFeedForward[] = {{0x60FB, 4, 2}, {0x60FB, 5, 2}};
constexpr Object kVelocityGain[] = {{0x60F9, 1, 2}, {0x60F9, 2, 2}};
constexpr Object kVelocityFeedForward[] = {{0x60F9, 4, 2}, {0x60F9, 5, 2}};
constexpr Object kCurrentGain[] = {{0x60F6, 1, 2}, {0x60F6, 2, 2}};
constexpr Object kMaxFollowingError[] = {{0x6065, 0, 4}};
constexpr Object kMaxProfileVelocity[] = {{0x607F, 0, 4}};
constexpr Object kMaxAcceleration[] = {{0x60C5, 0, 4}};
constexpr Object kMotor[] = {{0x6402, 0, 2}, {0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 3, 1}, {0x6410, 5, 2}};
constexpr Object kMotorType[] = {{0x6402, 0, 2}};
constexpr Object kDcMotor[] = {{0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 5, 2}};
constexpr Object kEcMotor[] = {{0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 5, 2}, {0x6410, 3, 1}};
constexpr Object kEncoder[] = {{0x2210, 1, 2}, {0x2210, 2, 2}};
constexpr Object kSensorType[] = {{0x2210, 2, 2}};
constexpr Object kIncEncoder[] = {{0x2210, 1, 4}, Bit(0x2210, 4, 0)};
constexpr Object kHallSensor[] = {Bit(0x2210, 4, 1)};
// Device, errors and identity.
constexpr Object kVersion[] = {{0x2003, 2, 2}, {0x2003, 1, 2}, {0x2003, 3, 2}, {0x2003, 4, 2}};
constexpr Object kDeviceType[] = {{0x1000, 0, 4}};
constexpr Object kClearDeviceErrors[] = {Constant(kControlword, 0, 2, 0x0080)};
constexpr Object kNbOfDeviceErrors[] = {{0x2F03, 0, 1}};
constexpr Object kBaseSectorVersion[] = {{0x2003, 5, 2}};
// Inputs, outputs and the position marker.
constexpr Object kDigitalInputs[] = {{0x2071, 1, 2}};
constexpr Object kDigitalOutputs[] = {{0x2078, 1, 2}};
constexpr Object kAnalogOutput[] = {{0x207E, 0, 2}};
constexpr Object kPositionMarkerParameter[] = {{0x2074, 2, 1}, {0x2074, 3, 1}};
constexpr Object kPositionMarkerCounter[] = {{0x2074, 4, 2}};
constexpr Object kResetPositionMarkerCounter[] = {Constant(0x2074, 4, 2, 0)};
// Motion: target reached (statusword bit 10), current, position and velocity.
constexpr Object kMovementState[] = {Bit(kStatusword, 0, 10)};
constexpr Object kCurrentIs[] = {{0x6078, 0, 2}};
constexpr Object kPositionIs[] = {{0x6064, 0, 4}};
constexpr Object kVelocityIs[] = {{0x606C, 0, 4}};
// Operation modes: mode, set-points, analog set-point enable bits, homing, profiles, windows
// (0xFFFFFFFF switches one off) and halts. The homing parameters are the acceleration, the speeds
// of the switch and the zero search, the home offset, the current threshold (whose read may fail)
// and the home position.
constexpr Object kOperationMode[] = {{0x6060, 0, 1}};
constexpr Object kOperationModeDisplay[] = {{0x6061, 0, 1}};
constexpr Object kCurrentMust[] = {{0x2030, 0, 2}};
constexpr Object kVelocityMust[] = {{0x206B, 0, 4}};
constexpr Object kPositionMust[] = {{0x2062, 0, 4}};
constexpr Object kAnalogCurrentEnable[] = {Bit(0x207D, 0, 0)};
constexpr Object kAnalogVelocityEnable[] = {Bit(0x207D, 0, 1)};
constexpr Object kAnalogPositionEnable[] = {Bit(0x207D, 0, 2)};
constexpr Object kFindHome[] = {{0x6098, 0, 1}, Constant(kControlword, 0, 2, 0x000F),
                                Constant(kControlword, 0, 2, 0x001F)};
constexpr Object kHomingParameterReads[] = {{0x609A, 0, 4}, {0x6099, 1, 4}, {0x6099, 2, 4},
                                            {0x607C, 0, 4}, {0x2080, 0, 2, -1, false, 0, true}, {0x2081, 0, 4}};
constexpr Object kHomingParameterWrites[] = {{0x609A, 0, 4}, {0x6099, 1, 4}, {0x6099, 2, 4},
                                             {0x607C, 0, 4}, {0x2080, 0, 2}, {0x2081, 0, 4}};
constexpr Object kStopHoming[] = {Constant(kControlword, 0, 2, 0x001F), Constant(kControlword, 0, 2, 0x000F)};
constexpr Object kHomePosition[] = {{0x2081, 0, 4}};
// Homing attained is bit 12; homing error stays false.
constexpr Object kHomingState[] = {Bit(kStatusword, 0, 12)};
constexpr Object kPositionProfile[] = {{0x6081, 0, 4}, {0x6083, 0, 4}, {0x6084, 0, 4}};
constexpr Object kTargetPosition[] = {{0x607A, 0, 4}};
constexpr Object kHalt[] = {Constant(kControlword, 0, 2, 0x010F)};
constexpr Object kPositionWindow[] = {{0x6067, 0, 4}, {0x6068, 0, 2}};
constexpr Object kNoPositionWindow[] = {Constant(0x6067, 0, 4, 0xFFFFFFFF), Constant(0x6068, 0, 2, 0)};
constexpr Object kTargetVelocity[] = {{0x60FF, 0, 4}};
constexpr Object kVelocityProfile[] = {{0x6083, 0, 4}, {0x6084, 0, 4}};
constexpr Object kMoveWithVelocity[] = {{0x60FF, 0, 4}, Constant(kControlword, 0, 2, 0x000F)};
constexpr Object kVelocityWindow[] = {{0x606D, 0, 4}, {0x606E, 0, 2}};
constexpr Object kNoVelocityWindow[] = {Constant(0x606D, 0, 4, 0xFFFFFFFF), Constant(0x606E, 0, 2, 0)};
// State machine: fault reset, then the device error count to 0.
constexpr Object kClearFault[] = {Constant(kControlword, 0, 2, 0x0080), Constant(0x2F03, 0, 1, 0)};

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
    Writes(Configuration::kSetPositionRegulatorGain, kPositionGain),
    Reads(Configuration::kGetPositionRegulatorGain, kPositionGain),
    Writes(Configuration::kSetPositionRegulatorFeedForward, kPositionFeedForward),
    Reads(Configuration::kGetPositionRegulatorFeedForward, kPositionFeedForward),
    Writes(Configuration::kSetVelocityRegulatorGain, kVelocityGain),
    Reads(Configuration::kGetVelocityRegulatorGain, kVelocityGain),
    Writes(Configuration::kSetVelocityRegulatorFeedForward, kVelocityFeedForward),
    Reads(Configuration::kGetVelocityRegulatorFeedForward, kVelocityFeedForward),
    Writes(Configuration::kSetCurrentRegulatorGain, kCurrentGain),
    Reads(Configuration::kGetCurrentRegulatorGain, kCurrentGain),
    Writes(Configuration::kSetMaxFollowingError, kMaxFollowingError),
    Reads(Configuration::kGetMaxFollowingError, kMaxFollowingError),
    Writes(Configuration::kSetMaxProfileVelocity, kMaxProfileVelocity),
    Reads(Configuration::kGetMaxProfileVelocity, kMaxProfileVelocity),
    Writes(Configuration::kSetMaxAcceleration, kMaxAcceleration),
    Reads(Configuration::kGetMaxAcceleration, kMaxAcceleration),
    Writes(Configuration::kSetMotorParameter, kMotor),
    Reads(Configuration::kGetMotorParameter, kMotor),
    Writes(Configuration::kSetMotorType, kMotorType),
    Reads(Configuration::kGetMotorType, kMotorType),
    Writes(Configuration::kSetDcMotorParameter, kDcMotor),
    Reads(Configuration::kGetDcMotorParameter, kDcMotor),
    Writes(Configuration::kSetEcMotorParameter, kEcMotor),
    Reads(Configuration::kGetEcMotorParameter, kEcMotor),
    Writes(Configuration::kSetEncoderParameter, kEncoder),
    Reads(Configuration::kGetEncoderParameter, kEncoder),
    Writes(Configuration::kSetSensorType, kSensorType),
    Reads(Configuration::kGetSensorType, kSensorType),
    {Configuration::kSetIncEncoderParameter, &H::SetIncEncoderParameter},
    Reads(Configuration::kGetIncEncoderParameter, kIncEncoder),
    {Configuration::kSetHallSensorParameter, &H::SetHallSensorParameter},
    Reads(Configuration::kGetHallSensorParameter, kHallSensor),
    {Configuration::kSetSsiAbsEncoderParameter, &H::SetSsiAbsEncoderParameter},
    {Configuration::kGetSsiAbsEncoderParameter, &H::GetSsiAbsEncoderParameter},
    // Set 0x4 Device
    Reads(Device::kGetVersion, kVersion),
    Reads(Device::kGetDeviceType, kDeviceType),
    // Set 0x5 ErrorHandling
    {ErrorHandling::kResetDevice, &H::ResetDevice},
    {ErrorHandling::kWaitForReboot, &H::WaitForReboot},
    Writes(ErrorHandling::kClearDeviceErrors, kClearDeviceErrors),
    Reads(ErrorHandling::kGetNbOfDeviceErrors, kNbOfDeviceErrors),
    {ErrorHandling::kGetDeviceErrorCode, &H::GetDeviceErrorCode},
    {ErrorHandling::kGotoSafeState, &H::SetDisableState},
    // Set 0x7 Firmware
    Reads(Firmware::kGetBaseSectorVersion, kBaseSectorVersion),
    {Firmware::kGetSerialNumber, &H::GetSerialNumber},
    // Set 0x8 InputsOutputs
    {InputsOutputs::kDigitalInputConfiguration, &H::DigitalInputConfiguration},
    {InputsOutputs::kDigitalOutputConfiguration, &H::DigitalOutputConfiguration},
    Reads(InputsOutputs::kGetAllDigitalInputs, kDigitalInputs),
    Reads(InputsOutputs::kGetAllDigitalOutputs, kDigitalOutputs),
    {InputsOutputs::kGetAnalogInput, &H::GetAnalogInput},
    Writes(InputsOutputs::kSetAllDigitalOutputs, kDigitalOutputs),
    Writes(InputsOutputs::kSetAnalogOutput, kAnalogOutput, 1),
    Writes(InputsOutputs::kSetPositionMarkerParameter, kPositionMarkerParameter, 1),
    Reads(InputsOutputs::kGetPositionMarkerParameter, kPositionMarkerParameter),
    {InputsOutputs::kActivatePositionMarker, &H::ActivatePositionMarker},
    {InputsOutputs::kDeactivatePositionMarker, &H::DeactivatePositionMarker},
    Reads(InputsOutputs::kReadPositionMarkerCounter, kPositionMarkerCounter),
    {InputsOutputs::kReadPositionMarkerCapturedPosition, &H::ReadPositionMarkerCapturedPosition},
    Writes(InputsOutputs::kResetPositionMarkerCounter, kResetPositionMarkerCounter),
    // Set 0x9 Motion
    Reads(Motion::kGetMovementState, kMovementState),
    Reads(Motion::kGetCurrentIs, kCurrentIs),
    Reads(Motion::kGetPositionIs, kPositionIs),
    Reads(Motion::kGetVelocityIs, kVelocityIs),
    // Set 0xA OperationMode
    Writes(OperationMode::kSetOperationMode, kOperationMode),
    Reads(OperationMode::kGetOperationMode, kOperationModeDisplay),
    Reads(OperationMode::kGetCurrentMust, kCurrentMust),
    Writes(OperationMode::kSetCurrentMust, kCurrentMust),
    {OperationMode::kActivateAnalogCurrentSetpoint, &H::ActivateAnalogCurrentSetpoint},
    {OperationMode::kDeactivateAnalogCurrentSetpoint, &H::DeactivateAnalogSetpoint},
    Sets(OperationMode::kEnableAnalogCurrentSetpoint, kAnalogCurrentEnable),
    Clears(OperationMode::kDisableAnalogCurrentSetpoint, kAnalogCurrentEnable),
    Reads(OperationMode::kGetVelocityMust, kVelocityMust),
    Writes(OperationMode::kSetVelocityMust, kVelocityMust),
    {OperationMode::kActivateAnalogVelocitySetpoint, &H::ActivateAnalogVelocitySetpoint},
    {OperationMode::kDeactivateAnalogVelocitySetpoint, &H::DeactivateAnalogSetpoint},
    Sets(OperationMode::kEnableAnalogVelocitySetpoint, kAnalogVelocityEnable),
    Clears(OperationMode::kDisableAnalogVelocitySetpoint, kAnalogVelocityEnable),
    Reads(OperationMode::kGetPositionMust, kPositionMust),
    Writes(OperationMode::kSetPositionMust, kPositionMust),
    {OperationMode::kActivateAnalogPositionSetpoint, &H::ActivateAnalogPositionSetpoint},
    {OperationMode::kDeactivateAnalogPositionSetpoint, &H::DeactivateAnalogSetpoint},
    Sets(OperationMode::kEnableAnalogPositionSetpoint, kAnalogPositionEnable),
    Clears(OperationMode::kDisableAnalogPositionSetpoint, kAnalogPositionEnable),
    Writes(OperationMode::kFindHome, kFindHome),
    Reads(OperationMode::kGetHomingParameter, kHomingParameterReads),
    Writes(OperationMode::kSetHomingParameter, kHomingParameterWrites),
    Writes(OperationMode::kStopHoming, kStopHoming),
    Writes(OperationMode::kDefinePosition, kHomePosition),
    Reads(OperationMode::kGetHomingState, kHomingState),
    Reads(OperationMode::kGetPositionProfile, kPositionProfile),
    Reads(OperationMode::kGetTargetPosition, kTargetPosition),
    Writes(OperationMode::kHaltPositionMovement, kHalt),
    {OperationMode::kMoveToPosition, &H::MoveToPosition},
    Writes(OperationMode::kSetPositionProfile, kPositionProfile),
    Writes(OperationMode::kEnablePositionWindow, kPositionWindow),
    Writes(OperationMode::kDisablePositionWindow, kNoPositionWindow),
    Reads(OperationMode::kGetTargetVelocity, kTargetVelocity),
    Reads(OperationMode::kGetVelocityProfile, kVelocityProfile),
    Writes(OperationMode::kHaltVelocityMovement, kHalt),
    Writes(OperationMode::kMoveWithVelocity, kMoveWithVelocity),
    Writes(OperationMode::kSetVelocityProfile, kVelocityProfile),
    Writes(OperationMode::kEnableVelocityWindow, kVelocityWindow),
    Writes(OperationMode::kDisableVelocityWindow, kNoVelocityWindow),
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
    Writes(StateMachine::kClearFault, kClearFault),
    {StateMachine::kGetDisableState, &H::GetDisableState},
    {StateMachine::kSetDisableState, &H::SetDisableState},
    {StateMachine::kGetEnableState, &H::GetEnableState},
    {StateMachine::kSetEnableState, &H::SetEnableState},
    {StateMachine::kGetQuickStopState, &H::GetQuickStopState},
    {StateMachine::kSetQuickStopState, &H::SetQuickStopState},
};

static_assert(H::IsStrictlyAscending(kRows),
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
    if (const CKora3DriveHandlers::SRow* row = CKora3DriveHandlers::FindRow(rows, command->GetCommandId()))
    {
        result = CKora3DriveHandlers::Run(*row, *this, *command, SDcsRoute{dcsManager, dcsHandle, transactionHandle});
    }
    Unlock(command);
    return result;
}
