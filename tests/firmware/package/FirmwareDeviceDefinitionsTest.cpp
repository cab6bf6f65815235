// The family definitions: which table knows which family, the lookup of the family whose folder an
// open package holds, and the extensions of the code file names.
#include "firmware/package/FirmwareDeviceDefinitions.h"

#include "firmware/package/FirmwareFile.h"
#include "tests/support/PackageFixture.h"

#include <gtest/gtest.h>

namespace
{
using PackageFixture::CPackageFolder;

// The folder name of the definition found; "none" without one.
std::string Found(const CFirmwareDeviceDefinitions& table, const CFirmwareFile* package)
{
    // The result is null when no family of the table matches, so it is tested before use; "none"
    // keeps the expected values plain strings.
    const CFirmwareDeviceDefinition* definition = table.FindDefinition(package);
    return definition != nullptr ? definition->GetFolderName() : "none";
}
}

TEST(FirmwareDeviceDefinitionsTest, EachTableFindsTheFirstOfItsFamiliesThatThePackageHolds)
{
    CPackageFolder folder;
    // The summary is no valid header, only the word "header". That the family is still found shows
    // that the lookup goes by folder name, in whatever letter case, and does not read the header.
    const std::string lowerPrax2 =
        folder.Write("lower.pkg", {{{"prax2firmware1", "Summary.txt"}, false, "header"}});
    const struct
    {
        std::string package;
        const char* device;
        const char* product;
    } cases[] = {
        // Brel's folder comes first in the package; the table's order decides.
        {folder.Build("prax2-and-brel"), "none", "Prax2Firmware1"},
        {lowerPrax2, "none", "Prax2Firmware1"},
        {folder.Build("kora4-lower-case"), "Kora4Firmware1", "none"},
        // Sub\OldKora4Firmware1 ends with the folder name.
        {folder.Build("kora4"), "Kora4Firmware1", "none"},
        {folder.Build("storages"), "none", "none"},
    };
    // Both tables are filled by their constructors. Each is asked about every package, so a family
    // known to one table must be unknown to the other.
    const CFirmwareDeviceDefinitions device;
    const CFirmwareTarvexDefinitions product;
    for (const auto& test : cases)
    {
        CFirmwareFile package;
        ASSERT_TRUE(package.Open(test.package)) << test.package;
        EXPECT_EQ(Found(device, &package), test.device) << test.package;
        EXPECT_EQ(Found(product, &package), test.product) << test.package;
    }
    // A null package is accepted and matches no family.
    EXPECT_EQ(Found(device, nullptr), "none");
}

TEST(FirmwareDeviceDefinitionsTest, ClearEmptiesAndFillRestoresTheTable)
{
    CPackageFolder folder;
    CFirmwareFile package;
    ASSERT_TRUE(package.Open(folder.Build("prax2-and-brel")));
    CFirmwareTarvexDefinitions table;
    // The package stays open and holds a known folder, so the null result below can only come from
    // the empty table.
    table.Clear();
    EXPECT_EQ(table.FindDefinition(&package), nullptr);
    table.Fill();
    ASSERT_NE(table.FindDefinition(&package), nullptr);
    // Looked up anew after Fill, so the names below are those of the restored entry.
    const CFirmwareDeviceDefinition& prax2 = *table.FindDefinition(&package);
    EXPECT_EQ(prax2.GetCodeFileName(), "Prax2Code.vbn");
    EXPECT_EQ(prax2.GetCipherCodeFileName(), "Prax2Code.vbnc");
    // Fill must create entries of the derived type; plain base definitions with the same names
    // would pass the two checks above but not this one.
    EXPECT_NE(dynamic_cast<const CFirmwareTarvexDefinition*>(&prax2), nullptr);
}

TEST(FirmwareDeviceDefinitionsTest, ExtensionsAreTheTextAfterTheLastDot)
{
    const struct
    {
        CFirmwareDeviceDefinition definition;
        const char* codeExtension;
        const char* cipherExtension;
    } cases[] = {
        {{"BrelFirmware1", "BrelCode.vbn", "BrelCode.vbnc"}, "vbn", "vbnc"},
        {{"Kora4Firmware1", "Kora4.Code.vbn", ""}, "vbn", ""},
        {{"NoDot", "Code", "Code.x."}, "", ""},
        {{}, "", ""},
    };
    for (const auto& test : cases)
    {
        // With two dots the last one counts: "Kora4.Code.vbn" gives "vbn". A name without a dot, a
        // name ending in one such as "Code.x." and an empty name all give an empty extension.
        EXPECT_EQ(test.definition.GetCodeFileExtension(), test.codeExtension) << test.definition.GetCodeFileName();
        EXPECT_EQ(test.definition.GetCipherCodeFileExtension(), test.cipherExtension)
            << test.definition.GetCipherCodeFileName();
    }
}
