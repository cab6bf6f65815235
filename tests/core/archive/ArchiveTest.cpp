/*
 * Fixes the byte format of CArchive and its behaviour on bad input. An archive made without data
 * stores, and one made from bytes loads. The tests store values, compare the bytes, and load them
 * back in the same order, as the numbers carry no type marks. Input that ends too early or claims
 * more than is there must raise CArchiveException, whose cause CauseOf() hands back for
 * comparison.
 */
#include "core/archive/Archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

CArchive Loading(const Bytes& bytes)
{
    return CArchive(bytes);
}

// A run without an exception gives none, so a missing exception fails the comparison. Exceptions
// of other types pass through to GoogleTest.
int CauseOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const CArchiveException& exception)
    {
        return exception.GetCause();
    }
    return CArchiveException::none;
}
}

TEST(Archive, NumbersAreLittleEndian)
{
    CArchive archive;
    archive << static_cast<uint8_t>(0x12) << static_cast<uint16_t>(0x3456) << static_cast<int32_t>(-2)
            << static_cast<uint32_t>(0x89ABCDEF) << 1.0f << 1.0;
    // The low byte comes first: 0x3456 is 56 34, -2 is FE FF FF FF, and 1.0f, whose bits are
    // 0x3F800000, is 00 00 80 3F. The 23 bytes are the sizes 1, 2, 4, 4, 4 and 8 added up, without
    // padding.
    const Bytes expected = {0x12, 0x56, 0x34, 0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xCD, 0xAB, 0x89, 0x00, 0x00, 0x80,
                            0x3F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    EXPECT_EQ(archive.GetData(), expected);

    CArchive loading(archive.GetData());
    uint8_t byte = 0;
    uint16_t word = 0;
    int32_t signedValue = 0;
    uint32_t doubleWord = 0;
    float single = 0;
    double doubleValue = 0;
    loading >> byte >> word >> signedValue >> doubleWord >> single >> doubleValue;
    EXPECT_EQ(byte, 0x12);
    EXPECT_EQ(word, 0x3456);
    EXPECT_EQ(signedValue, -2);
    EXPECT_EQ(doubleWord, 0x89ABCDEFu);
    EXPECT_EQ(single, 1.0f);
    EXPECT_EQ(doubleValue, 1.0);
    EXPECT_EQ(loading.GetRemaining(), 0u);
}

// The length prefix: one byte below 255, 0xFF and a word below 0xFFFE, else 0xFF 0xFFFF and a
// double word.
TEST(Archive, TextLengthPrefixFollowsTheLengthRanges)
{
    struct SCase
    {
        size_t length;
        Bytes prefix;
    };
    // The lengths lie on both sides of each limit. 255 needs the word form because 0xFF is the
    // mark for it, and 0xFFFE needs the double word because that word value marks 16-bit text.
    // 0x12345 ends in 45 23 01 00.
    const SCase cases[] = {
        {0, {0x00}},
        {3, {0x03}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0x12345, {0xFF, 0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.length);
        CStdStr text(testCase.length, 'x');
        if (!text.empty())
        {
            text.back() = 'y';
        }
        CArchive archive;
        archive << text;
        const Bytes& data = archive.GetData();
        ASSERT_EQ(data.size(), testCase.prefix.size() + testCase.length);
        EXPECT_EQ(Bytes(data.begin(), data.begin() + static_cast<long>(testCase.prefix.size())), testCase.prefix);

        CArchive loading(data);
        CStdStr loaded;
        loading >> loaded;
        EXPECT_EQ(loaded, text);
        EXPECT_EQ(loading.GetRemaining(), 0u);
    }
}

TEST(Archive, TextInSixteenBitCharactersIsReadAsEightBitText)
{
    // 0xFF, the marker 0xFFFE, then a byte length of 3 and three 16-bit characters.
    CArchive archive(Loading({0xFF, 0xFE, 0xFF, 0x03, 'a', 0x00, 0xE4, 0x00, 0x3A, 0x04, 0x07}));
    CStdStr text;
    uint8_t next = 0;
    archive >> text >> next;
    // 0x00E4 fits one byte and stays; 0x043A does not and becomes '?'. The 0x07 read next shows
    // that six bytes were taken for the three characters.
    EXPECT_EQ(text, CStdStr("a\xE4?"));
    EXPECT_EQ(next, 0x07);
}

// Malformed input gives the archive exception; no claimed length is allocated before it has
// been checked against what remains (a 4 GB allocation would abort under the sanitizers).
TEST(Archive, TruncatedOrOverlongInputRaisesEndOfFile)
{
    struct SCase
    {
        const char* what;
        Bytes bytes;
    };
    // Each row is read as a text, whatever its label says: the single 0x01 claims one character,
    // and none follows.
    const SCase cases[] = {
        {"half a word", {0x01}},
        {"text shorter than its length", {0x05, 'a', 'b'}},
        {"32-bit length beyond the data", {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 'a'}},
        {"64-bit length beyond the data", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x40}},
        {"16-bit text beyond the data", {0xFF, 0xFE, 0xFF, 0xFF, 0xF0, 0xFF, 'a', 0}},
        {"empty archive", {}},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.what);
        CArchive archive(testCase.bytes);
        EXPECT_EQ(CauseOf([&archive] {
                      CStdStr text;
                      archive >> text;
                  }),
                  CArchiveException::endOfFile);
    }
    CArchive numbers(Loading({0x01, 0x02, 0x03}));
    uint32_t value = 0;
    EXPECT_EQ(CauseOf([&] { numbers >> value; }), CArchiveException::endOfFile);
}

TEST(Archive, ElementCountIsCheckedAgainstTheRest)
{
    CArchive huge(Loading({0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}));
    EXPECT_EQ(CauseOf([&huge] { huge.ReadElementCount(1); }), CArchiveException::endOfFile);

    // The argument is the size of one element in bytes: 2 elements of 4 need 8 bytes, which are
    // there. With the 7 bytes below, the same count is refused.
    CArchive fitting(Loading({0x02, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(fitting.ReadElementCount(4), 2u);

    CArchive tooFewForTheSize(Loading({0x02, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(CauseOf([&tooFewForTheSize] { tooFewForTheSize.ReadElementCount(4); }), CArchiveException::endOfFile);
}

TEST(Archive, DirectionIsEnforcedAndReadStopsAtTheEnd)
{
    CArchive storing;
    uint8_t byte = 0;
    EXPECT_EQ(CauseOf([&] { storing >> byte; }), CArchiveException::writeOnly);

    CArchive loading(Loading({1, 2, 3}));
    EXPECT_EQ(CauseOf([&] { loading << byte; }), CArchiveException::readOnly);
    EXPECT_EQ(CauseOf([&] { loading.Write("x", 1); }), CArchiveException::readOnly);

    uint8_t buffer[8] = {};
    // The refused writes took nothing from the data, so three bytes are still there. Unlike the
    // operators, Read returns the number of bytes it got, and 0 at the end, instead of throwing.
    EXPECT_EQ(loading.Read(buffer, sizeof(buffer)), 3u);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(loading.Read(buffer, sizeof(buffer)), 0u);
}

TEST(Archive, ExceptionCarriesCauseAndText)
{
    const CArchiveException exception(CArchiveException::badSchema, "Object 'x' (Index 0)");
    EXPECT_EQ(exception.GetCause(), 7);
    EXPECT_EQ(exception.GetText(), "Object 'x' (Index 0)");
    EXPECT_NE(CStdStr(exception.what()).find("Object 'x' (Index 0)"), std::string::npos);
}
