#include "core/platform/DvxCriticalSectionEx.h"

#include "core/platform/DvxClock.h"

#include <algorithm>

namespace
{
// An unlimited wait is made of waits of this length, so that it goes through the clock.
constexpr uint32_t kWaitSliceMilliseconds = 1000;

uint32_t ResolveOwner(uint32_t ownerId)
{
    return ownerId != 0 ? ownerId : DvxGetCurrentThreadId();
}
}

bool CDvxCriticalSectionEx::Lock(std::string_view label)
{
    return LockForOwner(0, label);
}

bool CDvxCriticalSectionEx::LockForOwner(uint32_t ownerId, std::string_view /*label*/)
{
    const uint32_t owner = ResolveOwner(ownerId);
    const uint32_t thread = DvxGetCurrentThreadId();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (IsHolder(owner))
    {
        return true;
    }
    const auto mayEnter = [this, thread] { return m_owners.empty() || m_holderThread == thread; };
    // Only a lock held by another thread's owners is waited for.
    while (!mayEnter() && !CDvxClock::WaitFor(m_released, lock, kWaitSliceMilliseconds, mayEnter))
    {
    }
    if (m_owners.empty())
    {
        m_holderThread = thread;
    }
    m_owners.push_back(owner);
    return true;
}

bool CDvxCriticalSectionEx::Unlock(std::string_view label)
{
    return UnlockForOwner(0, label);
}

bool CDvxCriticalSectionEx::UnlockForOwner(uint32_t ownerId, std::string_view /*label*/)
{
    const uint32_t owner = ResolveOwner(ownerId);
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = std::find(m_owners.begin(), m_owners.end(), owner);
    if (found == m_owners.end())
    {
        return false;
    }
    m_owners.erase(found);
    if (m_owners.empty())
    {
        m_holderThread = 0;
        m_released.notify_all();
    }
    return true;
}

bool CDvxCriticalSectionEx::IsLockedBy(uint32_t ownerId, std::string_view /*label*/)
{
    const uint32_t owner = ResolveOwner(ownerId);
    std::lock_guard<std::mutex> lock(m_mutex);
    return IsHolder(owner);
}

bool CDvxCriticalSectionEx::IsHolder(uint32_t ownerId) const
{
    return std::find(m_owners.begin(), m_owners.end(), ownerId) != m_owners.end();
}
