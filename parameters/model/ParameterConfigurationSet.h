// Value configuration sets of allowed values: CParameterConfigurationSet (configurations with
// their self-conditions), CParameterConfiguration, the default configuration and default
// condition trees, and CParameterValueConverter, which carries a stored value from one unit into
// another.
#pragma once

#include "parameters/model/ParameterReference.h"
#include "parameters/model/ParameterValue.h"

#include <memory>
#include <vector>

class CArchive;
class CParameterCondition;
class CParameterEntry;
class CParameterEnumEntry;
class CParameterUnit;

// A parameter (or member) and the value it takes by default, as a value or an enumeration entry.
// The configuration values of a unit's configuration have the same form.
class CParameterDefaultCondition
{
public:
    CParameterDefaultCondition();
    virtual ~CParameterDefaultCondition();
    CParameterDefaultCondition(const CParameterDefaultCondition&) = delete;
    CParameterDefaultCondition& operator=(const CParameterDefaultCondition&) = delete;

    void Reset();
    void CopyFrom(const CParameterDefaultCondition& other);
    void Serialize(CArchive& archive);
    // The value scaled by the referenced entry's active unit, else the enumeration entry's value.
    int GetDefaultScaledValue(double* number) const;
    void SetValue(const CParameterValue* value);
    void SetEnumEntry(const CParameterEnumEntry* entry);

    CParameterReference& GetReference() { return m_reference; }
    const CParameterReference& GetReference() const { return m_reference; }
    CParameterValue* GetValue() const { return m_value.get(); }
    const CParameterEnumEntry* GetEnumEntry() const { return m_enumEntry.get(); }
    const CStdStr& GetEnumEntryIDRef() const { return m_enumEntryIDRef; }
    void SetEnumEntryIDRef(const CStdStr& uniqueIDRef) { m_enumEntryIDRef = uniqueIDRef; }

private:
    CParameterReference m_reference;
    std::unique_ptr<CParameterValue> m_value;
    std::unique_ptr<CParameterEnumEntry> m_enumEntry;
    CStdStr m_enumEntryIDRef;
};

using CConfigurationValue = CParameterDefaultCondition;

class CParameterDefaultConfiguration
{
public:
    CParameterDefaultConfiguration();
    virtual ~CParameterDefaultConfiguration();

    void CopyFrom(const CParameterDefaultConfiguration& other);
    void Serialize(CArchive& archive);
    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    std::vector<std::unique_ptr<CParameterDefaultCondition>>& Conditions() { return m_conditions; }
    const std::vector<std::unique_ptr<CParameterDefaultCondition>>& Conditions() const { return m_conditions; }

private:
    CStdStr m_uniqueID;
    std::vector<std::unique_ptr<CParameterDefaultCondition>> m_conditions;
};

class CParameterConfiguration
{
public:
    CParameterConfiguration();
    virtual ~CParameterConfiguration();

    void Reset();
    void CopyFrom(const CParameterConfiguration& other);
    void Serialize(CArchive& archive);
    // The values a self-condition for the entry and member allows while the other conditions
    // hold, narrowed by the nested configurations (numbers or texts, AllowedValueLists).
    template <class T, class Scale>
    int CollectAllowed(const CParameterEntry& entry, const CStdStr& memberName, const Scale& scale,
                       std::vector<T>* list) const;
    // The default configuration in force for the entry and member; null when none.
    const CParameterDefaultConfiguration* FindDefaultConfiguration(const CParameterEntry& entry,
                                                                   const CStdStr& memberName) const;

    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    std::vector<std::unique_ptr<CParameterCondition>>& Conditions() { return m_conditions; }
    std::vector<std::unique_ptr<CParameterConfiguration>>& Nested() { return m_nested; }
    std::unique_ptr<CParameterDefaultConfiguration>& DefaultConfiguration() { return m_default; }

private:
    bool HasSelfCondition(const CParameterEntry& entry, const CStdStr& memberName) const;

    CStdStr m_uniqueID;
    std::vector<std::unique_ptr<CParameterCondition>> m_conditions;
    std::vector<std::unique_ptr<CParameterConfiguration>> m_nested;
    std::unique_ptr<CParameterDefaultConfiguration> m_default;
};

class CParameterConfigurationSet
{
public:
    CParameterConfigurationSet();
    virtual ~CParameterConfigurationSet();

    void CopyFrom(const CParameterConfigurationSet& other);
    void Serialize(CArchive& archive);
    // The union of the configurations that succeed; false when one failed.
    template <class T, class Scale>
    int CollectAllowed(const CParameterEntry& entry, const CStdStr& memberName, const Scale& scale,
                       std::vector<T>* list) const;

    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    std::vector<std::unique_ptr<CParameterConfiguration>>& Configurations() { return m_configurations; }
    const std::vector<std::unique_ptr<CParameterConfiguration>>& Configurations() const { return m_configurations; }

private:
    CStdStr m_uniqueID;
    std::vector<std::unique_ptr<CParameterConfiguration>> m_configurations;
};

class CParameterValueConverter
{
public:
    CParameterValueConverter(CParameterEntry& entry, std::vector<std::unique_ptr<CParameterUnit>>* units);
    virtual ~CParameterValueConverter() = default;

    // Converts the stored value from the unit that stopped applying into the one that started
    // (both marked changed), with equal offsets, by the exact ratio of their multipliers rounded
    // to nearest; then clears every unit's changed flag. 1 when the value was converted.
    int Convert();

private:
    CParameterEntry& m_entry;
    std::vector<std::unique_ptr<CParameterUnit>>* m_units;  // not owned
};
