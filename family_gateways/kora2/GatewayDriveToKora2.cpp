#include "family_gateways/kora2/GatewayDriveToKora2.h"

#include "core/command/KmxCommandIds.h"
#include "core/layer/LayerManagerBase.h"
#include "core/od/CiA402Objects.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/torv/TorvDriveHandlers.h"

#include <iterator>
#include <vector>

namespace
{
constexpr const char* kClassName = "CGatewayDriveToKora2";
constexpr const char* kProducerName = "GatewayDriveToKora2";
constexpr uint16_t kHighestFunction = 15;
// The gateway command that has no name in the KMX catalogue: the CAN bit rate of a serial gateway.
constexpr uint32_t kUnnamedGatewaySetting = 0xF0001;

using D = CGatewayDriveToKora2;
using Row = D::Row;
using CiA402Object::kControlword;
using CiA402Object::kStatusword;

constexpr auto R = Kora2Read;
constexpr auto S = Kora2SignedRead;
constexpr auto W = Kora2Write;
constexpr auto C = Kora2Constant;

// The objects of the commands the table answers without a handler of their own; a list serves
// every command that moves the same objects, in either direction.

// Configuration: regulator gains and feed-forward, limits, motor and position sensor.
constexpr SKora2Object kPositionGainReads[] = {R(0x60FB, 1, 2), R(0x60FB, 2, 2), R(0x60FB, 3, 2)};
constexpr SKora2Object kPositionGainWrites[] = {W(0x60FB, 1, 2), W(0x60FB, 2, 2), W(0x60FB, 3, 2)};
constexpr SKora2Object kPositionFeedForwardReads[] = {R(0x60FB, 4, 2), R(0x60FB, 5, 2)};
constexpr SKora2Object kPositionFeedForwardWrites[] = {W(0x60FB, 4, 2), W(0x60FB, 5, 2)};
constexpr SKora2Object kVelocityGainReads[] = {R(0x60F9, 1, 2), R(0x60F9, 2, 2)};
constexpr SKora2Object kVelocityGainWrites[] = {W(0x60F9, 1, 2), W(0x60F9, 2, 2)};
constexpr SKora2Object kVelocityFeedForwardReads[] = {R(0x60F9, 4, 2), R(0x60F9, 5, 2)};
constexpr SKora2Object kVelocityFeedForwardWrites[] = {W(0x60F9, 4, 2), W(0x60F9, 5, 2)};
constexpr SKora2Object kCurrentGainReads[] = {R(0x60F6, 1, 2), R(0x60F6, 2, 2)};
constexpr SKora2Object kCurrentGainWrites[] = {W(0x60F6, 1, 2), W(0x60F6, 2, 2)};
constexpr SKora2Object kMaxFollowingErrorRead[] = {R(0x6065, 0, 4)};
constexpr SKora2Object kMaxFollowingErrorWrite[] = {W(0x6065, 0, 4)};
constexpr SKora2Object kMaxProfileVelocityRead[] = {R(0x607F, 0, 4)};
constexpr SKora2Object kMaxProfileVelocityWrite[] = {W(0x607F, 0, 4)};
constexpr SKora2Object kMaxAccelerationRead[] = {R(0x60C5, 0, 4)};
constexpr SKora2Object kMaxAccelerationWrite[] = {W(0x60C5, 0, 4)};
constexpr SKora2Object kMotorReads[] = {R(0x6402, 0, 2), R(0x6410, 1, 2), R(0x6410, 2, 2), R(0x6410, 3, 1),
                                        R(0x6410, 5, 2)};
constexpr SKora2Object kMotorWrites[] = {W(0x6402, 0, 2), W(0x6410, 1, 2), W(0x6410, 2, 2), W(0x6410, 3, 1),
                                         W(0x6410, 5, 2)};
constexpr SKora2Object kMotorTypeRead[] = {R(0x6402, 0, 2)};
constexpr SKora2Object kMotorTypeWrite[] = {W(0x6402, 0, 2)};
constexpr SKora2Object kDcMotorReads[] = {R(0x6410, 1, 2), R(0x6410, 2, 2), R(0x6410, 5, 2)};
constexpr SKora2Object kDcMotorWrites[] = {W(0x6410, 1, 2), W(0x6410, 2, 2), W(0x6410, 5, 2)};
constexpr SKora2Object kEcMotorReads[] = {R(0x6410, 1, 2), R(0x6410, 2, 2), R(0x6410, 5, 2), R(0x6410, 3, 1)};
constexpr SKora2Object kEcMotorWrites[] = {W(0x6410, 1, 2), W(0x6410, 2, 2), W(0x6410, 5, 2), W(0x6410, 3, 1)};
constexpr SKora2Object kEncoderReads[] = {R(0x2210, 1, 2), R(0x2210, 2, 2)};
constexpr SKora2Object kEncoderWrites[] = {W(0x2210, 1, 2), W(0x2210, 2, 2)};
constexpr SKora2Object kSensorTypeRead[] = {R(0x2210, 2, 2)};
constexpr SKora2Object kIncEncoderReads[] = {R(0x2210, 1, 4), Kora2BitRead(0x2210, 4, 2, 0)};
constexpr SKora2Object kHallSensorRead[] = {Kora2BitRead(0x2210, 4, 2, 1)};
// Device, errors, firmware and identity.
constexpr SKora2Object kVersionReads[] = {R(0x2003, 2, 2), R(0x2003, 1, 2), R(0x2003, 3, 2), R(0x2003, 4, 2)};
constexpr SKora2Object kDeviceTypeRead[] = {R(0x1000, 0, 4)};
constexpr SKora2Object kClearDeviceErrors[] = {C(kControlword, 0, 2, 0x0080)};
constexpr SKora2Object kNbOfDeviceErrorsRead[] = {R(0x1003, 0, 1)};
constexpr SKora2Object kBaseSectorVersionRead[] = {R(0x2003, 5, 2)};
constexpr SKora2Object kVendorIdRead[] = {R(0x1018, 1, 4)};
constexpr SKora2Object kProductCodeRead[] = {R(0x1018, 2, 4)};
constexpr SKora2Object kRevisionNumberRead[] = {R(0x1018, 3, 4)};
constexpr SKora2Object kIdentitySerialNumberRead[] = {R(0x1018, 4, 4)};
constexpr SKora2Object kNodeIdRead[] = {R(0x2000, 0, 1)};
// Inputs, outputs and the position marker.
constexpr SKora2Object kDigitalInputsRead[] = {R(0x2071, 1, 2)};
constexpr SKora2Object kDigitalOutputsRead[] = {R(0x2078, 1, 2)};
constexpr SKora2Object kDigitalOutputsWrite[] = {W(0x2078, 1, 2)};
constexpr SKora2Object kPositionMarkerParameterReads[] = {R(0x2074, 2, 1), R(0x2074, 3, 1)};
constexpr SKora2Object kPositionMarkerParameterWrites[] = {W(0x2074, 2, 1), W(0x2074, 3, 1)};
constexpr SKora2Object kPositionMarkerCounterRead[] = {R(0x2074, 4, 2)};
constexpr SKora2Object kResetPositionMarkerCounter[] = {C(0x2074, 4, 2, 0)};
// Movement readings: target reached (statusword bit 10), current, position and velocities.
constexpr SKora2Object kMovementStateRead[] = {Kora2BitRead(kStatusword, 0, 2, 10)};
constexpr SKora2Object kCurrentIsRead[] = {S(0x6078, 0, 2)};
constexpr SKora2Object kCurrentIsAveragedRead[] = {S(0x2027, 0, 2)};
constexpr SKora2Object kPositionIsRead[] = {R(0x6064, 0, 4)};
constexpr SKora2Object kVelocityIsRead[] = {R(0x606C, 0, 4)};
constexpr SKora2Object kVelocityIsAveragedRead[] = {R(0x2028, 0, 4)};
// Operation modes: mode, set values, homing, profiles, windows (0xFFFFFFFF switches one off),
// halts and the analog set-point enable word 0x207D. The homing parameters are the acceleration,
// the speeds of the switch and the index search, the home offset, the current threshold (whose
// read may fail without failing the command) and the home position.
constexpr SKora2Object kOperationModeWrite[] = {W(0x6060, 0, 1)};
constexpr SKora2Object kOperationModeDisplayRead[] = {R(0x6061, 0, 1)};
constexpr SKora2Object kCurrentMustRead[] = {R(0x2030, 0, 2)};
constexpr SKora2Object kCurrentMustWrite[] = {W(0x2030, 0, 2)};
constexpr SKora2Object kCurrentMustExRead[] = {S(0x2030, 0, 2)};
constexpr SKora2Object kVelocityMustRead[] = {R(0x206B, 0, 4)};
constexpr SKora2Object kVelocityMustWrite[] = {W(0x206B, 0, 4)};
constexpr SKora2Object kPositionMustRead[] = {R(0x2062, 0, 4)};
constexpr SKora2Object kPositionMustWrite[] = {W(0x2062, 0, 4)};
constexpr SKora2Object kEnableCurrentSetpoint[] = {Kora2Bits(0x207D, 0, 0x1, true)};
constexpr SKora2Object kDisableCurrentSetpoint[] = {Kora2Bits(0x207D, 0, 0x1, false)};
constexpr SKora2Object kEnableVelocitySetpoint[] = {Kora2Bits(0x207D, 0, 0x2, true)};
constexpr SKora2Object kDisableVelocitySetpoint[] = {Kora2Bits(0x207D, 0, 0x2, false)};
constexpr SKora2Object kEnablePositionSetpoint[] = {Kora2Bits(0x207D, 0, 0x4, true)};
constexpr SKora2Object kDisablePositionSetpoint[] = {Kora2Bits(0x207D, 0, 0x4, false)};
constexpr SKora2Object kHomingParameterReads[] = {
    R(0x609A, 0, 4), R(0x6099, 1, 4), R(0x6099, 2, 4), R(0x607C, 0, 4),
    {.index = 0x2080, .subIndex = 0, .size = 2, .optional = true}, R(0x2081, 0, 4)};
constexpr SKora2Object kHomingParameterWrites[] = {W(0x609A, 0, 4), W(0x6099, 1, 4), W(0x6099, 2, 4),
                                                   W(0x607C, 0, 4), W(0x2080, 0, 2), W(0x2081, 0, 4)};
constexpr SKora2Object kStopHoming[] = {C(kControlword, 0, 2, 0x011F)};
constexpr SKora2Object kHomePositionWrite[] = {W(0x2081, 0, 4)};
constexpr SKora2Object kHomingStateRead[] = {Kora2BitRead(kStatusword, 0, 2, 12)};
constexpr SKora2Object kPositionProfileReads[] = {R(0x6081, 0, 4), R(0x6083, 0, 4), R(0x6084, 0, 4)};
constexpr SKora2Object kPositionProfileWrites[] = {W(0x6081, 0, 4), W(0x6083, 0, 4), W(0x6084, 0, 4)};
constexpr SKora2Object kTargetPositionRead[] = {R(0x607A, 0, 4)};
constexpr SKora2Object kHalt[] = {C(kControlword, 0, 2, 0x010F)};
constexpr SKora2Object kPositionWindowWrites[] = {W(0x6067, 0, 4), W(0x6068, 0, 2)};
constexpr SKora2Object kNoPositionWindow[] = {C(0x6067, 0, 4, 0xFFFFFFFF), C(0x6068, 0, 2, 0)};
constexpr SKora2Object kTargetVelocityRead[] = {R(0x60FF, 0, 4)};
constexpr SKora2Object kVelocityProfileReads[] = {R(0x6083, 0, 4), R(0x6084, 0, 4)};
constexpr SKora2Object kVelocityProfileWrites[] = {W(0x6083, 0, 4), W(0x6084, 0, 4)};
constexpr SKora2Object kMoveWithVelocity[] = {W(0x60FF, 0, 4), C(kControlword, 0, 2, 0x000F)};
constexpr SKora2Object kVelocityWindowWrites[] = {W(0x606D, 0, 4), W(0x606E, 0, 2)};
constexpr SKora2Object kNoVelocityWindow[] = {C(0x606D, 0, 4, 0xFFFFFFFF), C(0x606E, 0, 2, 0)};

constexpr Row Objects(uint32_t commandId, std::span<const SKora2Object> objects, uint8_t firstInput = 0)
{
    return {commandId, nullptr, objects, EKora2Prelude::NodeAndManager, firstInput};
}
constexpr Row Handler(uint32_t commandId, Row::Handler handler,
                      EKora2Prelude prelude = EKora2Prelude::NodeAndManager)
{
    return {commandId, handler, {}, prelude};
}

using namespace KmxCommandId;
using P = EKora2Prelude;

// Every id the table serves, in ascending order, one block per command set.
constexpr Row kRows[] = {
    // Set 0x1 CanOpen
    Handler(CanOpen::kGetObject, &D::GetObject),
    Handler(CanOpen::kSetObject, &D::SetObject),
    Handler(CanOpen::kRestore, &D::Restore),
    Handler(CanOpen::kStore, &D::Store),
    Handler(CanOpen::kRestoreFactory, &D::RestoreFactory),
    Handler(CanOpen::kRequestCANFrame, &D::RequestCANFrame, P::None),
    Handler(CanOpen::kSendCANFrame, &D::SendCANFrame, P::None),
    Handler(CanOpen::kReadCANFrame, &D::ReadCANFrame, P::None),
    Handler(CanOpen::kSendNMTService, &D::SendNMTService, P::None),
    Handler(CanOpen::kSendLSSFrame, &D::SendLSSFrame, P::None),
    Handler(CanOpen::kReadLSSFrame, &D::ReadLSSFrame, P::None),
    // Set 0x2 Configuration
    Objects(Configuration::kSetPositionRegulatorGain, kPositionGainWrites),
    Objects(Configuration::kGetPositionRegulatorGain, kPositionGainReads),
    Objects(Configuration::kSetPositionRegulatorFeedForward, kPositionFeedForwardWrites),
    Objects(Configuration::kGetPositionRegulatorFeedForward, kPositionFeedForwardReads),
    Objects(Configuration::kSetVelocityRegulatorGain, kVelocityGainWrites),
    Objects(Configuration::kGetVelocityRegulatorGain, kVelocityGainReads),
    Objects(Configuration::kSetVelocityRegulatorFeedForward, kVelocityFeedForwardWrites),
    Objects(Configuration::kGetVelocityRegulatorFeedForward, kVelocityFeedForwardReads),
    Objects(Configuration::kSetCurrentRegulatorGain, kCurrentGainWrites),
    Objects(Configuration::kGetCurrentRegulatorGain, kCurrentGainReads),
    Objects(Configuration::kSetMaxFollowingError, kMaxFollowingErrorWrite),
    Objects(Configuration::kGetMaxFollowingError, kMaxFollowingErrorRead),
    Objects(Configuration::kSetMaxProfileVelocity, kMaxProfileVelocityWrite),
    Objects(Configuration::kGetMaxProfileVelocity, kMaxProfileVelocityRead),
    Objects(Configuration::kSetMaxAcceleration, kMaxAccelerationWrite),
    Objects(Configuration::kGetMaxAcceleration, kMaxAccelerationRead),
    Objects(Configuration::kSetMotorParameter, kMotorWrites),
    Objects(Configuration::kGetMotorParameter, kMotorReads),
    Objects(Configuration::kSetMotorType, kMotorTypeWrite),
    Objects(Configuration::kGetMotorType, kMotorTypeRead),
    Objects(Configuration::kSetDcMotorParameter, kDcMotorWrites),
    Objects(Configuration::kGetDcMotorParameter, kDcMotorReads),
    Objects(Configuration::kSetEcMotorParameter, kEcMotorWrites),
    Objects(Configuration::kGetEcMotorParameter, kEcMotorReads),
    Handler(Configuration::kSetDcMotorParameterEx, &D::SetDcMotorParameterEx, P::Node),
    Objects(Configuration::kGetDcMotorParameterEx, kDcMotorReads),
    Handler(Configuration::kSetEcMotorParameterEx, &D::SetEcMotorParameterEx, P::Node),
    Objects(Configuration::kGetEcMotorParameterEx, kEcMotorReads),
    Objects(Configuration::kSetEncoderParameter, kEncoderWrites),
    Objects(Configuration::kGetEncoderParameter, kEncoderReads),
    Handler(Configuration::kSetSensorType, &D::SetSensorType),
    Objects(Configuration::kGetSensorType, kSensorTypeRead),
    Handler(Configuration::kSetIncEncoderParameter, &D::SetIncEncoderParameter),
    Objects(Configuration::kGetIncEncoderParameter, kIncEncoderReads),
    Handler(Configuration::kSetHallSensorParameter, &D::SetHallSensorParameter),
    Objects(Configuration::kGetHallSensorParameter, kHallSensorRead),
    Handler(Configuration::kSetSsiAbsEncoderParameter, &D::SetSsiAbsEncoderParameter),
    Handler(Configuration::kGetSsiAbsEncoderParameter, &D::GetSsiAbsEncoderParameter),
    Handler(Configuration::kSetControllerGain, &D::SetControllerGain, P::Node),
    Handler(Configuration::kGetControllerGain, &D::GetControllerGain, P::Node),
    // Set 0x4 Device
    Objects(Device::kGetVersion, kVersionReads),
    Objects(Device::kGetDeviceType, kDeviceTypeRead),
    // Set 0x5 ErrorHandling
    Handler(ErrorHandling::kResetDevice, &D::ResetDevice),
    Handler(ErrorHandling::kWaitForReboot, &D::WaitForReboot),
    Objects(ErrorHandling::kClearDeviceErrors, kClearDeviceErrors),
    Objects(ErrorHandling::kGetNbOfDeviceErrors, kNbOfDeviceErrorsRead),
    Handler(ErrorHandling::kGetDeviceErrorCode, &D::GetDeviceErrorCode),
    Handler(ErrorHandling::kGotoSafeState, &D::SetDisableState),
    // Set 0x7 Firmware
    Objects(Firmware::kGetBaseSectorVersion, kBaseSectorVersionRead),
    Handler(Firmware::kGetSerialNumber, &D::GetSerialNumber),
    // Set 0x8 InputsOutputs
    Handler(InputsOutputs::kDigitalInputConfiguration, &D::DigitalInputConfiguration),
    Handler(InputsOutputs::kDigitalOutputConfiguration, &D::DigitalOutputConfiguration),
    Handler(InputsOutputs::kAnalogInputConfiguration, &D::AnalogInputConfiguration),
    Objects(InputsOutputs::kGetAllDigitalInputs, kDigitalInputsRead),
    Objects(InputsOutputs::kGetAllDigitalOutputs, kDigitalOutputsRead),
    Handler(InputsOutputs::kGetAnalogInput, &D::GetAnalogInput),
    Handler(InputsOutputs::kGetAnalogInputVoltage, &D::GetAnalogInputVoltage),
    Handler(InputsOutputs::kGetAnalogInputState, &D::GetAnalogInputState),
    Objects(InputsOutputs::kSetAllDigitalOutputs, kDigitalOutputsWrite),
    Handler(InputsOutputs::kSetAnalogOutput, &D::SetAnalogOutput),
    Handler(InputsOutputs::kSetAnalogOutputVoltage, &D::SetAnalogOutputVoltage),
    Objects(InputsOutputs::kSetPositionMarkerParameter, kPositionMarkerParameterWrites, 1),
    Objects(InputsOutputs::kGetPositionMarkerParameter, kPositionMarkerParameterReads),
    Handler(InputsOutputs::kActivatePositionMarker, &D::ActivatePositionMarker),
    Handler(InputsOutputs::kDeactivatePositionMarker, &D::DeactivatePositionMarker),
    Objects(InputsOutputs::kReadPositionMarkerCounter, kPositionMarkerCounterRead),
    Handler(InputsOutputs::kReadPositionMarkerCapturedPosition, &D::ReadPositionMarkerCapturedPosition),
    Objects(InputsOutputs::kResetPositionMarkerCounter, kResetPositionMarkerCounter),
    // Set 0x9 movement readings
    Objects(Motion::kGetMovementState, kMovementStateRead),
    Objects(Motion::kGetCurrentIs, kCurrentIsRead),
    Objects(Motion::kGetCurrentIsAveraged, kCurrentIsAveragedRead),
    Objects(Motion::kGetPositionIs, kPositionIsRead),
    Objects(Motion::kGetVelocityIs, kVelocityIsRead),
    Objects(Motion::kGetVelocityIsAveraged, kVelocityIsAveragedRead),
    Objects(Motion::kGetCurrentIsEx, kCurrentIsRead),
    Objects(Motion::kGetCurrentIsAveragedEx, kCurrentIsAveragedRead),
    // Set 0xA OperationMode
    Objects(OperationMode::kSetOperationMode, kOperationModeWrite),
    Objects(OperationMode::kGetOperationMode, kOperationModeDisplayRead),
    Objects(OperationMode::kGetCurrentMust, kCurrentMustRead),
    Objects(OperationMode::kSetCurrentMust, kCurrentMustWrite),
    Handler(OperationMode::kActivateAnalogCurrentSetpoint, &D::ActivateAnalogCurrentSetpoint),
    Handler(OperationMode::kDeactivateAnalogCurrentSetpoint, &D::DeactivateAnalogCurrentSetpoint),
    Objects(OperationMode::kEnableAnalogCurrentSetpoint, kEnableCurrentSetpoint),
    Objects(OperationMode::kDisableAnalogCurrentSetpoint, kDisableCurrentSetpoint),
    Objects(OperationMode::kGetCurrentMustEx, kCurrentMustExRead),
    Handler(OperationMode::kSetCurrentMustEx, &D::SetCurrentMustEx, P::Node),
    Objects(OperationMode::kGetVelocityMust, kVelocityMustRead),
    Objects(OperationMode::kSetVelocityMust, kVelocityMustWrite),
    Handler(OperationMode::kActivateAnalogVelocitySetpoint, &D::ActivateAnalogVelocitySetpoint),
    Handler(OperationMode::kDeactivateAnalogVelocitySetpoint, &D::DeactivateAnalogCurrentSetpoint),
    Objects(OperationMode::kEnableAnalogVelocitySetpoint, kEnableVelocitySetpoint),
    Objects(OperationMode::kDisableAnalogVelocitySetpoint, kDisableVelocitySetpoint),
    Objects(OperationMode::kGetPositionMust, kPositionMustRead),
    Objects(OperationMode::kSetPositionMust, kPositionMustWrite),
    Handler(OperationMode::kActivateAnalogPositionSetpoint, &D::ActivateAnalogPositionSetpoint),
    Handler(OperationMode::kDeactivateAnalogPositionSetpoint, &D::DeactivateAnalogCurrentSetpoint),
    Objects(OperationMode::kEnableAnalogPositionSetpoint, kEnablePositionSetpoint),
    Objects(OperationMode::kDisableAnalogPositionSetpoint, kDisablePositionSetpoint),
    Handler(OperationMode::kFindHome, &D::FindHome),
    Objects(OperationMode::kGetHomingParameter, kHomingParameterReads),
    Objects(OperationMode::kSetHomingParameter, kHomingParameterWrites),
    Objects(OperationMode::kStopHoming, kStopHoming),
    Objects(OperationMode::kDefinePosition, kHomePositionWrite),
    Objects(OperationMode::kGetHomingState, kHomingStateRead),
    Objects(OperationMode::kGetPositionProfile, kPositionProfileReads),
    Objects(OperationMode::kGetTargetPosition, kTargetPositionRead),
    Objects(OperationMode::kHaltPositionMovement, kHalt),
    Handler(OperationMode::kMoveToPosition, &D::MoveToPosition),
    Objects(OperationMode::kSetPositionProfile, kPositionProfileWrites),
    Objects(OperationMode::kEnablePositionWindow, kPositionWindowWrites),
    Objects(OperationMode::kDisablePositionWindow, kNoPositionWindow),
    Objects(OperationMode::kGetTargetVelocity, kTargetVelocityRead),
    Objects(OperationMode::kGetVelocityProfile, kVelocityProfileReads),
    Objects(OperationMode::kHaltVelocityMovement, kHalt),
    Objects(OperationMode::kMoveWithVelocity, kMoveWithVelocity),
    Objects(OperationMode::kSetVelocityProfile, kVelocityProfileWrites),
    Objects(OperationMode::kEnableVelocityWindow, kVelocityWindowWrites),
    Objects(OperationMode::kDisableVelocityWindow, kNoVelocityWindow),
    // Set 0xB Parameter
    Handler(Parameter::kStore, &D::Store),
    Handler(Parameter::kRestore, &D::Restore),
    Handler(Parameter::kRestoreFactory, &D::RestoreFactory),
    // Set 0xD Scanning
    Objects(Scanning::kReadVendorId, kVendorIdRead),
    Objects(Scanning::kReadDeviceType, kDeviceTypeRead),
    Handler(Scanning::kReadDeviceName, &D::ReadDeviceName),
    Objects(Scanning::kReadProductCode, kProductCodeRead),
    Objects(Scanning::kReadRevisionNumber, kRevisionNumberRead),
    Objects(Scanning::kReadSerialNumber, kIdentitySerialNumberRead),
    Objects(Scanning::kReadNodeId, kNodeIdRead),
    Handler(Scanning::kWriteNodeId, &D::WriteNodeId, P::Node),
    Handler(Scanning::kReadTransferRate, &D::ReadTransferRate),
    Handler(Scanning::kWriteTransferRate, &D::WriteTransferRate),
    Handler(Scanning::kStore, &D::Store),
    Handler(Scanning::kResetDevice, &D::ScanningResetDevice),
    Handler(Scanning::kWaitForReboot, &D::WaitForReboot),
    Handler(Scanning::kIsIdentifySupported, &D::IsIdentifySupported, P::None),
    Handler(Scanning::kStartIdentify, &D::StartIdentify, P::None),
    Handler(Scanning::kStopIdentify, &D::StopIdentify, P::None),
    // Set 0xE StateMachine
    Handler(StateMachine::kGetFaultState, &D::GetFaultState),
    Handler(StateMachine::kClearFault, &D::ClearFault),
    Handler(StateMachine::kGetDisableState, &D::GetDisableState),
    Handler(StateMachine::kSetDisableState, &D::SetDisableState),
    Handler(StateMachine::kGetEnableState, &D::GetEnableState),
    Handler(StateMachine::kSetEnableState, &D::SetEnableState),
    Handler(StateMachine::kGetQuickStopState, &D::GetQuickStopState),
    Handler(StateMachine::kSetQuickStopState, &D::SetQuickStopState),
    // Set 0xF Gateway
    Handler(kUnnamedGatewaySetting, &D::GetGatewaySetting, P::None),
    Handler(Gateway::kSetGatewaySetting, &D::SetGatewaySetting, P::None),
};
static_assert(IsKora2TableAscending(kRows), "the table must be in ascending id order without repeats");
static_assert(std::size(kRows) == 158, "the Kora2 drive table serves 158 ids");


uint64_t SignExtend(uint64_t value, uint32_t size)
{
    if (size == 0 || size >= sizeof(uint64_t))
    {
        return value;
    }
    const uint64_t signBit = uint64_t{1} << (8 * size - 1);
    return (value ^ signBit) - signBit;
}
}

CGatewayDriveToKora2::CGatewayDriveToKora2()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDriveToKora2::Clone() const
{
    return CloneAs<CGatewayDriveToKora2>();
}

bool CGatewayDriveToKora2::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

std::span<const CGatewayDriveToKora2::Row> CGatewayDriveToKora2::Rows()
{
    return kRows;
}

int CGatewayDriveToKora2::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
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

int CGatewayDriveToKora2::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return DispatchFrom(*this, std::span<const Row>(kRows), command, dcsManager, dcsHandle, transactionHandle);
}

int CGatewayDriveToKora2::Transfer(std::span<const SKora2Object> objects, int firstInput, CCommandRoot& command,
                                   const SKora2Call& call)
{
    CErrorInfo errorInfo;
    const auto readCount =
        std::count_if(objects.begin(), objects.end(), [](const SKora2Object& object)
                      { return object.access == EKora2Access::Read; });
    std::vector<uint64_t> values(static_cast<size_t>(readCount), 0);
    size_t read = 0;
    int input = firstInput;
    int ok = 1;
    for (const SKora2Object& object : objects)
    {
        if (!ok)
        {
            break;
        }
        switch (object.access)
        {
        case EKora2Access::Read:
        {
            uint64_t value = 0;
            ok = ReadValue(call.route, call.nodeId, object.index, object.subIndex, object.size, &value, &errorInfo);
            if (!ok && object.optional)
            {
                errorInfo = CErrorInfo();
                value = 0;
                ok = 1;
            }
            value = object.sign ? SignExtend(value, object.size) : value;
            values[read++] = object.bit >= 0 ? (value >> object.bit) & 1U : value;
            break;
        }
        case EKora2Access::Write:
        {
            const uint64_t value = object.constant ? object.value : CTorvDriveHandlers::Input(command, input++);
            ok = WriteValue(call.route, call.nodeId, object.index, object.subIndex, object.size, value, &errorInfo);
            break;
        }
        case EKora2Access::SetBits:
        case EKora2Access::ClearBits:
            ok = ModifyBitsUInt16(call.route, call.nodeId, object.index, object.subIndex,
                                  static_cast<uint16_t>(object.value), object.access == EKora2Access::SetBits,
                                  &errorInfo);
            break;
        }
    }
    command.SetResult(ok, &errorInfo);
    for (size_t position = 0; position < values.size(); ++position)
    {
        CTorvDriveHandlers::SetReturn(command, static_cast<int>(position), values[position]);
    }
    return ok;
}

void CGatewayDriveToKora2::ClearReturns(CCommandRoot& command)
{
    for (int index = 0; index < command.GetReturnParameterCount(); ++index)
    {
        const uint32_t length = command.GetReturnParameterLength(index);
        if (length != 0 && length <= sizeof(uint64_t))
        {
            CTorvDriveHandlers::SetReturn(command, index, 0);
        }
    }
}

int CGatewayDriveToKora2::Finish(CCommandRoot& command, int ok, const CErrorInfo& errorInfo,
                                 std::initializer_list<uint64_t> returns)
{
    command.SetResult(ok, &errorInfo);
    int index = 0;
    for (const uint64_t value : returns)
    {
        CTorvDriveHandlers::SetReturn(command, index++, value);
    }
    return ok;
}

int CGatewayDriveToKora2::ReleaseFunction(const SKora2Call& call, uint16_t index, uint8_t subIndex,
                                          CErrorInfo* errorInfo)
{
    for (int function = kHighestFunction; function >= 0; --function)
    {
        if (WriteObjectUInt16(call.route, call.nodeId, index, subIndex, static_cast<uint16_t>(function), errorInfo))
        {
            return 1;
        }
    }
    return 0;
}

int CGatewayDriveToKora2::DeactivateFunction(CCommandRoot& command, const SKora2Call& call, uint16_t functionObject,
                                             uint16_t maskObject, uint8_t maskSubIndex, uint16_t bit)
{
    CErrorInfo errorInfo;
    const int ok =
        ReleaseFunction(call, functionObject, static_cast<uint8_t>(CTorvDriveHandlers::Input(command, 0)),
                        &errorInfo) &&
        ModifyBitsUInt16(call.route, call.nodeId, maskObject, maskSubIndex, bit, false, &errorInfo);
    return Finish(command, ok, errorInfo);
}
