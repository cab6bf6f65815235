/*
 * Feeds tables of texts to CAsciiDataConversion and compares both the result flag and the output,
 * because here an output may change even when the text is refused. The number table runs through
 * the 8, 16 and 32 bit readers, and the date table through the separate readers for dates and
 * times of day. The last test turns to CDataConversionHelper and uses a recording message service
 * to show that it puts up no messages.
 */
#include "core/text/AsciiDataConversion.h"
#include "core/text/DataConversionHelper.h"

#include "support/ScopedTimeZone.h"
#include "tests/core/platform/RecordingMessageService.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Runs the tests in UTC, whatever the machine's zone.
class AsciiDataConversion : public ::testing::Test
{
protected:
    // The expected times below are local times, so their numbers hold only while this zone is set.
    const CScopedTimeZone m_zone{"UTC0"};
    const CAsciiDataConversion m_conversion{};
};

struct SUnsignedCase
{
    // Picks the reader: 8 and 16 have their own branch in the loop, and anything else goes to the
    // 32 bit one.
    int width;
    const char* text;
    bool ok;
    // The output after the call (primed with 77): it is written before the limits are tested.
    uint32_t value;
};
}

TEST_F(AsciiDataConversion, UnsignedTextsInDecimalHexadecimalAndOctal)
{
    // A value of 77 after a refusal means that the text itself was rejected: a capital "0X", the
    // digit 8 in an octal text, a sign or a blank. Another value means that the number was stored
    // cut to the width and then refused: "1000" leaves 1000 - 3 * 256 = 232, and "256" leaves 0.
    // "0x0ff" would fit with 255 but is refused for its extra digit.
    const SUnsignedCase cases[] = {
        {8, "255", true, 255},
        {8, "256", false, 0},
        {8, "0377", true, 255},
        {8, "0400", false, 0},
        {8, "0xff", true, 255},
        {8, "0x0ff", false, 255},
        {8, "0X1", false, 77},
        {8, "08", false, 77},
        {8, "", true, 0},
        {8, "0", true, 0},
        {8, "0x", true, 0},
        {8, "1000", false, 232},
        {8, "-1", false, 77},
        {16, "0177777", true, 65535},
        {16, "65536", false, 0},
        {16, "0xFFFF", true, 65535},
        {16, "0x10000", false, 0},
        {16, "12 3", false, 77},
        {32, "4294967295", true, 4294967295u},
        {32, "4294967296", false, 0},
        {32, "037777777777", true, 4294967295u},
        {32, "040000000000", false, 0},
        {32, "0xFFFFFFFF", true, 4294967295u},
        {32, "0x100000000", false, 0},
        {32, "0xFFFFFFFG", false, 77},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(std::to_string(testCase.width) + " bits: \"" + testCase.text + "\"");
        uint32_t value = 77;
        bool ok = false;
        if (testCase.width == 8)
        {
            uint8_t value8 = 77;
            ok = m_conversion.TextToUInt8(testCase.text, &value8);
            value = value8;
        }
        else if (testCase.width == 16)
        {
            uint16_t value16 = 77;
            ok = m_conversion.TextToUInt16(testCase.text, &value16);
            value = value16;
        }
        else
        {
            ok = m_conversion.TextToUInt32(testCase.text, &value);
        }
        EXPECT_EQ(ok, testCase.ok);
        EXPECT_EQ(value, testCase.value);
    }
    // 1 stands for decimal, 2 for hexadecimal and 3 for octal; a single "0" still counts as
    // decimal, and a further character is needed to make it octal.
    EXPECT_EQ(m_conversion.GetNumberBase("0"), 1);
    EXPECT_EQ(m_conversion.GetNumberBase("0x"), 2);
    EXPECT_EQ(m_conversion.GetNumberBase("00"), 3);
    EXPECT_EQ(m_conversion.GetNumberBase("10"), 1);
    EXPECT_FALSE(m_conversion.TextToUInt32("1", nullptr));
}

TEST_F(AsciiDataConversion, DatesAndTimesOfDcfTexts)
{
    struct SCase
    {
        bool isDate;
        const char* text;
        bool ok;
        int64_t time;
    };
    // A date gives 01:00 of its day: "01-02-1970" is 86400 + 3600 = 90000. The day is not held
    // against the month, so 31 February becomes 3 March. A time of day is placed on 1 January
    // 1971: "09:30AM" is 31536000 + 34200. 12:30AM is half past midnight, and 12:30PM stays in the
    // noon hour. Refused texts leave the primed 0.
    const SCase cases[] = {
        {true, "03-15-2010", true, 1268614800},
        {true, "13-01-2010", false, 0},
        {true, "01-01-1970", false, 0},
        {true, "01-02-1970", true, 90000},
        {true, "02-31-2010", true, 1267578000},
        {true, "03-15-2036", false, 0},
        {true, "3-15-2010", false, 0},
        {true, "", false, 0},
        {false, "09:30AM", true, 31570200},
        {false, "09:30PM", true, 31613400},
        {false, "9:30", false, 0},
        {false, "12:30PM", true, 31581000},
        {false, "12:30AM", true, 31537800},
        {false, "24:00", false, 0},
        {false, "23:60", false, 0},
        {false, "", false, 0},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.text);
        int64_t time = 0;
        const bool ok = testCase.isDate ? m_conversion.DateTextToTime(testCase.text, &time)
                                        : m_conversion.TimeTextToTime(testCase.text, &time);
        EXPECT_EQ(ok, testCase.ok);
        EXPECT_EQ(time, testCase.time);
    }
}

TEST_F(AsciiDataConversion, HelperReadsHexWordsAndDateTimesSilently)
{
    CRecordingMessageService kit;
    const CDataConversionHelper helper;
    uint16_t value = 0;
    // Leading zeros do not count against the four digits of a word here, whereas "0x12345" below
    // has five that matter.
    EXPECT_TRUE(helper.HexTextToUInt16("0x0000FFFF", &value));
    EXPECT_EQ(value, 65535);
    EXPECT_TRUE(helper.HexTextToUInt16("FFFF", &value));
    EXPECT_EQ(value, 65535);
    // Priming with 5 shows that neither refusal touches the output.
    value = 5;
    EXPECT_FALSE(helper.HexTextToUInt16("0x12345", &value));
    EXPECT_FALSE(helper.HexTextToUInt16("0xG", &value));
    EXPECT_EQ(value, 5);
    int64_t time = 0;
    EXPECT_TRUE(helper.DateTimeTextToTime("24.12.2023 18:05", &time));
    EXPECT_EQ(time, 1703441100);
    EXPECT_FALSE(helper.DateTimeTextToTime("24.12.2023 18:xx", &time));
    EXPECT_TRUE(kit.GetShown().empty());
}
