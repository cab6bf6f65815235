// Fuzz target: the read of any length of the object access road (expedited, and segmented with
// data in its initiate answer) against a device whose every answer comes from the input: the
// count it claims, the bytes it really carries, its complete size and last-segment flag, or a
// failure. Every read ends (the input runs out: the step fails); a read that succeeds counts only
// bytes that an answer put in the buffer, and never more than the buffer holds.
#include "core/error/ErrorInfo.h"
#include "core/gateway/Gateway.h"
#include "family_gateways/ObjectAccessRoad.h"
#include "tests/fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
constexpr uint32_t kFailed = 0x10000001;

class CInput
{
public:
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_position >= m_size; }
    uint8_t Byte() { return Empty() ? 0 : m_data[m_position++]; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

// The device: each answer puts the bytes it carries at the position asked, up to the room given,
// and marks them as sent.
struct SDevice
{
    CInput& input;
    std::vector<bool>& sent;
    const uint8_t* start;
    uint32_t carried = 0;

    // Copies the next run of the input into the buffer; false when the input has run out.
    bool Answer(uint8_t* position, uint32_t room, CErrorInfo* errorInfo)
    {
        if (input.Empty())
        {
            errorInfo->SetError(kFailed);
            return false;
        }
        carried = input.Byte() % 64;
        for (uint32_t offset = 0; offset < carried; ++offset)
        {
            const uint8_t byte = input.Byte();
            if (offset < room)
            {
                position[offset] = byte;
                sent[static_cast<size_t>(position - start) + offset] = true;
            }
        }
        return true;
    }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CInput input(data, size);
    const uint32_t length = input.Byte();
    const bool segmentedOnly = (input.Byte() & 1) != 0;
    std::vector<uint8_t> buffer(length, 0);
    std::vector<bool> sent(length, false);
    SDevice device{input, sent, buffer.data()};

    CObjectAccessRoad::SAnySizeRead steps;
    steps.ready = true;
    steps.expedited = [&](uint8_t* position, uint32_t room, CErrorInfo* errorInfo) {
        if (segmentedOnly)
        {
            errorInfo->SetError(0x10000023);
            return 0;
        }
        return device.Answer(position, room, errorInfo) ? 1 : 0;
    };
    steps.expeditedCarried = [&] { return device.carried; };
    steps.segmentedInstead = [](uint32_t code) { return code == 0x10000023; };
    steps.initiate = [&](uint8_t* position, uint32_t room, uint32_t* first, uint32_t* completeSize,
                         CErrorInfo* errorInfo) {
        *first = input.Byte() % 80;
        *completeSize = input.Byte() % 2 == 0 ? 0 : input.Byte();
        return device.Answer(position, room, errorInfo) ? 1 : 0;
    };
    steps.initiateCarried = [&] { return device.carried; };
    steps.segment = [&](uint8_t, bool* last, uint8_t* position, uint32_t room, uint32_t* count,
                        CErrorInfo* errorInfo) {
        const uint8_t header = input.Byte();
        *last = (header & 0x80) != 0;
        *count = header & 0x7F;
        return device.Answer(position, room, errorInfo) ? 1 : 0;
    };
    steps.segmentCarried = [&] { return device.carried; };
    steps.abort = [] { return true; };
    steps.segmentFailureEnded = [](uint32_t) { return false; };

    CGateway gateway;
    uint32_t bytesRead = 0xFFFFFFFF;
    CErrorInfo errorInfo;
    const int ok = CObjectAccessRoad::ReadAnySize(gateway, steps, buffer.data(), length, &bytesRead, &errorInfo);
    FuzzCheck(bytesRead <= length, "the count never exceeds the buffer");
    if (ok != 0)
    {
        FuzzCheck(std::all_of(sent.begin(), sent.begin() + bytesRead, [](bool byte) { return byte; }),
                  "a successful read counts only bytes the device sent");
    }
    return 0;
}
