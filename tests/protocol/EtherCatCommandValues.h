// Reading and writing the parameters of EtherCAT protocol-stack commands in tests: inputs and
// returns by index as typed values or bytes (an input the command does not have fails the test),
// and the code of a command's result.
#pragma once

#include "core/command/CommandRoot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

template <class T>
void Set(CCommandRoot& command, int index, T value)
{
    EXPECT_TRUE(command.SetParameterData(index, &value, sizeof(value))) << index;
}

template <class T>
T Returned(const CCommandRoot& command, int index)
{
    T value{};
    command.GetReturnParameterData(index, &value, sizeof(value));
    return value;
}

inline std::vector<uint8_t> ReturnedBytes(const CCommandRoot& command, int index)
{
    std::vector<uint8_t> bytes(command.GetReturnParameterLength(index));
    command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

inline uint32_t ErrorCodeOf(const CCommandRoot& command)
{
    uint32_t code = 0;
    command.GetErrorCode(&code);
    return code;
}
