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

struct CDvxProcessSemaphore::SShared
{
    std::mutex mutex;
    std::condition_variable released;
    bool taken = false;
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
    const auto isFree = [this] { return !m_shared->taken; };
    if (!isFree())
    {
        const uint32_t startTick = CDvxClock::GetTickCount();
        for (;;)
        {
            uint32_t slice = kWaitSliceMilliseconds;
            if (timeout != kDvxInfinite)
            {
                const uint32_t elapsed = CDvxClock::TicksSince(startTick);
                if (elapsed >= timeout)
                {
                    return false;
                }
                slice = std::min(slice, timeout - elapsed);
            }
            if (CDvxClock::WaitFor(m_shared->released, lock, slice, isFree))
            {
                break;
            }
        }
    }
    m_shared->taken = true;
    m_held = true;
    return true;
}

bool CDvxProcessSemaphore::Unlock()
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (!m_held)
    {
        return false;
    }
    m_held = false;
    m_shared->taken = false;
    m_shared->released.notify_one();
    return true;
}
