// Parameter entries and dictionaries as the engine's tests build them: simple entries of a type
// named by its IEC name, with access, persistent flag and an optional unit.
#pragma once

#include "parameters/model/ParameterDataType.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterUnit.h"
#include "tests/parameters/model/ParameterTestTypes.h"

#include <cstdint>
#include <memory>

struct SParameterSpec
{
    uint16_t index = 0;
    uint8_t subIndex = 0;
    const char* typeName = "UINT";
    const char* value = "0";
    bool persistent = true;
    int32_t access = 4;
    const char* label = "";
    // A unit in force with this multiplier and label (none for null).
    const char* unitMultiplier = nullptr;
    const char* unitLabel = "";
};

inline std::unique_ptr<CParameterEntry> MakeParameterEntry(const SParameterSpec& spec)
{
    const CParameterSimpleDataType type = ParameterTest::Simple(spec.typeName);
    auto entry = std::make_unique<CParameterEntry>();
    SParameterEntryAttributes attributes;
    attributes.uniqueID.Format("P%04X_%u", spec.index, spec.subIndex);
    attributes.persistent = spec.persistent ? "true" : "false";
    attributes.index = spec.index;
    attributes.subIndex = spec.subIndex;
    attributes.labels = ParameterTest::English(spec.label);
    attributes.dataType = &type;
    attributes.access = spec.access;
    entry->SetAttributes(std::move(attributes));
    if (spec.unitMultiplier != nullptr)
    {
        CParameterUnit unit;
        unit.SetAttributes("Unit", "", ParameterTest::English(spec.unitLabel), spec.unitMultiplier, "", "0", "0",
                           nullptr, "");
        entry->AddUnit(unit);
        entry->FindActiveUnit();
    }
    entry->GetValue().SetValueEntry(spec.value, "", nullptr, nullptr, "1", "0");
    entry->GetValue().SetDataType(entry->GetDataType());
    return entry;
}

inline void AddParameters(CParameterDictionary& dictionary, std::initializer_list<SParameterSpec> specs)
{
    for (const SParameterSpec& spec : specs)
    {
        dictionary.AddEntry(MakeParameterEntry(spec));
    }
}
