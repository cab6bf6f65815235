// CUsbDeviceInfoHandling: the USB device cache, the device-info handling of the interface "USB".
// It keeps every USB device that the USB gateways have found, in memory and, shared by all
// processes of the user, in the settings store; it gives each device a stable port name "USB%i"
// by its place in the USB tree (port chain), across unplugging and across processes, remembers
// which process and library instance hold a device open, forgets holders whose process has
// ended, and marks the open ports of this process whose device came back for reopening.
// One cache serves all interface managers of one instance key (Acquire/Release), so that it
// outlives every handle-registry copy of an interface that uses it. The USB gateways put their
// first listing off until a USB port name is wanted; the cache runs the put-off listings in the
// order they were put off, so that the devices get the port names they would have got had
// every gateway listed when it was made.
#pragma once

#include "core/gateway/FunctionRef.h"
#include "core/platform/DvxSemaphore.h"
#include "core/text/StdStr.h"
#include "drivers/handles/UsbDeviceInfo.h"
#include "interface/DeviceInfoHandlingBase.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class CDvxUserSettings;
class CPortBase;

class CUsbDeviceInfoHandling : public CDeviceInfoHandlingBase
{
public:
    static constexpr const char* kLockName = "Zelto-UsbDeviceInfoHandling";
    static constexpr const char* kKeyName = "UsbDeviceInfoHandling";

    using RecordList = std::vector<std::unique_ptr<CUsbDeviceInfo>>;

    // A listing that a gateway put off. The gateway empties it, under its mutex, when it lists
    // by itself or goes; the cache runs it under that mutex.
    struct SDeferredListing
    {
        std::mutex mutex;
        std::function<void()> list;
    };

    // The cache of the instance key, made on first use; the user (a manager) is counted once.
    static CUsbDeviceInfoHandling* Acquire(int32_t instanceKey, const void* user);
    // The cache goes with its last user.
    static bool Release(int32_t instanceKey, const void* user);

    CUsbDeviceInfoHandling();
    ~CUsbDeviceInfoHandling() override;

    // Makes the system-wide cache lock when there is none; false when the system refuses it. Every
    // operation under the lock makes it first, so a handling that never merges costs no lock file.
    bool InitLock();
    // The first merge after a gateway's full scan of the records of one class ("CFtd2xxDeviceInfo"
    // ...). The merge takes over the scanned records it keeps (they leave the list); the caller
    // keeps the rest. Under the cache lock.
    bool InitDeviceInfos(RecordList& scan, const CStdStr& className);
    // The merge after a rescan on a device change; the given ports of this process whose device
    // came back get their reopen flag.
    bool UpdateDeviceInfos(RecordList& scan, const CStdStr& className, const std::vector<CPortBase*>& ports);
    // Marks the device of the port name as held by this process and instance (opened) or as free
    // in the shared cache; false when the cache has no such port name.
    bool SetDeviceOpenState(const CStdStr& portName, bool opened);
    // The look-ups of the records (these and FindDeviceInfo) run the put-off listings first.
    // The port names of the cached records of the prototype's own class, plugged in or not,
    // sorted by byte order (USB0, USB1, USB10, USB2).
    bool GetPortNames(const CUsbDeviceInfo& prototype, std::vector<CStdStr>& names);
    // The same, only records whose product id is the one after "PID_" in the device id text
    // ("VID_0403&PID_6001"); the vendor id is not compared.
    bool GetPortNamesByDeviceId(const CStdStr& deviceId, const CUsbDeviceInfo& prototype, std::vector<CStdStr>& names);
    // A copy of the record with exactly that port name, or none.
    std::unique_ptr<CUsbDeviceInfo> FindDeviceInfo(const CStdStr& portName);
    // Forgets every record, in memory and in the shared cache (what the USB interface does before
    // its port templates list their devices anew). Under the cache lock.
    bool ClearCache();
    // Keeps the listing for RunDeferredListings; the cache holds it weakly.
    void DeferListing(const std::shared_ptr<SDeferredListing>& listing);
    // Runs every put-off listing that is still wanted, in the order they were put off.
    void RunDeferredListings();
    // Whether a gateway has merged a listing into this cache (until then a device change has
    // nothing to update: the first listing scans anew).
    bool HasListed() const { return m_hasListed; }

    // The cache's key below the user's settings: "Software\Zelto\<host> <version>\UsbDeviceInfoHandling".
    static CStdStr GetKeyPath();
    // The subkey name of a record at a list position: "%i %s" of the number in its port name (the
    // position for a name of capital letters only) and its class name without the leading "C".
    static CStdStr GetSubKeyName(const CUsbDeviceInfo& record, size_t position);
    // The record that a subkey of that name holds, read from it; none for a class that is not a
    // USB driver's, or a record whose port name is not of the form "USB%i".
    static std::unique_ptr<CUsbDeviceInfo> ReadRecord(const CStdStr& subKeyName, CDvxUserSettings& subKey);

private:
    // A merge of this class and scan changed nothing, in this scan scope and while the records
    // stayed as they are, and no record is held by this process (whose ports every merge marks)
    // or by one that has ended: the merge would change nothing again.
    bool IsSettled(const RecordList& scan, const CStdStr& className);
    bool Merge(RecordList& scan, const CStdStr& className, const std::vector<CPortBase*>& ports, const char* phase);
    // Reads every readable subkey into memory; subkeys that cannot be read are skipped (and are
    // kept in the store by WriteCache). False when one was skipped.
    bool ReadCache();
    // The same into the given lists, showing each record taken to the visitor, with its open
    // subkey, before it goes into the list.
    bool ReadSubKeys(RecordList& records, std::vector<CStdStr>& readSubKeys,
                     CFunctionRef<void(CDvxUserSettings&, CUsbDeviceInfo&)> visit) const;
    // Writes the records in memory back in place of the subkeys that ReadCache read.
    bool WriteCache();
    void ReleaseStaleOwners(const RecordList& scan, const CStdStr& className);
    void MergeScan(RecordList& scan, const std::vector<CPortBase*>& ports);
    void AddNewDevices(RecordList& scan, const std::vector<CPortBase*>& ports);
    CStdStr GetLowestFreePortName() const;
    void LogRecords(const char* title, const RecordList& records, int mode) const;

    std::mutex m_cacheLockMutex;
    std::unique_ptr<CDvxSemaphore> m_cacheLock;
    // Guards the records in memory between the merges and the look-ups of this process.
    mutable std::mutex m_recordsMutex;
    RecordList m_records;
    // The subkeys that the last ReadCache read, which WriteCache replaces.
    std::vector<CStdStr> m_readSubKeys;
    bool m_keyWasEmpty = true;
    bool m_keyExamined = false;
    // Counts the changes of the records, seen or made by the merges and the writes of this cache.
    uint64_t m_recordsVersion = 0;
    // A merge of each class that changed nothing: its scan scope, the count of changes then and
    // its scan.
    struct SSettledMerge
    {
        uint64_t scope = 0;
        uint64_t recordsVersion = 0;
        RecordList scan;
    };
    std::map<CStdStr, SSettledMerge> m_settledMerges;
    // Re-entrant: a listing may tell its listeners, who may want port names.
    std::recursive_mutex m_deferredMutex;
    std::deque<std::weak_ptr<SDeferredListing>> m_deferredListings;
    std::atomic<bool> m_hasListed{false};
};

// Whether a process of that id is alive (kill with signal 0; a process of another user counts as
// alive); ids of 0 and below never are.
bool IsProcessAlive(int32_t processId);
