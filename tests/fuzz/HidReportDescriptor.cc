// Fuzz target: the HID report descriptor of a device. Beside no crash: a refused descriptor leaves
// no lengths; the answer does not change when asked again; an accepted descriptor has every
// collection closed, so one more End Collection, or a Collection left open after it, is refused.
#include "drivers/handles/HidReportDescriptor.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <vector>

namespace
{
bool SameLengths(const SHidReportLengths& first, const SHidReportLengths& second)
{
    return first.inputLength == second.inputLength && first.outputLength == second.outputLength &&
           first.featureLength == second.featureLength && first.numbered == second.numbered;
}

bool ParsedWith(const uint8_t* data, size_t size, std::vector<uint8_t> tail)
{
    std::vector<uint8_t> descriptor(data, data + size);
    descriptor.insert(descriptor.end(), tail.begin(), tail.end());
    SHidReportLengths lengths;
    return ParseHidReportDescriptor(descriptor.data(), descriptor.size(), lengths);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SHidReportLengths lengths;
    const bool parsed = ParseHidReportDescriptor(data, size, lengths);
    FuzzCheck(parsed || SameLengths(lengths, SHidReportLengths()), "a refused descriptor leaves no lengths");
    SHidReportLengths again;
    FuzzCheck(ParseHidReportDescriptor(data, size, again) == parsed && SameLengths(lengths, again),
              "the same descriptor gives the same answer");
    if (parsed)
    {
        FuzzCheck(!ParsedWith(data, size, {0xC0}), "an End Collection after the last one is refused");
        FuzzCheck(!ParsedWith(data, size, {0xA1, 0x00}), "a Collection left open is refused");
    }
    return 0;
}
