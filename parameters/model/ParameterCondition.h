// CParameterCondition: a requirement on another parameter's value ("equal", "greater",
// "greaterEqual", "less", "lessEqual", "unequal", "inRange"); CParameterConditionalSupportCase,
// conditions that must all hold; CParameterConditionalSupport, which holds when one case holds.
#pragma once

#include "parameters/model/ParameterDependencies.h"
#include "parameters/model/ParameterReference.h"
#include "parameters/model/ParameterValue.h"

#include <memory>
#include <vector>

class CArchive;
class CParameterEnumEntry;

class CParameterCondition
{
public:
    CParameterCondition();
    virtual ~CParameterCondition();

    void Reset();
    void CopyFrom(const CParameterCondition& other);
    void Serialize(CArchive& archive);
    int ParseOperator(const CStdStr& text);
    int AddValue(const CParameterValue& value);
    int AddEnumEntry(const CParameterEnumEntry& entry);
    int AddEnumEntryRef(const CStdStr& uniqueID);
    const std::vector<std::unique_ptr<CParameterEnumEntry>>& GetEnumEntries() const { return m_enumEntries; }
    // Compares the referenced parameter's value with the condition's values by the operator.
    int Compare(double number) const;
    int Evaluate() const;
    int CollectScaledValues(double a, double b, std::vector<double>* values) const;
    int CollectValueTexts(double a, double b, uint32_t decimals, std::vector<CStdStr>* texts, int format) const;

private:
    CParameterReference m_reference;
    int32_t m_operator = 0;
    std::vector<std::unique_ptr<CParameterValue>> m_values;
    std::vector<std::unique_ptr<CParameterEnumEntry>> m_enumEntries;
    std::vector<CStdStr> m_enumEntryRefs;
};

class CParameterConditionalSupportCase
{
public:
    CParameterConditionalSupportCase();
    virtual ~CParameterConditionalSupportCase();

    void CopyFrom(const CParameterConditionalSupportCase& other);
    void Serialize(CArchive& archive);

private:
    std::vector<std::unique_ptr<CParameterCondition>> m_conditions;
};

class CParameterConditionalSupport : public CParameterDependencies
{
public:
    CParameterConditionalSupport();
    ~CParameterConditionalSupport() override;
    int Update() override;

    void Reset();
    void CopyFrom(const CParameterConditionalSupport& other);
    CParameterConditionalSupport* Clone() const;
    void Serialize(CArchive& archive);
    // Re-evaluates the cases and caches the answer.
    int Evaluate();
    const CStdStr& GetUniqueID() const { return m_uniqueID; }

private:
    CStdStr m_uniqueID;
    std::vector<std::unique_ptr<CParameterConditionalSupportCase>> m_cases;
    int32_t m_supported = 0;
};
