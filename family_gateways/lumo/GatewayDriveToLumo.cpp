#include "family_gateways/lumo/GatewayDriveToLumo.h"

#include "core/command/KmxCommandIds.h"
#include "family_gateways/DriveTableBlocks.h"
#include "family_gateways/lumo/LumoObjects.h"

#include <iterator>

namespace
{
constexpr const char* kClassName = "CGatewayDriveToLumo";
constexpr const char* kProducerName = "GatewayDriveToLumo";

using namespace LumoObjects;
using G = CGatewayKMXtoLumo;
using L = TDriveObjectLists<Object>;
using T = TDriveTableRows<Row>;
using B = TDriveTableBlocks<Row>;

// The code a drive answers for a home position object it does not have.
constexpr uint32_t kNoHomePosition = 0x0F00FFF5;

// The homing parameters of this family end with the current threshold, whose read may fail, and
// the home position, which a drive may not have.
constexpr Object kHomingParameterReads[] = {
    {0x609A, 0, 4}, {0x6099, 1, 4}, {0x6099, 2, 4}, {0x607C, 0, 4}, {0x2080, 0, 2, -1, false, 0, true},
    {0x2081, 0, 4, -1, false, 0, false, kNoHomePosition}};
constexpr Object kHomingParameterWrites[] = {{0x609A, 0, 4}, {0x6099, 1, 4}, {0x6099, 2, 4}, {0x607C, 0, 4},
                                             {0x2080, 0, 2}, {0x2081, 0, 4, -1, false, 0, false, kNoHomePosition}};

using namespace KmxCommandId;

// The ids of this family beside the shared rows and blocks, one block per command set; the table
// joins them with the others in ascending id order.
constexpr Row kOwnRows[] = {
    // Set 0x2 Configuration
    Writes(Configuration::kSetPositionRegulatorGain, L::kPositionGain),
    Reads(Configuration::kGetPositionRegulatorGain, L::kPositionGain),
    Writes(Configuration::kSetVelocityRegulatorGain, L::kVelocityGain),
    Reads(Configuration::kGetVelocityRegulatorGain, L::kVelocityGain),
    Writes(Configuration::kSetCurrentRegulatorGain, L::kCurrentGain),
    Reads(Configuration::kGetCurrentRegulatorGain, L::kCurrentGain),
    Writes(Configuration::kSetMotorParameter, L::kMotor),
    Reads(Configuration::kGetMotorParameter, L::kMotor),
    Writes(Configuration::kSetEncoderParameter, L::kEncoder),
    Reads(Configuration::kGetEncoderParameter, L::kEncoder),
    // Set 0x5 ErrorHandling
    Writes(ErrorHandling::kClearDeviceErrors, kFaultReset),
    {ErrorHandling::kGetDeviceErrorCode, &G::GetDeviceErrorCode},
    {ErrorHandling::kGotoSafeState, &G::SetDisableStateHandler},
    // Set 0x8 InputsOutputs
    {InputsOutputs::kDigitalInputConfiguration, &G::DigitalInputConfiguration},
    {InputsOutputs::kDigitalOutputConfiguration, &G::DigitalOutputConfiguration},
    {InputsOutputs::kGetAnalogInput, &G::GetAnalogInput},
    // Set 0xA OperationMode
    Writes(OperationMode::kFindHome, L::kFindHome),
    Reads(OperationMode::kGetHomingParameter, kHomingParameterReads),
    Writes(OperationMode::kSetHomingParameter, kHomingParameterWrites),
    Writes(OperationMode::kStopHoming, L::kStopHoming),
    {OperationMode::kMoveToPosition, &G::MoveToPosition},
    // Set 0xE StateMachine
    {StateMachine::kGetFaultState, &G::GetFaultState},
    {StateMachine::kGetDisableState, &G::GetDisableState},
    {StateMachine::kGetEnableState, &G::GetEnableState},
    {StateMachine::kGetQuickStopState, &G::GetQuickStopState},
    {StateMachine::kSetQuickStopState, &G::SetQuickStopState},
};

constexpr auto kRows = T::Join(kOwnRows, kSharedRows, B::kDigitalInputsOutputs, B::kMotion, B::kOperationMode,
                               B::kSetPoints, B::kProfiles);
static_assert(T::IsStrictlyAscending(kRows), "the table must be in ascending id order without repeats");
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
