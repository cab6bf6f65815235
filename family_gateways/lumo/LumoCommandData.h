// How the Lumo and Lumo2 handlers read the inputs of a KMX command and write its returns.
#pragma once

#include "core/command/CommandRoot.h"
#include "family_gateways/DriveHandlersBase.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace LumoCommandData
{
// Input `index` as an unsigned value of its own width; 0 when absent.
inline uint64_t Input(const CCommandRoot& command, int index)
{
    return CDriveHandlersBase::Input(command, index);
}

// Return `index` set to the low bytes of the value, in the return's own width.
inline void SetReturn(CCommandRoot& command, int index, uint64_t value)
{
    CDriveHandlersBase::SetReturn(command, index, value);
}

// A zero-filled buffer of the size; false when the memory cannot be had.
inline bool MakeBuffer(std::vector<uint8_t>& buffer, uint32_t size)
{
    try
    {
        buffer.assign(size, 0);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

// `size` bytes of input `index` (at most what it holds), zero-filled to the size; false when the
// memory cannot be had.
inline bool InputBytes(const CCommandRoot& command, int index, uint32_t size, std::vector<uint8_t>* bytes)
{
    if (!MakeBuffer(*bytes, size))
    {
        return false;
    }
    if (size != 0)
    {
        command.GetParameterData(index, bytes->data(), std::min(size, command.GetParameterLength(index)));
    }
    return true;
}

// The same for a size that is small by construction (a CAN or LSS frame).
inline std::vector<uint8_t> InputBytes(const CCommandRoot& command, int index, uint32_t size)
{
    std::vector<uint8_t> bytes;
    InputBytes(command, index, size, &bytes);
    return bytes;
}

inline void SetReturnBytes(CCommandRoot& command, int index, const std::vector<uint8_t>& bytes)
{
    command.SetReturnParameterData(index, bytes.empty() ? nullptr : bytes.data(),
                                   static_cast<uint32_t>(bytes.size()));
}
}
