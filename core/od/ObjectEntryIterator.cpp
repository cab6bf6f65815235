/*
 * Presents a dictionary as one flat sequence of plain entries. A top-level iterator steps over the
 * entry list and opens a nested iterator on the sub-entries of each structured entry it reaches.
 * First has to run before Next, because it tests position 0 and opens the nested iterator there,
 * while Next moves on before it tests. Next uses up the nested iterator before it advances the
 * outer position, and GetCurrent asks the nested iterator first.
 */
#include "core/od/ObjectEntryIterator.h"

#include "core/od/ObjectEntry.h"
#include "core/od/StructuredObjectEntry.h"

namespace
{
const char* const kStructuredClass = "CStructuredObjectEntry";
const char* const kPlainClass = "CObjectEntry";
} // namespace

CObjectEntryIterator::CObjectEntryIterator(const EntryList* entries, bool topLevel)
    : m_entries(entries), m_topLevel(topLevel), m_position(0)
{
}

std::unique_ptr<CObjectEntryIterator> CObjectEntryIterator::Create(const CObjectDictionary* dictionary)
{
    if (dictionary == nullptr)
    {
        return nullptr;
    }
    return std::unique_ptr<CObjectEntryIterator>(new CObjectEntryIterator(&dictionary->GetEntries(), true));
}

std::unique_ptr<CObjectEntryIterator> CObjectEntryIterator::CreateForChildren(const CStructuredObjectEntry* entry)
{
    if (entry == nullptr)
    {
        return nullptr;
    }
    return std::unique_ptr<CObjectEntryIterator>(new CObjectEntryIterator(&entry->GetSubEntries(), false));
}

bool CObjectEntryIterator::First()
{
    m_position = 0;
    if (!m_topLevel)
    {
        if (m_entries->empty())
        {
            return false;
        }
        return (*m_entries)[0]->PassesFilter() || Next();
    }
    // A nested iterator from an earlier walk would otherwise answer GetCurrent when position 0
    // holds a plain entry.
    ReleaseChild();
    if (m_entries->empty())
    {
        return false;
    }
    const CObjectEntryBase& entry = *(*m_entries)[0];
    if (entry.IsKindOf(kStructuredClass))
    {
        // When no sub-entry passes, Next finds the nested iterator exhausted and goes on to
        // position 1.
        return EnterStructuredEntry() || Next();
    }
    if (entry.IsKindOf(kPlainClass))
    {
        return entry.PassesFilter() || Next();
    }
    return false;
}

bool CObjectEntryIterator::Next()
{
    return m_topLevel ? NextTopLevelEntry() : NextSubEntry();
}

bool CObjectEntryIterator::NextSubEntry()
{
    // The position advances before the test and stops at the list's size. With three sub-entries
    // of which only the last passes, First rejects 0 and Next rejects 1 and stops at 2; a further
    // call moves to 3 and returns false.
    while (m_position < m_entries->size())
    {
        ++m_position;
        if (m_position >= m_entries->size())
        {
            return false;
        }
        if ((*m_entries)[m_position]->PassesFilter())
        {
            return true;
        }
    }
    return false;
}

bool CObjectEntryIterator::NextTopLevelEntry()
{
    if (m_child != nullptr && m_child->Next())
    {
        return true;
    }
    while (m_position < m_entries->size())
    {
        ++m_position;
        if (m_position >= m_entries->size())
        {
            return false;
        }
        const CObjectEntryBase& entry = *(*m_entries)[m_position];
        if (entry.IsKindOf(kStructuredClass))
        {
            if (EnterStructuredEntry())
            {
                return true;
            }
        }
        else if (entry.IsKindOf(kPlainClass))
        {
            // GetCurrent prefers a nested iterator, so the exhausted one of an earlier structured
            // entry has to go before this plain entry can be current.
            ReleaseChild();
            if (entry.PassesFilter())
            {
                return true;
            }
        }
        else
        {
            // The position stays on the entry of another class; the next call moves on.
            return false;
        }
    }
    return false;
}

bool CObjectEntryIterator::EnterStructuredEntry()
{
    // The class tag is only text; the cast confirms the real type before the sub-entries are used.
    const auto* structured = dynamic_cast<const CStructuredObjectEntry*>((*m_entries)[m_position].get());
    if (structured == nullptr)
    {
        ReleaseChild();
        return false;
    }
    m_child = CreateForChildren(structured);
    return m_child->First();
}

CObjectEntry* CObjectEntryIterator::GetCurrent() const
{
    // A nested iterator left over after Next has returned false is exhausted, so it answers null
    // here.
    if (m_child != nullptr)
    {
        return m_child->GetCurrent();
    }
    if (m_position >= m_entries->size())
    {
        return nullptr;
    }
    CObjectEntryBase* entry = (*m_entries)[m_position].get();
    if (m_topLevel && !entry->IsKindOf(kPlainClass))
    {
        return nullptr;
    }
    return dynamic_cast<CObjectEntry*>(entry);
}

bool CObjectEntryIterator::IsEnd() const
{
    // Still false when First or Next stopped at an entry of another class, which tells such a stop
    // from the end of the list.
    return m_position >= m_entries->size();
}

void CObjectEntryIterator::ReleaseChild()
{
    m_child.reset();
}

CObjectEntryListCursor::CObjectEntryListCursor(const CObjectDictionary* dictionary)
    : m_entries(dictionary != nullptr ? &dictionary->GetEntries() : nullptr), m_position(0)
{
}

void CObjectEntryListCursor::First()
{
    m_position = 0;
}

void CObjectEntryListCursor::Next()
{
    // The position never passes the list's size, so extra calls at the end change nothing.
    if (m_entries != nullptr && m_position < m_entries->size())
    {
        ++m_position;
    }
}

CObjectEntryBase* CObjectEntryListCursor::GetCurrent() const
{
    if (m_entries == nullptr || m_position >= m_entries->size())
    {
        return nullptr;
    }
    return (*m_entries)[m_position].get();
}
