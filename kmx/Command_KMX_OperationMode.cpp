/*
 * Holds the command table for the operating modes of a drive, from current, velocity and position
 * setpoints to homing, profiles, interpolated motion and tuning, and fills a command object from
 * it by id. Parameter lists that serve more than one command stand first as named constants, and
 * the table rows refer to them. Preset entries give a parameter a starting value other than zero.
 * Construction and InitCommand take the same path: the table and the id go to the catalogue
 * lookup, which defines the command on layer 4.
 */
#include "kmx/Command_KMX_OperationMode.h"

#include "core/command/CommandCatalogue.h"
#include "core/command/KmxCommandIds.h"
#include "kmx/ParameterPreset.h"

namespace
{
using namespace KmxCommandId::OperationMode;
using namespace ParameterType;
using Parameters = std::initializer_list<SParameterDefinition>;

// A Set command takes as inputs what its Get twin returns, where the two agree in every
// parameter.
constexpr Parameters kAnalogInputNumber = {{0, "analogInputNumber", UInt16}};
// Shared by GetHomingParameter as outputs and SetHomingParameter as inputs, so a change of order
// or type alters both. The indices run from 0 to 5 without a gap. By the widths that Preset uses,
// currentThreshold takes 2 bytes and each of the other five takes 4, which makes 22 bytes of
// values.
constexpr Parameters kHomingParameter = {
    {0, "homingAcceleration", UInt32}, {1, "speedSwitch", UInt32},      {2, "speedIndex", UInt32},
    {3, "homeOffset", Int32},          {4, "currentThreshold", UInt16}, {5, "homePosition", Int32},
};
// A std::initializer_list only refers to its elements. These lists are constants at namespace
// scope, so their elements live as long as the program and the table rows can go on referring to
// them; as plain locals of a function they would not. Preset writes 1000 and 10000 as 4-byte
// values, because the type is UInt32. The Get command returns the same list, so its outputs start
// with these numbers too.
constexpr Parameters kPositionProfile = {Preset(0, "profileVelocity", UInt32, 1000),
                                         Preset(1, "profileAcceleration", UInt32, 10000),
                                         Preset(2, "profileDeceleration", UInt32, 10000)};
// Not a shortened form of the position profile: here profileAcceleration has index 0, there it has
// index 1 behind profileVelocity. The entries carry no preset either, so the two lists cannot
// stand in for each other.
constexpr Parameters kVelocityProfile = {{0, "profileAcceleration", UInt32}, {1, "profileDeceleration", UInt32}};
// The master encoder and the step direction commands have the same parameters.
constexpr Parameters kScaledInput = {
    Preset(0, "scalingNumerator", UInt16, 1),
    Preset(1, "scalingDenominator", UInt16, 1),
    {2, "polarity", UInt8},
    Preset(3, "maxVelocity", UInt32, 25000),
    Preset(4, "maxAcceleration", UInt32, 0xFFFFFFFF),
};

// Each row gives the id, the name, the inputs and the outputs, in that order; swapping the last
// two turns a Get into a Set. Rows have to be told apart by id, since two are named
// SetCurrentMust: one takes a single Int16, the other a UInt64 with a UInt32 nominal current. The
// two IpmBufferParameter rows spell out their lists because the Get row returns a third value,
// maxBufferSize. A preset Bool, such as immediately with 1, is 4 bytes wide, not 1.
constexpr SCommandDefinition kCommands[] = {
    // Operation mode
    {kSetOperationMode, "SetOperationMode", {{0, "mode", Int8}}, {}},
    {kGetOperationMode, "GetOperationMode", {}, {{0, "mode", Int8}}},
    // Current mode: 0xA0012 and 0xA001B share their name.
    {kGetCurrentMust, "GetCurrentMust", {}, {{0, "currentMust", Int16}}},
    {kSetCurrentMust, "SetCurrentMust", {{0, "currentMust", Int16}}, {}},
    {kActivateAnalogCurrentSetpoint, "ActivateAnalogCurrentSetpoint",
     {{0, "analogInputNumber", UInt16}, {1, "scaling", Float}, {2, "offset", Int16}}, {}},
    {kDeactivateAnalogCurrentSetpoint, "DeactivateAnalogCurrentSetpoint", kAnalogInputNumber, {}},
    {kEnableAnalogCurrentSetpoint, "EnableAnalogCurrentSetpoint", {}, {}},
    {kDisableAnalogCurrentSetpoint, "DisableAnalogCurrentSetpoint", {}, {}},
    {kGetCurrentMustEx, "GetCurrentMustEx", {}, {{0, "currentMust", Int32}}},
    {kSetCurrentMustEx, "SetCurrentMustEx", {{0, "currentMust", Int32}}, {}},
    {kSetCurrentMustWithNominalCurrent, "SetCurrentMust",
     {{0, "currentMust", UInt64}, {1, "nominalCurrent", UInt32}}, {}},
    {kSetCurrentOffsetValue, "SetCurrentOffsetValue",
     {{0, "currentOffsetValue", UInt64}, {1, "nominalCurrent", UInt32}}, {}},
    // Current pulse
    {kDoCurrentPulse, "DoCurrentPulse", {}, {}},
    // Velocity mode
    {kGetVelocityMust, "GetVelocityMust", {}, {{0, "velocityMust", Int32}}},
    {kSetVelocityMust, "SetVelocityMust", {{0, "velocityMust", Int32}}, {}},
    {kActivateAnalogVelocitySetpoint, "ActivateAnalogVelocitySetpoint",
     {{0, "analogInputNumber", UInt16}, {1, "scaling", Float}, {2, "offset", Int32}}, {}},
    {kDeactivateAnalogVelocitySetpoint, "DeactivateAnalogVelocitySetpoint", kAnalogInputNumber, {}},
    {kEnableAnalogVelocitySetpoint, "EnableAnalogVelocitySetpoint", {}, {}},
    {kDisableAnalogVelocitySetpoint, "DisableAnalogVelocitySetpoint", {}, {}},
    // Position mode
    {kGetPositionMust, "GetPositionMust", {}, {{0, "positionMust", Int32}}},
    {kSetPositionMust, "SetPositionMust", {{0, "positionMust", Int32}}, {}},
    {kActivateAnalogPositionSetpoint, "ActivateAnalogPositionSetpoint",
     {{0, "analogInputNumber", UInt16}, {1, "scaling", Float}, {2, "offset", Int32}}, {}},
    {kDeactivateAnalogPositionSetpoint, "DeactivateAnalogPositionSetpoint", kAnalogInputNumber, {}},
    {kEnableAnalogPositionSetpoint, "EnableAnalogPositionSetpoint", {}, {}},
    {kDisableAnalogPositionSetpoint, "DisableAnalogPositionSetpoint", {}, {}},
    // Cyclic synchronous torque
    {kInitCyclicSyncTorqueMode, "InitCyclicSyncTorqueMode",
     {{0, "nominalCurrent", UInt16}, {1, "torqueConstant", UInt32}}, {}},
    {kSetTargetTorque, "SetTargetTorque", {{0, "targetCurrent", UInt16}}, {}},
    {kGetTargetTorque, "GetTargetTorque", {}, {{0, "targetCurrent", UInt16}}},
    {kGetTorqueIs, "GetTorqueIs", {}, {{0, "currentIs", UInt16}}},
    // Homing mode
    {kFindHome, "FindHome", {{0, "homingMethod", Int8}}, {}},
    {kGetHomingParameter, "GetHomingParameter", {}, kHomingParameter},
    {kSetHomingParameter, "SetHomingParameter", kHomingParameter, {}},
    {kStopHoming, "StopHoming", {}, {}},
    {kDefinePosition, "DefinePosition", {{0, "homePosition", Int32}}, {}},
    {kGetHomingState, "GetHomingState", {}, {{0, "homingAttained", Bool}, {1, "homingError", Bool}}},
    // Profile position mode
    {kGetPositionProfile, "GetPositionProfile", {}, kPositionProfile},
    {kGetTargetPosition, "GetTargetPosition", {}, {{0, "targetPosition", Int32}}},
    {kHaltPositionMovement, "HaltPositionMovement",
     {{.index = 0, .name = "nodeID", .type = UInt16, .visible = 0, .editable = 0}},
     {}},
    {kMoveToPosition, "MoveToPosition",
     {Preset(0, "targetPosition", Int32, 1000), {1, "absolute", Bool}, Preset(2, "immediately", Bool, 1)}, {}},
    {kSetPositionProfile, "SetPositionProfile", kPositionProfile, {}},
    {kEnablePositionWindow, "EnablePositionWindow",
     {Preset(0, "positionWindow", UInt32, 0xFFFFFFFF), {1, "positionWindowTime", UInt16}}, {}},
    {kDisablePositionWindow, "DisablePositionWindow", {}, {}},
    // Profile velocity mode
    {kGetTargetVelocity, "GetTargetVelocity", {}, {{0, "targetVelocity", Int32}}},
    {kGetVelocityProfile, "GetVelocityProfile", {}, kVelocityProfile},
    {kHaltVelocityMovement, "HaltVelocityMovement", {}, {}},
    {kMoveWithVelocity, "MoveWithVelocity", {{0, "targetVelocity", Int32}}, {}},
    {kSetVelocityProfile, "SetVelocityProfile", kVelocityProfile, {}},
    {kEnableVelocityWindow, "EnableVelocityWindow",
     {Preset(0, "velocityWindow", UInt32, 0xFFFFFFFF), {1, "velocityWindowTime", UInt16}}, {}},
    {kDisableVelocityWindow, "DisableVelocityWindow", {}, {}},
    // Interpolated position mode
    {kSetIpmBufferParameter, "SetIpmBufferParameter",
     {Preset(0, "underflowWarningLimit", UInt16, 4), Preset(1, "overflowWarningLimit", UInt16, 60)}, {}},
    {kGetIpmBufferParameter, "GetIpmBufferParameter", {},
     {Preset(0, "underflowWarningLimit", UInt16, 4), Preset(1, "overflowWarningLimit", UInt16, 60),
      {2, "maxBufferSize", UInt32}}},
    {kClearIpmBuffer, "ClearIpmBuffer", {}, {}},
    {kGetFreeIpmBufferSize, "GetFreeIpmBufferSize", {}, {{0, "bufferSize", UInt32}}},
    {kAddPvtValueToIpmBuffer, "AddPvtValueToIpmBuffer",
     {{0, "position", UInt32}, {1, "velocity", UInt32}, {2, "time", UInt8}}, {}},
    {kStartIpmTrajectory, "StartIpmTrajectory", {}, {}},
    {kStopIpmTrajectory, "StopIpmTrajectory", {}, {}},
    {kGetIpmStatus, "GetIpmStatus", {},
     {{0, "trajectoryRunning", Bool},
      {1, "isUnderflowWarning", Bool},
      {2, "isOverflowWarning", Bool},
      {3, "isVelocityWarning", Bool},
      {4, "isAccelerationWarning", Bool},
      {5, "isUnderflowError", Bool},
      {6, "isOverflowError", Bool},
      {7, "isVelocityError", Bool},
      {8, "isAccelerationError", Bool}}},
    // Master encoder mode
    {kSetMasterEncoderParameter, "SetMasterEncoderParameter", kScaledInput, {}},
    {kGetMasterEncoderParameter, "GetMasterEncoderParameter", {}, kScaledInput},
    // Step direction mode
    {kSetStepDirectionParameter, "SetStepDirectionParameter", kScaledInput, {}},
    {kGetStepDirectionParameter, "GetStepDirectionParameter", {}, kScaledInput},
    // Tuning
    {kDoTuning, "DoTuning", {}, {}},
};
}

// Leaves a command that is ready for its parameter values when the id is in the table. The
// constructor cannot answer false, so an unknown id shows only in the state of the object or
// through a separate InitCommand call.
CCommand_KMX_OperationMode::CCommand_KMX_OperationMode(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_KMX_OperationMode::InitCommand(uint32_t commandId)
{
    // The whole table is passed, so a new command needs only a new row with an id of its own.
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
