#include "kmx/Command_KMX_InputsOutputs.h"

#include "core/command/CommandCatalogue.h"
#include "kmx/ParameterPreset.h"

namespace
{
using namespace ParameterType;
using Parameters = std::initializer_list<SParameterDefinition>;

constexpr Parameters kNumber = {{0, "number", UInt16}};
constexpr Parameters kNumberAndPolarity = {{0, "number", UInt16}, {1, "polarity", Bool}};
constexpr Parameters kPositionCompareParameter = {
    {0, "operationalMode", UInt8},      {1, "intervalMode", UInt8},         {2, "directionDependency", UInt8},
    {3, "intervalWidth", UInt16},       {4, "intervalRepetitions", UInt16}, {5, "pulseWidth", UInt16},
};

// The configuration commands take 0x80001-0x80004 (digital input, digital output, analog input,
// analog output); the value commands follow from 0x80005.
constexpr SCommandDefinition kCommands[] = {
    // Digital inputs
    {0x80001, "DigitalInputConfiguration",
     {{0, "inputNb", UInt16}, {1, "configuration", UInt16}, {2, "mask", Bool}, {3, "polarity", Bool},
      {4, "executionMask", Bool}},
     {}},
    {0x80005, "GetAllDigitalInputs", {}, {{0, "inputs", UInt16}}},
    // Digital outputs
    {0x80002, "DigitalOutputConfiguration",
     {{0, "outputNb", UInt16}, {1, "configuration", UInt16}, {2, "state", Bool}, {3, "mask", Bool},
      {4, "polarity", Bool}},
     {}},
    {0x80006, "GetAllDigitalOutputs", {}, {{0, "outputs", UInt16}}},
    {0x8000A, "SetAllDigitalOutputs", {{0, "outputs", UInt16}}, {}},
    // Analog inputs
    {0x80003, "AnalogInputConfiguration",
     {{0, "inputNb", UInt16}, {1, "configuration", UInt16}, {2, "executionMask", Bool}}, {}},
    {0x80007, "GetAnalogInput", kNumber, {{0, "analog", UInt16}}},
    {0x80008, "GetAnalogInputVoltage", kNumber, {{0, "voltageValue", Int32}}},
    {0x80009, "GetAnalogInputState", {{0, "configuration", UInt16}}, {{0, "stateValue", Int32}}},
    // Analog outputs
    {0x80004, "AnalogOutputConfiguration", {{0, "outputNb", UInt16}, {1, "configuration", UInt16}}, {}},
    {0x8000B, "SetAnalogOutput", {{0, "number", UInt16}, {1, "outputValue", UInt16}}, {}},
    {0x8000C, "SetAnalogOutputVoltage", {{0, "number", UInt16}, {1, "voltageValue", Int32}}, {}},
    {0x8000D, "SetAnalogOutputState", {{0, "configuration", UInt16}, {1, "stateValue", Int32}}, {}},
    // Position marker
    {0x80011, "SetPositionMarkerParameter",
     {{0, "number", UInt16}, {1, "positionMarkerEdgeType", UInt8}, Preset(2, "positionMarkerMode", UInt8, 1)}, {}},
    {0x80012, "GetPositionMarkerParameter", {},
     {{0, "positionMarkerEdgeType", UInt8}, Preset(1, "positionMarkerMode", UInt8, 1)}},
    {0x80013, "ActivatePositionMarker", kNumberAndPolarity, {}},
    {0x80014, "DeactivatePositionMarker", kNumber, {}},
    {0x80015, "ReadPositionMarkerCounter", {}, {{0, "counter", UInt16}}},
    {0x80016, "ReadPositionMarkerCapturedPosition", {{0, "counterIndex", UInt16}}, {{0, "capturedPosition", Int32}}},
    {0x80017, "ResetPositionMarkerCounter", {}, {}},
    // Position compare
    {0x80021, "SetPositionCompareParameter", kPositionCompareParameter, {}},
    {0x80022, "GetPositionCompareParameter", {}, kPositionCompareParameter},
    {0x80023, "ActivatePositionCompare", kNumberAndPolarity, {}},
    {0x80024, "DeactivatePositionCompare", kNumber, {}},
    {0x80025, "EnablePositionCompare", {}, {}},
    {0x80026, "DisablePositionCompare", {}, {}},
    {0x80027, "SetPositionCompareReferencePosition", {{0, "referencePosition", Int32}}, {}},
};
}

CCommand_KMX_InputsOutputs::CCommand_KMX_InputsOutputs(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_KMX_InputsOutputs::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
