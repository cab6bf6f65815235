/*
 * Checks how QPF parameter files load and what can be read from them afterwards. The files come
 * either from a generator script, which also writes the expected contents, or from byte strings
 * built here by hand. SLoaded writes the bytes into a temporary folder and loads them from there;
 * the tests then query the loaded object for its header, dictionary, tool infos, file info and
 * commissioning data. The load has to come first, because the reads work on what it kept. Failures
 * are judged by the return value together with the texts gathered in the report object.
 */
#include "exportimport/formats/qpf/QpfParameterFile.h"

#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "exportimport/formats/FileInfo.h"
#include "parameters/description/DcfSections.h"
#include "support/ScopedTimeZone.h"
#include "tests/exportimport/formats/GeneratedFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace
{
using formatstest::FileErrorText;
using formatstest::ObjectErrors;

// Two upper-case digits per byte with nothing between them: the bytes 05 and A0 give "05A0", and
// an empty value gives an empty text.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    for (const uint8_t byte : bytes)
    {
        // Room for two digits and the terminating zero that snprintf writes.
        char pair[3];
        std::snprintf(pair, sizeof(pair), "%02X", byte);
        text += pair;
    }
    return text;
}

// What the generator's .expected file says of a loaded file: the header fields, then a line per
// record (index, sub-index, name, data type, access, value bytes).
std::string Dump(const CQpfParameterFile& file, const CObjectDictionary& objects)
{
    const CQpfParameterFile::SHeader& header = file.GetHeader();
    std::ostringstream dump;
    char versions[32];
    std::snprintf(versions, sizeof(versions), "%04X %04X %04X %04X", header.softwareVersion, header.hardwareVersion,
                  header.applicationNumber, header.applicationVersion);
    // The cast makes the node ID print as a number; a byte-sized integer would reach the stream as
    // a character.
    dump << header.toolVersion << '\n' << int(header.nodeId) << '\n' << header.date << '\n' << versions << '\n'
         << header.author << '\n' << header.description << '\n';
    for (const auto& base : objects.GetEntries())
    {
        // The entries are held through a base type. A cast to a reference throws std::bad_cast on
        // an entry of another type, so such an entry fails the test instead of being passed over.
        const auto& entry = dynamic_cast<const CObjectEntry&>(*base);
        char key[16];
        std::snprintf(key, sizeof(key), "%04X %02X ", entry.m_index, entry.m_subIndex);
        dump << key << entry.m_parameterName << ' ' << entry.m_dataType << ' ' << entry.m_accessType << ' '
             << Hex(entry.m_value) << '\n';
    }
    return dump.str();
}

// A header of empty texts and zero numbers, with the tool version given as its archive bytes.
std::string HeaderWithToolVersion(const std::string& toolVersion)
{
    // After the tool version come three zero bytes for the node ID, the date's length and the
    // second text's length, then twelve for the 32-bit number and the four 16-bit versions, then
    // two for the lengths of author and description. The explicit length of 3 is needed because a
    // string built from a plain literal would end at the first zero byte.
    return toolVersion + std::string("\x00" "\x00" "\x00", 3) + std::string(4 + 8, '\0') + std::string(2, '\0');
}

// One loaded file with all it depends on. The load runs in the constructor, so a test looks at
// "loaded" before it trusts the rest.
struct SLoaded
{
    CTemporaryFolder folder;
    // Declared ahead of the file, which is handed its address: members are destroyed in reverse
    // order, so the report outlives the file.
    CParameterExportImportReportHandling report;
    CQpfParameterFile file;
    int loaded = 0;

    // A null run flag lets the load run through; a flag holding 0 stands for a job that has been
    // stopped.
    explicit SLoaded(const std::string& bytes, const std::atomic<int>* runFlag = nullptr)
    {
        // Set before the load, since errors met while loading are reported there.
        file.SetReportHandling(&report);
        loaded = file.LoadFromPath(nullptr, folder.WriteFile("device.qpf", bytes), runFlag);
    }
};
} // namespace

TEST(QpfParameterFile, GeneratedFilesGiveWhatTheGeneratorPutIn)
{
    CTemporaryFolder generated;
    ASSERT_TRUE(formatstest::Generate("qpf/generate_qpf.py", generated));
    for (const char* name : {"records", "short"})
    {
        SCOPED_TRACE(name);
        SLoaded qpf(generated.ReadFile(std::string(name) + ".qpf"));
        ASSERT_EQ(qpf.loaded, 1) << FileErrorText(qpf.report);
        CObjectDictionary objects;
        ASSERT_EQ(qpf.file.ReadObjectDictionary(nullptr, objects, nullptr), 1);
        EXPECT_EQ(Dump(qpf.file, objects), generated.ReadFile(std::string(name) + ".expected"));
    }
    // The two records whose values do not parse (300 as UNSIGNED8, a value of data type 12, which
    // becomes unknown) are each reported as an error reading the file and left out.
    SLoaded records(generated.ReadFile("records.qpf"));
    // No dictionary was read from this object, so the two errors must have been reported by the
    // load itself. The loop above has also shown that such records do not make the load fail.
    const auto errors = ObjectErrors(records.report);
    ASSERT_EQ(errors.size(), 2u);
    const uint16_t indices[] = {0x2009, 0x200A};
    for (size_t k = 0; k < errors.size(); ++k)
    {
        EXPECT_EQ(errors[k]->kind, 4);
        EXPECT_EQ(errors[k]->index, indices[k]);
        EXPECT_EQ(errors[k]->errorDescription, "Failed Reading Parameter");
        EXPECT_EQ(errors[k]->value, "");
    }
}

// A text starts with its length: one byte, or FF and 16 bits, or FF FF FF and 32 bits, least
// significant byte first. So FF 00 01 announces 0x0100 = 256 characters. The prefix FF FE FF marks
// 16-bit characters, and the length after it follows the same steps. Whatever the stored form, the
// text comes out as UTF-8.
TEST(QpfParameterFile, ArchiveTextLengthPrefixes)
{
    struct SCase
    {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // 256 is past what a single length byte can hold, which forces the 16-bit length. The
    // character is U+00E9, stored as E9 00 and expected as C3 A9 in UTF-8.
    const std::string wide256 = [] {
        std::string units;
        for (int k = 0; k < 256; ++k)
        {
            units += std::string("\xE9\x00", 2);
        }
        return units;
    }();
    std::string wideText;
    for (int k = 0; k < 256; ++k)
    {
        wideText += "\xC3\xA9";
    }
    // The literals are split where a letter such as A follows an escape, because a hex escape
    // swallows any hex digits after it. In the first case A9 03 is U+03A9 and AC 20 is U+20AC. The
    // lone surrogate D800 has no UTF-8 form and is expected as the replacement character U+FFFD.
    const SCase cases[] = {
        {"FF FE FF 03: three 16-bit characters", std::string("\xFF\xFE\xFF\x03" "A\x00\xA9\x03\xAC\x20", 10),
         "A\xCE\xA9\xE2\x82\xAC"},
        {"a 16-bit text with a 16-bit length", std::string("\xFF\xFE\xFF\xFF\x00\x01", 6) + wide256, wideText},
        {"an 8-bit text with a 16-bit length", std::string("\xFF\x00\x01", 3) + std::string(256, 'x'),
         std::string(256, 'x')},
        {"an 8-bit text with a 32-bit length", std::string("\xFF\xFF\xFF\x03\x00\x00\x00", 7) + "abc", "abc"},
        {"an empty text", std::string(1, '\0'), ""},
        {"a lone surrogate", std::string("\xFF\xFE\xFF\x01\x00\xD8", 6), "\xEF\xBF\xBD"},
    };
    for (const SCase& item : cases)
    {
        SCOPED_TRACE(item.name);
        SLoaded qpf(HeaderWithToolVersion(item.bytes));
        ASSERT_EQ(qpf.loaded, 1) << FileErrorText(qpf.report);
        EXPECT_EQ(qpf.file.GetHeader().toolVersion, item.text);
        CToolInfos tools;
        EXPECT_EQ(qpf.file.ReadToolInfos(nullptr, tools, nullptr), 1);
        EXPECT_EQ(tools.ToolVersion, item.text);
        // A file of only the header loads with no records.
        CObjectDictionary objects;
        EXPECT_EQ(qpf.file.ReadObjectDictionary(nullptr, objects, nullptr), 1);
        EXPECT_TRUE(objects.GetEntries().empty());
    }
}

// Lengths are read from the file and may promise far more than it holds, so they have to be
// checked against the remaining bytes before anything is taken or reserved. Each case must end in
// the same error text, with the path of the file attached.
TEST(QpfParameterFile, MalformedFilesFailWithTheBinaryFormatError)
{
    struct SCase
    {
        const char* name;
        std::string bytes;
    };
    // The shortest complete header: every text is empty, so its last byte is the length of the
    // description. Dropping that one byte gives the second case.
    const std::string header = HeaderWithToolVersion(std::string(1, '\0'));
    // The 64-bit length follows seven FF bytes; its top byte 80 makes it 2^63, which would turn
    // negative in a signed type. The record without its value has index 2000, sub-index 0, name
    // "N", data type 0006 and access "RW", then ends. The last name announces 9 characters where 3
    // follow.
    const SCase cases[] = {
        {"an empty file", ""},
        {"a header without its description", header.substr(0, header.size() - 1)},
        {"a length promising 2^63 bytes",
         HeaderWithToolVersion(std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 7) + std::string("\0\0\0\0\0\0\0\x80", 8))},
        {"a 32-bit length beyond the file", HeaderWithToolVersion(std::string("\xFF\xFF\xFF\xF0\xFF\xFF\xFF", 7))},
        {"a 16-bit text longer than the file", HeaderWithToolVersion(std::string("\xFF\xFE\xFF\x40" "A\x00", 6))},
        {"a record without its value", header + std::string("\x00\x20\x00\x01N\x06\x00\x02RW", 10)},
        {"a name promising more characters than the file holds", header + std::string("\x00\x20\x00\x09" "abc", 7)},
    };
    for (const SCase& item : cases)
    {
        SCOPED_TRACE(item.name);
        SLoaded qpf(item.bytes);
        EXPECT_EQ(qpf.loaded, 0);
        EXPECT_EQ(FileErrorText(qpf.report), "Failed Loading Binary Format");
        // A null pointer here ends the test before the next line would dereference it.
        ASSERT_NE(qpf.report.GetFileError(), nullptr);
        EXPECT_EQ(qpf.report.GetFileError()->GetFileName(), qpf.folder.PathOf("device.qpf"));
    }
}

// Tries each shorter length of a good file, from 0 bytes up to one byte less than the whole, so a
// cut falls inside every kind of field.
TEST(QpfParameterFile, CutAtAnyByteFailsOrKeepsWholeRecords)
{
    CTemporaryFolder generated;
    ASSERT_TRUE(formatstest::Generate("qpf/generate_qpf.py", generated));
    const std::string whole = generated.ReadFile("short.qpf");
    SLoaded full(whole);
    ASSERT_EQ(full.loaded, 1);
    CObjectDictionary all;
    ASSERT_EQ(full.file.ReadObjectDictionary(nullptr, all, nullptr), 1);
    size_t loadedCuts = 0;
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        SLoaded qpf(whole.substr(0, cut));
        CObjectDictionary objects;
        // The result is ignored on purpose: after a failed load the read may fail too. What counts
        // is that any records it does deliver pass the checks below.
        qpf.file.ReadObjectDictionary(nullptr, objects, nullptr);
        if (qpf.loaded == 0)
        {
            EXPECT_EQ(FileErrorText(qpf.report), "Failed Loading Binary Format");
        }
        else
        {
            ++loadedCuts;
        }
        // The records kept are the first ones of the whole file, each whole.
        ASSERT_LT(objects.GetEntries().size(), all.GetEntries().size());
        // Comparing by position shows that the records kept are a prefix of the full list. Name
        // and value are both compared, so a record with a shortened value would be noticed.
        for (size_t k = 0; k < objects.GetEntries().size(); ++k)
        {
            const auto& kept = dynamic_cast<const CObjectEntry&>(*objects.GetEntries()[k]);
            const auto& original = dynamic_cast<const CObjectEntry&>(*all.GetEntries()[k]);
            EXPECT_EQ(kept.m_parameterName, original.m_parameterName);
            EXPECT_EQ(kept.m_value, original.m_value);
        }
    }
    // Only the cuts at the end of the header and between records load: one per record.
    EXPECT_EQ(loadedCuts, all.GetEntries().size());
}

TEST(QpfParameterFile, HeaderGivesFileInfoToolInfosAndCommissioning)
{
    // The date in the file names no time zone, so the zone is fixed to make the expected seconds
    // the same on any machine.
    CScopedTimeZone zone("UTC");
    CTemporaryFolder generated;
    ASSERT_TRUE(formatstest::Generate("qpf/generate_qpf.py", generated));
    SLoaded qpf(generated.ReadFile("short.qpf"));
    ASSERT_EQ(qpf.loaded, 1);
    CFileInfo info;
    ASSERT_EQ(qpf.file.ReadFileInfo(nullptr, info, nullptr), 1);
    EXPECT_EQ(info.Description, "Gains of axis 1");
    // 05.03.2024 14:07.
    EXPECT_EQ(info.CreationTime, 1709647620);
    // The header has one date and one author, and both serve for creation as well as modification.
    EXPECT_EQ(info.ModificationTime, 1709647620);
    EXPECT_EQ(info.CreatedBy, "J\xC3\xBCrgen \xCE\xA9mega");
    EXPECT_EQ(info.ModifiedBy, info.CreatedBy);
    CDeviceCommissioning commissioning;
    ASSERT_EQ(qpf.file.ReadDeviceCommissioning(nullptr, commissioning, nullptr), 1);
    EXPECT_EQ(commissioning.NodeID, 5);
    // The second text and the number are kept and reach nothing.
    EXPECT_EQ(qpf.file.GetHeader().secondText, "kept, not used");
    EXPECT_EQ(qpf.file.GetHeader().number, 0xDEADBEEFu);
    CToolInfos tools;
    qpf.file.ReadToolInfos(nullptr, tools, nullptr);
    // The second text contains the word "kept", so finding that word in any of these outputs would
    // show that it had leaked into them.
    for (const CStdStr* text : {&info.Description, &info.CreatedBy, &tools.ToolVersion, &commissioning.NodeName,
                                &commissioning.NetworkName})
    {
        EXPECT_EQ(text->find("kept"), std::string::npos);
    }
    // The base's comments: success with none.
    CComments comments;
    EXPECT_EQ(qpf.file.ReadComments(nullptr, comments, nullptr), 1);
    EXPECT_TRUE(comments.GetLines().empty());

    // A stopped job gets the description only; a date shorter than 16 characters fails after it.
    const std::atomic<int> stopped{0};
    // Marker texts are set beforehand, so a field that was skipped can be told from one that was
    // overwritten.
    CFileInfo partial;
    partial.CreatedBy = "untouched";
    EXPECT_EQ(qpf.file.ReadFileInfo(nullptr, partial, &stopped), 1);
    EXPECT_EQ(partial.Description, "Gains of axis 1");
    EXPECT_EQ(partial.CreatedBy, "untouched");
    // The bytes are an empty tool version, node ID 7 and a date of 0x0F = 15 characters, one short
    // of "05.03.2024 14:07". The load accepts this date; it is first parsed when the file info is
    // read.
    SLoaded shortDate(std::string("\x00\x07\x0F", 3) + "05.03.2024 14:0" + std::string(1 + 4 + 8 + 1, '\0') +
                      std::string("\x04" "Text", 5));
    ASSERT_EQ(shortDate.loaded, 1) << FileErrorText(shortDate.report);
    CFileInfo dated;
    dated.CreatedBy = "untouched";
    EXPECT_EQ(shortDate.file.ReadFileInfo(nullptr, dated, nullptr), 0);
    EXPECT_EQ(dated.Description, "Text");
    EXPECT_EQ(dated.CreatedBy, "untouched");
}

TEST(QpfParameterFile, StoppedJobsAndReadsBeforeALoad)
{
    CQpfParameterFile file;
    CObjectDictionary objects;
    // Without a load there is nothing to read, which is a failure and not an empty dictionary.
    EXPECT_EQ(file.ReadObjectDictionary(nullptr, objects, nullptr), 0);

    CTemporaryFolder generated;
    ASSERT_TRUE(formatstest::Generate("qpf/generate_qpf.py", generated));
    const std::atomic<int> stopped{0};
    SLoaded notRead(generated.ReadFile("short.qpf"), &stopped);
    // Stopping is not an error, so the load reports success though it has read nothing. The empty
    // header and the failing read below show that the file still counts as not loaded.
    EXPECT_EQ(notRead.loaded, 1);
    EXPECT_EQ(notRead.file.GetHeader().toolVersion, "");
    EXPECT_EQ(notRead.file.ReadObjectDictionary(nullptr, objects, nullptr), 0);

    SLoaded loaded(generated.ReadFile("short.qpf"));
    ASSERT_EQ(loaded.loaded, 1);
    // An entry left over from earlier use. Even a stopped read must empty the dictionary first, so
    // a caller never takes old entries for those of this file.
    CObjectEntry stale;
    stale.SetIndex(0x5FFF);
    objects.AddEntry(&stale);
    EXPECT_EQ(loaded.file.ReadObjectDictionary(nullptr, objects, &stopped), 0);
    EXPECT_TRUE(objects.GetEntries().empty());
    ASSERT_EQ(loaded.file.ReadObjectDictionary(nullptr, objects, nullptr), 1);
    EXPECT_EQ(objects.GetEntries().size(), 6u);
    EXPECT_EQ(objects.FindEntry(0x5FFF, 0), nullptr);
}
