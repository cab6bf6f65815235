/*
 * Writes small XDD documents, or copies of generated ones, into a temporary folder, loads them
 * through CXddParameterFile and checks what its read calls give back. Most tests start from
 * SLoaded, which builds the file object, connects a report and loads in one step, then call the
 * reads for device information, comments, file information or the object dictionary. A return of 1
 * means success and 0 failure, and on a failed load the reason is looked up in the report. The
 * reads depend on an earlier load, so the last test covers a file object that never had one.
 */
#include "exportimport/formats/xdd/XddParameterFile.h"

#include "core/od/ObjectDictionary.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "parameters/description/DcfSections.h"
#include "parameters/model/CanBaudrate.h"
#include "tests/exportimport/formats/GeneratedFixture.h"
#include "tests/parameters/description/XddLoad.h"

#include <gtest/gtest.h>

namespace
{
using formatstest::FileErrorText;

// The versions text goes in as ready-made elements after the order number; an empty string gives
// an identity without any version.
std::string Identity(const std::string& versions)
{
    return "<DeviceIdentity><vendorName>Maker</vendorName><productName>Drive 5</productName>"
           "<orderNumber>4711</orderNumber>" +
           versions + "</DeviceIdentity>";
}

// This one parameter, at 0x2000 sub-index 0, is the whole dictionary of each document made by
// Description, and SecondLoadReplacesTheFirst counts on exactly one entry. It is built before main
// runs, so XddTest::Parameter must not rely on a namespace-scope object of another source file
// being initialised already.
const std::string kProcess = "<ApplicationProcess><parameterList>" +
                             XddTest::Parameter("Speed", "0x2000", "<subIndex>0</subIndex>") +
                             "</parameterList></ApplicationProcess>";

// The manager gets no content and the hardware element is empty, so a document made here states no
// baud rates.
std::string Description(const std::string& versions)
{
    return XddTest::Sections(Identity(versions), XddTest::Manager(""), "<DeviceHardware/>", kProcess);
}

// The comments hold their lines through pointers; copying the strings out lets a test compare
// content and order with a plain vector.
std::vector<std::string> Lines(const CComments& comments)
{
    std::vector<std::string> lines;
    for (const auto& line : comments.GetLines())
    {
        lines.push_back(*line);
    }
    return lines;
}

// The file object is given the address of the report beside it. Members are destroyed in reverse
// order, so file must stay declared after report, and a copy of this struct would still point at
// the report of the original.
struct SLoaded
{
    CTemporaryFolder folder;
    CParameterExportImportReportHandling report;
    CXddParameterFile file;
    // The result is kept rather than asserted, because GoogleTest's fatal assertions cannot be
    // used in a constructor and some tests expect the load to fail. Each test checks it itself.
    int loaded = 0;

    explicit SLoaded(const std::string& document, int converterKind = CXddParameterFile::kStandardConverter)
        : file(converterKind)
    {
        // This has to come before the load, or the reason of a failure would not reach the report
        // that the tests print and search.
        file.SetReportHandling(&report);
        loaded = file.LoadFromPath(nullptr, folder.WriteFile("device.xdd", document), nullptr);
    }
};
} // namespace

TEST(XddParameterFile, IdentityPacksIntoProductAndRevisionNumbersAndVersionComments)
{
    SLoaded xdd(Description("<version versionType=\"SW\">0x0120</version><version versionType=\"HW\">0x0605</version>"
                            "<version versionType=\"APPNB\">1</version><version versionType=\"APPVER\">2</version>"));
    ASSERT_EQ(xdd.loaded, 1) << FileErrorText(xdd.report);
    FileSection::CDeviceInfo info;
    ASSERT_EQ(xdd.file.ReadDeviceInfo(nullptr, info, nullptr), 1);
    // The hardware version fills the upper 16 bits and APPNB the lower: 0x0605 << 16 | 0x0001 =
    // 0x06050001. The revision number pairs SW with APPVER in the same way: 0x0120 << 16 | 0x0002
    // = 0x01200002.
    EXPECT_EQ(info.ProductNumber, 0x06050001u);
    EXPECT_EQ(info.RevisionNumber, 0x01200002u);
    EXPECT_EQ(info.VendorName, "Maker");
    EXPECT_EQ(info.ProductName, "Drive 5");
    EXPECT_EQ(info.OrderCode, "4711");

    CComments comments;
    // A successful read replaces the comments, so this line must be absent from the comparison
    // below.
    comments.AddLine("an old line");
    ASSERT_EQ(xdd.file.ReadComments(nullptr, comments, nullptr), 1);
    // Versions are written as four hex digits whatever their form in the document: the text 1
    // becomes 0x0001.
    EXPECT_EQ(Lines(comments), (std::vector<std::string>{"Software Version:    0x0120", "Hardware Version:    0x0605",
                                                          "Application Number:  0x0001",
                                                          "Application Version: 0x0002"}));
    uint16_t versions[4] = {};
    // The four outputs come in the order of the comment lines: software, hardware, application
    // number, application version.
    ASSERT_EQ(xdd.file.ReadVersionsFromComments(versions[0], versions[1], versions[2], versions[3]), 1);
    EXPECT_EQ(versions[0], 0x120);
    EXPECT_EQ(versions[1], 0x605);
    EXPECT_EQ(versions[2], 1);
    EXPECT_EQ(versions[3], 2);
}

TEST(XddParameterFile, GeneratedSectionsGiveTheirCanInformationAndAlwaysFourPdosEachWay)
{
    // sections.xdd of the description generator: versions 0x0201, 0x0103, 7, 0x0010, order number
    // #x0005A3C1, the maker's vendor id, every rate but 800 kbit/s, boot-up slave, granularity 8, LSS.
    SLoaded xdd(XddTest::ReadFile(XddTest::DataPath("sections.xdd")));
    ASSERT_EQ(xdd.loaded, 1) << FileErrorText(xdd.report);
    FileSection::CDeviceInfo info;
    // A start value other than 4 shows that the read really sets the count.
    info.NrOfRXPDO = 9;
    ASSERT_EQ(xdd.file.ReadDeviceInfo(nullptr, info, nullptr), 1);
    EXPECT_EQ(info.ProductNumber, 0x01030007u);
    EXPECT_EQ(info.RevisionNumber, 0x02010010u);
    // The hexadecimal order number comes back as decimal text: 0x0005A3C1 = 5 * 65536 + 41921 =
    // 369601. A plain one such as 4711 stays as it is.
    EXPECT_EQ(info.OrderCode, "369601");
    EXPECT_EQ(info.VendorNumber, 0xFBu);
    std::vector<int32_t> rates;
    for (const auto& rate : info.GetBaudrates())
    {
        rates.push_back(rate->GetKilobitsPerSecond());
    }
    EXPECT_EQ(rates, (std::vector<int32_t>{10, 20, 50, 125, 250, 500, 1000}));
    EXPECT_EQ(info.SimpleBootUpMaster, 0u);
    EXPECT_EQ(info.SimpleBootUpSlave, 1u);
    EXPECT_EQ(info.Granularity, 8);
    EXPECT_EQ(info.LSS_Supported, 1u);
    EXPECT_EQ(info.NrOfRXPDO, 4);
    EXPECT_EQ(info.NrOfTXPDO, 4);

    CFileInfo fileInfo;
    ASSERT_EQ(xdd.file.ReadFileInfo(nullptr, fileInfo, nullptr), 1);
    EXPECT_EQ(fileInfo.FileVersion, 3);
    EXPECT_EQ(fileInfo.EDSVersion, "4.0");
}

TEST(XddParameterFile, DictionaryIsTheConvertersAnswerForEachKind)
{
    // sections.xdd holds a generated parameter table beside its other sections; the file gives
    // what the reader and the chosen converter make of it, sorted, in place of what was there.
    const std::string document = XddTest::ReadFile(XddTest::DataPath("sections.xdd"));
    // Reads the same document without CXddParameterFile, as the independent source of the expected
    // dictionary.
    XddTest::SLoad direct(document);
    ASSERT_TRUE(direct.read);
    for (const int kind : {CXddParameterFile::kStandardConverter, CXddParameterFile::kLegacyConverter})
    {
        SCOPED_TRACE(kind);
        SLoaded xdd(document, kind);
        ASSERT_EQ(xdd.loaded, 1) << FileErrorText(xdd.report);
        CObjectDictionary expected;
        ASSERT_TRUE(XddTest::Convert(direct.process, *XddTest::MakeConverter(kind), expected));
        // Guards against two empty dictionaries comparing as equal.
        ASSERT_GT(expected.GetEntries().size(), 10u);
        CObjectDictionary objects;
        CObjectEntry stale;
        // An entry left over from before the read would show up in the dump and break the
        // equality.
        stale.SetIndex(0x5FFF);
        objects.AddEntry(&stale);
        ASSERT_EQ(xdd.file.ReadObjectDictionary(nullptr, objects, nullptr), 1);
        EXPECT_EQ(XddTest::DumpObjects(objects), XddTest::DumpObjects(expected));
    }
    // Any other converter kind converts nothing; the other reads work.
    SLoaded unknown(document, 3);
    CObjectDictionary objects;
    EXPECT_EQ(unknown.file.ReadObjectDictionary(nullptr, objects, nullptr), 0);
    CFileInfo fileInfo;
    EXPECT_EQ(unknown.file.ReadFileInfo(nullptr, fileInfo, nullptr), 1);
}

TEST(XddParameterFile, SectionsReadBeforeAFailedLoadStay)
{
    // generated.xdd, the generator's table of 36 parameters, has no identity, manager or hardware
    // section: the load fails with the reason, and its parameters still convert.
    SLoaded xdd(XddTest::ReadFile(XddTest::DataPath("generated.xdd")));
    EXPECT_EQ(xdd.loaded, 0);
    EXPECT_NE(FileErrorText(xdd.report).find("missing"), std::string::npos) << FileErrorText(xdd.report);
    CObjectDictionary objects;
    // The read succeeds although the load returned 0, because the parameters were already taken
    // in; a file object that was never loaded returns 0 here.
    ASSERT_EQ(xdd.file.ReadObjectDictionary(nullptr, objects, nullptr), 1);
    EXPECT_EQ(objects.GetEntries().size(), 36u);
    EXPECT_NE(objects.FindEntry(0x2000, 0), nullptr);
}

TEST(XddParameterFile, SecondLoadReplacesTheFirst)
{
    // The first document yields more than ten objects and seven baud rates, so anything surviving
    // the second load is visible below.
    SLoaded xdd(XddTest::ReadFile(XddTest::DataPath("sections.xdd")));
    ASSERT_EQ(xdd.loaded, 1);
    const std::string second = Description("<version versionType=\"SW\">0x0001</version>");
    ASSERT_EQ(xdd.file.LoadFromPath(nullptr, xdd.folder.WriteFile("second.xdd", second), nullptr), 1)
        << FileErrorText(xdd.report);
    CObjectDictionary objects;
    ASSERT_EQ(xdd.file.ReadObjectDictionary(nullptr, objects, nullptr), 1);
    ASSERT_EQ(objects.GetEntries().size(), 1u);
    EXPECT_EQ(objects.GetEntries()[0]->GetIndex(), 0x2000);
    FileSection::CDeviceInfo info;
    ASSERT_EQ(xdd.file.ReadDeviceInfo(nullptr, info, nullptr), 1);
    // With SW 0x0001 and no APPVER the lower half is zero: 0x0001 << 16 | 0 = 0x00010000.
    EXPECT_EQ(info.RevisionNumber, 0x00010000u);
    EXPECT_EQ(info.ProductName, "Drive 5");
    EXPECT_TRUE(info.GetBaudrates().empty());
}

TEST(XddParameterFile, FieldbusAndControllerTypeSelectTheParameters)
{
    // Each flags template takes its parameter away on one fieldbus or controller type.
    const auto flags = [](const char* id, const char* restriction) {
        return std::string("<flags uniqueID=\"") + id + "\"><Access>rw</Access>" + restriction + "</flags>";
    };
    // The flagsIDRef must carry the uniqueID of one of the flags templates; that link is what ties
    // a parameter to its restriction.
    const auto parameter = [](const char* id, const char* index, const char* flagsId) {
        return XddTest::Parameter(id, index, "<subIndex>0</subIndex>",
                                  std::string("<dataType><type>UINT</type></dataType><flagsIDRef uniqueIDRef=\"") +
                                      flagsId + "\"/>");
    };
    const std::string process =
        "<ApplicationProcess><templateList>" +
        flags("NotOnNone", "<FieldbusA type=\"0\" restrictions=\"NotAvailable\"/>") +
        flags("NotOnCan", "<FieldbusA type=\"CAN\" restrictions=\"NotAvailable\"/>") +
        flags("NotOnServo", "<ControllerA type=\"Servo\" restrictions=\"NotAvailable\"/>") + flags("Always", "") +
        "</templateList><parameterList>" + parameter("A", "0x2000", "NotOnNone") +
        parameter("B", "0x2001", "NotOnCan") + parameter("C", "0x2002", "NotOnServo") +
        parameter("D", "0x2003", "Always") + "</parameterList></ApplicationProcess>";
    const std::string document =
        XddTest::Sections(Identity(""), XddTest::Manager(""), "<DeviceHardware/>", process);
    // The check is an EXPECT because a fatal assertion returns without a value, which a lambda
    // returning a list does not allow.
    const auto indices = [](CXddParameterFile& file) {
        CObjectDictionary objects;
        EXPECT_EQ(file.ReadObjectDictionary(nullptr, objects, nullptr), 1);
        std::vector<uint16_t> list;
        for (const auto& entry : objects.GetEntries())
        {
            list.push_back(entry->GetIndex());
        }
        return list;
    };
    // The initial fieldbus text "0" is handed on; no controller type is.
    SLoaded initial(document);
    ASSERT_EQ(initial.loaded, 1) << FileErrorText(initial.report);
    // The fieldbus "0" matches the restriction of A, so 0x2000 is missing. B and C stay, since
    // neither CAN nor Servo is selected yet.
    EXPECT_EQ(indices(initial.file), (std::vector<uint16_t>{0x2001, 0x2002, 0x2003}));
    SLoaded selected(document);
    // Both selections are made after the load and still count, so the restrictions are applied
    // when the dictionary is read, not while the document is parsed.
    selected.file.SetFieldbus("CAN");
    selected.file.SetControllerType("Servo");
    // CAN removes B and Servo removes C, while A returns because the fieldbus is no longer "0". D
    // has no restriction and appears in both lists.
    EXPECT_EQ(indices(selected.file), (std::vector<uint16_t>{0x2000, 0x2003}));
}

TEST(XddParameterFile, FailedLoadsSayWhyInTheReport)
{
    // The document is a std::string because two of the cases are concatenated at run time; reason
    // is a fragment to be found in the error text, not the whole of it.
    struct SCase
    {
        const char* name;
        std::string document;
        const char* reason;
    };
    // A description as other tools write it: a profile container, prefixed elements, parameters
    // without index and sub-index. Neither it nor its frame renamed loads as empty.
    const std::string otherParameters = "<parameterList><parameter uniqueID=\"UID_PARAM_1000\" access=\"read\">"
                                        "<label lang=\"en\">Device Type</label><UDINT/></parameter></parameterList>";
    const SCase cases[] = {
        {"not XML", "<DeviceIdentity>", "not well-formed XML"},
        {"a profile container of another dialect",
         "<ISO15745ProfileContainer xmlns=\"urn:other\"><ISO15745Profile><ProfileHeader/><ProfileBody>"
         "<ApplicationProcess>" + otherParameters + "</ApplicationProcess></ProfileBody></ISO15745Profile>"
         "</ISO15745ProfileContainer>",
         "it holds ISO15745Profile, a profile of another description dialect"},
        {"its frame renamed, its parameters without index",
         XddTest::Sections(Identity(""), XddTest::Manager(""), "<DeviceHardware/>",
                           "<ApplicationProcess>" + otherParameters + "</ApplicationProcess>"),
         "parameterList: none of its 1 parameters could be read"},
    };
    for (const SCase& item : cases)
    {
        SCOPED_TRACE(item.name);
        SLoaded xdd(item.document);
        EXPECT_EQ(xdd.loaded, 0);
        ASSERT_NE(xdd.report.GetFileError(), nullptr);
        EXPECT_EQ(xdd.report.GetFileError()->GetKind(), 1);
        EXPECT_EQ(xdd.report.GetFileError()->GetFileName(), xdd.folder.PathOf("device.xdd"));
        const std::string text = xdd.report.GetFileError()->GetDescription();
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix: the result is 0 or npos.
        EXPECT_EQ(text.rfind("Failed Parsing File: XDD reader: ", 0), 0u) << text;
        EXPECT_NE(text.find(item.reason), std::string::npos) << text;
    }
}

TEST(XddParameterFile, BeforeALoadTheReadsFailAndTouchNothing)
{
    // No report is connected here, so the failing reads also have to manage without one.
    CXddParameterFile file;
    FileSection::CDeviceInfo info;
    info.VendorName = "kept";
    EXPECT_EQ(file.ReadDeviceInfo(nullptr, info, nullptr), 0);
    EXPECT_EQ(info.VendorName, "kept");
    CComments comments;
    // A successful read would have replaced this line; a failed one must leave it in place.
    comments.AddLine("kept");
    EXPECT_EQ(file.ReadComments(nullptr, comments, nullptr), 0);
    EXPECT_EQ(comments.GetLines().size(), 1u);
    CObjectDictionary objects;
    EXPECT_EQ(file.ReadObjectDictionary(nullptr, objects, nullptr), 0);
}
