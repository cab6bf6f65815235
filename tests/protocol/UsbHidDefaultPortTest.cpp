// The communication model's first default combination, "HID VID_<vendor id>&PID_7E01" on "USB",
// through the protocol stack's InitPort, which hands the port text on as the driver text: it
// reaches a HID port template whose device filter is that id, so that of two HID devices of the
// maker only the 7E01 one is listed.
#include "interface/UsbDeviceIdList.h"
#include "protocol/ProtocolStack_ZeltoSerialV2.h"
#include "support/UsbNodeStandin.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

TEST(UsbHidDefaultPort, InitPortReachesAHidTemplateWithTheDeviceFilterOfThePortText)
{
    ClearIgnoreSerialNumberDevices();
    CTemporarySettingsRoot root;
    CUsbNodeStandin standin;
    ASSERT_TRUE(standin.Plug(CUsbNodeStandin::EKind::Hid, "1-2", "1234", "6E01"));
    ASSERT_TRUE(standin.Plug(CUsbNodeStandin::EKind::Hid, "1-3", "1234", "7E01"));
    CStdStr portText;
    portText.Format("HID VID_%.4X&PID_7E01", static_cast<unsigned int>(kMakerUsbVendorId));
    ASSERT_EQ(portText, "HID VID_1234&PID_7E01");

    CProtocolStack_ZeltoSerialV2 stack;
    ASSERT_TRUE(stack.InitPort("USB", portText, nullptr));
    std::vector<CStdStr> names;
    ASSERT_TRUE(stack.GetPortNames("USB", &names, nullptr));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(IsIgnoreSerialNumberDevice("HID", kMakerUsbVendorId, 0x7E01));
    EXPECT_FALSE(IsIgnoreSerialNumberDevice("HID", kMakerUsbVendorId, 0x6E01));
    std::vector<SUsbDeviceId> ids;
    ASSERT_TRUE(GetIgnoreSerialNumberDevices(ids));
    EXPECT_EQ(ids, (std::vector<SUsbDeviceId>{{"HID", kMakerUsbVendorId, 0x7E01}}));
}
