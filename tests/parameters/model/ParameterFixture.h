// Builders of parameter attributes for the model tests, and the fixture dictionary: a mode
// enumeration, a unit selector, a gain whose allowed values, default configuration and units
// follow both, a structure of two BIT4 members, a BOOLEAN supported only in one mode, and an entry
// whose value stands for the gain's.
//
//   Mode     0x2000  enumeration (USINT): 0 Velocity, 1 Position                      value 0
//   UnitSel  0x2001  USINT                                                            value 0
//   Gain     0x2002  enumeration (UDINT) of 2, 4, 2000, 4000                          value 2000
//                    allowed: Mode = 0 -> {2000, 4000}, default 2000 (micrometres)
//                             Mode = 1 -> {2, 4},       default 4    (millimetres)
//                    units:   "mm" x0.001 while Mode = 0; "mm" x1 while Mode = 1 and UnitSel = 0
//   Flags    0x2003  structure of Low, High (BIT4 each)                               value 0x21
//   Brake    0x2004  BOOLEAN, supported while Mode = 1                                value 0
//   Mirror   0x2005  UDINT, its value stands for Gain's
#pragma once

#include "parameters/model/ParameterAllowedValues.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/ParameterConfigurationSet.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterEntryObserver.h"
#include "parameters/model/ParameterUnit.h"
#include "tests/parameters/model/ParameterTestTypes.h"

#include <memory>
#include <vector>

namespace ParameterFixture
{
inline CParameterValue Literal(const char* text)
{
    CParameterValue value;
    value.SetValueEntry(text, "", nullptr, nullptr, "1", "0");
    return value;
}

inline CParameterValue Typed(const CParameterDataType& type, const char* text)
{
    CParameterValue value = Literal(text);
    value.SetDataType(&type);
    return value;
}

inline CParameterEnumDataType Enumeration(const char* uniqueID, const char* base,
                                          std::initializer_list<std::pair<const char*, const char*>> entries)
{
    CParameterEnumDataType type;
    type.SetUniqueID(uniqueID);
    type.GetBaseType().SetTypeName(base);
    for (const auto& [name, text] : entries)
    {
        type.AddEnumEntry(name, Literal(text), ParameterTest::English(name));
    }
    return type;
}

// A condition on the parameter named uniqueID: operator and values.
inline std::unique_ptr<CParameterCondition> Condition(const char* uniqueID, const char* operatorText,
                                                      std::initializer_list<const char*> values,
                                                      const char* member = "")
{
    auto condition = std::make_unique<CParameterCondition>();
    condition->GetReference().SetIds(uniqueID, member);
    for (const char* text : values)
    {
        condition->AddValue(operatorText, Literal(text));
    }
    return condition;
}

// A support with one case of the conditions.
inline std::unique_ptr<CParameterConditionalSupport> Support(
    const char* uniqueID, std::vector<std::unique_ptr<CParameterCondition>> conditions)
{
    auto support = std::make_unique<CParameterConditionalSupport>();
    support->SetUniqueID(uniqueID);
    auto supportCase = std::make_unique<CParameterConditionalSupportCase>();
    for (auto& condition : conditions)
    {
        supportCase->Conditions().push_back(std::move(condition));
    }
    support->Cases().push_back(std::move(supportCase));
    return support;
}

inline std::unique_ptr<CParameterDefaultCondition> DefaultCondition(const char* uniqueID, const char* text)
{
    auto condition = std::make_unique<CParameterDefaultCondition>();
    condition->GetReference().SetIds(uniqueID, "");
    const CParameterValue value = Literal(text);
    condition->SetValue(&value);
    return condition;
}

// A configuration in force while the condition holds whose nested configuration lets the
// parameter itself take the values; the default configuration gives it defaultText.
inline std::unique_ptr<CParameterConfiguration> Configuration(std::unique_ptr<CParameterCondition> when,
                                                              const char* self,
                                                              std::initializer_list<const char*> allowed,
                                                              const char* defaultText)
{
    auto configuration = std::make_unique<CParameterConfiguration>();
    configuration->Conditions().push_back(std::move(when));
    auto nested = std::make_unique<CParameterConfiguration>();
    nested->Conditions().push_back(Condition(self, "equal", allowed));
    configuration->Nested().push_back(std::move(nested));
    configuration->DefaultConfiguration() = std::make_unique<CParameterDefaultConfiguration>();
    configuration->DefaultConfiguration()->Conditions().push_back(DefaultCondition(self, defaultText));
    return configuration;
}

// A unit; the configuration values are (uniqueID, value) pairs that must all hold.
inline std::unique_ptr<CParameterUnit> Unit(const char* uniqueID, const char* multiplier,
                                           std::initializer_list<std::pair<const char*, const char*>> configuration = {},
                                           const char* decimals = "", const char* offset = "0")
{
    auto unit = std::make_unique<CParameterUnit>();
    unit->SetAttributes(uniqueID, "", ParameterTest::English(uniqueID), multiplier, decimals, offset, "0", nullptr, "");
    if (configuration.size() != 0)
    {
        CConfiguration record;
        record.SetAttributes(CStdStr(uniqueID) + "Config", "", "");
        for (const auto& [target, text] : configuration)
        {
            auto value = std::make_unique<CConfigurationValue>();
            value->GetReference().SetIds(target, "");
            const CParameterValue literal = Literal(text);
            value->SetValue(&literal);
            record.Values().push_back(std::move(value));
        }
        unit->SetConfiguration(&record);
    }
    return unit;
}

// An entry of the type holding the value text; the conditional support is optional.
inline std::unique_ptr<CParameterEntry> Entry(const char* uniqueID, uint16_t index, const CParameterDataType& type,
                                              const char* value, int32_t access = 4,
                                              const CParameterConditionalSupport* support = nullptr)
{
    auto entry = std::make_unique<CParameterEntry>();
    SParameterEntryAttributes attributes;
    attributes.uniqueID = uniqueID;
    attributes.index = index;
    attributes.dataType = &type;
    attributes.access = access;
    attributes.conditionalSupport = support;
    entry->SetAttributes(attributes);
    entry->GetValue().SetValueEntry(value, "", nullptr, nullptr, "1", "0");
    entry->GetValue().SetDataType(&type);
    return entry;
}

// Counts what an entry's observer is told.
class CCountingObserver : public IParameterEntryObserver
{
public:
    int OnValueChanged(CParameterEntry*) override { return ++valueChanges, 1; }
    int OnMemberValueChanged(CParameterEntry*, CParameterStructVariable*) override { return ++memberChanges, 1; }
    int OnUnitChanged(CParameterEntry*) override { return ++unitChanges, 1; }
    int OnMemberUnitChanged(CParameterEntry*, CParameterStructVariable*) override { return ++memberUnitChanges, 1; }
    int OnAdvised(CParameterEntry*) override { return ++advised, 1; }
    int OnMemberAdvised(CParameterStructVariable*) override { return ++memberAdvised, 1; }
    int OnUnadvised(CParameterEntry*) override { return ++unadvised, 1; }
    int OnMemberUnadvised(CParameterStructVariable*) override { return 1; }

    int valueChanges = 0;
    int memberChanges = 0;
    int unitChanges = 0;
    int memberUnitChanges = 0;
    int advised = 0;
    int memberAdvised = 0;
    int unadvised = 0;
};

inline void BuildDictionary(CParameterDictionary& dictionary)
{
    const CParameterEnumDataType modeType = Enumeration("ModeType", "USINT", {{"Velocity", "0"}, {"Position", "1"}});
    const CParameterSimpleDataType usint = ParameterTest::Simple("USINT");
    const CParameterEnumDataType gainType =
        Enumeration("GainType", "UDINT", {{"G2", "2"}, {"G4", "4"}, {"G2000", "2000"}, {"G4000", "4000"}});
    const CParameterStructDataType flagsType =
        ParameterTest::Structure({{"Low", ParameterTest::Simple("BIT4")}, {"High", ParameterTest::Simple("BIT4")}});
    const CParameterSimpleDataType boolean = ParameterTest::Simple("BOOLEAN");
    const CParameterSimpleDataType udint = ParameterTest::Simple("UDINT");

    dictionary.AddEntryCopy(Entry("Mode", 0x2000, modeType, "0").get());
    dictionary.AddEntryCopy(Entry("UnitSel", 0x2001, usint, "0").get());

    const auto gain = Entry("Gain", 0x2002, gainType, "2000");
    CParameterAllowedValues allowed;
    allowed.SetAttributes("GainAllowed", "", nullptr, "");
    CParameterConfigurationSet set;
    set.SetUniqueID("GainSet");
    set.Configurations().push_back(Configuration(Condition("Mode", "equal", {"0"}), "Gain", {"2000", "4000"}, "2000"));
    set.Configurations().push_back(Configuration(Condition("Mode", "equal", {"1"}), "Gain", {"2", "4"}, "4"));
    allowed.AddConfigurationSet(set);
    gain->AddAllowedValues(allowed);
    gain->AddUnit(*Unit("Micrometre", "0.001", {{"Mode", "0"}}));
    gain->AddUnit(*Unit("Millimetre", "1", {{"Mode", "1"}, {"UnitSel", "0"}}));
    dictionary.AddEntryCopy(gain.get());

    dictionary.AddEntryCopy(Entry("Flags", 0x2003, flagsType, "0x21").get());

    std::vector<std::unique_ptr<CParameterCondition>> conditions;
    conditions.push_back(Condition("Mode", "equal", {"1"}));
    const auto support = Support("BrakeSupport", std::move(conditions));
    dictionary.AddEntryCopy(Entry("Brake", 0x2004, boolean, "0", 4, support.get()).get());

    const auto mirror = Entry("Mirror", 0x2005, udint, "0");
    CParameterReference reference;
    reference.SetIds("Gain", "");
    mirror->GetValue().SetValueEntry("", "", &reference, nullptr, "1", "0");
    dictionary.AddEntryCopy(mirror.get());
}
}
