// The stand-in Vector XL driver library (README.md): the entry points that the Vector driver handle
// looks up, over the "vector" adapters of the stand-in adapter file, one channel entry per CAN
// channel; each activated port is one client of the simulated CAN bus.

#include "drivers/handles/XlApi.h"
#include "standins/CanStandinAdapters.h"
#include "standins/CanStandinChannel.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Presents the adapters as a flat list of channels and lets a port on one of them exchange events
// with the simulated bus. A channel's position in the list is its bit in the access mask, which
// xlGetChannelMask hands out and xlOpenPort turns back into a channel. The port must then be
// activated, which connects its hub, before frames can be sent or received. The list is read from
// the file on each use, so masks keep their meaning only while the file is unchanged. Open ports
// live in one shared map, and closing a port destroys its hub.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

using namespace Xl;

namespace
{
// The hardware type of the stand-in's channels: one that needs no controller check.
constexpr uint8_t kHardwareType = 57;
// Reported for each channel in the driver configuration, whatever xlCanSetChannelBitrate was
// given. Its bytes are copied into the entry as they stand, so the type must keep the width of
// that field.
constexpr uint32_t kConfiguredBitrate = 500000;

// An adapter with this serial number refuses to deactivate its channels, for the tests of a close
// that fails half-way.
constexpr const char* kFailingDeactivation = "FAIL-DEACTIVATE";

// One CAN channel of an adapter. ReadChannels fills it by position, so the order of the fields
// must match the list there.
struct SChannelEntry
{
    bool failsDeactivation = false;
    std::string name;
    uint8_t hardwareIndex = 0;
    uint8_t hardwareChannel = 0;
    std::string transceiver;
};

// An open port on exactly one channel. What it needs of the channel entry is copied at the
// opening, so a later change of the file does not affect it. The hub is null until
// xlActivateChannel connects it.
struct SPort
{
    bool failsDeactivation = false;
    AccessMask mask = 0;
    std::string channelName;
    std::unique_ptr<CCanStandinChannel> hub;
    bool chipStateRequested = false;
};

struct SState
{
    std::mutex mutex;
    PortHandle nextPort = 1;
    std::map<PortHandle, SPort> ports;
};

SState& State()
{
    static SState state;
    return state;
}

// The channels of the file's "vector" adapters: "<description> Channel <n>", the adapter's position
// as hardware index.
std::vector<SChannelEntry> ReadChannels()
{
    std::vector<SChannelEntry> channels;
    const std::vector<SCanStandinAdapter> adapters = ReadCanStandinAdapters("vector");
    for (size_t adapter = 0; adapter < adapters.size(); ++adapter)
    {
        for (uint32_t channel = 0; channel < adapters[adapter].channels; ++channel)
        {
            // A "-" in the file stands for no transceiver and is reported as an empty name.
            const std::string transceiver = adapters[adapter].transceiver == "-" ? "" : adapters[adapter].transceiver;
            // Adapter A with two channels and then B with one give "A Channel 1", "A Channel 2"
            // and "B Channel 1", with hardware indexes 0, 0, 1 and hardware channels 0, 1, 0.
            // Names count from 1, hardware channels from 0.
            channels.push_back({adapters[adapter].serialNumber == kFailingDeactivation,
                                adapters[adapter].description + " Channel " + std::to_string(channel + 1),
                                static_cast<uint8_t>(adapter), static_cast<uint8_t>(channel), transceiver});
        }
    }
    return channels;
}

// The lock covers only the search. The pointer stays good while other ports are opened or closed,
// since map entries do not move, but ends when its own port is closed. A caller must therefore not
// close a port while another call on it runs.
SPort* FindPort(PortHandle port)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto found = state.ports.find(port);
    return found == state.ports.end() ? nullptr : &found->second;
}
}

STANDIN_EXPORT Status xlOpenDriver()
{
    return kSuccess;
}

STANDIN_EXPORT Status xlCloseDriver()
{
    RecordCanStandinCall("xlCloseDriver");
    return kSuccess;
}

STANDIN_EXPORT Status xlGetDriverConfig(void* configuration)
{
    if (configuration == nullptr)
    {
        return kError;
    }
    const std::vector<SChannelEntry> channels = ReadChannels();
    // The block is built from zeros, so unused entries and the ends of the names are zero. The
    // final copy writes all kDriverConfigSize bytes, which the caller's buffer must hold.
    std::vector<uint8_t> bytes(kDriverConfigSize, 0);
    // Channels beyond kMaxChannels are left out, as the block has no room for their entries.
    const uint32_t count = static_cast<uint32_t>(std::min(channels.size(), kMaxChannels));
    std::memcpy(bytes.data() + kChannelCountOffset, &count, sizeof(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t* entry = bytes.data() + kChannelsOffset + i * kChannelSize;
        // One byte less than the field is copied at most, so a long name is cut and keeps its
        // closing zero; the transceiver name below is treated alike.
        std::memcpy(entry, channels[i].name.c_str(), std::min(channels[i].name.size(), kChannelNameSize - 1));
        entry[kChannelHardwareTypeOffset] = kHardwareType;
        entry[kChannelHardwareIndexOffset] = channels[i].hardwareIndex;
        entry[kChannelHardwareChannelOffset] = channels[i].hardwareChannel;
        std::memcpy(entry + kChannelBitrateOffset, &kConfiguredBitrate, sizeof(kConfiguredBitrate));
        std::memcpy(entry + kChannelTransceiverOffset, channels[i].transceiver.c_str(),
                    std::min(channels[i].transceiver.size(), kChannelTransceiverSize - 1));
    }
    std::memcpy(configuration, bytes.data(), bytes.size());
    return kSuccess;
}

STANDIN_EXPORT AccessMask xlGetChannelMask(int hardwareType, int hardwareIndex, int hardwareChannel)
{
    const std::vector<SChannelEntry> channels = ReadChannels();
    for (size_t i = 0; i < channels.size(); ++i)
    {
        if (hardwareType == kHardwareType && channels[i].hardwareIndex == hardwareIndex &&
            channels[i].hardwareChannel == hardwareChannel)
        {
            // The bit is the position in the whole list, not within the adapter: with A and B as
            // in ReadChannels, hardware index 1 and channel 0 is entry 2 and gives mask 4. No
            // match gives 0, which xlOpenPort refuses.
            return AccessMask{1} << i;
        }
    }
    return 0;
}

STANDIN_EXPORT Status xlOpenPort(PortHandle* port, const char*, AccessMask channelMask, AccessMask* permissionMask,
                                 uint32_t, uint32_t, uint32_t busType)
{
    const std::vector<SChannelEntry> channels = ReadChannels();
    size_t index = 0;
    // Finds the entry whose single bit equals the mask: 4 stops at index 2. A mask of 0 or of
    // several bits, such as 3, equals none, so the index reaches the size of the list and the call
    // fails below.
    while (index < channels.size() && channelMask != (AccessMask{1} << index))
    {
        ++index;
    }
    if (port == nullptr || permissionMask == nullptr || busType != kBusTypeCan || index == channels.size())
    {
        return kError;
    }
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    *port = state.nextPort++;
    state.ports[*port] = SPort{channels[index].failsDeactivation, channelMask, channels[index].name, nullptr, false};
    return kSuccess;
}

STANDIN_EXPORT Status xlActivateChannel(PortHandle port, AccessMask channelMask, uint32_t, uint32_t)
{
    SPort* found = FindPort(port);
    if (found == nullptr || found->mask != channelMask)
    {
        return kError;
    }
    // A second activation succeeds and keeps the connected hub. The hub is stored only after it
    // has connected, so after a failure the port is still inactive and can be tried again.
    if (found->hub == nullptr)
    {
        auto hub = std::make_unique<CCanStandinChannel>();
        if (!hub->Connect())
        {
            return kError;
        }
        found->hub = std::move(hub);
    }
    return kSuccess;
}

STANDIN_EXPORT Status xlDeactivateChannel(PortHandle port, AccessMask channelMask)
{
    const SPort* found = FindPort(port);
    // Only answers and leaves the port as it is: the hub stays until xlClosePort. The mask must be
    // the one the port was opened with, and a port on the failing adapter gets kError each time.
    return found != nullptr && found->mask == channelMask && !found->failsDeactivation ? kSuccess : kError;
}

STANDIN_EXPORT Status xlClosePort(PortHandle port)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto found = state.ports.find(port);
    if (found == state.ports.end())
    {
        return kError;
    }
    // The name is recorded before the erase destroys the port. No earlier deactivation is
    // required, so a port that refused it can still be closed.
    RecordCanStandinCall("xlClosePort " + found->second.channelName);
    state.ports.erase(found);
    return kSuccess;
}

STANDIN_EXPORT Status xlCanSetChannelBitrate(PortHandle port, AccessMask accessMask, uint32_t bitrate)
{
    const SPort* found = FindPort(port);
    if (found == nullptr || found->mask != accessMask)
    {
        return kError;
    }
    // The bitrate is only recorded, under the channel name kept since the opening; it is not
    // passed to the hub.
    RecordCanStandinCall("xlCanSetChannelBitrate " + found->channelName + " " + std::to_string(bitrate));
    return kSuccess;
}

STANDIN_EXPORT Status xlCanRequestChipState(PortHandle port, AccessMask)
{
    SPort* found = FindPort(port);
    if (found == nullptr)
    {
        return kError;
    }
    // Only a flag is set, and the next xlReceive answers it. Two requests before that call
    // therefore give one event.
    found->chipStateRequested = true;
    return kSuccess;
}

STANDIN_EXPORT Status xlFlushReceiveQueue(PortHandle port)
{
    SPort* found = FindPort(port);
    if (found == nullptr || found->hub == nullptr)
    {
        return kError;
    }
    // The hub is polled first, then emptied frame by frame until DropOne reports false. A pending
    // chip state request is not a frame and survives the flush.
    found->hub->Poll();
    while (found->hub->DropOne())
    {
    }
    return kSuccess;
}

// Answers at once, as the driver does: an event when one waits, else an empty queue.
STANDIN_EXPORT Status xlReceive(PortHandle port, uint32_t* eventCount, void* event)
{
    SPort* found = FindPort(port);
    if (found == nullptr || eventCount == nullptr || event == nullptr || *eventCount < 1)
    {
        return kError;
    }
    uint8_t bytes[kEventSize] = {};
    // A requested chip state goes ahead of waiting frames and needs no active hub. The flag is
    // cleared so that the following call returns to the frames; apart from its tag the event is
    // all zeros.
    if (found->chipStateRequested)
    {
        found->chipStateRequested = false;
        bytes[0] = kTagChipState;
        std::memcpy(event, bytes, kEventSize);
        return kSuccess;
    }
    SCanStandinFrame frame;
    // A port that was not activated reads as an empty queue, not as an error.
    if (found->hub == nullptr || !found->hub->Receive(0, frame))
    {
        *eventCount = 0;
        return kQueueIsEmpty;
    }
    bytes[0] = kTagReceiveMessage;
    const uint16_t flags = frame.remote ? kFlagRemoteFrame : 0;
    const uint16_t dlc = frame.dlc;
    // An event has no separate field for the frame format here, so an extended frame is marked by
    // a bit within the identifier.
    const uint32_t identifier = frame.extended ? frame.identifier | kExtendedIdentifier : frame.identifier;
    std::memcpy(bytes + kEventIdentifierOffset, &identifier, sizeof(identifier));
    std::memcpy(bytes + kEventFlagsOffset, &flags, sizeof(flags));
    std::memcpy(bytes + kEventDlcOffset, &dlc, sizeof(dlc));
    std::memcpy(bytes + kEventDataOffset, frame.data, 8);
    std::memcpy(event, bytes, kEventSize);
    *eventCount = 1;
    return kSuccess;
}

STANDIN_EXPORT Status xlCanTransmit(PortHandle port, AccessMask channelMask, uint32_t* messageCount, void* event)
{
    SPort* found = FindPort(port);
    if (found == nullptr || found->mask != channelMask || found->hub == nullptr || messageCount == nullptr ||
        event == nullptr)
    {
        return kError;
    }
    const auto* bytes = static_cast<const uint8_t*>(event);
    SCanStandinFrame frame;
    uint16_t flags = 0;
    uint16_t dlc = 0;
    std::memcpy(&frame.identifier, bytes + kEventIdentifierOffset, sizeof(frame.identifier));
    std::memcpy(&flags, bytes + kEventFlagsOffset, sizeof(flags));
    std::memcpy(&dlc, bytes + kEventDlcOffset, sizeof(dlc));
    // The length is checked as 16 bits, before it is narrowed: 260 would otherwise become 4 and
    // pass for a valid length.
    if (bytes[0] != kTagTransmitMessage || dlc > 8)
    {
        return kError;
    }
    frame.remote = (flags & kFlagRemoteFrame) != 0;
    frame.dlc = static_cast<uint8_t>(dlc);
    std::memcpy(frame.data, bytes + kEventDataOffset, 8);
    // A frame that the hub does not take is reported as kError, the same answer as for a wrong
    // port or event.
    return found->hub->Send(frame) ? kSuccess : kError;
}

// Looked up by the handle but never called.
#define UNUSED_ENTRY_POINT(name)                                                                                     \
    STANDIN_EXPORT Status name()                                                                                   \
    {                                                                                                              \
        return kError;                                                                                             \
    }
// These exist so that the look-up by name succeeds. They are declared without parameters and fail
// if called, so one that is to be used must first get its real signature.
UNUSED_ENTRY_POINT(xlGetApplConfig)
UNUSED_ENTRY_POINT(xlSetApplConfig)
UNUSED_ENTRY_POINT(xlGetChannelIndex)
UNUSED_ENTRY_POINT(xlSetTimerRate)
UNUSED_ENTRY_POINT(xlResetClock)
UNUSED_ENTRY_POINT(xlSetNotification)
UNUSED_ENTRY_POINT(xlGetReceiveQueueLevel)
UNUSED_ENTRY_POINT(xlGetEventString)
UNUSED_ENTRY_POINT(xlGetErrorString)
UNUSED_ENTRY_POINT(xlGenerateSyncPulse)
UNUSED_ENTRY_POINT(xlPopupHwConfig)
UNUSED_ENTRY_POINT(xlCanSetChannelOutput)
UNUSED_ENTRY_POINT(xlCanSetChannelMode)
UNUSED_ENTRY_POINT(xlCanSetReceiveMode)
UNUSED_ENTRY_POINT(xlCanSetChannelTransceiver)
UNUSED_ENTRY_POINT(xlCanSetChannelParams)
UNUSED_ENTRY_POINT(xlCanSetChannelParamsC200)
UNUSED_ENTRY_POINT(xlCanSetChannelAcceptance)
UNUSED_ENTRY_POINT(xlCanAddAcceptanceRange)
UNUSED_ENTRY_POINT(xlCanRemoveAcceptanceRange)
UNUSED_ENTRY_POINT(xlCanResetAcceptance)
UNUSED_ENTRY_POINT(xlCanFlushTransmitQueue)
