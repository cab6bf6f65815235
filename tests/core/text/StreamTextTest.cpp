/*
 * Feeds raw bytes to ReadStreamText and checks the UTF-8 text it stores. A leading byte order mark
 * picks the encoding and is dropped; without one the encoding given by the caller applies.
 * Decoding ends at the first zero unit, and unpaired surrogates become U+FFFD. Utf16ToUtf8 is also
 * checked alone, where a zero unit inside the view is kept.
 */
#include "core/text/StreamText.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct SStreamCase
{
    const char* what;
    std::vector<uint8_t> bytes;
    // Passed as the caller's encoding. The first three cases give one that contradicts their mark,
    // so a wrong precedence would show.
    EStreamEncoding unmarked;
    std::string expected;
};

TEST(StreamText, DecodesByMarkElseByTheDeclaredEncoding)
{
    constexpr auto le = EStreamEncoding::Utf16LittleEndian;
    constexpr auto be = EStreamEncoding::Utf16BigEndian;
    constexpr auto utf8 = EStreamEncoding::Utf8;
    // The surrogate pair case reads D83D DE00, which is 0x10000 + (0x3D << 10) + 0x200 = U+1F600,
    // four bytes in UTF-8. In the last case the two bytes form the unit BBEF, which is written as
    // EB AF AF.
    const SStreamCase cases[] = {
        {"FF FE is little-endian and not text", {0xFF, 0xFE, 'h', 0, 'i', 0}, utf8, "hi"},
        {"FE FF is big-endian", {0xFE, 0xFF, 0, 'h', 0, 'i'}, le, "hi"},
        {"EF BB BF is UTF-8", {0xEF, 0xBB, 0xBF, 'h', 0xC3, 0xA9}, le, "h\xC3\xA9"},
        {"unmarked little-endian", {'h', 0, 0xE9, 0}, le, "h\xC3\xA9"},
        {"unmarked big-endian", {0x20, 0xAC}, be, "\xE2\x82\xAC"},
        {"unmarked UTF-8", {'a', 'b'}, utf8, "ab"},
        {"a mark alone is an empty text", {0xFF, 0xFE}, utf8, ""},
        {"UTF-16 ends at its first zero unit", {0xFF, 0xFE, 'a', 0, 0, 0, 'b', 0}, le, "a"},
        {"a zero byte inside a unit is no end", {0xFF, 0xFE, 0, 1, 'b', 0}, le, "\xC4\x80" "b"},
        {"UTF-8 ends at its first zero", {0xEF, 0xBB, 0xBF, 'a', 0, 'b'}, le, "a"},
        {"an odd last byte is no unit", {0xFF, 0xFE, 'a', 0, 'b'}, le, "a"},
        {"surrogate pair", {0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}, le, "\xF0\x9F\x98\x80"},
        {"lone high surrogate", {0xFF, 0xFE, 0x00, 0xD8, 'a', 0}, le, "\xEF\xBF\xBD" "a"},
        {"high surrogate at the end", {0xFF, 0xFE, 'a', 0, 0xFF, 0xDB}, le, "a\xEF\xBF\xBD"},
        {"lone low surrogate", {0xFF, 0xFE, 0x00, 0xDC, 0x00, 0xDC}, le, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"EF BB alone is no mark", {0xEF, 0xBB}, le, "\xEB\xAF\xAF"},
    };
    for (const SStreamCase& streamCase : cases)
    {
        // The old content must be replaced even when a mark is followed by nothing; only a stream
        // of zero bytes leaves it alone, as the next test shows.
        CStdStr output = "previous";
        ReadStreamText(streamCase.bytes.data(), streamCase.bytes.size(), &output, streamCase.unmarked);
        EXPECT_EQ(output, streamCase.expected) << streamCase.what;
    }
}

TEST(StreamText, EmptyStreamLeavesTheOutput)
{
    CStdStr output = "previous";
    ReadStreamText(nullptr, 0, &output);
    EXPECT_EQ(output, "previous");
}

TEST(StreamText, Utf16ToUtf8AtTheEncodingBoundaries)
{
    // These are the last and first code points of each UTF-8 length: one byte up to 7F, two up to
    // 7FF, three up to FFFF, then four.
    EXPECT_EQ(Utf16ToUtf8(u"\u007F\u0080\u07FF\u0800\uFFFF"), "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF");
    EXPECT_EQ(Utf16ToUtf8(u"\U00010000\U0010FFFF"), "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
    EXPECT_EQ(Utf16ToUtf8(std::u16string_view(u"a\0b", 3)), std::string("a\0b", 3));
}
}
