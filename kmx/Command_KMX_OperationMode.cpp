#include "kmx/Command_KMX_OperationMode.h"

#include "core/command/CommandCatalogue.h"
#include "kmx/ParameterPreset.h"

namespace
{
using namespace ParameterType;
using Parameters = std::initializer_list<SParameterDefinition>;

// A Set command takes as inputs what its Get twin returns, where the two agree in every
// parameter.
constexpr Parameters kAnalogInputNumber = {{0, "analogInputNumber", UInt16}};
constexpr Parameters kHomingParameter = {
    {0, "homingAcceleration", UInt32}, {1, "speedSwitch", UInt32},      {2, "speedIndex", UInt32},
    {3, "homeOffset", Int32},          {4, "currentThreshold", UInt16}, {5, "homePosition", Int32},
};
constexpr Parameters kPositionProfile = {Preset(0, "profileVelocity", UInt32, 1000),
                                         Preset(1, "profileAcceleration", UInt32, 10000),
                                         Preset(2, "profileDeceleration", UInt32, 10000)};
constexpr Parameters kVelocityProfile = {{0, "profileAcceleration", UInt32}, {1, "profileDeceleration", UInt32}};
// The master encoder and the step direction commands have the same parameters.
constexpr Parameters kScaledInput = {
    Preset(0, "scalingNumerator", UInt16, 1),
    Preset(1, "scalingDenominator", UInt16, 1),
    {2, "polarity", UInt8},
    Preset(3, "maxVelocity", UInt32, 25000),
    Preset(4, "maxAcceleration", UInt32, 0xFFFFFFFF),
};

constexpr SCommandDefinition kCommands[] = {
    // Operation mode
    {0xA0001, "SetOperationMode", {{0, "mode", Int8}}, {}},
    {0xA0002, "GetOperationMode", {}, {{0, "mode", Int8}}},
    // Current mode: 0xA0012 and 0xA001B share their name.
    {0xA0011, "GetCurrentMust", {}, {{0, "currentMust", Int16}}},
    {0xA0012, "SetCurrentMust", {{0, "currentMust", Int16}}, {}},
    {0xA0014, "ActivateAnalogCurrentSetpoint",
     {{0, "analogInputNumber", UInt16}, {1, "scaling", Float}, {2, "offset", Int16}}, {}},
    {0xA0015, "DeactivateAnalogCurrentSetpoint", kAnalogInputNumber, {}},
    {0xA0016, "EnableAnalogCurrentSetpoint", {}, {}},
    {0xA0017, "DisableAnalogCurrentSetpoint", {}, {}},
    {0xA0018, "GetCurrentMustEx", {}, {{0, "currentMust", Int32}}},
    {0xA0019, "SetCurrentMustEx", {{0, "currentMust", Int32}}, {}},
    {0xA001B, "SetCurrentMust", {{0, "currentMust", UInt64}, {1, "nominalCurrent", UInt32}}, {}},
    {0xA001C, "SetCurrentOffsetValue", {{0, "currentOffsetValue", UInt64}, {1, "nominalCurrent", UInt32}}, {}},
    // Current pulse
    {0xA0021, "DoCurrentPulse", {}, {}},
    // Velocity mode
    {0xA0031, "GetVelocityMust", {}, {{0, "velocityMust", Int32}}},
    {0xA0032, "SetVelocityMust", {{0, "velocityMust", Int32}}, {}},
    {0xA0041, "ActivateAnalogVelocitySetpoint",
     {{0, "analogInputNumber", UInt16}, {1, "scaling", Float}, {2, "offset", Int32}}, {}},
    {0xA0042, "DeactivateAnalogVelocitySetpoint", kAnalogInputNumber, {}},
    {0xA0043, "EnableAnalogVelocitySetpoint", {}, {}},
    {0xA0044, "DisableAnalogVelocitySetpoint", {}, {}},
    // Position mode
    {0xA0051, "GetPositionMust", {}, {{0, "positionMust", Int32}}},
    {0xA0052, "SetPositionMust", {{0, "positionMust", Int32}}, {}},
    {0xA0061, "ActivateAnalogPositionSetpoint",
     {{0, "analogInputNumber", UInt16}, {1, "scaling", Float}, {2, "offset", Int32}}, {}},
    {0xA0062, "DeactivateAnalogPositionSetpoint", kAnalogInputNumber, {}},
    {0xA0063, "EnableAnalogPositionSetpoint", {}, {}},
    {0xA0064, "DisableAnalogPositionSetpoint", {}, {}},
    // Cyclic synchronous torque
    {0xA0071, "InitCyclicSyncTorqueMode", {{0, "nominalCurrent", UInt16}, {1, "torqueConstant", UInt32}}, {}},
    {0xA0072, "SetTargetTorque", {{0, "targetCurrent", UInt16}}, {}},
    {0xA0073, "GetTargetTorque", {}, {{0, "targetCurrent", UInt16}}},
    {0xA0074, "GetTorqueIs", {}, {{0, "currentIs", UInt16}}},
    // Homing mode
    {0xA0081, "FindHome", {{0, "homingMethod", Int8}}, {}},
    {0xA0082, "GetHomingParameter", {}, kHomingParameter},
    {0xA0083, "SetHomingParameter", kHomingParameter, {}},
    {0xA0084, "StopHoming", {}, {}},
    {0xA0085, "DefinePosition", {{0, "homePosition", Int32}}, {}},
    {0xA0086, "GetHomingState", {}, {{0, "homingAttained", Bool}, {1, "homingError", Bool}}},
    // Profile position mode
    {0xA0091, "GetPositionProfile", {}, kPositionProfile},
    {0xA0092, "GetTargetPosition", {}, {{0, "targetPosition", Int32}}},
    {0xA0093, "HaltPositionMovement", {{.index = 0, .name = "nodeID", .type = UInt16, .visible = 0, .editable = 0}},
     {}},
    {0xA0094, "MoveToPosition",
     {Preset(0, "targetPosition", Int32, 1000), {1, "absolute", Bool}, Preset(2, "immediately", Bool, 1)}, {}},
    {0xA0095, "SetPositionProfile", kPositionProfile, {}},
    {0xA0096, "EnablePositionWindow",
     {Preset(0, "positionWindow", UInt32, 0xFFFFFFFF), {1, "positionWindowTime", UInt16}}, {}},
    {0xA0097, "DisablePositionWindow", {}, {}},
    // Profile velocity mode
    {0xA00A1, "GetTargetVelocity", {}, {{0, "targetVelocity", Int32}}},
    {0xA00A2, "GetVelocityProfile", {}, kVelocityProfile},
    {0xA00A3, "HaltVelocityMovement", {}, {}},
    {0xA00A4, "MoveWithVelocity", {{0, "targetVelocity", Int32}}, {}},
    {0xA00A5, "SetVelocityProfile", kVelocityProfile, {}},
    {0xA00A6, "EnableVelocityWindow",
     {Preset(0, "velocityWindow", UInt32, 0xFFFFFFFF), {1, "velocityWindowTime", UInt16}}, {}},
    {0xA00A7, "DisableVelocityWindow", {}, {}},
    // Interpolated position mode
    {0xA00B1, "SetIpmBufferParameter",
     {Preset(0, "underflowWarningLimit", UInt16, 4), Preset(1, "overflowWarningLimit", UInt16, 60)}, {}},
    {0xA00B2, "GetIpmBufferParameter", {},
     {Preset(0, "underflowWarningLimit", UInt16, 4), Preset(1, "overflowWarningLimit", UInt16, 60),
      {2, "maxBufferSize", UInt32}}},
    {0xA00B3, "ClearIpmBuffer", {}, {}},
    {0xA00B4, "GetFreeIpmBufferSize", {}, {{0, "bufferSize", UInt32}}},
    {0xA00B5, "AddPvtValueToIpmBuffer", {{0, "position", UInt32}, {1, "velocity", UInt32}, {2, "time", UInt8}}, {}},
    {0xA00B6, "StartIpmTrajectory", {}, {}},
    {0xA00B7, "StopIpmTrajectory", {}, {}},
    {0xA00B8, "GetIpmStatus", {},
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
    {0xA00C1, "SetMasterEncoderParameter", kScaledInput, {}},
    {0xA00C2, "GetMasterEncoderParameter", {}, kScaledInput},
    // Step direction mode
    {0xA00D1, "SetStepDirectionParameter", kScaledInput, {}},
    {0xA00D2, "GetStepDirectionParameter", {}, kScaledInput},
    // Tuning
    {0xA00E1, "DoTuning", {}, {}},
};
}

CCommand_KMX_OperationMode::CCommand_KMX_OperationMode(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_KMX_OperationMode::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
