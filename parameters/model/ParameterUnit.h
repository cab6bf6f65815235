// CParameterUnit: a unit a parameter is shown in (multiplier, offset, decimal places, label),
// possibly only under a configuration or a conditional support, or only for one structure member;
// CParameterPhysicalQuantity, the units of one quantity; CConfiguration, the values other
// parameters must have for a unit to apply.
#pragma once

#include "parameters/model/Labels.h"
#include "parameters/model/ParameterDependencies.h"

#include <memory>
#include <vector>

class CArchive;
class CParameterConditionalSupport;
class CParameterDictionary;
class CParameterEntry;

class CConfiguration
{
public:
    CConfiguration();
    virtual ~CConfiguration();

    int SetAttributes(const CStdStr& uniqueID, const CStdStr& label, const CStdStr& description);
    CConfiguration* Clone() const;
    void Serialize(CArchive& archive);
    int ResolveReferences(CParameterDictionary& dictionary, CParameterDependencies* dependent);

private:
    CStdStr m_uniqueID;
    int32_t m_active = 0;
    CLabels m_labels;
};

class CParameterUnit : public CParameterDependencies
{
public:
    CParameterUnit();
    ~CParameterUnit() override;
    int Update() override;
    virtual CParameterUnit* Clone() const;

    void Reset();
    int SetAttributes(const CStdStr& uniqueID, const CStdStr& varDeclarationIDRef, const CLabels& labels,
                      const CStdStr& multiplier, const CStdStr& decimalPlaces, const CStdStr& offset,
                      const CStdStr& roundingIncrement, const CParameterConditionalSupport* conditionalSupport,
                      const CStdStr& conditionalSupportIDRef);
    void CopyFrom(const CParameterUnit& other);
    void Serialize(CArchive& archive);
    int IsSupported(const CStdStr& name, int reevaluate);
    int IsConfigurationActive(const CStdStr& name, int reevaluate);
    int AppliesTo(const CStdStr& name, int reevaluate);
    int Applies(int reevaluate);
    int Refresh();

private:
    CParameterEntry* m_owner = nullptr;  // not owned, never copied or archived
    CStdStr m_uniqueID;
    CStdStr m_varDeclarationIDRef;
    CLabels m_labels;
    double m_multiplier = 1.0;
    double m_offset = 0.0;
    int32_t m_decimalPlaces = 0;
    double m_roundingIncrement = 0.0;
    int32_t m_changed = 0;
    std::unique_ptr<CConfiguration> m_configuration;
    std::unique_ptr<CParameterConditionalSupport> m_conditionalSupport;
    CStdStr m_conditionalSupportIDRef;
};

class CParameterPhysicalQuantity
{
public:
    CParameterPhysicalQuantity();
    virtual ~CParameterPhysicalQuantity();
    virtual CParameterPhysicalQuantity* Clone() const;

    int SetType(const CStdStr& type);
    void CopyFrom(const CParameterPhysicalQuantity& other);

private:
    CStdStr m_uniqueID;
    int32_t m_type = 0;
    CLabels m_labels;
    std::vector<std::unique_ptr<CParameterUnit>> m_units;
};
