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

constexpr uint64_t kOneOwner = uint64_t{1} << 32;

// What the snapshot says of the owner: held, not held, or unknown (several owners hold the lock).
enum class ESnapshotAnswer
{
    Held,
    NotHeld,
    Unknown
};

ESnapshotAnswer ReadSnapshot(uint64_t snapshot, uint32_t owner)
{
    if (snapshot == 0)
    {
        return ESnapshotAnswer::NotHeld;
    }
    if ((snapshot & ~uint64_t{0xFFFFFFFF}) == kOneOwner)
    {
        return static_cast<uint32_t>(snapshot) == owner ? ESnapshotAnswer::Held : ESnapshotAnswer::NotHeld;
    }
    return ESnapshotAnswer::Unknown;
}
}

bool CDvxCriticalSectionEx::Lock(std::string_view label)
{
    return LockForOwner(0, label);
}

bool CDvxCriticalSectionEx::LockForOwner(uint32_t ownerId, std::string_view /*label*/)
{
    const uint32_t owner = ResolveOwner(ownerId);
    // Only the owner's own unlock takes its hold away again.
    if (ReadSnapshot(m_snapshot.load(), owner) == ESnapshotAnswer::Held)
    {
        return true;
    }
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
    UpdateSnapshot();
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
    UpdateSnapshot();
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
    const ESnapshotAnswer answer = ReadSnapshot(m_snapshot.load(), owner);
    if (answer != ESnapshotAnswer::Unknown)
    {
        return answer == ESnapshotAnswer::Held;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return IsHolder(owner);
}

void CDvxCriticalSectionEx::UpdateSnapshot()
{
    const uint64_t count = std::min<uint64_t>(m_owners.size(), 2);
    m_snapshot.store(count << 32 | (count == 1 ? m_owners.front() : 0));
}

bool CDvxCriticalSectionEx::IsHolder(uint32_t ownerId) const
{
    return std::find(m_owners.begin(), m_owners.end(), ownerId) != m_owners.end();
}
