#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "parameters/description/DcfSections.h"
#include "support/ScopedTimeZone.h"
#include "tests/exportimport/formats/xdc/XdcTestTools.h"

#include <gtest/gtest.h>

using namespace xdctest;

// Files written by earlier versions of the library, kept under tests/data/compat/<version>/, read
// with every record and value they were written with.
TEST(XdcCompatibilityTest, FilesOfEarlierVersionsReadWithTheirRecordsAndValues)
{
    CScopedTimeZone timeZone("UTC0");
    CXdcParameterFile file;
    ASSERT_TRUE(file.LoadFromPath(nullptr, DataPath("compat/1.0.0.0/xdc/device.xdc"), nullptr));

    FileSection::CDeviceInfo info;
    EXPECT_TRUE(file.ReadDeviceInfo(nullptr, info, nullptr));
    EXPECT_EQ(info.VendorName, "Maker");
    EXPECT_EQ(info.VendorNumber, 0xFBu);
    EXPECT_EQ(info.ProductName, "Drive K4");
    EXPECT_EQ(info.ProductNumber, 0x06050001u);
    EXPECT_EQ(info.RevisionNumber, 0x01200002u);
    EXPECT_EQ(info.OrderCode, "K4-100");
    ASSERT_EQ(info.GetBaudrates().size(), 2u);
    EXPECT_EQ(info.GetBaudrates()[0]->GetKilobitsPerSecond(), 1000);
    EXPECT_EQ(info.GetBaudrates()[1]->GetKilobitsPerSecond(), 250);
    EXPECT_EQ(info.NrOfTXPDO, 4);
    EXPECT_EQ(info.GroupMessaging, 1u);

    CFileInfo fileInfo;
    EXPECT_TRUE(file.ReadFileInfo(nullptr, fileInfo, nullptr));
    EXPECT_EQ(fileInfo.FileName, "device.xdc");
    EXPECT_EQ(fileInfo.CreatedBy, "Compat \xC3\x9C");
    EXPECT_EQ(fileInfo.CreationTime, 1615125900);     // 2021-03-07 14:05:00 UTC
    EXPECT_EQ(fileInfo.ModificationTime, 1709640000); // 2024-03-05 12:00:00 UTC
    EXPECT_EQ(fileInfo.FileVersion, 2);

    CDeviceCommissioning commissioning;
    EXPECT_TRUE(file.ReadDeviceCommissioning(nullptr, commissioning, nullptr));
    EXPECT_EQ(commissioning.NodeID, 5);
    EXPECT_EQ(commissioning.NodeName, "Axis");
    EXPECT_EQ(commissioning.Baudrate, 1000u);
    EXPECT_EQ(commissioning.CANopenManager, 0);

    CDummyUsage usage;
    EXPECT_TRUE(file.ReadDummyUsage(usage));
    EXPECT_EQ(usage.dummies, (std::array<uint8_t, 7>{0, 1, 0, 0, 0, 0, 1}));

    CObjectDictionary dictionary;
    EXPECT_TRUE(file.ReadObjectDictionary(nullptr, dictionary, nullptr));
    EXPECT_EQ(DictionaryObjectValues(dictionary),
              (std::vector<std::string>{"1000.0=0x00020192", "1018.0=4", "1018.1=251", "1018.2=0x06050001",
                                        "2000.0=-12", "2001.0=Gr\xC3\xB6\xC3\x9F" "e", "2002.0=2.5",
                                        "2003.0=0x0123456789ABCDEF", "2004.0=", "2005.0="}));
    const CObjectEntry* flags = dictionary.FindEntry(0x2000, 0);
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->m_objFlags, "3");
    EXPECT_EQ(flags->m_accessType, AccessRW);
    EXPECT_EQ(flags->m_pdoMapping, 1);
}
