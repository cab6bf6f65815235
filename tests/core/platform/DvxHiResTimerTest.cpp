/*
 * The timer is tested on a manual clock, so elapsed times are exact. Each test moves the clock by
 * hand between calls and reads the result in one or more units. The fixture puts the clock in
 * before the timer is made and removes it afterwards.
 */
#include "core/platform/DvxClock.h"
#include "core/platform/DvxHiResTimer.h"

#include <gtest/gtest.h>

namespace
{
class DvxHiResTimer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CDvxClock::Replace(&m_clock);
    }
    void TearDown() override
    {
        CDvxClock::Replace(nullptr);
    }

    // A nonzero start tells a timer that was started from one that measures from counter zero.
    CDvxManualClock m_clock{5000};
};
}

TEST_F(DvxHiResTimer, MeasuresFromStartAndFreezesAtStop)
{
    CDvxHiResTimer timer;
    ASSERT_TRUE(timer.Start());
    m_clock.Advance(1500);
    EXPECT_DOUBLE_EQ(timer.GetElapsedMilliseconds(), 1500.0);
    m_clock.Advance(250);
    // A running timer measures up to now on every read.
    EXPECT_DOUBLE_EQ(timer.GetElapsedMicroseconds(), 1750000.0);
    ASSERT_TRUE(timer.Stop());
    m_clock.Advance(10000);
    // The 10000 ms after Stop are not counted: 1500 + 250 = 1750.
    EXPECT_DOUBLE_EQ(timer.GetElapsedMilliseconds(), 1750.0);
    EXPECT_DOUBLE_EQ(timer.GetElapsedMilliseconds(), 1750.0);
    EXPECT_DOUBLE_EQ(timer.GetElapsedSeconds(), 1.75);
    EXPECT_DOUBLE_EQ(timer.GetElapsedTime(), 1.75);

    // Starting again measures from the new start.
    timer.Start();
    m_clock.Advance(40);
    EXPECT_DOUBLE_EQ(timer.GetElapsedMilliseconds(), 40.0);
}

TEST_F(DvxHiResTimer, BeforeStartAndAfterResetMeasuresFromCounterZero)
{
    CDvxHiResTimer timer;
    EXPECT_DOUBLE_EQ(timer.GetElapsedMilliseconds(), 5000.0);
    timer.Start();
    m_clock.Advance(100);
    timer.Stop();
    timer.Reset();
    // Reset clears the stopped flag too: the timer reads the counter again.
    m_clock.Advance(900);
    // With the start back at zero the whole counter is read: 5000 + 100 + 900 = 6000.
    EXPECT_DOUBLE_EQ(timer.GetElapsedMilliseconds(), 6000.0);
}

TEST_F(DvxHiResTimer, ResolvesFractionsOfAMillisecond)
{
    CDvxHiResTimer timer;
    timer.Start();
    m_clock.AdvanceMicroseconds(12500);
    EXPECT_DOUBLE_EQ(timer.GetElapsedMilliseconds(), 12.5);
}
