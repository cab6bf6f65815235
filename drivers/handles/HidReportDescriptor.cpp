#include "drivers/handles/HidReportDescriptor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace
{
constexpr uint8_t kLongItem = 0xFE;
enum EItemType : uint8_t
{
    kMain = 0,
    kGlobal = 1,
};
enum EMainTag : uint8_t
{
    kInput = 0x8,
    kOutput = 0x9,
    kFeature = 0xB,
};
enum EGlobalTag : uint8_t
{
    kReportSize = 0x7,
    kReportId = 0x8,
    kReportCount = 0x9,
    kPush = 0xA,
    kPop = 0xB,
};

struct SGlobals
{
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint32_t reportId = 0;
};

// The longest report of one kind in bytes with its id byte; 0 without any; false beyond 16 bits.
bool LengthOf(const std::map<uint32_t, uint64_t>& bits, uint16_t& length)
{
    uint64_t longest = 0;
    for (const auto& [reportId, reportBits] : bits)
    {
        longest = std::max(longest, (reportBits + 7) / 8 + 1);
    }
    if (longest > 0xFFFF)
    {
        return false;
    }
    length = static_cast<uint16_t>(longest);
    return true;
}
} // namespace

bool ParseHidReportDescriptor(const uint8_t* descriptor, size_t size, SHidReportLengths& lengths)
{
    lengths = SHidReportLengths();
    if (descriptor == nullptr || size == 0)
    {
        return false;
    }
    SGlobals globals;
    std::vector<SGlobals> stack;
    std::map<uint32_t, uint64_t> bits[3];
    size_t position = 0;
    while (position < size)
    {
        const uint8_t prefix = descriptor[position];
        if (prefix == kLongItem)
        {
            if (position + 2 >= size)
            {
                return false;
            }
            position += 3 + descriptor[position + 1];
            if (position > size)
            {
                return false;
            }
            continue;
        }
        const size_t dataSize = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (position + 1 + dataSize > size)
        {
            return false;
        }
        uint32_t value = 0;
        for (size_t i = 0; i < dataSize; ++i)
        {
            value |= static_cast<uint32_t>(descriptor[position + 1 + i]) << (8 * i);
        }
        const uint8_t type = (prefix >> 2) & 3;
        const uint8_t tag = prefix >> 4;
        if (type == kGlobal)
        {
            switch (tag)
            {
            case kReportSize:
                globals.reportSize = value;
                break;
            case kReportCount:
                globals.reportCount = value;
                break;
            case kReportId:
                globals.reportId = value;
                lengths.numbered = true;
                break;
            case kPush:
                stack.push_back(globals);
                break;
            case kPop:
                if (!stack.empty())
                {
                    globals = stack.back();
                    stack.pop_back();
                }
                break;
            default:
                break;
            }
        }
        else if (type == kMain && (tag == kInput || tag == kOutput || tag == kFeature))
        {
            const int kind = tag == kInput ? 0 : (tag == kOutput ? 1 : 2);
            bits[kind][globals.reportId] += static_cast<uint64_t>(globals.reportSize) * globals.reportCount;
        }
        position += 1 + dataSize;
    }
    return LengthOf(bits[0], lengths.inputLength) && LengthOf(bits[1], lengths.outputLength) &&
           LengthOf(bits[2], lengths.featureLength);
}
