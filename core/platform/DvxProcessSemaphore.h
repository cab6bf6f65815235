// CDvxProcessSemaphore: a named semaphore with one count that serialises a unit of work across
// the threads of this process. Every object built with the same name in the process shares it;
// unlike CDvxSemaphore it costs no system call when the count is free (a free count is taken, and
// a count nobody waits for given back, by one change of an atomic word), and the waiters get the
// count in the order they came, each as soon as it is given back.
#pragma once

#include "core/platform/DvxSyncObject.h"
#include "core/text/StdStr.h"

#include <atomic>
#include <memory>
#include <mutex>

class CDvxProcessSemaphore : public CDvxSyncObject
{
public:
    explicit CDvxProcessSemaphore(const CStdStr& name);
    ~CDvxProcessSemaphore() override;

    // Waits up to the time-out in milliseconds for the count; true when it was taken.
    bool Lock(uint32_t timeout = kDvxInfinite) override;
    // Gives the count back; false when this object does not hold it.
    bool Unlock() override;

    // The count and its waiters, one per name.
    struct SShared;

private:
    // Waits in turn, with the shared state's mutex held by the lock, until a release hands the
    // count over; false when the time-out passes first (the wait then leaves the turn).
    bool WaitForHandOver(std::unique_lock<std::mutex>& lock, uint32_t timeout);

    CStdStr m_name;
    std::shared_ptr<SShared> m_shared;
    // Whether this object holds the count.
    std::atomic<bool> m_held{false};
};
