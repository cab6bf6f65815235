// Preset: a catalogue parameter whose initial value is not zero. The value is written in the
// width of the parameter's fixed-size type, so a table states only the number.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/command/ParameterBase.h"

#include <cstdint>

constexpr SParameterDefinition Preset(int index, const char* name, int type, uint64_t value)
{
    uint32_t size = 0;
    switch (type)
    {
    case ParameterType::Int8:
    case ParameterType::UInt8: size = 1; break;
    case ParameterType::Int16:
    case ParameterType::UInt16: size = 2; break;
    case ParameterType::Bool:
    case ParameterType::Int32:
    case ParameterType::UInt32:
    case ParameterType::Float: size = 4; break;
    case ParameterType::Int64:
    case ParameterType::UInt64: size = 8; break;
    default:
        // Only fixed-size types take a preset; in a constant table this stops the build.
        throw "a preset needs a fixed-size type";
    }
    return {.index = index, .name = name, .type = type, .defaultSize = size, .defaultValue = value};
}
