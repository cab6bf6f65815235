// CObjectEntryIterator: walks the plain entries of an object dictionary that pass its filter,
// depth first, descending into the sub-entries of structured entries. CObjectEntryListCursor:
// a plain cursor over the dictionary's top-level entries, without filtering.
#pragma once

#include "core/od/ObjectDictionary.h"

#include <cstddef>
#include <memory>

class CObjectEntry;
class CStructuredObjectEntry;

class CObjectEntryIterator
{
public:
    // Over the dictionary's top-level entries. Call First before anything else; deleting the
    // iterator deletes its nested iterators. The dictionary must outlive the iterator and must not
    // change while it walks. Null without a dictionary.
    static std::unique_ptr<CObjectEntryIterator> Create(const CObjectDictionary* dictionary);
    // Over the sub-entries of the structured entry; null without one.
    static std::unique_ptr<CObjectEntryIterator> CreateForChildren(const CStructuredObjectEntry* entry);

    // Each true when the iterator stands on a passing entry afterwards.
    bool First();
    bool Next();
    // The current plain entry, or null.
    CObjectEntry* GetCurrent() const;
    // True when the walked list is exhausted (a nested iterator is not looked at).
    bool IsEnd() const;
    // Deletes the nested iterator.
    void ReleaseChild();

private:
    using EntryList = CObjectDictionary::EntryList;

    CObjectEntryIterator(const EntryList* entries, bool topLevel);

    bool NextSubEntry();
    bool NextTopLevelEntry();
    // Descends into the structured entry at the position; true when it has a passing sub-entry.
    bool EnterStructuredEntry();

    const EntryList* m_entries;
    // A top-level iterator descends into structured entries; a sub-entry iterator does not.
    bool m_topLevel;
    size_t m_position;
    std::unique_ptr<CObjectEntryIterator> m_child;
};

class CObjectEntryListCursor
{
public:
    explicit CObjectEntryListCursor(const CObjectDictionary* dictionary);

    void First();
    void Next();
    // The entry at the position; null at the end or without a dictionary.
    CObjectEntryBase* GetCurrent() const;

private:
    const CObjectDictionary::EntryList* m_entries;
    size_t m_position;
};
