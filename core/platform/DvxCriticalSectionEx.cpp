#include "core/platform/DvxCriticalSectionEx.h"

#include "core/platform/DvxClock.h"

#include <algorithm>

namespace
{
// An unlimited wait is made of waits of this length, so that it goes through the clock.
constexpr uint32_t kWaitSliceMilliseconds = 1000;

using DvxLockWord::kListed;
using DvxLockWord::kOneOwner;
using DvxLockWord::kThreadLimit;
constexpr uint64_t kOwnerBits = 0xFFFFFFFF;

// The list mark with the number of listed owners (capped at 2) and the owner when there is one.
uint64_t ListedState(uint64_t count, uint32_t owner = 0)
{
    return kListed | std::min<uint64_t>(count, 2) << 32 | (count == 1 ? owner : 0);
}

// What the state word says of the owner: held, not held, or unknown (several owners hold the lock).
enum class EStateAnswer
{
    Held,
    NotHeld,
    Unknown
};

EStateAnswer ReadState(uint64_t state, uint32_t owner)
{
    if (state == 0)
    {
        return EStateAnswer::NotHeld;
    }
    if ((state & kOneOwner) != 0 || (state & ~kOwnerBits) == ListedState(1))
    {
        return static_cast<uint32_t>(state) == owner ? EStateAnswer::Held : EStateAnswer::NotHeld;
    }
    return EStateAnswer::Unknown;
}

// Releases the owner when the state word holds it alone: Held when it did, NotHeld when the lock is
// free or another owner holds it alone, Unknown when the owner list holds the owners. Nobody waits
// while the state word holds one owner: a waiter moves the lock to the list first.
EStateAnswer ReleaseOneOwner(std::atomic<uint64_t>& word, uint32_t owner)
{
    uint64_t state = word.load(std::memory_order_acquire);
    while ((state & kOneOwner) != 0)
    {
        if (static_cast<uint32_t>(state) != owner)
        {
            return EStateAnswer::NotHeld;
        }
        if (word.compare_exchange_weak(state, 0, std::memory_order_release, std::memory_order_acquire))
        {
            return EStateAnswer::Held;
        }
    }
    return state == 0 ? EStateAnswer::NotHeld : EStateAnswer::Unknown;
}
}

bool CDvxCriticalSectionEx::Enter(uint32_t owner, uint32_t thread, uint32_t waitMilliseconds)
{
    uint64_t state = m_state.load(std::memory_order_acquire);
    // Only the owner's own unlock takes its hold away again.
    if (ReadState(state, owner) == EStateAnswer::Held)
    {
        return true;
    }
    if (state == 0 && thread < kThreadLimit &&
        m_state.compare_exchange_strong(state, OneOwnerState(owner, thread), std::memory_order_acquire))
    {
        return true;
    }
    return LockWithList(owner, thread, waitMilliseconds);
}

bool CDvxCriticalSectionEx::LockWithList(uint32_t owner, uint32_t thread, uint32_t waitMilliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;)
    {
        uint64_t state = m_state.load(std::memory_order_acquire);
        if (state == 0)
        {
            // Free; a thread id the state word cannot carry enters on the list.
            const bool listed = thread >= kThreadLimit;
            if (!m_state.compare_exchange_strong(state, listed ? ListedState(1, owner) : OneOwnerState(owner, thread),
                                                 std::memory_order_acquire))
            {
                continue;
            }
            if (listed)
            {
                m_owners.assign(1, owner);
                m_holderThread = thread;
            }
            return true;
        }
        if ((state & kOneOwner) != 0)
        {
            if (!MoveToList(state))
            {
                continue;
            }
        }
        if (IsHolder(owner))
        {
            return true;
        }
        if (m_holderThread == thread)
        {
            m_owners.push_back(owner);
            UpdateListState();
            return true;
        }
        // Only a lock held by another thread's owners is waited for; its release comes through
        // the list, which the mutex guards. Waiters are served in turn: the last release hands the
        // lock to the first of them, so that a thread that takes it again at once cannot keep it
        // from the others.
        if (waitMilliseconds == 0)
        {
            return false;
        }
        m_waiting.push_back({owner, thread});
        return AwaitHandOver(lock, owner, thread, waitMilliseconds);
    }
}

bool CDvxCriticalSectionEx::AwaitHandOver(std::unique_lock<std::mutex>& lock, uint32_t owner, uint32_t thread,
                                          uint32_t waitMilliseconds)
{
    const auto handedOver = [this, owner, thread] { return m_holderThread == thread && IsHolder(owner); };
    const bool limited = waitMilliseconds != kWaitWithoutLimit;
    const uint32_t start = CDvxClock::GetTickCount();
    // Each wait lasts a slice at most, so that an unlimited wait goes through the clock too.
    for (uint32_t slice = std::min(waitMilliseconds, kWaitSliceMilliseconds);;)
    {
        if (CDvxClock::WaitFor(m_released, lock, slice, handedOver))
        {
            return true;
        }
        const uint32_t elapsed = limited ? CDvxClock::TicksSince(start) : 0;
        if (elapsed >= waitMilliseconds)
        {
            // The hand-over goes under the mutex, so the waiter is still queued.
            m_waiting.erase(std::find_if(m_waiting.begin(), m_waiting.end(),
                                         [thread](const SWaiter& waiter) { return waiter.thread == thread; }));
            return false;
        }
        slice = std::min(waitMilliseconds - elapsed, kWaitSliceMilliseconds);
    }
}

bool CDvxCriticalSectionEx::Release(uint32_t owner)
{
    const EStateAnswer answer = ReleaseOneOwner(m_state, owner);
    return answer != EStateAnswer::Unknown ? answer == EStateAnswer::Held : UnlockWithList(owner);
}

bool CDvxCriticalSectionEx::UnlockWithList(uint32_t owner)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The list may have been emptied and the lock taken by one owner meanwhile.
    const EStateAnswer answer = ReleaseOneOwner(m_state, owner);
    if (answer != EStateAnswer::Unknown)
    {
        return answer == EStateAnswer::Held;
    }
    const auto found = std::find(m_owners.begin(), m_owners.end(), owner);
    if (found == m_owners.end())
    {
        return false;
    }
    m_owners.erase(found);
    if (m_owners.empty() && m_waiting.empty())
    {
        m_holderThread = 0;
    }
    else if (m_owners.empty())
    {
        // The lock goes to the first waiter without being free in between.
        m_owners.assign(1, m_waiting.front().owner);
        m_holderThread = m_waiting.front().thread;
        m_waiting.pop_front();
        m_released.notify_all();
    }
    UpdateListState();
    return true;
}

bool CDvxCriticalSectionEx::IsListedHolder(uint32_t owner)
{
    const EStateAnswer answer = ReadState(m_state.load(std::memory_order_acquire), owner);
    if (answer != EStateAnswer::Unknown)
    {
        return answer == EStateAnswer::Held;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return IsHolder(owner);
}

bool CDvxCriticalSectionEx::MoveToList(uint64_t state)
{
    const uint32_t owner = static_cast<uint32_t>(state);
    if (!m_state.compare_exchange_strong(state, ListedState(1, owner), std::memory_order_acq_rel))
    {
        return false;
    }
    m_owners.assign(1, owner);
    m_holderThread = static_cast<uint32_t>(state >> 32) & (kThreadLimit - 1);
    return true;
}

void CDvxCriticalSectionEx::UpdateListState()
{
    m_state.store(m_owners.empty() ? 0 : ListedState(m_owners.size(), m_owners.front()), std::memory_order_release);
}

bool CDvxCriticalSectionEx::IsHolder(uint32_t ownerId) const
{
    return std::find(m_owners.begin(), m_owners.end(), ownerId) != m_owners.end();
}
