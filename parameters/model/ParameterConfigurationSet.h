// Value configuration sets of allowed values: CParameterConfigurationSet (configurations with
// their self-conditions), CParameterConfiguration, the default configuration and default
// condition trees, and CParameterValueConverter, which carries a stored value from one unit into
// another.
#pragma once

#include "parameters/model/ParameterValue.h"

#include <memory>
#include <vector>

class CArchive;
class CParameterCondition;
class CParameterEntry;
class CParameterUnit;

class CParameterDefaultCondition
{
public:
    CParameterDefaultCondition();
    virtual ~CParameterDefaultCondition();

    void Reset();
    void CopyFrom(const CParameterDefaultCondition& other);
    void Serialize(CArchive& archive);
    int GetDefaultScaledValue(double a, double b, double* number) const;
};

class CParameterDefaultConfiguration
{
public:
    CParameterDefaultConfiguration();
    virtual ~CParameterDefaultConfiguration();

    void CopyFrom(const CParameterDefaultConfiguration& other);
    void Serialize(CArchive& archive);
};

class CParameterConfiguration
{
public:
    CParameterConfiguration();
    virtual ~CParameterConfiguration();

    void Reset();
    void CopyFrom(const CParameterConfiguration& other);
    void Serialize(CArchive& archive);
    int CollectAllowedScaledValues(double a, double b, std::vector<double>* values) const;
    int CollectAllowedValueTexts(double a, double b, uint32_t decimals, std::vector<CStdStr>* texts, int format) const;
    const CParameterDefaultConfiguration* FindDefaultConfiguration() const;
};

class CParameterConfigurationSet
{
public:
    CParameterConfigurationSet();
    virtual ~CParameterConfigurationSet();

    void CopyFrom(const CParameterConfigurationSet& other);
    void Serialize(CArchive& archive);
    int CollectAllowedScaledValues(double a, double b, std::vector<double>* values) const;

private:
    CStdStr m_uniqueID;
    std::vector<std::unique_ptr<CParameterConfiguration>> m_configurations;
};

class CParameterValueConverter
{
public:
    // Converts the entry's stored value from the old unit into the new one.
    int Convert(CParameterEntry& entry, const CParameterUnit* oldUnit, const CParameterUnit* newUnit) const;
};
