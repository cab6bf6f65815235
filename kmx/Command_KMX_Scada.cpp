#include "kmx/Command_KMX_Scada.h"

#include "core/command/CommandCatalogue.h"

namespace
{
using namespace ParameterType;

// Names and paths travel as byte buffers beside their length; data buffers beside the number
// of bytes to move.
constexpr SCommandDefinition kCommands[] = {
    // Boot-up behaviour
    {0xC0001, "SetBootupBehavior", {{0, "programControl", UInt16}}, {}},
    {0xC0002, "GetBootupBehavior", {}, {{0, "programControl", UInt16}}},
    // Program control
    {0xC0021, "ColdstartPlc", {}, {}},
    {0xC0022, "WarmstartPlc", {}, {}},
    {0xC0023, "HotstartPlc", {}, {}},
    {0xC0024, "StopPlc", {}, {}},
    {0xC0025, "GetPlcStatus", {}, {{0, "isProgramRunning", Bool}, {1, "isProgramAvailable", Bool}}},
    {0xC0026, "ErasePlc", {}, {}},
    // Program variables
    {0xC0030, "InitVariableTable", {{0, "length", UInt16}, {1, "projectPathName", Void}}, {}},
    {0xC0031, "SetVariable",
     {{0, "nameLength", UInt32}, {1, "variableName", Void}, {2, "nbOfBytesToWrite", UInt32}, {3, "data", Void}},
     {{0, "nbOfBytesWritten", UInt32}}},
    {0xC0032, "GetVariable", {{0, "nameLength", UInt32}, {1, "variableName", Void}, {2, "nbOfBytesToRead", UInt32}},
     {{0, "nbOfBytesRead", UInt32}, {1, "data", Void}}},
    // Process inputs and outputs, element by element and bit by bit
    {0xC0040, "SetProcessInput",
     {{0, "processInputType", UInt16}, {1, "elementNumber", UInt8}, {2, "nbOfBytesToWrite", UInt32}, {3, "data", Void}},
     {{0, "nbOfBytesWritten", UInt32}}},
    {0xC0041, "GetProcessOutput",
     {{0, "processOutputType", UInt16}, {1, "elementNumber", UInt8}, {2, "nbOfBytesToRead", UInt32}},
     {{0, "nbOfBytesRead", UInt32}, {1, "data", Void}}},
    {0xC0042, "SetProcessInputBit",
     {{0, "processInputType", UInt16}, {1, "elementNumber", UInt8}, {2, "bitNumber", UInt8}, {3, "bitState", UInt8}},
     {}},
    {0xC0043, "GetProcessOutputBit",
     {{0, "processOutputType", UInt16}, {1, "elementNumber", UInt8}, {2, "bitNumber", UInt8}},
     {{0, "bitState", UInt8}}},
    // Process image, by byte range
    {0xC0050, "SetProcessInputImage",
     {{0, "selectionStart", UInt32}, {1, "selectionLength", UInt32}, {2, "data", Void}}, {}},
    {0xC0051, "GetProcessOutputImage", {{0, "selectionStart", UInt32}, {1, "selectionLength", UInt32}},
     {{0, "data", Void}}},
};
}

CCommand_KMX_Scada::CCommand_KMX_Scada(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_KMX_Scada::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
