// Fuzz target: the slave information EEPROM reader against a slave whose EEPROM image comes from
// the input (after a byte of fault flags: short register transfers, error bits in the status).
// The slave tells each transfer's count as it was: a read moves only bytes of the image and leaves
// the rest of the buffer holding a byte of its own, a short write is not taken. Every read ends; a
// category read that succeeds holds only bytes the slave sent (the rest of the buffer zero), a
// string read that succeeds a run of the image.
#include "core/error/ErrorInfo.h"
#include "core/gateway/Gateway.h"
#include "core/text/StdStr.h"
#include "family_gateways/SiiEeprom.h"
#include "tests/fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr uint16_t kControl = 0x0502;
constexpr uint16_t kData = 0x0508;
constexpr uint32_t kFailed = 0x10000001;

// What a read leaves in the part of the buffer that the slave did not send.
constexpr uint8_t kUnsent = 0xA5;

// The slave's ESC registers over the image: a read command latches the word address, the data
// register gives the image from there; bytes past the image are never sent. With short transfers
// every seventh access moves one byte less than asked, and says so.
struct SSlave
{
    std::vector<uint8_t> image;
    bool shortTransfers = false;
    bool errorBits = false;
    uint32_t wordAddress = 0;
    unsigned accesses = 0;
    // The buffer a category is read into, and which of its bytes the slave sent.
    const uint8_t* watched = nullptr;
    std::vector<bool> sent;

    int Write(uint16_t address, uint16_t length, const void* data, uint16_t* written, CErrorInfo* errorInfo)
    {
        ++accesses;
        (void)errorInfo;
        if (IsShort())
        {
            // Not taken whole, so not taken at all.
            *written = static_cast<uint16_t>(length - 1);
            return 1;
        }
        if (address == kControl && length == 6)
        {
            const auto* bytes = static_cast<const uint8_t*>(data);
            wordAddress = static_cast<uint32_t>(bytes[2]) | static_cast<uint32_t>(bytes[3]) << 8 |
                          static_cast<uint32_t>(bytes[4]) << 16 | static_cast<uint32_t>(bytes[5]) << 24;
        }
        *written = length;
        return 1;
    }

    int Read(uint16_t address, uint16_t length, void* buffer, uint16_t* lengthRead, CErrorInfo* errorInfo)
    {
        ++accesses;
        auto* target = static_cast<uint8_t*>(buffer);
        std::memset(target, kUnsent, length);
        if (address == kControl)
        {
            const uint16_t status = errorBits && accesses % 5 == 0 ? 0x0800 : 0;
            const auto count = static_cast<uint16_t>(std::min<size_t>(length, sizeof(status)));
            std::memcpy(buffer, &status, count);
            *lengthRead = count;
            return 1;
        }
        const size_t at = static_cast<size_t>(wordAddress) * 2;
        if (address != kData || at >= image.size())
        {
            errorInfo->SetError(kFailed);
            return 0;
        }
        auto count = static_cast<uint16_t>(std::min<size_t>(length, image.size() - at));
        if (count != 0 && IsShort())
        {
            --count;
        }
        std::memcpy(buffer, image.data() + at, count);
        for (size_t offset = 0; watched != nullptr && offset < count; ++offset)
        {
            if (target + offset >= watched && target + offset < watched + sent.size())
            {
                sent[static_cast<size_t>(target + offset - watched)] = true;
            }
        }
        *lengthRead = count;
        return 1;
    }

    // Whether this access is one of the short ones.
    bool IsShort() const { return shortTransfers && accesses % 7 == 0; }
};

// Whether the bytes stand in the image one after the other.
bool InImage(const std::vector<uint8_t>& image, const uint8_t* bytes, size_t count)
{
    return count == 0 || std::search(image.begin(), image.end(), bytes, bytes + count) != image.end();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    SSlave slave;
    slave.shortTransfers = (data[0] & 1) != 0;
    slave.errorBits = (data[0] & 2) != 0;
    slave.image.assign(data + 1, data + size);
    const CGateway gateway;
    const CSiiEeprom eeprom(
        gateway,
        [&](uint16_t address, uint16_t length, void* buffer, uint16_t* lengthRead, CErrorInfo* errorInfo) {
            return slave.Read(address, length, buffer, lengthRead, errorInfo);
        },
        [&](uint16_t address, uint16_t length, const void* bytes, uint16_t* written, CErrorInfo* errorInfo) {
            return slave.Write(address, length, bytes, written, errorInfo);
        },
        0);

    CErrorInfo errorInfo;
    uint8_t general[32] = {};
    slave.watched = general;
    slave.sent.assign(sizeof(general), false);
    if (eeprom.ReadCategory(30, general, sizeof(general), &errorInfo))
    {
        for (size_t position = 0; position < sizeof(general); ++position)
        {
            FuzzCheck(slave.sent[position] || general[position] == 0, "a category read holds only sent bytes");
        }
    }
    slave.watched = nullptr;
    for (uint8_t number = 1; number <= 3; ++number)
    {
        CStdStr text;
        CErrorInfo stringError;
        if (eeprom.ReadString(number, &text, &stringError))
        {
            FuzzCheck(InImage(slave.image, reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                      "a string read holds a run of the image");
        }
    }
    return 0;
}
