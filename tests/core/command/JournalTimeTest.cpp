/*
 * Checks how a 32-bit microsecond count is turned into run time text, duration text and separate
 * time parts, up to the largest count.
 */
#include "core/command/JournalTime.h"

#include <gtest/gtest.h>

TEST(JournalTime, RunTimeAndDurationTexts)
{
    struct SCase
    {
        uint32_t microseconds;
        const char* runTime;
        const char* duration;
    };
    // Run time is rounded to milliseconds with carry: 999499 gives 00.999, 999500 gives 01.000,
    // and 3599999600 reaches a full hour. Duration keeps the microseconds and drops whole minutes,
    // so 60000000 reads as zero.
    const SCase cases[] = {
        {0, "00:00:00.000", "00.000.000"},
        {1234567, "00:00:01.235", "01.234.567"},
        {999500, "00:00:01.000", "00.999.500"},
        {999499, "00:00:00.999", "00.999.499"},
        {3599999600u, "01:00:00.000", "59.999.600"},
        {59999999, "00:01:00.000", "59.999.999"},
        {60000000, "00:01:00.000", "00.000.000"},
        {61000000, "00:01:01.000", "01.000.000"},
        {4294967295u, "01:11:34.967", "34.967.295"},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.microseconds);
        CStdStr text;
        CJournalTime::FormatRunTime(text, testCase.microseconds);
        EXPECT_EQ(text, testCase.runTime);
        CJournalTime::FormatDuration(text, testCase.microseconds);
        EXPECT_EQ(text, testCase.duration);
    }
}

TEST(JournalTime, SplitMicroseconds)
{
    CJournalTime::SParts parts;
    // Splitting does not round: the last 967295 microseconds become 967 and 295.
    ASSERT_TRUE(CJournalTime::SplitMicroseconds(4294967295u, &parts));
    EXPECT_EQ(parts.hours, 1u);
    EXPECT_EQ(parts.minutes, 11u);
    EXPECT_EQ(parts.seconds, 34u);
    EXPECT_EQ(parts.milliseconds, 967u);
    EXPECT_EQ(parts.microseconds, 295u);
    EXPECT_FALSE(CJournalTime::SplitMicroseconds(1, nullptr));
}
