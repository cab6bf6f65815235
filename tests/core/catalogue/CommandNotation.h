// A command's parameters written as one line of text, so that catalogue tests compare a whole
// definition with one transcribed by hand: "index name:Type" per parameter, then "[count]" for an
// element count other than 1, "=value" for an initial value other than zero (a number for the
// fixed-size types, the bytes in hexadecimal for the variable-length ones), " hidden" for
// Visible 0, " readonly" for an input with Editable 0 and " editable" for a return parameter
// with Editable 1. A parameter whose index differs from its position says " at position n".
#pragma once

#include "core/command/CommandRoot.h"
#include "core/command/ParameterBase.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace commandtest
{
inline std::string TypeName(int type)
{
    switch (type)
    {
    case ParameterType::Bool: return "Bool";
    case ParameterType::Int8: return "Int8";
    case ParameterType::Int16: return "Int16";
    case ParameterType::Int32: return "Int32";
    case ParameterType::UInt8: return "UInt8";
    case ParameterType::UInt16: return "UInt16";
    case ParameterType::UInt32: return "UInt32";
    case ParameterType::Float: return "Float";
    case ParameterType::String: return "String";
    case ParameterType::Void: return "Void";
    case ParameterType::Int64: return "Int64";
    case ParameterType::UInt64: return "UInt64";
    default: return "type" + std::to_string(type);
    }
}

// Index, name, type, position, element count and value: what every notation of a parameter shares.
inline std::string DescribeDefinition(const CParameterBase& parameter, size_t position)
{
    std::string text = std::to_string(parameter.GetIndex()) + " " + std::string(parameter.GetName()) + ":" +
                       TypeName(parameter.GetType());
    if (parameter.GetIndex() != static_cast<int>(position))
    {
        text += " at position " + std::to_string(position);
    }
    if (parameter.GetElementCount() != 1)
    {
        text += "[" + std::to_string(parameter.GetElementCount()) + "]";
    }
    const uint8_t* value = parameter.GetValueData();
    const uint32_t length = parameter.GetValueLength();
    const int type = parameter.GetType();
    if (type == ParameterType::String || type == ParameterType::Void)
    {
        if (length != 0)
        {
            text += "=";
            static const char kDigits[] = "0123456789ABCDEF";
            for (uint32_t i = 0; i < length; ++i)
            {
                text += kDigits[value[i] >> 4];
                text += kDigits[value[i] & 0xF];
            }
        }
    }
    else
    {
        if (length != CParameterBase::GetTypeSize(type) * parameter.GetElementCount())
        {
            text += " of " + std::to_string(length) + " bytes";
        }
        uint64_t number = 0;
        for (uint32_t i = 0; i < length && i < 8; ++i)
        {
            number |= static_cast<uint64_t>(value[i]) << (8 * i);
        }
        if (number != 0)
        {
            text += "=" + std::to_string(number);
        }
    }
    return text;
}

inline std::string Describe(const CParameterBase& parameter, size_t position, bool isReturn)
{
    std::string text = DescribeDefinition(parameter, position);
    if (parameter.GetVisible() == 0)
    {
        text += " hidden";
    }
    if (!isReturn && parameter.GetEditable() == 0)
    {
        text += " readonly";
    }
    if (isReturn && parameter.GetEditable() != 0)
    {
        text += " editable";
    }
    return text;
}

// The inputs or the returns of a command, each described by the given notation.
template <typename TDescribe>
std::string DescribeParameters(const CCommandRoot& command, bool returns, TDescribe describe)
{
    const CParameterInfo& info = *command.GetParameterInfo();
    const size_t count = returns ? info.GetReturnParameterCount() : info.GetParameterCount();
    std::string text;
    for (size_t position = 0; position < count; ++position)
    {
        const CParameterBase& parameter =
            returns ? static_cast<const CParameterBase&>(*info.GetReturnParameter(position))
                    : static_cast<const CParameterBase&>(*info.GetParameter(position));
        text += (position == 0 ? "" : ", ") + describe(parameter, position, returns);
    }
    return text;
}

inline std::string DescribeInputs(const CCommandRoot& command)
{
    return DescribeParameters(command, false, Describe);
}

inline std::string DescribeReturns(const CCommandRoot& command)
{
    return DescribeParameters(command, true, Describe);
}
} // namespace commandtest
