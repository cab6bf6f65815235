// CParameterDictionary: the parameter entries of one description, found by uniqueID or by index
// and subindex, with the reference resolution that links values, conditions, ranges and units to
// the entries they watch; CParameterEntryIterator, a depth-first walk; CParameterFilter and
// CParameterFilterSet, the entries a view admits.
#pragma once

#include "core/text/StdStr.h"

#include <memory>
#include <mutex>
#include <vector>

class CParameterEntry;
class CParameterEntryBase;

class CParameterFilter
{
public:
    CParameterFilter();
    virtual ~CParameterFilter();

    void Clear();
    void CopyFrom(const CParameterFilter& other);
    int AddIndex(uint16_t index);
    int AddUniqueId(const CStdStr& uniqueID);
    int AddParameter(const CParameterEntryBase& entry);
    int ContainsIndex(uint16_t index) const;
    int ContainsUniqueId(const CStdStr& uniqueID) const;
    int Admits(const CParameterEntryBase& entry) const;
};

class CParameterFilterSet
{
public:
    CParameterFilterSet();
    virtual ~CParameterFilterSet();

private:
    std::vector<std::unique_ptr<CParameterFilter>> m_filters;
    std::mutex m_mutex;
};

class CParameterEntryIterator
{
public:
    virtual ~CParameterEntryIterator();

    void First();
    void Next();
    int IsDone() const;
    CParameterEntryBase* Current() const;
};

class CParameterDictionary
{
public:
    CParameterDictionary();
    virtual ~CParameterDictionary();
    CParameterDictionary(const CParameterDictionary&) = delete;
    CParameterDictionary& operator=(const CParameterDictionary&) = delete;

    void Clear();
    // The filter and the filter set are not copied.
    void CopyFrom(const CParameterDictionary& other);
    int AddEntryCopy(const CParameterEntryBase& entry);
    CParameterEntryBase* FindEntryByUniqueId(const CStdStr& uniqueID) const;
    CParameterEntryBase* FindEntryByIndex(uint16_t index, uint8_t subIndex) const;
    CParameterEntry* FindParameterEntry(const CStdStr& uniqueID) const;
    std::unique_ptr<CParameterEntryIterator> CreateIterator() const;
    std::unique_ptr<CParameterEntryIterator> CreateEntryListIterator() const;
    int SetFieldbus(const CStdStr& fieldbus);
    int SetControllerType(const CStdStr& controllerType);
    int ResolveAllReferences();
    int ResolveEntryReferences(CParameterEntryBase& entry);

private:
    std::vector<std::unique_ptr<CParameterEntryBase>> m_entries;
    std::unique_ptr<CParameterFilter> m_filter;
    std::unique_ptr<CParameterFilterSet> m_filterSet;
};
