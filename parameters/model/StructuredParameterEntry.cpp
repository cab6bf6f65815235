/*
 * Implements a parameter entry whose content is a list of owned sub-entries. Most operations walk
 * the list in order and forward the call, while queries merge the answers: sizes are summed, finds
 * return the first match, one visible sub-entry makes the whole visible, and all must be reserved
 * for the whole to be. AddSubEntry passes the entry's own filter pair to each newcomer, so it must
 * see the same filters as a list walked by Bind. Serialize stores a class name ahead of each
 * sub-entry and rebuilds the list through AddSubEntry when loading.
 */
#include "parameters/model/StructuredParameterEntry.h"

#include "core/archive/Archive.h"
#include "parameters/model/ArchiveNesting.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"

#include <algorithm>

namespace
{
const char kStructuredClassName[] = "CStructuredParameterEntry";
const char kEntryClassName[] = "CParameterEntry";
}

CStructuredParameterEntry::CStructuredParameterEntry()
{
    // In a constructor the virtual call resolves to this class's own version, even while a derived
    // object is being built.
    SetClassName();
}

CStructuredParameterEntry::~CStructuredParameterEntry() = default;

void CStructuredParameterEntry::SetClassName()
{
    // One string shared by all instances. It has to be static because m_className keeps only its
    // address.
    static const CStdStr name(kStructuredClassName);
    m_className = &name;
}

// Sets the entry's own description and leaves the sub-entries alone, so it can run before or after
// they are added.
int CStructuredParameterEntry::SetAttributes(const CStdStr& uniqueID, uint16_t index, const CLabels& labels,
                                             const CStdStr& objectType)
{
    m_uniqueID = uniqueID;
    m_index = index;
    m_labels.CopyFrom(labels);
    m_objectType = objectType == "ARRAY" ? kArray : objectType == "RECORD" ? kRecord : 0;
    return 1;
}

int CStructuredParameterEntry::AddSubEntry(std::unique_ptr<CParameterEntry> entry)
{
    // Refusing null here lets the forwarding loops dereference each element without a check.
    if (!entry)
    {
        return 0;
    }
    // Binding before storing gives an entry added after Bind the same filters as the ones already
    // in the list.
    entry->Bind(m_filter, m_filterSet);
    m_subEntries.push_back(std::move(entry));
    return 1;
}

void CStructuredParameterEntry::ClearSubEntries()
{
    m_subEntries.clear();
}

// Returns a new object that the caller owns, with its own copies of the sub-entries.
CParameterEntryBase* CStructuredParameterEntry::Clone() const
{
    auto* clone = new CStructuredParameterEntry();
    // The qualified call copies the base part only; the object type and the list are added by hand
    // below, as a new member of this class would have to be.
    clone->CParameterEntryBase::CopyFrom(*this);
    clone->m_objectType = m_objectType;
    for (const auto& subEntry : m_subEntries)
    {
        clone->m_subEntries.emplace_back(static_cast<CParameterEntry*>(subEntry->Clone()));
    }
    return clone;
}

int CStructuredParameterEntry::Reset()
{
    CParameterEntryBase::Reset();
    m_objectType = 0;
    m_subEntries.clear();
    return 1;
}

int CStructuredParameterEntry::ClearValue()
{
    for (const auto& subEntry : m_subEntries)
    {
        subEntry->ClearValue();
    }
    return 1;
}

int CStructuredParameterEntry::ClampToRange()
{
    for (const auto& subEntry : m_subEntries)
    {
        subEntry->ClampToRange();
    }
    return 1;
}

int CStructuredParameterEntry::Bind(const CParameterFilter* filter, const CParameterFilterSet* filterSet)
{
    CParameterEntryBase::Bind(filter, filterSet);
    for (const auto& subEntry : m_subEntries)
    {
        subEntry->Bind(filter, filterSet);
    }
    return 1;
}

uint32_t CStructuredParameterEntry::GetDataSize(int unit) const
{
    uint32_t size = 0;
    for (const auto& subEntry : m_subEntries)
    {
        size += subEntry->GetDataSize(unit);
    }
    return size;
}

int CStructuredParameterEntry::Advise(IParameterEntryObserver* observer)
{
    // The first sub-entry that fails ends the walk with 0, so later ones are not reached. An empty
    // list gives 1.
    for (const auto& subEntry : m_subEntries)
    {
        if (!subEntry->Advise(observer))
        {
            return 0;
        }
    }
    return 1;
}

int CStructuredParameterEntry::Unadvise(IParameterEntryObserver* observer)
{
    for (const auto& subEntry : m_subEntries)
    {
        if (!subEntry->Unadvise(observer))
        {
            return 0;
        }
    }
    return 1;
}

int CStructuredParameterEntry::UnadviseAll()
{
    for (const auto& subEntry : m_subEntries)
    {
        if (!subEntry->UnadviseAll())
        {
            return 0;
        }
    }
    return 1;
}

CParameterEntryBase* CStructuredParameterEntry::FindByUniqueId(const CStdStr& uniqueID)
{
    // List order decides between duplicates. The entry's own uniqueID is not compared, only what
    // the sub-entries report.
    for (const auto& subEntry : m_subEntries)
    {
        if (CParameterEntryBase* found = subEntry->FindByUniqueId(uniqueID))
        {
            return found;
        }
    }
    return nullptr;
}

CParameterEntryBase* CStructuredParameterEntry::FindByIndex(uint16_t index, uint8_t subIndex)
{
    for (const auto& subEntry : m_subEntries)
    {
        if (CParameterEntryBase* found = subEntry->FindByIndex(index, subIndex))
        {
            return found;
        }
    }
    return nullptr;
}

int CStructuredParameterEntry::GetEntryCount() const
{
    return static_cast<int>(m_subEntries.size());
}

int CStructuredParameterEntry::IsVisible() const
{
    // With a filter bound and no selection in it or in the optional filter set, the entry shows
    // even when it has no sub-entries. In every other case, a null filter included, one visible
    // sub-entry is needed.
    if (m_filter != nullptr && !m_filter->HasSelection() && (m_filterSet == nullptr || !m_filterSet->HasSelection()))
    {
        return 1;
    }
    return std::any_of(m_subEntries.begin(), m_subEntries.end(),
                       [](const auto& subEntry) { return subEntry->IsVisible() != 0; })
               ? 1
               : 0;
}

int CStructuredParameterEntry::IsReserved() const
{
    // all_of is true for an empty range, so without the first test an entry with no sub-entries
    // would count as reserved.
    return !m_subEntries.empty() && std::all_of(m_subEntries.begin(), m_subEntries.end(),
                                                [](const auto& subEntry) { return subEntry->IsReserved() != 0; })
               ? 1
               : 0;
}

int CStructuredParameterEntry::SetFieldbus(const CStdStr& fieldbus)
{
    for (const auto& subEntry : m_subEntries)
    {
        subEntry->SetFieldbus(fieldbus);
    }
    return 1;
}

int CStructuredParameterEntry::SetControllerType(const CStdStr& controllerType)
{
    for (const auto& subEntry : m_subEntries)
    {
        subEntry->SetControllerType(controllerType);
    }
    return 1;
}

void CStructuredParameterEntry::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
    {
        CParameterEntryBase::Serialize(archive);
        // The loading branch must read in exactly this order: base part, object type, count, then
        // a class name and a body for each sub-entry.
        archive << m_objectType << static_cast<int32_t>(m_subEntries.size());
        for (const auto& subEntry : m_subEntries)
        {
            archive << subEntry->GetClassName();
            subEntry->Serialize(archive);
        }
        return;
    }
    // Loading replaces the old content; otherwise the sub-entries read below would be appended to
    // those already held.
    Reset();
    try
    {
        CParameterEntryBase::Serialize(archive);
        archive >> m_objectType;
        // A sub-entry holds at least its class name and its base part.
        const uint32_t count = archive.ReadElementCount(8);
        // The count was stored as a signed 32-bit number, so one that is zero or negative in that
        // reading, such as 0xFFFFFFFF for -1, loads no sub-entries.
        for (uint32_t i = 0; i < count && static_cast<int32_t>(count) > 0; ++i)
        {
            CStdStr className;
            archive >> className;
            // Sub-entries are plain parameter entries; any other record cannot be read past.
            if (className.CompareNoCase(kEntryClassName) != 0)
            {
                throw CArchiveException(CArchiveException::badClass);
            }
            // Lives for one loop pass, so it covers the reading of this sub-entry and is gone
            // before the next class name is read.
            const CArchiveNesting nesting(archive);
            auto subEntry = std::make_unique<CParameterEntry>();
            subEntry->Serialize(archive);
            AddSubEntry(std::move(subEntry));
        }
    }
    catch (const CArchiveException&)
    {
        // An archive error leaves an empty entry instead of a partly filled one, and the caller
        // still receives the exception.
        Reset();
        throw;
    }
}
