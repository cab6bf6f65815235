/*
 * Copies a parameter into a vector sized by the command itself; an empty parameter gives an empty
 * vector.
 */
#include "device_gateways/ethercat/EtherCatCommandFields.h"

namespace EtherCatCommandFields
{
std::vector<uint8_t> InputBytes(const CCommandRoot& command, int index)
{
    std::vector<uint8_t> bytes(command.GetParameterLength(index));
    if (!bytes.empty())
    {
        command.GetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}
}
