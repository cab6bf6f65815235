// CDvxSemaphore: a named system-wide semaphore with one count that serialises a unit of work
// across threads and processes. Every object built with the same name, in any process of the
// user, shares it. It is an exclusive flock on a lock file in the user's runtime folder, so
// the kernel frees it when its holder dies; a waiter sleeps until the holder lets go (CFileLock).
#pragma once

#include "core/platform/DvxSyncObject.h"
#include "core/text/StdStr.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>

// Thrown when a semaphore cannot be created or opened.
class CDvxResourceException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class CDvxSemaphore : public CDvxSyncObject
{
public:
    // Creates the semaphore of that name or opens the existing one; throws
    // CDvxResourceException when neither is possible.
    explicit CDvxSemaphore(const CStdStr& name);
    ~CDvxSemaphore() override;

    // Waits up to the time-out in milliseconds for the count; true when it was taken.
    bool Lock(uint32_t timeout = kDvxInfinite) override;
    // Gives the count back; false when this object does not hold it.
    bool Unlock() override;

    // The lock file that stands for a name: any character outside [A-Za-z0-9_.-] is written
    // as %XX, so the name is one file name, readable and distinct from every other; a very
    // long name is cut and made distinct again by a hash of the whole name.
    static CStdStr GetLockFileName(const CStdStr& name);
    // The folder of the lock files: "zelto-locks-<uid>" in $XDG_RUNTIME_DIR, else in /tmp.
    static CStdStr GetLockFolder();

private:
    enum class EState
    {
        Free,
        Acquiring,
        Held
    };

    bool OpenLockFile();
    bool IsLockFileCurrent() const;
    bool AcquireFileLock(uint32_t startTick, uint32_t timeout);

    CStdStr m_path;
    int m_fd = -1;
    std::mutex m_mutex;
    std::condition_variable m_released;
    EState m_state = EState::Free;
};
