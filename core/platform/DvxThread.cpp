#include "core/platform/DvxThread.h"

#include "core/platform/DvxClock.h"
#include "core/platform/DvxCriticalSectionEx.h"
#include "core/platform/DvxMessageQueue.h"
#include "core/platform/DvxSingleLock.h"

#include <cerrno>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
// Waits for the worker are made of waits of this length.
constexpr uint32_t kWaitSliceMilliseconds = 10;
// How far SetPriority raises the worker above the process's priority (nice steps).
constexpr int kHighestPriorityRaise = 2;
// The priority that OnPriorityChanged reports after a raise.
constexpr int kHighestPriority = 2;
// The default body's exit code.
constexpr uint32_t kDefaultExitCode = 0xFFFFFFFF;
// A worker's stack: small enough that the C library keeps the stacks of ended workers for the
// next ones (every open of a device starts a worker per protocol stack, and unmapping a stack
// costs every processor a flush of its address cache), and far more than a worker's calls use.
constexpr size_t kStackBytes = 2 * 1024 * 1024;

thread_local const CDvxThread* t_currentThread = nullptr;
}

CDvxThread::~CDvxThread()
{
    Stop();
    CDvxSingleLock startStop(&m_startStopLock, true);
    CloseThreadHandle();
}

bool CDvxThread::Start()
{
    CDvxSingleLock startStop(&m_startStopLock, true);
    if (GetState() != kStateStopped)
    {
        return false;
    }
    CloseThreadHandle();
    m_threadId = 0;
    SetState(kStateStarting);
    std::unique_lock<std::mutex> lock(m_stateLock);
    m_alive = true;
    m_entered = false;
    pthread_attr_t attributes;
    const bool begun = pthread_attr_init(&attributes) == 0 &&
                       pthread_attr_setstacksize(&attributes, kStackBytes) == 0 &&
                       pthread_create(&m_thread, &attributes, &CDvxThread::ThreadStart, this) == 0;
    pthread_attr_destroy(&attributes);
    if (!begun)
    {
        m_alive = false;
        lock.unlock();
        SetState(kStateStartFailed);
        return false;
    }
    // Start does not wait for the new thread to come up (an open starts several workers, and on
    // a busy machine each would cost a wait for a processor): GetThreadId waits for its id.
    m_joinable = true;
    m_handleOpen = true;
    return true;
}

void* CDvxThread::ThreadStart(void* thread)
{
    static_cast<CDvxThread*>(thread)->ThreadEntry();
    return nullptr;
}

void CDvxThread::ThreadEntry()
{
    t_currentThread = this;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_threadId = DvxGetCurrentThreadId();
        m_entered = true;
        m_stateChanged.notify_all();
    }
    OnThreadInit();
    try
    {
        Run();
    }
    catch (...)
    {
        // A body that throws ends its thread like one that returns, without having set its end.
        SetState(kStateStopped);
    }
    m_threadId = 0;
    OnThreadExit();
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_alive = false;
    m_stateChanged.notify_all();
}

uint32_t CDvxThread::Run()
{
    SetState(kStateRunning);
    while (!IsStopRequested())
    {
        CDvxClock::Sleep(1);
    }
    SetState(kStateStopped);
    return kDefaultExitCode;
}

int CDvxThread::OnThreadInit()
{
    return 0;
}

int CDvxThread::OnThreadExit()
{
    return 0;
}

bool CDvxThread::Stop()
{
    if (IsWorker())
    {
        // Waiting here would wait for this very thread: only request the stop.
        if (GetState() == kStateRunning)
        {
            SetState(kStateStopRequested);
        }
        return true;
    }
    CDvxSingleLock startStop(&m_startStopLock, true);
    WaitWhileStarting();
    if (GetState() == kStateRunning)
    {
        SetState(kStateStopRequested);
    }
    // Also after a stop that another caller requested, or a body that ended by itself, the
    // thread is joined, so that no hook of it runs once Stop has returned.
    WaitForThreadEnd();
    CloseThreadHandle();
    m_threadId = 0;
    return true;
}

void CDvxThread::RequestStop()
{
    CDvxSingleLock startStop(&m_startStopLock, true);
    // A thread just started is waited for until its body has begun, as Stop does, so that the
    // request reaches it (the workers of one caller come up meanwhile, side by side).
    if (!IsWorker())
    {
        WaitWhileStarting();
    }
    if (GetState() == kStateRunning)
    {
        SetState(kStateStopRequested);
    }
}

bool CDvxThread::IsWorker() const
{
    return t_currentThread == this;
}

void CDvxThread::WaitWhileStarting()
{
    // A body that has not set state 2 yet would miss the stop request and could outlive the
    // object, so wait until it has begun (or the thread has ended without it).
    std::unique_lock<std::mutex> lock(m_stateLock);
    const auto begun = [this] { return m_state != kStateStarting || !m_alive; };
    while (!CDvxClock::WaitFor(m_stateChanged, lock, kWaitSliceMilliseconds, begun))
    {
    }
}

void CDvxThread::WaitForThreadEnd()
{
    // The wait also ends when the body has set state 4 but the thread has not yet ended.
    // A caller inside a modal loop keeps handling its loop's messages between the slices of
    // the wait, so that what the worker posts last (its result) is handled meanwhile.
    CDvxMessageQueue* const queue = CDvxMessageQueue::GetCurrentForThread();
    std::unique_lock<std::mutex> lock(m_stateLock);
    const auto ended = [this] { return !m_alive || !(m_handleOpen && IsActiveState(m_state)); };
    while (!CDvxClock::WaitFor(m_stateChanged, lock, kWaitSliceMilliseconds, ended))
    {
        if (queue != nullptr)
        {
            lock.unlock();
            queue->DispatchPending();
            lock.lock();
        }
    }
    if (queue != nullptr)
    {
        lock.unlock();
        queue->DispatchPending();
    }
}

void CDvxThread::CloseThreadHandle()
{
    if (m_joinable)
    {
        if (pthread_equal(m_thread, pthread_self()) != 0)
        {
            pthread_detach(m_thread);
        }
        else
        {
            pthread_join(m_thread, nullptr);
        }
        m_joinable = false;
    }
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_handleOpen = false;
}

bool CDvxThread::IsActive()
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_handleOpen && IsActiveState(m_state);
}

bool CDvxThread::IsThreadAlive()
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_handleOpen && m_alive;
}

uint32_t CDvxThread::GetThreadId()
{
    // A thread just started has its id once it has entered.
    std::unique_lock<std::mutex> lock(m_stateLock);
    const auto known = [this] { return m_entered || !m_alive; };
    while (!CDvxClock::WaitFor(m_stateChanged, lock, kWaitSliceMilliseconds, known))
    {
    }
    return m_threadId;
}

bool CDvxThread::SetPriority()
{
    const uint32_t threadId = GetThreadId();
    if (threadId == 0 || !IsThreadAlive())
    {
        return false;
    }
    errno = 0;
    const int processPriority = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (processPriority == -1 && errno != 0)
    {
        return false;
    }
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), processPriority - kHighestPriorityRaise) != 0)
    {
        return false;
    }
    m_eventsSource->FirePriorityChanged(kHighestPriority);
    return true;
}
