/*
 * Prepares an ESC register access from a command and writes its outcome back. The caller makes the
 * buffer, picks the datagram code, runs the access and then returns the result, with the same
 * write flag throughout, as it decides both what is sent and whether bytes are handed back.
 */
#include "device_gateways/ethercat/EtherCatEscRegisterAccess.h"

#include "device_gateways/ethercat/EtherCatCommandFields.h"
#include "device_gateways/ethercat/EtherCatInitCommand.h"

#include <algorithm>

namespace
{
constexpr uint8_t kFiller = 0xBA;
}

namespace EtherCatEscRegisterAccess
{
std::vector<uint8_t> Buffer(const CCommandRoot& command, uint16_t length, bool write)
{
    std::vector<uint8_t> buffer(length, kFiller);
    if (write)
    {
        const std::vector<uint8_t> given = EtherCatCommandFields::InputBytes(command, 2);
        // With length 4, the data 01 02 goes out as 01 02 00 00, and six bytes are cut to the
        // first four.
        std::fill(std::copy_n(given.begin(), std::min<size_t>(given.size(), length), buffer.begin()), buffer.end(),
                  0);
    }
    return buffer;
}

uint8_t DatagramCode(bool byStation, bool write)
{
    return byStation ? (write ? EtherCatInitCommand::kFpwr : EtherCatInitCommand::kFprd)
                     : (write ? EtherCatInitCommand::kApwr : EtherCatInitCommand::kAprd);
}

void ReturnResult(CCommandRoot& command, bool ok, const CErrorInfo& errorInfo, uint16_t answered,
                  const std::vector<uint8_t>& buffer, bool write)
{
    command.SetResult(ok ? 1 : 0, &errorInfo);
    EtherCatCommandFields::Return<uint32_t>(command, 0, errorInfo.GetErrorCode());
    EtherCatCommandFields::Return<uint16_t>(command, 1, ok ? answered : uint16_t{0});
    if (!write)
    {
        command.SetReturnParameterData(2, buffer.data(), ok ? static_cast<uint32_t>(buffer.size()) : 0);
    }
}
}
