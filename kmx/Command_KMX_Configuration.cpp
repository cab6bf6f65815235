#include "kmx/Command_KMX_Configuration.h"

#include "core/command/CommandCatalogue.h"
#include "kmx/ParameterPreset.h"

namespace
{
using namespace ParameterType;
using Parameters = std::initializer_list<SParameterDefinition>;

// A Set command takes as inputs what its Get twin returns, where the two agree in every
// parameter.
constexpr Parameters kPositionGain = {Preset(0, "P", UInt16, 100), Preset(1, "I", UInt16, 100),
                                      Preset(2, "D", UInt16, 100)};
constexpr Parameters kGain = {Preset(0, "P", UInt16, 100), Preset(1, "I", UInt16, 100)};
constexpr Parameters kFeedForward = {{0, "velocityFeedForward", UInt16}, {1, "accelerationFeedForward", UInt16}};
constexpr Parameters kMaxFollowingError = {Preset(0, "MaxFollowingError", UInt32, 2000)};
constexpr Parameters kMaxProfileVelocity = {Preset(0, "MaxProfileVelocity", UInt32, 25000)};
constexpr Parameters kMaxAcceleration = {Preset(0, "MaxAcceleration", UInt32, 0xFFFFFFFF)};
constexpr Parameters kMotor = {Preset(0, "motorType", UInt16, 10), Preset(1, "continuousCurrent", UInt16, 1),
                               Preset(2, "peakCurrent", UInt16, 1), Preset(3, "polePair", UInt8, 1),
                               Preset(4, "thermalTimeConstant", UInt16, 40)};
constexpr Parameters kMotorType = {Preset(0, "motorType", UInt16, 10)};
constexpr Parameters kDcMotor = {Preset(0, "nominalCurrent", UInt16, 1), Preset(1, "maxOutputCurrent", UInt16, 1),
                                 Preset(2, "thermalTimeConstant", UInt16, 40)};
constexpr Parameters kEcMotor = {Preset(0, "nominalCurrent", UInt16, 1), Preset(1, "maxOutputCurrent", UInt16, 1),
                                 Preset(2, "thermalTimeConstant", UInt16, 40), Preset(3, "nbOfPolePairs", UInt8, 1)};
constexpr Parameters kDcMotorEx = {Preset(0, "nominalCurrent", UInt32, 1), Preset(1, "maxOutputCurrent", UInt32, 1),
                                   Preset(2, "thermalTimeConstant", UInt16, 40)};
constexpr Parameters kEcMotorEx = {Preset(0, "nominalCurrent", UInt32, 1), Preset(1, "maxOutputCurrent", UInt32, 1),
                                   Preset(2, "thermalTimeConstant", UInt16, 40),
                                   Preset(3, "nbOfPolePairs", UInt8, 1)};
constexpr Parameters kEncoder = {Preset(0, "counts", UInt16, 500), Preset(1, "positionSensorType", UInt16, 1)};
constexpr Parameters kSensorType = {Preset(0, "sensorType", UInt16, 1)};
constexpr Parameters kIncEncoder = {Preset(0, "encoderResolution", UInt32, 500), {1, "invertedPolarity", Bool}};
constexpr Parameters kHallSensor = {{0, "invertedPolarity", Bool}};
constexpr Parameters kSsiAbsEncoder = {
    Preset(0, "dataRate", UInt16, 500),
    Preset(1, "nbOfMultiTurnDataBits", UInt16, 12),
    Preset(2, "nbOfSingleTurnDataBits", UInt16, 13),
    {3, "invertedPolarity", Bool},
};
constexpr Parameters kSsiAbsEncoderEx = {
    Preset(0, "dataRate", UInt16, 500),
    Preset(1, "nbOfMultiTurnDataBits", UInt16, 12),
    Preset(2, "nbOfSingleTurnDataBits", UInt16, 13),
    {3, "nbOfSpecialDataBits", UInt16},
    {4, "invertedPolarity", Bool},
    Preset(5, "timeout", UInt16, 30),
    Preset(6, "powerupTime", UInt16, 200),
};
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
constexpr Parameters kMeasureMethod = {{0, "method", UInt16}};

constexpr SCommandDefinition kCommands[] = {
    // Controller gain: the two commands start with different gains.
    {0x20081, "SetControllerGain",
     {Preset(0, "EController", UInt16, 1), Preset(1, "EGain", UInt16, 1), {2, "Value", UInt64}}, {}},
    {0x20082, "GetControllerGain", {Preset(0, "EController", UInt16, 1), Preset(1, "EGain", UInt16, 2)},
     {{0, "Value", UInt64}}},
    // Position regulator
    {0x20001, "SetPositionRegulatorGain", kPositionGain, {}},
    {0x20002, "GetPositionRegulatorGain", {}, kPositionGain},
    {0x20003, "SetPositionRegulatorFeedForward", kFeedForward, {}},
    {0x20004, "GetPositionRegulatorFeedForward", {}, kFeedForward},
    // Velocity regulator
    {0x20011, "SetVelocityRegulatorGain", kGain, {}},
    {0x20012, "GetVelocityRegulatorGain", {}, kGain},
    {0x20013, "SetVelocityRegulatorFeedForward", kFeedForward, {}},
    {0x20014, "GetVelocityRegulatorFeedForward", {}, kFeedForward},
    // Current regulator
    {0x20021, "SetCurrentRegulatorGain", kGain, {}},
    {0x20022, "GetCurrentRegulatorGain", {}, kGain},
    // Limits
    {0x20031, "SetMaxFollowingError", kMaxFollowingError, {}},
    {0x20032, "GetMaxFollowingError", {}, kMaxFollowingError},
    {0x20033, "SetMaxProfileVelocity", kMaxProfileVelocity, {}},
    {0x20034, "GetMaxProfileVelocity", {}, kMaxProfileVelocity},
    {0x20035, "SetMaxAcceleration", kMaxAcceleration, {}},
    {0x20036, "GetMaxAcceleration", {}, kMaxAcceleration},
    // Units: the notation is set signed and read back unsigned.
    {0x20041, "SetVelocityUnits", {Preset(0, "velocityDimensionIndex", UInt8, 164), {1, "velocityNotationIndex", Int8}},
     {}},
    {0x20042, "GetVelocityUnits", {}, {Preset(0, "velocityDimension", UInt8, 164), {1, "velocityNotation", UInt8}}},
    // Motor
    {0x20051, "SetMotorParameter", kMotor, {}},
    {0x20052, "GetMotorParameter", {}, kMotor},
    {0x20053, "SetMotorType", kMotorType, {}},
    {0x20054, "GetMotorType", {}, kMotorType},
    {0x20055, "SetDcMotorParameter", kDcMotor, {}},
    {0x20056, "GetDcMotorParameter", {}, kDcMotor},
    {0x20057, "SetEcMotorParameter", kEcMotor, {}},
    {0x20058, "GetEcMotorParameter", {}, kEcMotor},
    {0x20059, "SetDcMotorParameterEx", kDcMotorEx, {}},
    {0x2005A, "GetDcMotorParameterEx", {}, kDcMotorEx},
    {0x2005B, "SetEcMotorParameterEx", kEcMotorEx, {}},
    {0x2005C, "GetEcMotorParameterEx", {}, kEcMotorEx},
    {0x2005D, "GetNominalCurrentValue", {}, {{0, "nominalCurrent", UInt32}}},
    // Sensors: the numbers run from 0x20069 straight on to 0x20070.
    {0x20061, "SetEncoderParameter", kEncoder, {}},
    {0x20062, "GetEncoderParameter", {}, kEncoder},
    {0x20063, "SetSensorType", kSensorType, {}},
    {0x20064, "GetSensorType", {}, kSensorType},
    {0x20065, "SetIncEncoderParameter", kIncEncoder, {}},
    {0x20066, "GetIncEncoderParameter", {}, kIncEncoder},
    {0x20067, "SetHallSensorParameter", kHallSensor, {}},
    {0x20068, "GetHallSensorParameter", {}, kHallSensor},
    {0x20069, "SetSsiAbsEncoderParameter", kSsiAbsEncoder, {}},
    {0x20070, "GetSsiAbsEncoderParameter", {}, kSsiAbsEncoder},
    {0x20071, "GetMainSensorResolution", {}, {{0, "incrementsPerTurn", UInt32}}},
    {0x20072, "GetSsiAbsEncoderParameterEx", {}, kSsiAbsEncoderEx},
    {0x20073, "SetSsiAbsEncoderParameterEx", kSsiAbsEncoderEx, {}},
    {0x20074, "GetSsiAbsEncoderParameterEx2", {}, kSsiAbsEncoderEx2},
    {0x20075, "SetSsiAbsEncoderParameterEx2", kSsiAbsEncoderEx2, {}},
    {0x20076, "GetAuxiliarySensorResolution", {}, {{0, "incrementsPerTurn", UInt32}}},
    // Measure methods
    {0x20091, "GetDigitalEncoder1MeasureMethod", {}, kMeasureMethod},
    {0x20092, "GetSsiAbsoluteEncoderMeasureMethod", {}, kMeasureMethod},
    {0x20093, "GetDigitalEncoder2MeasureMethod", {}, kMeasureMethod},
    {0x20094, "GetHallSensorMeasureMethod", {}, kMeasureMethod},
    {0x20095, "GetIncrementalAbsoluteEncoderMeasureMethod", {}, kMeasureMethod},
    {0x20096, "GetBissAbsoluteEncoderMeasureMethod", {}, kMeasureMethod},
};
}

CCommand_KMX_Configuration::CCommand_KMX_Configuration(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_KMX_Configuration::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
