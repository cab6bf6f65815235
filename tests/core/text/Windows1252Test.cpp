/*
 * Checks the conversions between Windows-1252 and UTF-8 in both directions, along with the test
 * for well-formed UTF-8. Going to UTF-8, each byte from 1 to 255 gives well-formed output. Going
 * back, what the code page lacks becomes '?' and is counted through an optional pointer.
 */
#include "core/text/Utf8.h"
#include "core/text/Windows1252.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(Windows1252, EveryByteReadsAsItsCharacterAndWritesBack)
{
    std::string all;
    for (int byte = 1; byte < 256; ++byte)
    {
        all.push_back(static_cast<char>(byte));
    }
    const CStdStr utf8 = Windows1252ToUtf8(all);
    EXPECT_TRUE(IsWellFormedUtf8(utf8));
    size_t replaced = 0;
    const std::string back = Utf8ToWindows1252(utf8, &replaced);
    // The five bytes without a character come back as '?': the code page cannot write them.
    std::string expected = all;
    for (const unsigned char undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
    {
        // The bytes start at 1, so byte value v sits at index v - 1.
        expected[undefined - 1] = '?';
    }
    EXPECT_EQ(back, expected);
    EXPECT_EQ(replaced, 5U);
    EXPECT_EQ(Windows1252ToUtf8("\x80\xB0\x9F"), "\xE2\x82\xAC\xC2\xB0\xC5\xB8");
}

TEST(Windows1252, WhatTheCodePageLacksBecomesAQuestionMark)
{
    struct SCase
    {
        const char* utf8;
        const char* bytes;
        size_t replaced;
    };
    // A well-formed character counts once however many bytes it has, while malformed input counts
    // per byte. C0 AF is an overlong form and ED A0 80 encodes a surrogate, so neither is accepted
    // as a sequence.
    const SCase cases[] = {
        {"plain", "plain", 0},
        {"\xE2\x9C\x93 tick", "? tick", 1},
        {"\xF0\x9F\x98\x80", "?", 1},
        // Bytes that are no well-formed sequence: each on its own.
        {"a\xC3", "a?", 1},
        {"\xC0\xAF", "??", 2},
        {"\xED\xA0\x80", "???", 3},
    };
    for (const SCase& text : cases)
    {
        size_t replaced = 0;
        EXPECT_EQ(Utf8ToWindows1252(text.utf8, &replaced), text.bytes) << text.utf8;
        EXPECT_EQ(replaced, text.replaced) << text.utf8;
    }
    EXPECT_EQ(Utf8ToWindows1252(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Windows1252, WellFormedUtf8IsToldApart)
{
    EXPECT_TRUE(IsWellFormedUtf8(""));
    EXPECT_TRUE(IsWellFormedUtf8("Gr\xC3\xB6\xC3\x9F" "e \xF0\x9F\x98\x80"));
    // B0 is a continuation byte with no lead byte before it. The next text breaks off after two of
    // three bytes, and the last would be U+110000, just above the Unicode limit.
    EXPECT_FALSE(IsWellFormedUtf8("90\xB0"));
    EXPECT_FALSE(IsWellFormedUtf8("\xE2\x82"));
    EXPECT_FALSE(IsWellFormedUtf8("\xF4\x90\x80\x80"));
}
} // namespace
