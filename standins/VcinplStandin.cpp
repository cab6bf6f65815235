// The stand-in IXXAT VCI library (major version 4 or 3, README.md): the entry points that the VCI
// driver handles look up, over the "vci" adapters of the stand-in adapter file; each active channel
// is one client of the simulated CAN bus.

#include "drivers/handles/VciApi.h"
#include "standins/CanStandinAdapters.h"
#include "standins/CanStandinChannel.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Answers device, channel and controller calls from four tables in one shared state, keyed by
// handles from a common counter, and passes frames to and from the simulated bus. A caller
// enumerates the adapters, opens a device by its object identifier, then opens a channel and a
// control on one of its buses. A channel must be initialized and then activated before messages
// pass, since activation creates the hub that the message calls use. Calls on the tables hold the
// state mutex, while the message calls take it only to look up a hub.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

using namespace Vci;

namespace
{
// One enumeration: the adapter list as read when it was opened, and the position of the next
// adapter to report. A later change of the adapter file does not alter a running enumeration.
struct SEnumerator
{
    std::vector<SCanStandinAdapter> adapters;
    size_t next = 0;
};

struct SDevice
{
    SCanStandinAdapter adapter;
};

// A channel is first open without a hub, then initialized, then active with a hub connected to the
// bus. The entry owns the hub, so erasing the entry or resetting the pointer destroys it and ends
// the life of a raw pointer from FindHub.
struct SChannel
{
    Handle device = nullptr;
    uint32_t bus = 0;
    bool initialized = false;
    std::unique_ptr<CCanStandinChannel> hub;
};

// Holds the device handle and bus so that a recorded call can name the controller. The message
// calls look only at channels, so frames pass whether or not a control is open or started.
struct SControl
{
    Handle device = nullptr;
    uint32_t bus = 0;
    bool started = false;
};

struct SState
{
    std::mutex mutex;
    // Starts above zero so that no handle is null. All four maps share the counter, so a channel
    // handle passed as a device is not found. Values are not reused after a close: the first open
    // gets 0x100, the next 0x101.
    uintptr_t nextHandle = 0x100;
    std::map<Handle, SEnumerator> enumerators;
    std::map<Handle, SDevice> devices;
    std::map<Handle, SChannel> channels;
    std::map<Handle, SControl> controls;
    // Counts the changes of a channel's hub (an activation, a deactivation, a close), under the
    // mutex: a hub looked up before the last change is looked up again.
    std::atomic<uint64_t> hubChanges{0};

    Handle NewHandle() { return reinterpret_cast<Handle>(nextHandle++); }
};

// The state is created on the first call, which the language makes thread-safe for a local static,
// so no entry point depends on the order of static initialization.
SState& State()
{
    static SState state;
    return state;
}

// The object identifier of the adapter at a position of the file: its position plus one.
uint64_t ObjectId(size_t position)
{
    return position + 1;
}

// Gives a pointer into the map, or null for an unknown handle. The pointer holds until that entry
// is erased, as inserting others does not move it; callers keep the state mutex while they use it.
template <class TMap>
typename TMap::mapped_type* Find(TMap& map, Handle handle)
{
    const auto found = map.find(handle);
    return found == map.end() ? nullptr : &found->second;
}

// Names a bus for the recorded calls, such as "X CAN0" for bus 0 of a device described as X.
// Closing a device leaves its channels and controls in their maps, so the device may be gone by
// now; the text is then "? CAN0".
std::string Describe(SState& state, Handle device, uint32_t bus)
{
    const SDevice* found = Find(state.devices, device);
    return (found != nullptr ? found->adapter.description : std::string("?")) + " CAN" + std::to_string(bus);
}

std::string Hex(uint8_t value)
{
    // The prefix, two digits and the terminator take five of the eight characters: 5 becomes
    // "0x05".
    char text[8];
    std::snprintf(text, sizeof(text), "0x%.2X", value);
    return text;
}

// The next frame of the channel that a controller in standard mode passes (extended frames are
// not received); false when none came within the time.
bool ReceiveStandard(CCanStandinChannel& hub, uint32_t timeout, SCanStandinFrame& frame)
{
    // Extended frames are taken off the hub and dropped, not kept for a later call: a standard
    // frame behind two extended ones is returned by the third Receive.
    while (hub.Receive(timeout, frame))
    {
        if (!frame.extended)
        {
            return true;
        }
    }
    return false;
}

void WriteMessage(const SCanStandinFrame& frame, void* message)
{
    // Starting from zeros gives the fields not set below a defined value, as the last copy
    // overwrites all kMessageSize bytes of the caller's message.
    uint8_t bytes[kMessageSize] = {};
    // The shift binds tighter than the or, so the length lands in its bit field and the remote
    // flag is added beside it. canChannelSendMessage takes the same word apart.
    const uint32_t info = static_cast<uint32_t>(frame.dlc) << kInfoDlcShift | (frame.remote ? kInfoRemote : 0);
    std::memcpy(bytes + kMessageIdentifierOffset, &frame.identifier, 4);
    std::memcpy(bytes + kMessageInfoOffset, &info, 4);
    std::memcpy(bytes + kMessageDataOffset, frame.data, 8);
    std::memcpy(message, bytes, kMessageSize);
}
} // namespace

// The configuration is read on each call and decides which major version is reported; the minor
// version is fixed at 0.
STANDIN_EXPORT Result vciGetVersion(uint32_t* major, uint32_t* minor)
{
    if (major == nullptr || minor == nullptr)
    {
        return kInvalidArgument;
    }
    *major = ReadCanStandinConfiguration().vciMajorVersion;
    *minor = 0;
    return kOk;
}

STANDIN_EXPORT Result vciEnumDeviceOpen(Handle* enumerator)
{
    if (enumerator == nullptr)
    {
        return kInvalidArgument;
    }
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    *enumerator = state.NewHandle();
    state.enumerators[*enumerator] = SEnumerator{ReadCanStandinAdapters("vci"), 0};
    return kOk;
}

STANDIN_EXPORT Result vciEnumDeviceNext(Handle enumerator, void* deviceInfo)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    SEnumerator* found = Find(state.enumerators, enumerator);
    if (found == nullptr || deviceInfo == nullptr)
    {
        return kInvalidHandle;
    }
    // The end is reported without touching deviceInfo, and again on each further call, because the
    // position stays at the size of the list.
    if (found->next >= found->adapters.size())
    {
        return kNoMoreItems;
    }
    uint8_t block[kDeviceInfoSize] = {};
    const uint64_t objectId = ObjectId(found->next);
    std::memcpy(block, &objectId, sizeof(objectId));
    const std::string& description = found->adapters[found->next].description;
    // At most kDescriptionSize - 1 characters go into the zeroed block, so a longer description is
    // cut and still ends with a zero.
    std::memcpy(block + kDescriptionOffset, description.c_str(), std::min(description.size(), kDescriptionSize - 1));
    std::memcpy(deviceInfo, block, kDeviceInfoSize);
    ++found->next;
    return kOk;
}

STANDIN_EXPORT Result vciEnumDeviceClose(Handle enumerator)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.enumerators.erase(enumerator) == 1 ? kOk : kInvalidHandle;
}

STANDIN_EXPORT Result vciDeviceOpen(const void* objectId, Handle* device)
{
    if (objectId == nullptr || device == nullptr)
    {
        return kInvalidArgument;
    }
    uint64_t wanted = 0;
    std::memcpy(&wanted, objectId, sizeof(wanted));
    const std::vector<SCanStandinAdapter> adapters = ReadCanStandinAdapters("vci");
    // Identifiers run from 1 to the number of adapters: of three adapters, 3 opens adapters[2],
    // while 0 and 4 fail. The file is read anew here, so an identifier from an enumeration means
    // the same adapter only while the file keeps its order.
    if (wanted == 0 || wanted > adapters.size())
    {
        return kFailed;
    }
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    *device = state.NewHandle();
    state.devices[*device] = SDevice{adapters[wanted - 1]};
    return kOk;
}

STANDIN_EXPORT Result vciDeviceClose(Handle device)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const SDevice* found = Find(state.devices, device);
    if (found == nullptr)
    {
        return kInvalidHandle;
    }
    // The description is used before the erase, which destroys the entry that found points to.
    RecordCanStandinCall("vciDeviceClose " + found->adapter.description);
    state.devices.erase(device);
    return kOk;
}

STANDIN_EXPORT Result vciDeviceGetCaps(Handle device, void* caps)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const SDevice* found = Find(state.devices, device);
    if (found == nullptr || caps == nullptr)
    {
        return kInvalidHandle;
    }
    uint8_t block[kDeviceCapsSize] = {};
    // Only the number of controllers is filled in, as 16 bits at the start of the block; the other
    // bytes stay zero.
    const uint16_t controllers = static_cast<uint16_t>(found->adapter.channels);
    std::memcpy(block, &controllers, sizeof(controllers));
    std::memcpy(caps, block, kDeviceCapsSize);
    return kOk;
}

STANDIN_EXPORT Result canChannelOpen(Handle device, uint32_t bus, uint8_t, Handle* channel)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const SDevice* found = Find(state.devices, device);
    // Buses count from 0, so a device with two channels accepts 0 and 1. An unknown device is
    // answered here as an invalid argument, not as an invalid handle.
    if (found == nullptr || channel == nullptr || bus >= found->adapter.channels)
    {
        return kInvalidArgument;
    }
    *channel = state.NewHandle();
    state.channels[*channel] = SChannel{device, bus, false, nullptr};
    return kOk;
}

STANDIN_EXPORT Result canChannelInitialize(Handle channel, uint16_t receiveSize, uint16_t receiveThreshold,
                                           uint16_t transmitSize, uint16_t transmitThreshold)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    SChannel* found = Find(state.channels, channel);
    if (found == nullptr)
    {
        return kInvalidHandle;
    }
    // The sizes and thresholds are only recorded, for a test to compare; they do not reach the
    // hub.
    RecordCanStandinCall("canChannelInitialize " + Describe(state, found->device, found->bus) + " " +
                         std::to_string(receiveSize) + " " + std::to_string(receiveThreshold) + " " +
                         std::to_string(transmitSize) + " " + std::to_string(transmitThreshold));
    found->initialized = true;
    return kOk;
}

STANDIN_EXPORT Result canChannelActivate(Handle channel, uint8_t enable)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    SChannel* found = Find(state.channels, channel);
    // Deactivation needs an earlier canChannelInitialize just as activation does; without it even
    // a known handle is answered as invalid.
    if (found == nullptr || !found->initialized)
    {
        return kInvalidHandle;
    }
    if (enable == 0)
    {
        // The channel stays open and initialized, so it can be activated again. The count must
        // rise with the change of the hub, or a thread would go on using its remembered pointer to
        // the destroyed one.
        found->hub.reset();
        state.hubChanges.fetch_add(1, std::memory_order_release);
        return kOk;
    }
    // The new hub connects before it replaces the old one, so a failed connection leaves the
    // channel and the count as they were. Activating an active channel gives it a fresh hub and
    // destroys the former one.
    auto hub = std::make_unique<CCanStandinChannel>();
    if (!hub->Connect())
    {
        return kFailed;
    }
    found->hub = std::move(hub);
    state.hubChanges.fetch_add(1, std::memory_order_release);
    return kOk;
}

STANDIN_EXPORT Result canChannelClose(Handle channel)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const SChannel* found = Find(state.channels, channel);
    if (found == nullptr)
    {
        return kInvalidHandle;
    }
    // Describe needs the entry's device and bus, so the call is recorded before the erase destroys
    // the entry and its hub.
    RecordCanStandinCall("canChannelClose " + Describe(state, found->device, found->bus));
    state.channels.erase(channel);
    state.hubChanges.fetch_add(1, std::memory_order_release);
    return kOk;
}

// The calls on one channel's messages run without the state lock: the caller serialises the calls
// on a channel, and a wait must not hold up the other channels. A thread looks a channel's hub up
// under the lock only when it last looked up another channel or a hub has changed since, as an
// adapter's library checks a handle without a system-wide lock.
CCanStandinChannel* FindHub(Handle channel)
{
    // The last look-up of this thread, whether or not it found a hub. One entry serves a thread
    // that keeps to one channel; a thread that alternates between two takes the mutex each time.
    struct SLastLookUp
    {
        Handle channel = nullptr;
        uint64_t changes = 0;
        CCanStandinChannel* hub = nullptr;
    };
    thread_local SLastLookUp last;
    SState& state = State();
    // The acquire load pairs with the release increments made after a hub changes. A null handle
    // is left out because it equals the initial value of last, which stands for no look-up.
    if (last.channel == channel && channel != nullptr &&
        last.changes == state.hubChanges.load(std::memory_order_acquire))
    {
        return last.hub;
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    SChannel* found = Find(state.channels, channel);
    // The mutex also covers each increment, so the count matches the hub read beside it and
    // relaxed order is enough. A missing hub may be remembered as null, because opening a channel
    // adds no hub and activating it raises the count.
    last = {channel, state.hubChanges.load(std::memory_order_relaxed), found != nullptr ? found->hub.get() : nullptr};
    return last.hub;
}

STANDIN_EXPORT Result canChannelPeekMessage(Handle channel, void* message)
{
    CCanStandinChannel* hub = FindHub(channel);
    if (hub == nullptr)
    {
        return kInvalidHandle;
    }
    SCanStandinFrame frame;
    if (!ReceiveStandard(*hub, 0, frame))
    {
        return kReceiveQueueEmpty;
    }
    // A null message is accepted: the frame is taken off the hub and dropped, and kOk still tells
    // that there was one.
    if (message != nullptr)
    {
        WriteMessage(frame, message);
    }
    return kOk;
}

STANDIN_EXPORT Result canChannelReadMessage(Handle channel, uint32_t timeout, void* message)
{
    CCanStandinChannel* hub = FindHub(channel);
    if (hub == nullptr || message == nullptr)
    {
        return kInvalidHandle;
    }
    SCanStandinFrame frame;
    if (!ReceiveStandard(*hub, timeout, frame))
    {
        return kTimeout;
    }
    WriteMessage(frame, message);
    return kOk;
}

STANDIN_EXPORT Result canChannelSendMessage(Handle channel, uint32_t, const void* message)
{
    CCanStandinChannel* hub = FindHub(channel);
    if (hub == nullptr || message == nullptr)
    {
        return kInvalidHandle;
    }
    const auto* bytes = static_cast<const uint8_t*>(message);
    uint32_t info = 0;
    SCanStandinFrame frame;
    std::memcpy(&frame.identifier, bytes + kMessageIdentifierOffset, 4);
    std::memcpy(&info, bytes + kMessageInfoOffset, 4);
    frame.remote = (info & kInfoRemote) != 0;
    frame.dlc = static_cast<uint8_t>((info >> kInfoDlcShift) & kInfoDlcMask);
    // The field can hold more than the eight data bytes of a frame, so greater lengths are refused
    // before anything is sent.
    if (frame.dlc > 8)
    {
        return kInvalidArgument;
    }
    // All eight bytes are copied whatever the length, so the caller's message must be readable to
    // the end of its data field.
    std::memcpy(frame.data, bytes + kMessageDataOffset, 8);
    return hub->Send(frame) ? kOk : kFailed;
}

STANDIN_EXPORT Result canControlOpen(Handle device, uint32_t bus, Handle* control)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const SDevice* found = Find(state.devices, device);
    if (found == nullptr || control == nullptr || bus >= found->adapter.channels)
    {
        return kInvalidArgument;
    }
    *control = state.NewHandle();
    state.controls[*control] = SControl{device, bus, false};
    return kOk;
}

STANDIN_EXPORT Result canControlClose(Handle control)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.controls.erase(control) == 1 ? kOk : kInvalidHandle;
}

STANDIN_EXPORT Result canControlReset(Handle control)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    SControl* found = Find(state.controls, control);
    if (found == nullptr)
    {
        return kInvalidHandle;
    }
    found->started = false;
    return kOk;
}

STANDIN_EXPORT Result canControlInitialize(Handle control, uint8_t mode, uint8_t btr0, uint8_t btr1)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    SControl* found = Find(state.controls, control);
    if (found == nullptr)
    {
        return kInvalidHandle;
    }
    // The settings are recorded and not applied to the bus. Mode 2 with the registers 0x00 and
    // 0x1C ends the line with "2 0x00 0x1C".
    RecordCanStandinCall("canControlInitialize " + Describe(state, found->device, found->bus) + " " +
                         std::to_string(mode) + " " + Hex(btr0) + " " + Hex(btr1));
    return kOk;
}

STANDIN_EXPORT Result canControlSetAccFilter(Handle control, uint8_t, uint32_t, uint32_t)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // The filter values are ignored and only the handle is checked; what a channel receives is
    // decided by ReceiveStandard.
    return Find(state.controls, control) != nullptr ? kOk : kInvalidHandle;
}

STANDIN_EXPORT Result canControlStart(Handle control, uint8_t start)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    SControl* found = Find(state.controls, control);
    if (found == nullptr)
    {
        return kInvalidHandle;
    }
    found->started = start != 0;
    return kOk;
}

STANDIN_EXPORT Result canControlGetStatus(Handle control, void* lineStatus)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (Find(state.controls, control) == nullptr || lineStatus == nullptr)
    {
        return kInvalidHandle;
    }
    // The caller's buffer must hold kLineStatusSize bytes. The status is all zeros whatever calls
    // were made on the control before.
    std::memset(lineStatus, 0, kLineStatusSize);
    return kOk;
}

// Looked up by the handles but never called.
#define UNUSED_ENTRY_POINT(name)                                                                                     \
    STANDIN_EXPORT Result name()                                                                                   \
    {                                                                                                              \
        return kFailed;                                                                                            \
    }
// A look-up by name needs only the exported symbol, which extern "C" keeps unmangled, so these
// carry no parameters. One that comes into use needs its real signature and a body of its own.
UNUSED_ENTRY_POINT(canChannelGetStatus)
UNUSED_ENTRY_POINT(canChannelPostMessage)
UNUSED_ENTRY_POINT(canChannelWaitRxEvent)
UNUSED_ENTRY_POINT(canChannelWaitTxEvent)
UNUSED_ENTRY_POINT(canControlAddFilterIds)
UNUSED_ENTRY_POINT(canControlDetectBitrate)
UNUSED_ENTRY_POINT(canControlGetCaps)
UNUSED_ENTRY_POINT(canControlRemFilterIds)
UNUSED_ENTRY_POINT(vciDeviceGetInfo)
UNUSED_ENTRY_POINT(vciDeviceOpenDlg)
UNUSED_ENTRY_POINT(vciDisplayError)
UNUSED_ENTRY_POINT(vciEnumDeviceReset)
UNUSED_ENTRY_POINT(vciFormatError)
