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
    kLocal = 2,
    kReserved = 3,
};
enum EMainTag : uint8_t
{
    kInput = 0x8,
    kOutput = 0x9,
    kCollection = 0xA,
    kFeature = 0xB,
    kEndCollection = 0xC,
};
enum EGlobalTag : uint8_t
{
    kReportSize = 0x7,
    kReportId = 0x8,
    kReportCount = 0x9,
    kPush = 0xA,
    kPop = 0xB,
    kFirstReservedGlobal = 0xC,
};
// Local tags 6 and from 0xB on are reserved.
constexpr uint8_t kReservedLocal = 0x6;
// Delimiter: 1 opens a set of alternative usages, 0 closes it.
constexpr uint8_t kDelimiter = 0xA;
constexpr uint8_t kFirstReservedLocal = 0xB;
constexpr uint32_t kMaxReportId = 0xFF;
// The data bits of the longest report the lengths hold: 65534 bytes, the id byte in front.
constexpr uint64_t kMaxReportBits = (0xFFFFu - 1u) * 8u;

struct SGlobals
{
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint32_t reportId = 0;
};

// The longest report of one kind in bytes with its id byte; 0 without any.
uint16_t LengthOf(const std::map<uint32_t, uint64_t>& bits)
{
    uint64_t longest = 0;
    for (const auto& [reportId, reportBits] : bits)
    {
        longest = std::max(longest, (reportBits + 7) / 8 + 1);
    }
    return static_cast<uint16_t>(longest);
}

// Whether a short item of the type and tag is one the HID rules define.
bool IsDefinedItem(uint8_t type, uint8_t tag)
{
    switch (type)
    {
    case kMain:
        return tag >= kInput && tag <= kEndCollection;
    case kGlobal:
        return tag < kFirstReservedGlobal;
    case kLocal:
        return tag != kReservedLocal && tag < kFirstReservedLocal;
    default:
        return false;
    }
}
} // namespace

bool ParseHidReportDescriptor(const uint8_t* descriptor, size_t size, SHidReportLengths& lengths)
{
    lengths = SHidReportLengths();
    SHidReportLengths parsed;
    if (descriptor == nullptr || size == 0)
    {
        return false;
    }
    SGlobals globals;
    std::vector<SGlobals> stack;
    size_t openCollections = 0;
    bool delimiterOpen = false;
    // Whether a data item was declared before any Report ID item.
    bool unnumberedItem = false;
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
        if (!IsDefinedItem(type, tag))
        {
            return false;
        }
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
                // Id 0 is reserved; an id is one byte in front of its reports.
                if (value == 0 || value > kMaxReportId)
                {
                    return false;
                }
                globals.reportId = value;
                parsed.numbered = true;
                break;
            case kPush:
                stack.push_back(globals);
                break;
            case kPop:
                if (stack.empty())
                {
                    return false;
                }
                globals = stack.back();
                stack.pop_back();
                break;
            default:
                break;
            }
        }
        else if (type == kLocal && tag == kDelimiter)
        {
            // Sets are not nested, a close needs an open set, and no other value is defined.
            if (value > 1 || (value == 1) == delimiterOpen)
            {
                return false;
            }
            delimiterOpen = value == 1;
        }
        else if (type == kMain && delimiterOpen)
        {
            // A set of alternative usages holds usages only.
            return false;
        }
        else if (type == kMain && tag == kCollection)
        {
            ++openCollections;
        }
        else if (type == kMain && tag == kEndCollection)
        {
            if (openCollections == 0)
            {
                return false;
            }
            --openCollections;
        }
        else if (type == kMain)
        {
            const int kind = tag == kInput ? 0 : (tag == kOutput ? 1 : 2);
            uint64_t& reportBits = bits[kind][globals.reportId];
            // Checked at every item, so that the sum stays far from wrapping.
            reportBits += static_cast<uint64_t>(globals.reportSize) * globals.reportCount;
            if (reportBits > kMaxReportBits)
            {
                return false;
            }
            unnumberedItem = unnumberedItem || globals.reportId == 0;
        }
        position += 1 + dataSize;
    }
    // Every collection closed; with report ids every report has one.
    if (openCollections != 0 || delimiterOpen || (parsed.numbered && unnumberedItem))
    {
        return false;
    }
    parsed.inputLength = LengthOf(bits[0]);
    parsed.outputLength = LengthOf(bits[1]);
    parsed.featureLength = LengthOf(bits[2]);
    lengths = parsed;
    return true;
}
