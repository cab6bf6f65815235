/*
 * The tests cover a message queue that any thread may post to, and how it works with a thread's
 * message loop. Messages leave it either through Take and TryTake or through DispatchPending,
 * which hands them to the dispatcher. A binding makes a queue current for one thread. The last two
 * tests show what that means for stopping a worker: with a binding, Stop dispatches the worker's
 * messages while it waits, and without one they stay queued.
 */
#include "core/platform/DvxMessageQueue.h"
#include "core/platform/DvxThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace
{
constexpr uint32_t kLongWaitMilliseconds = 10000;

TEST(DvxMessageQueueConcurrency, PostsFromThreadsArriveEachInItsOrderAndWakeTheHandler)
{
    CDvxMessageQueue queue;
    std::atomic<int> wakes{0};
    queue.SetWakeHandler([&wakes] { ++wakes; });
    constexpr int kThreads = 4;
    constexpr int kPosts = 200;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
    {
        posters.emplace_back([&queue, t] {
            for (int i = 0; i < kPosts; ++i)
            {
                // wParam carries the poster and lParam its running number, so the reader can check
                // the order of each thread separately.
                queue.Post({1025, static_cast<uint64_t>(t), i});
            }
        });
    }
    // Starting at -1 makes 0 the first number expected from each thread.
    std::vector<int64_t> last(kThreads, -1);
    int taken = 0;
    SDvxMessage message;
    // If a post were lost, Take would give up after its time and the count below would fail,
    // instead of the test hanging.
    while (taken < kThreads * kPosts && queue.Take(&message, kLongWaitMilliseconds))
    {
        ASSERT_EQ(message.message, 1025u);
        ASSERT_LT(message.wParam, static_cast<uint64_t>(kThreads));
        EXPECT_EQ(message.lParam, last[message.wParam] + 1) << "thread " << message.wParam;
        last[message.wParam] = message.lParam;
        ++taken;
    }
    for (auto& poster : posters)
    {
        poster.join();
    }
    EXPECT_EQ(taken, kThreads * kPosts);
    // Every Post has returned once the threads are joined, so the count is final: one wake for
    // each of the 800 posts.
    EXPECT_EQ(wakes.load(), kThreads * kPosts);
    EXPECT_FALSE(queue.TryTake(&message));
}

TEST(DvxMessageQueueConcurrency, TakeWaitsForALaterPostAndGivesUpAfterItsTime)
{
    CDvxMessageQueue queue;
    SDvxMessage message;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(queue.Take(&message, 30));
    // The bound is 1 ms below the wait asked for, which leaves room for rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 29ms);
    EXPECT_FALSE(queue.TryTake(&message));

    std::thread poster([&queue] {
        std::this_thread::sleep_for(20ms);
        queue.Post({1026, 1, -5});
    });
    ASSERT_TRUE(queue.Take(&message, kLongWaitMilliseconds));
    poster.join();
    EXPECT_EQ(message.message, 1026u);
    EXPECT_EQ(message.wParam, 1u);
    EXPECT_EQ(message.lParam, -5);
}

TEST(DvxMessageQueue, DispatchPendingHandlesWhatIsQueuedNowInOrder)
{
    CDvxMessageQueue queue;
    queue.Post({1, 0, 0});
    // Without a dispatcher the messages stay.
    queue.DispatchPending();
    std::vector<uint32_t> handled;
    queue.SetDispatcher([&](const SDvxMessage& message) {
        handled.push_back(message.message);
        // A handler that posts again does not keep the caller here.
        queue.Post({message.message + 10, 0, 0});
    });
    queue.Post({2, 0, 0});
    queue.DispatchPending();
    EXPECT_EQ(handled, (std::vector<uint32_t>{1, 2}));
    // The first pass handled 1 and 2 and queued 11 and 12. This one handles those two and leaves
    // 21 and 22 queued.
    queue.DispatchPending();
    EXPECT_EQ(handled, (std::vector<uint32_t>{1, 2, 11, 12}));
}

TEST(DvxMessageQueue, BindingsStackPerThread)
{
    CDvxMessageQueue outer;
    CDvxMessageQueue inner;
    EXPECT_EQ(CDvxMessageQueue::GetCurrentForThread(), nullptr);
    {
        const CDvxMessageQueue::CThreadBinding outerBinding(outer);
        EXPECT_EQ(CDvxMessageQueue::GetCurrentForThread(), &outer);
        {
            const CDvxMessageQueue::CThreadBinding innerBinding(inner);
            EXPECT_EQ(CDvxMessageQueue::GetCurrentForThread(), &inner);
            // It starts out non-null, so the null checked below must come from the other thread.
            CDvxMessageQueue* seenElsewhere = &inner;
            std::thread([&seenElsewhere] { seenElsewhere = CDvxMessageQueue::GetCurrentForThread(); }).join();
            EXPECT_EQ(seenElsewhere, nullptr);
            // The same queue bound twice (a nested loop of the same dialog) comes off once.
            const CDvxMessageQueue::CThreadBinding again(outer);
            EXPECT_EQ(CDvxMessageQueue::GetCurrentForThread(), &outer);
        }
        // The bindings come off in reverse order, first the second one of outer and then inner,
        // which uncovers the first one of outer.
        EXPECT_EQ(CDvxMessageQueue::GetCurrentForThread(), &outer);
    }
    EXPECT_EQ(CDvxMessageQueue::GetCurrentForThread(), nullptr);
    {
        // A queue that goes while bound is no longer current.
        auto bound = std::make_unique<CDvxMessageQueue>();
        // Nothing here pops this binding, so the destructor of the queue has to take it off.
        bound->PushThreadBinding();
        bound.reset();
        EXPECT_EQ(CDvxMessageQueue::GetCurrentForThread(), nullptr);
    }
}

// A worker that, once asked to stop, posts its result and waits (bounded) until the caller has
// handled it before it ends: only a stop that dispatches while it waits lets it end at once.
class CAcknowledgedWorker : public CDvxThread
{
public:
    CAcknowledgedWorker(CDvxMessageQueue& queue, int acknowledgeWaitMilliseconds)
        : m_queue(queue), m_acknowledgeWaitMilliseconds(acknowledgeWaitMilliseconds)
    {
    }
    // The thread must end here, because Run uses members of this class that are gone by the time
    // the base destructor runs.
    ~CAcknowledgedWorker() override { Stop(); }

    std::atomic<bool> m_acknowledged{false};
    std::atomic<bool> m_endedAcknowledged{false};

protected:
    uint32_t Run() override
    {
        SetState(kStateRunning);
        while (!IsStopRequested())
        {
            std::this_thread::sleep_for(1ms);
        }
        m_queue.Post({1026, 0, 0});
        for (int i = 0; i < m_acknowledgeWaitMilliseconds && !m_acknowledged; ++i)
        {
            std::this_thread::sleep_for(1ms);
        }
        // The result is kept separately, because a dispatcher may still set m_acknowledged when it
        // handles the message posted next.
        m_endedAcknowledged = m_acknowledged.load();
        // The very last message, posted right before the end.
        m_queue.Post({1027, 0, 0});
        SetState(kStateStopped);
        return 0;
    }

private:
    // The queue is not owned and must outlive the thread; the tests declare it before the worker,
    // so it is destroyed after it.
    CDvxMessageQueue& m_queue;
    const int m_acknowledgeWaitMilliseconds;
};

TEST(DvxMessageQueueConcurrency, StopInsideALoopHandlesTheWorkersMessagesWhileItWaits)
{
    CDvxMessageQueue queue;
    CAcknowledgedWorker worker(queue, static_cast<int>(kLongWaitMilliseconds));
    std::vector<uint32_t> handled;
    queue.SetDispatcher([&](const SDvxMessage& message) {
        handled.push_back(message.message);
        worker.m_acknowledged = true;
    });
    // This binding lets Stop find the queue from the calling thread; the next test leaves it out.
    const CDvxMessageQueue::CThreadBinding binding(queue);
    ASSERT_TRUE(worker.Start());
    worker.Stop();
    EXPECT_TRUE(worker.m_endedAcknowledged);
    // Even 1027, posted just before the thread ends, is handled before Stop returns.
    EXPECT_EQ(handled, (std::vector<uint32_t>{1026, 1027}));
}

TEST(DvxMessageQueueConcurrency, StopOutsideALoopLeavesTheMessagesQueued)
{
    CDvxMessageQueue queue;
    // Nobody will acknowledge, so the worker uses up its whole wait, which is kept short.
    CAcknowledgedWorker worker(queue, 50);
    int handled = 0;
    queue.SetDispatcher([&handled](const SDvxMessage&) { ++handled; });
    ASSERT_TRUE(worker.Start());
    worker.Stop();
    EXPECT_FALSE(worker.m_endedAcknowledged);
    EXPECT_EQ(handled, 0);
    SDvxMessage message;
    // The first message posted is still at the front, and 1027 is left behind it.
    EXPECT_TRUE(queue.TryTake(&message));
    EXPECT_EQ(message.message, 1026u);
}
}
