// CParameterDictionary: the parameter entries of one description, found by uniqueID or by index
// and subindex, with the reference resolution that links values, conditions, ranges and units to
// the entries they watch; CParameterEntryIterator, a depth-first walk of the visible entries (or
// a cursor over the top-level list); CParameterFilter and CParameterFilterSet, the entries a view
// admits.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

class CParameterConditionalSupport;
class CParameterCondition;
class CParameterConfiguration;
class CParameterDependencies;
class CParameterEntry;
class CParameterEntryBase;
class CParameterReference;
class CParameterValue;

class CParameterFilter
{
public:
    CParameterFilter();
    virtual ~CParameterFilter();

    // Empties the selection; whether it admits all is unchanged.
    int Clear();
    void CopyFrom(const CParameterFilter& other);
    int AddParameter(const CStdStr& uniqueID, uint16_t index, uint8_t subIndex);
    int AddUniqueId(const CStdStr& uniqueID);
    // The first pair ends "admits all".
    int AddIndex(uint16_t index, uint8_t subIndex);
    bool ContainsIndex(uint16_t index, uint8_t subIndex) const;
    bool Admits(uint16_t index, uint8_t subIndex) const;
    bool ContainsUniqueId(const CStdStr& uniqueID) const;
    bool HasSelection() const { return !m_admitsAll; }

    CStdStr name;
    CStdStr description;

private:
    int m_admitsAll = 1;
    std::map<uint16_t, std::vector<uint8_t>> m_indices;
    std::vector<CStdStr> m_uniqueIDs;
};

class CParameterFilterSet
{
public:
    CParameterFilterSet();
    virtual ~CParameterFilterSet();

    int AddFilter(const CParameterFilter& filter);
    // Every filter admits the pair.
    bool Admits(uint16_t index, uint8_t subIndex) const;
    bool HasSelection() const;

private:
    std::vector<std::unique_ptr<CParameterFilter>> m_filters;
    mutable std::mutex m_mutex;
};

class CParameterEntryIterator
{
public:
    // Depth-first: the visible plain entries and, for each structured entry, its visible
    // sub-entries. Otherwise a cursor over every top-level entry.
    CParameterEntryIterator(std::vector<CParameterEntryBase*> entries, bool depthFirst);
    virtual ~CParameterEntryIterator();

    int First();
    int Next();
    bool IsDone() const;
    // The plain entry under the position (null on a structured entry of the cursor).
    CParameterEntry* Current() const;
    CParameterEntryBase* CurrentBase() const;

private:
    int Settle();

    std::vector<CParameterEntryBase*> m_entries;  // not owned
    bool m_depthFirst;
    bool m_nestedList = false;
    size_t m_position = 0;
    std::unique_ptr<CParameterEntryIterator> m_nested;
};

class CParameterDictionary
{
public:
    CParameterDictionary();
    virtual ~CParameterDictionary();
    CParameterDictionary(const CParameterDictionary&) = delete;
    CParameterDictionary& operator=(const CParameterDictionary&) = delete;

    int Clear();
    // The entries, copied and resolved again, and the selected fieldbus and controller type; the
    // filter and the filter set are not copied.
    CParameterDictionary& CopyFrom(const CParameterDictionary& other);
    // As CopyFrom, but the entries themselves move over; the other dictionary is left empty.
    CParameterDictionary& MoveFrom(CParameterDictionary& other);
    int AddEntryCopy(const CParameterEntryBase* entry);
    // Takes the entry over as the last one; 0 for none.
    int AddEntry(std::unique_ptr<CParameterEntryBase> entry);
    // Deletes the top-level entry; 0 when it is none of them.
    int RemoveEntry(const CParameterEntryBase* entry);
    CParameterEntryBase* FindEntryByUniqueId(const CStdStr& uniqueID) const;
    CParameterEntry* FindParameterEntry(const CStdStr& uniqueID) const;
    CParameterEntry* FindEntryByIndex(uint16_t index, uint8_t subIndex) const;
    std::unique_ptr<CParameterEntryIterator> CreateIterator() const;
    std::unique_ptr<CParameterEntryIterator> CreateEntryListIterator() const;
    int SetFieldbus(const CStdStr& fieldbus);
    int SetControllerType(const CStdStr& controllerType);
    // Resolves every entry visible now; 0 when one failed, all are visited.
    int ResolveAllReferences();
    int ResolveEntryReferences(CParameterEntryBase* entry);
    // Points the reference at the entry it names and registers the dependent with that entry (or
    // the member it names) once.
    int ResolveReference(CParameterReference& reference, CParameterDependencies* dependent);

    CParameterFilter& GetFilter() { return m_filter; }
    CParameterFilterSet& GetFilterSet() { return *m_filterSet; }
    const std::vector<std::unique_ptr<CParameterEntryBase>>& GetEntries() const { return m_entries; }

private:
    int ResolveVisibleEntries();
    void IndexUniqueIds() const;
    int ResolvePlainEntry(CParameterEntry& entry);
    int ResolveValue(CParameterValue* value, CParameterDependencies* dependent);
    int ResolveCondition(CParameterCondition* condition, CParameterDependencies* dependent);
    int ResolveSupport(CParameterConditionalSupport* support, CParameterDependencies* second);
    int ResolveConfiguration(CParameterConfiguration* configuration, CParameterDependencies* dependent);

    std::vector<std::unique_ptr<CParameterEntryBase>> m_entries;
    CParameterFilter m_filter;
    std::unique_ptr<CParameterFilterSet> m_filterSet;
    CStdStr m_fieldbus;
    CStdStr m_controllerType;
    // While ResolveAllReferences runs: every entry by uniqueID, as FindEntryByUniqueId finds it.
    bool m_resolvingAll = false;
    mutable std::unordered_map<std::string_view, CParameterEntryBase*> m_uniqueIdIndex;
};
