#include "kmx/Command_KMX_DataRecorder.h"

#include "core/command/CommandCatalogue.h"
#include "kmx/ParameterPreset.h"

namespace
{
using namespace ParameterType;
using Parameters = std::initializer_list<SParameterDefinition>;

constexpr Parameters kRecorderParameter = {Preset(0, "samplingPeriod", UInt16, 10),
                                           {1, "nbOfPrecedingSamples", UInt16}};

constexpr SCommandDefinition kCommands[] = {
    // Recorder parameters, trigger and channels
    {0x30001, "SetRecorderParameter", kRecorderParameter, {}},
    {0x30002, "GetRecorderParameter", {}, kRecorderParameter},
    {0x30003, "EnableTrigger", {{0, "triggerType", UInt8}}, {}},
    {0x30004, "DisableAllTrigger", {}, {}},
    {0x30005, "ActivateChannel",
     {{0, "channelNumber", UInt8}, {1, "objectIndex", UInt16}, {2, "objectSubIndex", UInt8}, {3, "objectSize", UInt8}},
     {}},
    {0x30006, "DeactivateAllChannels", {}, {}},
    {0x30007, "ActiveChannel", {{0, "channelNumber", UInt8}},
     {{0, "objectIndex", UInt16}, {1, "objectSubIndex", UInt8}, {2, "objectSize", UInt8}}},
    {0x30008, "GetVariable", {Preset(0, "index", UInt16, 1)},
     {{0, "variableIndex", UInt16}, {1, "variableSubIndex", UInt16}, {2, "variableSize", UInt16}}},
    {0x30009, "GetMaxNumberOfSamples", {}, {{0, "maxNbOfSamples", UInt16}}},
    {0x3000A, "GetNbOfRecordedSamples", {}, {{0, "nbOfRecordedSamples", UInt16}}},
    {0x3000B, "SetNbOfPrecedingSamples", {{0, "precedingSamples", UInt16}}, {}},
    {0x3000C, "GetNbOfPrecedingSamples", {}, {{0, "precedingSamples", UInt16}}},
    {0x3000D, "GetNumberOfSamplingVariables", {}, {{0, "samplingVariables", UInt16}}},
    {0x3000E, "GetSamplingPeriod", {}, {{0, "period", UInt16}}},
    // Recorder state
    {0x30011, "StartRecorder", {}, {}},
    {0x30012, "StopRecorder", {}, {}},
    {0x30013, "ForceTrigger", {}, {}},
    {0x30014, "IsRecorderRunning", {}, {{0, "running", Bool}}},
    {0x30015, "IsRecorderTriggered", {}, {{0, "triggered", Bool}}},
    {0x30016, "GetRecorderStatus", {}, {{0, "status", UInt16}}},
    {0x30017, "SetRecorderConfiguration", {{0, "configuration", UInt16}}, {}},
    {0x30018, "GetRecorderConfiguration", {}, {{0, "configuration", UInt16}}},
    // Recorded data
    {0x30021, "ReadChannelVectorSize", {}, {Preset(0, "vectorSize", UInt32, 512)}},
    {0x30022, "ReadChannelDataVector", {{0, "channelNumber", UInt8}, {1, "vectorSize", UInt32}},
     {{0, "dataVector", Void}}},
    {0x30023, "GetVectorStartOffset", {}, {{0, "vectorStartOffset", UInt16}}},
    {0x30031, "ReadDataBuffer", {{0, "bufferSizeToRead", UInt32}},
     {{0, "dataBuffer", Void},
      {1, "bufferSizeRead", UInt32},
      {2, "vectorStartOffset", UInt16},
      {3, "maxNbOfSamples", UInt16},
      {4, "nbOfRecordedSamples", UInt16}}},
};
}

CCommand_KMX_DataRecorder::CCommand_KMX_DataRecorder(uint32_t commandId)
{
    InitCommand(commandId);
}

bool CCommand_KMX_DataRecorder::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Application, kCommands, commandId);
}
