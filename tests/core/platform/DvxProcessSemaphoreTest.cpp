#include "core/platform/DvxProcessSemaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <vector>

using namespace std::chrono_literals;

TEST(DvxProcessSemaphore, ObjectsOfOneNameShareOneCount)
{
    CDvxProcessSemaphore first("Process-0x00000001_RS232_/dev/ttyS0");
    CDvxProcessSemaphore second("Process-0x00000001_RS232_/dev/ttyS0");
    CDvxProcessSemaphore other("Process-0x00000001_RS232_/dev/ttyS1");
    EXPECT_FALSE(first.Unlock());
    ASSERT_TRUE(first.Lock(0));
    EXPECT_FALSE(second.Lock(0));
    EXPECT_FALSE(second.Lock(30));
    EXPECT_FALSE(second.Unlock());
    EXPECT_TRUE(other.Lock(0));
    // The same object is not re-entered either.
    EXPECT_FALSE(first.Lock(0));
    EXPECT_TRUE(first.Unlock());
    EXPECT_FALSE(first.Unlock());
    EXPECT_TRUE(second.Lock(0));
    EXPECT_TRUE(second.Unlock());
    EXPECT_TRUE(other.Unlock());
}

TEST(DvxProcessSemaphore, AHolderThatGoesAwayGivesTheCountBack)
{
    CDvxProcessSemaphore waiter("Zelto-ProcessSemaphoreTest");
    {
        CDvxProcessSemaphore holder("Zelto-ProcessSemaphoreTest");
        ASSERT_TRUE(holder.Lock(0));
        EXPECT_FALSE(waiter.Lock(0));
    }
    EXPECT_TRUE(waiter.Lock(0));
    EXPECT_TRUE(waiter.Unlock());
    // A name whose objects are all gone starts free again.
    CDvxProcessSemaphore("Zelto-ProcessSemaphoreTest-Gone").Lock(0);
    CDvxProcessSemaphore again("Zelto-ProcessSemaphoreTest-Gone");
    EXPECT_TRUE(again.Lock(0));
}

// A bounded wait that runs out leaves the count with its holder, and the holder's release frees it.
TEST(DvxProcessSemaphore, AWaitThatRunsOutLeavesTheCountWithItsHolder)
{
    CDvxProcessSemaphore holder("Zelto-ProcessSemaphoreTest-RunsOut");
    CDvxProcessSemaphore waiter("Zelto-ProcessSemaphoreTest-RunsOut");
    CDvxProcessSemaphore third("Zelto-ProcessSemaphoreTest-RunsOut");
    ASSERT_TRUE(holder.Lock(0));
    EXPECT_FALSE(waiter.Lock(20));
    EXPECT_FALSE(third.Lock(0));
    EXPECT_FALSE(waiter.Unlock());
    EXPECT_TRUE(holder.Unlock());
    EXPECT_TRUE(third.Lock(0));
    EXPECT_FALSE(holder.Lock(0));
    EXPECT_TRUE(third.Unlock());
    EXPECT_TRUE(waiter.Lock(0));
    EXPECT_TRUE(waiter.Unlock());
}

TEST(DvxProcessSemaphoreConcurrency, AWaiterTakesTheCountWhenItIsGivenBack)
{
    CDvxProcessSemaphore holder("Zelto-ProcessSemaphoreTest-Wait");
    CDvxProcessSemaphore waiter("Zelto-ProcessSemaphoreTest-Wait");
    ASSERT_TRUE(holder.Lock(0));
    auto unlimited = std::async(std::launch::async, [&] { return waiter.Lock(); });
    EXPECT_EQ(unlimited.wait_for(100ms), std::future_status::timeout);
    EXPECT_TRUE(holder.Unlock());
    ASSERT_EQ(unlimited.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(unlimited.get());
    // A bounded wait on a count that stays taken returns false within its bound.
    auto bounded = std::async(std::launch::async, [&] { return holder.Lock(50); });
    ASSERT_EQ(bounded.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(bounded.get());
    EXPECT_TRUE(waiter.Unlock());
}

TEST(DvxProcessSemaphoreConcurrency, AWaiterHasItsTurnBeforeTheHolderTakesTheCountAgain)
{
    CDvxProcessSemaphore holder("Zelto-ProcessSemaphoreTest-Turn");
    CDvxProcessSemaphore waiter("Zelto-ProcessSemaphoreTest-Turn");
    ASSERT_TRUE(holder.Lock(0));
    auto waiting = std::async(std::launch::async, [&] { return waiter.Lock(); });
    EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
    // Given back and asked for again at once: the count has gone to the waiter.
    EXPECT_TRUE(holder.Unlock());
    EXPECT_FALSE(holder.Lock(0));
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(waiting.get());
    EXPECT_TRUE(waiter.Unlock());
    EXPECT_TRUE(holder.Lock(0));
    EXPECT_TRUE(holder.Unlock());
}

namespace
{
// Threads that take the count in turn, each through an object of its own; with bounded waits every
// other thread waits in short slices that run out and are tried again. False when two threads held
// the count together or a call failed.
void TakeTurns(const char* name, bool boundedWaits)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    // A plain counter: only the semaphore orders its updates between the threads.
    int counted = 0;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::future<bool>> workers;
    for (int thread = 0; thread < kThreads; ++thread)
    {
        const bool bounded = boundedWaits && thread % 2 == 1;
        workers.push_back(std::async(std::launch::async, [&, bounded] {
            CDvxProcessSemaphore semaphore(name);
            for (int round = 0; round < kRounds; ++round)
            {
                if (bounded)
                {
                    while (!semaphore.Lock(1))
                    {
                    }
                }
                else if (!semaphore.Lock())
                {
                    return false;
                }
                overlapped = overlapped || inside.fetch_add(1) != 0;
                ++counted;
                inside.fetch_sub(1);
                if (!semaphore.Unlock())
                {
                    return false;
                }
            }
            return true;
        }));
    }
    for (auto& worker : workers)
    {
        ASSERT_EQ(worker.wait_for(60s), std::future_status::ready);
        EXPECT_TRUE(worker.get());
    }
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(counted, kThreads * kRounds);
}
}

TEST(DvxProcessSemaphoreConcurrency, ThreadsTakingTurnsNeverHoldTheCountTogether)
{
    TakeTurns("Zelto-ProcessSemaphoreTest-Turns", false);
}

TEST(DvxProcessSemaphoreConcurrency, WaitsThatRunOutAndTryAgainNeverHoldTheCountTogether)
{
    TakeTurns("Zelto-ProcessSemaphoreTest-BoundedTurns", true);
}
