#include "core/platform/DvxMessageQueue.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
// The queues bound to this thread, innermost last.
thread_local std::vector<CDvxMessageQueue*> t_boundQueues;
}

CDvxMessageQueue::CDvxMessageQueue() = default;

CDvxMessageQueue::~CDvxMessageQueue()
{
    // A queue that goes while still bound (a loop left by an exception) is no one's any more.
    t_boundQueues.erase(std::remove(t_boundQueues.begin(), t_boundQueues.end(), this), t_boundQueues.end());
}

void CDvxMessageQueue::Post(const SDvxMessage& message)
{
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(message);
        wake = m_wakeHandler;
    }
    m_posted.notify_all();
    if (wake)
    {
        wake();
    }
}

bool CDvxMessageQueue::Take(SDvxMessage* message, uint32_t timeoutMilliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_posted.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds), [this] { return !m_messages.empty(); }))
    {
        return false;
    }
    *message = m_messages.front();
    m_messages.pop_front();
    return true;
}

bool CDvxMessageQueue::TryTake(SDvxMessage* message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_messages.empty())
    {
        return false;
    }
    *message = m_messages.front();
    m_messages.pop_front();
    return true;
}

void CDvxMessageQueue::SetWakeHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wakeHandler = std::move(handler);
}

void CDvxMessageQueue::SetDispatcher(std::function<void(const SDvxMessage&)> dispatcher)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dispatcher = std::move(dispatcher);
}

void CDvxMessageQueue::DispatchPending()
{
    std::function<void(const SDvxMessage&)> dispatcher;
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dispatcher = m_dispatcher;
        count = m_messages.size();
    }
    if (!dispatcher)
    {
        return;
    }
    // Only what is queued now: a handler that posts again does not keep the caller here. A handler
    // may itself dispatch (a nested wait), so each message is taken on its own.
    SDvxMessage message;
    for (size_t i = 0; i < count && TryTake(&message); ++i)
    {
        dispatcher(message);
    }
}

void CDvxMessageQueue::PushThreadBinding()
{
    t_boundQueues.push_back(this);
}

void CDvxMessageQueue::PopThreadBinding()
{
    // The innermost binding of this queue goes, also when bindings end out of order.
    const auto found = std::find(t_boundQueues.rbegin(), t_boundQueues.rend(), this);
    if (found != t_boundQueues.rend())
    {
        t_boundQueues.erase(std::next(found).base());
    }
}

CDvxMessageQueue* CDvxMessageQueue::GetCurrentForThread()
{
    return t_boundQueues.empty() ? nullptr : t_boundQueues.back();
}
