/*
 * Tests the life of a worker thread: its states, the events fired on each change, and the ways to
 * stop it. States run from 4 (stopped) to 0 on Start, 2 when the body runs, 3 on a stop request
 * and back to 4. Recording sinks note each event with the thread that fired it, so one list
 * comparison checks both order and origin. The worker classes supply bodies that poll
 * IsStopRequested. RequestStop only asks, while Stop called from outside also waits for the end,
 * and the tests use both at awkward moments, such as directly after Start.
 */
#include "core/platform/DvxCriticalSectionEx.h"
#include "core/platform/DvxThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace
{
// Holds either kind of event; the priority flag tells whether previous and current are priorities
// or states. callerThread is the thread that made the call, not the thread object the event is
// about.
struct SEvent
{
    CDvxThreadBase* thread;
    bool priority;
    int previous;
    int current;
    uint32_t callerThread;

    bool operator==(const SEvent& other) const
    {
        return thread == other.thread && priority == other.priority && previous == other.previous &&
               current == other.current && callerThread == other.callerThread;
    }
};

// Lets a failed comparison print readable events, such as "state 4->3 on 17" for a stop request
// fired by thread 17.
std::ostream& operator<<(std::ostream& out, const SEvent& event)
{
    return out << (event.priority ? "priority " : "state ") << event.previous << "->" << event.current << " on "
               << event.callerThread;
}

// Needs both bases: Advise takes it as a CIEventsBase, and the events arrive through
// CIThreadBaseEvents. Controlling thread and worker both call it, hence the mutex around the list.
class CRecordingSink : public CIEventsBase, public CIThreadBaseEvents
{
public:
    void OnStateChanged(CDvxThreadBase* thread, int previousState, int newState) override
    {
        Record({thread, false, previousState, newState, DvxGetCurrentThreadId()});
    }
    void OnPriorityChanged(CDvxThreadBase* thread, int previousPriority, int newPriority) override
    {
        Record({thread, true, previousPriority, newPriority, DvxGetCurrentThreadId()});
    }

    // Returns a copy, so a test can walk through it while the worker adds more. Take begin and end
    // from one stored result, since two calls give two different vectors.
    std::vector<SEvent> Events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

private:
    void Record(const SEvent& event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(event);
    }

    std::mutex m_mutex;
    std::vector<SEvent> m_events;
};

// A sink of another kind: it must not be called.
class COtherSink : public CIEventsBase
{
};

// Polls for about five seconds or a little more (1000 sleeps of 5 ms), with a last look after the
// final sleep. Used for conditions that nothing signals, such as a thread having ended.
bool WaitUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 1000; ++i)
    {
        if (condition())
        {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

// A worker whose body works on a member of its own, as worker classes do.
class CCountingThread : public CDvxThread
{
public:
    // Stop has to be called here and not left to the base class: by the time a base destructor
    // runs, m_steps is destroyed while the body might still be using it.
    ~CCountingThread() override
    {
        Stop();
    }

protected:
    uint32_t Run() override
    {
        SetState(kStateRunning);
        while (!IsStopRequested())
        {
            // Needs no lock, as only the body touches the vector. Its constant use of heap memory
            // is deliberate: a body that outlived its object would work on freed memory.
            m_steps->push_back(static_cast<int>(m_steps->size()));
            // Keeps the vector small however long the thread runs.
            if (m_steps->size() > 1000)
            {
                m_steps->clear();
            }
            std::this_thread::yield();
        }
        SetState(kStateStopped);
        return 7;
    }

private:
    std::unique_ptr<std::vector<int>> m_steps = std::make_unique<std::vector<int>>();
};

// A body that asks for its own stop.
class CSelfStoppingThread : public CDvxThread
{
public:
    ~CSelfStoppingThread() override
    {
        Stop();
    }

protected:
    uint32_t Run() override
    {
        SetState(kStateRunning);
        // Called on the worker itself, Stop cannot wait for the thread to end, as it would wait
        // for itself. It has to return with the stop merely requested, and the loop below then
        // ends.
        Stop();
        while (!IsStopRequested())
        {
            std::this_thread::yield();
        }
        SetState(kStateStopped);
        return 0;
    }
};
}

TEST(DvxThread, NewThreadIsStoppedAndStopDoesNothing)
{
    CDvxThread thread;
    CRecordingSink sink;
    thread.GetEventsSource()->Advise(&sink);
    EXPECT_EQ(thread.GetState(), CDvxThreadBase::kStateStopped);
    EXPECT_FALSE(thread.IsActive());
    EXPECT_FALSE(thread.IsThreadAlive());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetThreadId(), 0u);
    // There is no thread yet whose priority could change, so the call fails, and the empty event
    // list below shows that it told nobody.
    EXPECT_FALSE(thread.SetPriority());
    EXPECT_TRUE(thread.Stop());
    EXPECT_TRUE(sink.Events().empty());
}

TEST(DvxThread, SetStateFiresOnlyChangesFromTheLastToldState)
{
    CDvxThread thread;
    CRecordingSink sink;
    COtherSink other;
    // Advised first, so that a sink of the wrong kind comes before the right one and must be
    // passed over without ending the delivery.
    thread.GetEventsSource()->Advise(&other);
    thread.GetEventsSource()->Advise(&sink);
    const uint32_t self = DvxGetCurrentThreadId();

    thread.SetState(CDvxThreadBase::kStateStopped);
    EXPECT_TRUE(sink.Events().empty());
    thread.SetState(CDvxThreadBase::kStateStopRequested);
    // State 3 is all that IsStopRequested looks for here; no thread has been started.
    EXPECT_TRUE(thread.IsStopRequested());
    // The base reading of IsActive needs no thread; the thread's needs one.
    EXPECT_TRUE(thread.CDvxThreadBase::IsActive());
    EXPECT_FALSE(thread.IsActive());
    thread.SetState(CDvxThreadBase::kStateStopRequested);
    thread.SetState(CDvxThreadBase::kStateStopped);
    // Four calls give two events. Setting 4 in state 4 is silent, 3 gives 4->3, 3 again is silent,
    // and 4 gives 3->4. They carry this thread's id because SetState fires on its caller.
    const std::vector<SEvent> expected = {{&thread, false, 4, 3, self}, {&thread, false, 3, 4, self}};
    EXPECT_EQ(sink.Events(), expected);
}

TEST(DvxThreadConcurrency, StateTableAndEventThreads)
{
    CDvxThread thread;
    CRecordingSink sink;
    thread.GetEventsSource()->Advise(&sink);
    const uint32_t self = DvxGetCurrentThreadId();

    ASSERT_TRUE(thread.Start());
    // Read while the thread lives, because the id is 0 again after Stop.
    const uint32_t worker = thread.GetThreadId();
    EXPECT_NE(worker, 0u);
    EXPECT_NE(worker, self);
    EXPECT_TRUE(thread.IsThreadAlive());
    // Without this wait the stop request could come before the body reports that it runs, and the
    // order expected below would no longer be certain.
    ASSERT_TRUE(WaitUntil([&] { return thread.IsRunning(); }));
    EXPECT_TRUE(thread.IsActive());
    // Start is accepted only in state 4.
    EXPECT_FALSE(thread.Start());

    EXPECT_TRUE(thread.Stop());
    EXPECT_EQ(thread.GetState(), CDvxThreadBase::kStateStopped);
    EXPECT_FALSE(thread.IsActive());
    EXPECT_FALSE(thread.IsThreadAlive());
    EXPECT_EQ(thread.GetThreadId(), 0u);
    // The controlling thread fires 0 and 3, the worker 2 and 4.
    const std::vector<SEvent> expected = {{&thread, false, 4, 0, self},
                                          {&thread, false, 0, 2, worker},
                                          {&thread, false, 2, 3, self},
                                          {&thread, false, 3, 4, worker}};
    EXPECT_EQ(sink.Events(), expected);

    // A stopped thread starts again.
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.Stop());
    // Four events for each of the two runs. Nothing waits for the running state this time, so the
    // body has to report it even when Stop follows at once.
    EXPECT_EQ(sink.Events().size(), 8u);
}

TEST(DvxThreadConcurrency, StopRightAfterStartStopsTheBody)
{
    // Repeated because the outcome depends on timing: Stop may find the body not yet begun, just
    // starting or already running.
    for (int round = 0; round < 50; ++round)
    {
        CDvxThread thread;
        ASSERT_TRUE(thread.Start());
        EXPECT_TRUE(thread.Stop());
        EXPECT_EQ(thread.GetState(), CDvxThreadBase::kStateStopped);
        EXPECT_FALSE(thread.IsThreadAlive());
    }
}

TEST(DvxThreadConcurrency, DestroyedRightAfterStartDoesNotOutliveItsObject)
{
    for (int round = 0; round < 100; ++round)
    {
        // Both kinds are needed: the plain thread relies on the stop in the library's own
        // destructor, the counting one on the Stop in its derived destructor.
        auto plain = std::make_unique<CDvxThread>();
        ASSERT_TRUE(plain->Start());
        plain.reset();
        auto counting = std::make_unique<CCountingThread>();
        ASSERT_TRUE(counting->Start());
        counting.reset();
    }
}

// Several workers asked to stop end together before any of them is joined.
TEST(DvxThreadConcurrency, RequestStopEndsTheBodyWithoutJoining)
{
    std::vector<std::unique_ptr<CCountingThread>> threads(4);
    for (auto& thread : threads)
    {
        thread = std::make_unique<CCountingThread>();
        ASSERT_TRUE(thread->Start());
        // Makes sure that the request meets a running body; the early request has a test of its
        // own further down.
        ASSERT_TRUE(WaitUntil([&] { return thread->GetState() == CDvxThreadBase::kStateRunning; }));
    }
    // A separate loop, so that all bodies are asked before the first is waited for and can wind
    // down side by side.
    for (auto& thread : threads)
    {
        thread->RequestStop();
    }
    for (auto& thread : threads)
    {
        // Checked before Stop is called, which proves that the body ended on the request alone.
        // Stop must still succeed on such a thread.
        ASSERT_TRUE(WaitUntil([&] { return !thread->IsThreadAlive(); }));
        EXPECT_EQ(thread->GetState(), CDvxThreadBase::kStateStopped);
        EXPECT_TRUE(thread->Stop());
        // A stopped thread stays stopped.
        thread->RequestStop();
        // A late request must not turn 4 into 3: no body is left to set 4 again, and Start is
        // accepted only in that state.
        EXPECT_EQ(thread->GetState(), CDvxThreadBase::kStateStopped);
    }
}

// Start does not wait for the new thread: a stop requested at once still reaches each body, which
// ends without being joined.
TEST(DvxThreadConcurrency, RequestStopRightAfterStartReachesTheBody)
{
    std::vector<std::unique_ptr<CCountingThread>> threads(8);
    for (auto& thread : threads)
    {
        thread = std::make_unique<CCountingThread>();
        ASSERT_TRUE(thread->Start());
    }
    for (auto& thread : threads)
    {
        // The request may arrive before the body calls SetState(kStateRunning). If that call wiped
        // it out, the loop in Run would never end.
        thread->RequestStop();
    }
    for (auto& thread : threads)
    {
        ASSERT_TRUE(WaitUntil([&] { return !thread->IsThreadAlive(); }));
        EXPECT_EQ(thread->GetState(), CDvxThreadBase::kStateStopped);
    }
}

TEST(DvxThreadConcurrency, BodyThatStopsItselfEnds)
{
    CSelfStoppingThread thread;
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(WaitUntil([&] { return !thread.IsThreadAlive(); }));
    EXPECT_EQ(thread.GetState(), CDvxThreadBase::kStateStopped);
    // From outside, Stop still returns true for a thread that has already ended by itself.
    EXPECT_TRUE(thread.Stop());
}

TEST(DvxThreadConcurrency, SinksAreCalledInsideTheSourcesLock)
{
    CDvxThread thread;
    std::mutex mutex;
    std::condition_variable changed;
    bool inEvent = false;
    bool release = false;

    class CBlockingSink : public CIEventsBase, public CIThreadBaseEvents
    {
    public:
        std::function<void(int)> onState;
        void OnStateChanged(CDvxThreadBase*, int, int newState) override
        {
            onState(newState);
        }
        void OnPriorityChanged(CDvxThreadBase*, int, int) override
        {
        }
    } blocking;
    // Blocks only on the running event, which the worker fires. Start fires its own event on the
    // test thread, and blocking there would hold up Start itself.
    blocking.onState = [&](int newState) {
        if (newState != CDvxThreadBase::kStateRunning)
        {
            return;
        }
        std::unique_lock<std::mutex> lock(mutex);
        inEvent = true;
        changed.notify_all();
        // Gives up the mutex while waiting, so the test can set release. The time limit lets the
        // worker go on if the test never does.
        changed.wait_for(lock, 10s, [&] { return release; });
    };
    thread.GetEventsSource()->Advise(&blocking);
    ASSERT_TRUE(thread.Start());
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return inEvent; }));
    }
    // While the worker is inside the event, another thread cannot change the sink list.
    CRecordingSink late;
    // On a thread of its own, because Advise is expected to block until the event is over. The
    // late sink is declared first, so it outlives the future that may still be using it.
    auto advise = std::async(std::launch::async, [&] { return thread.GetEventsSource()->Advise(&late); });
    EXPECT_EQ(advise.wait_for(150ms), std::future_status::timeout);
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
        changed.notify_all();
    }
    ASSERT_EQ(advise.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(advise.get());
    EXPECT_TRUE(thread.Stop());
    // The late sink was told of the stop request and the stop.
    ASSERT_EQ(late.Events().size(), 2u);
    EXPECT_EQ(late.Events()[0].previous, CDvxThreadBase::kStateRunning);
    EXPECT_EQ(late.Events()[1].current, CDvxThreadBase::kStateStopped);
    thread.GetEventsSource()->Unadvise(&blocking);
}

TEST(DvxThreadConcurrency, SinkMayUnadviseItselfInsideAnEvent)
{
    CDvxThread thread;
    CRecordingSink kept;
    class CLeavingSink : public CIEventsBase, public CIThreadBaseEvents
    {
    public:
        CEventsSourceBase* source = nullptr;
        int calls = 0;
        void OnStateChanged(CDvxThreadBase*, int, int) override
        {
            ++calls;
            // Runs inside the event, on the thread that already holds the source's lock, so that
            // lock must be re-entrant. The sink list also changes while the source is going
            // through it.
            source->Unadvise(this);
        }
        void OnPriorityChanged(CDvxThreadBase*, int, int) override
        {
        }
    } leaving;
    leaving.source = thread.GetEventsSource();
    // Advised before the kept sink, so its removal happens with another sink still to be served.
    thread.GetEventsSource()->Advise(&leaving);
    thread.GetEventsSource()->Advise(&kept);
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.Stop());
    // One call, for the event that Start fires; the later ones must pass it by.
    EXPECT_EQ(leaving.calls, 1);
    EXPECT_TRUE(leaving.GetSources().empty());
    // The unadvising sink's own release of the lock did not end the firing thread's hold;
    // the kept sink heard at least the later events.
    EXPECT_GE(kept.Events().size(), 3u);
}

TEST(DvxThreadConcurrency, SetPriorityFiresOnSuccessOnly)
{
    CDvxThread thread;
    CRecordingSink sink;
    thread.GetEventsSource()->Advise(&sink);
    ASSERT_TRUE(thread.Start());
    // The body's own state event comes first: a thread that is merely starting still fires it.
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<SEvent> seen = sink.Events();
        return std::any_of(seen.begin(), seen.end(), [](const SEvent& event) {
            return !event.priority && event.current == CDvxThreadBase::kStateRunning;
        });
    }));
    // No event is due between the running state and Stop, so one that appears after this count
    // comes from SetPriority.
    const size_t before = sink.Events().size();
    // The system may refuse a higher priority, depending on the user's rights, so both outcomes
    // are accepted: success has to fire exactly one event, and failure none.
    const bool raised = thread.SetPriority();
    const std::vector<SEvent> events = sink.Events();
    if (raised)
    {
        ASSERT_EQ(events.size(), before + 1);
        // The event carries the test's thread id: like SetState, SetPriority fires on the thread
        // that calls it, not on the worker.
        EXPECT_EQ(events.back(), (SEvent{&thread, true, -1, 2, DvxGetCurrentThreadId()}));
    }
    else
    {
        EXPECT_EQ(events.size(), before);
    }
    EXPECT_TRUE(thread.Stop());
}
