/*
 * Each started timer has its own thread, which waits on a condition variable between posts so that
 * Kill can cut a period short.
 */
#include "core/platform/DvxMessageTimer.h"

#include "core/platform/DvxClock.h"
#include "core/platform/DvxMessageQueue.h"

#include <algorithm>

CDvxMessageTimer::~CDvxMessageTimer()
{
    Kill();
}

void CDvxMessageTimer::Start(CDvxMessageQueue& queue, uint64_t timerId, uint32_t periodMilliseconds)
{
    // An earlier thread must end first, since assigning to a std::thread that is still joinable
    // terminates the program.
    Kill();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_killRequested = false;
    m_thread = std::thread(&CDvxMessageTimer::Run, this, &queue, timerId, std::max<uint32_t>(periodMilliseconds, 1));
}

void CDvxMessageTimer::Kill()
{
    // The thread is moved out under the lock but joined after it, because Run needs the mutex to
    // see the request.
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_killRequested = true;
        thread.swap(m_thread);
    }
    m_killed.notify_all();
    if (thread.joinable())
    {
        thread.join();
    }
}

bool CDvxMessageTimer::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread.joinable();
}

void CDvxMessageTimer::Run(CDvxMessageQueue* queue, uint64_t timerId, uint32_t periodMilliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!CDvxClock::WaitFor(m_killed, lock, periodMilliseconds, [this] { return m_killRequested; }))
    {
        // Posting never blocks, so the lock may stay held.
        queue->Post(SDvxMessage{kTimerMessage, timerId, 0});
    }
}
