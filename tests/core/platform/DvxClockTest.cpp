#include "core/platform/DvxClock.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class ManualClockFixture : public ::testing::Test
{
protected:
    void SetUp() override { CDvxClock::Replace(&m_clock); }
    void TearDown() override { CDvxClock::Replace(nullptr); }
    CDvxManualClock m_clock{0xFFFFFF00ull};
};
}

TEST_F(ManualClockFixture, SleepAdvancesTimeAtOnceAndTicksWrap)
{
    const uint32_t start = CDvxClock::GetTickCount();
    EXPECT_EQ(start, 0xFFFFFF00u);
    CDvxClock::Sleep(8000);
    EXPECT_EQ(CDvxClock::NowMilliseconds(), 0xFFFFFF00ull + 8000);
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
    lock.unlock();
    signaller.join();
}
