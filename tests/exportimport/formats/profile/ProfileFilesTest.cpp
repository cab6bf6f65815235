/*
 * Loads profile documents into the four parameter file classes and checks what they write back or
 * read out. The reduction test compares which parameters and elements survive in each class;
 * others cover text encodings, the date attribute and the header fields. Documents enter through a
 * memory file or a temporary file, and the stored text is mostly searched for fragments. Expected
 * times depend on the local time zone, so the date tests and the zone-dependent header test set
 * the zone before they convert anything.
 */
#include "core/platform/MemFile.h"
#include "core/text/DvxDataConversion.h"
#include "core/xml/XmlHandle.h"
#include "core/xml/XmlParser.h"
#include "exportimport/engine/ParameterExportImportFileError.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/formats/EddFileInfo.h"
#include "exportimport/formats/profile/JdcParameterFile.h"
#include "exportimport/formats/profile/ParameterDictionaryParameterFile.h"
#include "exportimport/formats/profile/SrafParameterFile.h"
#include "exportimport/formats/profile/SrcfParameterFile.h"
#include "parameters/description/ApplicationProcess.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"
#include "tests/exportimport/formats/profile/ProfileFixture.h"
#include "tests/support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using profiletest::Compact;
using profiletest::Document;
using profiletest::Fill;
using profiletest::SParameter;
using profiletest::Stored;

namespace
{
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The parameters whose fates the reductions decide.
std::vector<SParameter> ReductionParameters()
{
    // Carries two elements of each kind the reduction treats by position or by name: both
    // allowedValuesIDRef elements go, but only the first userLevels, so U1 disappears and U2
    // stays. The displayFormat survives except in the device configuration.
    const std::string strippable = "<allowedValuesIDRef uniqueIDRef=\"AV1\"/><allowedValues><range><minValue>"
                                   "<value>0</value></minValue></range></allowedValues><allowedValuesIDRef "
                                   "uniqueIDRef=\"AV2\"/><userLevels><userLevelIDRef uniqueIDRef=\"U1\"/></userLevels>"
                                   "<userLevels><userLevelIDRef uniqueIDRef=\"U2\"/></userLevels>"
                                   "<displayFormat>hex</displayFormat>";
    // Each entry isolates one reason to be kept or dropped: the template's Backup flag, the exact
    // text of the persistent attribute, membership in the filter, the product code's special role,
    // or, for Unnamed, a reference to a template that does not exist.
    return {
        {"Kept", "0x2000", 0, "UINT", "Saved", "1", strippable, " persistent=\"true\""},
        {"PARAM_ProductCode", "0x1018", 2, "UDINT", "Volatile", "1"},
        {"Dropped", "0x2001", 0, "UINT", "Volatile", "1", "", " persistent=\"true\""},
        {"Unfiltered", "0x2002", 0, "UINT", "Saved", "1"},
        {"Leading", "0x2003", 0, "UINT", "Leading", "1"},
        {"TrueCase", "0x2004", 0, "UINT", "Saved", "1", "", " persistent=\"True\""},
        {"One", "0x2005", 0, "UINT", "Saved", "1", "", " persistent=\"1\""},
        {"Unnamed", "0x2006", 0, "UINT", "Missing", "1"},
    };
}

CParameterFilter ReductionFilter()
{
    // Leaves out PARAM_ProductCode and Unfiltered on purpose. Dropped, Leading and Unnamed are
    // listed although their flags do not qualify, which shows that being in the filter is not
    // enough.
    CParameterFilter filter;
    for (const char* uniqueID : {"Kept", "Dropped", "Leading", "TrueCase", "One", "Unnamed"})
    {
        filter.AddUniqueId(uniqueID);
    }
    return filter;
}
} // namespace

TEST(ProfileFiles, TypesAndTags)
{
    CParameterDictionaryParameterFile dictionary;
    CSrcfParameterFile srcf;
    CSrafParameterFile sraf;
    CJdcParameterFile jdc;
    struct SCase
    {
        // Not owned: it points to the local objects above, which outlive the table.
        CParameterFile* file;
        const char* tags;
        const char* description;
        const char* extension;
    };
    const SCase cases[] = {
        {&dictionary, "-CParameterDictionaryParameterFile-CParameterFile-", "SORIV ParameterDictionary", ""},
        {&srcf, "-CSrcfParameterFile-CParameterFile-", "SORIV Controller Configuration", "srcf"},
        {&sraf, "-CSrafParameterFile-CParameterFile-", "SORIV Axis Configuration", "sraf"},
        {&jdc, "-CJdcParameterFile-CParameterFile-", "Prax Device Configuration", "jdc"},
    };
    for (const SCase& item : cases)
    {
        CStdStr description;
        CStdStr extension;
        item.file->GetFileType(description, extension);
        EXPECT_EQ(item.file->GetClassTags(), item.tags);
        EXPECT_EQ(description, item.description);
        EXPECT_EQ(extension, item.extension);
    }
    // The axis and controller files are siblings, so neither counts as a kind of the other; the
    // tags of sraf above do not contain the other class name.
    EXPECT_EQ(sraf.IsKindOf("CSrcfParameterFile"), 0);
}

TEST(ProfileFiles, ReductionsKeepWhatEachFileSaves)
{
    struct SCase
    {
        const char* name;
        // A factory rather than an object, so that each case loads into a fresh file and nothing
        // carries over from the case before.
        std::function<std::unique_ptr<CProfileParameterFile>()> make;
        std::vector<std::string> kept;
        bool displayFormat;
        bool templateList;
    };
    const SCase cases[] = {
        {"dictionary: in the filter with Backup set, and the product code whatever its Backup",
         [] {
             // Of the six filtered names, Dropped, Leading and Unnamed fall out for lack of a set
             // Backup flag. Kept, TrueCase and One remain, and the product code joins them
             // although it is volatile and not in the filter.
             auto file = std::make_unique<CParameterDictionaryParameterFile>();
             file->SetParameterFilter(ReductionFilter());
             return file;
         },
         {"Kept", "PARAM_ProductCode", "TrueCase", "One"}, true, true},
        {"dictionary without a filter keeps none", [] { return std::make_unique<CParameterDictionaryParameterFile>(); },
         {}, true, true},
        {"controller configuration without a filter: every Backup parameter",
         [] { return std::make_unique<CSrcfParameterFile>(); }, {"Kept", "Unfiltered", "TrueCase", "One"}, true, true},
        {"axis configuration with a filter: no product code added",
         [] {
             // Same filter as in the dictionary case, so the missing product code is the one
             // difference between the two results.
             auto file = std::make_unique<CSrafParameterFile>();
             file->SetParameterFilter(ReductionFilter());
             return file;
         },
         {"Kept", "TrueCase", "One"}, true, true},
        {"device configuration: persistent exactly \"true\", whatever the Backup",
         [] { return std::make_unique<CJdcParameterFile>(); }, {"Kept", "Dropped"}, false, false},
    };
    // Has to name every parameter of ReductionParameters: one missing here would go unchecked,
    // whether kept or dropped.
    const std::vector<std::string> all = {"Kept", "PARAM_ProductCode", "Dropped", "Unfiltered", "Leading",
                                          "TrueCase", "One", "Unnamed"};
    for (const SCase& item : cases)
    {
        SCOPED_TRACE(item.name);
        auto file = item.make();
        CMemFile memory;
        Fill(memory, Document(ReductionParameters()));
        ASSERT_EQ(file->Load(nullptr, memory, nullptr), 1);
        const std::string text = Compact(Stored(*file));
        for (const std::string& uniqueID : all)
        {
            const bool kept = std::find(item.kept.begin(), item.kept.end(), uniqueID) != item.kept.end();
            // The search text includes the element name and the closing quote. Without them
            // Leading could match the template of the same name in files that keep the
            // templateList.
            EXPECT_EQ(Contains(text, "<parameter uniqueID=\"" + uniqueID + "\""), kept) << uniqueID;
        }
        for (const char* gone : {"SecurityCode", "DeviceManager", "DeviceHardware", "parameterGroupList",
                                 "allowedValues", "AV1", "AV2", "U1"})
        {
            EXPECT_FALSE(Contains(text, gone)) << gone;
        }
        for (const char* stays : {"ProfileIdentification", "DeviceIdentity", "dataTypeList", "unitsList"})
        {
            EXPECT_TRUE(Contains(text, stays)) << stays;
        }
        // With no parameter kept there is no label, user level or display format left to look for.
        if (!item.kept.empty())
        {
            EXPECT_TRUE(Contains(text, "U2")) << "only the first userLevels goes";
            EXPECT_TRUE(Contains(text, "Kept label")) << "labels stay";
            EXPECT_EQ(Contains(text, "<displayFormat>hex</displayFormat>"), item.displayFormat);
        }
        // Only the device configuration loses its template list; it selects by the persistent
        // attribute and not by Backup.
        EXPECT_EQ(Contains(text, "<templateList>"), item.templateList);
    }
}

TEST(ProfileFiles, EncodingsReadAsTheDescriptionReaderReadsThem)
{
    // The label "Temperature °C" of parameter T in each encoding; the written file is UTF-8.
    const std::string utf8Label = "Temperature \xC2\xB0"
                                  "C";
    auto document = [](const std::string& declaration, const std::string& label) {
        return Document({{"T", "0x2000", 0, "UINT", "Saved", "5", "<label lang=\"de\">" + label + "</label>"}}, "",
                        declaration);
    };
    // Turns the UTF-8 test text into UTF-16 with a byte order mark. It handles ASCII and the
    // two-byte sequences that start with 0xC2, which is enough for these documents; other lead
    // bytes would come out wrong.
    auto utf16 = [](const std::string& text, bool bigEndian) {
        std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (size_t i = 0; i < text.size(); ++i)
        {
            uint32_t unit = static_cast<unsigned char>(text[i]);
            // After 0xC2 the second byte equals the code point, from U+0080 to U+00BF. The degree
            // sign C2 B0 thus becomes the unit 0x00B0, written as B0 00 in little endian order.
            if (unit == 0xC2)
            {
                unit = static_cast<unsigned char>(text[++i]);
            }
            const char high = static_cast<char>(unit >> 8);
            const char low = static_cast<char>(unit & 0xFF);
            // The braces build a string of exactly two characters, so the zero byte of an ASCII
            // character is kept instead of ending the string.
            out += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        return out;
    };
    const std::string utf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // The last two cases fail for different reasons: Shift_JIS because of the declaration, as its
    // text is plain ASCII, and the Latin-1 one because a lone 0xB0 is not valid UTF-8. Literals
    // are split before the C of °C since a hex escape would take that letter as a further digit.
    const struct
    {
        const char* name;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"UTF-8", document(utf8Declaration, utf8Label), true},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + document(utf8Declaration, utf8Label), true},
        {"UTF-16 with a byte order mark",
         utf16(document("<?xml version=\"1.0\" encoding=\"UTF-16\"?>", utf8Label), false), true},
        {"UTF-16 big endian", utf16(document("<?xml version=\"1.0\" encoding=\"UTF-16\"?>", utf8Label), true), true},
        {"ISO-8859-1 declared", document("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "Temperature \xB0"
                                                                                          "C"),
         true},
        {"Shift_JIS is refused", document("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", "x"), false},
        {"Latin-1 bytes declared UTF-8 are refused", document(utf8Declaration, "Temperature \xB0"), false},
    };
    CTemporaryFolder folder;
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        CParameterExportImportReportHandling report;
        CSrcfParameterFile file;
        // Attached before loading, so that the parse error of a refused file can be read from the
        // report.
        file.SetReportHandling(&report);
        // Matches the lang attribute of the test label, whose text is compared below.
        file.SetLabelLanguage("de");
        const std::string path = folder.WriteFile("in.srcf", item.bytes);
        ASSERT_EQ(file.LoadFromPath(nullptr, path, nullptr), item.loads ? 1 : 0);
        if (!item.loads)
        {
            ASSERT_NE(report.GetFileError(), nullptr);
            EXPECT_EQ(report.GetFileError()->GetDescription(), "Failed Parsing File");
            continue;
        }
        CParameterDictionary dictionary;
        ASSERT_TRUE(file.ReadParameterValues(dictionary));
        CStdStr label;
        dictionary.FindEntryByIndex(0x2000, 0)->GetLabelText(&label);
        // Whatever the input encoding, the label must come out as the same UTF-8 bytes.
        EXPECT_EQ(label, utf8Label);
        const std::string stored = Stored(file);
        EXPECT_TRUE(Contains(stored, utf8Label));
        EXPECT_FALSE(Contains(stored, "UTF-16") || Contains(stored, "ISO-8859-1")) << "the old encoding is not declared";
        // Position 0 means the output starts with the declaration; a byte order mark taken over
        // from the input would push it back.
        EXPECT_EQ(stored.rfind("<?xml", 0), 0u);
        // The lint check is skipped where the tool is not installed or not executable.
        if (access(profiletest::kXmlLint, X_OK) == 0)
        {
            EXPECT_EQ(profiletest::XmlLint(folder, stored), 0);
        }
    }
}

TEST(ProfileFiles, DateAttributes)
{
    // In this zone the clock is one hour ahead of UTC in winter and two from the last Sunday of
    // March to the last Sunday of October. The sign in such a zone text is reversed: -1 means east
    // of UTC.
    CScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    auto read = [](const char* text, int64_t* time) {
        XML_PARSER document;
        CXmlHandle cursor;
        cursor.AttachParser(&document);
        document.ParseText(std::string("<ProfileBody fileCreationDate=\"") + text + "\"/>");
        // The cursor was attached before any text was parsed, so it is reset to stand on the new
        // root before the attribute is read.
        cursor.ResetCursor();
        return CProfileConfigurationFile::ReadDateAttribute(cursor, "fileCreationDate", time);
    };
    // 5 March 2024 at 01:00 in CET is 00:00 UTC.
    const int64_t march5 = 1709596800;
    // Leading zeros are optional. The day is checked against 1 to 31 and not against the month's
    // length: 32.1. is refused, while 31.2.2024 lies two days after 29 February and becomes 2
    // March. Years before 1970, month 13, day 0 and incomplete texts are refused.
    const struct
    {
        const char* text;
        bool read;
        int64_t time;
    } cases[] = {
        {"5.3.2024", true, march5},
        {"05.03.2024", true, march5},
        {"31.2.2024", true, march5 - 3 * 86400},  // rolls over to 2 March
        {"2024-03-05", false, 0},
        {"1.1.1969", false, 0},
        {"0.3.2024", false, 0},
        {"5.13.2024", false, 0},
        {"32.1.2024", false, 0},
        {"5.3", false, 0},
        {"", false, 0},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.text);
        // A marker that no case expects as a time, so the comparison below also proves that a
        // failed read leaves the output untouched.
        int64_t time = -7;
        EXPECT_EQ(read(item.text, &time), item.read);
        EXPECT_EQ(time, item.read ? item.time : -7);
    }
}

TEST(ProfileFilesConcurrency, DatesConvertOnTwoThreadsAsOnOne)
{
    // The profile dates and the engine's date texts convert local times on two threads at once,
    // as two jobs do; each thread keeps getting the times of its zone.
    CScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // Builds its own document and cursor, so the two threads share no parser state. It returns
    // false at the first wrong result and leaves the reporting to the main thread.
    const auto profileDates = [] {
        XML_PARSER document;
        CXmlHandle cursor;
        cursor.AttachParser(&document);
        document.ParseText("<ProfileBody fileCreationDate=\"5.3.2024\"/>");
        for (int round = 0; round < 200; ++round)
        {
            cursor.ResetCursor();
            int64_t time = 0;
            // The time is written back only after it has proved correct, so the next round reads
            // the same date again.
            if (!CProfileConfigurationFile::ReadDateAttribute(cursor, "fileCreationDate", &time) || time != 1709596800 ||
                !CProfileConfigurationFile::WriteDateAttribute(cursor, "fileCreationDate", time))
            {
                return false;
            }
        }
        return true;
    };
    const auto dateTexts = [] {
        const CDvxDataConversion conversion;
        for (int round = 0; round < 200; ++round)
        {
            int64_t time = 0;
            int64_t combined = 0;
            // 12:00 on 1 July is summer time, two hours ahead, hence 10:00 UTC or 1688205600. The
            // other thread converts a winter date, so conversion data mixed up between the threads
            // would show as a wrong time. Combining a time with itself must give it back
            // unchanged.
            if (!conversion.DateTimeTextToTime("01.07.2023 12:00", &time) || time != 1688205600 ||
                !CombineLocalDateAndTime(time, time, false, &combined) || combined != time)
            {
                return false;
            }
        }
        return true;
    };
    std::atomic<bool> profileOk{false};
    std::thread other([&] { profileOk = profileDates(); });
    // Not a fatal assertion, because leaving the test here would destroy a joinable thread, which
    // terminates the program.
    EXPECT_TRUE(dateTexts());
    // The join must come before the result is read and before the captured locals and the zone go
    // out of scope.
    other.join();
    EXPECT_TRUE(profileOk.load());
}

TEST(ProfileFiles, HeaderSurvivesReadAndWriteInEveryZone)
{
    const int64_t march5 = 1709596800;  // 2024-03-05 00:00 UTC
    const struct
    {
        const char* zone;
        // Hours ahead of UTC on 5 March, when CET is still on winter time. The sign is opposite to
        // the one in the zone text: <+14>-14 is 14 hours ahead.
        int offsetHours;
    } zones[] = {{"UTC0", 0}, {"CET-1CEST,M3.5.0,M10.5.0/3", 1}, {"<+14>-14", 14}};
    for (const auto& item : zones)
    {
        SCOPED_TRACE(item.zone);
        CScopedTimeZone zone(item.zone);
        CSrcfParameterFile file;
        CMemFile memory;
        Fill(memory, Document({}, " fileCreator=\"Tool 1.0\" fileName=\"old.srcf\" fileCreationDate=\"5.3.2024\""));
        ASSERT_EQ(file.Load(nullptr, memory, nullptr), 1);
        CEddFileInfo info;
        ASSERT_TRUE(file.ReadFileInfo(info));
        EXPECT_EQ(info.FileCreator, "Tool 1.0");
        EXPECT_EQ(info.FileName, "old.srcf");
        // Writes back what was just read. The day must not shift in any zone, and the date comes
        // out with two-digit day and month.
        ASSERT_TRUE(file.WriteFileInfo(info));
        EXPECT_TRUE(Contains(Stored(file), "fileCreationDate=\"05.03.2024\""));
        // Half an hour after local midnight lies before the zone's offset on the UTC clock.
        info.CreationTime = march5 + 1800 - item.offsetHours * 3600;
        info.FileName = "new.srcf";
        // The new time is 00:30 local time on 5 March. With 14 hours of offset that is still 10:30
        // UTC on 4 March, so the expected 05.03. shows that the local day is written.
        ASSERT_TRUE(file.WriteFileInfo(info));
        const std::string text = Stored(file);
        // Attributes that already exist are changed in place: the name still comes directly before
        // the date, as in the loaded document.
        EXPECT_TRUE(Contains(text, "fileName=\"new.srcf\" fileCreationDate=\"05.03.2024\"")) << text;
    }
}

TEST(ProfileFiles, HeaderAttributesAreAppendedInOrderAndAMissingDateIsNow)
{
    CJdcParameterFile file;
    CMemFile memory;
    // This notation is one the date reader refuses, so the header counts as having no date
    // although the attribute is there.
    Fill(memory, Document({}, " fileCreationDate=\"2024-03-05\""));
    ASSERT_EQ(file.Load(nullptr, memory, nullptr), 1);
    CEddFileInfo info;
    // Cleared so that the time checked below has to come from ReadFileInfo.
    info.CreationTime = 0;
    const int64_t before = static_cast<int64_t>(time(nullptr));
    ASSERT_TRUE(file.ReadFileInfo(info));
    // Allows a day of slack because a date without a time of day may lie hours before the present
    // moment.
    EXPECT_GE(info.CreationTime + 86400, before) << "no date: the current date";
    info.FileCreator = "Me";
    info.FileName = "x.jdc";
    ASSERT_TRUE(file.WriteFileInfo(info));
    const std::string text = Stored(file);
    // The date attribute existed and keeps its place at the front, while the creator and the name
    // were absent and are appended behind it in this order.
    EXPECT_TRUE(Contains(text, "<ProfileBody fileCreationDate=\"") && Contains(text, "fileCreator=\"Me\" fileName=\"x.jdc\">"))
        << text;
}
