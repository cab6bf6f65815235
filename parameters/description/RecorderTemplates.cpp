/*
 * Copies, empties and searches the lists a recorder's templates own. The lists hold their objects
 * through unique_ptr, so clearing or replacing a list deletes its objects and ends the life of raw
 * pointers handed out earlier.
 */
#include "parameters/description/RecorderTemplates.h"

#include "parameters/description/ParameterSelection.h"
#include "parameters/description/RecorderChannel.h"
#include "parameters/description/TriggerAttribute.h"
#include "parameters/description/TriggerCondition.h"
#include "parameters/model/ArchiveLists.h"

// --- CRecorderChannelSelection ---

CRecorderChannelSelection::CRecorderChannelSelection() = default;

// Defined here because the header only declares the element types, and deleting them through
// unique_ptr needs the complete types included above.
CRecorderChannelSelection::~CRecorderChannelSelection() = default;

void CRecorderChannelSelection::CopyFrom(const CRecorderChannelSelection& other)
{
    if (&other != this)
    {
        m_uniqueID = other.m_uniqueID;
        ArchiveLists::CopyOwned(m_references, other.m_references);
    }
}

// --- CRecorderTemplates ---

CRecorderTemplates::CRecorderTemplates() = default;

CRecorderTemplates::~CRecorderTemplates() = default;

void CRecorderTemplates::Clear()
{
    m_channelSelections.clear();
    m_parameterSelections.clear();
    m_triggerAttributes.clear();
    m_triggerConditions.clear();
}

CRecorderTemplates& CRecorderTemplates::CopyFrom(const CRecorderTemplates& other)
{
    if (&other != this)
    {
        ArchiveLists::CopyOwned(m_channelSelections, other.m_channelSelections);
        ArchiveLists::CopyOwned(m_parameterSelections, other.m_parameterSelections);
        ArchiveLists::CopyOwned(m_triggerAttributes, other.m_triggerAttributes);
        ArchiveLists::CopyOwned(m_triggerConditions, other.m_triggerConditions);
    }
    return *this;
}

CParameterSelection* CRecorderTemplates::FindParameterSelection(const CStdStr& uniqueID) const
{
    // Without this check an empty text would match a selection that has no uniqueID.
    if (uniqueID.empty())
    {
        return nullptr;
    }
    for (const auto& selection : m_parameterSelections)
    {
        if (selection->GetUniqueID() == uniqueID)
        {
            // The selection stays owned by the list; the caller must not delete it.
            return selection.get();
        }
    }
    return nullptr;
}
