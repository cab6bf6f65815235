/*
 * Tests building a DCF document from nothing and storing it as bytes or under a path. SRecords
 * supplies one small device, WriteNewDocument passes it through the section writers in order, and
 * SectionNames and Value read the result back from the document in memory. A document has to be
 * created before any writer is called, and a second one can't be created over it. Other tests
 * cover values that are refused, a stop through the run flag, and texts that the file's character
 * set or line format can't hold. Failures show in the return value and, where one is attached, in
 * the report handling.
 */
#include "core/error/ErrorCodes.h"
#include "exportimport/engine/ParameterExportImportFileError.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "parameters/description/DcfSections.h"
#include "support/ScopedTimeZone.h"
#include "support/TemporaryFolder.h"
#include "tests/exportimport/formats/dcf/DcfTestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

namespace
{
using dcftest::Bytes;

// Takes the calendar's own numbers, with months from 1 to 12. timegm reads the fields as UTC, so
// the result does not depend on the zone of the machine, as it would with mktime.
int64_t UtcTime(int year, int month, int day, int hour, int minute)
{
    // Zeroed first, because timegm also reads the seconds, which are not set here.
    std::tm time{};
    // std::tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    return static_cast<int64_t>(timegm(&time));
}

// The records of a small device, as an upload fills them.
struct SRecords
{
    SRecords()
    {
        fileInfo.SetFileName("device.dcf");
        fileInfo.FileVersion = 1;
        fileInfo.FileRevision = 2;
        fileInfo.SetEdsVersion("4.0");
        fileInfo.SetCreatedBy("Tester");
        fileInfo.SetModifiedBy("Tester");
        fileInfo.CreationTime = UtcTime(2024, 3, 14, 15, 5);
        fileInfo.ModificationTime = UtcTime(2024, 3, 15, 0, 30);
        toolInfos.SetToolVersion("Tarvex Library 1.0.0.0");
        // Only the first four lines reach the file: the list test expects Lines to be 4 and no
        // Line5.
        for (const char* line : {"Software Version:    0x2126", "Hardware Version:    0x0605",
                                 "Application Number:  0x0001", "Application Version: 0x0002", "fifth", "sixth"})
        {
            comments.AddLine(line);
        }
        deviceInfo.SetVendorName("Zelto");
        deviceInfo.VendorNumber = 0xFB;
        // Texts are UTF-8 in memory. The two bytes of the degree sign become the single byte B0
        // when the file is stored in Windows-1252.
        deviceInfo.SetProductName("Kora4 90\xC2\xB0 drive");
        deviceInfo.ProductNumber = 0x06050001;
        deviceInfo.RevisionNumber = 0x21260002;
        deviceInfo.SetOrderCode("K4-100");
        deviceInfo.SetBaudrate(1000, true);
        deviceInfo.SetBaudrate(500, true);
        deviceInfo.SimpleBootUpSlave = 1;
        deviceInfo.Granularity = 8;
        deviceInfo.NrOfRXPDO = 4;
        deviceInfo.NrOfTXPDO = 4;
        // Does not fit into eight bits: the low byte of 0x101 is 1, and that is what the list test
        // expects in the file.
        deviceInfo.LSS_Supported = 0x101;
        commissioning.NodeID = 5;
        commissioning.SetNodeName("Axis 1");
        commissioning.Baudrate = 1000;
        commissioning.NetNumber = 1;
        commissioning.SetNetworkName("Network 1");
        commissioning.LSS_SerialNumber = 0x1234;

        // A member with its own initialiser, so it is complete before this body runs, wherever the
        // other members are declared.
        dictionary.AddEntry(&deviceType);
        CStructuredObjectEntry identity;
        identity.SetIndex(0x1018);
        identity.SetName("Identity Object");
        identity.m_objectType = 9;
        // Sub 0 is the count, one byte with the value 4. The others hold 0x100 plus their number,
        // so that each has a different value: sub 4 has 0x104.
        for (uint8_t sub = 0; sub <= 4; ++sub)
        {
            dcftest::CTestEntry field(0x1018, sub, sub == 0 ? "Number of Entries" : "Identity " + std::to_string(sub),
                                           sub == 0 ? DataTypeUInt8 : DataTypeUInt32, AccessRO, sub == 0 ? "4" : "0x0",
                                           sub == 0 ? Bytes<uint8_t>(4) : Bytes<uint32_t>(0x100 + sub));
            identity.AddSubEntry(&field);
        }
        dictionary.AddEntry(&identity);
        CStructuredObjectEntry mapping;
        mapping.SetIndex(0x1600);
        mapping.SetName("RxPDO1 Mapping");
        mapping.m_objectType = 9;
        // The gap between 0 and 10 separates two things that are easily mixed up: SubNumber is 2,
        // the number of entries, and not 11, and sub 10 is named in hexadecimal, 1600subA. Neither
        // entry is given value bytes.
        for (const uint8_t sub : {uint8_t{0}, uint8_t{10}})
        {
            dcftest::CTestEntry field(0x1600, sub, sub == 0 ? "Number of Entries" : "Mapped Object 10",
                                           sub == 0 ? DataTypeUInt8 : DataTypeUInt32, AccessRW, "0");
            field.m_pdoMapping = 0;
            mapping.AddSubEntry(&field);
        }
        dictionary.AddEntry(&mapping);
        dcftest::CTestEntry speed(0x2000, 0, "Max Speed", DataTypeInt32, AccessRWW, "1000", Bytes<int32_t>(-5));
        speed.SetLowLimitText("-20000");
        speed.SetHighLimitText("20000");
        speed.m_pdoMapping = 1;
        dictionary.AddEntry(&speed);
        // It has value bytes although it is write-only, so a missing ParameterValue in the file
        // comes from the access type and not from an empty value.
        dcftest::CTestEntry command(0x5FFF, 0, "Command", DataTypeUInt16, AccessWO, "0", Bytes<uint16_t>(3));
        dictionary.AddEntry(&command);
        dcftest::CTestEntry inputs(0x6000, 0, "Digital Inputs", DataTypeUInt8, AccessRO, "0x00", Bytes<uint8_t>(0x5A));
        inputs.SetObjFlagsText("1");
        dictionary.AddEntry(&inputs);
    }

    dcftest::CTestEntry deviceType{0x1000, 0, "Device Type", DataTypeUInt32, AccessRO, "0x00020192",
                                   Bytes<uint32_t>(0x00020192)};
    CFileInfo fileInfo;
    CToolInfos toolInfos;
    CComments comments;
    FileSection::CDeviceInfo deviceInfo;
    CDeviceCommissioning commissioning;
    CDummyUsage dummyUsage;
    CObjectDictionary dictionary;
};

// The writers in the order the engine calls them for a new file; 1 when every one succeeded.
int WriteNewDocument(CDcfParameterFile& file, SRecords& records, const std::atomic<int>* runFlag = nullptr)
{
    // CreateDocument refuses when there is a document already, so an old one is dropped first and
    // the function can be called again on the same file object.
    file.DeleteDocument();
    // The chain ends at the first writer that fails, and the sections after it are then not
    // written. The object lists come last, so a refused value there leaves all the other sections
    // in place. Only the device info, dummy usage and list writers take the run flag; null means
    // that nothing can stop them.
    return file.CreateDocument() && file.WriteBannerComments() && file.WriteFileInfoSection(records.fileInfo) &&
           file.WriteToolInfosSection(records.toolInfos) && file.WriteCommentsSection(records.comments) &&
           file.WriteDeviceInfoSection(records.deviceInfo, runFlag) &&
           file.WriteDeviceCommissioningSection(records.commissioning) &&
           file.WriteDummyUsageSection(records.dummyUsage, runFlag) &&
           file.WriteObjectLists(records.dictionary, runFlag);
}

std::vector<CStdStr> SectionNames(const CDcfParameterFile& file)
{
    std::vector<CStdStr> names;
    file.GetDocument()->GetSectionNames("", &names);
    return names;
}

// A missing key fails the test with the section and key in the message, and the test goes on, so
// one run can show several missing keys.
CStdStr Value(const CDcfParameterFile& file, const char* section, const char* key)
{
    CStdStr value;
    EXPECT_TRUE(file.GetDocument()->GetValue(section, key, &value)) << section << " " << key;
    return value;
}

TEST(DcfWriter, ANewFileIsTheGoldenFileByteForByte)
{
    // The zone matters because the records' times become text: the modification time, 00:30 on 15
    // March, falls on the 14th in a zone west of UTC.
    const CScopedTimeZone utc("UTC0");
    SRecords records;
    CDcfParameterFile file;
    ASSERT_TRUE(WriteNewDocument(file, records));
    const std::string written = dcftest::StoreBytes(file);
    const std::string golden = dcftest::ReadBytes(dcftest::SourcePath("golden/new-device.dcf"));
    if (written != golden)
    {
        std::ofstream(std::string(TARVEX_TEST_BINARY_DIR) + "/new-device.dcf", std::ios::binary) << written;
    }
    EXPECT_EQ(written, golden) << "written into " << TARVEX_TEST_BINARY_DIR << "/new-device.dcf";
    // An empty description is filled in the caller's record too.
    EXPECT_EQ(records.fileInfo.Description, "Device Configuration File");
}

TEST(DcfWriter, StoresAndLoadsByPath)
{
    SRecords records;
    CDcfParameterFile file;
    ASSERT_TRUE(WriteNewDocument(file, records));
    const CTemporaryFolder folder;
    const std::string path = folder.PathOf("device.dcf");
    ASSERT_TRUE(file.StoreToPath(nullptr, path, nullptr));
    // The same document gives the same bytes by path and through a memory file, so the tests that
    // use StoreBytes hold for files on disk as well.
    EXPECT_EQ(folder.ReadFile("device.dcf"), dcftest::StoreBytes(file));
    CDcfParameterFile reread;
    ASSERT_TRUE(reread.LoadFromPath(nullptr, path, nullptr));
    CObjectDictionary dictionary;
    ASSERT_TRUE(reread.ReadObjectDictionary(nullptr, dictionary, nullptr));
    EXPECT_EQ(dictionary.GetEntries().size(), records.dictionary.GetEntries().size());

    CParameterExportImportReportHandling report;
    CDcfParameterFile missing;
    missing.SetReportHandling(&report);
    // Nothing created this name in the folder. The failure is a file error of the report, not an
    // object error within a network.
    EXPECT_FALSE(missing.LoadFromPath(nullptr, folder.PathOf("none.dcf"), nullptr));
    // ASSERT and not EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(report.GetFileError(), nullptr);
    EXPECT_EQ(report.GetFileError()->GetDescription(), "Failed Opening File");
}

TEST(DcfWriter, ListsPlaceEachObjectByItsIndex)
{
    SRecords records;
    CDcfParameterFile file;
    ASSERT_TRUE(WriteNewDocument(file, records));
    // Each list numbers its objects from 1. 0x1000 and 0x1018 are mandatory, and 0x1600 is
    // optional although it lies in the same range. 0x5FFF and 0x6000 stand on either side of a
    // border: the first is still a manufacturer object, the second is optional again.
    EXPECT_EQ(Value(file, "MandatoryObjects", "SupportedObjects"), "2");
    EXPECT_EQ(Value(file, "MandatoryObjects", "1"), "0x1000");
    EXPECT_EQ(Value(file, "MandatoryObjects", "2"), "0x1018");
    EXPECT_EQ(Value(file, "OptionalObjects", "SupportedObjects"), "2");
    EXPECT_EQ(Value(file, "OptionalObjects", "1"), "0x1600");
    EXPECT_EQ(Value(file, "OptionalObjects", "2"), "0x6000");
    EXPECT_EQ(Value(file, "ManufacturerObjects", "SupportedObjects"), "2");
    EXPECT_EQ(Value(file, "ManufacturerObjects", "1"), "0x2000");
    EXPECT_EQ(Value(file, "ManufacturerObjects", "2"), "0x5FFF");
    EXPECT_EQ(Value(file, "1018", "SubNumber"), "5");
    // The value 0x104 is padded to the eight digits of a 32-bit type, although the default value
    // is written as 0x0. The hexadecimal form follows that default; Max Speed, with the default
    // 1000, shows -5 in decimal.
    EXPECT_EQ(Value(file, "1018sub4", "ParameterValue"), "0x00000104");
    EXPECT_EQ(Value(file, "1600", "SubNumber"), "2");
    EXPECT_EQ(Value(file, "1600subA", "ParameterName"), "Mapped Object 10");
    // The type has no leading zeros here, unlike the 0x0005 that expanding a compact array writes
    // into its sub0.
    EXPECT_EQ(Value(file, "1018sub0", "DataType"), "0x5");
    EXPECT_EQ(Value(file, "DeviceInfo", "BaudRate_1000"), "1");
    // A rate the device does not support is written as 0 and not left out.
    EXPECT_EQ(Value(file, "DeviceInfo", "BaudRate_800"), "0");
    EXPECT_EQ(Value(file, "DeviceInfo", "BaudRate_500"), "1");
    // A flag is written as its low eight bits.
    EXPECT_EQ(Value(file, "DeviceInfo", "LSS_Supported"), "1");
    EXPECT_EQ(Value(file, "Comments", "Lines"), "4");
    EXPECT_EQ(Value(file, "Comments", "Line4"), "Application Version: 0x0002");
    EXPECT_FALSE(dcftest::HasKey(file, "Comments", "Line5"));
}

TEST(DcfWriter, ValuesWithoutATextFormAreLeftOut)
{
    // A write-only value shows "Can't be read!", which is no value a reader could take back, so
    // it is not written; a domain is written as its bytes in hexadecimal digit pairs; a string's
    // terminating zero is no character of the file.
    SRecords records;
    // The literal ends at its first zero byte when it becomes a string, so exactly two bytes
    // arrive. Data with a zero inside needs an explicit length, as in the refused values below.
    dcftest::CTestEntry domain(0x2100, 0, "Trace", DataTypeDomain, AccessRW, "", "\x01\x02");
    records.dictionary.AddEntry(&domain);
    dcftest::CTestEntry text(0x2101, 0, "Name", DataTypeString, AccessRW, "");
    text.SetValueText("abc");
    records.dictionary.AddEntry(&text);
    CDcfParameterFile file;
    ASSERT_TRUE(WriteNewDocument(file, records));
    // Only the value is left out: the object keeps its section, and the access type further down
    // is found in it.
    EXPECT_FALSE(dcftest::HasKey(file, "5FFF", "ParameterValue"));
    EXPECT_EQ(Value(file, "2100", "ParameterValue"), "0102");
    EXPECT_EQ(Value(file, "2101", "ParameterValue"), "abc");
    EXPECT_EQ(Value(file, "5FFF", "AccessType"), "wo");
    EXPECT_EQ(Value(file, "2000", "AccessType"), "rww");
    EXPECT_EQ(Value(file, "2000", "ParameterValue"), "-5");
}

// A value that a value line cannot carry as it is: refused, with its own code and a report line
// that names the object and the reason, on the new document and on a template alike; the other
// objects still get their values, and the writing answers 0, so that no file is stored.
struct SRefusedValue
{
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // and underscores, as GoogleTest demands.
    const char* name;
    int dataType;
    // The raw value as the entry holds it. For a Unicode string these are 16-bit units with the
    // low byte first.
    std::string bytes;
    // Goes word for word into the expected report line, so a changed message in the writer has to
    // be changed here too.
    const char* reason;
};

class DcfRefusedValues : public ::testing::TestWithParam<SRefusedValue>
{
};

TEST_P(DcfRefusedValues, AreReportedAndNotWritten)
{
    const SRefusedValue& refused = GetParam();
    // The layout of ObjectErrorsOf: kind, index, sub-index and name, then the description. The
    // description repeats the object as a section name and the key, followed by the reason.
    const std::string line = std::string("3 2100 0 Label: [2100] ParameterValue: ") + refused.reason +
                             "; no file is written";
    // Builds a list with the expected code once per error and compares it whole, so every error
    // must have that code, not just the first. The texts are returned for the caller to compare.
    const auto lines = [](const CParameterExportImportReportHandling& report) {
        const dcftest::SObjectErrors errors = dcftest::ObjectErrorsOf(report);
        EXPECT_EQ(errors.codes, std::vector<uint32_t>(errors.lines.size(), ErrorCode::kFailedSavingData));
        return errors.lines;
    };
    SRecords records;
    dcftest::CTestEntry label(0x2100, 0, "Label", refused.dataType, AccessRW, "", refused.bytes);
    records.dictionary.AddEntry(&label);
    CParameterExportImportReportHandling report;
    CDcfParameterFile file;
    file.SetReportHandling(&report);
    // One refused value makes the whole result 0, even though everything else was written.
    EXPECT_FALSE(WriteNewDocument(file, records));
    EXPECT_EQ(lines(report), std::vector<std::string>{line});
    EXPECT_FALSE(dcftest::HasKey(file, "2100", "ParameterValue"));
    // The object before the refused one has its value, so the refusal stays with its own entry.
    EXPECT_EQ(Value(file, "2000", "ParameterValue"), "-5");

    // The same value into a template.
    CParameterExportImportReportHandling templateReport;
    CDcfParameterFile templateFile;
    templateFile.SetReportHandling(&templateReport);
    // The section says 0x9 in every case, also for the Unicode strings. The expected reason is
    // nevertheless the same as for the new document, so it is the entry's own type that decides
    // how the bytes are read.
    ASSERT_TRUE(dcftest::LoadBytes(templateFile, "[2100]\nParameterName=Label\nDataType=0x9\n"));
    CObjectDictionary dictionary;
    dictionary.AddEntry(&label);
    EXPECT_FALSE(templateFile.WriteObjectDictionary(nullptr, dictionary, nullptr));
    EXPECT_EQ(lines(templateReport), std::vector<std::string>{line});
    EXPECT_FALSE(dcftest::HasKey(templateFile, "2100", "ParameterValue"));
}

// Lengths are given because many values contain zeros. A zero at the end is the terminator and no
// fault, so "a;b" with one is refused for its semicolon only, while a zero between characters is a
// fault itself. The terminator may also be absent, as in "[ab". A no-break space (A0) counts as a
// blank. In the Unicode cases 2D 4E is the character U+4E2D, 00 D8 is the unit D800, a first half
// without its second, and three bytes are one and a half units. The function at the end names each
// test after its case.
INSTANTIATE_TEST_SUITE_P(
    Values, DcfRefusedValues,
    ::testing::Values(
        SRefusedValue{"Semicolon", DataTypeString, std::string("a;b\0", 4), "the value holds a ';', which starts a comment"},
        SRefusedValue{"EqualsSign", DataTypeString, std::string("a=b\0", 4), "the value holds an '=', which ends a key"},
        SRefusedValue{"CarriageReturn", DataTypeString, std::string("a\rb\0", 4), "the value holds a carriage return"},
        SRefusedValue{"LineFeed", DataTypeUnicodeString, std::string("a\0\n\0\0\0", 6), "the value holds a line feed"},
        SRefusedValue{"ZeroInside", DataTypeString, std::string("a\0b\0", 4), "the value holds a zero byte"},
        SRefusedValue{"LeadingBlank", DataTypeString, std::string(" ab\0", 4),
                      "the value has a blank at an end, which readers strip"},
        SRefusedValue{"TrailingNoBreakSpace", DataTypeString, std::string("ab\xA0", 3),
                      "the value has a blank at an end, which readers strip"},
        SRefusedValue{"LeadingBracket", DataTypeString, std::string("[ab", 3), "the value starts with '['"},
        SRefusedValue{"ByteWithoutACharacter", DataTypeString, std::string("a\x81", 2),
                      "the value holds a character that Windows-1252 has none for"},
        SRefusedValue{"CharacterWindows1252Lacks", DataTypeUnicodeString, std::string("\x2D\x4E\0\0", 4),
                      "the value holds a character that Windows-1252 has none for"},
        SRefusedValue{"OddUnicodeBytes", DataTypeUnicodeString, std::string("a\0b", 3),
                      "an odd number of bytes for a Unicode string"},
        SRefusedValue{"UnpairedSurrogate", DataTypeUnicodeString, std::string("\x00\xD8\0\0", 4),
                      "a Unicode string with an unpaired surrogate"}),
    [](const ::testing::TestParamInfo<SRefusedValue>& info) { return std::string(info.param.name); });

TEST(DcfWriter, SubNumberCountsTheSubSectionsWritten)
{
    // The dictionary's filter hides internal entries; the record announces only what it holds.
    CDcfParameterFile file;
    CObjectDictionary dictionary;
    CStructuredObjectEntry errors;
    errors.SetIndex(0x1003);
    errors.SetName("Error Field");
    errors.m_objectType = 8;
    dcftest::CTestEntry count(0x1003, 0, "Internal Number of Entries", DataTypeUInt8, AccessRO, "2");
    dcftest::CTestEntry first(0x1003, 1, "Error 1", DataTypeUInt32, AccessRO, "0");
    dcftest::CTestEntry second(0x1003, 2, "Error 2", DataTypeUInt32, AccessRO, "0");
    for (const CObjectEntry* entry : {&count, &first, &second})
    {
        errors.AddSubEntry(entry);
    }
    dictionary.AddEntry(&errors);
    // An empty document is enough for the object lists; they need none of the sections that
    // normally precede them.
    ASSERT_TRUE(file.CreateDocument());
    ASSERT_TRUE(file.WriteObjectLists(dictionary, nullptr));
    // Three entries were added and one is hidden, so the header says 2 and there is no 1003sub0. A
    // count of 3 would announce a sub-section that the file does not have.
    EXPECT_EQ(Value(file, "1003", "SubNumber"), "2");
    EXPECT_FALSE(file.GetDocument()->FindSection("1003sub0", nullptr));

    CDcfParameterFile reread;
    // The round trip shows that a reader accepts a record without sub0 and finds the same two
    // entries.
    ASSERT_TRUE(dcftest::LoadBytes(reread, dcftest::StoreBytes(file)));
    CObjectDictionary read;
    ASSERT_TRUE(reread.ReadObjectDictionary(nullptr, read, nullptr));
    ASSERT_EQ(read.GetEntries().size(), 1U);
    EXPECT_EQ(read.GetEntries()[0]->GetObjectCount(), 2);
}

TEST(DcfWriter, AStopLeavesTheThreeListsAndNoObjectSections)
{
    SRecords records;
    CDcfParameterFile file;
    // Zero means stop, and here it is set before the first writer runs.
    const std::atomic<int> stopped{0};
    ASSERT_TRUE(WriteNewDocument(file, records, &stopped));
    const std::vector<CStdStr> expected = {"FileInfo",   "ToolInfos",        "Comments",        "DeviceInfo",
                                           "DeviceComissioning", "DummyUsage", "MandatoryObjects", "OptionalObjects",
                                           "ManufacturerObjects"};
    // The sections stand in the order in which the writers were called. No object section such as
    // 1000 follows the lists.
    EXPECT_EQ(SectionNames(file), expected);
    // The count is 0 and not that of the dictionary, so the lists never name an object whose
    // section was not written.
    for (const char* list : {"MandatoryObjects", "OptionalObjects", "ManufacturerObjects"})
    {
        EXPECT_EQ(Value(file, list, "SupportedObjects"), "0") << list;
    }
    // The stopped writers still succeed and keep their sections, without keys.
    EXPECT_FALSE(dcftest::HasKey(file, "DeviceInfo", "VendorName"));
    EXPECT_FALSE(dcftest::HasKey(file, "DummyUsage", "Dummy0001"));
}

TEST(DcfWriter, WritersNeedADocument)
{
    SRecords records;
    CDcfParameterFile file;
    // Without a document each writer answers 0 and creates none itself. Both the section writers
    // and the calls the engine uses keep to this.
    EXPECT_FALSE(file.WriteBannerComments());
    EXPECT_FALSE(file.WriteFileInfoSection(records.fileInfo));
    EXPECT_FALSE(file.WriteObjectLists(records.dictionary, nullptr));
    EXPECT_FALSE(file.WriteFileInfo(nullptr, records.fileInfo, nullptr));
    EXPECT_FALSE(file.WriteObjectDictionary(nullptr, records.dictionary, nullptr));
    // Storing fails as well, and StoreBytes turns that into an empty string.
    EXPECT_EQ(dcftest::StoreBytes(file), "");
    ASSERT_TRUE(file.CreateDocument());
    // The second call is refused and does not replace the document. DeleteDocument has to come
    // first, as in WriteNewDocument.
    EXPECT_FALSE(file.CreateDocument());
    // The class answers to its own name and to those of its bases.
    EXPECT_TRUE(file.IsKindOf("CDcfParameterFile"));
    EXPECT_TRUE(file.IsKindOf("CCANopenParameterFile"));
    EXPECT_TRUE(file.IsKindOf("CParameterFile"));
    CStdStr description;
    CStdStr extension;
    file.GetFileType(description, extension);
    // The same text that fills an empty description in the file info record.
    EXPECT_EQ(description, "Device Configuration File");
    EXPECT_EQ(extension, "dcf");
}

TEST(DcfWriter, WritesWindows1252AndReportsWhatItLacks)
{
    CParameterExportImportReportHandling report;
    CDcfParameterFile file;
    file.SetReportHandling(&report);
    ASSERT_TRUE(file.CreateDocument());
    // The texts are set directly in the document, without a record writer, so that only the
    // conversion done by Store is tested.
    CIniFileParser::CSection* section = file.GetDocument()->AddSection("DeviceInfo");
    file.GetDocument()->SetSectionValueText(section, "ProductName", "Motor 90\xC2\xB0 \xE2\x82\xAC", true);
    file.GetDocument()->SetSectionValueText(section, "OrderCode", "Check \xE2\x9C\x93 \xF0\x9F\x98\x80", true);
    // The degree sign becomes B0 and the euro sign 80. The check mark and the emoji take three and
    // four bytes in UTF-8, but each turns into a single question mark. The file is still stored,
    // so such a loss is a remark and not an error.
    EXPECT_EQ(dcftest::StoreBytes(file), "[DeviceInfo]\r\nProductName=Motor 90\xB0 \x80\r\nOrderCode=Check ? ?\r\n");
    ASSERT_EQ(report.GetNetworks().size(), 1U);
    const auto& remarks = report.GetNetworks()[0]->GetRemarks();
    ASSERT_EQ(remarks.size(), 1U);
    EXPECT_EQ(remarks[0], "Line 3 of the file: 2 character(s) that Windows-1252 lacks written as '?'");
}

TEST(DcfWriter, AValueTheFileCannotHoldFailsTheStore)
{
    CParameterExportImportReportHandling report;
    CDcfParameterFile file;
    file.SetReportHandling(&report);
    ASSERT_TRUE(file.CreateDocument());
    CIniFileParser::CSection* section = file.GetDocument()->AddSection("Comments");
    // The document takes the text as it is; the refusal comes only with Store. Written out, the
    // line feed would break the value into two lines.
    file.GetDocument()->SetSectionValueText(section, "Line1", "two\nlines", true);
    EXPECT_EQ(dcftest::StoreBytes(file), "");
    ASSERT_NE(report.GetFileError(), nullptr);
    EXPECT_EQ(report.GetFileError()->GetKind(), 2);
    EXPECT_EQ(report.GetFileError()->GetDescription(), "Error Storing File");

    // Stored by path, the file that was there stays as it was.
    const CTemporaryFolder folder;
    const std::string path = folder.WriteFile("kept.dcf", "[Kept]\r\n");
    EXPECT_FALSE(file.StoreToPath(nullptr, path, nullptr));
    EXPECT_EQ(folder.ReadFile("kept.dcf"), "[Kept]\r\n");
    // The old file is the only one in the folder, so a failed store leaves no partial or temporary
    // file behind.
    EXPECT_EQ(folder.List(), std::vector<std::string>{"kept.dcf"});
}
} // namespace
