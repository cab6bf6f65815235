// CObjectDictionary: the CANopen object dictionary of one device or parameter file: an owned list
// of entries (plain and structured) with a filter, lookups by index and subindex and a sort. It
// is an XML document itself: parsing a document of ObjectEntry and StructuredObjectEntry elements
// into it adds their entries.
#pragma once

#include "core/od/ObjectFilter.h"
#include "core/xml/XmlParser.h"

#include <cstdint>
#include <memory>
#include <vector>

class CObjectEntry;
class CObjectEntryBase;

class CObjectDictionary : public XML_PARSER
{
public:
    using EntryList = std::vector<std::unique_ptr<CObjectEntryBase>>;

    CObjectDictionary();
    ~CObjectDictionary() override;

    // Appends a copy of the entry that gets the dictionary's filter; false for null. The caller
    // keeps its entry.
    bool AddEntry(const CObjectEntryBase* entry);
    // Deletes every entry.
    bool Clear();
    // The plain entry of the index and subindex, also among the sub-entries of structured
    // entries; null when there is none.
    CObjectEntry* FindEntry(uint16_t index, uint8_t subIndex) const;
    // The first top-level entry of the index, structured or plain; null when there is none.
    CObjectEntryBase* FindEntryByIndex(uint16_t index) const;
    // The name of FindEntry's answer, empty when there is none.
    CStdStr GetParameterName(uint16_t index, uint8_t subIndex) const;
    // True when a top-level entry has the entry's index; false for null.
    bool ContainsIndex(const CObjectEntryBase* entry) const;
    // Stable sort by index, then subindex (a structured entry before the plain entries of its
    // index); then every entry sorts its sub-entries.
    bool Sort();
    // True when the first entry comes before the second.
    static bool CompareEntries(const CObjectEntryBase& first, const CObjectEntryBase& second);

    const EntryList& GetEntries() const { return m_entries; }

    // While a document is parsed: each top-level ObjectEntry and each StructuredObjectEntry
    // element (with its ObjectEntry children as sub-entries) becomes an entry with the
    // dictionary's filter.
    void OnNode() override;

private:
    void AppendEntry(std::unique_ptr<CObjectEntryBase> entry);

    // Declared first so that it outlives the entries that point to it.
    CObjectFilter m_filter;
    EntryList m_entries;
};
