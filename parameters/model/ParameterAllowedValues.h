// CParameterAllowedValues: the values and ranges a parameter (or one member) may take, with the
// value configuration sets and the conditional support that hold it in force; and
// CParameterRange, the minimum and maximum values of one range.
#pragma once

#include "parameters/model/AllowedValueLists.h"
#include "parameters/model/ParameterDependencies.h"
#include "parameters/model/ParameterValue.h"

#include <memory>
#include <vector>

class CArchive;
class CParameterConditionalSupport;
class CParameterConfigurationSet;
class CParameterDataType;
class CParameterDefaultCondition;
class CParameterDefaultConfiguration;
class CParameterEntry;
class CParameterEnumEntry;
class CParameterStructVariable;

class CParameterRange
{
public:
    CParameterRange();
    virtual ~CParameterRange();

    void CopyFrom(const CParameterRange& other);
    void Serialize(CArchive& archive);
    // The tightest of the bounds read with the unit's factor and offset, snapped onto the unit's
    // grid (minimums upwards, maximums downwards); the signed variant rounds halves away from
    // zero, the unsigned one halves up and skips a bound that snaps below 0. False without a
    // readable bound.
    int GetMinimum(double factor, double offset, double* number, CStdStr* text) const;
    int GetMaximum(double factor, double offset, double* number, CStdStr* text) const;
    int GetMinimum(double factor, double offset, int64_t* number) const;
    int GetMaximum(double factor, double offset, int64_t* number) const;
    int GetMinimum(double factor, double offset, uint64_t* number, CStdStr* text) const;
    int GetMaximum(double factor, double offset, uint64_t* number, CStdStr* text) const;
    // Both bounds; the texts may be null.
    int GetLimits(double factor, double offset, double* minimum, double* maximum, CStdStr* minimumText = nullptr,
                  CStdStr* maximumText = nullptr) const;
    int GetLimits(double factor, double offset, int64_t* minimum, int64_t* maximum) const;
    int GetLimits(double factor, double offset, uint64_t* minimum, uint64_t* maximum, CStdStr* minimumText = nullptr,
                  CStdStr* maximumText = nullptr) const;
    // Absent or holding (its cached answer).
    bool IsInForce() const;

    std::vector<std::unique_ptr<CParameterValue>>& Minimums() { return m_minimums; }
    std::vector<std::unique_ptr<CParameterValue>>& Maximums() { return m_maximums; }
    const std::vector<std::unique_ptr<CParameterValue>>& Minimums() const { return m_minimums; }
    const std::vector<std::unique_ptr<CParameterValue>>& Maximums() const { return m_maximums; }
    std::unique_ptr<CParameterConditionalSupport>& ConditionalSupport() { return m_conditionalSupport; }
    CStdStr& ConditionalSupportIDRef() { return m_conditionalSupportIDRef; }

private:
    std::vector<std::unique_ptr<CParameterValue>> m_minimums;
    std::vector<std::unique_ptr<CParameterValue>> m_maximums;
    std::unique_ptr<CParameterConditionalSupport> m_conditionalSupport;
    CStdStr m_conditionalSupportIDRef;
};

class CParameterAllowedValues : public CParameterDependencies
{
public:
    CParameterAllowedValues();
    ~CParameterAllowedValues() override;
    // A watched value changed: the owner brings its value (or the set's member) back inside what
    // is allowed and tells its observers that the unit may have changed.
    int Update() override;

    void Reset();
    // Everything but the owner and the watched lists.
    void CopyFrom(const CParameterAllowedValues& other);
    void Serialize(CArchive& archive);
    int SetAttributes(const CStdStr& uniqueID, const CStdStr& varDeclarationIDRef,
                      const CParameterConditionalSupport* conditionalSupport, const CStdStr& conditionalSupportIDRef);
    // Every bound and value entry takes the type; 1 only when each accepted it.
    int SetDataType(const CParameterDataType* dataType);
    int AddConfigurationSet(const CParameterConfigurationSet& set);
    int AddValue(const CParameterValue& value);
    int AddEnumEntry(const CParameterEnumEntry& entry);
    // The first range that is absent-conditioned or holding; null when none.
    const CParameterRange* FindActiveRange() const;
    // The enumeration entries, value entries and what the configuration sets allow for the
    // entry: numbers with factor and offset, or texts (AllowedValueLists).
    template <class T, class Scale>
    int CollectAllowed(const CParameterEntry& entry, const Scale& scale, std::vector<T>* list) const;
    const CParameterDefaultConfiguration* FindDefaultConfiguration(const CParameterEntry& entry) const;
    const CParameterDefaultCondition* FindDefaultCondition(const CParameterEntry& entry) const;
    // Absent or holding (its cached answer).
    bool IsInForce() const;

    void SetOwner(CParameterEntry* owner) { m_owner = owner; }
    CParameterEntry* GetOwner() const { return m_owner; }
    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    const CStdStr& GetVarDeclarationIDRef() const { return m_varDeclarationIDRef; }
    std::vector<std::unique_ptr<CParameterRange>>& Ranges() { return m_ranges; }
    const std::vector<std::unique_ptr<CParameterRange>>& Ranges() const { return m_ranges; }
    std::vector<std::unique_ptr<CParameterValue>>& Values() { return m_values; }
    std::vector<std::unique_ptr<CParameterConfigurationSet>>& ConfigurationSets() { return m_configurationSets; }
    CParameterConditionalSupport* GetConditionalSupport() const { return m_conditionalSupport.get(); }
    const CStdStr& GetConditionalSupportIDRef() const { return m_conditionalSupportIDRef; }
    // A copy of the support (none for null) replaces the set's own.
    void SetConditionalSupport(const CParameterConditionalSupport* support);
    const CParameterStructVariable* GetMember() const { return m_member.get(); }
    // A copy of the member (none for null) replaces the set's own.
    void SetMember(const CParameterStructVariable* member);
    std::vector<CStdStr>& EnumEntryIDRefs() { return m_enumEntryIDRefs; }
    std::vector<CStdStr>& ConfigurationSetIDRefs() { return m_configurationSetIDRefs; }
    std::vector<CStdStr>& UserLevelIDRefs() { return m_userLevelIDRefs; }

private:
    CParameterEntry* m_owner = nullptr;  // not owned, never copied or archived
    CStdStr m_uniqueID;
    CStdStr m_varDeclarationIDRef;
    std::unique_ptr<CParameterStructVariable> m_member;
    std::vector<std::unique_ptr<CParameterRange>> m_ranges;
    std::vector<std::unique_ptr<CParameterValue>> m_values;
    std::vector<std::unique_ptr<CParameterEnumEntry>> m_enumEntries;
    std::vector<CStdStr> m_enumEntryIDRefs;
    std::vector<std::unique_ptr<CParameterConfigurationSet>> m_configurationSets;
    std::vector<CStdStr> m_configurationSetIDRefs;
    std::vector<CStdStr> m_userLevelIDRefs;
    std::unique_ptr<CParameterConditionalSupport> m_conditionalSupport;
    CStdStr m_conditionalSupportIDRef;
};
