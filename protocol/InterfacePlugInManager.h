// CInterfacePlugInManager: the port-update worker of a serial protocol stack. It keeps the names
// of the interfaces its stack was given and runs a thread that hears of devices being plugged in
// or pulled out; once such a change has settled it asks the stack to update the ports of every
// interface it watches, so that the interface layer re-reads them and reopens the ports in use.
#pragma once

#include "core/platform/DvxSemaphore.h"
#include "core/text/StdStr.h"
#include "protocol/DeviceChangeSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CPortUpdateThread;
class CProtocolStackBase;

// Splits a port name into the text before its first space (head) and the text after it (tail),
// both without the white space around the whole name; no space gives an empty tail. An empty
// name answers false and writes nothing.
bool SplitPortName(const CStdStr& portName, CStdStr& head, CStdStr& tail);

class CInterfacePlugInManager
{
public:
    static constexpr uint32_t kDefaultSettleTime = 100;
    // The system-wide semaphore that one device-change update at a time holds.
    static constexpr const char* kUpdateSemaphoreName = "Zelto-InterfacePlugInManager-Update";

    // One watched interface; the port-name parts are kept as they were added.
    struct SPlugInEntry
    {
        CStdStr interfaceName;
        CStdStr portNameHead;
        CStdStr portNameTail;
    };

    // No owner, no entries, settle time 100 ms; the thread exists, stopped.
    CInterfacePlugInManager();
    CInterfacePlugInManager(const CInterfacePlugInManager&) = delete;
    CInterfacePlugInManager& operator=(const CInterfacePlugInManager&) = delete;
    // Stops monitoring, then deletes the thread, the semaphore and the entries.
    ~CInterfacePlugInManager();

    // Watches the interface (names compared byte for byte; a name watched already answers 1)
    // and starts monitoring.
    bool AddInterface(const CStdStr& interfaceName);
    // The same, keeping the port name's parts; a second port of a watched interface adds nothing.
    bool AddPort(const CStdStr& interfaceName, const CStdStr& portName);
    // The position of the interface's entry (same length and bytes).
    bool FindEntry(const CStdStr& interfaceName, size_t* index) const;
    bool GetEntry(size_t index, SPlugInEntry& entry) const;
    size_t GetEntryCount() const;

    // Starts the thread (no entries: stops it instead) and waits up to 100 ms, in 10 ms steps,
    // until its monitor exists; false when it does not appear in time (the thread keeps running).
    bool StartMonitoring();
    // Stops the thread and waits up to 250 ms, in 10 ms steps, until it has let go of its
    // monitor.
    bool StopMonitoring();
    // Asks the port-update worker to stop without waiting; StopMonitoring then joins it.
    void RequestStopMonitoring();
    bool IsMonitoring() const;
    // The owner's UpdatePorts for every watched interface in order; the last one's answer (1
    // without entries, 0 for an entry while there is no owner).
    bool UpdateInterfaces();
    // The same for the given interfaces only, in their order.
    bool UpdateInterfaces(const std::vector<CStdStr>& interfaceNames);

    void SetOwner(CProtocolStackBase* owner) { m_owner = owner; }
    CProtocolStackBase* GetOwner() const { return m_owner; }
    // How long a device change must have rested before the update runs, in milliseconds.
    uint32_t GetSettleTime() const { return m_settleTime; }
    void SetSettleTime(uint32_t milliseconds) { m_settleTime = milliseconds; }
    int32_t GetInstanceKey() const { return m_instanceKey; }
    void SetInstanceKey(int32_t instanceKey) { m_instanceKey = instanceKey; }
    // Made when it is first asked for (an update runs): a worker torn down unused costs no lock
    // file. None only when the system refused to make it; updates then run without it.
    CDvxSemaphore* GetUpdateSemaphore() const;

    // The source of device changes that every worker's thread uses from its next start on; none
    // (the default) gives the system's udev monitor.
    static void SetDeviceChangeSourceFactory(DeviceChangeSourceFactory factory);
    static std::unique_ptr<CIDeviceChangeSource> CreateDeviceChangeSource();

private:
    bool AddEntry(SPlugInEntry entry);

    std::atomic<CProtocolStackBase*> m_owner{nullptr};
    // Appended to on the host's threads while the worker's thread walks it.
    mutable std::mutex m_entriesMutex;
    std::vector<SPlugInEntry> m_entries;
    std::unique_ptr<CPortUpdateThread> m_thread;
    std::atomic<uint32_t> m_settleTime{kDefaultSettleTime};
    std::atomic<int32_t> m_instanceKey{0};
    mutable std::once_flag m_updateSemaphoreMade;
    mutable std::unique_ptr<CDvxSemaphore> m_updateSemaphore;
};
