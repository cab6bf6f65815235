#include "family_gateways/torv/GatewayDriveToTorv.h"

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "core/layer/LayerManagerBase.h"
#include "device/DeviceCommandSetManager.h"

#include <iterator>

namespace
{
constexpr const char* kClassName = "CGatewayDriveToTorv";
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

// Every id the table serves, in ascending order, one block per command set.
constexpr Row kRows[] = {
    // Set 0x1 CanOpen
    {CanOpen::kGetObject, &H::GetObject},
    {CanOpen::kSetObject, &H::SetObject},
    {CanOpen::kRestore, &H::Restore},
    {CanOpen::kStore, &H::Store},
    {CanOpen::kRestoreFactory, &H::RestoreFactory},
    {CanOpen::kLoad, &H::Load},
    {CanOpen::kStoreAs, &H::StoreAs},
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
    {Device::kGetVersion, &H::GetVersion},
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
    T::Reads(Firmware::kGetSerialNumber, kSerialNumber),
    // Set 0x8 InputsOutputs
    {InputsOutputs::kDigitalInputConfiguration, &H::DigitalInputConfiguration},
    {InputsOutputs::kDigitalOutputConfiguration, &H::DigitalOutputConfiguration},
    {InputsOutputs::kAnalogInputConfiguration, &H::AnalogInputConfiguration},
    T::Reads(InputsOutputs::kGetAllDigitalInputs, L::kDigitalInputs),
    T::Reads(InputsOutputs::kGetAllDigitalOutputs, L::kDigitalOutputs),
    {InputsOutputs::kGetAnalogInput, &H::GetAnalogInput},
    T::Writes(InputsOutputs::kSetAllDigitalOutputs, L::kDigitalOutputs),
    {InputsOutputs::kSetAnalogOutput, &H::SetAnalogOutput},
    {InputsOutputs::kSetPositionMarkerParameter, &H::SetPositionMarkerParameter},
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
    T::Reads(Motion::kGetVelocityIsAveraged, L::kVelocityIsAveraged),
    // Set 0xA OperationMode
    T::Writes(OperationMode::kSetOperationMode, L::kOperationMode),
    T::Reads(OperationMode::kGetOperationMode, L::kOperationModeDisplay),
    T::Reads(OperationMode::kGetCurrentMust, L::kCurrentMust),
    T::Writes(OperationMode::kSetCurrentMust, L::kCurrentMust),
    {OperationMode::kActivateAnalogCurrentSetpoint, &H::ActivateAnalogCurrentSetpoint},
    {OperationMode::kDeactivateAnalogCurrentSetpoint, &H::DeactivateAnalogSetpoint},
    {OperationMode::kEnableAnalogCurrentSetpoint, &H::EnableAnalogCurrentSetpoint},
    {OperationMode::kDisableAnalogCurrentSetpoint, &H::DisableAnalogCurrentSetpoint},
    T::Reads(OperationMode::kGetVelocityMust, L::kVelocityMust),
    T::Writes(OperationMode::kSetVelocityMust, L::kVelocityMust),
    {OperationMode::kActivateAnalogVelocitySetpoint, &H::ActivateAnalogVelocitySetpoint},
    {OperationMode::kDeactivateAnalogVelocitySetpoint, &H::DeactivateAnalogSetpoint},
    {OperationMode::kEnableAnalogVelocitySetpoint, &H::EnableAnalogVelocitySetpoint},
    {OperationMode::kDisableAnalogVelocitySetpoint, &H::DisableAnalogVelocitySetpoint},
    T::Reads(OperationMode::kGetPositionMust, L::kPositionMust),
    T::Writes(OperationMode::kSetPositionMust, L::kPositionMust),
    {OperationMode::kActivateAnalogPositionSetpoint, &H::ActivateAnalogPositionSetpoint},
    {OperationMode::kDeactivateAnalogPositionSetpoint, &H::DeactivateAnalogSetpoint},
    {OperationMode::kEnableAnalogPositionSetpoint, &H::EnableAnalogPositionSetpoint},
    {OperationMode::kDisableAnalogPositionSetpoint, &H::DisableAnalogPositionSetpoint},
    T::Writes(OperationMode::kFindHome, L::kFindHome),
    T::Reads(OperationMode::kGetHomingParameter, L::kHomingParameterReads),
    T::Writes(OperationMode::kSetHomingParameter, L::kHomingParameterWrites),
    T::Writes(OperationMode::kStopHoming, L::kStopHoming),
    T::Writes(OperationMode::kDefinePosition, L::kHomePosition),
    {OperationMode::kGetHomingState, &H::GetHomingState},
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
    // Set 0xB Parameter
    {Parameter::kStore, &H::Store},
    {Parameter::kRestore, &H::Restore},
    // Set 0xD Scanning
    T::Reads(Scanning::kReadVendorId, L::kVendorId),
    T::Reads(Scanning::kReadDeviceType, L::kDeviceType),
    {Scanning::kReadDeviceName, &H::ReadDeviceName},
    T::Reads(Scanning::kReadProductCode, L::kProductCode),
    T::Reads(Scanning::kReadRevisionNumber, L::kRevisionNumber),
    T::Reads(Scanning::kReadSerialNumber, L::kIdentitySerialNumber),
    // Set 0xE StateMachine
    {StateMachine::kGetFaultState, &H::GetFaultState},
    {StateMachine::kClearFault, &H::ClearFault},
    {StateMachine::kGetDisableState, &H::GetDisableState},
    {StateMachine::kSetDisableState, &H::SetDisableState},
    {StateMachine::kGetEnableState, &H::GetEnableState},
    {StateMachine::kSetEnableState, &H::SetEnableState},
    {StateMachine::kGetQuickStopState, &H::GetQuickStopState},
    {StateMachine::kSetQuickStopState, &H::SetQuickStopState},
};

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

int CGatewayDriveToTorv::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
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

int CGatewayDriveToTorv::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr || !Lock(command))
    {
        return 0;
    }
    int result = 0;
    if (const Row* row = FindRow(command->GetCommandId()))
    {
        result = H::Run(*row, *this, *command, SDcsRoute{dcsManager, dcsHandle, transactionHandle});
    }
    Unlock(command);
    return result;
}
