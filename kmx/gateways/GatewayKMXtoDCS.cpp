/*
 * Supplies what the KMX gateways share: defaults that serve nothing, the layer check, the producer
 * stamp and the trace lines. A caller reads the trace flag once and gives that same value to
 * TraceCommandBegin and TraceCommandEnd, since the first clears the flag in the command.
 */
#include "kmx/gateways/GatewayKMXtoDCS.h"

#include "core/layer/LayerManagerBase.h"
#include "core/log/CommunicationLevel.h"
#include "core/log/Log.h"
#include "core/log/LogMessageLevel.h"

#include <new>

namespace
{
constexpr int kKmxLogLayerType = 0;

bool IsKmxTraceEnabled()
{
    return IsLogEnabled(LogTypeInfo, GetCommunicationLevel(kKmxLogLayerType));
}

void WriteTraceLine(const CCommandRoot& command, const char* className, int isOut)
{
    CStdStr text;
    command.GetTraceText(text, className, isOut);
    Log(LogTypeInfo, GetCommunicationLevel(kKmxLogLayerType), text);
}
}

CGatewayKMXtoDCS::CGatewayKMXtoDCS()
{
    m_upperLayer = Layer::Application;
    m_lowerLayer = Layer::Device;
}

CGatewayKMXtoDCS::~CGatewayKMXtoDCS() = default;

int CGatewayKMXtoDCS::ProcessCommand(CCommandRoot*, CLayerManagerBase*, uint32_t, uintptr_t)
{
    return 0;
}

int CGatewayKMXtoDCS::WriteIfDifferent(CDeviceCommandSetManager*, uint32_t, uintptr_t, uint32_t)
{
    return 0;
}

void CGatewayKMXtoDCS::CreateRecorderChannels(uint16_t channelCount)
{
    // Frees the old channels before the new ones are made; if the allocation gives null, no
    // channels remain.
    m_recorderChannels.reset();
    m_recorderChannels.reset(new (std::nothrow) CRecorderChannelObjects(channelCount));
}

bool CGatewayKMXtoDCS::TraceCommandBegin(CCommandRoot* command, int traceFlag, const char* className)
{
    if (command == nullptr)
    {
        return false;
    }
    // With logging off the flag stays set, but inner levels fail the same log test and write
    // nothing either.
    if (traceFlag != 0 && IsKmxTraceEnabled())
    {
        WriteTraceLine(*command, className, 0);
        command->SetTraceFlag(0);
    }
    return true;
}

bool CGatewayKMXtoDCS::TraceCommandEnd(CCommandRoot* command, int traceFlag, const char* className)
{
    if (command == nullptr || traceFlag == 0 || !IsKmxTraceEnabled())
    {
        return false;
    }
    // Only a call that got a nonzero flag arrives here, so inner levels cannot set the flag early.
    command->SetTraceFlag(1);
    WriteTraceLine(*command, className, 1);
    return true;
}

bool CGatewayKMXtoDCS::IsAccepted(const CCommandRoot* command, const CLayerManagerBase* lowerLayer) const
{
    // Null passes both tests, so callers must check the command themselves before using it.
    return (command == nullptr || command->GetLayer() == m_upperLayer) &&
           (lowerLayer == nullptr || lowerLayer->GetLayerNumber() == m_lowerLayer);
}

bool CGatewayKMXtoDCS::StampProducer(const char* producerName)
{
    if (!m_errorHandling)
    {
        return false;
    }
    CErrorProducer producer;
    producer.Init(Layer::Application, producerName);
    m_errorHandling->SetProducer(&producer);
    return true;
}
