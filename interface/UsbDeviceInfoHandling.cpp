#include "interface/UsbDeviceInfoHandling.h"

#include "core/log/Log.h"
#include "core/platform/DvxCurrentIds.h"
#include "core/platform/DvxScanScope.h"
#include "core/platform/DvxSingleLock.h"
#include "core/settings/DvxUserSettings.h"
#include "core/settings/SettingsDirectoryCache.h"
#include "drivers/gateways/UsbDriverLock.h"
#include "drivers/usb/Ftd2xxDeviceInfo.h"
#include "drivers/usb/HidDeviceInfo.h"
#include "interface/PortBase.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <map>
#include <optional>

namespace
{
using RecordList = CUsbDeviceInfoHandling::RecordList;

// The longest number of a port name that the cache gives ("USB%i" of a 32-bit number).
constexpr size_t kMaxPortNumberDigits = 9;

std::unique_ptr<CUsbDeviceInfo> CloneRecord(const CUsbDeviceInfo& record)
{
    return std::unique_ptr<CUsbDeviceInfo>(static_cast<CUsbDeviceInfo*>(record.Clone().release()));
}

template <class TRecord>
std::unique_ptr<CUsbDeviceInfo> MakeRecord()
{
    return std::make_unique<TRecord>();
}

// The records that the USB drivers write, in the order their names are tried. The class names
// are taken from records once, so that reading a subkey makes only the record it holds.
std::unique_ptr<CUsbDeviceInfo> CreateRecordOfClass(const CStdStr& className)
{
    using Factory = std::unique_ptr<CUsbDeviceInfo> (*)();
    struct SRecordClass
    {
        CStdStr name;
        Factory make;
    };
    static const std::vector<SRecordClass> classes = [] {
        std::vector<SRecordClass> named;
        for (const Factory make : {&MakeRecord<CFtd2xxDeviceInfo>, &MakeRecord<CHidDeviceInfo>,
                                   &MakeRecord<CMcpDeviceInfo>, &MakeRecord<CCdcDeviceInfo>})
        {
            named.push_back({GetClassNameFromTypeChain(make().get()), make});
        }
        return named;
    }();
    for (const SRecordClass& recordClass : classes)
    {
        if (recordClass.name == className)
        {
            return recordClass.make();
        }
    }
    return nullptr;
}

// The class a subkey name tells: "3 Ftd2xxDeviceInfo" (number first), "Ftd2xxDeviceInfo 3" (the
// older form, class first), "_3_Ftd2xxDeviceInfo" (blanks written as underscores), or a bare
// class name; with the leading "C".
CStdStr ClassNameOfSubKey(CStdStr name)
{
    if (!name.empty() && name[0] == '_' && name.find(' ') == CStdStr::npos)
    {
        std::replace(name.begin(), name.end(), '_', ' ');
    }
    const size_t lastBlank = name.rfind(' ');
    CStdStr classText = name;
    if (lastBlank != CStdStr::npos)
    {
        classText = name.find("Info ") != CStdStr::npos ? name.substr(0, lastBlank) : name.substr(lastBlank + 1);
    }
    classText.Trim();
    return CStdStr("C") + classText;
}

// A port name as the cache gives it: "USB" and a decimal number without leading zeros. Names read
// back from the shared store go on into lock and key names, so nothing else is taken.
bool IsCachePortName(const CStdStr& name)
{
    if (name.size() < 4 || name.compare(0, 3, "USB") != 0 || name.size() - 3 > kMaxPortNumberDigits)
    {
        return false;
    }
    if (name[3] == '0' && name.size() > 4)
    {
        return false;
    }
    return std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

RecordList CopyRecords(const RecordList& records)
{
    RecordList copies;
    copies.reserve(records.size());
    for (const auto& record : records)
    {
        copies.push_back(CloneRecord(*record));
    }
    return copies;
}

bool IsSameRecordList(const RecordList& first, const RecordList& second)
{
    return std::equal(first.begin(), first.end(), second.begin(), second.end(),
                      [](const auto& a, const auto& b) { return a->IsSameRecord(*b); });
}

bool IsPlainRecord(const CUsbDeviceInfo& record)
{
    return GetClassNameFromTypeChain(&record) == "CUsbDeviceInfo";
}

// Pairs a fresh record with a known one: by the fresh record's port chain when it has one, else by
// the second key, which must not be empty (records without either are never the same device).
bool IsSameDevice(const CUsbDeviceInfo& fresh, const CUsbDeviceInfo& known)
{
    if (!fresh.GetPortChain().empty())
    {
        return fresh.Matches(known, 0);
    }
    return !fresh.GetDeviceKey().empty() && fresh.Matches(known, 1);
}

void MarkPortForReopen(const CStdStr& portName, const std::vector<CPortBase*>& ports)
{
    for (CPortBase* port : ports)
    {
        CStdStr name;
        if (port != nullptr && port->GetPortName(&name) && name == portName)
        {
            port->SetReopenFlag();
            return;
        }
    }
}

// Holds the system-wide cache lock for a scope; without a lock the work runs unguarded. The looks
// at the settings store under it take what other processes changed once, when it is taken.
class CCacheLockHold
{
public:
    explicit CCacheLockHold(CDvxSemaphore* lock) : m_lock(lock)
    {
        if (m_lock != nullptr)
        {
            m_lock->Lock();
        }
        m_batch.emplace();
    }
    ~CCacheLockHold()
    {
        m_batch.reset();
        if (m_lock != nullptr)
        {
            m_lock->Unlock();
        }
    }
    CCacheLockHold(const CCacheLockHold&) = delete;
    CCacheLockHold& operator=(const CCacheLockHold&) = delete;

private:
    CDvxSemaphore* m_lock;
    std::optional<CSettingsDirectoryCache::CBatch> m_batch;
};

// The caches of the process by instance key, each with the managers that use it.
struct SSharedCache
{
    std::unique_ptr<CUsbDeviceInfoHandling> cache;
    std::vector<const void*> users;
};

struct SCacheDirectory
{
    std::mutex mutex;
    std::map<int32_t, SSharedCache> caches;
};

SCacheDirectory& GetCacheDirectory()
{
    static SCacheDirectory directory;
    return directory;
}
}

bool IsProcessAlive(int32_t processId)
{
    if (processId <= 0)
    {
        return false;
    }
    return ::kill(processId, 0) == 0 || errno == EPERM;
}

CUsbDeviceInfoHandling* CUsbDeviceInfoHandling::Acquire(int32_t instanceKey, const void* user)
{
    SCacheDirectory& directory = GetCacheDirectory();
    std::lock_guard<std::mutex> guard(directory.mutex);
    SSharedCache& shared = directory.caches[instanceKey];
    if (!shared.cache)
    {
        // The key is set before any other manager can see the cache.
        shared.cache = std::make_unique<CUsbDeviceInfoHandling>();
        shared.cache->SetInstanceKey(instanceKey);
    }
    if (std::find(shared.users.begin(), shared.users.end(), user) == shared.users.end())
    {
        shared.users.push_back(user);
    }
    return shared.cache.get();
}

bool CUsbDeviceInfoHandling::Release(int32_t instanceKey, const void* user)
{
    // Deleted after the directory's lock is released.
    std::unique_ptr<CUsbDeviceInfoHandling> released;
    SCacheDirectory& directory = GetCacheDirectory();
    std::lock_guard<std::mutex> guard(directory.mutex);
    const auto found = directory.caches.find(instanceKey);
    if (found == directory.caches.end())
    {
        return false;
    }
    std::vector<const void*>& users = found->second.users;
    const auto removed = std::find(users.begin(), users.end(), user);
    if (removed == users.end())
    {
        return false;
    }
    users.erase(removed);
    if (users.empty())
    {
        released = std::move(found->second.cache);
        directory.caches.erase(found);
    }
    return true;
}

CUsbDeviceInfoHandling::CUsbDeviceInfoHandling() = default;

CUsbDeviceInfoHandling::~CUsbDeviceInfoHandling() = default;

bool CUsbDeviceInfoHandling::InitLock()
{
    std::lock_guard<std::mutex> guard(m_cacheLockMutex);
    if (m_cacheLock)
    {
        return true;
    }
    try
    {
        m_cacheLock = std::make_unique<CDvxSemaphore>(kLockName);
    }
    catch (const CDvxResourceException&)
    {
        return false;
    }
    return true;
}

bool CUsbDeviceInfoHandling::InitDeviceInfos(RecordList& scan, const CStdStr& className)
{
    m_hasListed = true;
    if (IsSettled(scan, className))
    {
        return true;
    }
    InitLock();
    CCacheLockHold hold(m_cacheLock.get());
    std::lock_guard<std::mutex> guard(m_recordsMutex);
    if (!m_keyExamined)
    {
        std::vector<CStdStr> subKeys;
        CDvxUserSettings key(GetKeyPath(), false);
        key.EnumerateSubKeys(subKeys);
        m_keyWasEmpty = subKeys.empty();
        m_keyExamined = true;
        // Only what this first look saw empty is cleared: later merges of this cache (each USB
        // gateway makes one) keep what the others wrote.
        if (m_keyWasEmpty)
        {
            CDvxUserSettings parent(GetApplicationKeyText(), false);
            parent.DeleteSubKey(kKeyName, true);
        }
    }
    return Merge(scan, className, {}, "I");
}

bool CUsbDeviceInfoHandling::UpdateDeviceInfos(RecordList& scan, const CStdStr& className,
                                               const std::vector<CPortBase*>& ports)
{
    if (IsSettled(scan, className))
    {
        return true;
    }
    InitLock();
    CCacheLockHold hold(m_cacheLock.get());
    std::lock_guard<std::mutex> guard(m_recordsMutex);
    return Merge(scan, className, ports, "U");
}

bool CUsbDeviceInfoHandling::IsSettled(const RecordList& scan, const CStdStr& className)
{
    const uint64_t scope = CDvxScanScope::CurrentId();
    if (scope == 0)
    {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_recordsMutex);
    const auto settled = m_settledMerges.find(className);
    if (settled == m_settledMerges.end() || settled->second.scope != scope ||
        settled->second.recordsVersion != m_recordsVersion || !IsSameRecordList(settled->second.scan, scan))
    {
        return false;
    }
    // A merge marks this process's held devices for reopening and forgets holders that have ended.
    const int32_t processId = static_cast<int32_t>(DvxGetCurrentProcessId());
    return std::none_of(m_records.begin(), m_records.end(), [&](const auto& record) {
        return record->GetOpenedByProcess() != 0 && record->GetOpenedByInstance() != 0 &&
               (record->GetOpenedByProcess() == processId || !IsProcessAlive(record->GetOpenedByProcess()));
    });
}

bool CUsbDeviceInfoHandling::Merge(RecordList& scan, const CStdStr& className, const std::vector<CPortBase*>& ports,
                                   const char* phase)
{
    const uint64_t scope = CDvxScanScope::CurrentId();
    RecordList scanned = scope != 0 ? CopyRecords(scan) : RecordList();
    const RecordList previous = std::move(m_records);
    ReadCache();
    const RecordList read = scope != 0 ? CopyRecords(m_records) : RecordList();
    const CStdStr prefix = phase;
    LogRecords((prefix + "-ReadFromUsbDrv").c_str(), scan, 0);
    LogRecords((prefix + "-ReadFromReg").c_str(), m_records, 1);
    ReleaseStaleOwners(scan, className);
    MergeScan(scan, ports);
    AddNewDevices(scan, ports);
    WriteCache();
    LogRecords((prefix + "-WriteToReg").c_str(), m_records, 1);
    // Outside a scan scope every merge counts as a change; in one, only a merge that found or
    // made one.
    if (scope == 0 || !IsSameRecordList(previous, read) || !IsSameRecordList(read, m_records))
    {
        ++m_recordsVersion;
    }
    if (scope != 0 && IsSameRecordList(read, m_records))
    {
        m_settledMerges[className] = {scope, m_recordsVersion, std::move(scanned)};
    }
    return true;
}

void CUsbDeviceInfoHandling::DeferListing(const std::shared_ptr<SDeferredListing>& listing)
{
    std::lock_guard<std::recursive_mutex> guard(m_deferredMutex);
    // The listings of gateways that have gone are dropped, so that a process that rebuilds its
    // gateways without ever listing keeps no growing list.
    m_deferredListings.erase(std::remove_if(m_deferredListings.begin(), m_deferredListings.end(),
                                            [](const auto& kept) { return kept.expired(); }),
                             m_deferredListings.end());
    m_deferredListings.push_back(listing);
}

void CUsbDeviceInfoHandling::RunDeferredListings()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_deferredMutex);
        if (m_deferredListings.empty())
        {
            return;
        }
    }
    // The listings take the USB driver lock, and so does every caller that holds the list's
    // lock: it is taken first.
    CDvxSingleLock driverLock(&GetUsbDriverLock(), true);
    std::lock_guard<std::recursive_mutex> guard(m_deferredMutex);
    while (!m_deferredListings.empty())
    {
        const std::shared_ptr<SDeferredListing> listing = m_deferredListings.front().lock();
        m_deferredListings.pop_front();
        if (!listing)
        {
            continue;
        }
        std::lock_guard<std::mutex> hold(listing->mutex);
        const std::function<void()> list = std::move(listing->list);
        listing->list = nullptr;
        if (list)
        {
            list();
        }
    }
}

bool CUsbDeviceInfoHandling::SetDeviceOpenState(const CStdStr& portName, bool opened)
{
    InitLock();
    CCacheLockHold hold(m_cacheLock.get());
    std::lock_guard<std::mutex> guard(m_recordsMutex);
    // One pass over the subkeys finds the record's subkey, writes it and reads the cache anew:
    // the written record is taken as written, the others as read.
    const int32_t processId = opened ? static_cast<int32_t>(DvxGetCurrentProcessId()) : 0;
    const int32_t instanceKey = opened ? GetInstanceKey() : 0;
    const CStdStr openedBy = opened ? GetLibraryFileName() : CStdStr();
    bool found = false;
    bool written = false;
    RecordList records;
    std::vector<CStdStr> readSubKeys;
    ReadSubKeys(records, readSubKeys, [&](CDvxUserSettings& subKey, CUsbDeviceInfo& record) {
        if (found || record.GetPortName() != portName)
        {
            return;
        }
        found = true;
        // The holder is only meaningful while its process lives (a holder that has gone is
        // released by the next merge), so the change need not outlive a crash of the system.
        subKey.DeferWrites();
        written = subKey.WriteDword("OpenedByProcess", static_cast<uint32_t>(processId)) &&
                  subKey.WriteDword("OpenedByInstance", static_cast<uint32_t>(instanceKey)) &&
                  subKey.WriteString("OpenedBy", openedBy) &&
                  subKey.CommitWrites(false, CSettingsKey::EDurability::Lazy);
        record.SetOpenedByProcess(processId);
        record.SetOpenedByInstance(instanceKey);
        record.SetOpenedBy(openedBy);
    });
    if (!written)
    {
        return false;
    }
    // The answer is the write: a subkey of another device that cannot be read is no reason to
    // fail this one.
    m_records = std::move(records);
    m_readSubKeys = std::move(readSubKeys);
    ++m_recordsVersion;
    return true;
}

bool CUsbDeviceInfoHandling::GetPortNames(const CUsbDeviceInfo& prototype, std::vector<CStdStr>& names)
{
    return GetPortNamesByDeviceId(CStdStr(), prototype, names);
}

bool CUsbDeviceInfoHandling::GetPortNamesByDeviceId(const CStdStr& deviceId, const CUsbDeviceInfo& prototype,
                                                    std::vector<CStdStr>& names)
{
    RunDeferredListings();
    names.clear();
    CStdStr productIdText;
    if (!deviceId.empty())
    {
        CStdStr trimmed = deviceId;
        trimmed.Trim();
        const size_t position = trimmed.find("PID_");
        if (position == CStdStr::npos)
        {
            return true;
        }
        productIdText = CStdStr("0x") + trimmed.substr(position + 4);
    }
    const CStdStr className = GetClassNameFromTypeChain(&prototype);
    std::lock_guard<std::mutex> guard(m_recordsMutex);
    std::stable_sort(m_records.begin(), m_records.end(),
                     [](const auto& a, const auto& b) { return CStdStrLess()(a->GetPortName(), b->GetPortName()); });
    for (const auto& record : m_records)
    {
        if (GetClassNameFromTypeChain(record.get()) == className &&
            (deviceId.empty() || record->GetProductIdText() == productIdText))
        {
            names.push_back(record->GetPortName());
        }
    }
    return true;
}

std::unique_ptr<CUsbDeviceInfo> CUsbDeviceInfoHandling::FindDeviceInfo(const CStdStr& portName)
{
    RunDeferredListings();
    std::lock_guard<std::mutex> guard(m_recordsMutex);
    for (const auto& record : m_records)
    {
        if (record->GetPortName() == portName)
        {
            return CloneRecord(*record);
        }
    }
    return nullptr;
}

bool CUsbDeviceInfoHandling::ClearCache()
{
    InitLock();
    CCacheLockHold hold(m_cacheLock.get());
    std::lock_guard<std::mutex> guard(m_recordsMutex);
    ReadCache();
    m_records.clear();
    ++m_recordsVersion;
    return WriteCache();
}

CStdStr CUsbDeviceInfoHandling::GetKeyPath()
{
    return GetApplicationKeyText() + "\\" + kKeyName;
}

CStdStr CUsbDeviceInfoHandling::GetSubKeyName(const CUsbDeviceInfo& record, size_t position)
{
    const CStdStr& portName = record.GetPortName();
    size_t start = 0;
    while (start < portName.size() && portName[start] >= 'A' && portName[start] <= 'Z')
    {
        ++start;
    }
    long number = static_cast<long>(position);
    if (start < portName.size())
    {
        number = portName[start] >= '0' && portName[start] <= '9' ? std::strtol(portName.c_str() + start, nullptr, 10) : 0;
    }
    CStdStr className = GetClassNameFromTypeChain(&record);
    if (!className.empty() && className[0] == 'C')
    {
        className.erase(0, 1);
    }
    CStdStr name;
    name.Format("%li %s", number, className.c_str());
    return name;
}

std::unique_ptr<CUsbDeviceInfo> CUsbDeviceInfoHandling::ReadRecord(const CStdStr& subKeyName, CDvxUserSettings& subKey)
{
    std::unique_ptr<CUsbDeviceInfo> record = CreateRecordOfClass(ClassNameOfSubKey(subKeyName));
    subKey.HoldValues();
    if (!record || !subKey.IsOpen() || !record->ReadFromRegistry(&subKey) || !IsCachePortName(record->GetPortName()))
    {
        return nullptr;
    }
    return record;
}

bool CUsbDeviceInfoHandling::ReadCache()
{
    return ReadSubKeys(m_records, m_readSubKeys, [](CDvxUserSettings&, CUsbDeviceInfo&) {});
}

bool CUsbDeviceInfoHandling::ReadSubKeys(RecordList& records, std::vector<CStdStr>& readSubKeys,
                                         CFunctionRef<void(CDvxUserSettings&, CUsbDeviceInfo&)> visit) const
{
    records.clear();
    readSubKeys.clear();
    CDvxUserSettings key(GetKeyPath(), false);
    std::vector<CStdStr> subKeys;
    key.EnumerateSubKeys(subKeys);
    bool allRead = true;
    for (const CStdStr& name : subKeys)
    {
        CDvxUserSettings subKey(&key, name, false);
        std::unique_ptr<CUsbDeviceInfo> record = ReadRecord(name, subKey);
        const bool duplicate = record && std::any_of(records.begin(), records.end(), [&](const auto& known) {
                                   return known->GetPortName().CompareNoCase(record->GetPortName().c_str()) == 0;
                               });
        // A subkey that cannot be read (another library's class, a damaged value, a second record
        // of a port name) is passed over and stays in the store; the others are read.
        if (!record || duplicate)
        {
            allRead = false;
            continue;
        }
        visit(subKey, *record);
        records.push_back(std::move(record));
        readSubKeys.push_back(name);
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return CStdStrLess()(a->GetPortName(), b->GetPortName()); });
    return allRead;
}

bool CUsbDeviceInfoHandling::WriteCache()
{
    CDvxUserSettings key(GetKeyPath(), true);
    if (!key.IsOpen())
    {
        return false;
    }
    std::vector<CStdStr> names;
    for (size_t i = 0; i < m_records.size(); ++i)
    {
        names.push_back(GetSubKeyName(*m_records[i], i));
    }
    // A subkey read last time is rewritten in place, and only where its values changed; the
    // others read then go, and a subkey of a written name that was not read is made anew.
    const auto wasRead = [this](const CStdStr& name) {
        return std::find(m_readSubKeys.begin(), m_readSubKeys.end(), name) != m_readSubKeys.end();
    };
    for (const CStdStr& name : m_readSubKeys)
    {
        if (std::find(names.begin(), names.end(), name) == names.end())
        {
            key.DeleteSubKey(name, true);
        }
    }
    std::vector<CStdStr> written;
    bool result = true;
    for (size_t i = 0; i < m_records.size(); ++i)
    {
        if (!wasRead(names[i]))
        {
            key.DeleteSubKey(names[i], true);
        }
        CDvxUserSettings subKey(&key, names[i], true);
        subKey.DeferWrites();
        const bool recordWritten =
            subKey.IsOpen() && m_records[i]->WriteToRegistry(&subKey) && subKey.CommitWrites(true);
        if (recordWritten)
        {
            written.push_back(names[i]);
        }
        result = recordWritten && result;
    }
    m_readSubKeys = std::move(written);
    return result;
}

void CUsbDeviceInfoHandling::ReleaseStaleOwners(const RecordList& scan, const CStdStr& className)
{
    const int32_t processId = static_cast<int32_t>(DvxGetCurrentProcessId());
    for (const auto& record : m_records)
    {
        if (!IsProcessAlive(record->GetOpenedByProcess()))
        {
            record->SetOpenedByProcess(0);
            record->SetOpenedByInstance(0);
            record->SetOpenedBy(CStdStr());
        }
        const bool free = record->GetOpenedByProcess() == 0 || record->GetOpenedByInstance() == 0;
        const bool own = record->GetOpenedByProcess() == processId && record->GetOpenedByInstance() == GetInstanceKey();
        if ((!free && !own) || GetClassNameFromTypeChain(record.get()) != className)
        {
            continue;
        }
        const bool inScan = std::any_of(scan.begin(), scan.end(), [&](const auto& fresh) {
            return !record->GetPortChain().empty()
                       ? record->Matches(*fresh, 0)
                       : !record->GetDeviceKey().empty() && record->Matches(*fresh, 1);
        });
        if (!inScan)
        {
            record->SetPluggedIn(0);
        }
    }
}

void CUsbDeviceInfoHandling::MergeScan(RecordList& scan, const std::vector<CPortBase*>& ports)
{
    const int32_t processId = static_cast<int32_t>(DvxGetCurrentProcessId());
    bool merged = true;
    while (merged)
    {
        merged = false;
        for (auto fresh = scan.begin(); fresh != scan.end() && !merged; ++fresh)
        {
            if (IsPlainRecord(**fresh))
            {
                continue;
            }
            const auto known = std::find_if(m_records.begin(), m_records.end(),
                                            [&](const auto& record) { return IsSameDevice(**fresh, *record); });
            if (known == m_records.end())
            {
                continue;
            }
            std::unique_ptr<CUsbDeviceInfo> replacement = CloneRecord(**fresh);
            replacement->CopyPortName(known->get());
            replacement->CopyOpenState(known->get());
            const bool free = replacement->GetOpenedByProcess() == 0 || replacement->GetOpenedByInstance() == 0;
            const bool own = replacement->GetOpenedByProcess() == processId &&
                             replacement->GetOpenedByInstance() == GetInstanceKey();
            if (own)
            {
                // HID and CDC devices are opened anew whenever they are seen, as their path may
                // have changed.
                if (replacement->GetPluggedIn() == 0 || IsKindOf(replacement.get(), "CHidDeviceInfo") ||
                    IsKindOf(replacement.get(), "CCdcDeviceInfo"))
                {
                    replacement->SetPluggedIn(1);
                    MarkPortForReopen(replacement->GetPortName(), ports);
                }
            }
            else if (free)
            {
                replacement->SetPluggedIn(1);
            }
            *known = std::move(replacement);
            scan.erase(fresh);
            merged = true;
        }
    }
}

void CUsbDeviceInfoHandling::AddNewDevices(RecordList& scan, const std::vector<CPortBase*>& ports)
{
    const int32_t processId = static_cast<int32_t>(DvxGetCurrentProcessId());
    for (auto fresh = scan.begin(); fresh != scan.end();)
    {
        if (IsPlainRecord(**fresh))
        {
            ++fresh;
            continue;
        }
        const CStdStr className = GetClassNameFromTypeChain(fresh->get());
        const auto unplugged = std::find_if(m_records.begin(), m_records.end(), [&](const auto& record) {
            return GetClassNameFromTypeChain(record.get()) == className && record->GetPluggedIn() == 0;
        });
        if (unplugged == m_records.end())
        {
            std::unique_ptr<CUsbDeviceInfo> added = CloneRecord(**fresh);
            added->SetOpenedByProcess(0);
            added->SetOpenedByInstance(0);
            added->SetOpenedBy(CStdStr());
            added->SetPluggedIn(1);
            added->SetPortName(GetLowestFreePortName());
            m_records.push_back(std::move(added));
            fresh = scan.erase(fresh);
            continue;
        }
        const CUsbDeviceInfo& previous = **unplugged;
        const bool free = previous.GetOpenedByProcess() == 0 || previous.GetOpenedByInstance() == 0;
        const bool own = previous.GetOpenedByProcess() == processId && previous.GetOpenedByInstance() == GetInstanceKey();
        if (!free && !own)
        {
            // Held by another process, which keeps its state: the device is not added now.
            ++fresh;
            continue;
        }
        std::unique_ptr<CUsbDeviceInfo> replacement = CloneRecord(**fresh);
        replacement->CopyPortName(&previous);
        replacement->CopyOpenState(&previous);
        replacement->SetPluggedIn(1);
        if (own)
        {
            MarkPortForReopen(replacement->GetPortName(), ports);
        }
        *unplugged = std::move(replacement);
        fresh = scan.erase(fresh);
    }
}

CStdStr CUsbDeviceInfoHandling::GetLowestFreePortName() const
{
    for (int number = 0;; ++number)
    {
        CStdStr name;
        name.Format("USB%i", number);
        if (std::none_of(m_records.begin(), m_records.end(),
                         [&](const auto& record) { return record->GetPortName().CompareNoCase(name.c_str()) == 0; }))
        {
            return name;
        }
    }
}

void CUsbDeviceInfoHandling::LogRecords(const char* title, const RecordList& records, int mode) const
{
    const CUserDefinedMessageLevel level("UsbEnum");
    if (!IsLogEnabled(LogTypeInfo, level))
    {
        return;
    }
    CStdStr texts;
    for (const auto& record : records)
    {
        CStdStr text;
        record->GetTraceText(text, mode);
        texts += text;
    }
    CStdStr line;
    line.Format("%s: %s", title, texts.c_str());
    Log(LogTypeInfo, level, line);
}
