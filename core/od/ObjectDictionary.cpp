/*
 * Keeps a list of owned entries, filled by copying a caller's entry or by parsing XML; both ways
 * end in AppendEntry, which ties the entry to the dictionary's one filter. Lookups walk the list
 * from the front, so the first match wins. New entries go to the end with no check for duplicates
 * or order until Sort is called.
 */
#include "core/od/ObjectDictionary.h"

#include "core/od/ObjectEntry.h"
#include "core/od/StructuredObjectEntry.h"

#include <algorithm>

CObjectDictionary::CObjectDictionary() = default;

CObjectDictionary::~CObjectDictionary() = default;

bool CObjectDictionary::AddEntry(const CObjectEntryBase* entry)
{
    if (entry == nullptr)
    {
        return false;
    }
    std::unique_ptr<CObjectEntryBase> copy = entry->Clone();
    if (copy == nullptr)
    {
        return false;
    }
    AppendEntry(std::move(copy));
    return true;
}

void CObjectDictionary::AppendEntry(std::unique_ptr<CObjectEntryBase> entry)
{
    // The entry keeps a pointer to m_filter, so it must not be used after the dictionary is gone.
    entry->SetFilter(&m_filter);
    m_entries.push_back(std::move(entry));
}

bool CObjectDictionary::Clear()
{
    m_entries.clear();
    return true;
}

CObjectEntry* CObjectDictionary::FindEntry(uint16_t index, uint8_t subIndex) const
{
    for (const auto& entry : m_entries)
    {
        if (CObjectEntry* found = entry->Find(index, subIndex))
        {
            return found;
        }
    }
    return nullptr;
}

CObjectEntryBase* CObjectDictionary::FindEntryByIndex(uint16_t index) const
{
    for (const auto& entry : m_entries)
    {
        if (entry->GetIndex() == index)
        {
            return entry.get();
        }
    }
    return nullptr;
}

CStdStr CObjectDictionary::GetParameterName(uint16_t index, uint8_t subIndex) const
{
    const CObjectEntry* entry = FindEntry(index, subIndex);
    return entry != nullptr ? entry->m_parameterName : CStdStr();
}

bool CObjectDictionary::ContainsIndex(const CObjectEntryBase* entry) const
{
    return entry != nullptr && FindEntryByIndex(entry->GetIndex()) != nullptr;
}

bool CObjectDictionary::CompareEntries(const CObjectEntryBase& first, const CObjectEntryBase& second)
{
    if (first.GetIndex() != second.GetIndex())
    {
        return first.GetIndex() < second.GetIndex();
    }
    return GetSortSubIndex(first) < GetSortSubIndex(second);
}

bool CObjectDictionary::Sort()
{
    // Being stable, the sort keeps entries with equal index and subindex in their order, so a
    // lookup by both still finds the same one of them first.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const auto& first, const auto& second) { return CompareEntries(*first, *second); });
    for (const auto& entry : m_entries)
    {
        entry->SortSubEntries();
    }
    return true;
}

void CObjectDictionary::OnNode()
{
    if (IsCurrentElementTag("<ObjectEntry>"))
    {
        auto entry = std::make_unique<CObjectEntry>();
        // The attributes are read before GoToParent moves the document away from this element. An
        // entry whose parent turns out to be structured is dropped here, because
        // CStructuredObjectEntry takes care of it.
        entry->ReadXml(this);
        // The children of a structured element are its sub-entries, not entries of their own.
        GoToParent();
        if (!IsCurrentElementTag("<StructuredObjectEntry>"))
        {
            AppendEntry(std::move(entry));
        }
    }
    else if (IsCurrentElementTag("<StructuredObjectEntry>"))
    {
        auto entry = std::make_unique<CStructuredObjectEntry>();
        entry->ReadXml(this);
        AppendEntry(std::move(entry));
    }
}
