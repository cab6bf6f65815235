// CDvxCriticalSectionEx: a lock keyed by an owner id (a thread id; 0 means the calling thread),
// so that one command chain re-enters the gateway and registry locks it already holds.
// An owner that holds the lock passes again at once, however often; one unlock of that owner
// releases its hold completely. Another owner waits until no owner holds the lock, except on
// the thread that entered it for the current owners: like the platform critical section the
// lock is built on, that thread is never blocked by its own hold.
//
// A command chain takes and asks the locks of every layer several times per command, almost always
// with one owner and nobody waiting. That case is one atomic word, read and changed inline: taking a
// free lock, the owner's re-entry, asking whether an owner holds it and the release take no mutex
// and wake nobody. A second owner or a waiter moves the lock to the owner list under the mutex
// until it is free again.
#pragma once

#include "core/platform/DvxCurrentIds.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string_view>
#include <vector>

// The state word of the lock: 0 when free; the one-owner mark with the owner in the low half and
// the thread that entered for it in bits 32-61 (thread ids stay below 2^22); or the list mark with
// the number of listed owners in bits 32-33.
namespace DvxLockWord
{
constexpr uint64_t kListed = uint64_t{1} << 63;
constexpr uint64_t kOneOwner = uint64_t{1} << 62;
constexpr uint32_t kThreadLimit = uint32_t{1} << 30;
}

class CDvxCriticalSectionEx
{
public:
    // The wait of LockForOwnerWithin that has no limit.
    static constexpr uint32_t kWaitWithoutLimit = 0xFFFFFFFF;

    CDvxCriticalSectionEx() = default;
    CDvxCriticalSectionEx(const CDvxCriticalSectionEx&) = delete;
    CDvxCriticalSectionEx& operator=(const CDvxCriticalSectionEx&) = delete;

    // The label is carried for diagnosis only; the lock is keyed by the owner id alone.
    bool Lock(std::string_view label = {}) { return LockForOwner(0, label); }
    // Waits without limit until the owner holds the lock; always true.
    bool LockForOwner(uint32_t ownerId, std::string_view /*label*/ = {})
    {
        return Take(ownerId, kWaitWithoutLimit);
    }
    // Takes the lock as LockForOwner does, but waits at most the milliseconds of the clock
    // (kWaitWithoutLimit: without limit); false when the time is up, the holders keeping the lock.
    bool LockForOwnerWithin(uint32_t ownerId, uint32_t milliseconds) { return Take(ownerId, milliseconds); }
    // Takes the lock for the owner as LockForOwner does when that needs no wait; false when it
    // would wait (the lock stays with the owners that hold it).
    bool TryLockForOwner(uint32_t ownerId) { return Take(ownerId, 0); }
    bool Unlock(std::string_view label = {}) { return UnlockForOwner(0, label); }
    // Releases the owner's hold; false (and nothing changes) when the owner holds nothing.
    bool UnlockForOwner(uint32_t ownerId, std::string_view /*label*/ = {})
    {
        const uint32_t owner = ResolveOwner(ownerId);
        uint64_t state = m_state.load(std::memory_order_acquire);
        // Nobody waits while the word holds one owner: a waiter moves the lock to the list first.
        if ((state & DvxLockWord::kOneOwner) != 0 && static_cast<uint32_t>(state) == owner &&
            m_state.compare_exchange_strong(state, 0, std::memory_order_release, std::memory_order_relaxed))
        {
            return true;
        }
        return Release(owner);
    }
    bool IsLockedBy(uint32_t ownerId, std::string_view /*label*/ = {})
    {
        const uint32_t owner = ResolveOwner(ownerId);
        const uint64_t state = m_state.load(std::memory_order_acquire);
        if ((state & DvxLockWord::kOneOwner) != 0)
        {
            return static_cast<uint32_t>(state) == owner;
        }
        return state != 0 && IsListedHolder(owner);
    }

private:
    bool Take(uint32_t ownerId, uint32_t waitMilliseconds)
    {
        const uint32_t owner = ResolveOwner(ownerId);
        uint64_t state = m_state.load(std::memory_order_acquire);
        if ((state & DvxLockWord::kOneOwner) != 0 && static_cast<uint32_t>(state) == owner)
        {
            return true;
        }
        const uint32_t thread = DvxGetCurrentThreadId();
        if (state == 0 && thread < DvxLockWord::kThreadLimit &&
            m_state.compare_exchange_strong(state, OneOwnerState(owner, thread), std::memory_order_acquire))
        {
            return true;
        }
        return Enter(owner, thread, waitMilliseconds);
    }
    static uint32_t ResolveOwner(uint32_t ownerId) { return ownerId != 0 ? ownerId : DvxGetCurrentThreadId(); }
    static uint64_t OneOwnerState(uint32_t owner, uint32_t thread)
    {
        return DvxLockWord::kOneOwner | uint64_t{thread} << 32 | owner;
    }

    // The ways of the calls above that the one-owner word does not answer.
    bool Enter(uint32_t owner, uint32_t thread, uint32_t waitMilliseconds);
    bool Release(uint32_t owner);
    bool IsListedHolder(uint32_t owner);
    bool LockWithList(uint32_t owner, uint32_t thread, uint32_t waitMilliseconds);
    // Waits, with the mutex held, until the lock is handed to the waiter; false when the time is
    // up, the waiter then gone from the queue.
    bool AwaitHandOver(std::unique_lock<std::mutex>& lock, uint32_t owner, uint32_t thread,
                       uint32_t waitMilliseconds);
    bool UnlockWithList(uint32_t owner);
    // Moves a lock that one owner holds in the state word to the owner list; called with the
    // mutex held. False when the word changed meanwhile (the caller reads it again).
    bool MoveToList(uint64_t state);
    bool IsHolder(uint32_t ownerId) const;
    // Sets the state word from the owner list; called with the mutex held.
    void UpdateListState();

    // 0: free. Otherwise either one owner and the thread that entered for it, or the mark that the
    // owner list below holds the owners (with their number, capped at 2, and the one owner).
    std::atomic<uint64_t> m_state{0};
    std::mutex m_mutex;
    std::condition_variable m_released;
    // While the state word says so: the owners that hold the lock, the thread that entered it for
    // them and the threads waiting for it (with the owner each entered for), first come first.
    struct SWaiter
    {
        uint32_t owner;
        uint32_t thread;
    };
    std::vector<uint32_t> m_owners;
    uint32_t m_holderThread = 0;
    std::deque<SWaiter> m_waiting;
};
