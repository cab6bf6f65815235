// What the scripted DCS layers of the family tests read from and write into a device command:
// inputs and returns by index, little-endian values, the command's result.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/error/ErrorInfo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ScriptedDcs
{
// The transfer codes the scripted layers answer with: a toggle bit that did not alternate, a
// segment without an open transfer, and a write whose bytes do not make the size announced.
constexpr uint32_t kToggleError = 0x05030000;
constexpr uint32_t kNoTransfer = 0x05040001;
constexpr uint32_t kLengthMismatch = 0x06070010;

// An object's key in the scripted dictionaries: index and subindex.
inline uint32_t Key(uint16_t index, uint8_t subIndex)
{
    return (static_cast<uint32_t>(index) << 8) | subIndex;
}

template <class TValue>
TValue Input(const CCommandRoot& command, int index)
{
    TValue value{};
    command.GetParameterData(index, &value, sizeof(value));
    return value;
}

inline std::vector<uint8_t> InputBytes(const CCommandRoot& command, int index)
{
    std::vector<uint8_t> bytes(command.GetParameterLength(index));
    if (!bytes.empty())
    {
        command.GetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}

template <class TValue>
void Return(CCommandRoot& command, int index, TValue value)
{
    command.SetReturnParameterData(index, &value, sizeof(value));
}

inline void ReturnBytes(CCommandRoot& command, int index, const uint8_t* data, size_t size)
{
    command.SetReturnParameterData(index, size != 0 ? data : nullptr, static_cast<uint32_t>(size));
}

inline uint32_t LittleEndian(const std::vector<uint8_t>& bytes)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data(), std::min<size_t>(bytes.size(), sizeof(value)));
    return value;
}

// The command ends as ok says, with code in its error info when it failed.
inline bool Answer(CCommandRoot& command, bool ok, uint32_t code)
{
    CErrorInfo errorInfo;
    if (!ok)
    {
        errorInfo.SetError(code);
    }
    command.SetResult(ok, &errorInfo);
    return ok;
}
}
