/*
 * Copies a recorder channel with its parts and works out which selectable entry the channel is
 * recording. The value of the variable reference's target is split into an index and a subindex,
 * which are then looked up among the bound entries of the parameter selections. Copies take texts
 * and owned objects but not the links into a recorder, so a copied channel has to be bound again
 * before those links can be used.
 */
#include "parameters/description/RecorderChannel.h"

#include "core/archive/Archive.h"
#include "parameters/description/ParameterSelection.h"
#include "parameters/model/ArchiveLists.h"
#include "parameters/model/ParameterEntry.h"

#include <algorithm>

// --- CRecorderChannelReference ---

void CRecorderChannelReference::CopyFrom(const CRecorderChannelReference& other)
{
    if (&other != this)
    {
        SetUniqueIDRef(other.m_uniqueIDRef);
    }
}

void CRecorderChannelReference::SetUniqueIDRef(const CStdStr& uniqueIDRef)
{
    // The old binding belonged to the old text, so it is dropped even when the same text is set
    // again; Bind has to follow.
    m_uniqueIDRef = uniqueIDRef;
    m_channel = nullptr;
}

void CRecorderChannelReference::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
    {
        // Only the text is stored. A pointer means nothing outside the running process, so a
        // loaded reference gets its channel through Bind.
        archive << m_uniqueIDRef;
        return;
    }
    ArchiveLists::Guarded(
        archive, [&] { archive >> m_uniqueIDRef; }, [&] { SetUniqueIDRef(CStdStr()); });
}

// --- CRecorderChannelBuffer ---

void CRecorderChannelBuffer::CopyFrom(const CRecorderChannelBuffer& other)
{
    if (&other != this)
    {
        m_reference.CopyFrom(other.m_reference);
        m_described = other.m_described;
    }
}

// --- CRecorderChannel ---

CRecorderChannel::CRecorderChannel()
    : m_bufferReference(std::make_unique<CParameterReference>()),
      m_channelBuffer(std::make_unique<CRecorderChannelBuffer>()),
      m_variableReference(std::make_unique<CParameterReference>())
{
}

CRecorderChannel::~CRecorderChannel() = default;

void CRecorderChannel::Clear()
{
    m_channelNumber = 0;
    m_uniqueID.clear();
    m_parameterSelectionIds.clear();
    m_labels.RemoveAll();
    // These three become null here, while the constructor creates empty objects, so users of the
    // getters must allow for null after a Clear.
    m_variableReference.reset();
    m_bufferReference.reset();
    m_channelBuffer.reset();
    m_parameterSelections.clear();
    m_subBuffers.clear();
}

CRecorderChannel& CRecorderChannel::CopyFrom(const CRecorderChannel& other)
{
    // Without this check Clear would empty the source before anything is read from it.
    if (&other == this)
    {
        return *this;
    }
    Clear();
    m_channelNumber = other.m_channelNumber;
    m_uniqueID = other.m_uniqueID;
    m_parameterSelectionIds = other.m_parameterSelectionIds;
    m_labels.CopyFrom(other.m_labels);
    // Clear left the pointer null, so a reference missing in the source is missing in the copy
    // too.
    if (other.m_variableReference)
    {
        m_variableReference.reset(other.m_variableReference->Clone());
    }
    if (other.m_bufferReference)
    {
        m_bufferReference.reset(other.m_bufferReference->Clone());
    }
    ArchiveLists::CopyOptional(m_channelBuffer, other.m_channelBuffer);
    ArchiveLists::CopyOwned(m_parameterSelections, other.m_parameterSelections);
    ArchiveLists::CopyOwned(m_subBuffers, other.m_subBuffers);
    return *this;
}

int CRecorderChannel::Set(int32_t number, const CStdStr& uniqueID, const CLabels& labels,
                          const CParameterReference& variable)
{
    m_channelNumber = number;
    m_uniqueID = uniqueID;
    m_labels.CopyFrom(labels);
    // The clone is made before the old reference is deleted, so the channel's own variable
    // reference may be passed in.
    m_variableReference.reset(variable.Clone());
    m_bufferReference = std::make_unique<CParameterReference>();
    return 1;
}

int CRecorderChannel::CollectSelectedEntries(std::vector<CParameterEntry*>* entries, const CStdStr& userLevel) const
{
    entries->clear();
    for (const auto& selection : m_parameterSelections)
    {
        const std::vector<CStdStr>& levels = selection->UserLevels();
        if (!userLevel.empty() && !levels.empty() && std::find(levels.begin(), levels.end(), userLevel) == levels.end())
        {
            continue;
        }
        for (const auto& reference : selection->GetParameters())
        {
            // Unbound references are skipped. Nothing removes duplicates: an entry bound in two
            // matching selections is listed twice.
            if (reference->GetTarget() != nullptr)
            {
                entries->push_back(reference->GetTarget());
            }
        }
    }
    return 1;
}

int CRecorderChannel::FindRecordedEntry(CParameterEntry** entry) const
{
    const CParameterEntry* variable = m_variableReference ? m_variableReference->GetTarget() : nullptr;
    if (variable == nullptr)
    {
        return 0;
    }
    double factor = 1.0;
    double offset = 0.0;
    CStdStr unitLabel;
    int64_t number = 0;
    // The value is decoded after scaling, not from its raw form. If either step fails, the result
    // is 0 and the caller's entry pointer is left as it was.
    if (!variable->GetUnitScaling(CStdStr(), &factor, &offset, &unitLabel) ||
        !variable->GetValue().GetScaledInt64(factor, offset, &number))
    {
        return 0;
    }
    const auto value = static_cast<uint64_t>(number);
    const auto index = static_cast<uint16_t>(value >> 16);
    // The casts cut off the higher bits. For 0x60640300 the index is 0x6064; the subindex is 3
    // with a recorder parameters link and 0 without one, so the link must be set before this call.
    const auto subIndex = static_cast<uint8_t>(m_recorderParameters != nullptr ? value >> 8 : value);
    std::vector<CParameterEntry*> entries;
    // The empty user level keeps every selection in the search, whatever levels it lists.
    CollectSelectedEntries(&entries, CStdStr());
    for (CParameterEntry* candidate : entries)
    {
        if (candidate->GetIndex() == index && candidate->GetSubIndex() == subIndex)
        {
            *entry = candidate;
            return 1;
        }
    }
    return 0;
}
