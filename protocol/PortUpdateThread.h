// The thread of the port-update worker and the monitor it runs: the monitor keeps one pending
// device change at a time and, once that change has rested for the worker's settle time, runs
// the worker's update under the worker's update semaphore; the thread feeds it from its device
// change source every 100 ms until it is stopped. Every worker hears every change, so the
// monitors of the process share their updates: one change gives one update of an interface.
#pragma once

#include "core/platform/DvxThread.h"
#include "core/text/StdStr.h"
#include "protocol/DeviceChangeSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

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
    // semaphore; when the monitor updates some of its worker's interfaces (below), logs "Event
    // PlugIn" or "Event PlugOut" and runs the worker's update of them; clears the mark and
    // releases the semaphore.
    void RunEventStep();
    bool IsEventPending() const;

    CDeviceChangeMonitor(const CDeviceChangeMonitor&) = delete;
    CDeviceChangeMonitor& operator=(const CDeviceChangeMonitor&) = delete;
    ~CDeviceChangeMonitor();

private:
    // The worker's interfaces that this monitor updates: every worker's source hears every change,
    // so of the monitors of the process whose workers watch an interface with the same instance
    // key, the one whose change settles first updates it (the first one made of those with the
    // shortest settle time), and one change gives one update.
    std::vector<CStdStr> GetOwnInterfaces() const;

    CInterfacePlugInManager* m_worker;
    std::unique_ptr<CIDeviceChangeSource> m_source;
    // Guarded by the lock of the process's monitors.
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
