// Reading a command's parameters and writing its return values, as the EtherCAT gateways' handlers do.
#pragma once

#include "core/command/CommandRoot.h"

#include <cstdint>
#include <vector>

namespace EtherCatCommandFields
{
// The fixed-size parameter at index; zero where the command holds fewer bytes.
template <class T>
T Input(const CCommandRoot& command, int index)
{
    T value{};
    command.GetParameterData(index, &value, sizeof(value));
    return value;
}

// All bytes of the parameter at index.
std::vector<uint8_t> InputBytes(const CCommandRoot& command, int index);

template <class T>
void Return(CCommandRoot& command, int index, T value)
{
    command.SetReturnParameterData(index, &value, sizeof(value));
}
}
