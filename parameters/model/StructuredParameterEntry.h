// CStructuredParameterEntry: an ARRAY or RECORD parameter that holds its sub-entries (one per
// subindex) and passes the entry operations on to them.
#pragma once

#include "parameters/model/ParameterEntryBase.h"

#include <memory>
#include <vector>

// Declares the entry for structured parameters, which overrides the base operations to act on a
// list of sub-entries it owns. The entry is described with SetAttributes and filled with
// AddSubEntry, or loaded as a whole by Serialize.
class CParameterEntry;

class CStructuredParameterEntry : public CParameterEntryBase
{
public:
    // Serialize writes these values into archives as they are, so changing them would alter the
    // meaning of stored entries.
    static constexpr int32_t kArray = 1;
    static constexpr int32_t kRecord = 2;

    CStructuredParameterEntry();
    ~CStructuredParameterEntry() override;

    void Serialize(CArchive& archive) override;
    CParameterEntryBase* Clone() const override;
    int Reset() override;
    int ClearValue() override;
    int ClampToRange() override;
    void SetClassName() override;
    int Bind(const CParameterFilter* filter, const CParameterFilterSet* filterSet) override;
    uint32_t GetDataSize(int unit) const override;
    int Advise(IParameterEntryObserver* observer) override;
    int Unadvise(IParameterEntryObserver* observer) override;
    int UnadviseAll() override;
    CParameterEntryBase* FindByUniqueId(const CStdStr& uniqueID) override;
    CParameterEntryBase* FindByIndex(uint16_t index, uint8_t subIndex) override;
    int GetEntryCount() const override;
    int IsVisible() const override;
    int IsReserved() const override;
    int SetFieldbus(const CStdStr& fieldbus) override;
    int SetControllerType(const CStdStr& controllerType) override;

    // objectType "ARRAY" 1, "RECORD" 2 (exactly), else 0.
    int SetAttributes(const CStdStr& uniqueID, uint16_t index, const CLabels& labels, const CStdStr& objectType);
    // Takes the entry over.
    int AddSubEntry(std::unique_ptr<CParameterEntry> entry);
    // Destroys the sub-entries but keeps the object type and the base attributes, unlike Reset.
    void ClearSubEntries();

    int32_t GetObjectType() const { return m_objectType; }
    // Refers to the live list: adding, clearing, resetting or loading invalidates iterators into
    // it.
    const std::vector<std::unique_ptr<CParameterEntry>>& GetSubEntries() const { return m_subEntries; }

private:
    // kArray, kRecord or 0 when set by SetAttributes; Serialize takes over whatever number the
    // archive holds.
    int32_t m_objectType = 0;
    std::vector<std::unique_ptr<CParameterEntry>> m_subEntries;
};
