/*
 * Defines the configuration commands for regulators, limits, units, motors and sensors as one
 * compile-time table and builds a command object from the row that matches an id. A row gives the
 * id, the name, the inputs and then the outputs. The constructor and InitCommand take the same
 * path: both end in InitCommandFromCatalogue, which receives the table and the application layer.
 * Parameter lists used by more than one row are named constants above the table, so a change to
 * one of them reaches every row that names it. The tables are constant, so command objects share
 * no changeable state through this code.
 */
#include "kmx/Command_KMX_Configuration.h"

#include "core/command/CommandCatalogue.h"
#include "core/command/KmxCommandIds.h"
#include "kmx/ParameterPreset.h"

namespace
{
using namespace KmxCommandId::Configuration;
using namespace ParameterType;
using Parameters = std::initializer_list<SParameterDefinition>;

// A Set command takes as inputs what its Get twin returns, where the two agree in every
// parameter.
constexpr Parameters kPositionGain = {Preset(0, "P", UInt16, 100), Preset(1, "I", UInt16, 100),
                                      Preset(2, "D", UInt16, 100)};
// Shared by the velocity and the current regulator, for Set and Get alike, so an edit here changes
// four commands. Unlike the position gains it has no "D"; adding one would give all four a third
// parameter.
constexpr Parameters kGain = {Preset(0, "P", UInt16, 100), Preset(1, "I", UInt16, 100)};
// Serves both the position and the velocity regulator, four rows in total. Neither value has a
// preset.
constexpr Parameters kFeedForward = {{0, "velocityFeedForward", UInt16}, {1, "accelerationFeedForward", UInt16}};
constexpr Parameters kMaxFollowingError = {Preset(0, "MaxFollowingError", UInt32, 2000)};
constexpr Parameters kMaxProfileVelocity = {Preset(0, "MaxProfileVelocity", UInt32, 25000)};
// The preset is the largest value a UInt32 can hold, 4294967295. A signed 32-bit type could not
// represent it, so the type and the preset have to be changed together.
constexpr Parameters kMaxAcceleration = {Preset(0, "MaxAcceleration", UInt32, 0xFFFFFFFF)};
// The pole pair count is a UInt8 between UInt16 neighbours, so it ends at 255. The index of each
// entry equals its place in the list, 0 to 4; a parameter put in the middle means renumbering
// those after it.
constexpr Parameters kMotor = {Preset(0, "motorType", UInt16, 10), Preset(1, "continuousCurrent", UInt16, 1),
                               Preset(2, "peakCurrent", UInt16, 1), Preset(3, "polePair", UInt8, 1),
                               Preset(4, "thermalTimeConstant", UInt16, 40)};
constexpr Parameters kMotorType = {Preset(0, "motorType", UInt16, 10)};
// The two currents are UInt16 here and end at 65535. The Ex list below keeps the names, order and
// presets but widens both to UInt32, so a current of 70000 fits only there.
constexpr Parameters kDcMotor = {Preset(0, "nominalCurrent", UInt16, 1), Preset(1, "maxOutputCurrent", UInt16, 1),
                                 Preset(2, "thermalTimeConstant", UInt16, 40)};
// The DC list with the number of pole pairs appended at index 3; indexes 0 to 2 mean the same in
// both lists.
constexpr Parameters kEcMotor = {Preset(0, "nominalCurrent", UInt16, 1), Preset(1, "maxOutputCurrent", UInt16, 1),
                                 Preset(2, "thermalTimeConstant", UInt16, 40), Preset(3, "nbOfPolePairs", UInt8, 1)};
constexpr Parameters kDcMotorEx = {Preset(0, "nominalCurrent", UInt32, 1), Preset(1, "maxOutputCurrent", UInt32, 1),
                                   Preset(2, "thermalTimeConstant", UInt16, 40)};
// Widens the currents of the EC list to UInt32, while the time constant stays UInt16 and the pole
// pairs stay UInt8.
constexpr Parameters kEcMotorEx = {Preset(0, "nominalCurrent", UInt32, 1), Preset(1, "maxOutputCurrent", UInt32, 1),
                                   Preset(2, "thermalTimeConstant", UInt16, 40),
                                   Preset(3, "nbOfPolePairs", UInt8, 1)};
// Here the count is a UInt16, while the incremental encoder list below holds its resolution as a
// UInt32. Both start at 500, but a resolution of 100000 fits only the latter.
constexpr Parameters kEncoder = {Preset(0, "counts", UInt16, 500), Preset(1, "positionSensorType", UInt16, 1)};
constexpr Parameters kSensorType = {Preset(0, "sensorType", UInt16, 1)};
constexpr Parameters kIncEncoder = {Preset(0, "encoderResolution", UInt32, 500), {1, "invertedPolarity", Bool}};
constexpr Parameters kHallSensor = {{0, "invertedPolarity", Bool}};
// The presets describe 12 multi-turn and 13 single-turn bits, 25 data bits together. The polarity
// has no preset.
constexpr Parameters kSsiAbsEncoder = {
    Preset(0, "dataRate", UInt16, 500),
    Preset(1, "nbOfMultiTurnDataBits", UInt16, 12),
    Preset(2, "nbOfSingleTurnDataBits", UInt16, 13),
    {3, "invertedPolarity", Bool},
};
// Not a plain extension of the list above: the special data bits take index 3 and push the
// polarity to 4. Code that sets the polarity by index must therefore know which of the two
// commands it holds.
constexpr Parameters kSsiAbsEncoderEx = {
    Preset(0, "dataRate", UInt16, 500),
    Preset(1, "nbOfMultiTurnDataBits", UInt16, 12),
    Preset(2, "nbOfSingleTurnDataBits", UInt16, 13),
    {3, "nbOfSpecialDataBits", UInt16},
    {4, "invertedPolarity", Bool},
    Preset(5, "timeout", UInt16, 30),
    Preset(6, "powerupTime", UInt16, 200),
};
// Splits the special bits into leading and trailing ones and gives data bits and position bits
// separate entries, so beyond index 0 the positions no longer match the Ex list. The presets
// differ as well: the data rate starts at 2000 instead of 500, the single-turn data bits at 12
// instead of 13, and the multi-turn bits have no preset.
constexpr Parameters kSsiAbsEncoderEx2 = {
    Preset(0, "dataRate", UInt16, 2000),
    {1, "nbOfSpecialDataBitsLeading", UInt16},
    {2, "nbOfMultiTurnDataBits", UInt16},
    {3, "nbOfMultiTurnPositionBits", UInt16},
    Preset(4, "nbOfSingleTurnDataBits", UInt16, 12),
    Preset(5, "nbOfSingleTurnPositionBits", UInt16, 12),
    {6, "nbOfSpecialDataBitsTrailing", UInt16},
    {7, "invertedPolarity", Bool},
    Preset(8, "timeout", UInt16, 30),
    Preset(9, "powerupTime", UInt16, 200),
    {10, "checkFrame", Bool},
    {11, "referenceReset", Bool},
};
// Returned by six Get commands, none of which has a Set twin in the table.
constexpr Parameters kMeasureMethod = {{0, "method", UInt16}};

constexpr SCommandDefinition kCommands[] = {
    // Controller gain: the two commands start with different gains.
    {kSetControllerGain, "SetControllerGain",
     {Preset(0, "EController", UInt16, 1), Preset(1, "EGain", UInt16, 1), {2, "Value", UInt64}}, {}},
    {kGetControllerGain, "GetControllerGain", {Preset(0, "EController", UInt16, 1), Preset(1, "EGain", UInt16, 2)},
     {{0, "Value", UInt64}}},
    // Position regulator
    {kSetPositionRegulatorGain, "SetPositionRegulatorGain", kPositionGain, {}},
    {kGetPositionRegulatorGain, "GetPositionRegulatorGain", {}, kPositionGain},
    {kSetPositionRegulatorFeedForward, "SetPositionRegulatorFeedForward", kFeedForward, {}},
    {kGetPositionRegulatorFeedForward, "GetPositionRegulatorFeedForward", {}, kFeedForward},
    // Velocity regulator
    {kSetVelocityRegulatorGain, "SetVelocityRegulatorGain", kGain, {}},
    {kGetVelocityRegulatorGain, "GetVelocityRegulatorGain", {}, kGain},
    {kSetVelocityRegulatorFeedForward, "SetVelocityRegulatorFeedForward", kFeedForward, {}},
    {kGetVelocityRegulatorFeedForward, "GetVelocityRegulatorFeedForward", {}, kFeedForward},
    // Current regulator
    {kSetCurrentRegulatorGain, "SetCurrentRegulatorGain", kGain, {}},
    {kGetCurrentRegulatorGain, "GetCurrentRegulatorGain", {}, kGain},
    // Limits
    {kSetMaxFollowingError, "SetMaxFollowingError", kMaxFollowingError, {}},
    {kGetMaxFollowingError, "GetMaxFollowingError", {}, kMaxFollowingError},
    {kSetMaxProfileVelocity, "SetMaxProfileVelocity", kMaxProfileVelocity, {}},
    {kGetMaxProfileVelocity, "GetMaxProfileVelocity", {}, kMaxProfileVelocity},
    {kSetMaxAcceleration, "SetMaxAcceleration", kMaxAcceleration, {}},
    {kGetMaxAcceleration, "GetMaxAcceleration", {}, kMaxAcceleration},
    // Units: the notation is set signed and read back unsigned.
    {kSetVelocityUnits, "SetVelocityUnits",
     {Preset(0, "velocityDimensionIndex", UInt8, 164), {1, "velocityNotationIndex", Int8}},
     {}},
    {kGetVelocityUnits, "GetVelocityUnits",
     {}, {Preset(0, "velocityDimension", UInt8, 164), {1, "velocityNotation", UInt8}}},
    // Motor
    {kSetMotorParameter, "SetMotorParameter", kMotor, {}},
    {kGetMotorParameter, "GetMotorParameter", {}, kMotor},
    {kSetMotorType, "SetMotorType", kMotorType, {}},
    {kGetMotorType, "GetMotorType", {}, kMotorType},
    {kSetDcMotorParameter, "SetDcMotorParameter", kDcMotor, {}},
    {kGetDcMotorParameter, "GetDcMotorParameter", {}, kDcMotor},
    {kSetEcMotorParameter, "SetEcMotorParameter", kEcMotor, {}},
    {kGetEcMotorParameter, "GetEcMotorParameter", {}, kEcMotor},
    {kSetDcMotorParameterEx, "SetDcMotorParameterEx", kDcMotorEx, {}},
    {kGetDcMotorParameterEx, "GetDcMotorParameterEx", {}, kDcMotorEx},
    {kSetEcMotorParameterEx, "SetEcMotorParameterEx", kEcMotorEx, {}},
    {kGetEcMotorParameterEx, "GetEcMotorParameterEx", {}, kEcMotorEx},
    {kGetNominalCurrentValue, "GetNominalCurrentValue", {}, {{0, "nominalCurrent", UInt32}}},
    // Sensors: the numbers run from 0x20069 straight on to 0x20070.
    {kSetEncoderParameter, "SetEncoderParameter", kEncoder, {}},
    {kGetEncoderParameter, "GetEncoderParameter", {}, kEncoder},
    {kSetSensorType, "SetSensorType", kSensorType, {}},
    {kGetSensorType, "GetSensorType", {}, kSensorType},
    {kSetIncEncoderParameter, "SetIncEncoderParameter", kIncEncoder, {}},
    {kGetIncEncoderParameter, "GetIncEncoderParameter", {}, kIncEncoder},
    {kSetHallSensorParameter, "SetHallSensorParameter", kHallSensor, {}},
    {kGetHallSensorParameter, "GetHallSensorParameter", {}, kHallSensor},
    {kSetSsiAbsEncoderParameter, "SetSsiAbsEncoderParameter", kSsiAbsEncoder, {}},
    {kGetSsiAbsEncoderParameter, "GetSsiAbsEncoderParameter", {}, kSsiAbsEncoder},
    {kGetMainSensorResolution, "GetMainSensorResolution", {}, {{0, "incrementsPerTurn", UInt32}}},
    {kGetSsiAbsEncoderParameterEx, "GetSsiAbsEncoderParameterEx", {}, kSsiAbsEncoderEx},
    {kSetSsiAbsEncoderParameterEx, "SetSsiAbsEncoderParameterEx", kSsiAbsEncoderEx, {}},
    {kGetSsiAbsEncoderParameterEx2, "GetSsiAbsEncoderParameterEx2", {}, kSsiAbsEncoderEx2},
    {kSetSsiAbsEncoderParameterEx2, "SetSsiAbsEncoderParameterEx2", kSsiAbsEncoderEx2, {}},
    {kGetAuxiliarySensorResolution, "GetAuxiliarySensorResolution", {}, {{0, "incrementsPerTurn", UInt32}}},
    // Measure methods
    {kGetDigitalEncoder1MeasureMethod, "GetDigitalEncoder1MeasureMethod", {}, kMeasureMethod},
    {kGetSsiAbsoluteEncoderMeasureMethod, "GetSsiAbsoluteEncoderMeasureMethod", {}, kMeasureMethod},
    {kGetDigitalEncoder2MeasureMethod, "GetDigitalEncoder2MeasureMethod", {}, kMeasureMethod},
    {kGetHallSensorMeasureMethod, "GetHallSensorMeasureMethod", {}, kMeasureMethod},
    {kGetIncrementalAbsoluteEncoderMeasureMethod, "GetIncrementalAbsoluteEncoderMeasureMethod", {}, kMeasureMethod},
    {kGetBissAbsoluteEncoderMeasureMethod, "GetBissAbsoluteEncoderMeasureMethod", {}, kMeasureMethod},
};
}

// A constructor cannot return the result of the lookup, so an unknown id raises no error here. A
// caller that has to know whether the id was found can call InitCommand and test its answer.
CCommand_KMX_Configuration::CCommand_KMX_Configuration(uint32_t commandId)
{
    InitCommand(commandId);
}

// Can be called again on an existing object to turn it into another command of this table. An id
// from a different command set is not found and gives false.
bool CCommand_KMX_Configuration::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
