/*
 * Defines the commands that control a device's program, its variables and its process image, and
 * fills a command object from the table by id. A buffer parameter has the type Void, which says
 * nothing about its size, so the size travels in a parameter of its own. SetVariable, for example,
 * takes nameLength before variableName and nbOfBytesToWrite before data, then returns how many
 * bytes were written. GetProcessOutputImage returns data alone, because its input selectionLength
 * already states the size.
 */
#include "kmx/Command_KMX_Scada.h"

#include "core/command/CommandCatalogue.h"
#include "core/command/KmxCommandIds.h"

namespace
{
using namespace KmxCommandId::Scada;
using namespace ParameterType;

// Names and paths travel as byte buffers beside their length; data buffers beside the number
// of bytes to move.
constexpr SCommandDefinition kCommands[] = {
    // Boot-up behaviour
    {kSetBootupBehavior, "SetBootupBehavior", {{0, "programControl", UInt16}}, {}},
    {kGetBootupBehavior, "GetBootupBehavior", {}, {{0, "programControl", UInt16}}},
    // Program control
    {kColdstartPlc, "ColdstartPlc", {}, {}},
    {kWarmstartPlc, "WarmstartPlc", {}, {}},
    {kHotstartPlc, "HotstartPlc", {}, {}},
    {kStopPlc, "StopPlc", {}, {}},
    {kGetPlcStatus, "GetPlcStatus", {}, {{0, "isProgramRunning", Bool}, {1, "isProgramAvailable", Bool}}},
    {kErasePlc, "ErasePlc", {}, {}},
    // Program variables
    {kInitVariableTable, "InitVariableTable", {{0, "length", UInt16}, {1, "projectPathName", Void}}, {}},
    {kSetVariable, "SetVariable",
     {{0, "nameLength", UInt32}, {1, "variableName", Void}, {2, "nbOfBytesToWrite", UInt32}, {3, "data", Void}},
     {{0, "nbOfBytesWritten", UInt32}}},
    {kGetVariable, "GetVariable",
     {{0, "nameLength", UInt32}, {1, "variableName", Void}, {2, "nbOfBytesToRead", UInt32}},
     {{0, "nbOfBytesRead", UInt32}, {1, "data", Void}}},
    // Process inputs and outputs, element by element and bit by bit
    {kSetProcessInput, "SetProcessInput",
     {{0, "processInputType", UInt16}, {1, "elementNumber", UInt8}, {2, "nbOfBytesToWrite", UInt32}, {3, "data", Void}},
     {{0, "nbOfBytesWritten", UInt32}}},
    {kGetProcessOutput, "GetProcessOutput",
     {{0, "processOutputType", UInt16}, {1, "elementNumber", UInt8}, {2, "nbOfBytesToRead", UInt32}},
     {{0, "nbOfBytesRead", UInt32}, {1, "data", Void}}},
    {kSetProcessInputBit, "SetProcessInputBit",
     {{0, "processInputType", UInt16}, {1, "elementNumber", UInt8}, {2, "bitNumber", UInt8}, {3, "bitState", UInt8}},
     {}},
    {kGetProcessOutputBit, "GetProcessOutputBit",
     {{0, "processOutputType", UInt16}, {1, "elementNumber", UInt8}, {2, "bitNumber", UInt8}},
     {{0, "bitState", UInt8}}},
    // Process image, by byte range
    {kSetProcessInputImage, "SetProcessInputImage",
     {{0, "selectionStart", UInt32}, {1, "selectionLength", UInt32}, {2, "data", Void}}, {}},
    {kGetProcessOutputImage, "GetProcessOutputImage", {{0, "selectionStart", UInt32}, {1, "selectionLength", UInt32}},
     {{0, "data", Void}}},
};
}

// Takes an id of the Scada set; ids of the other command sets are looked up in their own tables by
// their own classes.
CCommand_KMX_Scada::CCommand_KMX_Scada(uint32_t commandId)
{
    InitCommand(commandId);
}

// Can be called again on an existing object to turn it into another command of the set. The answer
// tells whether the id was found.
bool CCommand_KMX_Scada::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
