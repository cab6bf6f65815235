#include "family_gateways/kora/GatewayDriveToKora.h"

#include "core/command/KmxCommandIds.h"
#include "core/layer/LayerManagerBase.h"
#include "core/od/CiA402Objects.h"
#include "device/DeviceCommandSetManager.h"

#include <iterator>

namespace
{
constexpr const char* kClassName = "CGatewayDriveToKora";
constexpr const char* kProducerName = "GatewayDriveToKora";
// The gateway command that has no name in the KMX catalogue: the CAN bit rate of a serial gateway.
constexpr uint32_t kUnnamedGatewaySetting = 0xF0001;

using D = CGatewayDriveToKora;
using Row = D::Row;
using CiA402Object::kControlword;
using CiA402Object::kStatusword;

constexpr auto R = Kora2Read;
constexpr auto S = Kora2SignedRead;
constexpr auto W = Kora2Write;
constexpr auto C = Kora2Constant;
// A write of a signed value (the serial object way fills odd lengths with its sign).
constexpr SKora2Object SW(uint16_t index, uint8_t subIndex, uint8_t size)
{
    return {.index = index, .subIndex = subIndex, .size = size, .access = EKora2Access::Write, .sign = true};
}

// The objects of the commands the table answers without a handler of their own.

// Configuration: regulator gains and feed forward, limits, motor and position sensor.
constexpr SKora2Object kPositionGainReads[] = {R(0x60FB, 1, 2), R(0x60FB, 2, 2), R(0x60FB, 3, 2)};
constexpr SKora2Object kPositionGainWrites[] = {W(0x60FB, 1, 2), W(0x60FB, 2, 2), W(0x60FB, 3, 2)};
constexpr SKora2Object kPositionFeedForwardReads[] = {R(0x60FB, 4, 2), R(0x60FB, 5, 2)};
constexpr SKora2Object kPositionFeedForwardWrites[] = {W(0x60FB, 4, 2), W(0x60FB, 5, 2)};
constexpr SKora2Object kVelocityGainReads[] = {R(0x60F9, 1, 2), R(0x60F9, 2, 2)};
constexpr SKora2Object kVelocityGainWrites[] = {W(0x60F9, 1, 2), W(0x60F9, 2, 2)};
constexpr SKora2Object kCurrentGainReads[] = {R(0x60F6, 1, 2), R(0x60F6, 2, 2)};
constexpr SKora2Object kCurrentGainWrites[] = {W(0x60F6, 1, 2), W(0x60F6, 2, 2)};
constexpr SKora2Object kMaxFollowingErrorRead[] = {R(0x6065, 0, 4)};
constexpr SKora2Object kMaxFollowingErrorWrite[] = {W(0x6065, 0, 4)};
constexpr SKora2Object kMaxProfileVelocityRead[] = {R(0x607F, 0, 4)};
constexpr SKora2Object kMaxProfileVelocityWrite[] = {W(0x607F, 0, 4)};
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
constexpr SKora2Object kSensorTypeWrite[] = {W(0x2210, 2, 2)};
constexpr SKora2Object kIncEncoderReads[] = {R(0x2210, 1, 4), Kora2BitRead(0x2210, 4, 2, 0)};
constexpr SKora2Object kHallSensorRead[] = {Kora2BitRead(0x2210, 4, 2, 1)};
// Device, errors, firmware and identity.
constexpr SKora2Object kVersionReads[] = {R(0x2003, 2, 2), R(0x2003, 1, 2), R(0x2003, 3, 2), R(0x2003, 4, 2)};
constexpr SKora2Object kDeviceTypeRead[] = {R(0x1000, 0, 4)};
constexpr SKora2Object kFaultReset[] = {C(kControlword, 0, 2, 0x0080)};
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
// Operation modes: mode, set values, homing, profiles, windows (0xFFFFFFFF switches one off)
// and halts.
constexpr SKora2Object kOperationModeWrite[] = {SW(0x6060, 0, 1)};
constexpr SKora2Object kOperationModeDisplayRead[] = {R(0x6061, 0, 1)};
constexpr SKora2Object kCurrentMustRead[] = {R(0x2030, 0, 2)};
constexpr SKora2Object kCurrentMustWrite[] = {SW(0x2030, 0, 2)};
constexpr SKora2Object kCurrentMustExRead[] = {S(0x2030, 0, 2)};
constexpr SKora2Object kVelocityMustRead[] = {R(0x206B, 0, 4)};
constexpr SKora2Object kVelocityMustWrite[] = {SW(0x206B, 0, 4)};
constexpr SKora2Object kPositionMustRead[] = {R(0x2062, 0, 4)};
constexpr SKora2Object kPositionMustWrite[] = {SW(0x2062, 0, 4)};
// The homing start bit falls again after it rose.
constexpr SKora2Object kStopHoming[] = {C(kControlword, 0, 2, 0x001F), C(kControlword, 0, 2, 0x000F)};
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
constexpr SKora2Object kMoveWithVelocity[] = {SW(0x60FF, 0, 4), C(kControlword, 0, 2, 0x000F)};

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
    Objects(Configuration::kSetCurrentRegulatorGain, kCurrentGainWrites),
    Objects(Configuration::kGetCurrentRegulatorGain, kCurrentGainReads),
    Objects(Configuration::kSetMaxFollowingError, kMaxFollowingErrorWrite),
    Objects(Configuration::kGetMaxFollowingError, kMaxFollowingErrorRead),
    Objects(Configuration::kSetMaxProfileVelocity, kMaxProfileVelocityWrite),
    Objects(Configuration::kGetMaxProfileVelocity, kMaxProfileVelocityRead),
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
    Objects(Configuration::kSetSensorType, kSensorTypeWrite),
    Objects(Configuration::kGetSensorType, kSensorTypeRead),
    Handler<&D::SetIncEncoderParameter>(Configuration::kSetIncEncoderParameter),
    Objects(Configuration::kGetIncEncoderParameter, kIncEncoderReads),
    Handler<&D::SetHallSensorParameter>(Configuration::kSetHallSensorParameter),
    Objects(Configuration::kGetHallSensorParameter, kHallSensorRead),
    Handler<&D::SetControllerGain>(Configuration::kSetControllerGain, P::Node),
    Handler<&D::GetControllerGain>(Configuration::kGetControllerGain, P::Node),
    // Set 0x4 Device
    Objects(Device::kGetVersion, kVersionReads),
    Objects(Device::kGetDeviceType, kDeviceTypeRead),
    // Set 0x5 ErrorHandling
    Handler<&D::ResetDevice>(ErrorHandling::kResetDevice),
    Handler<&D::WaitForReboot>(ErrorHandling::kWaitForReboot),
    Objects(ErrorHandling::kClearDeviceErrors, kFaultReset),
    Objects(ErrorHandling::kGetNbOfDeviceErrors, kNbOfDeviceErrorsRead),
    Handler<&D::GetDeviceErrorCode>(ErrorHandling::kGetDeviceErrorCode),
    Handler<&D::SetDisableState>(ErrorHandling::kGotoSafeState),
    // Set 0x7 Firmware
    Objects(Firmware::kGetBaseSectorVersion, kBaseSectorVersionRead),
    Handler<&D::GetSerialNumber>(Firmware::kGetSerialNumber),
    // Set 0x8 InputsOutputs
    Handler<&D::DigitalInputConfiguration>(InputsOutputs::kDigitalInputConfiguration),
    Handler<&D::DigitalOutputConfiguration>(InputsOutputs::kDigitalOutputConfiguration),
    Objects(InputsOutputs::kGetAllDigitalInputs, kDigitalInputsRead),
    Objects(InputsOutputs::kGetAllDigitalOutputs, kDigitalOutputsRead),
    Handler<&D::GetAnalogInput>(InputsOutputs::kGetAnalogInput),
    Handler<&D::GetAnalogInputVoltage>(InputsOutputs::kGetAnalogInputVoltage),
    Objects(InputsOutputs::kSetAllDigitalOutputs, kDigitalOutputsWrite),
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
    Objects(OperationMode::kGetCurrentMustEx, kCurrentMustExRead),
    Handler<&D::SetCurrentMustEx>(OperationMode::kSetCurrentMustEx, P::Node),
    Objects(OperationMode::kGetVelocityMust, kVelocityMustRead),
    Objects(OperationMode::kSetVelocityMust, kVelocityMustWrite),
    Objects(OperationMode::kGetPositionMust, kPositionMustRead),
    Objects(OperationMode::kSetPositionMust, kPositionMustWrite),
    Handler<&D::FindHome>(OperationMode::kFindHome),
    Handler<&D::GetHomingParameter>(OperationMode::kGetHomingParameter),
    Handler<&D::SetHomingParameter>(OperationMode::kSetHomingParameter),
    Objects(OperationMode::kStopHoming, kStopHoming),
    Handler<&D::DefinePosition>(OperationMode::kDefinePosition),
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
    // Set 0xB Parameter
    Handler<&D::Store>(Parameter::kStore),
    Handler<&D::Restore>(Parameter::kRestore),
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
    // Set 0xE StateMachine
    Handler<&D::GetFaultState>(StateMachine::kGetFaultState),
    Objects(StateMachine::kClearFault, kFaultReset),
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

int CGatewayDriveToKora::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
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

int CGatewayDriveToKora::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return DispatchFrom(*this, std::span<const Row>(kRows), command, dcsManager, dcsHandle, transactionHandle);
}
