/*
 * Defines the commands for digital and analog inputs and outputs, the position marker and the
 * position compare. The rows of one constant table give each command its parameters, and the id
 * passed to the constructor or to InitCommand decides which row is used. Parameter order is
 * specific to a row: index 2 is the mask when a digital input is configured but the state when a
 * digital output is, so indexes cannot be carried over from one to the other.
 */
#include "kmx/Command_KMX_InputsOutputs.h"

#include "core/command/CommandCatalogue.h"
#include "core/command/KmxCommandIds.h"
#include "kmx/ParameterPreset.h"

namespace
{
using namespace KmxCommandId::InputsOutputs;
using namespace ParameterType;
using Parameters = std::initializer_list<SParameterDefinition>;

// Shared by four rows of different topics: the two analog input reads that take a number, and the
// deactivation of the position marker and of the position compare. A parameter added for one topic
// would also appear in the others.
constexpr Parameters kNumber = {{0, "number", UInt16}};
// Used for activating the position marker and the position compare. Activation needs the polarity
// as well, while deactivation needs just the number.
constexpr Parameters kNumberAndPolarity = {{0, "number", UInt16}, {1, "polarity", Bool}};
// Serves Set and Get of the position compare unchanged. The position marker has no such shared
// list, because its Set row begins with a number that its Get row lacks: the edge type is input 1
// there but output 0 here.
constexpr Parameters kPositionCompareParameter = {
    {0, "operationalMode", UInt8},      {1, "intervalMode", UInt8},         {2, "directionDependency", UInt8},
    {3, "intervalWidth", UInt16},       {4, "intervalRepetitions", UInt16}, {5, "pulseWidth", UInt16},
};

// The configuration commands take 0x80001-0x80004 (digital input, digital output, analog input,
// analog output); the value commands follow from 0x80005.
constexpr SCommandDefinition kCommands[] = {
    // Digital inputs
    {kDigitalInputConfiguration, "DigitalInputConfiguration",
     {{0, "inputNb", UInt16}, {1, "configuration", UInt16}, {2, "mask", Bool}, {3, "polarity", Bool},
      {4, "executionMask", Bool}},
     {}},
    {kGetAllDigitalInputs, "GetAllDigitalInputs", {}, {{0, "inputs", UInt16}}},
    // Digital outputs
    {kDigitalOutputConfiguration, "DigitalOutputConfiguration",
     {{0, "outputNb", UInt16}, {1, "configuration", UInt16}, {2, "state", Bool}, {3, "mask", Bool},
      {4, "polarity", Bool}},
     {}},
    {kGetAllDigitalOutputs, "GetAllDigitalOutputs", {}, {{0, "outputs", UInt16}}},
    {kSetAllDigitalOutputs, "SetAllDigitalOutputs", {{0, "outputs", UInt16}}, {}},
    // Analog inputs
    {kAnalogInputConfiguration, "AnalogInputConfiguration",
     {{0, "inputNb", UInt16}, {1, "configuration", UInt16}, {2, "executionMask", Bool}}, {}},
    {kGetAnalogInput, "GetAnalogInput", kNumber, {{0, "analog", UInt16}}},
    {kGetAnalogInputVoltage, "GetAnalogInputVoltage", kNumber, {{0, "voltageValue", Int32}}},
    {kGetAnalogInputState, "GetAnalogInputState", {{0, "configuration", UInt16}}, {{0, "stateValue", Int32}}},
    // Analog outputs
    {kAnalogOutputConfiguration, "AnalogOutputConfiguration",
     {{0, "outputNb", UInt16}, {1, "configuration", UInt16}}, {}},
    {kSetAnalogOutput, "SetAnalogOutput", {{0, "number", UInt16}, {1, "outputValue", UInt16}}, {}},
    {kSetAnalogOutputVoltage, "SetAnalogOutputVoltage", {{0, "number", UInt16}, {1, "voltageValue", Int32}}, {}},
    {kSetAnalogOutputState, "SetAnalogOutputState", {{0, "configuration", UInt16}, {1, "stateValue", Int32}}, {}},
    // Position marker
    {kSetPositionMarkerParameter, "SetPositionMarkerParameter",
     {{0, "number", UInt16}, {1, "positionMarkerEdgeType", UInt8}, Preset(2, "positionMarkerMode", UInt8, 1)}, {}},
    {kGetPositionMarkerParameter, "GetPositionMarkerParameter", {},
     {{0, "positionMarkerEdgeType", UInt8}, Preset(1, "positionMarkerMode", UInt8, 1)}},
    {kActivatePositionMarker, "ActivatePositionMarker", kNumberAndPolarity, {}},
    {kDeactivatePositionMarker, "DeactivatePositionMarker", kNumber, {}},
    {kReadPositionMarkerCounter, "ReadPositionMarkerCounter", {}, {{0, "counter", UInt16}}},
    {kReadPositionMarkerCapturedPosition, "ReadPositionMarkerCapturedPosition",
     {{0, "counterIndex", UInt16}}, {{0, "capturedPosition", Int32}}},
    {kResetPositionMarkerCounter, "ResetPositionMarkerCounter", {}, {}},
    // Position compare
    {kSetPositionCompareParameter, "SetPositionCompareParameter", kPositionCompareParameter, {}},
    {kGetPositionCompareParameter, "GetPositionCompareParameter", {}, kPositionCompareParameter},
    {kActivatePositionCompare, "ActivatePositionCompare", kNumberAndPolarity, {}},
    {kDeactivatePositionCompare, "DeactivatePositionCompare", kNumber, {}},
    {kEnablePositionCompare, "EnablePositionCompare", {}, {}},
    {kDisablePositionCompare, "DisablePositionCompare", {}, {}},
    {kSetPositionCompareReferencePosition, "SetPositionCompareReferencePosition",
     {{0, "referencePosition", Int32}}, {}},
};
}

// Takes the id of the wanted row; a missing id shows only in the state of the object.
CCommand_KMX_InputsOutputs::CCommand_KMX_InputsOutputs(uint32_t commandId)
{
    InitCommand(commandId);
}

// Returns the answer of the lookup, so it also serves to test whether an id belongs to this set.
bool CCommand_KMX_InputsOutputs::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
