// CFileLock: takes and gives back the exclusive flock of an open lock file with a bounded wait
// that sleeps in the kernel until the holder lets go. A waiter watches the file with inotify and
// marks it as waited for; Release touches a marked file after unlocking it, and the holder's close
// wakes the waiter too, so a waiter retries only when the lock may have become free.
#pragma once

#include <cstdint>

class CFileLock
{
public:
    enum class EResult
    {
        Acquired,
        TimedOut,
        Failed
    };

    // Locks the open file, waiting on the library clock until the time-out in milliseconds from
    // startTick has run out (kDvxInfinite waits for ever).
    static EResult Acquire(int descriptor, uint32_t startTick, uint32_t timeout);
    // Unlocks the file and wakes its waiters.
    static void Release(int descriptor);
};
