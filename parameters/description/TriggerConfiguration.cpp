/*
 * Owns the attributes and conditions of a trigger, copies and archives them, and passes a newly
 * selected channel or parameter down to both lists. The two setters run one template, HandOn, and
 * differ only in the lambdas that tell it which conditions to touch and where each object keeps
 * its reference. Copying from another configuration, clearing and loading destroy the objects held
 * before, so pointers taken from either list end there.
 */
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
    // Copying onto itself must stop here, because the Clear below would empty the source before
    // anything is read.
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

namespace
{
// The conditions that use the selected channel or parameter watch a copy of the reference
// (created when absent); every attribute edits a copy of it and resolves its entry again, and
// one without such a reference makes the answer 0.
template <class Reference, class Uses, class Watched, class Own>
int HandOn(const std::vector<std::unique_ptr<CTriggerCondition>>& conditions,
           const std::vector<std::unique_ptr<CTriggerAttribute>>& attributes, const Reference& reference, Uses uses,
           Watched watched, Own own)
{
    for (const auto& condition : conditions)
    {
        if (uses(*condition))
        {
            // Taken by reference, so that a copy created here lands in the condition itself.
            std::unique_ptr<Reference>& copy = watched(*condition);
            if (!copy)
            {
                copy = std::make_unique<Reference>();
            }
            copy->CopyFrom(reference);
        }
    }
    // With no attributes the answer stays 1.
    int answer = 1;
    for (const auto& attribute : attributes)
    {
        Reference* copy = own(*attribute);
        if (copy == nullptr)
        {
            answer = 0;
            // The rest still get the reference: if only the second of three attributes has none,
            // the first and third are updated and the answer is 0.
            continue;
        }
        copy->CopyFrom(reference);
        // Comes after the copy so that it works from the new reference.
        attribute->ResolveEntry();
    }
    return answer;
}
}

int CTriggerConfiguration::SetChannelReference(const CRecorderChannelReference& reference)
{
    return HandOn(
        m_conditions, m_attributes, reference, [](CTriggerCondition& c) { return c.UsesSelectedChannel() != 0; },
        [](CTriggerCondition& c) -> auto& { return c.WatchedChannel(); },
        [](CTriggerAttribute& a) { return a.GetChannelReference(); });
}

int CTriggerConfiguration::SetParameterReference(const CParameterReference& reference)
{
    return HandOn(
        m_conditions, m_attributes, reference, [](CTriggerCondition& c) { return c.UsesSelectedParameter() != 0; },
        [](CTriggerCondition& c) -> auto& { return c.WatchedParameter(); },
        [](CTriggerAttribute& a) { return a.GetParameterReference(); });
}

void CTriggerConfiguration::Serialize(CArchive& archive)
{
    // Loading clears both lists first, and again when a CArchiveException ends it.
    ArchiveLists::Guarded(
        archive,
        [&] {
            ArchiveLists::Owned(archive, m_attributes);
            ArchiveLists::Owned(archive, m_conditions);
        },
        [&] { Clear(); });
}
