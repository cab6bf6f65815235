// CDvxSyncObject: what a CDvxSingleLock can hold, a critical section or a semaphore; both wait
// for the object in Lock and give it back in Unlock.
#pragma once

#include <cstdint>

// The time-out that means "wait as long as needed".
constexpr uint32_t kDvxInfinite = 0xFFFFFFFF;

class CDvxSyncObject
{
public:
    CDvxSyncObject() = default;
    CDvxSyncObject(const CDvxSyncObject&) = delete;
    CDvxSyncObject& operator=(const CDvxSyncObject&) = delete;
    virtual ~CDvxSyncObject() = default;

    // Waits up to the time-out in milliseconds; true when the object was taken.
    virtual bool Lock(uint32_t timeout = kDvxInfinite) = 0;
    virtual bool Unlock() = 0;
};
