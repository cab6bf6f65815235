/*
 * Checks how device information travels between CDeviceInfo and the XML of an XDC file, in both
 * directions. For writing, a file object is loaded from the built-in skeleton, filled and stored
 * as text, and that text is loaded into a second object to be read back. For reading, pieces of
 * the skeleton are replaced to show how missing or odd attributes are treated. The versions have
 * tests of their own, because they sit in the product and revision numbers, in version elements
 * and in comment lines, and these forms have to agree.
 */
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/xdc/XdcSkeleton.h"
#include "parameters/description/DcfSections.h"
#include "tests/exportimport/formats/xdc/XdcTestTools.h"

#include <gtest/gtest.h>

using namespace xdctest;

namespace
{
// The values are picked to be awkward: "&" and "<x>" need escaping in XML, the product name has a
// character outside ASCII, 0x105 does not fit into one byte, and 300 PDOs are more than a byte can
// count.
void FillDeviceInfo(FileSection::CDeviceInfo& info)
{
    info.SetVendorName("Maker & Sons");
    info.VendorNumber = 0xFB;
    // The literal is split because the digit 1 would otherwise be read as part of the hex escape
    // before it.
    info.SetProductName("Drive \xC3\x9C" "1");
    info.ProductNumber = 0x06050001;
    info.RevisionNumber = 0x01200002;
    info.SetOrderCode("D-1 <x>");
    for (const int rate : {1000, 500, 125})
    {
        info.SetBaudrate(rate, true);
    }
    info.GroupMessaging = 1;
    info.DynamicChannelsSupported = 0x105;
    info.Granularity = 7;
    info.SimpleBootUpSlave = 1;
    info.NrOfTXPDO = 300;
    info.NrOfRXPDO = 12;
    info.LSS_Supported = 1;
}

// Rates in the order the object holds them, so comparing two results checks the order as well.
std::vector<int> Rates(const FileSection::CDeviceInfo& info)
{
    std::vector<int> rates;
    for (const auto& rate : info.GetBaudrates())
    {
        rates.push_back(rate->GetKilobitsPerSecond());
    }
    return rates;
}

// The piece has to match the skeleton's text exactly, including the blanks around attributes.
std::string SkeletonWith(const std::string& piece, const std::string& replacement)
{
    return Replaced(GetXdcSkeletonText(), piece, replacement);
}
} // namespace

TEST(XdcDeviceInfoTest, DeviceInfoWrittenIntoTheSkeletonReadsBackTheSame)
{
    FileSection::CDeviceInfo written;
    FillDeviceInfo(written);
    CXdcParameterFile file;
    // Writing fills in elements that exist already, so a document has to be loaded first.
    ASSERT_TRUE(file.LoadSkeleton(nullptr));
    EXPECT_TRUE(file.WriteDeviceInfo(nullptr, written, nullptr));
    const std::string stored = StoreText(file);
    EXPECT_TRUE(IsWellFormed(stored));
    EXPECT_NE(stored.find("<ProfileName>Drive \xC3\x9C" "1</ProfileName>"), std::string::npos);
    EXPECT_NE(stored.find("<supportedBaudRate value=\"1000 Kbps\"/>"), std::string::npos);
    // The revision number 0x01200002 is split into two versions: the upper half 0120 is the
    // software version and the lower half 0002 the application version.
    EXPECT_NE(stored.find("<version versionType=\"SW\" readOnly=\"true\">0x0120</version>"), std::string::npos);
    EXPECT_NE(stored.find("<version versionType=\"APPVER\" readOnly=\"true\">0x0002</version>"), std::string::npos);
    // The flags are written as true or false. Of 0x105 dynamic channels only the low byte 5 is
    // stored, whereas the PDO count of 300 is kept in full.
    EXPECT_NE(stored.find("groupMessaging=\"true\" dynamicChannels=\"5\" selfStartingDevice=\"false\" "
                          "SDORequestingDevice=\"false\" granularity=\"7\" nrOfRxPDO=\"12\" nrOfTxPDO=\"300\" "
                          "bootUpSlave=\"true\" layerSettingServiceSlave=\"true\""),
              std::string::npos);
    // The skeleton has no master features: the boot-up master flag is not written.
    EXPECT_EQ(stored.find("bootUpMaster"), std::string::npos);

    // A second object makes sure that the values come from the stored text and not from what the
    // first one still holds in memory.
    CXdcParameterFile loaded;
    ASSERT_TRUE(LoadText(loaded, stored));
    FileSection::CDeviceInfo read;
    EXPECT_TRUE(loaded.ReadDeviceInfo(nullptr, read, nullptr));
    EXPECT_EQ(read.VendorName, written.VendorName);
    EXPECT_EQ(read.VendorNumber, written.VendorNumber);
    EXPECT_EQ(read.ProductName, written.ProductName);
    EXPECT_EQ(read.ProductNumber, written.ProductNumber);
    EXPECT_EQ(read.RevisionNumber, written.RevisionNumber);
    EXPECT_EQ(read.OrderCode, written.OrderCode);
    EXPECT_EQ(Rates(read), Rates(written));
    EXPECT_EQ(read.GroupMessaging, 1u);
    // Compared with 5 and not with the written 0x105, since the upper part was dropped in writing.
    EXPECT_EQ(read.DynamicChannelsSupported, 5u);
    EXPECT_EQ(read.Granularity, 7);
    EXPECT_EQ(read.SimpleBootUpSlave, 1u);
    EXPECT_EQ(read.NrOfTXPDO, 300);
    EXPECT_EQ(read.NrOfRXPDO, 12);
    EXPECT_EQ(read.LSS_Supported, 1u);
    EXPECT_EQ(read.SimpleBootUpMaster, 0u);
}

// A rate is the number at the start of its text: "1000 Kbps" gives 1000 and "Kbps 10" gives 0,
// while an element without a value adds no further rate. A flag is set by the exact text "true",
// so "True" counts as false.
TEST(XdcDeviceInfoTest, AttributeTextsReadByTheirRules)
{
    const struct
    {
        const char* name;
        std::string text;
        // Expected result of ReadDeviceInfo. A missing groupMessaging or baudRate makes it fail,
        // yet with master features present it succeeds even without groupMessaging.
        bool result;
        std::vector<int> rates;
        uint32_t groupMessaging;
        uint32_t bootUpMaster;
    } cases[] = {
        {"1000 Kbps", SkeletonWith("<baudRate/>", "<baudRate><supportedBaudRate value=\"1000 Kbps\"/></baudRate>"),
         true, {1000}, 0, 0},
        {"no leading digits, bare number, no value",
         SkeletonWith("<baudRate/>", "<baudRate><supportedBaudRate value=\"Kbps 10\"/><supportedBaudRate "
                                     "value=\"250\"/><supportedBaudRate/></baudRate>"),
         true, {0, 250}, 0, 0},
        {"True is not true", SkeletonWith("groupMessaging=\"false\"", "groupMessaging=\"True\""), true, {}, 0, 0},
        {"true", SkeletonWith("groupMessaging=\"false\"", "groupMessaging=\"true\""), true, {}, 1, 0},
        {"no groupMessaging", SkeletonWith("groupMessaging=\"false\" ", ""), false, {}, 9, 0},
        {"no groupMessaging, but master features",
         SkeletonWith("<CANopenGeneralFeatures groupMessaging=\"false\" ",
                      "<CANopenMasterFeatures bootUpMaster=\"true\"/><CANopenGeneralFeatures "),
         true, {}, 9, 1},
        {"no baudRate", SkeletonWith("<baudRate/>", ""), false, {}, 0, 0},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        CXdcParameterFile file;
        ASSERT_TRUE(LoadText(file, item.text));
        FileSection::CDeviceInfo read;
        // 9 and 99 are values the file never gives, so finding them afterwards proves that the
        // field was not touched.
        read.GroupMessaging = 9;
        read.Granularity = 99;
        EXPECT_EQ(file.ReadDeviceInfo(nullptr, read, nullptr) != 0, item.result);
        EXPECT_EQ(Rates(read), item.rates);
        EXPECT_EQ(read.GroupMessaging, item.groupMessaging);
        EXPECT_EQ(read.SimpleBootUpMaster, item.bootUpMaster);
        // A missing attribute leaves every later field as it was.
        EXPECT_EQ(read.Granularity, item.groupMessaging == 9 ? 99 : 8);
    }
}

TEST(XdcDeviceInfoTest, VersionElementsGiveCommentsAndVersions)
{
    CXdcParameterFile file;
    ASSERT_TRUE(LoadText(file, Fixture("two-devices.xdc")));
    CComments comments;
    // Reading replaces the comments instead of adding to them, so this line must be gone
    // afterwards.
    comments.AddLine("old line");
    EXPECT_TRUE(file.ReadComments(nullptr, comments, nullptr));
    std::vector<std::string> lines;
    for (const auto& line : comments.GetLines())
    {
        lines.push_back(*line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Software Version: 0x0120", "Hardware Version: 0x0605",
                                               "Application Number: 0x0001", "Application Version: 0x0002"}));
    EXPECT_EQ(comments.lineCount, 4);
    // The versions come from the version elements and the product id.
    uint16_t versions[4] = {};
    EXPECT_TRUE(file.GetVersions(versions[0], versions[1], versions[2], versions[3]));
    EXPECT_EQ(std::vector<uint16_t>(versions, versions + 4), (std::vector<uint16_t>{0x120, 0x605, 1, 2}));
    uint16_t fromComments[4] = {};
    // The same four numbers are won back from the comment lines, so both ways of asking for the
    // versions agree.
    EXPECT_TRUE(file.ReadVersionsFromComments(fromComments[0], fromComments[1], fromComments[2], fromComments[3]));
    EXPECT_EQ(std::vector<uint16_t>(fromComments, fromComments + 4), (std::vector<uint16_t>{0x120, 0x605, 1, 2}));

    // Types are matched exactly; two of one type give two lines.
    CXdcParameterFile typed;
    // The hardware element gives way to three others. "sw" in lower case and the element without a
    // type give no line, so the result is the skeleton's own empty software version, the added one
    // with 2, and the two application lines. There is no hardware line.
    ASSERT_TRUE(LoadText(typed, SkeletonWith("<version versionType=\"HW\" readOnly=\"true\"/>",
                                             "<version versionType=\"sw\">1</version><version "
                                             "versionType=\"SW\">2</version><version>3</version>")));
    EXPECT_TRUE(typed.ReadComments(nullptr, comments, nullptr));
    lines.clear();
    for (const auto& line : comments.GetLines())
    {
        lines.push_back(*line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Software Version: ", "Software Version: 2", "Application Number: ",
                                               "Application Version: "}));
    EXPECT_EQ(comments.lineCount, 4);

    // Empty version elements give 0.
    CXdcParameterFile bare;
    ASSERT_TRUE(bare.LoadSkeleton(nullptr));
    // The array still holds the versions of the first file, so the zeros show that all four were
    // really written.
    EXPECT_TRUE(bare.GetVersions(versions[0], versions[1], versions[2], versions[3]));
    EXPECT_EQ(std::vector<uint16_t>(versions, versions + 4), (std::vector<uint16_t>{0, 0, 0, 0}));
}

// The skeleton loses its elements for application number and application version, which leaves
// those for software and hardware.
TEST(XdcDeviceInfoTest, AnIdentityWithTwoVersionElementsGetsTheFirstTwoVersions)
{
    CXdcParameterFile file;
    ASSERT_TRUE(LoadText(file, SkeletonWith("<version versionType=\"APPNB\" readOnly=\"true\"/>\n"
                                            "<version versionType=\"APPVER\" readOnly=\"true\"/>",
                                            "")));
    FileSection::CDeviceInfo info;
    FillDeviceInfo(info);
    // Versions without an element are left out, no element is added for them, and the write still
    // counts as a success: 0120 and 0605 are stored, 0001 is not.
    EXPECT_TRUE(file.WriteDeviceInfo(nullptr, info, nullptr));
    const std::string stored = StoreText(file);
    EXPECT_NE(stored.find(">0x0120</version>"), std::string::npos);
    EXPECT_NE(stored.find(">0x0605</version>"), std::string::npos);
    EXPECT_EQ(stored.find(">0x0001</version>"), std::string::npos);
}
