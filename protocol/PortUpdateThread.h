// The thread of the port-update worker and the monitor it runs: the monitor keeps one pending
// device change at a time and, once that change has rested for the worker's settle time, runs
// the worker's update under the worker's update semaphore; the thread feeds it from its device
// change source every 100 ms until it is stopped.
#pragma once

#include "core/platform/DvxThread.h"
#include "protocol/DeviceChangeSource.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CInterfacePlugInManager;

class CDeviceChangeMonitor
{
public:
    // The source may be none; so may the worker, and then no change is ever marked.
    CDeviceChangeMonitor(CInterfacePlugInManager* worker, std::unique_ptr<CIDeviceChangeSource> source);

    // Takes at most one notification from the source and marks it.
    void DispatchNotification();
    // Marks a pending change stamped with the tick count now, unless one is pending already.
    void OnDeviceChange(bool arrival);
    // When the pending change has rested longer than the settle time: waits for the update
    // semaphore, logs "Event PlugIn" or "Event PlugOut", runs the worker's update, clears the
    // mark and releases the semaphore.
    void RunEventStep();
    bool IsEventPending() const { return m_pending; }

private:
    CInterfacePlugInManager* m_worker;
    std::unique_ptr<CIDeviceChangeSource> m_source;
    bool m_pending = false;
    bool m_arrival = false;
    uint32_t m_stamp = 0;
};

class CPortUpdateThread : public CDvxThread
{
public:
    explicit CPortUpdateThread(CInterfacePlugInManager* worker);
    ~CPortUpdateThread() override;

    // Makes the monitor with its device change source on the calling thread, then starts the
    // thread that runs it: the monitor is held when Start answers true, so that a starter need
    // not wait for the new thread to come up.
    bool Start() override;

    // Whether the body holds its monitor now.
    bool HasMonitor() const { return m_hasMonitor; }
    // Waits up to the time until the body holds its monitor (present) or has let go of it;
    // whether it does so.
    bool WaitForMonitor(bool present, uint32_t milliseconds);

protected:
    uint32_t Run() override;

private:
    // Waits the time unless a stop is requested meanwhile.
    void SleepUnlessStopRequested(uint32_t milliseconds);
    // Sets the mark under the state lock and wakes the waiters.
    void SetHasMonitor(bool present);

    CInterfacePlugInManager* m_worker;
    std::atomic<bool> m_hasMonitor{false};
    // The monitor that Start made for the run it begins; the run takes it. Guarded by the state
    // lock.
    std::unique_ptr<CDeviceChangeMonitor> m_startedMonitor;
};
