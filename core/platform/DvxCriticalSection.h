// CDvxCriticalSection: a plain process-local lock, re-entrant for the thread that holds it.
// Used directly wherever a plain lock is needed, also as a static process-wide object.
// The holding thread's id and depth stand beside a light mutex, so that taking it and its
// re-entry cost no call of the platform's recursive mutex.
#pragma once

#include "core/platform/DvxLightMutex.h"
#include "core/platform/DvxSyncObject.h"

#include <atomic>
#include <cstdint>

class CDvxCriticalSection : public CDvxSyncObject
{
public:
    // Waits as long as needed; the time-out is ignored. Always true.
    bool Lock(uint32_t timeout = kDvxInfinite) override;
    // False, and nothing changes, on a thread that does not hold the lock.
    bool Unlock() override;

private:
    CDvxLightMutex m_mutex;
    // The thread that holds the lock (0: none), written by that thread only; and how often it
    // entered, read and written by that thread only.
    std::atomic<uint32_t> m_holder{0};
    uint32_t m_depth = 0;
};
