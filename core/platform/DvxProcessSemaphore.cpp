#include "core/platform/DvxProcessSemaphore.h"

#include "core/platform/DvxClock.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

namespace
{
// An unlimited wait is made of waits of this length, so that it goes through the clock.
constexpr uint32_t kWaitSliceMilliseconds = 1000;
}

// The count is taken and given back without the mutex while nobody waits; a waiter registers
// and sleeps under the mutex, and a release that sees a registered waiter wakes one under it.
// Both sides write their own word before they read the other's (sequentially consistent), so a
// release cannot miss a waiter that has not yet seen the count free.
struct CDvxProcessSemaphore::SShared
{
    std::atomic<bool> taken{false};
    std::atomic<int> waiters{0};
    std::mutex mutex;
    std::condition_variable released;

    bool TryTake()
    {
        bool expected = false;
        return taken.compare_exchange_strong(expected, true);
    }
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
    if (!m_shared->TryTake() && !WaitAndTake(timeout))
    {
        return false;
    }
    m_held = true;
    return true;
}

bool CDvxProcessSemaphore::WaitAndTake(uint32_t timeout)
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    m_shared->waiters.fetch_add(1);
    const auto take = [this] { return m_shared->TryTake(); };
    bool taken = take();
    const uint32_t startTick = CDvxClock::GetTickCount();
    while (!taken)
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
        taken = CDvxClock::WaitFor(m_shared->released, lock, slice, take);
    }
    m_shared->waiters.fetch_sub(1);
    return taken;
}

bool CDvxProcessSemaphore::Unlock()
{
    if (!m_held.exchange(false))
    {
        return false;
    }
    m_shared->taken = false;
    if (m_shared->waiters.load() != 0)
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->released.notify_one();
    }
    return true;
}
