// Base64, the list operations, decimal places and the signed decimal reader of the conversion
// helpers. The base64 vectors are those of RFC 4648, section 10.
#include "core/text/Base64.h"
#include "core/text/DataConversionHelper.h"
#include "core/text/DvxDataConversion.h"
#include "core/text/ListOperations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(Base64, EncodesTheStandardVectors)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors)
    {
        char buffer[16];
        ASSERT_TRUE(Base64Encode(reinterpret_cast<const uint8_t*>(plain), std::strlen(plain), buffer, sizeof(buffer)));
        EXPECT_STREQ(buffer, encoded);
        uint8_t decoded[16];
        // The decoder answers the number of bytes, which is needed because decoded data carries no
        // terminator.
        ASSERT_EQ(Base64Decode(encoded, decoded, sizeof(decoded)), static_cast<int>(std::strlen(plain)));
        EXPECT_EQ(std::memcmp(decoded, plain, std::strlen(plain)), 0);
    }
    const uint8_t three[3] = {1, 2, 3};
    char small[5];
    // Three bytes become four characters plus the closing zero, so 5 is the smallest buffer that
    // works and 4 must be refused.
    EXPECT_FALSE(Base64Encode(three, 3, small, 4));
    EXPECT_TRUE(Base64Encode(three, 3, small, 5));
}

TEST(Base64, DecodingSkipsForeignCharactersAndStopsAtFills)
{
    struct SCase
    {
        const char* text;
        // The size told to the decoder, which may be smaller than the real array.
        size_t buffer;
        // The expected answer: the number of bytes decoded, or -1 when they do not fit.
        int bytes;
    };
    const SCase cases[] = {
        {"Zm9v\nYmFy", 16, 6},  // a line break is skipped
        {"Zm 9vYmFy", 16, 6},
        {"Zg==Zm9v", 16, 1},    // two '=' end the decoding after one byte
        {"Zm9vYmFy", 16, 6},    // no '=' at all
        {"Z=9v", 16, 0},        // '=' in the second place
        {"Zm9vYmFy", 5, -1},    // one byte too small
    };
    for (const SCase& c : cases)
    {
        uint8_t buffer[16];
        EXPECT_EQ(Base64Decode(c.text, buffer, c.buffer), c.bytes) << c.text;
    }
}

TEST(Base64, AgreesWithTheCoreutilsTool)
{
    // The comparison needs a base64 command on the machine; without one the test is skipped and
    // does not fail.
    if (std::system("command -v base64 >/dev/null 2>&1") != 0)
    {
        GTEST_SKIP() << "no base64 tool";
    }
    // The doubled backslashes leave the octal escapes to the shell's printf, which makes 0x01,
    // 0xFF and 0x80 of them, the same bytes as in the array below.
    FILE* pipe = popen("printf '\\001\\377\\200abc' | base64", "r");
    ASSERT_NE(pipe, nullptr);
    char line[64] = {};
    ASSERT_NE(fgets(line, sizeof(line), pipe), nullptr);
    pclose(pipe);
    // The tool ends its line with a line break that Base64Encode does not write.
    line[std::strcspn(line, "\n")] = '\0';
    const uint8_t bytes[] = {0x01, 0xFF, 0x80, 'a', 'b', 'c'};
    char ours[16];
    ASSERT_TRUE(Base64Encode(bytes, sizeof(bytes), ours, sizeof(ours)));
    EXPECT_STREQ(ours, line);
}

TEST(ListOperations, UnionAndIntersectionKeepOrder)
{
    std::vector<CStdStr> out;
    UnionStringLists({"a", "b"}, {"b", "c"}, out);
    EXPECT_EQ(out, (std::vector<CStdStr>{"a", "b", "c"}));
    IntersectStringLists({"a", "b"}, {"b", "c"}, out);
    EXPECT_EQ(out, (std::vector<CStdStr>{"b"}));
    // Only elements of the second list are held against what is already there; a duplicate within
    // the first list stays.
    UnionStringLists({"a", "a"}, {"a"}, out);
    EXPECT_EQ(out, (std::vector<CStdStr>{"a", "a"}));
    std::vector<double> numbers = {1, NAN};
    IntersectDoubleLists(numbers, {NAN, 1}, numbers);  // the output may be an input
    // NaN is unequal even to itself, so it is found in neither list and drops out.
    EXPECT_EQ(numbers, (std::vector<double>{1}));
    int x = 0;
    int y = 0;
    std::vector<int*> pointers;
    UnionPointerLists<int>({&x}, {&y, &x}, pointers);
    EXPECT_EQ(pointers, (std::vector<int*>{&x, &y}));
}

TEST(DataConversionHelper, DecimalPlacesAndSignedDecimals)
{
    EXPECT_EQ(CountDecimalPlaces("0.001"), 3u);
    EXPECT_EQ(CountDecimalPlaces("1"), 0u);
    // Blanks around the number are not counted, but a closing zero is: "2.50" has two places.
    EXPECT_EQ(CountDecimalPlaces(" 2.50 "), 2u);
    EXPECT_EQ(CountDecimalPlaces("1."), 0u);
    EXPECT_EQ(MaxDecimalPlaces("0.001", "2.5"), 3u);

    struct SCase
    {
        const char* text;
        bool reads;
        int32_t value;
    };
    // Leading zeros do not use up the permitted length, so fifteen characters can still read as
    // 42. An empty text and a lone minus read as 0, while a plus sign is refused.
    const SCase cases[] = {
        {"-2147483648", true, INT32_MIN}, {"2147483647", true, INT32_MAX}, {"2147483648", false, 0},
        {"+5", false, 0},                 {"", true, 0},                   {"-", true, 0},
        {"000000000000042", true, 42},    {"12345678901", false, 0},       {"1a", false, 0},
    };
    const CDataConversionHelper helper;
    for (const SCase& c : cases)
    {
        // 99 occurs in no row, so finding it after a refusal proves that the output was left
        // alone.
        int32_t value = 99;
        EXPECT_EQ(helper.DecTextToInt32(c.text, &value), c.reads) << c.text;
        EXPECT_EQ(value, c.reads ? c.value : 99) << c.text;
    }
}

TEST(DataConversionHelper, VeryLongDecimalTextsAreCut)
{
    CStdStr text;
    // The huge number of places must neither fail nor be carried out in full: the call succeeds
    // and the text ends at kMaxFormattedLength.
    ASSERT_TRUE(CDvxDataConversion().DoubleToText(1.5, 4000000000u, &text));
    EXPECT_EQ(text.size(), static_cast<size_t>(CStdStr::kMaxFormattedLength));
    EXPECT_EQ(text.substr(0, 4), "1.50");
}

TEST(RoundToDecimals, RoundsHalfUpToTheDecimalPlaces)
{
    struct SCase
    {
        double value;
        uint16_t digits;
        double rounded;
    };
    // A half goes towards positive infinity, so 2.5 becomes 3 but -2.5 becomes -2. 9.96 at one
    // place carries over into 10.0.
    for (const SCase& test : {SCase{1234.5678, 2, 1234.57}, SCase{2.5, 0, 3.0}, SCase{-2.5, 0, -2.0},
                              SCase{-1234.5678, 2, -1234.57}, SCase{0.125, 1, 0.1}, SCase{9.96, 1, 10.0},
                              SCase{1.0, 0, 1.0}, SCase{123.0, 3, 123.0}})
    {
        EXPECT_DOUBLE_EQ(RoundToDecimals(test.value, test.digits), test.rounded) << test.value << ", " << test.digits;
    }
    // More places than a double can divide down to leave the value as it is.
    EXPECT_DOUBLE_EQ(RoundToDecimals(1234.5678, 310), 1234.5678);
    // Ten to the power of 400 lies far beyond the largest double (about 1.8e308), and 65535 is the
    // largest count the digits parameter can take.
    EXPECT_DOUBLE_EQ(RoundToDecimals(1234.5678, 400), 1234.5678);
    EXPECT_DOUBLE_EQ(RoundToDecimals(1234.5678, 65535), 1234.5678);
}
