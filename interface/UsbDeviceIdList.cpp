#include "interface/UsbDeviceIdList.h"

#include "core/platform/DvxScanScope.h"
#include "core/settings/SettingsKey.h"
#include "drivers/handles/UsbDeviceInfo.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace
{
constexpr const char* kUsbFlagsKey = "System\\CurrentControlSet\\Control\\usbflags";
// The registry's code of a binary value.
constexpr uint32_t kTypeBinary = 3;

struct SDeviceIdList
{
    std::mutex mutex;
    std::vector<SUsbDeviceId> entries;
    uint64_t version = 0;
};

SDeviceIdList& GetList()
{
    static SDeviceIdList list;
    return list;
}

// The flags of all entries in one change of the key (none when they are there already).
bool WriteFlagsOfEntries()
{
    const std::unique_ptr<CSettingsKey> key = CSettingsKey::Open(ESettingsHive::LocalMachine, kUsbFlagsKey, true);
    if (!key)
    {
        return false;
    }
    std::vector<SUsbDeviceId> entries;
    GetIgnoreSerialNumberDevices(entries);
    std::vector<CSettingsKey::SValue> values;
    for (const SUsbDeviceId& entry : entries)
    {
        values.push_back({GetIgnoreSerialNumberValueName(entry.vendorId, entry.productId), kTypeBinary,
                          std::string(1, '\x01')});
    }
    return key->WriteValues(values, false);
}

// Takes the first id out of the text; false when the text holds none.
bool TakeDeviceId(CStdStr& text, CStdStr& id)
{
    text.Trim();
    const size_t start = text.find("VID_");
    if (start == CStdStr::npos)
    {
        return false;
    }
    // The id runs up to the next blank, and the rest of the text closes up behind it.
    const size_t end = text.find(' ', start);
    id = text.substr(start, end == CStdStr::npos ? CStdStr::npos : end - start);
    text = text.substr(0, start) + (end == CStdStr::npos ? CStdStr() : CStdStr(text.substr(end)));
    return true;
}
}

bool AddIgnoreSerialNumberDevices(const CStdStr& driverName, const CStdStr& deviceIds)
{
    CStdStr text = deviceIds;
    CStdStr id;
    SDeviceIdList& list = GetList();
    while (TakeDeviceId(text, id))
    {
        const size_t vendor = id.find("VID_");
        const size_t ampersand = id.find('&');
        const size_t product = id.find("PID_");
        if (vendor == CStdStr::npos || ampersand == CStdStr::npos || product == CStdStr::npos || ampersand < vendor)
        {
            break;
        }
        const SUsbDeviceId entry{driverName, ReadHexId(id.substr(vendor + 4, ampersand - vendor - 4)),
                                 ReadHexId(id.substr(product + 4))};
        std::lock_guard<std::mutex> guard(list.mutex);
        if (std::find(list.entries.begin(), list.entries.end(), entry) == list.entries.end())
        {
            list.entries.push_back(entry);
            ++list.version;
        }
    }
    return true;
}

bool GetIgnoreSerialNumberDevices(std::vector<SUsbDeviceId>& entries)
{
    SDeviceIdList& list = GetList();
    std::lock_guard<std::mutex> guard(list.mutex);
    entries.insert(entries.end(), list.entries.begin(), list.entries.end());
    return true;
}

uint64_t GetIgnoreSerialNumberDevicesVersion()
{
    SDeviceIdList& list = GetList();
    std::lock_guard<std::mutex> guard(list.mutex);
    return list.version;
}

bool IsIgnoreSerialNumberDevice(const CStdStr& driverName, uint16_t vendorId, uint16_t productId)
{
    SDeviceIdList& list = GetList();
    std::lock_guard<std::mutex> guard(list.mutex);
    return std::find(list.entries.begin(), list.entries.end(), SUsbDeviceId{driverName, vendorId, productId}) !=
           list.entries.end();
}

bool WriteIgnoreSerialNumberFlags()
{
    // Every USB gateway of every protocol stack writes them when its device filter is set: in a
    // scan scope they are written once for each state of the list.
    const std::string scanKey = "usbflags " + std::to_string(GetIgnoreSerialNumberDevicesVersion()) + " in " +
                                CSettingsKey::GetRootPath();
    return CDvxScanScope::Scan<bool>(scanKey, WriteFlagsOfEntries, [](bool written) { return written; });
}

CStdStr GetIgnoreSerialNumberValueName(uint16_t vendorId, uint16_t productId)
{
    CStdStr name;
    name.Format("IgnoreHWSerNum%.4X%.4X", static_cast<unsigned int>(vendorId), static_cast<unsigned int>(productId));
    return name;
}

void ClearIgnoreSerialNumberDevices()
{
    SDeviceIdList& list = GetList();
    std::lock_guard<std::mutex> guard(list.mutex);
    list.entries.clear();
    ++list.version;
}
