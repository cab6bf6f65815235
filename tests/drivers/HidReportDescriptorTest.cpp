// The report lengths read from HID report descriptors (the id byte counted in, 0 for a kind the
// device lacks), descriptors that end inside an item, and the HID handle's error texts.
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
        {"LongItemIsSkipped", Descriptor({0xFE, 2, 0x10, 0xAA, 0xBB, 0x95, 4, 0x81, 0x02}), true, {5, 0, 0, false}},
        {"CutInsideAnItem", {0x06, 0x00}, false, {}},
        {"CutInsideALongItem", {0xFE, 5, 0x10, 0x01}, false, {}},
        {"Empty", {}, false, {}},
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
