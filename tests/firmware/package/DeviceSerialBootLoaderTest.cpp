// The package check of the initial download method: the package opens, the definition's folder is
// found depth first whatever its letter case, and the folder passes the content check with the
// definition given to the package; the package is released whatever the answer.
#include "firmware/package/DeviceSerialBootLoader.h"

#include "core/platform/MessageService.h"
#include "firmware/package/FirmwareFile.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/WriterFileLock.h"

#include <gtest/gtest.h>

namespace
{
using PackageFixture::CPackageFolder;

const CFirmwareDeviceDefinition kKora4("Kora4Firmware1", "Kora4Code.vbn", "Kora4Code.vbnc");

class CCountingMessages : public CMessageService
{
public:
    CCountingMessages() : m_previous(SetMessageService(this)) {}
    ~CCountingMessages() override { SetMessageService(m_previous); }
    int Show(const SMessage&) override
    {
        ++count;
        return 1;
    }
    int count = 0;

private:
    CMessageService* m_previous;
};
}

TEST(DeviceSerialBootLoaderTest, PackagesWithTheDefinitionsFolderPassTheCheck)
{
    CPackageFolder folder;
    const struct
    {
        std::string package;
        int result;
        int messages;
    } cases[] = {
        // kora4firmware1 in other letter case.
        {folder.Build("kora4-lower-case"), 1, 0},
        // Sub\OldKora4Firmware1 before Kora4Firmware10, listing only the enciphered code file.
        {folder.Build("kora4"), 1, 0},
        // No folder of the family: the check runs on the empty path, whose header does not read.
        {folder.Build("prax2"), 0, 1},
        // Another family's folder, without a device description.
        {folder.Build("no-parameter"), 0, 1},
        {folder.WriteFile("text.pkg", "not a package"), 0, 0},
        {folder.PathOf("missing.pkg"), 0, 0},
    };
    const CDeviceSerialBootLoader loader;
    for (const auto& test : cases)
    {
        CCountingMessages messages;
        EXPECT_EQ(loader.CheckFirmwarePackage(test.package, kKora4, 1), test.result) << test.package;
        EXPECT_EQ(messages.count, test.messages) << test.package;
        // Released again at once: a writer can take it.
        EXPECT_EQ(CWriterFileLock(test.package).IsHeld(), test.package.find("missing") == std::string::npos)
            << test.package;
    }
}

// Another reader does not keep the check from the package; a writer holding it does.
TEST(DeviceSerialBootLoaderTest, APackageHeldByAWriterFailsTheCheck)
{
    CPackageFolder folder;
    const std::string path = folder.Build("kora4-lower-case");
    const CDeviceSerialBootLoader loader;
    {
        CFirmwareFile reader;
        ASSERT_TRUE(reader.Open(path));
        EXPECT_EQ(loader.CheckFirmwarePackage(path, kKora4, 1), 1);
    }
    {
        const CWriterFileLock writer(path);
        ASSERT_TRUE(writer.IsHeld());
        EXPECT_EQ(loader.CheckFirmwarePackage(path, kKora4, 1), 0);
    }
    EXPECT_EQ(loader.CheckFirmwarePackage(path, kKora4, 1), 1);
}
