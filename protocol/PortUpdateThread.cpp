#include "protocol/PortUpdateThread.h"

#include "core/log/Log.h"
#include "core/platform/DvxClock.h"
#include "core/platform/DvxSingleLock.h"
#include "drivers/handles/DvxRs232Hndl.h"
#include "protocol/InterfacePlugInManager.h"

#include <algorithm>
#include <mutex>

namespace
{
// The thread's rhythm.
constexpr uint32_t kRoundMilliseconds = 100;

// The monitors of the process in the order they were made, and the pending change of each.
std::mutex g_monitorsMutex;
std::vector<CDeviceChangeMonitor*> g_monitors;
}

CDeviceChangeMonitor::CDeviceChangeMonitor(CInterfacePlugInManager* worker,
                                           std::unique_ptr<CIDeviceChangeSource> source)
    : m_worker(worker), m_source(std::move(source))
{
    std::lock_guard<std::mutex> lock(g_monitorsMutex);
    g_monitors.push_back(this);
}

CDeviceChangeMonitor::~CDeviceChangeMonitor()
{
    std::lock_guard<std::mutex> lock(g_monitorsMutex);
    g_monitors.erase(std::remove(g_monitors.begin(), g_monitors.end(), this), g_monitors.end());
}

bool CDeviceChangeMonitor::IsEventPending() const
{
    std::lock_guard<std::mutex> lock(g_monitorsMutex);
    return m_pending;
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
    std::lock_guard<std::mutex> lock(g_monitorsMutex);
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
    if (m_worker == nullptr)
    {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_monitorsMutex);
        if (!m_pending || CDvxClock::TicksSince(m_stamp) <= m_worker->GetSettleTime())
        {
            return;
        }
    }
    CDvxSingleLock updateLock(m_worker->GetUpdateSemaphore(), m_worker->GetUpdateSemaphore() != nullptr);
    const std::vector<CStdStr> interfaceNames = GetOwnInterfaces();
    if (!interfaceNames.empty())
    {
        const CUserDefinedMessageLevel level("HotPlugIn");
        if (IsLogEnabled(LogTypeInfo, level))
        {
            Log(LogTypeInfo, level, m_arrival ? "Event PlugIn" : "Event PlugOut");
        }
        // A device came or went: the port lists scan the system's serial ports anew.
        CDvxRs232HndlBase::ForgetSystemPortScan();
        m_worker->UpdateInterfaces(interfaceNames);
    }
    std::lock_guard<std::mutex> lock(g_monitorsMutex);
    m_pending = false;
    m_stamp = 0;
}

std::vector<CStdStr> CDeviceChangeMonitor::GetOwnInterfaces() const
{
    std::vector<CStdStr> names;
    CInterfacePlugInManager::SPlugInEntry entry;
    for (size_t i = 0; m_worker->GetEntry(i, entry); ++i)
    {
        names.push_back(entry.interfaceName);
    }
    // Every worker's source hears every change: of the monitors whose workers watch an interface
    // with the same instance key, the one whose change settles first (the first one made of
    // those with the shortest settle time) updates it. A monitor without a source hears nothing,
    // so it updates for no other.
    std::lock_guard<std::mutex> lock(g_monitorsMutex);
    auto isOwnedByOther = [this](const CStdStr& name) {
        const CDeviceChangeMonitor* owner = nullptr;
        for (const CDeviceChangeMonitor* monitor : g_monitors)
        {
            if ((monitor == this || monitor->m_source != nullptr) && monitor->m_worker != nullptr &&
                monitor->m_worker->GetInstanceKey() == m_worker->GetInstanceKey() &&
                monitor->m_worker->FindEntry(name, nullptr) &&
                (owner == nullptr || monitor->m_worker->GetSettleTime() < owner->m_worker->GetSettleTime()))
            {
                owner = monitor;
            }
        }
        return owner != nullptr && owner != this;
    };
    names.erase(std::remove_if(names.begin(), names.end(), isOwnedByOther), names.end());
    return names;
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
