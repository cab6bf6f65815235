#include "core/platform/DvxProcessSemaphore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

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
