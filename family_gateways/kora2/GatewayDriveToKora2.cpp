#include "family_gateways/kora2/GatewayDriveToKora2.h"

#include "core/command/KmxCommandIds.h"
#include "core/layer/LayerManagerBase.h"
#include "core/od/CiA402Objects.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/kora2/KoraDriveObjects.h"
#include "family_gateways/torv/TorvDriveHandlers.h"

#include <iterator>
#include <vector>

namespace
{
constexpr const char* kClassName = "CGatewayDriveToKora2";
constexpr const char* kProducerName = "GatewayDriveToKora2";
// The gateway command that has no name in the KMX catalogue: the CAN bit rate of a serial gateway.
constexpr uint32_t kUnnamedGatewaySetting = 0xF0001;

using D = CGatewayDriveToKora2;
using Row = D::Row;
using namespace KoraDriveObjects;

// The objects of the commands the table answers without a handler of their own, beside the
// lists it shares with Kora: those of Kora2 alone.
constexpr SKora2Object kVelocityFeedForwardReads[] = {R(0x60F9, 4, 2), R(0x60F9, 5, 2)};
constexpr SKora2Object kVelocityFeedForwardWrites[] = {W(0x60F9, 4, 2), W(0x60F9, 5, 2)};
constexpr SKora2Object kMaxAccelerationRead[] = {R(0x60C5, 0, 4)};
constexpr SKora2Object kMaxAccelerationWrite[] = {W(0x60C5, 0, 4)};
constexpr SKora2Object kClearDeviceErrors[] = {C(kControlword, 0, 2, 0x0080)};
constexpr SKora2Object kOperationModeWrite[] = {W(0x6060, 0, 1)};
constexpr SKora2Object kCurrentMustWrite[] = {W(0x2030, 0, 2)};
constexpr SKora2Object kVelocityMustWrite[] = {W(0x206B, 0, 4)};
constexpr SKora2Object kPositionMustWrite[] = {W(0x2062, 0, 4)};
constexpr SKora2Object kEnableCurrentSetpoint[] = {Kora2Bits(0x207D, 0, 0x1, true)};
constexpr SKora2Object kDisableCurrentSetpoint[] = {Kora2Bits(0x207D, 0, 0x1, false)};
constexpr SKora2Object kEnableVelocitySetpoint[] = {Kora2Bits(0x207D, 0, 0x2, true)};
constexpr SKora2Object kDisableVelocitySetpoint[] = {Kora2Bits(0x207D, 0, 0x2, false)};
constexpr SKora2Object kEnablePositionSetpoint[] = {Kora2Bits(0x207D, 0, 0x4, true)};
constexpr SKora2Object kDisablePositionSetpoint[] = {Kora2Bits(0x207D, 0, 0x4, false)};
// The homing parameters: the acceleration, the speeds of the switch and the index search, the home
// offset, the current threshold (whose read may fail without failing the command) and the home
// position.
constexpr SKora2Object kHomingParameterReads[] = {
    R(0x609A, 0, 4), R(0x6099, 1, 4), R(0x6099, 2, 4), R(0x607C, 0, 4),
    {.index = 0x2080, .subIndex = 0, .size = 2, .optional = true}, R(0x2081, 0, 4)};
constexpr SKora2Object kHomingParameterWrites[] = {W(0x609A, 0, 4), W(0x6099, 1, 4), W(0x6099, 2, 4),
                                                   W(0x607C, 0, 4), W(0x2080, 0, 2), W(0x2081, 0, 4)};
constexpr SKora2Object kStopHoming[] = {C(kControlword, 0, 2, 0x011F)};
constexpr SKora2Object kHomePositionWrite[] = {W(0x2081, 0, 4)};
constexpr SKora2Object kMoveWithVelocity[] = {W(0x60FF, 0, 4), C(kControlword, 0, 2, 0x000F)};
constexpr SKora2Object kVelocityWindowWrites[] = {W(0x606D, 0, 4), W(0x606E, 0, 2)};
constexpr SKora2Object kNoVelocityWindow[] = {C(0x606D, 0, 4, 0xFFFFFFFF), C(0x606E, 0, 2, 0)};

constexpr Row Objects(uint32_t commandId, std::span<const SKora2Object> objects, uint8_t firstInput = 0)
{
    return {commandId, nullptr, objects, EKora2Prelude::NodeAndManager, firstInput};
}
template <auto Method>
constexpr Row Handler(uint32_t commandId, EKora2Prelude prelude = EKora2Prelude::NodeAndManager)
{
    return {commandId, &Kora2Handler<D, Method>, {}, prelude};
}

using namespace KmxCommandId;
using P = EKora2Prelude;

// Every id the table serves, in ascending order, one block per command set.
constexpr Row kRows[] = {
    // Set 0x1 CanOpen
    Handler<&D::GetObject>(CanOpen::kGetObject),
    Handler<&D::SetObject>(CanOpen::kSetObject),
    Handler<&D::Restore>(CanOpen::kRestore),
    Handler<&D::Store>(CanOpen::kStore),
    Handler<&D::RestoreFactory>(CanOpen::kRestoreFactory),
    Handler<&D::RequestCANFrame>(CanOpen::kRequestCANFrame, P::None),
    Handler<&D::SendCANFrame>(CanOpen::kSendCANFrame, P::None),
    Handler<&D::ReadCANFrame>(CanOpen::kReadCANFrame, P::None),
    Handler<&D::SendNMTService>(CanOpen::kSendNMTService, P::None),
    Handler<&D::SendLSSFrame>(CanOpen::kSendLSSFrame, P::None),
    Handler<&D::ReadLSSFrame>(CanOpen::kReadLSSFrame, P::None),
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
    Handler<&D::SetDcMotorParameterEx>(Configuration::kSetDcMotorParameterEx, P::Node),
    Objects(Configuration::kGetDcMotorParameterEx, kDcMotorReads),
    Handler<&D::SetEcMotorParameterEx>(Configuration::kSetEcMotorParameterEx, P::Node),
    Objects(Configuration::kGetEcMotorParameterEx, kEcMotorReads),
    Objects(Configuration::kSetEncoderParameter, kEncoderWrites),
    Objects(Configuration::kGetEncoderParameter, kEncoderReads),
    Handler<&D::SetSensorType>(Configuration::kSetSensorType),
    Objects(Configuration::kGetSensorType, kSensorTypeRead),
    Handler<&D::SetIncEncoderParameter>(Configuration::kSetIncEncoderParameter),
    Objects(Configuration::kGetIncEncoderParameter, kIncEncoderReads),
    Handler<&D::SetHallSensorParameter>(Configuration::kSetHallSensorParameter),
    Objects(Configuration::kGetHallSensorParameter, kHallSensorRead),
    Handler<&D::SetSsiAbsEncoderParameter>(Configuration::kSetSsiAbsEncoderParameter),
    Handler<&D::GetSsiAbsEncoderParameter>(Configuration::kGetSsiAbsEncoderParameter),
    Handler<&D::SetControllerGain>(Configuration::kSetControllerGain, P::Node),
    Handler<&D::GetControllerGain>(Configuration::kGetControllerGain, P::Node),
    // Set 0x4 Device
    Objects(Device::kGetVersion, kVersionReads),
    Objects(Device::kGetDeviceType, kDeviceTypeRead),
    // Set 0x5 ErrorHandling
    Handler<&D::ResetDevice>(ErrorHandling::kResetDevice),
    Handler<&D::WaitForReboot>(ErrorHandling::kWaitForReboot),
    Objects(ErrorHandling::kClearDeviceErrors, kClearDeviceErrors),
    Objects(ErrorHandling::kGetNbOfDeviceErrors, kNbOfDeviceErrorsRead),
    Handler<&D::GetDeviceErrorCode>(ErrorHandling::kGetDeviceErrorCode),
    Handler<&D::SetDisableState>(ErrorHandling::kGotoSafeState),
    // Set 0x7 Firmware
    Objects(Firmware::kGetBaseSectorVersion, kBaseSectorVersionRead),
    Handler<&D::GetSerialNumber>(Firmware::kGetSerialNumber),
    // Set 0x8 InputsOutputs
    Handler<&D::DigitalInputConfiguration>(InputsOutputs::kDigitalInputConfiguration),
    Handler<&D::DigitalOutputConfiguration>(InputsOutputs::kDigitalOutputConfiguration),
    Handler<&D::AnalogInputConfiguration>(InputsOutputs::kAnalogInputConfiguration),
    Objects(InputsOutputs::kGetAllDigitalInputs, kDigitalInputsRead),
    Objects(InputsOutputs::kGetAllDigitalOutputs, kDigitalOutputsRead),
    Handler<&D::GetAnalogInput>(InputsOutputs::kGetAnalogInput),
    Handler<&D::GetAnalogInputVoltage>(InputsOutputs::kGetAnalogInputVoltage),
    Handler<&D::GetAnalogInputState>(InputsOutputs::kGetAnalogInputState),
    Objects(InputsOutputs::kSetAllDigitalOutputs, kDigitalOutputsWrite),
    Handler<&D::SetAnalogOutput>(InputsOutputs::kSetAnalogOutput),
    Handler<&D::SetAnalogOutputVoltage>(InputsOutputs::kSetAnalogOutputVoltage),
    Objects(InputsOutputs::kSetPositionMarkerParameter, kPositionMarkerParameterWrites, 1),
    Objects(InputsOutputs::kGetPositionMarkerParameter, kPositionMarkerParameterReads),
    Handler<&D::ActivatePositionMarker>(InputsOutputs::kActivatePositionMarker),
    Handler<&D::DeactivatePositionMarker>(InputsOutputs::kDeactivatePositionMarker),
    Objects(InputsOutputs::kReadPositionMarkerCounter, kPositionMarkerCounterRead),
    Handler<&D::ReadPositionMarkerCapturedPosition>(InputsOutputs::kReadPositionMarkerCapturedPosition),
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
    Handler<&D::ActivateAnalogCurrentSetpoint>(OperationMode::kActivateAnalogCurrentSetpoint),
    Handler<&D::DeactivateAnalogCurrentSetpoint>(OperationMode::kDeactivateAnalogCurrentSetpoint),
    Objects(OperationMode::kEnableAnalogCurrentSetpoint, kEnableCurrentSetpoint),
    Objects(OperationMode::kDisableAnalogCurrentSetpoint, kDisableCurrentSetpoint),
    Objects(OperationMode::kGetCurrentMustEx, kCurrentMustExRead),
    Handler<&D::SetCurrentMustEx>(OperationMode::kSetCurrentMustEx, P::Node),
    Objects(OperationMode::kGetVelocityMust, kVelocityMustRead),
    Objects(OperationMode::kSetVelocityMust, kVelocityMustWrite),
    Handler<&D::ActivateAnalogVelocitySetpoint>(OperationMode::kActivateAnalogVelocitySetpoint),
    Handler<&D::DeactivateAnalogCurrentSetpoint>(OperationMode::kDeactivateAnalogVelocitySetpoint),
    Objects(OperationMode::kEnableAnalogVelocitySetpoint, kEnableVelocitySetpoint),
    Objects(OperationMode::kDisableAnalogVelocitySetpoint, kDisableVelocitySetpoint),
    Objects(OperationMode::kGetPositionMust, kPositionMustRead),
    Objects(OperationMode::kSetPositionMust, kPositionMustWrite),
    Handler<&D::ActivateAnalogPositionSetpoint>(OperationMode::kActivateAnalogPositionSetpoint),
    Handler<&D::DeactivateAnalogCurrentSetpoint>(OperationMode::kDeactivateAnalogPositionSetpoint),
    Objects(OperationMode::kEnableAnalogPositionSetpoint, kEnablePositionSetpoint),
    Objects(OperationMode::kDisableAnalogPositionSetpoint, kDisablePositionSetpoint),
    Handler<&D::FindHome>(OperationMode::kFindHome),
    Objects(OperationMode::kGetHomingParameter, kHomingParameterReads),
    Objects(OperationMode::kSetHomingParameter, kHomingParameterWrites),
    Objects(OperationMode::kStopHoming, kStopHoming),
    Objects(OperationMode::kDefinePosition, kHomePositionWrite),
    Objects(OperationMode::kGetHomingState, kHomingStateRead),
    Objects(OperationMode::kGetPositionProfile, kPositionProfileReads),
    Objects(OperationMode::kGetTargetPosition, kTargetPositionRead),
    Objects(OperationMode::kHaltPositionMovement, kHalt),
    Handler<&D::MoveToPosition>(OperationMode::kMoveToPosition),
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
    Handler<&D::Store>(Parameter::kStore),
    Handler<&D::Restore>(Parameter::kRestore),
    Handler<&D::RestoreFactory>(Parameter::kRestoreFactory),
    // Set 0xD Scanning
    Objects(Scanning::kReadVendorId, kVendorIdRead),
    Objects(Scanning::kReadDeviceType, kDeviceTypeRead),
    Handler<&D::ReadDeviceName>(Scanning::kReadDeviceName),
    Objects(Scanning::kReadProductCode, kProductCodeRead),
    Objects(Scanning::kReadRevisionNumber, kRevisionNumberRead),
    Objects(Scanning::kReadSerialNumber, kIdentitySerialNumberRead),
    Objects(Scanning::kReadNodeId, kNodeIdRead),
    Handler<&D::WriteNodeId>(Scanning::kWriteNodeId, P::Node),
    Handler<&D::ReadTransferRate>(Scanning::kReadTransferRate),
    Handler<&D::WriteTransferRate>(Scanning::kWriteTransferRate),
    Handler<&D::Store>(Scanning::kStore),
    Handler<&D::ScanningResetDevice>(Scanning::kResetDevice),
    Handler<&D::WaitForReboot>(Scanning::kWaitForReboot),
    Handler<&D::IsIdentifySupported>(Scanning::kIsIdentifySupported, P::None),
    Handler<&D::StartIdentify>(Scanning::kStartIdentify, P::None),
    Handler<&D::StopIdentify>(Scanning::kStopIdentify, P::None),
    // Set 0xE StateMachine
    Handler<&D::GetFaultState>(StateMachine::kGetFaultState),
    Handler<&D::ClearFault>(StateMachine::kClearFault),
    Handler<&D::GetDisableState>(StateMachine::kGetDisableState),
    Handler<&D::SetDisableState>(StateMachine::kSetDisableState),
    Handler<&D::GetEnableState>(StateMachine::kGetEnableState),
    Handler<&D::SetEnableState>(StateMachine::kSetEnableState),
    Handler<&D::GetQuickStopState>(StateMachine::kGetQuickStopState),
    Handler<&D::SetQuickStopState>(StateMachine::kSetQuickStopState),
    // Set 0xF Gateway
    Handler<&D::GetGatewaySetting>(kUnnamedGatewaySetting, P::None),
    Handler<&D::SetGatewaySetting>(Gateway::kSetGatewaySetting, P::None),
};
static_assert(IsKora2TableAscending(kRows), "the table must be in ascending id order without repeats");
static_assert(std::size(kRows) == 158, "the Kora2 drive table serves 158 ids");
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

