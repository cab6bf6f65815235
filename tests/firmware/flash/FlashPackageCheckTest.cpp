// The package checks of the flash programming: the family's folder found through the level's
// definition table, and the header's hardware version against the device's identity.
#include "firmware/flash/TarvexFlashProgramming.h"
#include "tests/core/platform/RecordingMessageService.h"
#include "tests/firmware/flash/FlashAnswerCommunication.h"
#include "tests/support/PackageFixture.h"

#include <gtest/gtest.h>

namespace
{
using PackageFixture::CPackageFolder;

TEST(FlashPackageCheckTest, PackageOfTheLevelsFamilyPasses)
{
    CPackageFolder folder;
    const std::string prax2 = folder.Build("prax2");
    const std::string kora4 = folder.Build("kora4");

    CTarvexFlashProgramming product;
    EXPECT_TRUE(product.CheckPackage(prax2, false));
    EXPECT_EQ(product.GetDefinition().GetFolderName(), "Prax2Firmware1");
    EXPECT_FALSE(product.CheckPackage(kora4, false)) << "not a package of this level's families";
    EXPECT_EQ(product.GetDefinition().GetFolderName(), "");
    EXPECT_FALSE(product.CheckPackage(folder.PathOf("missing.pkg"), false));

    CDeviceFlashProgramming device;
    EXPECT_FALSE(device.CheckPackage(prax2, false));
}

TEST(FlashPackageCheckTest, HardwareVersionOfTheHeaderAgainstTheDevice)
{
    CPackageFolder folder;
    const std::string prax2 = folder.Build("prax2");
    CRecordingMessageService messages;
    CFlashAnswerCommunication device;
    CTarvexFlashProgramming flash;
    flash.SetCommunication(&device);

    EXPECT_FALSE(flash.CheckHardwareVersion(prax2, false, true)) << "the device's version cannot be read";
    device.SetObject(0x1018, 2, {0x00, 0x00, 0x50, 0x60});
    for (const bool recovery : {false, true})
    {
        EXPECT_TRUE(flash.CheckHardwareVersion(prax2, recovery, true));
    }
    EXPECT_FALSE(flash.CheckHardwareVersion(folder.Build("kora4"), false, true));
    EXPECT_TRUE(messages.GetShown().empty());

    device.SetObject(0x1018, 2, {0x00, 0x00, 0x51, 0x60});
    EXPECT_FALSE(flash.CheckHardwareVersion(prax2, false, false));
    EXPECT_TRUE(messages.GetShown().empty());
    EXPECT_FALSE(flash.CheckHardwareVersion(prax2, false, true));
    ASSERT_EQ(messages.GetShown().size(), 1u);
    const SMessage shown = messages.GetShown()[0];
    EXPECT_EQ(shown.kind, 3);
    EXPECT_EQ(shown.mainText, "The hardware versions are incompatible!");
    EXPECT_EQ(shown.detailText, "You have to select a firmware version file with hardware version 0x6051!");
}
} // namespace
