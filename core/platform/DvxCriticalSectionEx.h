// CDvxCriticalSectionEx: a lock keyed by an owner id (a thread id; 0 means the calling thread),
// so that one command chain re-enters the gateway and registry locks it already holds.
// An owner that holds the lock passes again at once, however often; one unlock of that owner
// releases its hold completely. Another owner waits until no owner holds the lock, except on
// the thread that entered it for the current owners: like the platform critical section the
// lock is built on, that thread is never blocked by its own hold.
//
// While no owner or one owner holds the lock, asking whether an owner holds it and the re-entry of
// that owner read a snapshot without taking the lock's mutex: a command chain asks the locks of
// every layer several times per command.
#pragma once

#include "core/platform/DvxCurrentIds.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

class CDvxCriticalSectionEx
{
public:
    CDvxCriticalSectionEx() = default;
    CDvxCriticalSectionEx(const CDvxCriticalSectionEx&) = delete;
    CDvxCriticalSectionEx& operator=(const CDvxCriticalSectionEx&) = delete;

    // The label is carried for diagnosis only; the lock is keyed by the owner id alone.
    bool Lock(std::string_view label = {});
    // Waits without limit until the owner holds the lock; always true.
    bool LockForOwner(uint32_t ownerId, std::string_view label = {});
    bool Unlock(std::string_view label = {});
    // Releases the owner's hold; false (and nothing changes) when the owner holds nothing.
    bool UnlockForOwner(uint32_t ownerId, std::string_view label = {});
    bool IsLockedBy(uint32_t ownerId, std::string_view label = {});

private:
    bool IsHolder(uint32_t ownerId) const;
    // Sets the snapshot from the owners; called with the mutex held.
    void UpdateSnapshot();

    std::mutex m_mutex;
    std::condition_variable m_released;
    // The owners that hold the lock now, and the thread that entered it for them.
    std::vector<uint32_t> m_owners;
    uint32_t m_holderThread = 0;
    // The number of owners (capped at 2) in the upper half, the one owner in the lower half.
    std::atomic<uint64_t> m_snapshot{0};
};
