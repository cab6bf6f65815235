// CStructuredParameterEntry: an ARRAY or RECORD parameter that holds its sub-entries and passes
// operations on to them.
#pragma once

#include "parameters/model/ParameterEntryBase.h"

#include <memory>
#include <vector>

class CParameterEntry;

class CStructuredParameterEntry : public CParameterEntryBase
{
public:
    CStructuredParameterEntry();
    ~CStructuredParameterEntry() override;

    int SetAttributes(const CStdStr& uniqueID, uint16_t index, const CLabels& labels, const CStdStr& objectType);
    int AddSubEntry(const CParameterEntry& entry);
    void ClearSubEntries();
    void Serialize(CArchive& archive) override;

private:
    std::vector<std::unique_ptr<CParameterEntry>> m_subEntries;
};
