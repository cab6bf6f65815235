// CDvxProcessSemaphore: a named semaphore with one count that serialises a unit of work across
// the threads of this process. Every object built with the same name in the process shares it;
// unlike CDvxSemaphore it costs no system call when the count is free, and a waiter is woken as
// soon as the count is given back.
#pragma once

#include "core/platform/DvxSyncObject.h"
#include "core/text/StdStr.h"

#include <atomic>
#include <memory>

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
    // Waits under the shared state's mutex until the count is free and takes it.
    bool WaitAndTake(uint32_t timeout);

    CStdStr m_name;
    std::shared_ptr<SShared> m_shared;
    std::atomic<bool> m_held{false};
};
