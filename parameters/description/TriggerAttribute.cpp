/*
 * Manages an attribute's references, its private copy of the edited entry and its links to
 * condition values. ResolveEntry finds the entry through the bound references and clones it;
 * Refresh and Serialize build on that to carry a value over to the new clone. References therefore
 * have to be bound before an entry can appear. The links to condition values are raw pointers on
 * both sides, so whichever object dies first removes the link.
 */
#include "parameters/description/TriggerAttribute.h"

#include "core/archive/Archive.h"
#include "parameters/description/RecorderChannel.h"
#include "parameters/description/TriggerCondition.h"
#include "parameters/model/ArchiveLists.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterReference.h"

#include <algorithm>

CTriggerAttribute::CTriggerAttribute()
    : m_parameterReference(std::make_unique<CParameterReference>()),
      m_channelReference(std::make_unique<CRecorderChannelReference>())
{
}

CTriggerAttribute::~CTriggerAttribute()
{
    // Each value leaves this list as it is unbound.
    while (!m_referringValues.empty())
    {
        // The call comes back through RemoveReferringValue and shrinks the vector, hence the loop
        // takes the last element afresh instead of iterating.
        m_referringValues.back()->UnbindAttribute();
    }
}

// Removes every occurrence, which the destructor's loop relies on: a value forgets its attribute
// at the first unbinding, so a leftover pointer would never leave the list.
void CTriggerAttribute::RemoveReferringValue(const CTriggerConditionValue* value)
{
    m_referringValues.erase(std::remove(m_referringValues.begin(), m_referringValues.end(), value),
                            m_referringValues.end());
}

void CTriggerAttribute::Clear()
{
    m_uniqueID.clear();
    m_type = 0;
    m_parameterReference.reset();
    m_channelReference.reset();
    m_entry.reset();
}

CTriggerAttribute& CTriggerAttribute::CopyFrom(const CTriggerAttribute& other)
{
    if (&other == this)
    {
        return *this;
    }
    Clear();
    m_uniqueID = other.m_uniqueID;
    m_labels.CopyFrom(other.m_labels);
    m_type = other.m_type;
    if (other.m_parameterReference)
    {
        m_parameterReference = std::make_unique<CParameterReference>();
        m_parameterReference->CopyFrom(*other.m_parameterReference);
    }
    if (other.m_channelReference)
    {
        m_channelReference = std::make_unique<CRecorderChannelReference>();
        m_channelReference->CopyFrom(*other.m_channelReference);
    }
    ResolveEntry();
    return *this;
}

int CTriggerAttribute::ResolveEntry()
{
    // The old copy goes even if nothing is found below, so pointers obtained from GetEntry do not
    // survive this call.
    m_entry.reset();
    CParameterEntry* edited = nullptr;
    // A channel id takes precedence. If that channel is unbound or records no entry, the result is
    // 0 with no fallback to the parameter.
    if (m_channelReference && !m_channelReference->GetUniqueIDRef().empty())
    {
        const CRecorderChannel* channel = m_channelReference->GetChannel();
        if (channel == nullptr || !channel->FindRecordedEntry(&edited))
        {
            return 0;
        }
    }
    else if (m_parameterReference && !m_parameterReference->GetUniqueIDRef().empty())
    {
        edited = m_parameterReference->GetTarget();
    }
    if (edited == nullptr)
    {
        return 0;
    }
    m_entry.reset(static_cast<CParameterEntry*>(edited->Clone()));
    return 1;
}

int CTriggerAttribute::Refresh()
{
    int64_t value = 0;
    // Read before ResolveEntry, which destroys the old copy. An old value of 5 is thus written to
    // the new copy, while a first copy gets 0 in place of the value it was cloned with.
    const int read = m_entry ? m_entry->GetValue().GetInt64(&value) : 1;
    if (!ResolveEntry())
    {
        return read;
    }
    return m_entry->GetValue().SetScaledInt64(1.0, 0.0, value);
}

void CTriggerAttribute::Serialize(CArchive& archive)
{
    ArchiveLists::Guarded(
        archive,
        [&] {
            ArchiveLists::Field(archive, m_uniqueID);
            m_labels.Serialize(archive);
            ArchiveLists::Field(archive, m_type);
            ArchiveLists::Optional(archive, m_channelReference);
            ArchiveLists::Optional(archive, m_parameterReference);
            bool hasEntry = m_entry != nullptr;
            ArchiveLists::Presence(archive, &hasEntry);
            if (!hasEntry)
            {
                return;
            }
            const CArchiveNesting nesting(archive);
            if (archive.IsStoring())
            {
                m_entry->Serialize(archive);
            }
            else if (ResolveEntry())
            {
                // Loading needs the references read above, as the entry is filled into a clone of
                // their target.
                m_entry->Serialize(archive);
            }
            else
            {
                // The stored entry is read past; only a resolved entry is kept.
                CParameterEntry scratch;
                scratch.Serialize(archive);
            }
        },
        [&] {
            Clear();
            // Clear keeps the labels, so they are emptied separately.
            m_labels.RemoveAll();
        });
}
