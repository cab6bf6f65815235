// CParameterUnit: a unit a parameter is shown in (multiplier, offset, decimal places, label),
// possibly only under a configuration or a conditional support, or only for one structure member;
// CParameterPhysicalQuantity, the units of one quantity; CConfiguration, the values other
// parameters must have for a unit to apply.
#pragma once

#include "parameters/model/Labels.h"
#include "parameters/model/ParameterConfigurationSet.h"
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

    // The texts are kept for the current language only when it is empty, "en" or "en-TT".
    int SetAttributes(const CStdStr& uniqueID, const CStdStr& label, const CStdStr& description);
    CConfiguration* Clone() const;
    void CopyFrom(const CConfiguration& other);
    void Serialize(CArchive& archive);
    // Resolves every configuration value's reference (and a value that is itself a reference)
    // with the dependent; 0 when one stayed unresolved, all are processed.
    int ResolveReferences(CParameterDictionary& dictionary, CParameterDependencies* dependent);
    // Every configuration value matches the current value of the parameter it names.
    int Evaluate();

    int IsActive() const { return m_active; }
    void SetActive(int active) { m_active = active; }
    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    const CLabels& GetLabels() const { return m_labels; }
    std::vector<std::unique_ptr<CConfigurationValue>>& Values() { return m_values; }

private:
    CStdStr m_uniqueID;
    int32_t m_active = 0;
    CLabels m_labels;
    std::vector<std::unique_ptr<CConfigurationValue>> m_values;
};

class CParameterUnit : public CParameterDependencies
{
public:
    CParameterUnit();
    ~CParameterUnit() override;
    // Refresh; 1.
    int Update() override;
    virtual CParameterUnit* Clone() const;

    void Reset();
    int SetAttributes(const CStdStr& uniqueID, const CStdStr& varDeclarationIDRef, const CLabels& labels,
                      const CStdStr& multiplier, const CStdStr& decimalPlaces, const CStdStr& offset,
                      const CStdStr& roundingIncrement, const CParameterConditionalSupport* conditionalSupport,
                      const CStdStr& conditionalSupportIDRef);
    // Every field but the owner and the changed flag; deep copies of configuration and support.
    void CopyFrom(const CParameterUnit& other);
    void Serialize(CArchive& archive);
    int IsSupported(const CStdStr& name, int reevaluate);
    int IsConfigurationActive(const CStdStr& name, int reevaluate);
    int AppliesTo(const CStdStr& name, int reevaluate);
    int Applies(int reevaluate);
    // Works out again whether the unit applies; on a flip it is marked changed, the owner's value
    // is converted (whole-value units) and the observers are told.
    int Refresh();
    void SetConfiguration(const CConfiguration* configuration);

    void SetOwner(CParameterEntry* owner) { m_owner = owner; }
    CParameterEntry* GetOwner() const { return m_owner; }
    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    const CStdStr& GetVarDeclarationIDRef() const { return m_varDeclarationIDRef; }
    const CLabels& GetLabels() const { return m_labels; }
    double GetMultiplier() const { return m_multiplier; }
    double GetOffset() const { return m_offset; }
    int32_t GetDecimalPlaces() const { return m_decimalPlaces; }
    double GetRoundingIncrement() const { return m_roundingIncrement; }
    int IsChanged() const { return m_changed; }
    void ClearChanged() { m_changed = 0; }
    CConfiguration* GetConfiguration() const { return m_configuration.get(); }
    CParameterConditionalSupport* GetConditionalSupport() const { return m_conditionalSupport.get(); }
    const CStdStr& GetConditionalSupportIDRef() const { return m_conditionalSupportIDRef; }
    // A copy of the support (none for null) replaces the unit's own.
    void SetConditionalSupport(const CParameterConditionalSupport* support);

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

    // "Current" 1, "Torque" 2, "Acceleration" 3, "Velocity" 4, "Position" 5, exactly; else 0.
    int SetType(const CStdStr& type);
    void CopyFrom(const CParameterPhysicalQuantity& other);
    int32_t GetType() const { return m_type; }
    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    CLabels& GetLabels() { return m_labels; }
    std::vector<std::unique_ptr<CParameterUnit>>& Units() { return m_units; }

private:
    CStdStr m_uniqueID;
    int32_t m_type = 0;
    CLabels m_labels;
    std::vector<std::unique_ptr<CParameterUnit>> m_units;
};
