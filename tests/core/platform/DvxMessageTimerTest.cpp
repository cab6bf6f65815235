// The message timer: it posts its id to the queue once per period on the library clock, and
// nothing once it is killed or started again with another id.
#include "core/platform/DvxMessageQueue.h"
#include "core/platform/DvxMessageTimer.h"
#include "tests/support/ManualClockScope.h"

#include <gtest/gtest.h>

TEST(DvxMessageTimerConcurrency, PostsItsIdEveryPeriodUntilKilled)
{
    CManualClockScope clock;
    CDvxMessageQueue queue;
    CDvxMessageTimer timer;
    EXPECT_FALSE(timer.IsRunning());
    const uint64_t start = clock.Now();
    timer.Start(queue, 1, 800);
    EXPECT_TRUE(timer.IsRunning());
    SDvxMessage message;
    for (int tick = 1; tick <= 3; ++tick)
    {
        ASSERT_TRUE(queue.Take(&message, 5000));
        EXPECT_EQ(message.message, CDvxMessageTimer::kTimerMessage);
        EXPECT_EQ(message.wParam, 1u);
    }
    // Three periods have passed on the clock by the third post.
    EXPECT_GE(clock.Now() - start, 3u * 800u);

    // Started again, only the new id comes once what was queued is taken.
    timer.Start(queue, 2, 50);
    do
    {
        ASSERT_TRUE(queue.Take(&message, 5000));
    } while (message.wParam == 1);
    EXPECT_EQ(message.wParam, 2u);

    timer.Kill();
    EXPECT_FALSE(timer.IsRunning());
    while (queue.TryTake(&message))
    {
    }
    EXPECT_FALSE(queue.Take(&message, 100));
    // Killing a timer that does not run is harmless.
    timer.Kill();
}
