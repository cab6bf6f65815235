// The report lengths read from HID report descriptors (the id byte counted in, 0 for a kind the
// device lacks), descriptors that end inside an item, hold a report too long for the lengths or
// items the HID rules forbid, and the HID handle's error texts.
#include "drivers/handles/DvxHidHndl.h"
#include "drivers/handles/HidReportDescriptor.h"
#include "drivers/usb/HidDeviceInfo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Vendor page, usage 1, collection, 8-bit fields, then the given items, end collection.
Bytes Descriptor(const Bytes& items)
{
    Bytes descriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08};
    descriptor.insert(descriptor.end(), items.begin(), items.end());
    descriptor.push_back(0xC0);
    return descriptor;
}

class CHandleWithCause : public CDvxHidHndl
{
public:
    using CDvxUsbNodeHndlBase::Fail;
};
} // namespace

TEST(HidReportDescriptor, LengthsOfEachKindWithTheIdByte)
{
    struct SCase
    {
        const char* name;
        Bytes descriptor;
        bool parsed;
        SHidReportLengths lengths;
    };
    const SCase cases[] = {
        {"SixtyThreeBytesEachWay", Descriptor({0x95, 63, 0x81, 0x02, 0x95, 63, 0x91, 0x02}), true, {64, 64, 0, false}},
        {"TwoByteCount", Descriptor({0x96, 0x00, 0x01, 0x81, 0x02}), true, {257, 0, 0, false}},
        {"OutputWithoutData", Descriptor({0x95, 8, 0x81, 0x02, 0x95, 0, 0x91, 0x02}), true, {9, 1, 0, false}},
        // Bits of one report add up; the longest report of a kind counts.
        {"NumberedReports",
         Descriptor({0x85, 1, 0x95, 4, 0x81, 0x02, 0x75, 1, 0x95, 4, 0x81, 0x02, 0x85, 2, 0x75, 8, 0x95, 10, 0x81,
                     0x02, 0xB1, 0x02}),
         true, {11, 0, 11, true}},
        {"PushAndPopKeepTheGlobals", Descriptor({0x95, 2, 0xA4, 0x95, 9, 0xB4, 0x81, 0x02}), true, {3, 0, 0, false}},
        // A report whose bits do not fill its last byte still needs that byte.
        {"BitsRoundedUpToWholeBytes",
         Descriptor({0x75, 1, 0x95, 12, 0x81, 0x02, 0x95, 4, 0x91, 0x02, 0x75, 3, 0x95, 3, 0xB1, 0x02}), true,
         {3, 2, 3, false}},
        {"LongItemIsSkipped", Descriptor({0xFE, 2, 0x10, 0xAA, 0xBB, 0x95, 4, 0x81, 0x02}), true, {5, 0, 0, false}},
        {"CutInsideAnItem", {0x06, 0x00}, false, {}},
        {"CutInsideALongItem", {0xFE, 5, 0x10, 0x01}, false, {}},
        {"Empty", {}, false, {}},
        // 2^64 - 2^33 + 1 bits, then 2^33 + 7 more: a sum that wraps would be one byte.
        {"HugeReportDoesNotWrap",
         Descriptor({0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02, 0x75, 4, 0x97, 0x00, 0x00,
                     0x00, 0x80, 0x81, 0x02, 0x75, 7, 0x95, 1, 0x81, 0x02}),
         false, {}},
        {"LongestReportThatFits", Descriptor({0x96, 0xFE, 0xFF, 0x81, 0x02}), true, {0xFFFF, 0, 0, false}},
        {"OneBitTooLong", Descriptor({0x96, 0xFE, 0xFF, 0x81, 0x02, 0x75, 1, 0x95, 1, 0x81, 0x02}), false, {}},
        // What the HID rules forbid.
        {"ReportIdZero", Descriptor({0x85, 0, 0x95, 1, 0x81, 0x02}), false, {}},
        {"ReportIdAboveOneByte", Descriptor({0x86, 0x00, 0x01, 0x95, 1, 0x81, 0x02}), false, {}},
        {"ReservedItemType", Descriptor({0x0C, 0x95, 1, 0x81, 0x02}), false, {}},
        {"ReservedMainTag", Descriptor({0x95, 1, 0xD1, 0x02}), false, {}},
        {"ReservedGlobalTag", Descriptor({0xC4, 0x95, 1, 0x81, 0x02}), false, {}},
        {"ReservedLocalTag", Descriptor({0x68, 0x95, 1, 0x81, 0x02}), false, {}},
        {"PopWithoutPush", Descriptor({0xB4, 0x95, 1, 0x81, 0x02}), false, {}},
        {"EndCollectionWithoutCollection", Descriptor({0x95, 1, 0x81, 0x02, 0xC0}), false, {}},
        {"CollectionLeftOpen", Descriptor({0xA1, 0x02, 0x95, 1, 0x81, 0x02}), false, {}},
        {"NestedCollections", Descriptor({0xA1, 0x02, 0x95, 1, 0x81, 0x02, 0xC0}), true, {2, 0, 0, false}},
        {"DelimitedUsages", Descriptor({0xA9, 1, 0x09, 0x01, 0x09, 0x02, 0xA9, 0, 0x95, 1, 0x81, 0x02}), true,
         {2, 0, 0, false}},
        {"NestedDelimiters", Descriptor({0xA9, 1, 0xA9, 1, 0xA9, 0, 0xA9, 0, 0x95, 1, 0x81, 0x02}), false, {}},
        {"DelimiterClosedWithoutOpen", Descriptor({0xA9, 0, 0x95, 1, 0x81, 0x02}), false, {}},
        {"DelimiterOfAnotherValue", Descriptor({0xA9, 2, 0x95, 1, 0x81, 0x02}), false, {}},
        {"MainItemInsideADelimiter", Descriptor({0xA9, 1, 0x95, 1, 0x81, 0x02, 0xA9, 0}), false, {}},
        // Without a collection, so that nothing else is wrong.
        {"NoCollection", {0x75, 8, 0x95, 1, 0x81, 0x02}, true, {2, 0, 0, false}},
        {"DelimiterLeftOpen", {0x75, 8, 0x95, 1, 0x81, 0x02, 0xA9, 1}, false, {}},
        {"DataBeforeTheFirstReportId", Descriptor({0x95, 1, 0x81, 0x02, 0x85, 1, 0x91, 0x02}), false, {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SHidReportLengths lengths;
        ASSERT_EQ(ParseHidReportDescriptor(c.descriptor.data(), c.descriptor.size(), lengths), c.parsed);
        if (c.parsed)
        {
            EXPECT_EQ(lengths.inputLength, c.lengths.inputLength);
            EXPECT_EQ(lengths.outputLength, c.lengths.outputLength);
            EXPECT_EQ(lengths.featureLength, c.lengths.featureLength);
            EXPECT_EQ(lengths.numbered, c.lengths.numbered);
        }
    }
}

TEST(HidHandle, ErrorTextsAndAPathThatDoesNotOpen)
{
    CHandleWithCause handle;
    EXPECT_TRUE(handle.IsLibraryLoaded());
    CHidDeviceInfo record;
    record.Init("1-2", "/nonexistent/hidraw9", 0x1234, 0x7E01, "");
    EXPECT_FALSE(handle.OpenDevice(record));
    EXPECT_FALSE(handle.IsDeviceOpen());
    EXPECT_EQ(handle.GetLastError(), ENOENT);
    EXPECT_EQ(handle.GetLastErrorText(), "No such file or directory");
    handle.Fail(0x12345);
    EXPECT_EQ(handle.GetLastErrorText(), "Unknown Error: 0x00012345 (74565)");
    EXPECT_TRUE(CDvxHidHndlBase::IsBaudrateSupported(1041700));
    EXPECT_FALSE(CDvxHidHndlBase::IsBaudrateSupported(115200));
    // Without a device there is nothing to transfer or wait for.
    uint8_t report[8] = {};
    EXPECT_FALSE(handle.StartRead(report, sizeof(report), nullptr));
    EXPECT_EQ(handle.WaitForIo(10), CDvxHidHndlBase::kWaitAbandoned);
    EXPECT_FALSE(handle.FlushQueue());
}
