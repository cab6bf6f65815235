/*
 * Checks that XDC files not written by the current code still read correctly: one kept from an
 * earlier version of the library and one in the style of another tool. A file is loaded, its
 * object dictionary is read, and TakeDefaultValues may then fill values that the file left open.
 * The last test alters the second file's text piece by piece and checks which of these two steps
 * refuses it and what the report says. Both steps use the same file object, because the
 * commissioned node ID is needed to work out some defaults.
 */
#include "core/error/ErrorCodes.h"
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
    // Fixed before the file is read, so the expected times in seconds do not depend on the zone of
    // the machine.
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
    // The size is asserted first because the next lines index into the list; a shorter list ends
    // the test instead of reading past its end.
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
    // Seven flags in a fixed order, of which the second and the last are set in this file.
    EXPECT_EQ(usage.dummies, (std::array<uint8_t, 7>{0, 1, 0, 0, 0, 0, 1}));

    CObjectDictionary dictionary;
    EXPECT_TRUE(file.ReadObjectDictionary(nullptr, dictionary, nullptr));
    // Each text is index.sub-index=value. The list is compared as a whole, so a missing,
    // additional or reordered object fails as well as a wrong value. An object without a value
    // stays in the list with nothing after the equals sign, as 2004.0 and 2005.0 do.
    EXPECT_EQ(DictionaryObjectValues(dictionary),
              (std::vector<std::string>{"1000.0=0x00020192", "1018.0=4", "1018.1=251", "1018.2=0x06050001",
                                        "2000.0=-12", "2001.0=Gr\xC3\xB6\xC3\x9F" "e", "2002.0=2.5",
                                        "2003.0=0x0123456789ABCDEF", "2004.0=", "2005.0="}));
    const CObjectEntry* flags = dictionary.FindEntry(0x2000, 0);
    // FindEntry gives null for an object that is not there, so this must hold before the fields
    // are used.
    ASSERT_NE(flags, nullptr);
    // The flags are kept as the text of the attribute and are compared as text, not as a number.
    EXPECT_EQ(flags->m_objFlags, "3");
    EXPECT_EQ(flags->m_accessType, AccessRW);
    EXPECT_EQ(flags->m_pdoMapping, 1);
}

// A CiA 311 file as other tools write it reads with every object; the value to download is the
// actualValue, and where there is none the defaultValue of a readable and writable object, with
// $NODEID read as the commissioned node ID.
TEST(XdcCompatibilityTest, ACia311FileOfAnotherToolReadsWithEveryObjectAndTheValueToDownload)
{
    CParameterExportImportReportHandling report;
    CXdcParameterFile file;
    file.SetReportHandling(&report);
    ASSERT_TRUE(file.LoadFromPath(nullptr, DataPath("xdc/cia311.xdc"), nullptr));
    CObjectDictionary dictionary;
    ASSERT_TRUE(file.ReadObjectDictionary(nullptr, dictionary, nullptr));
    // Straight after reading, only actual values are filled in; 2000.0 is empty although the file
    // gives it the default -5. Defaults come in a separate step, so a caller can tell the two
    // kinds apart.
    const std::vector<std::string> actualValues = {
        "1000.0=",           "1017.0=1000",       "1018.0=",           "1018.1=", "1018.2=",
        "1400.0=",           "1400.1=",           "1400.2=",           "1600.0=2", "1600.1=0x60400010",
        "1600.2=0x60600008", "2000.0=",           "2001.0=Axis A",     "2002.0=", "6041.0=",
        "6060.0=1",          "6081.0="};
    EXPECT_EQ(DictionaryObjectValues(dictionary), actualValues);
    // Fills open values only: 1017.0 and 6060.0 keep their actual values. With node ID 5, 1400.1
    // becomes 0x200 + 5 = 0x205. Objects that are constant, write-only or read-only, such as
    // 1018.0, 2002.0 and 6041.0, stay empty.
    ASSERT_TRUE(file.TakeDefaultValues(dictionary));
    EXPECT_EQ(DictionaryObjectValues(dictionary),
              (std::vector<std::string>{"1000.0=",           "1017.0=1000",       "1018.0=",       "1018.1=",
                                        "1018.2=",           "1400.0=",           "1400.1=0x00000205",
                                        "1400.2=255",        "1600.0=2",          "1600.1=0x60400010",
                                        "1600.2=0x60600008", "2000.0=-5",         "2001.0=Axis A", "2002.0=",
                                        "6041.0=",           "6060.0=1",          "6081.0=0x00001000"}));
    // Leaving such objects without a value is normal and must not add a line to the report.
    EXPECT_EQ(ReportTexts(report), std::vector<std::string>{});

    // Types, access kinds with their mappings, limits and the structure as the attributes give them.
    struct SExpected
    {
        uint16_t index;
        uint8_t subIndex;
        int dataType;
        int access;
        int pdoMapping;
        const char* name;
    };
    // The rows cover the five access kinds, with and without PDO mapping, and include sub-objects
    // as well as plain objects.
    const SExpected expected[] = {
        {0x1018, 0, DataTypeUInt8, AccessConst, 0, "Highest sub-index supported"},
        {0x1400, 1, DataTypeUInt32, AccessRW, 0, "COB-ID used by RPDO"},
        {0x2000, 0, DataTypeInt16, AccessRW, 1, "Velocity offset"},
        {0x2001, 0, DataTypeString, AccessRW, 0, "Axis name"},
        {0x2002, 0, DataTypeUInt16, AccessWO, 0, "Command"},
        {0x6041, 0, DataTypeUInt16, AccessRO, 1, "Statusword"},
        {0x6060, 0, DataTypeInt8, AccessRWW, 1, "Modes of operation"},
        {0x6081, 0, DataTypeUInt32, AccessRW, 1, "Profile velocity"},
    };
    for (const SExpected& item : expected)
    {
        SCOPED_TRACE(item.name);
        const CObjectEntry* entry = dictionary.FindEntry(item.index, item.subIndex);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->m_parameterName, item.name);
        EXPECT_EQ(entry->m_dataType, item.dataType);
        EXPECT_EQ(entry->m_accessType, item.access);
        EXPECT_EQ(entry->m_pdoMapping, item.pdoMapping);
    }
    EXPECT_EQ(dictionary.FindEntry(0x6081, 0)->m_highLimit, "0x00FFFFFF");
    // The values above list 17 texts, but sub-objects belong to their object and are not entries
    // of their own here: 1018, 1400 and 1600 count once each, which leaves 11.
    ASSERT_EQ(dictionary.GetEntries().size(), 11u);
    // The third entry is 1018, the first object in this file that has sub-objects.
    EXPECT_EQ(dictionary.GetEntries()[2]->m_objectType, 9);

    // The versions of the device identity: SW 0105 and the product id 0x00040007.
    uint16_t versions[4] = {};
    EXPECT_TRUE(file.GetVersions(versions[0], versions[1], versions[2], versions[3]));
    // The order is software, hardware, application number, application version. The product ID
    // 0x00040007 splits into its upper half 4 for the hardware and its lower half 7 for the
    // application number; no application version is given, so it is 0.
    EXPECT_EQ(std::vector<uint16_t>(versions, versions + 4), (std::vector<uint16_t>{0x105, 4, 7, 0}));
    CDeviceCommissioning commissioning;
    EXPECT_TRUE(file.ReadDeviceCommissioning(nullptr, commissioning, nullptr));
    EXPECT_EQ(commissioning.NodeID, 5);
}

// What of a CiA 311 file cannot be read is refused before anything is downloaded, with a report
// line that names the element, the attribute and why, and the code of a file whose content does
// not read.
TEST(XdcCompatibilityTest, WhatACia311FileHoldsThatCannotBeReadIsRefusedWithItsReason)
{
    // Each case makes one small change to a file known to read, so the expected report line can
    // come from that change alone.
    const std::string whole = ReadFileText(DataPath("xdc/cia311.xdc"));
    const struct
    {
        const char* name;
        std::string from;
        std::string to;
        // Expected result of ReadObjectDictionary. Faults in an actual value or in the structure
        // show up here, while a bad default is noticed only when it is taken.
        bool read;
        // Expected result of TakeDefaultValues. It is compared only where the dictionary was read,
        // so its value means nothing in rows where "read" is false.
        bool taken;
        // The one report line expected, or empty where the file must read without complaint.
        // FFFF.255 stands in place of an object where the fault lies in the structure of the file
        // and not in a single object.
        std::string line;
    } cases[] = {
        {"$NODEID without a commissioned node ID", R"(nodeID="5" )", "", true, false,
         "4 1400.1 Failed Reading Parameter: the attribute \"defaultValue\" \"$NODEID+0x200\" names $NODEID, and "
         "deviceCommissioning gives no nodeID"},
        {"the number before $NODEID", R"("$NODEID+0x200")", R"(" 0x200 + $NODEID")", true, true, ""},
        {"$NODEID with no number", R"("$NODEID+0x200")", R"("$NODEID+two")", true, false,
         "4 1400.1 Failed Reading Parameter: the attribute \"defaultValue\" \"$NODEID+two\" is not $NODEID with a "
         "number added"},
        {"a default that does not convert", R"(defaultValue="-5")", R"(defaultValue="-5 rpm")", true, false,
         "4 2000.0 Failed Reading Parameter: the attribute \"defaultValue\" \"-5 rpm\" does not convert to the data "
         "type 0003"},
        {"an actual value beyond its type", R"(actualValue="1")", R"(actualValue="300")", false, true,
         "4 6060.0 Failed Reading Parameter: CANopenObject: the attribute \"actualValue\" \"300\" does not convert to "
         "the data type 0002"},
        {"a data type the object model does not carry (INTEGER24)", R"(dataType="0002")", R"(dataType="0010")", false,
         true,
         "4 6060.0 Failed Reading Parameter: CANopenObject: the attribute \"actualValue\" \"1\" is of a data type "
         "whose values the object model does not carry"},
        {"a sub-object without name", R"(subIndex="02" name="Transmission type" )", R"(subIndex="02" )", false, true,
         "4 1400.2 Failed Reading Parameter: CANopenSubObject: the attribute \"name\" is missing or does not read"},
        {"a master's communication profile", "<ApplicationLayers>", R"(<ApplicationLayers communicationEntityType="master">)",
         false, true,
         "4 FFFF.255 Failed Reading Parameter: no ISO15745Profile whose ProfileHeader names the ProfileIdentification "
         "\"CAN comm net profile\" or the ProfileClassID \"CommunicationNetwork\""},
        {"no object list", "<CANopenObjectList>", "<CANopenList>", false, true,
         "4 FFFF.255 Failed Reading Parameter: ApplicationLayers holds no CANopenObjectList"},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        std::string text = Replaced(whole, item.from, item.to);
        // The closing tag has to be renamed too. Otherwise the text would not be well-formed and
        // would fail in loading, before the missing object list could be noticed.
        if (item.to == "<CANopenList>")
        {
            text = Replaced(text, "</CANopenObjectList>", "</CANopenList>");
        }
        CParameterExportImportReportHandling report;
        CXdcParameterFile file;
        file.SetReportHandling(&report);
        // Loading succeeds in every case: it takes in the XML, and the content is judged by the
        // reads that follow.
        ASSERT_TRUE(LoadText(file, text));
        CObjectDictionary dictionary;
        EXPECT_EQ(file.ReadObjectDictionary(nullptr, dictionary, nullptr) != 0, item.read);
        if (item.read)
        {
            EXPECT_EQ(file.TakeDefaultValues(dictionary) != 0, item.taken);
        }
        // The whole list is compared, so a second report line for the same fault would fail the
        // test.
        EXPECT_EQ(ReportTexts(report), item.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{item.line});
        if (item.line.empty())
        {
            // 0x200 + 5 = 0x205 as an UNSIGNED32 with the least significant byte first, the same
            // as for "$NODEID+0x200".
            EXPECT_EQ(dictionary.FindEntry(0x1400, 1)->m_value, (std::vector<uint8_t>{0x05, 0x02, 0, 0}));
        }
        for (const auto& network : report.GetNetworks())
        {
            for (const auto& error : network->GetObjectErrors())
            {
                EXPECT_EQ(error->errorCode, ErrorCode::kBadFileContent);
            }
        }
    }
    // A file without a device profile gives no versions, and says why.
    CParameterExportImportReportHandling report;
    CXdcParameterFile file;
    file.SetReportHandling(&report);
    // Both marks of the device profile are taken out, its class ID and its name, so that neither
    // is left to find it by.
    ASSERT_TRUE(LoadText(file, Replaced(Replaced(whole, "<ProfileClassID>Device</ProfileClassID>", ""),
                                        "CANopen device profile", "CANopen profile")));
    uint16_t versions[4] = {};
    EXPECT_FALSE(file.GetVersions(versions[0], versions[1], versions[2], versions[3]));
    // The query itself writes the report line; no dictionary was read before it.
    ASSERT_EQ(ReportTexts(report).size(), 1u);
    EXPECT_NE(ReportTexts(report)[0].find("DeviceIdentity that gives the file's versions"), std::string::npos);
}
