// Small builders of data types and values for the parameter model tests.
#pragma once

#include "core/archive/Archive.h"
#include "parameters/model/ParameterArrayDataType.h"
#include "parameters/model/ParameterEnumDataType.h"
#include "parameters/model/ParameterStructDataType.h"
#include "parameters/model/ParameterValue.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace ParameterTest
{
// A simple type by its IEC or CANopen name; a size record for strings and domains.
inline CParameterSimpleDataType Simple(const char* name, const char* unit = nullptr, uint32_t count = 0)
{
    CParameterSimpleDataType type;
    type.SetTypeName(name);
    if (unit != nullptr)
    {
        type.SetSize(unit, count);
    }
    return type;
}

inline CParameterStructDataType Structure(std::initializer_list<std::pair<const char*, CParameterSimpleDataType>> members)
{
    CParameterStructDataType type;
    type.SetUniqueID("S");
    for (const auto& [name, memberType] : members)
    {
        type.AddVariable(name, &memberType, "", CLabels(), "");
    }
    return type;
}

inline CLabels English(const char* text)
{
    CLabels labels;
    labels.SetLabel("en", text, 0);
    return labels;
}

// A literal value of the type parsed from the text (SetValueEntry, then SetDataType).
inline bool Typed(CParameterValue& value, const CParameterDataType& type, const char* text, const char* encoding = "",
                  const char* multiplier = "1", const char* offset = "0")
{
    value.SetValueEntry(text, encoding, nullptr, nullptr, multiplier, offset);
    return value.SetDataType(&type) != 0;
}

inline std::vector<uint8_t> Bytes(const CParameterValue& value)
{
    return std::vector<uint8_t>(value.GetData(), value.GetData() + value.GetDataSize());
}

template <class TObject>
std::vector<uint8_t> Stored(TObject& object)
{
    CArchive archive;
    object.Serialize(archive);
    return archive.GetData();
}

template <class TObject>
void Load(TObject& object, const std::vector<uint8_t>& bytes)
{
    CArchive archive(bytes);
    object.Serialize(archive);
}
}
