#include "protocol/PortUpdateThread.h"

#include "core/log/Log.h"
#include "core/platform/DvxClock.h"
#include "core/platform/DvxSingleLock.h"
#include "drivers/handles/DvxRs232Hndl.h"
#include "protocol/InterfacePlugInManager.h"

namespace
{
// The thread's rhythm.
constexpr uint32_t kRoundMilliseconds = 100;
}

CDeviceChangeMonitor::CDeviceChangeMonitor(CInterfacePlugInManager* worker,
                                           std::unique_ptr<CIDeviceChangeSource> source)
    : m_worker(worker), m_source(std::move(source))
{
}

void CDeviceChangeMonitor::DispatchNotification()
{
    bool arrival = false;
    if (m_source && m_source->TakeNotification(arrival))
    {
        OnDeviceChange(arrival);
    }
}

void CDeviceChangeMonitor::OnDeviceChange(bool arrival)
{
    // The first notification of a burst counts; the later ones change nothing.
    if (m_pending || m_worker == nullptr)
    {
        return;
    }
    m_pending = true;
    m_arrival = arrival;
    m_stamp = CDvxClock::GetTickCount();
}

void CDeviceChangeMonitor::RunEventStep()
{
    if (!m_pending || m_worker == nullptr || CDvxClock::TicksSince(m_stamp) <= m_worker->GetSettleTime())
    {
        return;
    }
    CDvxSingleLock updateLock(m_worker->GetUpdateSemaphore(), m_worker->GetUpdateSemaphore() != nullptr);
    const CUserDefinedMessageLevel level("HotPlugIn");
    if (IsLogEnabled(LogTypeInfo, level))
    {
        Log(LogTypeInfo, level, m_arrival ? "Event PlugIn" : "Event PlugOut");
    }
    // A device came or went: the port lists scan the system's serial ports anew.
    CDvxRs232HndlBase::ForgetSystemPortScan();
    m_worker->UpdateInterfaces();
    m_pending = false;
    m_stamp = 0;
}

CPortUpdateThread::CPortUpdateThread(CInterfacePlugInManager* worker)
    : m_worker(worker)
{
}

CPortUpdateThread::~CPortUpdateThread()
{
    Stop();
}

bool CPortUpdateThread::Start()
{
    auto monitor = std::make_unique<CDeviceChangeMonitor>(m_worker, CInterfacePlugInManager::CreateDeviceChangeSource());
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        if (m_state != kStateStopped)
        {
            // A run is still going or ending: the thread refuses the start and keeps its monitor.
            return CDvxThread::Start();
        }
        m_startedMonitor = std::move(monitor);
    }
    SetHasMonitor(true);
    if (CDvxThread::Start())
    {
        return true;
    }
    std::unique_ptr<CDeviceChangeMonitor> unused;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        unused = std::move(m_startedMonitor);
    }
    SetHasMonitor(false);
    return false;
}

uint32_t CPortUpdateThread::Run()
{
    std::unique_ptr<CDeviceChangeMonitor> monitor;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        monitor = std::move(m_startedMonitor);
    }
    SetState(kStateRunning);
    if (!monitor)
    {
        monitor = std::make_unique<CDeviceChangeMonitor>(m_worker, CInterfacePlugInManager::CreateDeviceChangeSource());
        SetHasMonitor(true);
    }
    while (!IsStopRequested())
    {
        monitor->DispatchNotification();
        SleepUnlessStopRequested(kRoundMilliseconds);
        monitor->RunEventStep();
    }
    monitor.reset();
    SetHasMonitor(false);
    SetState(kStateStopped);
    return 0;
}

bool CPortUpdateThread::WaitForMonitor(bool present, uint32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(m_stateLock);
    return CDvxClock::WaitFor(m_stateChanged, lock, milliseconds, [this, present] { return m_hasMonitor == present; });
}

void CPortUpdateThread::SetHasMonitor(bool present)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_hasMonitor = present;
    m_stateChanged.notify_all();
}

void CPortUpdateThread::SleepUnlessStopRequested(uint32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(m_stateLock);
    CDvxClock::WaitFor(m_stateChanged, lock, milliseconds, [this] { return m_state != kStateRunning; });
}
