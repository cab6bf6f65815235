// The application adjustment: the device description out of a package's firmware folder, which is
// also the engine's XDD template of a package, and the base that finds nothing.
#include "firmware/DeviceApplicationAdjustment.h"

#include "core/platform/MemFile.h"
#include "firmware/package/FirmwareSelectionService.h"
#include "tests/support/PackageFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
using PackageFixture::CPackageFolder;

std::string Bytes(const CMemFile& file)
{
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

void Fill(CMemFile& file, const std::string& text)
{
    file.SetLength(0);
    file.SeekToBegin();
    file.Write(text.data(), text.size());
}

std::string FixtureBytes(const std::string& path)
{
    std::ifstream in(PackageFixture::FixtureFolder(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Chooses the folder it was given.
class CChoosingSelection : public CFirmwareSelectionService
{
public:
    explicit CChoosingSelection(CStdStr folder)
        : m_folder(std::move(folder)), m_previous(SetFirmwareSelectionService(this))
    {
    }
    ~CChoosingSelection() override { SetFirmwareSelectionService(m_previous); }
    int SelectFirmwareFolder(const CStdStr&, CStdStr& folderName) override
    {
        folderName = m_folder;
        return 1;
    }

private:
    CStdStr m_folder;
    CFirmwareSelectionService* m_previous;
};
}

TEST(ApplicationAdjustmentTest, DeviceDescriptionComesFromTheFirmwareFolder)
{
    CPackageFolder folder;
    CTarvexApplicationAdjustment adjustment;
    CMemFile file;
    Fill(file, "before");
    // No path, no package, no folder chosen: the file is left alone.
    EXPECT_EQ(adjustment.ReadDeviceDescription("", &file), 0);
    EXPECT_EQ(adjustment.ReadDeviceDescription(folder.PathOf("missing.pkg"), &file), 0);
    EXPECT_EQ(adjustment.ReadDeviceDescription(folder.Build("two-folders"), &file), 0);
    EXPECT_EQ(Bytes(file), "before");

    ASSERT_EQ(adjustment.ReadDeviceDescription(folder.Build("prax2"), &file), 1);
    EXPECT_EQ(Bytes(file), FixtureBytes("prax2/Prax2Firmware1/Parameter/DeviceDescription.xdd"));
    EXPECT_EQ(file.GetPosition(), 0u);

    // A folder without "Parameter": the file is emptied.
    Fill(file, "before");
    EXPECT_EQ(adjustment.ReadDeviceDescription(folder.Build("no-parameter"), &file), 0);
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(ApplicationAdjustmentTest, XddTemplateIsTheChosenFoldersDescriptionNotTheRoots)
{
    // A "Parameter" storage at the root is one more top-level storage, so the user chooses.
    CPackageFolder folder;
    const std::string tree = folder.CopyFixture("two-folders", "with-root-parameter");
    std::filesystem::create_directory(tree + "/Parameter");
    std::ofstream(tree + "/Parameter/DeviceDescription.xdd", std::ios::binary) << "the root's";
    const std::string path = folder.BuildTree("with-root-parameter");
    const CChoosingSelection selection("Prax2Firmware2");
    CDeviceApplicationAdjustment adjustment;
    CMemFile file;
    ASSERT_EQ(adjustment.GetXddTemplateFromPackage(path, &file), 1);
    EXPECT_EQ(Bytes(file), FixtureBytes("two-folders/Prax2Firmware2/Parameter/DeviceDescription.xdd"));

    // The other templates come from elsewhere, and the base finds none at all.
    EXPECT_EQ(adjustment.GetDcfTemplateFromPackage(path, &file), 0);
    CApplicationAdjustment base;
    EXPECT_EQ(base.ReadDeviceDescription(path, &file), 0);
    EXPECT_EQ(base.GetXddTemplateFromPackage(path, &file), 0);
}
