#include "parameters/description/TriggerConfiguration.h"

#include "core/archive/Archive.h"
#include "parameters/description/RecorderChannel.h"
#include "parameters/description/TriggerAttribute.h"
#include "parameters/description/TriggerCondition.h"
#include "parameters/model/ArchiveLists.h"
#include "parameters/model/ParameterReference.h"

CTriggerConfiguration::CTriggerConfiguration() = default;

CTriggerConfiguration::~CTriggerConfiguration()
{
    Clear();
}

void CTriggerConfiguration::Clear()
{
    m_conditions.clear();
    m_attributes.clear();
}

CTriggerConfiguration& CTriggerConfiguration::CopyFrom(const CTriggerConfiguration& other)
{
    if (&other == this)
    {
        return *this;
    }
    Clear();
    ArchiveLists::CopyOwned(m_attributes, other.m_attributes);
    ArchiveLists::CopyOwned(m_conditions, other.m_conditions);
    return *this;
}

CTriggerAttribute* CTriggerConfiguration::FindAttribute(const CStdStr& uniqueID) const
{
    for (const auto& attribute : m_attributes)
    {
        if (attribute->GetUniqueID() == uniqueID)
        {
            return attribute.get();
        }
    }
    return nullptr;
}

int CTriggerConfiguration::SetChannelReference(const CRecorderChannelReference& reference)
{
    for (const auto& condition : m_conditions)
    {
        if (condition->UsesSelectedChannel())
        {
            auto& watched = condition->WatchedChannel();
            if (!watched)
            {
                watched = std::make_unique<CRecorderChannelReference>();
            }
            watched->CopyFrom(reference);
        }
    }
    int answer = 1;
    for (const auto& attribute : m_attributes)
    {
        CRecorderChannelReference* own = attribute->GetChannelReference();
        if (own == nullptr)
        {
            answer = 0;
            continue;
        }
        own->CopyFrom(reference);
        attribute->ResolveEntry();
    }
    return answer;
}

int CTriggerConfiguration::SetParameterReference(const CParameterReference& reference)
{
    for (const auto& condition : m_conditions)
    {
        if (condition->UsesSelectedParameter())
        {
            auto& watched = condition->WatchedParameter();
            if (!watched)
            {
                watched = std::make_unique<CParameterReference>();
            }
            watched->CopyFrom(reference);
        }
    }
    int answer = 1;
    for (const auto& attribute : m_attributes)
    {
        CParameterReference* own = attribute->GetParameterReference();
        if (own == nullptr)
        {
            answer = 0;
            continue;
        }
        own->CopyFrom(reference);
        attribute->ResolveEntry();
    }
    return answer;
}

void CTriggerConfiguration::Serialize(CArchive& archive)
{
    ArchiveLists::Guarded(
        archive,
        [&] {
            ArchiveLists::Owned(archive, m_attributes);
            ArchiveLists::Owned(archive, m_conditions);
        },
        [&] { Clear(); });
}
