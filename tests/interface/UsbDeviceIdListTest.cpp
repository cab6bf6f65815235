/*
 * Tests the list of USB ids whose serial numbers are to be ignored. Text such as VID_0403&PID_6001
 * is parsed into entries per driver, a lookup answers from them, and a separate call writes them
 * as flags to the settings store. The list belongs to the process and not to a test object, so the
 * fixture empties it, and the store's machine tree, before and after every test.
 */
#include "core/settings/SettingsKey.h"
#include "interface/UsbDeviceIdList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
class UsbDeviceIdList : public testing::Test
{
protected:
    // The machine's side of the program's temporary settings store starts empty.
    UsbDeviceIdList()
    {
        ClearIgnoreSerialNumberDevices();
        std::filesystem::remove_all(MachineTree());
    }
    ~UsbDeviceIdList() override
    {
        ClearIgnoreSerialNumberDevices();
        std::filesystem::remove_all(MachineTree());
    }

    static std::string MachineTree() { return CSettingsKey::GetRootPath() + "/HKLM"; }

    static std::vector<SUsbDeviceId> Entries()
    {
        std::vector<SUsbDeviceId> entries;
        GetIgnoreSerialNumberDevices(entries);
        return entries;
    }
};
}

TEST_F(UsbDeviceIdList, IdsAreAddedOncePerDriverInTheirOrder)
{
    // The steps build on one another, so countAfter is the total over all drivers. An id in lower
    // case is not taken and adds nothing, yet the call still returns true.
    const struct
    {
        const char* driverName;
        const char* text;
        size_t countAfter;
    } steps[] = {
        {"FTD2xx", "VID_0403&PID_6001 VID_0403&PID_A8B0", 2},
        {"FTD2xx", "VID_0403&PID_6001 VID_0403&PID_A8B0", 2},
        {"FTD2xx", "vid_0403&pid_6015", 2},
        {"HID", "  VID_0403&PID_6001  ", 3},
        // Parsing ends at the first part that is not an id.
        {"CDC", "VID_0483 VID_0483&PID_5740", 3},
        {"CDC", "", 3},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.text);
        EXPECT_TRUE(AddIgnoreSerialNumberDevices(step.driverName, step.text));
        EXPECT_EQ(Entries().size(), step.countAfter);
    }
    const std::vector<SUsbDeviceId> expected{
        {"FTD2xx", 0x0403, 0x6001}, {"FTD2xx", 0x0403, 0xA8B0}, {"HID", 0x0403, 0x6001}};
    EXPECT_EQ(Entries(), expected);
    EXPECT_TRUE(IsIgnoreSerialNumberDevice("HID", 0x0403, 0x6001));
    // The driver name has to match in case as well.
    EXPECT_FALSE(IsIgnoreSerialNumberDevice("hid", 0x0403, 0x6001));
    EXPECT_FALSE(IsIgnoreSerialNumberDevice("HID", 0x0403, 0xA8B0));
}

TEST_F(UsbDeviceIdList, FlagsAreWrittenToTheMachineSideOfTheStore)
{
    AddIgnoreSerialNumberDevices("FTD2xx", "VID_0403&PID_6001 VID_0403&PID_A8B0");
    AddIgnoreSerialNumberDevices("HID", "VID_0403&PID_6001");
    ASSERT_TRUE(WriteIgnoreSerialNumberFlags());
    const auto key =
        CSettingsKey::Open(ESettingsHive::LocalMachine, "System\\CurrentControlSet\\Control\\usbflags", false);
    ASSERT_NE(key, nullptr);
    std::vector<CStdStr> names;
    ASSERT_TRUE(key->EnumerateValueNames(names));
    // Three entries give two values: a value's name holds only the vendor and product id, so the
    // FTD2xx and HID entries for 0403:6001 share one.
    EXPECT_EQ(names, (std::vector<CStdStr>{"IgnoreHWSerNum04036001", "IgnoreHWSerNum0403A8B0"}));
    uint32_t type = 0;
    std::string data;
    ASSERT_EQ(key->ReadValue("IgnoreHWSerNum04036001", type, data), CSettingsKey::EReadResult::Found);
    EXPECT_EQ(type, 3u);
    EXPECT_EQ(data, std::string(1, '\x01'));
}

TEST_F(UsbDeviceIdList, AMachineSideThatCannotBeOpenedWritesNothing)
{
    AddIgnoreSerialNumberDevices("FTD2xx", "VID_0403&PID_6001");
    // The machine's tree is a file, so its keys cannot be made.
    std::filesystem::create_directories(CSettingsKey::GetRootPath());
    std::ofstream(MachineTree()) << "not a key";
    EXPECT_FALSE(WriteIgnoreSerialNumberFlags());
    // The failed write leaves the list in memory as it was.
    EXPECT_EQ(Entries().size(), 1u);
}
