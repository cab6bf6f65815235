// CDvxThread: a worker thread. Start runs OnThreadInit, Run and OnThreadExit on a new thread;
// Stop asks the body to stop and waits until it has ended. Worker classes override Run, which
// sets state 2 when it begins, polls IsStopRequested and sets state 4 before it returns.
// A class that overrides Run calls Stop in its own destructor, so that its body has ended
// before its members go away.
#pragma once

#include "core/platform/DvxCriticalSection.h"
#include "core/platform/DvxThreadBase.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

class CDvxThread : public CDvxThreadBase
{
public:
    CDvxThread() = default;
    // Stops the thread and waits until it has ended.
    ~CDvxThread() override;

    // Accepted only in state 4; false when the thread is in another state or cannot be begun
    // (state 1 then).
    bool Start() override;
    // In state 2: requests the stop. Then waits until the body has ended and the thread is
    // joined; inside a modal loop the wait keeps dispatching the messages posted to the loop's
    // queue (CDvxMessageQueue::GetCurrentForThread). A thread that was just started is first
    // waited for until its body has begun. On the worker itself it only requests the stop.
    // Always true.
    bool Stop() override;
    // In state 2: requests the stop without waiting for the body to end (a later Stop joins); a
    // thread that was just started is first waited for until its body has begun. Lets a caller
    // that stops several workers ask them all before it waits for each.
    void RequestStop();
    // State 0, 2 or 3 while a thread exists.
    bool IsActive() override;
    // Raises the worker's scheduling priority; fires OnPriorityChanged with priority 2.
    bool SetPriority() override;
    // True from Start until the thread has run its last hook.
    bool IsThreadAlive() override;
    // The worker's thread id while its body runs, else 0; right after Start it waits until the
    // new thread has entered.
    uint32_t GetThreadId();

protected:
    // The body; its result is the thread's exit code. The default sets state 2, waits for the
    // stop request and sets state 4.
    virtual uint32_t Run();
    // Hooks run on the new thread before and after Run; their results are not used.
    virtual int OnThreadInit();
    virtual int OnThreadExit();

private:
    static void* ThreadStart(void* thread);
    void ThreadEntry();
    bool IsWorker() const;
    void WaitWhileStarting();
    void WaitForThreadEnd();
    void CloseThreadHandle();

    // Serialises Start and Stop; guards m_thread and m_joinable.
    CDvxCriticalSection m_startStopLock;
    pthread_t m_thread{};
    bool m_joinable = false;
    // Guarded by the state lock.
    bool m_handleOpen = false;
    bool m_alive = false;
    bool m_entered = false;
    std::atomic<uint32_t> m_threadId{0};
};
