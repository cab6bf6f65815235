/*
 * Works FTDI bridges through function pointers that the constructor fills from the library loaded
 * at run time. The device operations share one handle, m_ftHandle, which OpenDevice sets and
 * CloseDevice clears; the checks before a library call leave an error number when the library or
 * the device is missing. Listing needs no open device: it reads the USB tree for each query, the
 * library's list at most once, and joins the two by ids and serial number.
 */
#include "drivers/handles/DvxFtd2xxHndl.h"

#include "core/log/Log.h"
#include "core/platform/DvxSingleLock.h"
#include "drivers/usb/Ftd2xxDeviceInfo.h"
#include "drivers/usb/UsbTreeListing.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
// SetBaudrate turns down any rate that is not in this list.
constexpr std::array<uint32_t, 3> kAcceptedBaudrates = {38400, 1000000, 1041700};
constexpr uint8_t kDataBits = 8;
constexpr uint8_t kLatencyTimer = 1;
constexpr uint32_t kUsbTransferSize = 4096;
// The position is the status code, so the order must stay: 0 is "FT_OK", 4 is "FT_IO_ERROR".
constexpr const char* kStatusTexts[] = {
    "FT_OK",
    "FT_INVALID_HANDLE",
    "FT_DEVICE_NOT_FOUND",
    "FT_DEVICE_NOT_OPENED",
    "FT_IO_ERROR",
    "FT_INSUFFICIENT_RESOURCES",
    "FT_INVALID_PARAMETER",
    "FT_INVALID_BAUD_RATE",
    "FT_DEVICE_NOT_OPENED_FOR_ERASE",
    "FT_DEVICE_NOT_OPENED_FOR_WRITE",
    "FT_FAILED_TO_WRITE_DEVICE",
    "FT_EEPROM_READ_FAILED",
    "FT_EEPROM_WRITE_FAILED",
    "FT_EEPROM_ERASE_FAILED",
    "FT_EEPROM_NOT_PRESENT",
    "FT_EEPROM_NOT_PROGRAMMED",
    "FT_INVALID_ARGS",
    "FT_NOT_SUPPORTED",
    "FT_OTHER_ERROR",
};

// Drops the pointer's type, so that one table can hold the slots of functions with different
// signatures; the table casts the result to void**.
template <class TFunction>
void* Slot(TFunction& function)
{
    return reinterpret_cast<void*>(&function);
}
} // namespace

CDvxFtd2xxHndlDef::~CDvxFtd2xxHndlDef() = default;

CDvxFtd2xxHndlBase::CDvxFtd2xxHndlBase(const char* libraryName)
{
    // The result is not kept: a failed load shows later, when CheckLibrary turns an operation
    // down.
    LoadFtd2xxLibrary(libraryName);
}

CDvxFtd2xxHndlBase::~CDvxFtd2xxHndlBase() = default;

bool CDvxFtd2xxHndlBase::LoadFtd2xxLibrary(const char* libraryName)
{
    // The names must match the library's exports exactly, and each slot must have the signature of
    // its function, since the casts switch off the compiler's check. The last two entries carry
    // false; Rescan and Reload therefore test their pointers for null before the call.
    const CDvxLibrary::SEntryPoint table[] = {
        {"FT_ListDevices", static_cast<void**>(Slot(m_entry.listDevices)), true},
        {"FT_CreateDeviceInfoList", static_cast<void**>(Slot(m_entry.createDeviceInfoList)), true},
        {"FT_GetDeviceInfoDetail", static_cast<void**>(Slot(m_entry.getDeviceInfoDetail)), true},
        {"FT_Open", static_cast<void**>(Slot(m_entry.open)), true},
        {"FT_GetDeviceInfo", static_cast<void**>(Slot(m_entry.getDeviceInfo)), true},
        {"FT_OpenEx", static_cast<void**>(Slot(m_entry.openEx)), true},
        {"FT_Close", static_cast<void**>(Slot(m_entry.close)), true},
        {"FT_Read", static_cast<void**>(Slot(m_entry.read)), true},
        {"FT_Write", static_cast<void**>(Slot(m_entry.write)), true},
        {"FT_ResetDevice", static_cast<void**>(Slot(m_entry.resetDevice)), true},
        {"FT_SetBaudRate", static_cast<void**>(Slot(m_entry.setBaudRate)), true},
        {"FT_SetDivisor", static_cast<void**>(Slot(m_entry.setDivisor)), true},
        {"FT_Purge", static_cast<void**>(Slot(m_entry.purge)), true},
        {"FT_SetTimeouts", static_cast<void**>(Slot(m_entry.setTimeouts)), true},
        {"FT_SetDataCharacteristics", static_cast<void**>(Slot(m_entry.setDataCharacteristics)), true},
        {"FT_SetFlowControl", static_cast<void**>(Slot(m_entry.setFlowControl)), true},
        {"FT_SetChars", static_cast<void**>(Slot(m_entry.setChars)), true},
        {"FT_SetEventNotification", static_cast<void**>(Slot(m_entry.setEventNotification)), true},
        {"FT_GetQueueStatus", static_cast<void**>(Slot(m_entry.getQueueStatus)), true},
        {"FT_GetStatus", static_cast<void**>(Slot(m_entry.getStatus)), true},
        {"FT_GetLatencyTimer", static_cast<void**>(Slot(m_entry.getLatencyTimer)), true},
        {"FT_SetLatencyTimer", static_cast<void**>(Slot(m_entry.setLatencyTimer)), true},
        {"FT_SetUSBParameters", static_cast<void**>(Slot(m_entry.setUsbParameters)), true},
        {"FT_EE_Read", static_cast<void**>(Slot(m_entry.eeRead)), true},
        {"FT_EE_Program", static_cast<void**>(Slot(m_entry.eeProgram)), true},
        {"FT_Rescan", static_cast<void**>(Slot(m_entry.rescan)), false},
        {"FT_Reload", static_cast<void**>(Slot(m_entry.reload)), false},
    };
    return m_library.Load(libraryName, table, std::size(table));
}

bool CDvxFtd2xxHndlBase::IsLibraryLoaded() const
{
    return m_library.IsLoaded();
}

// A success does not clear the number of an earlier failure, so the last error means something
// only after an operation has answered false.
bool CDvxFtd2xxHndlBase::CheckLibrary()
{
    if (!IsLibraryLoaded())
    {
        SetLastError(kLibraryNotLoaded);
        return false;
    }
    return true;
}

// The library is checked first, so without it the error is 1 even though no device can be open
// either.
bool CDvxFtd2xxHndlBase::CheckOpenDevice()
{
    if (!CheckLibrary())
    {
        return false;
    }
    if (m_ftHandle == nullptr)
    {
        SetLastError(kPortNotOpen);
        return false;
    }
    return true;
}

// The name is read from the type chain of a record made for this purpose, so it follows the record
// class.
CStdStr CDvxFtd2xxHndlBase::GetDeviceInfoClassName()
{
    const CFtd2xxDeviceInfo record;
    return GetClassNameFromTypeChain(&record);
}

bool CDvxFtd2xxHndlBase::GetDeviceInfos(CUsbDeviceInfoList& list, uint16_t vendorId, uint16_t productId,
                                        int isFtdiDevice)
{
    // Runs as a list of one query, so that both forms take the same lock and the same path.
    return GetDeviceInfos(list, {{vendorId, productId, isFtdiDevice}});
}

bool CDvxFtd2xxHndlBase::GetDeviceInfos(CUsbDeviceInfoList& list, const std::vector<SDeviceQuery>& queries)
{
    // The exception is caught inside the call, so the flag counts as done even when the lock could
    // not be made: the handle does not try again, and its later listings answer false as well. An
    // exception that got out would leave the flag open for another attempt.
    std::call_once(m_listingLockMade, [this] {
        try
        {
            m_listingLock = std::make_unique<CDvxSemaphore>(CStdStr(kListingLockName));
        }
        catch (const CDvxResourceException&)
        {
            // Without the lock the handle lists nothing.
        }
    });
    if (!m_listingLock)
    {
        return false;
    }
    // Held on every path; the lock file's lock goes with a holder that dies.
    CDvxSingleLock listing(m_listingLock.get(), true);
    // The library's list is made at the first query of the FTDI route.
    std::vector<SLibraryDevice> libraryDevices;
    // A flag of its own is needed, because an empty list is also a valid answer and must not make
    // the library list again.
    bool libraryListed = false;
    for (const SDeviceQuery& query : queries)
    {
        // Asked first, so that the text is formatted only when it will be logged.
        if (IsLogEnabled(LogTypeInfo, UsbEnumLevel()))
        {
            CStdStr text;
            text.Format("CDvxFtd2xxHndlBase::GetDeviceInfos: VID 0x%.8X, PID 0x%.8X, oIsFdtDevice %i", query.vendorId,
                        query.productId, query.isFtdiDevice);
            Log(LogTypeInfo, UsbEnumLevel(), text);
        }
        CUsbDeviceInfoList treeList;
        if (!GetDeviceInfosFromUsbTree(treeList, query.vendorId, query.productId))
        {
            // Records that earlier queries appended stay in the list on this and the later
            // failures; the caller must not take a false answer to mean an unchanged list.
            return false;
        }
        // This route does not touch the library, so it also works when the library is not loaded.
        if (query.isFtdiDevice == 0)
        {
            for (const auto& treeRecord : treeList)
            {
                auto record = std::make_unique<CUsbDeviceInfo>();
                record->CopyFrom(treeRecord.get());
                list.push_back(std::move(record));
            }
            continue;
        }
        // The library is asked only when a query needs it, so a listing of plain USB ids alone
        // never depends on it.
        if (!libraryListed && !ReadLibraryDevices(libraryDevices))
        {
            return false;
        }
        libraryListed = true;
        std::vector<std::unique_ptr<CFtd2xxDeviceInfo>> ftdiList;
        GetDeviceInfosFromFtdi(libraryDevices, ftdiList, query.vendorId, query.productId);
        // Must run before the loop below: it takes the paired records out of ftdiList, so what
        // remains is known to the library alone. Without that step a paired device would be listed
        // twice.
        if (!MergeDeviceInfos(list, treeList, ftdiList))
        {
            return false;
        }
        for (auto& onlyInLibrary : ftdiList)
        {
            auto record = std::make_unique<CFtd2xxDeviceInfo>();
            record->CopyFrom(onlyInLibrary.get());
            list.push_back(std::move(record));
        }
    }
    return true;
}

bool CDvxFtd2xxHndlBase::ReadLibraryDevices(std::vector<SLibraryDevice>& devices)
{
    devices.clear();
    if (!CheckLibrary())
    {
        return false;
    }
    uint32_t count = 0;
    // This call makes the library build its list and gives the count; the indexes used below refer
    // to that list, so it has to come first.
    if (m_entry.createDeviceInfoList(&count) != Ftd2xx::kOk)
    {
        return false;
    }
    for (uint32_t index = 0; index < count; ++index)
    {
        SLibraryDevice device;
        uint32_t type = 0;
        char serialNumber[Ftd2xx::kSerialNumberBufferSize] = {};
        char description[Ftd2xx::kDescriptionBufferSize] = {};
        Ftd2xx::Handle handle = nullptr;
        if (m_entry.getDeviceInfoDetail(index, &device.flags, &type, &device.id, &device.locationId, serialNumber,
                                        description, &handle) != Ftd2xx::kOk)
        {
            // One device without details does not spoil the listing: of three devices with the
            // second failing, the first and third are returned and the answer is still true.
            continue;
        }
        // A text the library left without its end is cut at the buffer.
        serialNumber[sizeof(serialNumber) - 1] = '\0';
        device.serialNumber = CStdStr(serialNumber);
        devices.push_back(std::move(device));
    }
    return true;
}

void CDvxFtd2xxHndlBase::GetDeviceInfosFromFtdi(const std::vector<SLibraryDevice>& devices,
                                                std::vector<std::unique_ptr<CFtd2xxDeviceInfo>>& ftdiList,
                                                uint16_t vendorId, uint16_t productId)
{
    // The library packs both ids into one number, vendor in the upper 16 bits: 0x0403 and 0x6001
    // give 0x04036001. The cast comes before the shift because a 16-bit value would be promoted to
    // a signed int, which a vendor id from 0x8000 up would overflow.
    const uint32_t wantedId = (static_cast<uint32_t>(vendorId) << 16) + productId;
    for (const SLibraryDevice& device : devices)
    {
        if (device.id != wantedId)
        {
            continue;
        }
        auto record = std::make_unique<CFtd2xxDeviceInfo>();
        record->Init(CStdStr(), CStdStr(), vendorId, productId, device.serialNumber);
        record->SetLocationId(device.locationId);
        record->SetFlags(device.flags);
        ftdiList.push_back(std::move(record));
    }
    LogUsbDeviceInfos("GetDeviceInfosFromFtdi: ", ftdiList);
}

bool CDvxFtd2xxHndlBase::MergeDeviceInfos(CUsbDeviceInfoList& list, const CUsbDeviceInfoList& treeList,
                                          std::vector<std::unique_ptr<CFtd2xxDeviceInfo>>& ftdiList)
{
    for (const auto& treeRecord : treeList)
    {
        if (treeRecord->GetSerialNumber().empty())
        {
            continue;
        }
        // All three must agree, as a serial number alone may occur under other ids. The first
        // match wins.
        const auto found = std::find_if(ftdiList.begin(), ftdiList.end(), [&](const auto& ftdiRecord) {
            return ftdiRecord->GetVendorIdText() == treeRecord->GetVendorIdText() &&
                   ftdiRecord->GetProductIdText() == treeRecord->GetProductIdText() &&
                   ftdiRecord->GetSerialNumber() == treeRecord->GetSerialNumber();
        });
        // The tree knows a device that the library does not list, so it goes in as a plain USB
        // record without location id and flags.
        if (found == ftdiList.end())
        {
            auto record = std::make_unique<CUsbDeviceInfo>();
            record->CopyFrom(treeRecord.get());
            list.push_back(std::move(record));
            continue;
        }
        // The paired record joins both sources: the tree's fields, and the location id and flags
        // that only the library gives.
        auto record = std::make_unique<CFtd2xxDeviceInfo>();
        record->CopyFrom(treeRecord.get());
        record->SetLocationId((*found)->GetLocationId());
        record->SetFlags((*found)->GetFlags());
        list.push_back(std::move(record));
        // Comes last, because erasing destroys the record that found points to. It also keeps a
        // second tree record with the same ids and serial number from pairing with the same
        // library record.
        ftdiList.erase(found);
    }
    return true;
}

// Does not look whether a device is already open; a successful open overwrites its handle, so
// CloseDevice has to come first.
bool CDvxFtd2xxHndlBase::OpenDevice(const CFtd2xxDeviceInfo& record)
{
    if (!CheckLibrary())
    {
        return false;
    }
    if (record.GetLocationId() != 0)
    {
        // For an open by location the library expects the number itself in the pointer argument,
        // not the address of a variable; uintptr_t widens it to pointer size.
        return m_entry.openEx(reinterpret_cast<void*>(static_cast<uintptr_t>(record.GetLocationId())),
                              Ftd2xx::kOpenByLocation, &m_ftHandle) == Ftd2xx::kOk;
    }
    if (record.GetSerialNumber().empty())
    {
        return false;
    }
    // A copy, because the library takes a pointer to non-const characters; it lives until the call
    // has returned.
    CStdStr serialNumber = record.GetSerialNumber();
    return m_entry.openEx(serialNumber.data(), Ftd2xx::kOpenBySerialNumber, &m_ftHandle) == Ftd2xx::kOk;
}

bool CDvxFtd2xxHndlBase::IsDeviceOpen()
{
    return m_ftHandle != nullptr;
}

bool CDvxFtd2xxHndlBase::CloseDevice()
{
    // When the library refuses to close, the handle is kept: IsDeviceOpen stays true and the close
    // can be tried again.
    if (!CheckOpenDevice() || m_entry.close(m_ftHandle) != Ftd2xx::kOk)
    {
        return false;
    }
    m_ftHandle = nullptr;
    return true;
}

bool CDvxFtd2xxHndlBase::Reload(uint16_t vendorId, uint16_t productId)
{
    // The order of the tests matters: the pointer is null without the library, and may be null
    // with one that lacks this function.
    return CheckLibrary() && m_entry.reload != nullptr && m_entry.reload(vendorId, productId) == Ftd2xx::kOk;
}

bool CDvxFtd2xxHndlBase::ReloadAll()
{
    // The library takes the id pair 0, 0 as all devices.
    return Reload(0, 0);
}

bool CDvxFtd2xxHndlBase::SetDefaultParameters()
{
    if (!CheckOpenDevice())
    {
        return false;
    }
    // The calls run in the order written, and all of them before the first result is judged, so a
    // failed step does not keep the later ones from being set.
    const Ftd2xx::Status results[] = {
        m_entry.setDataCharacteristics(m_ftHandle, kDataBits, 0, 0),
        m_entry.setFlowControl(m_ftHandle, 0, 0, 0),
        m_entry.setLatencyTimer(m_ftHandle, kLatencyTimer),
        m_entry.setUsbParameters(m_ftHandle, kUsbTransferSize, kUsbTransferSize),
    };
    bool allDone = true;
    for (const Ftd2xx::Status status : results)
    {
        if (status != Ftd2xx::kOk)
        {
            // A later success does not reset this, so one failure among the four is enough for
            // error 3 and a false answer.
            SetLastError(kConfigurationFailed);
            allDone = false;
        }
    }
    return allDone;
}

bool CDvxFtd2xxHndlBase::SetTimeouts(uint32_t readTimeout, uint32_t writeTimeout)
{
    // Both times are in milliseconds and are kept by the library for the reads and writes that
    // follow.
    return CheckOpenDevice() && m_entry.setTimeouts(m_ftHandle, readTimeout, writeTimeout) == Ftd2xx::kOk;
}

bool CDvxFtd2xxHndlBase::SetBaudrate(uint32_t baudrate)
{
    if (!CheckOpenDevice())
    {
        return false;
    }
    // A refused rate, such as 9600, leaves the device at its present rate and the error number as
    // it was.
    if (std::find(kAcceptedBaudrates.begin(), kAcceptedBaudrates.end(), baudrate) == kAcceptedBaudrates.end())
    {
        return false;
    }
    return m_entry.setBaudRate(m_ftHandle, baudrate) == Ftd2xx::kOk;
}

bool CDvxFtd2xxHndlBase::GetStatus(uint32_t* receiveQueue, uint32_t* transmitQueue, uint32_t* eventStatus)
{
    return CheckOpenDevice() && m_entry.getStatus(m_ftHandle, receiveQueue, transmitQueue, eventStatus) == Ftd2xx::kOk;
}

bool CDvxFtd2xxHndlBase::ReadByte(uint8_t* buffer, uint32_t* read)
{
    // The library also answers success when its read time-out passes with nothing received, so the
    // caller has to look at *read before using the byte.
    return CheckOpenDevice() && m_entry.read(m_ftHandle, buffer, 1, read) == Ftd2xx::kOk;
}

bool CDvxFtd2xxHndlBase::ReadData(uint8_t* buffer, uint32_t count, uint32_t* read)
{
    // A short read is a success: 3 of 10 bytes give true with *read at 3, while 0 bytes give
    // false. The count is read here, so the pointer must not be null.
    return CheckOpenDevice() && m_entry.read(m_ftHandle, buffer, count, read) == Ftd2xx::kOk && *read > 0;
}

bool CDvxFtd2xxHndlBase::WriteData(const uint8_t* buffer, uint32_t count, uint32_t* written)
{
    // The cast is there only for the library's signature, which takes a non-const buffer. A
    // partial write also answers true, so the caller compares *written with count and sends the
    // rest; the pointer must not be null.
    return CheckOpenDevice() &&
           m_entry.write(m_ftHandle, const_cast<uint8_t*>(buffer), count, written) == Ftd2xx::kOk && *written > 0;
}

bool CDvxFtd2xxHndlBase::Rescan()
{
    // As in Reload, the pointer is tested because the function is optional.
    return CheckLibrary() && m_entry.rescan != nullptr && m_entry.rescan() == Ftd2xx::kOk;
}

bool CDvxFtd2xxHndlBase::GetQueueStatus(uint32_t* receiveQueue)
{
    return CheckLibrary() && m_entry.getQueueStatus(m_ftHandle, receiveQueue) == Ftd2xx::kOk;
}

CStdStr CDvxFtd2xxHndlBase::GetStatusText(uint32_t status)
{
    // The bound guards the table: 18 gives the last name, 19 and above give "Unknown".
    return CStdStr(status < std::size(kStatusTexts) ? kStatusTexts[status] : "Unknown");
}

CDvxFtd2xxHndl::~CDvxFtd2xxHndl() = default;
