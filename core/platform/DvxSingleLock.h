// CDvxSingleLock: scoped hold of one synchronisation object (critical section or semaphore);
// whatever it acquired is released in its destructor.
#pragma once

#include "core/platform/DvxSyncObject.h"

class CDvxSingleLock
{
public:
    // With initialLock set, locks at once with an unlimited wait.
    explicit CDvxSingleLock(CDvxSyncObject* object, bool initialLock = false);
    CDvxSingleLock(const CDvxSingleLock&) = delete;
    CDvxSingleLock& operator=(const CDvxSingleLock&) = delete;
    ~CDvxSingleLock();

    // Waits for the object (the time-out in milliseconds; a critical section ignores it).
    // A lock that is already acquired answers true without taking the object again.
    bool Lock(uint32_t timeout = kDvxInfinite);
    // Releases the object when this lock acquired it.
    bool Unlock();
    bool IsLocked() const;

private:
    CDvxSyncObject* m_object;
    bool m_acquired = false;
};
