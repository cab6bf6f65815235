/*
 * Decides which entries of a parameter dictionary belong to a group and collects them as a list. A
 * group is first filled with identifiers and index ranges; BuildParameterList then walks the
 * dictionary and puts its candidates to IsMember. The resulting list holds borrowed pointers, so
 * it has to be built again after the dictionary or the group's criteria change. Ranges are owned
 * by their group and are duplicated on copying.
 */
#include "parameters/description/ParameterGroups.h"

#include "parameters/model/ArchiveLists.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/StructuredParameterEntry.h"

#include <algorithm>

namespace
{
// The class names as texts made once: every group tests every entry.
const CStdStr kEntryClassName("CParameterEntry");
const CStdStr kStructuredClassName("CStructuredParameterEntry");
}

// --- CParameterGroupRange ---

CParameterGroupRange::CParameterGroupRange() = default;

CParameterGroupRange::~CParameterGroupRange() = default;

bool CParameterGroupRange::Set(const CStdStr& uniqueID, uint16_t startIndex, uint8_t startSubIndex,
                               uint16_t lastIndex, uint8_t lastSubIndex)
{
    m_uniqueID = uniqueID;
    m_startIndex = startIndex;
    m_startSubIndex = startSubIndex;
    m_lastIndex = lastIndex;
    m_lastSubIndex = lastSubIndex;
    return true;
}

void CParameterGroupRange::CopyFrom(const CParameterGroupRange& other)
{
    Set(other.m_uniqueID, other.m_startIndex, other.m_startSubIndex, other.m_lastIndex, other.m_lastSubIndex);
}

// --- CParameterGroup ---

CParameterGroup::CParameterGroup() = default;

CParameterGroup::~CParameterGroup() = default;

void CParameterGroup::Reset()
{
    m_uniqueID.clear();
    m_kindOfAccess = 0;
    m_labels.RemoveAll();
    m_ranges.clear();
    m_memberIdentifiers.clear();
}

void CParameterGroup::CopyFrom(const CParameterGroup& other)
{
    // Without this check a self-copy would clear the ranges it is about to read.
    if (&other == this)
    {
        return;
    }
    m_uniqueID = other.m_uniqueID;
    m_kindOfAccess = other.m_kindOfAccess;
    m_fixedOrder = other.m_fixedOrder;
    m_labels.CopyFrom(other.m_labels);
    m_ranges.clear();
    // Ranges are held by unique_ptr, so each one is rebuilt through AddRange, which keeps its
    // position.
    for (const auto& [range, position] : other.m_ranges)
    {
        AddRange(*range, position);
    }
    m_memberIdentifiers = other.m_memberIdentifiers;
}

bool CParameterGroup::SetKindOfAccess(const CStdStr& text)
{
    // The order must follow the constants kFilter to kAxisTuning, since the text is looked up at
    // kind - kFilter: "Axis" at position 2 gives 3.
    static const char* const kKinds[] = {"Filter", "Controller", "Axis", "AxisStartup", "AxisTuning"};
    m_kindOfAccess = 0;
    for (int32_t kind = kFilter; kind <= kAxisTuning; ++kind)
    {
        if (text == kKinds[kind - kFilter])
        {
            m_kindOfAccess = kind;
        }
    }
    return m_kindOfAccess != 0;
}

bool CParameterGroup::AddRange(const CParameterGroupRange& range, int32_t position)
{
    auto copy = std::make_unique<CParameterGroupRange>();
    copy->CopyFrom(range);
    m_ranges.emplace_back(std::move(copy), position);
    return true;
}

bool CParameterGroup::IsMember(const CParameterEntryBase* entry) const
{
    if (entry == nullptr)
    {
        return false;
    }
    // An entry named by uniqueID belongs to the group whatever its index; the stored position
    // plays no part here.
    if (m_memberIdentifiers.count(entry->GetUniqueID()) != 0)
    {
        return true;
    }
    // The low 16 bits stay zero because the entry's sub-index is not part of the key. Index 0x2000
    // gives 0x20000000, which lies within a range from 0x2000/0 (0x20000000) to 0x20FF/255
    // (0x20FF00FF).
    const uint32_t key = static_cast<uint32_t>(entry->GetIndex()) << 16;
    return std::any_of(m_ranges.begin(), m_ranges.end(), [key](const PositionedRange& range) {
        return range.first->GetLowerBound() <= key && key <= range.first->GetUpperBound();
    });
}

bool CParameterGroup::BuildParameterList(const CParameterDictionary& dictionary)
{
    // Starting from an empty list keeps a second call from adding the same entries again.
    m_members.clear();
    for (const auto& held : dictionary.GetEntries())
    {
        CParameterEntryBase* entry = held.get();
        if (CParameterEntryBase::IsClassName(entry, kEntryClassName))
        {
            if (entry->IsVisible() && IsMember(entry))
            {
                m_members.push_back(entry);
            }
            continue;
        }
        // Entries that are neither class are passed over; the cast also yields null for a null
        // entry.
        const auto* structured = dynamic_cast<const CStructuredParameterEntry*>(entry);
        if (structured == nullptr || !CParameterEntryBase::IsClassName(entry, kStructuredClassName))
        {
            continue;
        }
        std::vector<CParameterEntryBase*> subEntries;
        for (const auto& subEntry : structured->GetSubEntries())
        {
            subEntries.push_back(subEntry.get());
        }
        CParameterEntryIterator walk(std::move(subEntries), true);
        // First has to position the walk before IsDone and CurrentBase are used. When it finds
        // nothing, the structured entry is left out too, even if the group names it.
        if (!walk.First())
        {
            continue;
        }
        // The parent is tested on its own and goes ahead of its sub-entries. It can be a member
        // without them, and they without it.
        if (IsMember(entry))
        {
            m_members.push_back(entry);
        }
        for (; !walk.IsDone(); walk.Next())
        {
            if (IsMember(walk.CurrentBase()))
            {
                m_members.push_back(walk.CurrentBase());
            }
        }
    }
    return true;
}

// --- CParameterGroups ---

CParameterGroups::CParameterGroups() = default;

CParameterGroups::~CParameterGroups() = default;

void CParameterGroups::CopyFrom(const CParameterGroups& other)
{
    if (&other == this)
    {
        return;
    }
    ArchiveLists::CopyOwned(m_groups, other.m_groups);
}

void CParameterGroups::RemoveAll()
{
    m_groups.clear();
}
