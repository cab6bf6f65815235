#include "core/platform/DvxProcessSemaphore.h"

#include "core/platform/DvxClock.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace
{
// An unlimited wait is made of waits of this length, so that it goes through the clock.
constexpr uint32_t kWaitSliceMilliseconds = 1000;
}

// The count and the threads waiting for it, first come first: a release hands the count to the
// first waiter without it being free in between, so that a thread that takes it again at once
// cannot keep it from the others.
struct CDvxProcessSemaphore::SShared
{
    std::mutex mutex;
    std::condition_variable released;
    bool taken = false;
    std::deque<bool*> waiting;
};

namespace
{
// The shared states by name, while an object of that name exists.
std::mutex g_namesMutex;
std::map<CStdStr, std::weak_ptr<CDvxProcessSemaphore::SShared>>& GetNames()
{
    static auto* names = new std::map<CStdStr, std::weak_ptr<CDvxProcessSemaphore::SShared>>();
    return *names;
}
}

CDvxProcessSemaphore::CDvxProcessSemaphore(const CStdStr& name) : m_name(name)
{
    std::lock_guard<std::mutex> lock(g_namesMutex);
    std::weak_ptr<SShared>& entry = GetNames()[m_name];
    m_shared = entry.lock();
    if (!m_shared)
    {
        m_shared = std::make_shared<SShared>();
        entry = m_shared;
    }
}

CDvxProcessSemaphore::~CDvxProcessSemaphore()
{
    Unlock();
    std::lock_guard<std::mutex> lock(g_namesMutex);
    m_shared.reset();
    const auto found = GetNames().find(m_name);
    if (found != GetNames().end() && found->second.expired())
    {
        GetNames().erase(found);
    }
}

bool CDvxProcessSemaphore::Lock(uint32_t timeout)
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    if (!m_shared->taken && m_shared->waiting.empty())
    {
        m_shared->taken = true;
    }
    else if (!WaitForHandOver(lock, timeout))
    {
        return false;
    }
    m_held = true;
    return true;
}

bool CDvxProcessSemaphore::WaitForHandOver(std::unique_lock<std::mutex>& lock, uint32_t timeout)
{
    bool handed = false;
    m_shared->waiting.push_back(&handed);
    const auto isHanded = [&handed] { return handed; };
    const uint32_t startTick = CDvxClock::GetTickCount();
    while (!handed)
    {
        uint32_t slice = kWaitSliceMilliseconds;
        if (timeout != kDvxInfinite)
        {
            const uint32_t elapsed = CDvxClock::TicksSince(startTick);
            if (elapsed >= timeout)
            {
                break;
            }
            slice = std::min(slice, timeout - elapsed);
        }
        CDvxClock::WaitFor(m_shared->released, lock, slice, isHanded);
    }
    if (!handed)
    {
        m_shared->waiting.erase(std::find(m_shared->waiting.begin(), m_shared->waiting.end(), &handed));
    }
    return handed;
}

bool CDvxProcessSemaphore::Unlock()
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (!m_held)
    {
        return false;
    }
    m_held = false;
    if (m_shared->waiting.empty())
    {
        m_shared->taken = false;
        return true;
    }
    *m_shared->waiting.front() = true;
    m_shared->waiting.pop_front();
    m_shared->released.notify_all();
    return true;
}
