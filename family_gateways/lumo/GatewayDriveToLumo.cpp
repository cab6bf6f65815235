#include "family_gateways/lumo/GatewayDriveToLumo.h"

#include "core/command/KmxCommandIds.h"
#include "family_gateways/lumo/LumoObjects.h"

#include <iterator>

namespace
{
constexpr const char* kClassName = "CGatewayDriveToLumo";
constexpr const char* kProducerName = "GatewayDriveToLumo";

using namespace LumoObjects;
using G = CGatewayKMXtoLumo;
using CiA402Object::kControlword;
using CiA402Object::kStatusword;

// The code a drive answers for a home position object it does not have.
constexpr uint32_t kNoHomePosition = 0x0F00FFF5;

// Configuration: regulator gains, motor and encoder.
constexpr Object kPositionGain[] = {{0x60FB, 1, 2}, {0x60FB, 2, 2}, {0x60FB, 3, 2}};
constexpr Object kVelocityGain[] = {{0x60F9, 1, 2}, {0x60F9, 2, 2}};
constexpr Object kCurrentGain[] = {{0x60F6, 1, 2}, {0x60F6, 2, 2}};
constexpr Object kMotor[] = {{0x6402, 0, 2}, {0x6410, 1, 2}, {0x6410, 2, 2}, {0x6410, 3, 1}, {0x6410, 5, 2}};
constexpr Object kEncoder[] = {{0x2210, 1, 2}, {0x2210, 2, 2}};
// Inputs and outputs.
constexpr Object kDigitalInputs[] = {{0x2071, 1, 2}};
constexpr Object kDigitalOutputs[] = {{0x2078, 1, 2}};
// Motion: target reached (statusword bit 10) and the actual values.
constexpr Object kMovementState[] = {{kStatusword, 0, 2, 10}};
constexpr Object kCurrentIs[] = {{0x6078, 0, 2}};
constexpr Object kPositionIs[] = {{0x6064, 0, 4}};
constexpr Object kVelocityIs[] = {{0x606C, 0, 4}};
// Operation modes, set-points, homing, profiles and halts. The homing parameters end with the
// current threshold, whose read may fail, and the home position, which a drive may not have.
constexpr Object kOperationMode[] = {{0x6060, 0, 1}};
constexpr Object kOperationModeDisplay[] = {{0x6061, 0, 1}};
constexpr Object kCurrentMust[] = {{0x2030, 0, 2}};
constexpr Object kVelocityMust[] = {{0x206B, 0, 4}};
constexpr Object kPositionMust[] = {{0x2062, 0, 4}};
constexpr Object kFindHome[] = {{0x6098, 0, 1}, Constant(kControlword, 0, 2, 0x000F),
                                Constant(kControlword, 0, 2, 0x001F)};
constexpr Object kHomingParameterReads[] = {
    {0x609A, 0, 4}, {0x6099, 1, 4}, {0x6099, 2, 4}, {0x607C, 0, 4}, {0x2080, 0, 2, -1, false, 0, true},
    {0x2081, 0, 4, -1, false, 0, false, kNoHomePosition}};
constexpr Object kHomingParameterWrites[] = {{0x609A, 0, 4}, {0x6099, 1, 4}, {0x6099, 2, 4}, {0x607C, 0, 4},
                                             {0x2080, 0, 2}, {0x2081, 0, 4, -1, false, 0, false, kNoHomePosition}};
constexpr Object kStopHoming[] = {Constant(kControlword, 0, 2, 0x001F), Constant(kControlword, 0, 2, 0x000F)};
constexpr Object kPositionProfile[] = {{0x6081, 0, 4}, {0x6083, 0, 4}, {0x6084, 0, 4}};
constexpr Object kTargetPosition[] = {{0x607A, 0, 4}};
constexpr Object kHalt[] = {Constant(kControlword, 0, 2, 0x010F)};
constexpr Object kTargetVelocity[] = {{0x60FF, 0, 4}};
constexpr Object kVelocityProfile[] = {{0x6083, 0, 4}, {0x6084, 0, 4}};
constexpr Object kMoveWithVelocity[] = {{0x60FF, 0, 4}, Constant(kControlword, 0, 2, 0x000F)};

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
    // Set 0x2 Configuration
    Writes(Configuration::kSetPositionRegulatorGain, kPositionGain),
    Reads(Configuration::kGetPositionRegulatorGain, kPositionGain),
    Writes(Configuration::kSetVelocityRegulatorGain, kVelocityGain),
    Reads(Configuration::kGetVelocityRegulatorGain, kVelocityGain),
    Writes(Configuration::kSetCurrentRegulatorGain, kCurrentGain),
    Reads(Configuration::kGetCurrentRegulatorGain, kCurrentGain),
    Writes(Configuration::kSetMotorParameter, kMotor),
    Reads(Configuration::kGetMotorParameter, kMotor),
    Writes(Configuration::kSetEncoderParameter, kEncoder),
    Reads(Configuration::kGetEncoderParameter, kEncoder),
    // Set 0x4 Device
    Reads(Device::kGetVersion, kVersion),
    Reads(Device::kGetDeviceType, kDeviceType),
    // Set 0x5 ErrorHandling
    {ErrorHandling::kResetDevice, &G::ResetDeviceHandler},
    {ErrorHandling::kWaitForReboot, &G::WaitForRebootHandler},
    Writes(ErrorHandling::kClearDeviceErrors, kFaultReset),
    Reads(ErrorHandling::kGetNbOfDeviceErrors, kNbOfDeviceErrors),
    {ErrorHandling::kGetDeviceErrorCode, &G::GetDeviceErrorCode},
    {ErrorHandling::kGotoSafeState, &G::SetDisableStateHandler},
    // Set 0x8 InputsOutputs
    {InputsOutputs::kDigitalInputConfiguration, &G::DigitalInputConfiguration},
    {InputsOutputs::kDigitalOutputConfiguration, &G::DigitalOutputConfiguration},
    Reads(InputsOutputs::kGetAllDigitalInputs, kDigitalInputs),
    Reads(InputsOutputs::kGetAllDigitalOutputs, kDigitalOutputs),
    {InputsOutputs::kGetAnalogInput, &G::GetAnalogInput},
    Writes(InputsOutputs::kSetAllDigitalOutputs, kDigitalOutputs),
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
    Reads(OperationMode::kGetVelocityMust, kVelocityMust),
    Writes(OperationMode::kSetVelocityMust, kVelocityMust),
    Reads(OperationMode::kGetPositionMust, kPositionMust),
    Writes(OperationMode::kSetPositionMust, kPositionMust),
    Writes(OperationMode::kFindHome, kFindHome),
    Reads(OperationMode::kGetHomingParameter, kHomingParameterReads),
    Writes(OperationMode::kSetHomingParameter, kHomingParameterWrites),
    Writes(OperationMode::kStopHoming, kStopHoming),
    Reads(OperationMode::kGetPositionProfile, kPositionProfile),
    Reads(OperationMode::kGetTargetPosition, kTargetPosition),
    Writes(OperationMode::kHaltPositionMovement, kHalt),
    {OperationMode::kMoveToPosition, &G::MoveToPosition},
    Writes(OperationMode::kSetPositionProfile, kPositionProfile),
    Reads(OperationMode::kGetTargetVelocity, kTargetVelocity),
    Reads(OperationMode::kGetVelocityProfile, kVelocityProfile),
    Writes(OperationMode::kHaltVelocityMovement, kHalt),
    Writes(OperationMode::kMoveWithVelocity, kMoveWithVelocity),
    Writes(OperationMode::kSetVelocityProfile, kVelocityProfile),
    // Set 0xB Parameter
    {Parameter::kStore, &G::Store},
    {Parameter::kRestore, &G::Restore},
    // Set 0xE StateMachine
    {StateMachine::kGetFaultState, &G::GetFaultState},
    Writes(StateMachine::kClearFault, kFaultReset),
    {StateMachine::kGetDisableState, &G::GetDisableState},
    {StateMachine::kSetDisableState, &G::SetDisableStateHandler},
    {StateMachine::kGetEnableState, &G::GetEnableState},
    {StateMachine::kSetEnableState, &G::SetEnableStateHandler},
    {StateMachine::kGetQuickStopState, &G::GetQuickStopState},
    {StateMachine::kSetQuickStopState, &G::SetQuickStopState},
};
static_assert(IsStrictlyAscending<Row>(kRows), "the table must be in ascending id order without repeats");
static_assert(std::size(kRows) == 70, "the Lumo drive table serves 70 ids");
}

CGatewayDriveToLumo::CGatewayDriveToLumo() : CGatewayKMXtoLumo(false)
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayDriveToLumo::Clone() const
{
    return CloneAs<CGatewayDriveToLumo>();
}

bool CGatewayDriveToLumo::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

int CGatewayDriveToLumo::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                        uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    return ProcessWithTable(command, lowerLayer, lowerLayerHandle, transactionHandle, kClassName, kRows);
}

std::span<const CGatewayKMXtoLumo::SRow> CGatewayDriveToLumo::Rows()
{
    return kRows;
}
