// CStructuredObjectEntry: an object dictionary entry that groups the sub-entries of one index
// (each a CObjectEntry with its own subindex); the base part describes the whole object.
#pragma once

#include "core/od/ObjectEntryBase.h"

#include <memory>
#include <vector>

class CStructuredObjectEntry : public CObjectEntryBase
{
public:
    using SubEntryList = std::vector<std::unique_ptr<CObjectEntryBase>>;

    CStructuredObjectEntry();
    ~CStructuredObjectEntry() override;

    void InitClassName() override;
    // Stores the filter and hands it to every sub-entry.
    bool SetFilter(CObjectFilter* filter) override;
    // The first sub-entry's answer.
    CObjectEntry* Find(uint16_t index, uint8_t subIndex) override;
    // The number of sub-entries.
    int GetObjectCount() const override;
    std::unique_ptr<CObjectEntryBase> Clone() const override;
    // The base part cleared and the sub-entries deleted.
    bool Clear() override;
    // Frees the value of every sub-entry.
    bool ClearValue() override;
    // Stable sort by subindex, ascending.
    void SortSubEntries() override;
    // A StructuredObjectEntry element holding the sub-entries' elements.
    bool WriteXml(XML_PARSER* document) const override;
    // The base part, then the sub-entries, each preceded by its class tag. Loading refuses a
    // version other than 2 and a sub-entry class other than CObjectEntry (CArchiveException).
    void Serialize(CArchive& archive) override;

    // Copies the base part and the sub-entries.
    virtual bool Assign(const CStructuredObjectEntry& other);

    // Appends a copy of the entry (which keeps the entry's filter); false for null.
    bool AddSubEntry(const CObjectEntryBase* entry);
    bool DeleteSubEntries();
    const SubEntryList& GetSubEntries() const { return m_subEntries; }
    // Reads Index, ParameterName and ObjectType of the current element and a new sub-entry for
    // each of its ObjectEntry children.
    bool ReadXml(XML_PARSER* document);

private:
    SubEntryList m_subEntries;
};
