// CParameterCondition: a requirement on another parameter's value ("equal", "greater",
// "greaterEqual", "less", "lessEqual", "unequal", "inRange") against values and enumeration
// entries; CParameterConditionalSupportCase, conditions that must all hold;
// CParameterConditionalSupport, which holds when one case holds.
#pragma once

#include "parameters/model/ParameterDependencies.h"
#include "parameters/model/ParameterReference.h"
#include "parameters/model/ParameterValue.h"

#include <memory>
#include <vector>

class CArchive;
class CParameterCommError;
class CParameterEnumEntry;

namespace ConditionOperator
{
constexpr int32_t kNone = 0;
constexpr int32_t kEqual = 1;
constexpr int32_t kGreater = 2;
constexpr int32_t kGreaterEqual = 3;
constexpr int32_t kLess = 4;
constexpr int32_t kLessEqual = 5;
constexpr int32_t kUnequal = 6;
constexpr int32_t kInRange = 7;
}

class CParameterCondition
{
public:
    CParameterCondition();
    virtual ~CParameterCondition();
    CParameterCondition(const CParameterCondition&) = delete;
    CParameterCondition& operator=(const CParameterCondition&) = delete;

    void Reset();
    void CopyFrom(const CParameterCondition& other);
    void Serialize(CArchive& archive);
    // The code of an operator text, compared exactly; 0 for any other text.
    static int32_t ParseOperator(const CStdStr& text);
    // A pair whose operator is unknown is not stored (false).
    int AddValue(const CStdStr& operatorText, const CParameterValue& value);
    int AddEnumEntryRef(const CStdStr& operatorText, const CStdStr& uniqueIDRef);
    int AddEnumEntry(int32_t operatorCode, const CParameterEnumEntry& entry);
    // a against b by the operator; "inRange" asks whether b is an allowed value of the referenced
    // parameter, "unequal" also holds when either is not a number.
    bool Compare(double a, int32_t operatorCode, double b) const;
    // Reads the referenced parameter in its unit; the first pair that holds makes it hold.
    bool Evaluate();
    // The entries of the referenced enumeration (of the member when one is named); null when the
    // referenced type is not an enumeration.
    const std::vector<std::unique_ptr<CParameterEnumEntry>>* GetEnumEntries() const;
    // The referenced enumeration's entries that satisfy the condition: numbers (double, signed
    // 64-bit) with factor and offset, or texts.
    template <class T, class Scale>
    int CollectMatching(const Scale& scale, std::vector<T>* list) const;

    CParameterReference& GetReference() { return m_reference; }
    const CParameterReference& GetReference() const { return m_reference; }
    const std::vector<std::unique_ptr<CParameterValue>>& GetValues() const { return m_values; }
    const std::vector<CStdStr>& GetEnumEntryRefs() const { return m_enumEntryRefs; }
    const std::vector<int32_t>& GetReferenceOperators() const { return m_referenceOperators; }

private:
    CParameterReference m_reference;
    std::vector<std::unique_ptr<CParameterValue>> m_values;
    std::vector<int32_t> m_valueOperators;
    std::vector<std::unique_ptr<CParameterEnumEntry>> m_enumEntries;
    std::vector<int32_t> m_enumEntryOperators;
    std::vector<CStdStr> m_enumEntryRefs;
    std::vector<int32_t> m_referenceOperators;
};

class CParameterConditionalSupportCase
{
public:
    CParameterConditionalSupportCase();
    virtual ~CParameterConditionalSupportCase();

    void CopyFrom(const CParameterConditionalSupportCase& other);
    void Serialize(CArchive& archive);
    // All conditions hold (a case without conditions holds); stops at the first that does not.
    bool Evaluate();
    std::vector<std::unique_ptr<CParameterCondition>>& Conditions() { return m_conditions; }

private:
    std::vector<std::unique_ptr<CParameterCondition>> m_conditions;
};

class CParameterConditionalSupport : public CParameterDependencies
{
public:
    CParameterConditionalSupport();
    ~CParameterConditionalSupport() override;
    // Evaluates; 1 whatever the answer.
    int Update() override;

    void Reset();
    // The watched lists are not copied.
    void CopyFrom(const CParameterConditionalSupport& other);
    CParameterConditionalSupport* Clone() const;
    void Serialize(CArchive& archive);
    // Re-evaluates the cases in order and caches the answer; no case never holds.
    int Evaluate();
    int IsSupported() const { return m_supported; }
    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    std::vector<std::unique_ptr<CParameterConditionalSupportCase>>& Cases() { return m_cases; }
    const CStdStr& GetCommunicationErrorIDRef() const { return m_communicationErrorIDRef; }
    void SetCommunicationErrorIDRef(const CStdStr& uniqueIDRef) { m_communicationErrorIDRef = uniqueIDRef; }
    // The communication error that communicationErrorIDRef names, once the link pass found it.
    const CParameterCommError* GetCommunicationError() const { return m_communicationError.get(); }
    // Keeps a copy (null: none), replacing an earlier one.
    void SetCommunicationError(const CParameterCommError* error);

private:
    CStdStr m_uniqueID;
    int32_t m_supported = 0;
    std::vector<std::unique_ptr<CParameterConditionalSupportCase>> m_cases;
    CStdStr m_communicationErrorIDRef;
    std::unique_ptr<CParameterCommError> m_communicationError;
};
