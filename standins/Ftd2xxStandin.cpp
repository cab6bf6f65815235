// The stand-in USB-to-serial bridge library: the entry points that the FTDI driver handle looks
// up, over the devices of the stand-in's device list (README.md).

#include "drivers/handles/Ftd2xxApi.h"
#include "standins/FtdiStandinDevices.h"
#include "standins/FtdiStandinLines.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// C linkage keeps each name unmangled, so a lookup by the plain name finds it, and the default
// visibility exports it even from a build that hides symbols.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

using namespace Ftd2xx;

namespace
{
// One open device. Its address is the handle the caller holds, so it lives on the heap, where
// changes to the map of open devices do not move it.
struct SOpenDevice
{
    // Identifies the device among the open ones: FT_OpenEx compares it to refuse a second open,
    // and FT_GetDeviceInfoDetail to report a listed device as open.
    std::string serialNumber;
    std::unique_ptr<CFtdiStandinLine> line;
};

struct SState
{
    // Guards the list and the map, not the lines. Transfers run after it is released, so a read
    // that waits on one handle does not hold up calls on another.
    std::mutex mutex;
    // The list of the last FT_CreateDeviceInfoList.
    std::vector<SFtdiStandinDevice> listed;
    // Owns the open devices, keyed by their own addresses. A handle is looked up as a key before
    // anything behind it is touched, so an unknown value is simply not found.
    std::map<Handle, std::unique_ptr<SOpenDevice>> open;
};

SState& State()
{
    // Built on the first call; the language makes that safe when several threads arrive at once.
    static SState state;
    return state;
}

// The line of an open handle; null for any other value. The caller serialises the calls on one
// handle, as it must with the vendor's library.
CFtdiStandinLine* FindLine(Handle handle)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto found = state.open.find(handle);
    // The lock ends with the lookup, so the pointer is good only until FT_Close destroys the line
    // of this handle.
    return found == state.open.end() ? nullptr : found->second->line.get();
}

// Makes the line that the device's kind asks for. The result is null when the socket does not
// connect or the script does not load, and the half-made line is destroyed on the way out.
std::unique_ptr<CFtdiStandinLine> OpenLine(const SFtdiStandinDevice& device)
{
    if (device.kind == SFtdiStandinDevice::EKind::Socket)
    {
        auto line = std::make_unique<CFtdiStandinSocketLine>();
        return line->Connect(device.path) ? std::move(line) : nullptr;
    }
    auto line = std::make_unique<CFtdiStandinScriptedLine>();
    return line->Load(device.path) ? std::move(line) : nullptr;
}

// Serves the setters that leave nothing behind but a note in the record. The status passes through
// unchanged; for an unknown handle nothing is noted.
Status Recorded(Handle handle, const std::string& call, Status status)
{
    if (CFtdiStandinLine* line = FindLine(handle))
    {
        line->Record(call);
    }
    return status;
}

// Notes a call of every transfer, its text made only when the line keeps a record.
template <class TText>
void RecordTransfer(CFtdiStandinLine& line, TText text)
{
    if (line.KeepsRecord())
    {
        line.Record(text());
    }
}

Status Unsupported()
{
    return kNotSupported;
}
} // namespace

// Takes a new snapshot of the device file. The indexes given to FT_GetDeviceInfoDetail refer to
// this snapshot until the next call replaces it.
STANDIN_EXPORT Status FT_CreateDeviceInfoList(uint32_t* count)
{
    if (count == nullptr)
    {
        return kInvalidParameter;
    }
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.listed = ReadFtdiStandinDevices();
    *count = static_cast<uint32_t>(state.listed.size());
    return kOk;
}

// Describes one entry of the snapshot. Before the first FT_CreateDeviceInfoList the snapshot is
// empty, so every index gives kDeviceNotFound. A null output pointer just skips that value.
STANDIN_EXPORT Status FT_GetDeviceInfoDetail(uint32_t index, uint32_t* flags, uint32_t* type, uint32_t* id,
                                             uint32_t* locationId, void* serialNumber, void* description,
                                             Handle* handle)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (index >= state.listed.size())
    {
        return kDeviceNotFound;
    }
    const SFtdiStandinDevice& device = state.listed[index];
    bool isOpen = false;
    Handle openHandle = nullptr;
    // Whether a device is open is worked out now instead of being kept in the snapshot, so a
    // device opened or closed after the listing is still reported correctly.
    for (const auto& [openAs, entry] : state.open)
    {
        if (entry->serialNumber == device.serialNumber)
        {
            isOpen = true;
            openHandle = openAs;
        }
    }
    if (flags != nullptr)
    {
        *flags = isOpen ? 1 : 0;
    }
    if (type != nullptr)
    {
        *type = 0;
    }
    // The vendor goes in the upper half: vendor 0x1234 and product 0xABCD give 0x1234ABCD. The
    // cast comes first so that the shift is done on 32 unsigned bits.
    if (id != nullptr)
    {
        *id = (static_cast<uint32_t>(device.vendorId) << 16) | device.productId;
    }
    if (locationId != nullptr)
    {
        *locationId = device.locationId;
    }
    if (serialNumber != nullptr)
    {
        // The length is not passed in, so the caller's buffer must hold the text and its
        // terminator: at most 16 bytes, as the parser of the device file refuses serial numbers
        // over 15 characters.
        std::memcpy(serialNumber, device.serialNumber.c_str(), device.serialNumber.size() + 1);
    }
    if (description != nullptr)
    {
        // Needs 16 bytes of the caller's buffer: 15 characters and the terminator.
        std::strcpy(static_cast<char*>(description), "Stand-in bridge");
    }
    // Null for a device that is not open.
    if (handle != nullptr)
    {
        *handle = openHandle;
    }
    return kOk;
}

STANDIN_EXPORT Status FT_OpenEx(void* argument, uint32_t flags, Handle* handle)
{
    // A null argument is refused only for a serial number, which has to be read through it. For a
    // location the pointer itself carries the number, so null means location 0.
    if (handle == nullptr || (flags != kOpenByLocation && (flags != kOpenBySerialNumber || argument == nullptr)))
    {
        return kInvalidParameter;
    }
    // Reads the file again instead of using the snapshot, so a device can be opened without a
    // listing before it. The vector must outlive found, which points into it.
    const std::vector<SFtdiStandinDevice> devices = ReadFtdiStandinDevices();
    const SFtdiStandinDevice* found = nullptr;
    for (const SFtdiStandinDevice& device : devices)
    {
        // The location is the pointer's value cut to 32 bits; the serial number is the C string it
        // points to.
        const bool matches = flags == kOpenByLocation
                                 ? device.locationId == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument))
                                 : device.serialNumber == static_cast<const char*>(argument);
        if (matches)
        {
            found = &device;
            // With duplicate entries the first in the file wins.
            break;
        }
    }
    if (found == nullptr)
    {
        return kDeviceNotFound;
    }
    SState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        for (const auto& entry : state.open)
        {
            // Compared by serial number whichever way the caller asked, so a device opened by
            // location is also refused when asked for by serial number.
            if (entry.second->serialNumber == found->serialNumber)
            {
                return kDeviceNotOpened;
            }
        }
    }
    auto entry = std::make_unique<SOpenDevice>();
    entry->serialNumber = found->serialNumber;
    entry->line = OpenLine(*found);
    if (!entry->line)
    {
        return kDeviceNotOpened;
    }
    // Noted before the caller has the handle, so it comes ahead of any other call on this line.
    // The location is written in decimal: 0x21 gives "FT_OpenEx location 33".
    entry->line->Record(flags == kOpenByLocation ? "FT_OpenEx location " + std::to_string(found->locationId)
                                                 : "FT_OpenEx serial " + found->serialNumber);
    std::lock_guard<std::mutex> lock(state.mutex);
    *handle = entry.get();
    // The key was taken from entry beforehand, because the move leaves entry empty.
    state.open.emplace(*handle, std::move(entry));
    return kOk;
}

STANDIN_EXPORT Status FT_Close(Handle handle)
{
    // Declared outside the locked block, so the line is destroyed, and its socket or record file
    // closed, after the mutex is released.
    std::unique_ptr<SOpenDevice> closing;
    SState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        const auto found = state.open.find(handle);
        if (found == state.open.end())
        {
            return kInvalidHandle;
        }
        // Taken out before the erase, which would otherwise destroy the line before its closing
        // note is written. A second close of the same handle finds no entry and gets
        // kInvalidHandle.
        closing = std::move(found->second);
        state.open.erase(found);
    }
    closing->line->Record("FT_Close");
    return kOk;
}

STANDIN_EXPORT Status FT_Write(Handle handle, void* buffer, uint32_t count, uint32_t* written)
{
    CFtdiStandinLine* line = FindLine(handle);
    if (line == nullptr)
    {
        return kInvalidHandle;
    }
    if (buffer == nullptr || written == nullptr)
    {
        return kInvalidParameter;
    }
    const Status status = line->Write(static_cast<const uint8_t*>(buffer), count, written);
    // Noted after the transfer, so that the record shows both the count asked for and the count
    // done: a scripted failure of a 5-byte write reads "FT_Write 5 0".
    RecordTransfer(*line, [&] { return "FT_Write " + std::to_string(count) + " " + std::to_string(*written); });
    return status;
}

STANDIN_EXPORT Status FT_Read(Handle handle, void* buffer, uint32_t count, uint32_t* read)
{
    CFtdiStandinLine* line = FindLine(handle);
    if (line == nullptr)
    {
        return kInvalidHandle;
    }
    if (buffer == nullptr || read == nullptr)
    {
        return kInvalidParameter;
    }
    // A time-out is not an error here: the status is kOk and *read is below count, so the caller
    // has to check the count.
    const Status status = line->Read(static_cast<uint8_t*>(buffer), count, read);
    RecordTransfer(*line, [&] { return "FT_Read " + std::to_string(count) + " " + std::to_string(*read); });
    return status;
}

STANDIN_EXPORT Status FT_SetTimeouts(Handle handle, uint32_t readTimeout, uint32_t writeTimeout)
{
    CFtdiStandinLine* line = FindLine(handle);
    if (line == nullptr)
    {
        return kInvalidHandle;
    }
    // Only the read time-out changes how the line behaves; the write time-out just goes into the
    // record.
    line->SetReadTimeout(readTimeout);
    line->Record("FT_SetTimeouts " + std::to_string(readTimeout) + " " + std::to_string(writeTimeout));
    return kOk;
}

STANDIN_EXPORT Status FT_SetBaudRate(Handle handle, uint32_t baudRate)
{
    // The handle is looked up once for the status and once more in Recorded. An unknown handle
    // fails both, giving kInvalidHandle and no note.
    return Recorded(handle, "FT_SetBaudRate " + std::to_string(baudRate), FindLine(handle) ? kOk : kInvalidHandle);
}

STANDIN_EXPORT Status FT_SetDataCharacteristics(Handle handle, uint8_t wordLength, uint8_t stopBits, uint8_t parity)
{
    // std::to_string takes the bytes as integers, so a word length of 8 is written as the digit 8
    // and not as a control character.
    return Recorded(handle,
                    "FT_SetDataCharacteristics " + std::to_string(wordLength) + " " + std::to_string(stopBits) + " " +
                        std::to_string(parity),
                    FindLine(handle) ? kOk : kInvalidHandle);
}

STANDIN_EXPORT Status FT_SetFlowControl(Handle handle, uint16_t flowControl, uint8_t xon, uint8_t xoff)
{
    // All three values are written in decimal: 0x0100, 0x11 and 0x13 give "FT_SetFlowControl 256
    // 17 19".
    return Recorded(handle,
                    "FT_SetFlowControl " + std::to_string(flowControl) + " " + std::to_string(xon) + " " +
                        std::to_string(xoff),
                    FindLine(handle) ? kOk : kInvalidHandle);
}

STANDIN_EXPORT Status FT_SetLatencyTimer(Handle handle, uint8_t timer)
{
    return Recorded(handle, "FT_SetLatencyTimer " + std::to_string(timer), FindLine(handle) ? kOk : kInvalidHandle);
}

STANDIN_EXPORT Status FT_SetUSBParameters(Handle handle, uint32_t inTransferSize, uint32_t outTransferSize)
{
    return Recorded(handle,
                    "FT_SetUSBParameters " + std::to_string(inTransferSize) + " " + std::to_string(outTransferSize),
                    FindLine(handle) ? kOk : kInvalidHandle);
}

STANDIN_EXPORT Status FT_GetStatus(Handle handle, uint32_t* receiveQueue, uint32_t* transmitQueue,
                                   uint32_t* eventStatus)
{
    CFtdiStandinLine* line = FindLine(handle);
    if (line == nullptr)
    {
        return kInvalidHandle;
    }
    if (receiveQueue == nullptr || transmitQueue == nullptr || eventStatus == nullptr)
    {
        return kInvalidParameter;
    }
    *receiveQueue = line->GetReceiveQueue();
    *transmitQueue = 0;
    *eventStatus = 0;
    // The text uses the stored result instead of asking the line again, because on a scripted line
    // each query uses up a "status" step.
    RecordTransfer(*line, [&] { return "FT_GetStatus " + std::to_string(*receiveQueue); });
    return kOk;
}

STANDIN_EXPORT Status FT_GetQueueStatus(Handle handle, uint32_t* receiveQueue)
{
    CFtdiStandinLine* line = FindLine(handle);
    if (line == nullptr)
    {
        return kInvalidHandle;
    }
    if (receiveQueue == nullptr)
    {
        return kInvalidParameter;
    }
    *receiveQueue = line->GetReceiveQueue();
    // Draws on the same "status" steps as FT_GetStatus, so a script has to count the calls of
    // both.
    RecordTransfer(*line, [&] { return "FT_GetQueueStatus " + std::to_string(*receiveQueue); });
    return kOk;
}

// A variant of the library without the two optional entry points shows how the handle copes.
#ifndef FTDI_STANDIN_WITHOUT_OPTIONAL_ENTRY_POINTS
STANDIN_EXPORT Status FT_Rescan()
{
    // Nothing to do: listing and opening each read the device file afresh.
    return kOk;
}

STANDIN_EXPORT Status FT_Reload(uint16_t, uint16_t)
{
    return kOk;
}
#endif

// Looked up by the handle but never called on this route.
STANDIN_EXPORT Status FT_ListDevices(void*, void*, uint32_t)
{
    return Unsupported();
}
STANDIN_EXPORT Status FT_Open(int, Handle*)
{
    return Unsupported();
}
STANDIN_EXPORT Status FT_GetDeviceInfo(Handle, uint32_t*, uint32_t*, char*, char*, void*)
{
    return Unsupported();
}
STANDIN_EXPORT Status FT_ResetDevice(Handle)
{
    return Unsupported();
}
STANDIN_EXPORT Status FT_SetDivisor(Handle, uint16_t)
{
    return Unsupported();
}
STANDIN_EXPORT Status FT_Purge(Handle, uint32_t)
{
    return Unsupported();
}
STANDIN_EXPORT Status FT_SetChars(Handle, uint8_t, uint8_t, uint8_t, uint8_t)
{
    return Unsupported();
}
STANDIN_EXPORT Status FT_SetEventNotification(Handle, uint32_t, void*)
{
    return Unsupported();
}
STANDIN_EXPORT Status FT_GetLatencyTimer(Handle, uint8_t*)
{
    return Unsupported();
}
STANDIN_EXPORT Status FT_EE_Read(Handle, void*)
{
    return Unsupported();
}
STANDIN_EXPORT Status FT_EE_Program(Handle, void*)
{
    return Unsupported();
}
