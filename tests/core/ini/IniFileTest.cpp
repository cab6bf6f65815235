#include "core/ini/IniFile.h"

#include "support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const char* const kSummary = "[Header]\r\n"
                             "Date=24.12.2023 18:05\r\n"
                             "Id=0x2100\r\n"
                             "Spaced = 1\r\n"
                             "Formula=a=b\r\n"
                             "Bad=0x12345\r\n"
                             "[Version]\r\n"
                             "Software=0x0123\r\n"
                             "Hardware\r\n";

class IniFile : public ::testing::Test
{
protected:
    void Attach(const std::string& text)
    {
        m_stream = CIniMemoryStream(text);
        m_reader.Attach(&m_stream);
    }

    std::string Text(const char* section, const char* key)
    {
        CStdStr value = "<none>";
        m_reader.GetValueText(section, key, &value);
        return value;
    }

    CIniMemoryStream m_stream;
    CIniFile m_reader;
};
}

TEST_F(IniFile, LookupsWrapAroundTheStream)
{
    Attach(kSummary);
    // Header starts at the very first byte: the scan wraps around to it.
    EXPECT_EQ(Text("Header", "Id"), "0x2100");
    EXPECT_EQ(Text("Version", "Software"), "0x0123");
    EXPECT_EQ(Text("Header", "Date"), "24.12.2023 18:05");
    EXPECT_EQ(Text("Version", "Hardware"), "");
    EXPECT_EQ(Text("Header", "Formula"), "a=b");
    // A key of a later section is not found in an earlier one; the stream is left before the
    // header, so the next lookup still finds its section.
    EXPECT_EQ(Text("Header", "Software"), "<none>");
    EXPECT_EQ(m_stream.GetPosition(), 0u);
    EXPECT_EQ(Text("Version", "Software"), "0x0123");
    EXPECT_EQ(m_stream.GetPosition(), 81u);

    uint16_t word = 0;
    EXPECT_TRUE(m_reader.GetValueHexUInt16("Version", "Software", &word));
    EXPECT_EQ(word, 0x0123);
    EXPECT_FALSE(m_reader.GetValueHexUInt16("Header", "Bad", &word));
    EXPECT_FALSE(m_reader.GetValueHexUInt16("Header", "Date", &word));
    EXPECT_EQ(word, 0x0123);

    const CScopedTimeZone zone("UTC0");
    int64_t time = 0;
    EXPECT_TRUE(m_reader.GetValueTime("Header", "Date", &time));
    EXPECT_EQ(time, 1703441100);
    EXPECT_FALSE(m_reader.GetValueTime("Header", "Id", &time));
}

TEST_F(IniFile, NamesAndKeysMatchExactly)
{
    Attach(kSummary);
    EXPECT_EQ(Text("Header", "Spaced"), "<none>");
    EXPECT_EQ(Text("Header", "Spaced "), " 1");
    EXPECT_EQ(Text("header", "Id"), "<none>");
    EXPECT_EQ(Text("Header", "id"), "<none>");
    EXPECT_EQ(Text("Head", "Id"), "<none>");
    EXPECT_EQ(Text("Missing", "Id"), "<none>");

    Attach("[version]\r\nSoftware=1\r\n[Version]\r\nSoftware=2\r\n");
    EXPECT_EQ(Text("Version", "Software"), "2");
    EXPECT_EQ(Text("version", "Software"), "1");
}

TEST_F(IniFile, DuplicateSectionsAreFoundFromThePreviousLookupOn)
{
    Attach("[A]\r\nK=1\r\n[B]\r\nK=b\r\n[A]\r\nK=2\r\n");
    // The scan begins one byte after the current position, so from the start the second A comes
    // first; the first is reached by wrapping around from behind the second.
    EXPECT_EQ(Text("A", "K"), "2");
    EXPECT_EQ(Text("A", "K"), "2");
    EXPECT_EQ(Text("B", "K"), "b");
    EXPECT_EQ(Text("A", "K"), "2");
    ASSERT_TRUE(m_stream.Seek(25, CIniStream::ESeekOrigin::Begin));
    EXPECT_EQ(Text("A", "K"), "1");
    // A section at the first byte leaves the stream at 0, from where the scan starts behind it.
    EXPECT_EQ(Text("A", "K"), "2");

    uint64_t start = 0;
    uint64_t end = 0;
    ASSERT_TRUE(m_stream.Seek(0, CIniStream::ESeekOrigin::Begin));
    ASSERT_TRUE(m_reader.FindSectionStart("B", &start));
    EXPECT_EQ(start, 10u);
    ASSERT_TRUE(m_reader.FindSectionEnd(start, &end));
    EXPECT_EQ(end, 19u);
    ASSERT_TRUE(m_reader.FindSectionEnd(20, &end));
    EXPECT_EQ(end, m_stream.GetLength() - 1);
    EXPECT_EQ(m_stream.GetPosition(), end);
}

TEST_F(IniFile, MalformedTextsFindNothing)
{
    CIniFile detached;
    CStdStr value;
    EXPECT_FALSE(detached.GetValueText("Header", "Id", &value));

    const struct
    {
        std::string text;
        const char* section;
        const char* key;
    } refused[] = {
        {"", "Header", "Id"},
        {"Id=1\r\n", "Header", "Id"},
        {"[Header]\nId=1\nOther=2\n", "Header", "Id"},
        {"[Header]\r\nX=1\rId=2\r\n", "Header", "Id"},
        {"[Header]\r\nX=1\r\n[Next]\r\nId=2\r\n", "Header", "Id"},
        {"[Header]\r\n", "Header", "Id"},
        {"[Header", "Header", "Id"},
        {"[Head\rer]\r\nId=1\r\n", "Head", "Id"},
        // A carriage return ends a line only with its line feed, and never belongs to a name.
        {"[Header]\r\nId=1\rX\r\n", "Header", "Id"},
        {"[Header]\r\nId=1\r", "Header", "Id"},
        {"[Ver\rsion]\r\nKey=1\r\n", "Ver\rsion", "Key"},
        {"[" + std::string(100000, 'h') + "]\r\nId=1\r\n", "Header", "Id"},
    };
    for (const auto& testCase : refused)
    {
        SCOPED_TRACE(testCase.text.substr(0, 40));
        Attach(testCase.text);
        EXPECT_EQ(Text(testCase.section, testCase.key), "<none>");
    }

    // A line of 100 KB is read within the stream's bounds; the last line needs no line end.
    const std::string longValue(100000, 'v');
    Attach("[" + std::string(100000, 'h') + "]\r\nId=1\r\n[Header]\r\nLong=" + longValue);
    EXPECT_EQ(Text("Header", "Long"), longValue);
    EXPECT_EQ(Text(std::string(100000, 'h').c_str(), "Id"), "1");
}
