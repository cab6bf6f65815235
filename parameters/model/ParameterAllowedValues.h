// CParameterAllowedValues: the values and ranges a parameter (or one member) may take, each set
// held under its value configuration sets, defaults and conditional support; and CParameterRange,
// one minimum and maximum.
#pragma once

#include "parameters/model/Labels.h"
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

class CParameterRange
{
public:
    CParameterRange();
    virtual ~CParameterRange();

    void CopyFrom(const CParameterRange& other);
    void Serialize(CArchive& archive);
    const CParameterValue& GetMinimum() const { return m_minimum; }
    const CParameterValue& GetMaximum() const { return m_maximum; }
    // The limits scaled by the factor and offset, snapped to the unit's grid.
    int GetLimits(double a, double b, uint32_t decimals, double* minimum, double* maximum) const;

private:
    CParameterValue m_minimum;
    CParameterValue m_maximum;
};

class CParameterAllowedValues : public CParameterDependencies
{
public:
    CParameterAllowedValues();
    ~CParameterAllowedValues() override;
    int Update() override;

    void Reset();
    void CopyFrom(const CParameterAllowedValues& other);
    void Serialize(CArchive& archive);
    int SetAttributes(const CStdStr& uniqueID, const CStdStr& varDeclarationIDRef,
                      const CParameterConditionalSupport* conditionalSupport, const CStdStr& conditionalSupportIDRef);
    int SetDataType(const CParameterDataType* dataType);
    int AddConfigurationSet(const CParameterConfigurationSet& set);
    const CParameterRange* FindActiveRange() const;
    const CParameterDefaultConfiguration* FindDefaultConfiguration() const;
    const CParameterDefaultCondition* FindDefaultCondition() const;
    int CollectAllowedScaledValues(double a, double b, std::vector<double>* values) const;
    int CollectAllowedValueTexts(double a, double b, uint32_t decimals, std::vector<CStdStr>* texts, int format) const;

private:
    CStdStr m_uniqueID;
    CStdStr m_varDeclarationIDRef;
    std::vector<std::unique_ptr<CParameterValue>> m_values;
    std::vector<std::unique_ptr<CParameterRange>> m_ranges;
    std::vector<std::unique_ptr<CParameterConfigurationSet>> m_configurationSets;
    std::unique_ptr<CParameterConditionalSupport> m_conditionalSupport;
    CStdStr m_conditionalSupportIDRef;
};
