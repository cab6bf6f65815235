/*
 * Keeps the list of watched interfaces and controls the thread that reacts to device changes.
 * Adding a new name starts the thread; once a change has settled, the thread calls back into
 * UpdateInterfaces, which drops the cached USB tree and has the owner update the ports of the
 * given names. Host threads and the worker thread share the list, so it is accessed under
 * m_entriesMutex, and that mutex is released before the thread is controlled or the owner is
 * called. The factory for device change sources is shared by the whole process and has its own
 * mutex.
 */
#include "protocol/InterfacePlugInManager.h"

#include "drivers/usb/UsbTree.h"
#include "protocol/PortUpdateThread.h"
#include "protocol/ProtocolStackBase.h"
#include "protocol/UdevDeviceChangeSource.h"

#include <algorithm>

namespace
{
constexpr uint32_t kStartWaitMilliseconds = 100;
constexpr uint32_t kStopWaitMilliseconds = 250;

std::mutex g_sourceFactoryMutex;
DeviceChangeSourceFactory g_sourceFactory;
}

// "ttyUSB0 Serial Port" has its first space at 7, giving the head "ttyUSB0" and the tail "Serial
// Port". A name of nothing but spaces is not empty, so it answers true with both parts empty.
bool SplitPortName(const CStdStr& portName, CStdStr& head, CStdStr& tail)
{
    if (portName.empty())
    {
        return false;
    }
    CStdStr trimmed = portName;
    trimmed.Trim();
    const int space = trimmed.Find(' ');
    if (space < 0)
    {
        head = trimmed;
        tail.clear();
    }
    else
    {
        head = trimmed.Left(space);
        tail = trimmed.Mid(space + 1, static_cast<int>(trimmed.size()));
    }
    return true;
}

CInterfacePlugInManager::CInterfacePlugInManager()
    : m_thread(std::make_unique<CPortUpdateThread>(this))
{
}

CInterfacePlugInManager::~CInterfacePlugInManager()
{
    StopMonitoring();
    // The thread must be gone before the members it uses. The semaphore is declared after
    // m_thread, so the implicit destruction order would delete it first.
    m_thread.reset();
}

CDvxSemaphore* CInterfacePlugInManager::GetUpdateSemaphore() const
{
    // The exception is caught inside the callable, so call_once counts a failed attempt as done:
    // it is not retried, and later calls keep answering null.
    std::call_once(m_updateSemaphoreMade, [this] {
        try
        {
            m_updateSemaphore = std::make_unique<CDvxSemaphore>(kUpdateSemaphoreName);
        }
        catch (const CDvxResourceException&)
        {
            m_updateSemaphore.reset();
        }
    });
    return m_updateSemaphore.get();
}

bool CInterfacePlugInManager::AddInterface(const CStdStr& interfaceName)
{
    return AddEntry({interfaceName, CStdStr(), CStdStr()});
}

bool CInterfacePlugInManager::AddPort(const CStdStr& interfaceName, const CStdStr& portName)
{
    SPlugInEntry entry{interfaceName, CStdStr(), CStdStr()};
    // The answer can be ignored: for an empty port name both parts stay empty and the interface is
    // still watched.
    SplitPortName(portName, entry.portNameHead, entry.portNameTail);
    return AddEntry(std::move(entry));
}

bool CInterfacePlugInManager::AddEntry(SPlugInEntry entry)
{
    {
        // Search and append share one lock, so two threads adding the same name cannot both append
        // it. The block ends before StartMonitoring, which takes this non-recursive mutex again
        // through GetEntryCount.
        std::lock_guard<std::mutex> guard(m_entriesMutex);
        const bool known = std::any_of(m_entries.begin(), m_entries.end(), [&](const SPlugInEntry& existing) {
            return existing.interfaceName == entry.interfaceName;
        });
        if (known)
        {
            return true;
        }
        m_entries.push_back(std::move(entry));
    }
    return StartMonitoring();
}

// Entries are only ever appended, so a position found here stays valid after the lock is released.
bool CInterfacePlugInManager::FindEntry(const CStdStr& interfaceName, size_t* index) const
{
    std::lock_guard<std::mutex> guard(m_entriesMutex);
    for (size_t position = 0; position < m_entries.size(); ++position)
    {
        if (m_entries[position].interfaceName == interfaceName)
        {
            if (index != nullptr)
            {
                *index = position;
            }
            return true;
        }
    }
    return false;
}

bool CInterfacePlugInManager::GetEntry(size_t index, SPlugInEntry& entry) const
{
    std::lock_guard<std::mutex> guard(m_entriesMutex);
    // Callers can walk the list by raising the index until this answers false, without holding the
    // lock between entries.
    if (index >= m_entries.size())
    {
        return false;
    }
    entry = m_entries[index];
    return true;
}

size_t CInterfacePlugInManager::GetEntryCount() const
{
    std::lock_guard<std::mutex> guard(m_entriesMutex);
    return m_entries.size();
}

bool CInterfacePlugInManager::StartMonitoring()
{
    if (!m_thread)
    {
        return false;
    }
    if (GetEntryCount() == 0)
    {
        return StopMonitoring();
    }
    if (m_thread->IsActive())
    {
        return true;
    }
    if (!m_thread->Start())
    {
        return false;
    }
    // CPortUpdateThread::Start creates the monitor before it launches the thread, so this wait
    // normally ends at once.
    return m_thread->WaitForMonitor(true, kStartWaitMilliseconds);
}

bool CInterfacePlugInManager::StopMonitoring()
{
    if (!m_thread)
    {
        return false;
    }
    if (!m_thread->IsActive())
    {
        return true;
    }
    if (!m_thread->Stop())
    {
        return false;
    }
    // Run clears the monitor flag only after its loop has ended and the monitor is deleted, so a
    // true answer means that no further update comes from that run.
    return m_thread->WaitForMonitor(false, kStopWaitMilliseconds);
}

void CInterfacePlugInManager::RequestStopMonitoring()
{
    if (m_thread)
    {
        m_thread->RequestStop();
    }
}

bool CInterfacePlugInManager::IsMonitoring() const
{
    return m_thread && m_thread->IsActive();
}

bool CInterfacePlugInManager::UpdateInterfaces()
{
    // The names are copied, so that the host's threads may add entries during the update.
    std::vector<CStdStr> interfaceNames;
    {
        std::lock_guard<std::mutex> guard(m_entriesMutex);
        for (const SPlugInEntry& entry : m_entries)
        {
            interfaceNames.push_back(entry.interfaceName);
        }
    }
    return UpdateInterfaces(interfaceNames);
}

bool CInterfacePlugInManager::UpdateInterfaces(const std::vector<CStdStr>& interfaceNames)
{
    // A device came or went: the next look at the USB devices scans them again.
    GetUsbTree().Invalidate();
    bool result = true;
    // Read once, so a concurrent SetOwner cannot switch stacks halfway through the list. The owner
    // must stay alive until the loop is done.
    CProtocolStackBase* owner = m_owner;
    for (const CStdStr& interfaceName : interfaceNames)
    {
        result = owner != nullptr && owner->UpdatePorts(interfaceName, 0);
    }
    return result;
}

void CInterfacePlugInManager::SetDeviceChangeSourceFactory(DeviceChangeSourceFactory factory)
{
    std::lock_guard<std::mutex> guard(g_sourceFactoryMutex);
    g_sourceFactory = std::move(factory);
}

std::unique_ptr<CIDeviceChangeSource> CInterfacePlugInManager::CreateDeviceChangeSource()
{
    DeviceChangeSourceFactory factory;
    {
        std::lock_guard<std::mutex> guard(g_sourceFactoryMutex);
        // Copied under the lock but called outside it, so a slow factory, or one that sets a new
        // factory itself, does not block on this mutex.
        factory = g_sourceFactory;
    }
    return factory ? factory() : CUdevDeviceChangeSource::Create();
}
