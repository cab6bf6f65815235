// The little-endian fields of the serial device gateways' requests and answers, and the inputs and
// returns of device commands read and written by index.
#pragma once

#include "core/command/CommandRoot.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace SerialGatewayFields
{
inline uint32_t ReadLe(const uint8_t* bytes, size_t size)
{
    uint32_t value = 0;
    for (size_t position = 0; position < size; ++position)
    {
        value |= static_cast<uint32_t>(bytes[position]) << (8 * position);
    }
    return value;
}

inline void AppendLe(std::vector<uint8_t>& bytes, uint32_t value, size_t size)
{
    for (size_t position = 0; position < size; ++position)
    {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * position)));
    }
}

// An input by index; a missing input reads as 0.
template <class TValue>
TValue GetInput(const CCommandRoot& command, int index)
{
    TValue value{};
    command.GetParameterData(index, &value, sizeof(value));
    return value;
}

// The whole stored value of an input.
inline std::vector<uint8_t> GetInputBytes(const CCommandRoot& command, int index)
{
    std::vector<uint8_t> bytes(command.GetParameterLength(index));
    if (!bytes.empty())
    {
        command.GetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}

// The first count bytes of an input, zero-filled where the stored value is shorter.
inline std::vector<uint8_t> GetInputBytes(const CCommandRoot& command, int index, size_t count)
{
    std::vector<uint8_t> bytes = GetInputBytes(command, index);
    bytes.resize(count, 0);
    return bytes;
}

// The bit when bit 0 of a Bool input is set, else 0.
inline uint8_t FlagBit(const CCommandRoot& command, int index, uint8_t bit)
{
    return (GetInput<uint32_t>(command, index) & 1) != 0 ? bit : 0;
}

template <class TValue>
void SetReturn(CCommandRoot& command, int index, TValue value)
{
    command.SetReturnParameterData(index, &value, sizeof(value));
}

inline void SetReturnBytes(CCommandRoot& command, int index, const uint8_t* bytes, size_t size)
{
    command.SetReturnParameterData(index, size != 0 ? bytes : nullptr, static_cast<uint32_t>(size));
}

inline void SetReturnBytes(CCommandRoot& command, int index, const std::vector<uint8_t>& bytes)
{
    SetReturnBytes(command, index, bytes.data(), bytes.size());
}
}
