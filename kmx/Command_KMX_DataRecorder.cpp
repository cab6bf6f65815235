/*
 * Defines the data recorder commands, from setting up the trigger and channels through starting
 * and stopping to reading the recorded samples. Each command is a constant table row with its
 * inputs and outputs, and an object takes its definition from the row whose id it is given. The
 * code only describes the commands; the order in which a recording calls them is not enforced
 * here.
 */
#include "kmx/Command_KMX_DataRecorder.h"

#include "core/command/CommandCatalogue.h"
#include "core/command/KmxCommandIds.h"
#include "kmx/ParameterPreset.h"

namespace
{
using namespace KmxCommandId::DataRecorder;
using namespace ParameterType;
using Parameters = std::initializer_list<SParameterDefinition>;

// Shared by SetRecorderParameter and GetRecorderParameter. GetSamplingPeriod and
// GetNbOfPrecedingSamples return the same kinds of value one at a time, but from rows of their
// own, so a type changed here has to be changed there too.
constexpr Parameters kRecorderParameter = {Preset(0, "samplingPeriod", UInt16, 10),
                                           {1, "nbOfPrecedingSamples", UInt16}};

// ActivateChannel takes the channel number and then the object's index, sub-index and size as
// inputs 1 to 3. ActiveChannel takes the number alone and returns the other three as outputs 0 to
// 2, so each index is one lower. Data vectors and buffers are Void, a type that states no length;
// the size travels in a UInt32 parameter beside them.
constexpr SCommandDefinition kCommands[] = {
    // Recorder parameters, trigger and channels
    {kSetRecorderParameter, "SetRecorderParameter", kRecorderParameter, {}},
    {kGetRecorderParameter, "GetRecorderParameter", {}, kRecorderParameter},
    {kEnableTrigger, "EnableTrigger", {{0, "triggerType", UInt8}}, {}},
    {kDisableAllTrigger, "DisableAllTrigger", {}, {}},
    {kActivateChannel, "ActivateChannel",
     {{0, "channelNumber", UInt8}, {1, "objectIndex", UInt16}, {2, "objectSubIndex", UInt8}, {3, "objectSize", UInt8}},
     {}},
    {kDeactivateAllChannels, "DeactivateAllChannels", {}, {}},
    {kActiveChannel, "ActiveChannel", {{0, "channelNumber", UInt8}},
     {{0, "objectIndex", UInt16}, {1, "objectSubIndex", UInt8}, {2, "objectSize", UInt8}}},
    {kGetVariable, "GetVariable", {Preset(0, "index", UInt16, 1)},
     {{0, "variableIndex", UInt16}, {1, "variableSubIndex", UInt16}, {2, "variableSize", UInt16}}},
    {kGetMaxNumberOfSamples, "GetMaxNumberOfSamples", {}, {{0, "maxNbOfSamples", UInt16}}},
    {kGetNbOfRecordedSamples, "GetNbOfRecordedSamples", {}, {{0, "nbOfRecordedSamples", UInt16}}},
    {kSetNbOfPrecedingSamples, "SetNbOfPrecedingSamples", {{0, "precedingSamples", UInt16}}, {}},
    {kGetNbOfPrecedingSamples, "GetNbOfPrecedingSamples", {}, {{0, "precedingSamples", UInt16}}},
    {kGetNumberOfSamplingVariables, "GetNumberOfSamplingVariables", {}, {{0, "samplingVariables", UInt16}}},
    {kGetSamplingPeriod, "GetSamplingPeriod", {}, {{0, "period", UInt16}}},
    // Recorder state
    {kStartRecorder, "StartRecorder", {}, {}},
    {kStopRecorder, "StopRecorder", {}, {}},
    {kForceTrigger, "ForceTrigger", {}, {}},
    {kIsRecorderRunning, "IsRecorderRunning", {}, {{0, "running", Bool}}},
    {kIsRecorderTriggered, "IsRecorderTriggered", {}, {{0, "triggered", Bool}}},
    {kGetRecorderStatus, "GetRecorderStatus", {}, {{0, "status", UInt16}}},
    {kSetRecorderConfiguration, "SetRecorderConfiguration", {{0, "configuration", UInt16}}, {}},
    {kGetRecorderConfiguration, "GetRecorderConfiguration", {}, {{0, "configuration", UInt16}}},
    // Recorded data
    {kReadChannelVectorSize, "ReadChannelVectorSize", {}, {Preset(0, "vectorSize", UInt32, 512)}},
    {kReadChannelDataVector, "ReadChannelDataVector", {{0, "channelNumber", UInt8}, {1, "vectorSize", UInt32}},
     {{0, "dataVector", Void}}},
    {kGetVectorStartOffset, "GetVectorStartOffset", {}, {{0, "vectorStartOffset", UInt16}}},
    {kReadDataBuffer, "ReadDataBuffer", {{0, "bufferSizeToRead", UInt32}},
     {{0, "dataBuffer", Void},
      {1, "bufferSizeRead", UInt32},
      {2, "vectorStartOffset", UInt16},
      {3, "maxNbOfSamples", UInt16},
      {4, "nbOfRecordedSamples", UInt16}}},
};
}

// Leaves the outcome of the lookup unreported, as a constructor has no return value.
CCommand_KMX_DataRecorder::CCommand_KMX_DataRecorder(uint32_t commandId)
{
    InitCommand(commandId);
}

// Gives false when the id has no row in this file's table.
bool CCommand_KMX_DataRecorder::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
