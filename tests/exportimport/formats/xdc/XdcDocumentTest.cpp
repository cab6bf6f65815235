/*
 * Tests CXdcParameterFile as a whole document: loading text in several encodings, storing it,
 * refusing bytes that do not parse, finding profiles, and ending early on a stop flag. A common
 * path is a load or LoadSkeleton, a change, StoreText and then a second load, so that a check
 * covers the stored text and not just the object in memory. The helpers derive their inputs from
 * one skeleton by cutting, replacing and re-encoding strings, which ties them to its exact
 * wording. Some stored texts are also read by Python's XML parser, so the result does not rest on
 * the tested code alone.
 */
#include "core/error/ErrorCodes.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "exportimport/formats/xdc/XdcSkeleton.h"
#include "parameters/description/DcfSections.h"
#include "tests/exportimport/formats/xdc/XdcTestTools.h"

#include <gtest/gtest.h>

using namespace xdctest;
using namespace std::string_literals;

namespace
{
// The element tree as python3's xml.etree reads it: per element its depth, name, attributes in
// document order and stripped text.
std::string PythonElementTree(const std::string& text)
{
    CTemporaryFolder folder;
    const std::string path = folder.WriteFile("tree.xdc", text);
    // Attributes are printed as a list and not sorted, so a changed attribute order shows up as a
    // difference. strip() hides indentation, and text that follows a child element is not printed
    // at all. Writing UTF-8 bytes to the buffer keeps the output independent of the console's
    // encoding.
    const std::string script = folder.WriteFile("tree.py", R"(import sys
import xml.etree.ElementTree as tree
def walk(element, depth, out):
    out.append('%d %s %r %r' % (depth, element.tag, list(element.attrib.items()), (element.text or '').strip()))
    for child in element:
        walk(child, depth + 1, out)
out = []
walk(tree.parse(sys.argv[1]).getroot(), 0, out)
sys.stdout.buffer.write('\n'.join(out).encode('utf-8'))
)");
    // EXPECT and not ASSERT, because ASSERT needs a function returning void. After a failed run
    // the caller still gets whatever the output file holds.
    EXPECT_EQ(RunTool({kPython, script, path}, folder.PathOf("out"), folder.PathOf("err")), 0)
        << folder.ReadFile("err");
    return folder.ReadFile("out");
}

// The skeleton with its two profiles in the other order.
std::string ReversedSkeleton()
{
    const std::string skeleton = GetXdcSkeletonText();
    // The text is cut into head, first profile, second profile and tail, and joined as head,
    // second, first, tail. Searching from first + 1 skips the match already found. White space
    // after a profile moves along with it.
    const size_t first = skeleton.find("<ISO15745Profile>");
    const size_t second = skeleton.find("<ISO15745Profile>", first + 1);
    const size_t end = skeleton.find("</ISO15745ProfileContainer>");
    return skeleton.substr(0, first) + skeleton.substr(second, end - second) +
           skeleton.substr(first, second - first) + skeleton.substr(end);
}

// Turns two-byte UTF-8 sequences into single Latin-1 bytes. The lead bytes 0xC2 and 0xC3 cover
// U+0080 to U+00FF, and other bytes are copied unchanged, so the text must not hold characters
// above U+00FF.
std::string Latin1FromUtf8(const std::string& text)
{
    std::string latin1;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0xC2 || byte == 0xC3)
        {
            // C3 B6 gives (3 << 6) | 0x36 = 0xF6. The ++i consumes the second byte, which the loop
            // would otherwise copy as a character of its own.
            latin1.push_back(static_cast<char>(((byte & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F)));
        }
        else
        {
            latin1.push_back(text[i]);
        }
    }
    return latin1;
}

// UTF-16 of a text without characters beyond the basic plane, with its byte order mark.
std::string Utf16FromUtf8(const std::string& text, bool bigEndian)
{
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (size_t i = 0; i < text.size();)
    {
        const auto byte = static_cast<unsigned char>(text[i]);
        unsigned unit = byte;
        size_t length = 1;
        // The lead byte tells the length: 110xxxxx starts two bytes, 1110xxxx three, and anything
        // else counts as one. C3 B6 gives 0x03 << 6 | 0x36 = 0x00F6 with length 2.
        if ((byte & 0xE0) == 0xC0)
        {
            unit = (byte & 0x1F) << 6 | (text[i + 1] & 0x3F);
            length = 2;
        }
        else if ((byte & 0xF0) == 0xE0)
        {
            unit = (byte & 0x0F) << 12 | (text[i + 1] & 0x3F) << 6 | (text[i + 2] & 0x3F);
            length = 3;
        }
        i += length;
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        // The byte order has to agree with the mark written at the start: 0x00F6 goes out as 00 F6
        // in big-endian and as F6 00 in little-endian.
        out.push_back(bigEndian ? high : low);
        out.push_back(bigEndian ? low : high);
    }
    return out;
}

// A skeleton holding three objects with names beyond ASCII, as UTF-8 without a declared encoding.
std::string ObjectsWithLabels()
{
    CXdcParameterFile file;
    file.LoadSkeleton(nullptr);
    CObjectDictionary dictionary;
    // The literals are split before "e" because a hex escape takes every hex digit that follows,
    // so \x9Fe would be read as one escape. The characters all lie below U+0100, which lets
    // Latin1FromUtf8 encode them too.
    for (const char* name : {"Gr\xC3\xB6\xC3\x9F" "e", "\xC2\xB5s Zeit", "Stra\xC3\x9F" "e \xC3\x84"})
    {
        CObjectEntry entry;
        // The number of entries added so far gives the index, so the three objects get 0x2000,
        // 0x2001 and 0x2002.
        entry.SetIndex(static_cast<uint16_t>(0x2000 + dictionary.GetEntries().size()));
        entry.SetName(name);
        entry.m_objectType = 7;
        entry.SetDataType(DataTypeString);
        // The name doubles as the value, so each text beyond ASCII passes through both places
        // where the file holds it.
        entry.SetValueText(name);
        dictionary.AddEntry(&entry);
    }
    EXPECT_TRUE(file.CreateObjectList(nullptr, dictionary));
    EXPECT_TRUE(file.WriteObjectDictionary(nullptr, dictionary, nullptr));
    return StoreText(file);
}

// Returns one "name=value" string per entry in dictionary order, so damage to either text shows in
// a single comparison.
std::vector<std::string> ObjectNames(CXdcParameterFile& file)
{
    CObjectDictionary dictionary;
    EXPECT_TRUE(file.ReadObjectDictionary(nullptr, dictionary, nullptr));
    std::vector<std::string> names;
    for (const auto& entry : dictionary.GetEntries())
    {
        CStdStr value;
        static_cast<const CObjectEntry&>(*entry).GetValueText(&value);
        names.push_back(entry->m_parameterName + "=" + value.c_str());
    }
    return names;
}
} // namespace

TEST(XdcDocumentTest, TheSkeletonStoredAsItIsEqualsTheGoldenFile)
{
    CXdcParameterFile file;
    ASSERT_TRUE(file.LoadSkeleton(nullptr));
    const std::string stored = StoreText(file);
    EXPECT_EQ(stored, Fixture("skeleton.xdc"));
    EXPECT_NE(stored.find("<vendorID>0x000000FB</vendorID>"), std::string::npos);
    EXPECT_TRUE(IsWellFormed(stored));
    // Starts at a value other than the expected one, so the zero below must have been written by
    // the call.
    uint32_t count = 7;
    EXPECT_TRUE(file.GetDeviceCount(count));
    EXPECT_EQ(count, 0u);
}

TEST(XdcDocumentTest, LoadThenStoreWritesTheSameElementTree)
{
    for (const std::string& text : {Fixture("skeleton.xdc"), Fixture("two-devices.xdc"), ReversedSkeleton()})
    {
        CXdcParameterFile file;
        ASSERT_TRUE(LoadText(file, text));
        const std::string stored = StoreText(file);
        EXPECT_TRUE(IsWellFormed(stored));
        // The loaded text may be laid out differently from the stored one, hence the comparison of
        // trees. From the first store on, the bytes themselves must no longer change, which the
        // second load and store check.
        EXPECT_EQ(PythonElementTree(stored), PythonElementTree(text));
        CXdcParameterFile again;
        ASSERT_TRUE(LoadText(again, stored));
        EXPECT_EQ(StoreText(again), stored);
    }
}

TEST(XdcDocumentTest, AFileThatDoesNotParseIsReportedWithItsPathAndLeavesNoDocument)
{
    const std::string objects = ObjectsWithLabels();
    // The two cases with NUL bytes use the s suffix, because a plain literal would end at the
    // first NUL when turned into a string. The "cut" case is half of a document that loads when
    // whole. In "invalid UTF-8" the byte 0x28 is no continuation byte for 0xC3, and the UTF-16
    // case ends in a byte without a partner.
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"not XML", "This is a text, not a document."},
        {"empty", ""},
        {"cut", objects.substr(0, objects.size() / 2)},
        {"NUL byte inside", "<a>\0</a>"s},
        {"invalid UTF-8", "<?xml version=\"1.0\"?><a name=\"\xC3\x28\"/>"},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"EBCDIC-US\"?><a/>"},
        {"UTF-16 with an odd byte", "\xFF\xFE<\0a\0/\0>\0!"s},
    };
    CTemporaryFolder folder;
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        const std::string path = folder.WriteFile("bad.xdc", item.bytes);
        // A new report and a new file object for each case, so an error seen below cannot stem
        // from the case before.
        CParameterExportImportReportHandling report;
        CXdcParameterFile file;
        file.SetReportHandling(&report);
        EXPECT_FALSE(file.LoadFromPath(nullptr, path, nullptr));
        ASSERT_NE(report.GetFileError(), nullptr);
        EXPECT_EQ(report.GetFileError()->GetKind(), 1);
        EXPECT_EQ(report.GetFileError()->GetFileName(), path);
        EXPECT_EQ(report.GetFileError()->GetDescription(), "Failed Parsing File");
        EXPECT_EQ(StoreText(file), "");
        CFileInfo info;
        EXPECT_FALSE(file.ReadFileInfo(nullptr, info, nullptr));
    }
}

TEST(XdcDocumentTest, AStoreThatFailsLeavesTheExistingFileAsItWas)
{
    CTemporaryFolder folder;
    const std::string path = folder.WriteFile("kept.xdc", "old content");
    CParameterExportImportReportHandling report;
    CXdcParameterFile file;
    file.SetReportHandling(&report);
    // Without a document nothing is stored and nothing reported.
    EXPECT_FALSE(file.StoreToPath(nullptr, path, nullptr));
    EXPECT_EQ(report.GetFileError(), nullptr);
    // A value that XML cannot carry fails the store with the file error of kind 2, which names
    // the place and the character, and the code of a failed save.
    ASSERT_TRUE(file.LoadSkeleton(nullptr));
    CObjectDictionary dictionary;
    CObjectEntry entry;
    entry.SetIndex(0x2000);
    entry.SetName("Control");
    entry.SetDataType(DataTypeString);
    // The bell character is byte 5 counted from zero: b, e, l, l and the space take 0 to 4. That
    // is the position named in the expected description.
    entry.SetValueText("bell \a");
    dictionary.AddEntry(&entry);
    ASSERT_TRUE(file.CreateObjectList(nullptr, dictionary));
    // Writing the value into the document succeeds; the character is refused only when the
    // document is stored.
    ASSERT_TRUE(file.WriteObjectDictionary(nullptr, dictionary, nullptr));
    EXPECT_FALSE(file.StoreToPath(nullptr, path, nullptr));
    ASSERT_NE(report.GetFileError(), nullptr);
    EXPECT_EQ(report.GetFileError()->GetKind(), 2);
    EXPECT_EQ(report.GetFileError()->GetDescription(),
              "the value of attribute \"actualValue\" of element \"CANopenObject\" holds the control character "
              "0x07 at byte 5, which XML cannot carry");
    EXPECT_EQ(report.GetFileError()->GetErrorCode(), ErrorCode::kFailedSavingData);
    EXPECT_EQ(folder.ReadFile("kept.xdc"), "old content");
    // The folder lists the old file alone, so the failed store has left no partial or temporary
    // file beside it.
    EXPECT_EQ(folder.List(), std::vector<std::string>{"kept.xdc"});
}

TEST(XdcDocumentTest, CreateDocumentKeepsADocumentThatExists)
{
    CXdcParameterFile file;
    EXPECT_TRUE(file.IsKindOf("CXdcParameterFile"));
    EXPECT_TRUE(file.IsKindOf("CCANopenParameterFile"));
    CStdStr description;
    CStdStr extension;
    file.GetFileType(description, extension);
    EXPECT_EQ(description, "CANopen Device Configuration");
    EXPECT_EQ(extension, "xdc");
    ASSERT_TRUE(file.LoadSkeleton(nullptr));
    // With a document present the call returns false, and the next check shows that the skeleton
    // was not replaced by an empty document.
    EXPECT_FALSE(file.CreateDocument());
    EXPECT_EQ(StoreText(file), Fixture("skeleton.xdc"));
}

TEST(XdcDocumentTest, ProfilesAreFoundByIdentificationAndEntityType)
{
    const std::string skeleton = GetXdcSkeletonText();
    std::string both = skeleton;
    // The number is the length of the searched text, 31 characters here, and has to change with
    // it. If the skeleton lacks the text, find returns npos and replace throws, which ends the
    // test.
    both.replace(both.find("communicationEntityType=\"slave\""), 31,
                 "communicationEntityType=\"slave interconnection\"");
    std::string shouting = skeleton;
    shouting.replace(shouting.find("CAN comm net profile"), 20, "CAN COMM NET PROFILE");
    std::string unknown = skeleton;
    unknown.replace(unknown.find("communicationEntityType=\"slave\""), 31, "communicationEntityType=\"master\"");
    // CiA 311 files of other tools leave the entity type out, and name their profiles by class.
    std::string untyped = skeleton;
    untyped.replace(untyped.find(" communicationEntityType=\"slave\""), 32, "");
    std::string byClass = skeleton;
    byClass.replace(byClass.find("CAN comm net profile"), 20, "CANopen communication network profile");
    // Built on byClass, so neither the identification nor the class names the communication
    // profile any longer.
    std::string unnamed = byClass;
    unnamed.replace(unnamed.find("<ProfileClassID>CommunicationNetwork"), 36, "<ProfileClassID>Device");
    // "devices" counts the profiles taken as interconnections, and "slave" tells whether a slave
    // profile is found. One profile can be both, as "slave interconnection" shows, while a missing
    // entity type counts as slave only.
    const struct
    {
        const char* name;
        std::string text;
        uint32_t devices;
        bool slave;
    } cases[] = {
        {"skeleton", skeleton, 0, true},
        {"letter case of the identification", shouting, 0, true},
        {"both words", both, 1, true},
        {"neither word", unknown, 0, false},
        {"no entity type", untyped, 0, true},
        {"named by the profile class", byClass, 0, true},
        {"named by neither", unnamed, 0, false},
        {"two interconnection profiles", Fixture("two-devices.xdc"), 2, true},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        CXdcParameterFile file;
        ASSERT_TRUE(LoadText(file, item.text));
        uint32_t count = 99;
        EXPECT_TRUE(file.GetDeviceCount(count));
        EXPECT_EQ(count, item.devices);
        CDummyUsage usage;
        // The success of a write stands for the profile being found. Device 0 exists only when the
        // count is above zero.
        EXPECT_EQ(file.WriteDummyUsage(usage) != 0, item.slave);
        EXPECT_EQ(file.WriteDeviceDummyUsage(0, usage) != 0, item.devices > 0);
    }
}

TEST(XdcDocumentTest, AFileWithTheDeviceProfileLastReadsAndWritesAsTheSkeleton)
{
    FileSection::CDeviceInfo info;
    info.SetVendorName("Maker");
    info.SetProductName("Drive");
    info.ProductNumber = 0x06050001;
    info.SetBaudrate(500, true);
    for (const std::string& text : {std::string(GetXdcSkeletonText()), ReversedSkeleton()})
    {
        CXdcParameterFile file;
        ASSERT_TRUE(LoadText(file, text));
        EXPECT_TRUE(file.WriteDeviceInfo(nullptr, info, nullptr));
        // A second object reads the stored text, so the values have to survive the store. With the
        // reversed skeleton this also shows that the device profile is found in last place.
        CXdcParameterFile stored;
        ASSERT_TRUE(LoadText(stored, StoreText(file)));
        FileSection::CDeviceInfo read;
        EXPECT_TRUE(stored.ReadDeviceInfo(nullptr, read, nullptr));
        EXPECT_EQ(read.ProductName, "Drive");
        EXPECT_EQ(read.ProductNumber, 0x06050001u);
        EXPECT_TRUE(read.IsBaudrateSupported(500));
    }
}

TEST(XdcDocumentTest, TextsInEveryAcceptedEncodingReadAsTheirUtf8AndAreStoredAsUtf8)
{
    const std::string utf8 = ObjectsWithLabels();
    // rfind with position 0 tests for a prefix. The declaration must name no encoding, since each
    // case below puts its own declaration before the body.
    ASSERT_EQ(utf8.rfind("<?xml version=\"1.0\"?>", 0), 0u);
    const std::string body = utf8.substr(utf8.find("?>") + 2);
    CXdcParameterFile reference;
    ASSERT_TRUE(LoadText(reference, utf8));
    const std::vector<std::string> names = ObjectNames(reference);
    // Keeps the comparisons below from passing on two empty lists.
    ASSERT_EQ(names.size(), 3u);
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + utf8},
        {"UTF-16 little-endian", Utf16FromUtf8("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body, false)},
        {"UTF-16 big-endian", Utf16FromUtf8("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body, true)},
        {"ISO-8859-1", Latin1FromUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body)},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        CXdcParameterFile file;
        ASSERT_TRUE(LoadText(file, item.bytes));
        EXPECT_EQ(ObjectNames(file), names);
        const std::string stored = StoreText(file);
        // Neither the byte order mark nor the encoding name of the input may be carried over, as
        // the output is UTF-8 and a kept name would contradict its bytes.
        EXPECT_EQ(stored.find("\xEF\xBB\xBF"), std::string::npos);
        EXPECT_EQ(stored.find("UTF-16"), std::string::npos);
        EXPECT_EQ(stored.find("ISO-8859-1"), std::string::npos);
        EXPECT_TRUE(IsWellFormed(stored));
        EXPECT_EQ(PythonObjectValues(stored), PythonObjectValues(utf8));
    }
}

TEST(XdcDocumentTest, AStoppedJobChangesNothingAndIsNoError)
{
    CParameterExportImportReportHandling report;
    CXdcParameterFile file;
    file.SetReportHandling(&report);
    ASSERT_TRUE(LoadText(file, Fixture("two-devices.xdc")));
    const std::string before = StoreText(file);
    // A flag holding 0 ends the calls that get it, whereas a null pointer, as passed elsewhere,
    // lets them run to the end.
    const std::atomic<int> stopped{0};
    CObjectDictionary dictionary;
    ASSERT_TRUE(file.ReadObjectDictionary(nullptr, dictionary, nullptr));
    // Changes the dictionary in memory only, so the stopped write has something it could have
    // stored.
    dictionary.FindEntry(0x1000, 0)->SetValueText("5");
    EXPECT_FALSE(file.WriteObjectDictionary(nullptr, dictionary, &stopped));
    CFileInfo info;
    info.SetFileName("changed.xdc");
    EXPECT_FALSE(file.WriteFileInfo(nullptr, info, &stopped));
    CDeviceCommissioning commissioning;
    EXPECT_FALSE(file.WriteCommissioningOfDevice(1, commissioning, &stopped));
    EXPECT_EQ(StoreText(file), before);
    // Reads end at once: the dictionary is emptied and nothing else is taken.
    CObjectDictionary read;
    // Stopped reads return true, unlike the stopped writes above, so a caller cannot tell from the
    // result that nothing was read.
    EXPECT_TRUE(file.ReadObjectDictionary(nullptr, read, &stopped));
    EXPECT_TRUE(read.GetEntries().empty());
    CFileInfo readInfo;
    readInfo.SetFileName("kept");
    EXPECT_TRUE(file.ReadFileInfo(nullptr, readInfo, &stopped));
    EXPECT_EQ(readInfo.FileName, "kept");
    EXPECT_TRUE(ReportTexts(report).empty());
}
