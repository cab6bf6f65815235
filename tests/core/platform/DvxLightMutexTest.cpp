#include "core/platform/DvxLightMutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <vector>

using namespace std::chrono_literals;

TEST(DvxLightMutex, ATryFailsWhileTheMutexIsHeldAndTakesItOnceGivenBack)
{
    CDvxLightMutex mutex;
    ASSERT_TRUE(mutex.try_lock());
    EXPECT_FALSE(mutex.try_lock());
    mutex.unlock();
    {
        std::lock_guard<CDvxLightMutex> guard(mutex);
        EXPECT_FALSE(mutex.try_lock());
    }
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
}

TEST(DvxLightMutexConcurrency, ASleepingWaiterTakesTheMutexWhenItIsGivenBack)
{
    CDvxLightMutex mutex;
    mutex.lock();
    auto waiter = std::async(std::launch::async, [&] {
        mutex.lock();
        mutex.unlock();
        return true;
    });
    EXPECT_EQ(waiter.wait_for(100ms), std::future_status::timeout);
    mutex.unlock();
    ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(waiter.get());
    // The waiter left it free, with nobody marked as asleep.
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
}

TEST(DvxLightMutexConcurrency, ThreadsTakingTurnsNeverHoldTheMutexTogether)
{
    // Several threads that hold the mutex for a while and go to sleep on it in turn: each count
    // under it is seen by the next holder, and no two holders overlap.
    constexpr int kThreads = 6;
    constexpr int kRounds = 3000;
    CDvxLightMutex mutex;
    int counted = 0;
    int holders = 0;
    bool overlapped = false;
    std::vector<std::future<void>> workers;
    for (int thread = 0; thread < kThreads; ++thread)
    {
        workers.push_back(std::async(std::launch::async, [&, thread] {
            for (int round = 0; round < kRounds; ++round)
            {
                const bool tried = (round + thread) % 3 == 0;
                if (!tried || !mutex.try_lock())
                {
                    mutex.lock();
                }
                overlapped = overlapped || ++holders != 1;
                ++counted;
                --holders;
                mutex.unlock();
            }
        }));
    }
    for (auto& worker : workers)
    {
        ASSERT_EQ(worker.wait_for(60s), std::future_status::ready);
        worker.get();
    }
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(counted, kThreads * kRounds);
}
