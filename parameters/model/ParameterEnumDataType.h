// CParameterEnumDataType: an enumeration type (code 13) whose entries name values of its simple
// base type, and CParameterEnumEntry, one named value with its labels.
#pragma once

#include "parameters/model/Labels.h"
#include "parameters/model/ParameterDataType.h"
#include "parameters/model/ParameterValue.h"

class CParameterEnumEntry
{
public:
    CParameterEnumEntry() = default;
    virtual ~CParameterEnumEntry() = default;

    void CopyFrom(const CParameterEnumEntry& other);
    CParameterEnumEntry* Clone() const;
    // 1 when a label of any language equals the text.
    int HasLabel(const CStdStr& text) const;
    // The label for formats 1 and 6, else the value's scaled text; appended to the list.
    int AppendValueText(double a, double b, uint32_t decimals, std::vector<CStdStr>* texts, int format) const;
    void Serialize(CArchive& archive);

    CStdStr uniqueID;
    CParameterValue value;
    CLabels labels;
};

class CParameterEnumDataType : public CParameterDataType
{
public:
    CParameterEnumDataType();

    void Serialize(CArchive& archive) override;
    CParameterDataType* Clone() const override;
    void SetClassName() override;
    int IsSigned() const override;
    uint32_t GetSize(int unit) const override;
    uint32_t GetStorageSize(int unit) const override;

    int AddEnumEntry(const CStdStr& uniqueID, const CParameterValue& value, const CLabels& labels);
    int RemoveAllEntries();
    CParameterEnumEntry* FindEnumEntry(const CStdStr& name) const;
    void CopyFrom(const CParameterEnumDataType& other);

    // The possible values, each entry in order; the numbers without repeats.
    int GetValueTexts(double a, double b, uint32_t decimals, std::vector<CStdStr>* texts, int format) const;
    int GetValuesDouble(double a, double b, std::vector<double>* values) const;
    int GetValuesInt64(double a, double b, std::vector<int64_t>* values) const;
    int GetValuesUInt64(double a, double b, std::vector<uint64_t>* values) const;

    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    CParameterSimpleDataType& GetBaseType() { return m_baseType; }
    const CParameterSimpleDataType& GetBaseType() const { return m_baseType; }
    const std::vector<std::unique_ptr<CParameterEnumEntry>>& GetEntries() const { return m_entries; }

private:
    CStdStr m_uniqueID;
    CParameterSimpleDataType m_baseType;
    std::vector<std::unique_ptr<CParameterEnumEntry>> m_entries;
};
