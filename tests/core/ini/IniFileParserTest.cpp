/*
 * Tests the INI parser by loading text from memory or a file, changing or querying the model, and
 * saving it again. The fixture ties one parser to a replaceable memory stream, a recorder for the
 * error messages and a fixed time zone, so that Load and Saved form a round trip. The saved text
 * is the main evidence: it shows which input is kept, which is tidied up and where new sections
 * and lines land. Lookups carry state, since a search resumes at the last hit, so the order of
 * FindSection calls affects which duplicate is found. The later tests turn to damaged input, long
 * input and models that Save must refuse.
 */
#include "core/ini/IniFileParser.h"

#include "support/ScopedTimeZone.h"
#include "tests/core/platform/RecordingMessageService.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

namespace
{
using CSection = CIniFileParser::CSection;

// Loads a text with errors shown to a recording message service, in UTC.
class IniFileParser : public ::testing::Test
{
protected:
    // Puts the text into a fresh stream before parsing, so a test can call this many times. A load
    // replaces the model of the one before, including sections added by hand.
    bool Load(const std::string& text)
    {
        m_stream = CIniMemoryStream(text);
        return m_parser.Load(&m_stream);
    }

    // The output stream starts with content of its own, so anything that Save does not replace
    // shows up in the comparison. A refused Save fails the test here, and the caller still gets
    // the bytes.
    std::string Saved()
    {
        CIniMemoryStream output("stale content that Save must replace entirely");
        EXPECT_TRUE(m_parser.Save(&output));
        return output.GetBytes();
    }

    // Finds a section for the calling test. This also moves the parser's search position, so a
    // call can matter even when its result is dropped. A miss is recorded as a failure, and null
    // is returned.
    CSection* Section(const char* name)
    {
        CSection* section = nullptr;
        EXPECT_TRUE(m_parser.FindSection(name, &section)) << name;
        return section;
    }

    CRecordingMessageService m_messages;
    CIniMemoryStream m_stream;
    CIniFileParser m_parser;
    // Dates and times are converted in local time, so the expected texts and seconds hold just for
    // a fixed zone.
    const CScopedTimeZone m_zone{"UTC0"};
};
}

TEST_F(IniFileParser, WritesBackLineForLine)
{
    // The text is already in the form Save writes, so nothing may change: the brackets inside a
    // value stay, and so do the empty value and a comment that contains '=' and brackets.
    const std::string text = "; written by a tool\r\n"
                             "\r\n"
                             "[DeviceInfo]\r\n"
                             "VendorName=Zelto [main]\r\n"
                             ";Comment, no blank before[brackets]=kept\r\n"
                             "Empty=\r\n"
                             "\r\n"
                             "[Comments]\r\n"
                             "Lines=0\r\n";
    ASSERT_TRUE(Load(text));
    EXPECT_EQ(Saved(), text);
    EXPECT_TRUE(m_messages.GetShown().empty());

    const auto& elements = m_parser.GetElements();
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_TRUE(elements[0]->IsComment());
    EXPECT_EQ(elements[0]->GetText(), " written by a tool");
    EXPECT_TRUE(elements[1]->IsEmptyLine());
    EXPECT_TRUE(elements[2]->IsSection());
    // The blank line before [Comments] belongs to the section above it, as its fourth element.
    // That is why the top level has four elements and not five.
    const auto& lines = static_cast<CSection*>(elements[2].get())->GetElements();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[0]->IsLine());
    EXPECT_TRUE(lines[1]->IsComment());
    EXPECT_TRUE(lines[2]->IsLine());
    EXPECT_TRUE(lines[3]->IsEmptyLine());
    // Preset, so that an empty value is seen to be written and not merely left out.
    CStdStr value = "x";
    EXPECT_TRUE(m_parser.GetValue("deviceinfo", "EMPTY", &value));
    EXPECT_EQ(value, "");
}

TEST_F(IniFileParser, NormalisesBlanksValuesAndComments)
{
    ASSERT_TRUE(Load("key=before any section\n"
                     "[ S ]   trailing words\n"
                     "Key = Value  \t\n"
                     "Other=1 ; a comment after the value\n"
                     "Third=a=b\n"
                     "; a = b [x]  \n"
                     "Last=end"));
    // A key before the first section leaves just an empty line. Words after the closing bracket, a
    // comment behind a value and a second '=' with its text are dropped. Within a comment the
    // blanks before '=' and '[' and at the end are lost, and the last line gains the line end it
    // lacked.
    EXPECT_EQ(Saved(), "\r\n"
                       "[S]\r\n"
                       "Key=Value\r\n"
                       "Other=1\r\n"
                       "Third=a\r\n"
                       "; a= b[x]\r\n"
                       "Last=end\r\n");
    EXPECT_TRUE(m_messages.GetShown().empty());
    EXPECT_EQ(m_parser.GetLastError(), "");
}

TEST_F(IniFileParser, SetValueFormatsRoundTrip)
{
    // The comment is added to the parser, not to the section, so it stays behind the section even
    // though the section's lines are added later.
    CSection* info = m_parser.AddSection("FileInfo");
    m_parser.AddComment(" end");
    ASSERT_NE(info, nullptr);
    info->AddLine("FileName", "a.dcf", false);
    info->AddEmptyLine();
    // Lines added with the insert flag go right after the last key line, the others at the end.
    EXPECT_TRUE(m_parser.SetSectionValueUInt16(info, "Index", 255));
    // The first flag chooses hexadecimal with eight digits or plain decimal, the second whether
    // the line is inserted after the last key line. The 16-bit setter writes four hexadecimal
    // digits and the 8-bit one writes decimal.
    EXPECT_TRUE(m_parser.SetSectionValueUInt32(info, "Hex", 255, true, true));
    EXPECT_TRUE(m_parser.SetSectionValueUInt32(info, "Dec", 255, false, true));
    // 1268614800 is 01:00 on 15 March 2010 in UTC. The text keeps the day alone, and reading it
    // gives 01:00 of that day again, so another hour would not survive the round trip.
    EXPECT_TRUE(m_parser.SetSectionValueDate(info, "CreationDate", 1268614800));
    // 31613400 is 21:30 on 1 January 1971, that is 365 days plus 77400 seconds. The text holds
    // just the time of day, and the reader puts it back on that date.
    EXPECT_TRUE(m_parser.SetSectionValueTime(info, "CreationTime", 31613400));
    EXPECT_TRUE(m_parser.SetSectionValueUInt8(info, "FileVersion", 255, false));
    // The name is matched in any case, so this changes the line that exists and keeps its
    // spelling: the result is FileName=b.dcf and not a second line.
    EXPECT_TRUE(m_parser.SetSectionValueText(info, "filename", "b.dcf", false));
    EXPECT_FALSE(m_parser.SetSectionValueText(nullptr, "Key", "x", true));
    // A negative time is refused before a line is made, as no "Before" key appears in the saved
    // text.
    EXPECT_FALSE(m_parser.SetSectionValueDate(info, "Before", -1));

    const std::string saved = Saved();
    EXPECT_EQ(saved, "[FileInfo]\r\n"
                     "FileName=b.dcf\r\n"
                     "Index=0x00FF\r\n"
                     "Hex=0x000000FF\r\n"
                     "Dec=255\r\n"
                     "CreationDate=03-15-2010\r\n"
                     "CreationTime=09:30PM\r\n"
                     "\r\n"
                     "FileVersion=255\r\n"
                     "; end\r\n");

    ASSERT_TRUE(Load(saved));
    EXPECT_EQ(Saved(), saved);
    uint8_t version = 0;
    uint16_t index = 0;
    uint32_t hex = 0;
    uint32_t dec = 0;
    int64_t date = 0;
    int64_t time = 0;
    // The readers take both notations: 0x00FF, 0x000000FF and 255 all come back as 255.
    EXPECT_TRUE(m_parser.GetValueUInt8("FileInfo", "FileVersion", &version));
    EXPECT_TRUE(m_parser.GetValueUInt16("FileInfo", "Index", &index));
    EXPECT_TRUE(m_parser.GetValueUInt32("FileInfo", "Hex", &hex));
    EXPECT_TRUE(m_parser.GetSectionValueUInt32(Section("FileInfo"), "Dec", &dec));
    EXPECT_TRUE(m_parser.GetValueDate("FileInfo", "CreationDate", &date));
    EXPECT_TRUE(m_parser.GetValueTime("FileInfo", "CreationTime", &time));
    EXPECT_EQ(version, 255);
    EXPECT_EQ(index, 255);
    EXPECT_EQ(hex, 255u);
    EXPECT_EQ(dec, 255u);
    EXPECT_EQ(date, 1268614800);
    EXPECT_EQ(time, 31613400);

    // A missing key or a value the conversion refuses.
    EXPECT_FALSE(m_parser.GetValueUInt8("FileInfo", "Missing", &version));
    EXPECT_FALSE(m_parser.GetValueUInt8("Missing", "FileVersion", &version));
    EXPECT_FALSE(m_parser.GetValueUInt16("FileInfo", "FileName", &index));
    // "b.dcf" is no date. The refused conversion must leave the earlier date in the output, which
    // the next check confirms.
    EXPECT_FALSE(m_parser.GetValueDate("FileInfo", "FileName", &date));
    EXPECT_EQ(date, 1268614800);
}

TEST_F(IniFileParser, SyntaxErrorsAreReportedWithLineAndColumn)
{
    struct SCase
    {
        const char* text;
        bool ok;
        // Every message shown, the last one being the last error.
        std::vector<std::string> messages;
    };
    // Columns count from 1 and name the offending character: in "Key=[x]" the bracket is the
    // fifth. An end of file is an error after "Key=" or "[S]", but fine after a value. Some errors
    // are survivable: a stray ']' or a carriage return on a blank line is shown, yet the load
    // succeeds. A leading '=' produces two messages, first the symbol and then the line end at
    // column 6.
    const SCase cases[] = {
        {"[S]\r\nKey=", false, {"End of file detected. (Line 2/Column 5)"}},
        {"[S]\r\nKey=\r\n", true, {}},
        {"[S]", false, {"End of file detected. (Line 1/Column 4)"}},
        {"[S]\r\nKey=Value", true, {}},
        {"[S]\r\nKey=[x]\r\n", false, {"Bad Symbol detected. (Line 2/Column 5): '['"}},
        {"[S]\r\nKey=;x\r\n", false, {"Bad Symbol detected. (Line 2/Column 5): ';'"}},
        {"[S]\r\n]\r\nA=1\r\n", true, {"Bad Symbol detected. (Line 2/Column 1): ']'"}},
        {"[S]\r\n=word\r\n",
         false,
         {"Bad Symbol detected. (Line 2/Column 1): '='", "New Line detected. (Line 2/Column 6)"}},
        {"[S]\r\nA\rB=1\r\n", false, {"CarriageReturn detected. (Line 2/Column 2)"}},
        {"[S]\r\n  \rA=1\r\n", true, {"CarriageReturn detected. (Line 2/Column 3)"}},
        {"[\r\n", false, {"New Line detected. (Line 1/Column 2)"}},
        {"[S\r\n", false, {"New Line detected. (Line 1/Column 3)"}},
        {"[S]\r\n\r\n[=]\r\n", false, {"Bad Symbol detected. (Line 3/Column 2): '='"}},
        {"[S]\r\nKey Word Value\r\n", false, {"New Line detected. (Line 2/Column 15)"}},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.text);
        // A recorder made for each case before Load receives that case's messages, so none are
        // carried over from the one before.
        CRecordingMessageService kit;
        EXPECT_EQ(Load(testCase.text), testCase.ok);
        const auto shown = kit.GetShown();
        // Must stop the test on a mismatch, because the loop below indexes the expected messages
        // by the number shown.
        ASSERT_EQ(shown.size(), testCase.messages.size());
        for (size_t i = 0; i < shown.size(); ++i)
        {
            EXPECT_EQ(shown[i].mainText, testCase.messages[i]);
            EXPECT_EQ(shown[i].kind, 0);
        }
        // The last error is kept even when the load succeeds, as with the stray ']', so a text
        // here does not mean that Load returned false.
        EXPECT_EQ(m_parser.GetLastError(), testCase.messages.empty() ? "" : testCase.messages.back());
    }

    // The model keeps what was read before the error; without show-errors only the text is kept.
    CRecordingMessageService kit;
    m_parser.SetShowErrors(false);
    EXPECT_FALSE(Load("[A]\r\nK=1\r\n[B]\r\nKey=[x]\r\n"));
    EXPECT_TRUE(kit.GetShown().empty());
    EXPECT_EQ(m_parser.GetLastError(), "Bad Symbol detected. (Line 4/Column 5): '['");
    CStdStr value;
    EXPECT_TRUE(m_parser.GetValue("A", "K", &value));
    EXPECT_EQ(value, "1");
    // Section B is in the model although its first key failed. FindSection also accepts null when
    // just the existence matters.
    EXPECT_TRUE(m_parser.FindSection("B", nullptr));
    // A later successful load clears the error.
    EXPECT_TRUE(Load("[A]\r\n"));
    EXPECT_EQ(m_parser.GetLastError(), "");
}

TEST_F(IniFileParser, LookupsIgnoreCaseAndResumeAtTheLastHit)
{
    ASSERT_TRUE(Load("[DeviceInfo]\r\nVendorName=Zelto\r\nvendorname=second\r\n[B]\r\n[deviceinfo]\r\nX=1\r\n"));
    CSection* first = Section("DEVICEINFO");
    EXPECT_EQ(first->GetName(), "DeviceInfo");
    // The search starts at the last hit, so after B the duplicate that follows it is found.
    Section("b");
    // The search goes on from B to the third section and stops there, so the duplicate is returned
    // and not the first. Asking again gives the same one, because the last hit itself is looked at
    // first.
    CSection* second = Section("DeviceInfo");
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetName(), "deviceinfo");
    EXPECT_EQ(Section("DEVICEINFO"), second);
    // A miss leaves the caller's pointer as it was, so it still refers to the duplicate.
    EXPECT_FALSE(m_parser.FindSection("Missing", &second));
    EXPECT_EQ(second->GetName(), "deviceinfo");

    CStdStr value;
    EXPECT_TRUE(m_parser.GetSectionValue(first, "VENDORNAME", &value));
    EXPECT_EQ(value, "Zelto");
    // The key search resumes in the same way, starting with the last hit, so the repeated query
    // does not slip on to the "vendorname" line that follows.
    EXPECT_TRUE(m_parser.GetSectionValue(first, "VendorName", &value));
    EXPECT_EQ(value, "Zelto");
    EXPECT_FALSE(m_parser.GetSectionValue(nullptr, "VendorName", &value));

    // The old content must vanish, since the list is replaced and not extended.
    std::vector<CStdStr> names{"stale"};
    EXPECT_TRUE(m_parser.GetSectionNames("", &names));
    EXPECT_EQ(names, (std::vector<CStdStr>{"DeviceInfo", "B", "deviceinfo"}));
    EXPECT_TRUE(m_parser.GetSectionNames("DEVICE", &names));
    EXPECT_EQ(names, (std::vector<CStdStr>{"DeviceInfo", "deviceinfo"}));
    EXPECT_FALSE(m_parser.GetSectionNames("", nullptr));
}

TEST_F(IniFileParser, SectionsAreInsertedAfterTheirNamedSection)
{
    CSection* a = m_parser.AddSection("A");
    m_parser.AddSection("B");
    m_parser.InsertSection("AfterA", a);
    m_parser.AddSectionAfter("AfterB", "b");
    // An unknown name puts the section at the front, and so does a null section in the next call.
    // That call comes later, so VeryFirst ends up before First.
    m_parser.AddSectionAfter("First", "Missing");
    m_parser.InsertSection("VeryFirst", nullptr);
    // A section that is not in this parser is refused: the result is null and nothing is inserted,
    // unlike the fallback for an unknown name.
    CSection stranger("Unknown");
    EXPECT_EQ(m_parser.InsertSection("Never", &stranger), nullptr);
    std::vector<CStdStr> names;
    m_parser.GetSectionNames("", &names);
    EXPECT_EQ(names, (std::vector<CStdStr>{"VeryFirst", "First", "A", "AfterA", "B", "AfterB"}));
    m_parser.RemoveAll();
    EXPECT_TRUE(m_parser.GetElements().empty());
    EXPECT_FALSE(m_parser.FindSection("A", nullptr));
}

TEST_F(IniFileParser, SectionsAreInsertedBeforeAndRemovedByIdentity)
{
    // Two sections of one name: the operations act on the very section given, not on the first
    // section of its name.
    ASSERT_TRUE(Load("[A]\r\n[Twin]\r\nk=1\r\n[Twin]\r\nk=2\r\n"));
    const auto& elements = m_parser.GetElements();
    // The elements are held by pointer, so this one stays valid when the insertions below shift
    // the list. Index 2 is the second Twin, the one with k=2.
    auto* second = static_cast<CSection*>(elements[2].get());
    ASSERT_NE(m_parser.InsertSectionBefore("BeforeSecond", second), nullptr);
    // Here null means the end of the file, whereas InsertSection takes it as the front.
    ASSERT_NE(m_parser.InsertSectionBefore("Last", nullptr), nullptr);
    EXPECT_TRUE(m_parser.RemoveSection(second));
    EXPECT_FALSE(m_parser.RemoveSection(nullptr));
    // Shares its name with a section in the model but is another object, so both calls must refuse
    // it.
    CSection stranger("Twin");
    EXPECT_EQ(m_parser.InsertSectionBefore("Never", &stranger), nullptr);
    EXPECT_FALSE(m_parser.RemoveSection(&stranger));
    EXPECT_EQ(Saved(), "[A]\r\n[Twin]\r\nk=1\r\n[BeforeSecond]\r\n[Last]\r\n");
}

TEST_F(IniFileParser, ReadsAcrossBufferRefillsAndFiles)
{
    // The header of 11 bytes puts a carriage return on the last byte of the first buffer and its
    // line feed on the first byte of the next.
    std::string text = "[Section]\r\n";
    // Each line is 10 bytes and the header 11, so the carriage returns lie at offsets 19, 29, 39
    // and so on. One of them falls on the last byte of a buffer when the buffer size is a multiple
    // of ten.
    for (int i = 0; text.size() < 3 * CIniFileParser::kBufferSize; ++i)
    {
        char line[16];
        std::snprintf(line, sizeof(line), "K%05d=V\r\n", i);
        text += line;
    }
    // Guards the setup itself: with a buffer size that no longer splits a line end, the test would
    // pass without trying the case it is for.
    ASSERT_EQ(text.substr(CIniFileParser::kBufferSize - 1, 2), "\r\n");
    ASSERT_TRUE(Load(text));
    EXPECT_EQ(Saved(), text);
    CStdStr value;
    EXPECT_TRUE(m_parser.GetValue("Section", "K00998", &value));
    EXPECT_EQ(value, "V");

    // mkstemp writes the chosen name into this array, so it cannot be a constant. The descriptor
    // is closed because the streams open the file by its path.
    char path[] = "/tmp/IniFileParserTest-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    {
        CIniFileStream file;
        ASSERT_TRUE(file.Open(path, true));
        // The old content has 39 bytes and the new 12, five for "[A]" and seven for "Key=1" with
        // their line ends. A length of 12 therefore proves that Save cut off the rest.
        const std::string old = "old content that is longer than the new";
        ASSERT_TRUE(file.Write(old.data(), static_cast<uint32_t>(old.size())));
        ASSERT_TRUE(Load("[A]\r\nKey=1\r\n"));
        ASSERT_TRUE(m_parser.Save(&file));
        EXPECT_EQ(file.GetLength(), 12u);
    }
    {
        // The first stream has gone out of scope by now, and a new parser is used, so the value
        // can come from the file alone.
        CIniFileStream file;
        ASSERT_TRUE(file.Open(path, false));
        CIniFileParser parser;
        ASSERT_TRUE(parser.Load(&file));
        EXPECT_TRUE(parser.GetValue("a", "key", &value));
        EXPECT_EQ(value, "1");
    }
    unlink(path);
}

TEST_F(IniFileParser, MalformedInputStaysWithinBounds)
{
    const std::string longValue(100000, 'x');
    ASSERT_TRUE(Load("[S]\r\nKey=" + longValue + "\r\n"));
    CStdStr value;
    EXPECT_TRUE(m_parser.GetValue("S", "Key", &value));
    EXPECT_EQ(value, longValue);

    // Text before the first section is skipped however long it is, and the section after it is
    // still found.
    ASSERT_TRUE(Load(std::string(100000, 'y') + "\r\n[S]\r\nA=1\r\n"));
    EXPECT_TRUE(m_parser.GetValue("S", "A", &value));

    ASSERT_FALSE(Load("[" + std::string(100000, 'z')));
    // The bracket is column 1 and the letters fill columns 2 to 100001, so the end of the file is
    // at 100002.
    EXPECT_EQ(m_parser.GetLastError(), "End of file detected. (Line 1/Column 100002)");

    EXPECT_FALSE(m_parser.Load(nullptr));
    EXPECT_FALSE(m_parser.Save(nullptr));

    // Random bytes, NULs included, end in success or a reported error, never a crash.
    m_parser.SetShowErrors(false);
    // A fixed seed gives the same bytes on each run, so a failing round can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round)
    {
        std::string bytes(static_cast<size_t>(random() % 400), '\0');
        for (char& byte : bytes)
        {
            static const char kAlphabet[] = "[]=;\r\n \tab\0\xff";
            // The size of the array is used because the alphabet has a NUL inside, where a string
            // length would stop. Subtracting 1 drops the closing NUL, which leaves twelve
            // characters.
            byte = kAlphabet[random() % (sizeof(kAlphabet) - 1)];
        }
        if (!Load(bytes))
        {
            EXPECT_FALSE(m_parser.GetLastError().empty());
        }
        // Runs after failed loads too, so whatever was read before an error must also be fit for
        // saving.
        Saved();
    }
}

TEST_F(IniFileParser, FormFeedsAndVerticalTabsAreBlanksLikeTabs)
{
    // The third line holds blanks alone and becomes an empty line of the section, so there is one
    // top-level element and the saved text ends with a blank line.
    ASSERT_TRUE(Load("[\vName\f]\r\n\fKey\v=\fv\f\r\n\v\f\r\n"));
    const auto& elements = m_parser.GetElements();
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0]->GetText(), "Name");
    CStdStr value;
    EXPECT_TRUE(m_parser.GetValue("Name", "Key", &value));
    EXPECT_EQ(value, "v");
    EXPECT_EQ(Saved(), "[Name]\r\nKey=v\r\n\r\n");
    // A name of blanks only is no name.
    EXPECT_FALSE(Load("[\f]\r\n"));
    EXPECT_FALSE(Load("[Name]\r\n\f=v\r\n"));
}

TEST_F(IniFileParser, SaveWritesOnlyWhatLoadsBackAsItIs)
{
    struct SCase
    {
        const char* section;
        const char* key;
        const char* value;
        bool written;
    };
    // A refused entry would not come back as it was: "Key " would lose its blank, "v=w" would be
    // cut to "v", and "[v" would be a syntax error. A bracket further inside a value is harmless,
    // and an empty value is fine because its line end is written.
    const SCase cases[] = {
        {"S", "Key", "a [b] c", true},
        {"S", "Key", "", true},
        {"", "Key", "v", false},
        {"\f", "Key", "v", false},
        {" S", "Key", "v", false},
        {"S]", "Key", "v", false},
        {"S", "", "v", false},
        {"S", "\v", "v", false},
        {"S", "K=y", "v", false},
        {"S", "K;y", "v", false},
        {"S", "K[y", "v", false},
        {"S", "Key ", "v", false},
        {"S", "Key", "[v", false},
        {"S", "Key", "v;w", false},
        {"S", "Key", "v=w", false},
        {"S", "Key", "v\r\nw", false},
        {"S", "Key", "v\t", false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.section) + "|" + c.key + "|" + c.value);
        CIniFileParser parser;
        parser.SetShowErrors(false);
        // The result is not checked here, as the test expects the refusal from Save, whose answer
        // must match the table.
        parser.SetSectionValueText(parser.AddSection(c.section), c.key, c.value, false);
        CIniMemoryStream output;
        ASSERT_EQ(parser.Save(&output), c.written);
        if (!c.written)
        {
            continue;
        }
        // A second parser does the reading, so the value has to have passed through the written
        // bytes. The stream needs no rewinding between Save and Load.
        CIniFileParser reread;
        reread.SetShowErrors(false);
        ASSERT_TRUE(reread.Load(&output));
        CStdStr value;
        EXPECT_TRUE(reread.GetValue(c.section, c.key, &value));
        EXPECT_EQ(value, c.value);
    }
    CIniFileParser parser;
    // The part after the break would no longer be a comment when loaded, so Save has to refuse it
    // just as it refuses a value with a line break.
    parser.AddComment("one\nline");
    CIniMemoryStream output;
    EXPECT_FALSE(parser.Save(&output));
}
