/*
 * Checks the USB device records on their own, with no device tree behind them. The tests fill
 * records by hand and follow what becomes of the fields: the key text derived from a location id,
 * the trace line, copies between record classes, and the stored form in user settings. The rule
 * running through them is that a field moves only where both classes have it, and that flags are
 * left out of serial number updates and storage.
 */
#include "core/settings/DvxUserSettings.h"
#include "drivers/usb/Ftd2xxDeviceInfo.h"
#include "drivers/usb/HidDeviceInfo.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

TEST(UsbDriverRecords, LocationIdGivesTheSecondKeyAndTheTraceTexts)
{
    CFtd2xxDeviceInfo record;
    ASSERT_TRUE(record.SetLocationId(0x21));
    // The key holds the id in decimal: 0x21 is 33.
    EXPECT_EQ(record.GetDeviceKey(), "Ftd2xx-LocId-33");
    ASSERT_TRUE(record.SetLocationId(0));
    // A zero id is taken as the new id but makes no key, so the key of the earlier id stays.
    EXPECT_EQ(record.GetLocationId(), 0u);
    EXPECT_EQ(record.GetDeviceKey(), "Ftd2xx-LocId-33");
    // The id is shown as a signed number.
    record.SetLocationId(0xFFFFFFFE);
    // 0xFFFFFFFE read as a signed 32-bit number is -2, so its minus sign follows the key's own
    // dash.
    EXPECT_EQ(record.GetDeviceKey(), "Ftd2xx-LocId--2");

    CFtd2xxDeviceInfo traced;
    traced.Init("1-4", "", 0x0403, 0x6001, "FT12AB34");
    traced.SetPortName("USB3");
    traced.SetLocationId(0x1234);
    traced.SetFlags(2);
    CStdStr text;
    // Level 0 adds the flags to the identity fields; level 1 puts the plug and open state in their
    // place, and level 2 is refused.
    ASSERT_TRUE(traced.GetTraceText(text, 0));
    EXPECT_EQ(text, "USB3 PortChain *1-4* LocId 00001234 SerNb FT12AB34 Flags 00000002; ");
    // A plugged-in value of 5 is traced as 1.
    traced.SetPluggedIn(5);
    traced.SetOpenedByProcess(77);
    traced.SetOpenedByInstance(9);
    traced.SetOpenedBy("libTarvex64.so");
    ASSERT_TRUE(traced.GetTraceText(text, 1));
    EXPECT_EQ(text, "USB3 PortChain *1-4* LocId 00001234 SerNb FT12AB34 PluggedIn 1 OpenedByProcess 77 "
                    "OpenedByInstance 9 OpenedBy libTarvex64.so; ");
    EXPECT_FALSE(traced.GetTraceText(text, 2));

    CCdcDeviceInfo cdc;
    cdc.Init("2-1", "/dev/ttyACM0", 0x0483, 0x5740, "C1");
    cdc.SetPortName("USB1");
    ASSERT_TRUE(cdc.GetTraceText(text, 0));
    // The CDC line names the device path and leaves out the serial number, although the record has
    // one.
    EXPECT_EQ(text, "USB1 PortChain *2-1* DevicePath /dev/ttyACM0; ");
    ASSERT_TRUE(cdc.GetTraceText(text, 1));
    EXPECT_EQ(text, "USB1 PortChain *2-1* DevicePath /dev/ttyACM0 PluggedIn 0 OpenedByProcess 0 OpenedByInstance 0 "
                    "OpenedBy ; ");
}

TEST(UsbDriverRecords, CopiesBetweenClassesTakeOnlyWhatBothHave)
{
    CFtd2xxDeviceInfo ftdi;
    ftdi.SetLocationId(0x21);
    ftdi.SetFlags(2);
    CHidDeviceInfo hid;
    hid.Init("1-3", "/dev/hidraw0", 0x046D, 0xC077, "H1");
    // The HID record has no location id or flags, so the copy replaces the shared fields and 0x21
    // and 2 survive.
    EXPECT_TRUE(ftdi.CopyFrom(&hid));
    EXPECT_EQ(ftdi.GetPortChain(), "1-3");
    EXPECT_EQ(ftdi.GetSerialNumber(), "H1");
    EXPECT_EQ(ftdi.GetLocationId(), 0x21u);
    EXPECT_EQ(ftdi.GetFlags(), 2u);

    CHidDeviceInfo other;
    other.Init("", "", 0, 0, "OTHER");
    // Unlike CopyFrom, the serial number update refuses a record of another kind and changes
    // nothing.
    EXPECT_FALSE(ftdi.UpdateSerialNumber(&other));
    EXPECT_EQ(ftdi.GetSerialNumber(), "H1");

    CFtd2xxDeviceInfo source;
    source.Init("1-5", "", 0x0403, 0x6001, "FT2");
    source.SetLocationId(0x15);
    source.SetFlags(3);
    // Between two FTDI records the location id travels with the serial number, but the flags do
    // not: 2 stays, not 3.
    ASSERT_TRUE(ftdi.UpdateSerialNumber(&source));
    EXPECT_EQ(ftdi.GetSerialNumber(), "FT2");
    EXPECT_EQ(ftdi.GetLocationId(), 0x15u);
    EXPECT_EQ(ftdi.GetFlags(), 2u);

    // A bridge record is a kind of HID record but keeps its own class name, and HID updates
    // accept it; CDC updates do not.
    CMcpDeviceInfo bridge;
    EXPECT_TRUE(IsKindOf(&bridge, "CHidDeviceInfo"));
    EXPECT_EQ(GetClassNameFromTypeChain(&bridge), "CMcpDeviceInfo");
    EXPECT_EQ(bridge.GetTypeChain(), "-CMcpDeviceInfo-CHidDeviceInfo-CUsbDeviceInfo-");
    // The clone is made through the real class, so its type chain is not cut down to a base.
    EXPECT_EQ(GetClassNameFromTypeChain(bridge.Clone().get()), "CMcpDeviceInfo");
    EXPECT_TRUE(hid.UpdateSerialNumber(&bridge));
    CCdcDeviceInfo cdc;
    EXPECT_FALSE(cdc.UpdateSerialNumber(&bridge));
}

TEST(UsbDriverRecords, TheStoredFormKeepsTheLocationIdButNotTheFlags)
{
    // Declared before the settings keys, so it is destroyed after them.
    CTemporarySettingsRoot root;
    CFtd2xxDeviceInfo written;
    written.Init("1-4", "", 0x0403, 0x6001, "FT12AB34");
    written.SetPortName("USB3");
    written.SetLocationId(0x1234);
    written.SetFlags(2);
    CDvxUserSettings key("Software\\Test\\3 Ftd2xxDeviceInfo", true);
    ASSERT_TRUE(written.WriteToRegistry(&key));
    EXPECT_EQ(key.ReadDword("LocationId"), 0x1234u);

    CFtd2xxDeviceInfo read;
    ASSERT_TRUE(read.ReadFromRegistry(&key));
    EXPECT_EQ(read.GetLocationId(), 0x1234u);
    // The key is derived again from the id that was read: 0x1234 gives 4660 in both records.
    EXPECT_EQ(read.GetDeviceKey(), written.GetDeviceKey());
    EXPECT_EQ(read.GetFlags(), 0u);
    EXPECT_EQ(read.GetPortName(), "USB3");
    EXPECT_EQ(read.GetProductId(), 0x6001);

    // A record stored without a location id has none, and no made-up second key.
    CDvxUserSettings plain("Software\\Test\\4 Ftd2xxDeviceInfo", true);
    CUsbDeviceInfo base;
    base.SetPortName("USB4");
    // The base class writes no location id, yet the derived record still reads the rest
    // successfully.
    ASSERT_TRUE(base.WriteToRegistry(&plain));
    CFtd2xxDeviceInfo withoutId;
    ASSERT_TRUE(withoutId.ReadFromRegistry(&plain));
    EXPECT_EQ(withoutId.GetLocationId(), 0u);
    EXPECT_EQ(withoutId.GetDeviceKey(), "");
    EXPECT_FALSE(withoutId.ReadFromRegistry(nullptr));
}
