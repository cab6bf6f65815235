// The package checks of the flash programming: the folder of the device's family found through the
// level's definition table, and the header's hardware version against the device's identity.
#include "firmware/flash/TarvexFlashProgramming.h"
#include "tests/core/platform/RecordingMessageService.h"
#include "tests/firmware/flash/FlashAnswerCommunication.h"
#include "tests/support/PackageFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using PackageFixture::CPackageFolder;

// Runs a table of device names against built packages, then the cases with no device, a missing
// file and the device level alone. The built packages are shared by the cases, while the device
// and the flash object are new for each.
TEST(FlashPackageCheckTest, OnlyAFolderOfTheDevicesOwnFamilyPasses)
{
    CPackageFolder folder;
    const std::string prax2 = folder.Build("prax2");
    const std::string brel = folder.Build("brel");
    const std::string both = folder.Build("prax2-and-brel");
    const std::string kora4 = folder.Build("kora4");
    struct SCase
    {
        const char* device;
        const std::string* package;
        const char* folderName; // empty: refused
    };
    // A package holding both families passes for either device and yields that device's own
    // folder. "PRAX" is refused against the prax2 package, so a mere beginning of the family name
    // is not enough, and "KORA4" is refused even with its own package.
    const SCase cases[] = {
        {"PRAX2", &prax2, "Prax2Firmware1"}, {"PRAX2", &brel, ""},          {"PRAX2", &both, "Prax2Firmware1"},
        {"BREL", &brel, "BrelFirmware1"},    {"BREL", &prax2, ""},          {"BREL", &both, "BrelFirmware1"},
        {"KORA4", &kora4, ""},               {"KORA4", &brel, ""},          {"PRAX", &prax2, ""},
        {"", &prax2, ""},
    };
    for (const SCase& c : cases)
    {
        CFlashAnswerCommunication device;
        device.m_deviceName = c.device;
        CTarvexFlashProgramming product;
        product.SetCommunication(&device);
        // The first character of folderName is the terminating zero for "", so this one field
        // gives both the expected result and the expected folder.
        EXPECT_EQ(product.CheckPackage(*c.package, false), *c.folderName != 0) << c.device << " " << *c.package;
        EXPECT_EQ(std::string(product.GetDefinition().GetFolderName()), c.folderName) << c.device << " " << *c.package;
        EXPECT_TRUE(device.m_controls.empty());
    }

    CTarvexFlashProgramming withoutDevice;
    EXPECT_FALSE(withoutDevice.CheckPackage(prax2, false)) << "no device, no family";
    CFlashAnswerCommunication device;
    CTarvexFlashProgramming product;
    product.SetCommunication(&device);
    EXPECT_FALSE(product.CheckPackage(folder.PathOf("missing.pkg"), false));

    CDeviceFlashProgramming deviceLevel;
    EXPECT_FALSE(deviceLevel.CheckPackage(prax2, false));
}

TEST(FlashPackageCheckTest, HardwareVersionOfTheHeaderAgainstTheDevice)
{
    CPackageFolder folder;
    const std::string prax2 = folder.Build("prax2");
    CRecordingMessageService messages;
    CFlashAnswerCommunication device;
    CTarvexFlashProgramming flash;
    flash.SetCommunication(&device);

    // Object 0x1018 is not set on the device yet, so this check has to come before the first
    // SetObject.
    EXPECT_FALSE(flash.CheckHardwareVersion(prax2, false, true)) << "the device's version cannot be read";
    // The bytes are little-endian: 00 00 50 60 is 0x60500000, and its high word 0x6050 is the
    // hardware version.
    device.SetObject(0x1018, 2, {0x00, 0x00, 0x50, 0x60});
    for (const bool recovery : {false, true})
    {
        EXPECT_TRUE(flash.CheckHardwareVersion(prax2, recovery, true));
    }
    EXPECT_FALSE(flash.CheckHardwareVersion(folder.Build("kora4"), false, true));
    EXPECT_TRUE(messages.GetShown().empty());

    device.SetObject(0x1018, 2, {0x00, 0x00, 0x51, 0x60});
    // The last argument decides whether a mismatch is shown: false refuses silently, true refuses
    // with one message. The silent call goes first so that the message list is still empty after
    // it.
    EXPECT_FALSE(flash.CheckHardwareVersion(prax2, false, false));
    EXPECT_TRUE(messages.GetShown().empty());
    EXPECT_FALSE(flash.CheckHardwareVersion(prax2, false, true));
    ASSERT_EQ(messages.GetShown().size(), 1u);
    const SMessage shown = messages.GetShown()[0];
    EXPECT_EQ(shown.kind, 3);
    EXPECT_EQ(shown.mainText, "The hardware versions are incompatible!");
    // The number in the text is the device's version, from the bytes 51 60, not the one in the
    // package header.
    EXPECT_EQ(shown.detailText, "You have to select a firmware version file with hardware version 0x6051!");
}
} // namespace
