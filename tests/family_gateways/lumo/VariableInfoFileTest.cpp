/*
 * The tests write small variable files into project folders and check what CVariableInfoFile makes
 * of them. They cover the path in its order: finding the file below a root, loading its XML,
 * converting the address texts, and looking an address up by name. A failure at any of the first
 * three steps has to fail the whole load.
 */
#include "family_gateways/lumo/VariableInfoFile.h"

#include "tests/family_gateways/lumo/LumoProjectFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
uint64_t AddressOf(const CVariableInfoFile& file, const CStdStr& name)
{
    // The start value differs from 0, which is the valid answer for a variable without an address,
    // so an output that was never written stands out.
    uint64_t address = 0xDEAD;
    EXPECT_TRUE(file.GetSelectionAddress(name, &address)) << name;
    return address;
}

TEST(VariableInfoFile, SelectionAddressTextsAreHexadecimalOrDecimal)
{
    // The large values sit on the 64-bit limit: sixteen hexadecimal F digits still fit, while one
    // digit more, or 18446744073709551616 (2 to the power of 64), is refused rather than wrapped.
    // A number must fill the whole text, so "12ab" is not read as 12.
    const struct
    {
        const char* text;
        bool parsed;
        uint64_t value;
    } cases[] = {
        {"#x1F", true, 31},
        {"0x1F", true, 31},
        {"0X1F", true, 31},
        {"#X1f", true, 31},
        {"31", true, 31},
        {"0x80000000", true, 0x80000000ULL},
        {"0xFFFFFFFFFFFFFFFF", true, 0xFFFFFFFFFFFFFFFFULL},
        {"0x10000000000000000", false, 0},
        {"18446744073709551616", false, 0},
        {"12ab", false, 0},
        {"0x", false, 0},
        {"", false, 0},
        {"-1", false, 0},
    };
    for (const auto& entry : cases)
    {
        uint64_t value = 0;
        EXPECT_EQ(CVariableInfoFile::ParseSelectionAddress(entry.text, &value), entry.parsed) << entry.text;
        if (entry.parsed)
        {
            EXPECT_EQ(value, entry.value) << entry.text;
        }
    }
}

TEST(VariableInfoFile, ReadsTheVariablesOfTheRootOnly)
{
    CLumoProjectFolder project;
    project.Write("Plc/AppVariableInfo.xml", "<?xml version=\"1.0\"?>\n<Info>\n"
                                             "  <Variable Name=\"speed\" Type=\"INT\" SelectionAddress=\"#x1F\"/>\n"
                                             "  <Variable Name=\"noAddress\" Type=\"BOOL\"/>\n"
                                             "  <Variable Name=\"speed\" SelectionAddress=\"7\"/>\n"
                                             "  <Group><Variable Name=\"nested\" SelectionAddress=\"9\"/></Group>\n"
                                             "  <Variable Name=\"wide\" SelectionAddress=\"0x80000000\"/>\n"
                                             "</Info>\n");
    CVariableInfoFile file;
    ASSERT_TRUE(file.Load(project.Root().string()));
    // The four are both entries named speed, noAddress and wide; nested lies inside a group and is
    // not counted. Looking up the duplicate name gives the first entry, 31 and not 7.
    ASSERT_EQ(file.Variables().size(), 4U);
    EXPECT_EQ(file.Variables()[0].type, "INT");
    EXPECT_EQ(AddressOf(file, "speed"), 31U);
    EXPECT_EQ(AddressOf(file, "noAddress"), 0U);
    EXPECT_EQ(AddressOf(file, "wide"), 0x80000000U);
    // Names are matched with their case, and a failed lookup must leave the caller's value alone.
    uint64_t untouched = 5;
    EXPECT_FALSE(file.GetSelectionAddress("Speed", &untouched));
    EXPECT_FALSE(file.GetSelectionAddress("nested", &untouched));
    EXPECT_EQ(untouched, 5U);
}

TEST(VariableInfoFile, AnAddressThatIsNoNumberFailsTheLoad)
{
    CLumoProjectFolder project;
    project.Write("VariableInfo.xml", CLumoProjectFolder::Variables({{"a", "1"}, {"b", "0x1G"}}));
    CVariableInfoFile file;
    EXPECT_FALSE(file.Load(project.Root().string()));
    // The valid variable "a" is not kept either: a failed load leaves no partial list.
    EXPECT_TRUE(file.Variables().empty());
}

TEST(VariableInfoFile, TheSearchGoesDepthFirstInNameOrderWithOrWithoutATrailingSeparator)
{
    CLumoProjectFolder project;
    project.Write("b/BVariableInfo.xml", CLumoProjectFolder::Variables({{"x", "2"}}));
    project.Write("a/deep/AVariableInfo.xml", CLumoProjectFolder::Variables({{"x", "1"}}));
    project.Write("zVariableInfo.xml", CLumoProjectFolder::Variables({{"x", "3"}}));
    // Each file gives x another value, which tells them apart after loading. In name order "a"
    // precedes "b", and "deep" precedes "variableinfo.xml", so the deepest file wins over those
    // nearer the root.
    project.Write("a/variableinfo.xml", CLumoProjectFolder::Variables({{"x", "4"}}));
    for (const std::string& path : {project.Root().string(), project.Root().string() + "/",
                                    project.Root().string() + "\\"})
    {
        std::filesystem::path found;
        ASSERT_TRUE(CVariableInfoFile::FindFile(path, &found)) << path;
        EXPECT_EQ(found.filename(), "AVariableInfo.xml") << path;
    }
    CVariableInfoFile file;
    ASSERT_TRUE(file.Load(project.Root().string() + "/"));
    EXPECT_EQ(AddressOf(file, "x"), 1U);
}

TEST(VariableInfoFile, FolderLinksAreNotFollowedAndAnEmptyPathFindsNothing)
{
    CLumoProjectFolder project;
    CLumoProjectFolder elsewhere;
    elsewhere.Write("VariableInfo.xml", CLumoProjectFolder::Variables({{"x", "1"}}));
    std::filesystem::create_directory_symlink(elsewhere.Root(), project.Root() / "link");
    // This link leads back to its own parent, so a search that followed it would enter the project
    // again and again. The other link leads to a file that would match, so finding nothing shows
    // it was not entered.
    std::filesystem::create_directory_symlink(project.Root(), project.Root() / "loop");
    std::filesystem::path found;
    EXPECT_FALSE(CVariableInfoFile::FindFile(project.Root().string(), &found));
    EXPECT_FALSE(CVariableInfoFile::FindFile("", &found));
    CVariableInfoFile file;
    EXPECT_FALSE(file.Load(""));
    EXPECT_FALSE(file.Load((project.Root() / "missing").string()));
}

TEST(VariableInfoFile, AFileThatIsNotXmlFailsTheLoad)
{
    CLumoProjectFolder project;
    // The text breaks off inside the element, after a complete Name attribute.
    project.Write("VariableInfo.xml", "<Info><Variable Name=\"a\"");
    CVariableInfoFile file;
    EXPECT_FALSE(file.Load(project.Root().string()));
}
}
