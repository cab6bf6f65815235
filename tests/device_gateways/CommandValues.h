// For tests that run device commands: inputs set and returns, error code and error producer read
// back by index.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/error/ErrorInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

template <class TValue> void SetInput(CCommandRoot& command, int index, TValue value)
{
    ASSERT_TRUE(command.SetParameterData(index, &value, sizeof(value))) << index;
}

inline void SetInputBytes(CCommandRoot& command, int index, const std::vector<uint8_t>& bytes)
{
    ASSERT_TRUE(command.SetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()))) << index;
}

inline std::vector<uint8_t> ReturnedBytes(const CCommandRoot& command, int index)
{
    std::vector<uint8_t> bytes(command.GetReturnParameterLength(index));
    if (!bytes.empty())
    {
        command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}

// A return of up to four bytes as a number.
inline uint32_t ReturnedNumber(const CCommandRoot& command, int index)
{
    uint32_t value = 0;
    command.GetReturnParameterData(index, &value, std::min<uint32_t>(4, command.GetReturnParameterLength(index)));
    return value;
}

inline uint32_t ErrorCodeOf(const CCommandRoot& command)
{
    uint32_t code = 0;
    command.GetErrorCode(&code);
    return code;
}

// The name of the error's producer; empty when the error has none.
inline CStdStr ErrorProducerOf(const CCommandRoot& command)
{
    CErrorInfo errorInfo;
    command.GetErrorInfo(&errorInfo);
    return errorInfo.GetProducer() != nullptr ? errorInfo.GetProducer()->GetProducerName() : CStdStr();
}
