/*
 * Exercises the byte string CStdStr and the free functions that work with it: construction,
 * formatting, assignment from UTF-16, comparison, cutting and trimming. The tests build their own
 * strings and share no state, so they can run in any order. Out-of-range counts, null pointers and
 * wide texts that do not fit lead to clipped or empty results here. Two orderings are pinned down:
 * CompareNoCase, which folds letters, and CStdStrLess, which goes by the raw bytes.
 */
#include "core/text/StdStr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

TEST(StdStr, ConstructsFromStringIdsAndTexts)
{
    // The pointer's value is the bare number 7432, not an address of characters, so the
    // constructor must not read through it. It gives an empty text, as the unsigned 7432 below
    // does, while the characters "7432" are kept as text.
    EXPECT_EQ(CStdStr(reinterpret_cast<const char*>(uintptr_t{7432})), "");
    EXPECT_EQ(CStdStr("7432"), "7432");
    EXPECT_EQ(CStdStr(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(CStdStr(7432u), "");
}

TEST(StdStr, FormatKeepsUpTo43008Characters)
{
    CStdStr text;
    EXPECT_EQ(text.Format("%s", std::string(2048, 'x').c_str()).size(), 2048u);
    EXPECT_EQ(text.Format("%s", std::string(3000, 'y').c_str()), std::string(3000, 'y'));
    const std::string huge(50000, 'z');
    // Longer output is cut silently: of the 50000 characters the last 6992 are lost.
    EXPECT_EQ(text.Format("%s", huge.c_str()), huge.substr(0, 43008));
}

TEST(StdStr, FormatUnderstandsThe64BitLengthModifier)
{
    CStdStr text;
    // I64 is the length modifier of Microsoft's printf family. Flags, widths and precisions still
    // apply around it, so %5I64d pads 42 with three blanks.
    EXPECT_EQ(text.Format("%I64i|%I64u|0x%.16I64X|%5I64d", int64_t{-5000000000}, uint64_t{18446744073709551615u},
                          uint64_t{0x1234ABCD5678EF01}, int64_t{42}),
              "-5000000000|18446744073709551615|0x1234ABCD5678EF01|   42");
    EXPECT_EQ(text.Format("100%% %s", "done"), "100% done");
}

TEST(StdStr, FormatWithStringStopsAtTheValuesFirstNul)
{
    CStdStr destination("old");
    // The explicit length 5 is needed to get "cd" into the value, since a bare literal would
    // already end at the NUL.
    FormatWithString(destination, "File '%s' is missing.", CStdStr(std::string("ab\0cd", 5)));
    EXPECT_EQ(destination, "File 'ab' is missing.");
}

TEST(StdStr, AssignFromWideStringTakesOnlyLatin1Texts)
{
    CStdStr destination("a longer previous content");
    AssignFromWideString(destination, u"Ethernet 2");
    EXPECT_EQ(destination, "Ethernet 2");
    AssignFromWideString(destination, u"Caf\u00e9s");
    EXPECT_EQ(destination, "Caf\xe9s");
    // U+20AC is above 0xFF, and a single such character empties the whole result; the "12" before
    // it is not kept.
    AssignFromWideString(destination, u"12\u20ac");
    EXPECT_EQ(destination, "");
    // Filled again so that the empty result below can only come from the call itself.
    destination = "x";
    AssignFromWideString(destination, nullptr);
    EXPECT_EQ(destination, "");
    destination = "x";
    AssignFromWideString(destination, u"");
    EXPECT_EQ(destination, "");
}

TEST(StdStr, CompareNoCaseLowerCasesBothSides)
{
    struct Case
    {
        const char* first;
        const char* second;
        int sign;
    };
    // Folding goes to lower case, which decides where the signs between the two alphabets sort:
    // '_' (0x5F) comes before 'A' folded to 0x61, but would come after 0x41. "\x80" sorts before
    // "a", so high bytes count as negative here, -128 against 97.
    const Case cases[] = {
        {"RS232", "rs232", 0}, {"USB", "USB1", -1}, {"_", "A", -1}, {"b", "A", 1}, {"\x80", "a", -1},
        // Only the letters 'A' to 'Z' fold: neither the signs 32 apart nor bytes above 127.
        {"@", "`", -1}, {"[", "{", -1}, {"NodeId", "NODEID", 0}, {"Z", "z", 0}, {"\xC4", "\xE4", -1},
    };
    for (const auto& c : cases)
    {
        const int result = CStdStr(c.first).CompareNoCase(c.second);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.first << " vs " << c.second;
        EXPECT_EQ(StringCompareNoCase(c.first, c.second), result);
    }
    EXPECT_EQ(CStdStr("a").CompareNoCase("B"), -1);
}

TEST(StdStr, SubstringsClipTheirCounts)
{
    const CStdStr abc("abc");
    EXPECT_EQ(abc.Left(-3), "");
    EXPECT_EQ(abc.Left(100), "abc");
    EXPECT_EQ(abc.Right(2), "bc");
    EXPECT_EQ(abc.Right(7), "abc");
    EXPECT_EQ(abc.Mid(1, 100), "bc");
    EXPECT_EQ(abc.Mid(3, 1), "");
    // A negative start is moved to 0 without shortening the count, so two characters still come
    // back.
    EXPECT_EQ(abc.Mid(-2, 2), "ab");
    EXPECT_EQ(abc.Mid(1, -1), "");
    EXPECT_EQ(CStdStr("a.b.c").ReverseFind('.'), 3);
    EXPECT_EQ(abc.ReverseFind('x'), -1);
    EXPECT_EQ(abc.Find("bc"), 1);
    EXPECT_EQ(abc.Find('x'), -1);
    // The span ends at the first character outside the set, here 'F'.
    EXPECT_EQ(CStdStr("0x1F;").SpanIncluding("0123456789x"), "0x1");
}

TEST(StdStr, TrimsAndRemoves)
{
    CStdStr text("line\nbreak\n");
    EXPECT_EQ(text.Remove('\n'), 2);
    EXPECT_EQ(text, "linebreak");
    EXPECT_EQ(CStdStr("-CDeviceInfo-CRS232DeviceInfo-").TrimRight("-"), "-CDeviceInfo-CRS232DeviceInfo");
    EXPECT_EQ(CStdStr("  \tx\r\n").Trim(), "x");
    EXPECT_EQ(CStdStr("   ").Trim(), "");
    EXPECT_EQ(CStdStr("000120").TrimLeft('0'), "120");
    EXPECT_EQ(CStdStr("--a-").TrimLeft("-"), "a-");
    EXPECT_EQ(CStdStr("MiXeD").ToLower(), "mixed");
}

TEST(StdStr, LessIsByteOrder)
{
    const CStdStrLess less;
    EXPECT_TRUE(less("ABC", "abc"));
    EXPECT_TRUE(less("ab", "abc"));
    EXPECT_FALSE(less("abc", "ab"));
    // Bytes count as unsigned here, 0x61 before 0xE9, unlike in CompareNoCase.
    EXPECT_TRUE(less("a", "\xe9"));
    std::map<CStdStr, int, CStdStrLess> sorted{{"USB2", 2}, {"USB10", 10}};
    // The order is not numeric: at the fourth character '1' is less than '2', so "USB10" precedes
    // "USB2".
    EXPECT_EQ(sorted.begin()->first, "USB10");
}
