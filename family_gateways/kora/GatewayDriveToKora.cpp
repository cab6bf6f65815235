#include "family_gateways/kora/GatewayDriveToKora.h"

#include "core/command/KmxCommandIds.h"
#include "core/layer/LayerManagerBase.h"
#include "core/od/CiA402Objects.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/kora2/KoraDriveObjects.h"

#include <iterator>

namespace
{
constexpr const char* kClassName = "CGatewayDriveToKora";
constexpr const char* kProducerName = "GatewayDriveToKora";
// The gateway command that has no name in the KMX catalogue: the CAN bit rate of a serial gateway.
constexpr uint32_t kUnnamedGatewaySetting = 0xF0001;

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
constexpr SKora2Object kFaultReset[] = {C(kControlword, 0, 2, 0x0080)};
constexpr SKora2Object kOperationModeWrite[] = {SW(0x6060, 0, 1)};
constexpr SKora2Object kCurrentMustWrite[] = {SW(0x2030, 0, 2)};
constexpr SKora2Object kVelocityMustWrite[] = {SW(0x206B, 0, 4)};
constexpr SKora2Object kPositionMustWrite[] = {SW(0x2062, 0, 4)};
constexpr SKora2Object kStopHoming[] = {C(kControlword, 0, 2, 0x001F), C(kControlword, 0, 2, 0x000F)};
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
