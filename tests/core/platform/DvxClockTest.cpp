/*
 * The tests check the replaceable clock, first with a manual clock in place and then on real time.
 * With the manual clock, sleeping and timed waits move its time forward at once, so long waits
 * cost no real time. The clock in use is shared by the whole process, so the fixture puts its own
 * in before each test and takes it out afterwards.
 */
#include "core/platform/DvxClock.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

namespace
{
// Both ends of a pipe, closed at the end.
struct SPipe
{
    SPipe() { EXPECT_EQ(pipe(ends), 0); }
    ~SPipe()
    {
        close(ends[0]);
        close(ends[1]);
    }
    int ends[2] = {-1, -1};
};

class ManualClockFixture : public ::testing::Test
{
protected:
    void SetUp() override { CDvxClock::Replace(&m_clock); }
    // This runs before m_clock is destroyed, so the clock never keeps a pointer to a dead object.
    void TearDown() override { CDvxClock::Replace(nullptr); }
    // The start is 256 ms below the 32-bit limit, so a short advance makes the tick count wrap.
    CDvxManualClock m_clock{0xFFFFFF00ull};
};
}

TEST_F(ManualClockFixture, SleepAdvancesTimeAtOnceAndTicksWrap)
{
    const uint32_t start = CDvxClock::GetTickCount();
    EXPECT_EQ(start, 0xFFFFFF00u);
    CDvxClock::Sleep(8000);
    EXPECT_EQ(CDvxClock::NowMilliseconds(), 0xFFFFFF00ull + 8000);
    // The 8000 ms carry the 32-bit count past its limit to 7744, and unsigned subtraction of the
    // start still gives 8000.
    EXPECT_LT(CDvxClock::GetTickCount(), start);
    EXPECT_EQ(CDvxClock::TicksSince(start), 8000u);
}

TEST_F(ManualClockFixture, WaitForRunsOutTheTimeWithoutWaitingIt)
{
    std::mutex mutex;
    std::condition_variable condition;
    std::unique_lock<std::mutex> lock(mutex);
    const auto realStart = std::chrono::steady_clock::now();
    EXPECT_FALSE(CDvxClock::WaitFor(condition, lock, 5000, [] { return false; }));
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(2));
    EXPECT_EQ(CDvxClock::NowMilliseconds(), 0xFFFFFF00ull + 5000);
}

TEST_F(ManualClockFixture, DescriptorWaitRunsOutTheTimeUnlessThereIsInput)
{
    SPipe channel;
    const auto realStart = std::chrono::steady_clock::now();
    EXPECT_FALSE(CDvxClock::WaitReadable(channel.ends[0], 5000));
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(2));
    EXPECT_EQ(CDvxClock::NowMilliseconds(), 0xFFFFFF00ull + 5000);
    ASSERT_EQ(write(channel.ends[1], "x", 1), 1);
    EXPECT_TRUE(CDvxClock::WaitReadable(channel.ends[0], 5000));
    // Input was already there, so the second wait used none of its 5000 ms.
    EXPECT_EQ(CDvxClock::NowMilliseconds(), 0xFFFFFF00ull + 5000);
}

TEST(DvxClock, DescriptorWaitAnswersWhetherThereIsInput)
{
    SPipe channel;
    EXPECT_FALSE(CDvxClock::WaitReadable(channel.ends[0], 0));
    EXPECT_FALSE(CDvxClock::WaitReadable(channel.ends[0], 20));
    ASSERT_EQ(write(channel.ends[1], "x", 1), 1);
    EXPECT_TRUE(CDvxClock::WaitReadable(channel.ends[0], 10000));
}

TEST(DvxClockConcurrency, WaitForWakesWhenThePredicateTurnsTrue)
{
    std::mutex mutex;
    std::condition_variable condition;
    bool ready = false;
    std::thread signaller([&] {
        std::lock_guard<std::mutex> guard(mutex);
        ready = true;
        condition.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(CDvxClock::WaitFor(condition, lock, 10000, [&] { return ready; }));
    // Had the wait timed out, the signaller could still need the mutex, and joining it with the
    // lock held would hang.
    lock.unlock();
    signaller.join();
}
