/*
 * Owns the parts of a data recorder and connects them by pointers. Bind gives the channels their
 * recorder and buffer, then goes from trigger groups to triggers, configurations, attributes and
 * conditions, while FindChannel resolves unique IDs to channels on the way. It needs the channels,
 * triggers and buffer data in place, so CopyFrom runs it last. A channel that is not found turns
 * the answer into 0 but does not stop the rest from being bound.
 */
#include "parameters/description/DataRecorder.h"

#include "parameters/description/RecorderBuffer.h"
#include "parameters/description/RecorderChannel.h"
#include "parameters/description/RecorderConfiguration.h"
#include "parameters/description/RecorderTemplates.h"
#include "parameters/description/Trigger.h"
#include "parameters/description/TriggerAttribute.h"
#include "parameters/description/TriggerCondition.h"
#include "parameters/description/TriggerConfiguration.h"
#include "parameters/description/TriggerGroup.h"
#include "parameters/model/ArchiveLists.h"

CDataRecorder::CDataRecorder()
    : m_templates(std::make_unique<CRecorderTemplates>()),
      m_buffer(std::make_unique<CRecorderBuffer>()),
      m_recorderParameters(std::make_unique<CRecorderParameters>()),
      m_selectedConfiguration(std::make_unique<CRecorderConfiguration>())
{
    m_selectedConfiguration->SetAcquisitionMode(-1);
    m_selectedConfiguration->Reset();
}

CDataRecorder::~CDataRecorder()
{
    Clear();
}

void CDataRecorder::Clear()
{
    m_templates->Clear();
    m_buffer->Clear();
    m_recorderParameters->Clear();
    m_selectedConfiguration->RemoveConfiguration();
    // The triggers go first: their attributes are listed by the channels.
    m_triggerGroups.clear();
    m_channels.clear();
    m_configurations.clear();
}

CDataRecorder& CDataRecorder::CopyFrom(const CDataRecorder& other)
{
    if (&other == this)
    {
        return *this;
    }
    // The old contents go first, since the clones below are appended to the lists.
    Clear();
    m_buffer->CopyFrom(*other.m_buffer);
    m_recorderParameters->CopyFrom(*other.m_recorderParameters);
    m_templates->CopyFrom(*other.m_templates);
    m_selectedConfiguration->CopyFrom(*other.m_selectedConfiguration);
    ArchiveLists::CopyOwned(m_channels, other.m_channels);
    for (const auto& group : other.m_triggerGroups)
    {
        m_triggerGroups.emplace_back(group->Clone());
    }
    for (const auto& configuration : other.m_configurations)
    {
        m_configurations.emplace_back(configuration->Clone());
    }
    // The copied references have to point at this recorder's own channels, not at those of the
    // source.
    Bind();
    return *this;
}

int CDataRecorder::Bind()
{
    int answer = 1;
    for (const auto& channel : m_channels)
    {
        channel->SetRecorder(this);
        // A described buffer wins over described recorder parameters; with neither, the channel
        // gets only its recorder.
        if (m_buffer->IsDescribed())
        {
            channel->SetRecorderBuffer(m_buffer.get());
        }
        else if (m_recorderParameters->IsDescribed())
        {
            channel->SetRecorderParameters(m_recorderParameters.get());
            CRecorderChannelBuffer* buffer = channel->GetChannelBuffer();
            // Such a channel counts as a failure, but the remaining channels are still bound.
            if (buffer == nullptr)
            {
                answer = 0;
                continue;
            }
            // The buffer keeps the reference read from the description.
            buffer->SetDescribed(1);
            buffer->SetRecorderParameters(m_recorderParameters.get());
        }
    }
    for (const auto& group : m_triggerGroups)
    {
        for (const auto& trigger : group->GetTriggers())
        {
            if (!BindTrigger(*trigger))
            {
                answer = 0;
            }
        }
    }
    return answer;
}

int CDataRecorder::BindTrigger(CTriggerBase& trigger)
{
    int answer = 1;
    if (trigger.IsKindOf("CTriggerChannel") &&
        !FindChannel(&static_cast<CTriggerChannel&>(trigger).GetChannelReference()))
    {
        answer = 0;
    }
    // The configurations of such a trigger are not bound; that alone is no failure, so the answer
    // so far is returned.
    if (!trigger.IsReferenceBound())
    {
        return answer;
    }
    if (trigger.Configuration() && !BindTriggerConfiguration(*trigger.Configuration()))
    {
        answer = 0;
    }
    for (const auto& mode : trigger.Modes())
    {
        if (mode->Configuration() && !BindTriggerConfiguration(*mode->Configuration()))
        {
            answer = 0;
        }
    }
    return answer;
}

int CDataRecorder::BindTriggerConfiguration(CTriggerConfiguration& configuration)
{
    int answer = 1;
    for (const auto& attribute : configuration.Attributes())
    {
        CRecorderChannelReference* reference = attribute->GetChannelReference();
        // An attribute that names no channel is no failure and is passed over without Refresh.
        if (reference == nullptr || reference->GetUniqueIDRef().empty())
        {
            continue;
        }
        // Both calls run before either result is tested, so the attribute is refreshed even when
        // its channel was not found.
        const int found = FindChannel(reference);
        const int refreshed = attribute->Refresh();
        if (!found || !refreshed)
        {
            answer = 0;
        }
        if (reference->GetChannel() != nullptr)
        {
            // The channel gets a plain pointer; the attribute stays owned by the configuration.
            reference->GetChannel()->ReferringAttributes().push_back(attribute.get());
        }
    }
    for (const auto& condition : configuration.Conditions())
    {
        const auto& watched = condition->WatchedChannel();
        if (watched && !watched->GetUniqueIDRef().empty() && !FindChannel(watched.get()))
        {
            answer = 0;
        }
        BindTriggerCondition(*condition);
        std::vector<CTriggerConditionValue*> values;
        condition->CollectValues(&values);
        for (CTriggerConditionValue* value : values)
        {
            // Attribute ids are looked up within this configuration only, and the outcome does not
            // change the answer.
            if (!value->GetAttributeId().empty())
            {
                value->BindAttribute(configuration.FindAttribute(value->GetAttributeId()));
            }
        }
    }
    return answer;
}

int CDataRecorder::BindTriggerCondition(CTriggerCondition& condition)
{
    // Same precedence as in Bind; if neither is described, the condition keeps the buffer kind it
    // had.
    if (m_buffer->IsDescribed())
    {
        condition.SetBufferKind(1);
    }
    else if (m_recorderParameters->IsDescribed())
    {
        condition.SetBufferKind(2);
    }
    return 1;
}

int CDataRecorder::FindChannel(CRecorderChannelReference* reference)
{
    if (reference == nullptr)
    {
        return 0;
    }
    for (const auto& channel : m_channels)
    {
        // With duplicate IDs the first channel in list order wins. Without a match the reference
        // is left as it was.
        if (channel->GetUniqueID() == reference->GetUniqueIDRef())
        {
            reference->Bind(channel.get());
            return 1;
        }
    }
    return 0;
}
