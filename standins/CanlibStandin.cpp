// The stand-in Kvaser CANlib library (README.md): the entry points that the Kvaser driver handle
// looks up, over the "kvaser" adapters of the stand-in adapter file, one library channel per CAN
// channel of a card; each channel that is bus on is one client of the simulated CAN bus.

#include "drivers/handles/CanlibApi.h"
#include "standins/CanStandinAdapters.h"
#include "standins/CanStandinChannel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// C linkage keeps the plain function names and default visibility exports them, so they can be
// looked up by name at run time.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

using namespace Canlib;

namespace
{
constexpr uint32_t kCardType = 48;
constexpr uint32_t kVirtualCardType = 1;
// Flags of a frame with a 29-bit identifier: such frames are not delivered to standard channels.
constexpr unsigned int kFlagExtended = 0x04;

// One CAN channel of one card. Its place in the list from ReadChannels is the channel number that
// callers pass in.
struct SLibraryChannel
{
    std::string description;
    uint32_t cardType = kCardType;
    uint64_t serialNumber = 0;
    uint32_t channelOnCard = 0;
};

// What a handle stands for. hub is null until canBusOn connects it and again after canBusOff; the
// rate outlives both.
struct SOpenChannel
{
    SLibraryChannel channel;
    std::unique_ptr<CCanStandinChannel> hub;
    // The rate in bit/s the channel was last given ("default": the driver's own).
    std::string rate = "default";
};

// The rates of the library's predefined selectors of canSetBusParams.
const std::map<long, const char*> kSelectorRates = {{-1, "1000000"}, {-2, "500000"}, {-3, "250000"},
                                                    {-4, "125000"},  {-5, "100000"}, {-6, "62500"},
                                                    {-7, "50000"},   {-8, "83333"},  {-9, "10000"}};

// The rate of a pair of SJA1000 bus timing registers with a 16 MHz clock.
std::string RegisterRate(uint8_t btr0, uint8_t btr1)
{
    // For the registers 0x00 and 0x1C the prescaler is 2 * (0 + 1) = 2 and the bit has 1 + 13 + 2
    // = 16 quanta, so 16000000 / 32 gives "500000".
    const uint32_t prescaler = 2u * ((btr0 & 0x3Fu) + 1u);
    const uint32_t quanta = 1u + ((btr1 & 0x0Fu) + 1u) + (((btr1 >> 4) & 0x07u) + 1u);
    // Whole-number division: 0x05 and 0x1C give 16000000 / 192, written as "83333", the same text
    // as selector -8.
    return std::to_string(16000000u / (prescaler * quanta));
}

// The mutex guards the map and the counter. Handles count upwards and are not given out again
// after a close.
struct SState
{
    std::mutex mutex;
    Handle nextHandle = 0;
    std::map<Handle, SOpenChannel> open;
};

SState& State()
{
    static SState state;
    return state;
}

// Numbers the channels across all cards in file order. A card with two channels followed by one
// with a single channel gives the numbers 0, 1 and 2, with channelOnCard 0, 1 and 0. The numbers
// follow the file as it is now, so an edit can shift them.
std::vector<SLibraryChannel> ReadChannels()
{
    std::vector<SLibraryChannel> channels;
    for (const SCanStandinAdapter& adapter : ReadCanStandinAdapters("kvaser"))
    {
        for (uint32_t channel = 0; channel < adapter.channels; ++channel)
        {
            // A serial number that does not begin with a number is reported as 0.
            channels.push_back({"Kvaser " + adapter.description,
                                adapter.transceiver == "virtual" ? kVirtualCardType : kCardType,
                                std::strtoull(adapter.serialNumber.c_str(), nullptr, 10), channel});
        }
    }
    return channels;
}

// The lock covers only the search. The pointer stays good afterwards because a map does not move
// its entries when others are added or removed, but canClose of the same handle ends it. A caller
// must therefore not close a handle while another call still uses it.
SOpenChannel* FindOpen(Handle handle)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto found = state.open.find(handle);
    return found == state.open.end() ? nullptr : &found->second;
}

// The name used in the call record, such as "Kvaser Leaf CAN1" for the second channel of a card
// described as "Leaf".
std::string Describe(const SLibraryChannel& channel)
{
    return channel.description + " CAN" + std::to_string(channel.channelOnCard);
}

// Always two digits: 5 becomes "0x05".
std::string Hex(uint8_t value)
{
    char text[8];
    std::snprintf(text, sizeof(text), "0x%.2X", value);
    return text;
}
}

// Nothing to prepare: the shared state is made at its first use.
STANDIN_EXPORT void canInitializeLibrary()
{
}

// Handles that are still open stay open.
STANDIN_EXPORT Status canUnloadLibrary()
{
    return kOk;
}

STANDIN_EXPORT Status canGetNumberOfChannels(int* channels)
{
    if (channels == nullptr)
    {
        return kErrorParameter;
    }
    *channels = static_cast<int>(ReadChannels().size());
    return kOk;
}

STANDIN_EXPORT Status canGetChannelData(int channel, int item, void* buffer, uint32_t size)
{
    const std::vector<SLibraryChannel> channels = ReadChannels();
    // The list is read anew, so a number that was valid before an edit of the adapter file may be
    // refused now.
    if (channel < 0 || static_cast<size_t>(channel) >= channels.size() || buffer == nullptr)
    {
        return kErrorParameter;
    }
    const SLibraryChannel& entry = channels[static_cast<size_t>(channel)];
    // Cleared over its whole size, so a value shorter than the buffer is followed by zeros.
    std::memset(buffer, 0, size);
    switch (item)
    {
    case kItemCardType:
        // Copies no more than the caller's buffer holds; a smaller buffer gets only the value's
        // first bytes.
        std::memcpy(buffer, &entry.cardType, std::min<uint32_t>(size, sizeof(entry.cardType)));
        return kOk;
    case kItemCardSerialNumber:
        std::memcpy(buffer, &entry.serialNumber, std::min<uint32_t>(size, sizeof(entry.serialNumber)));
        return kOk;
    case kItemChannelOnCard:
        std::memcpy(buffer, &entry.channelOnCard, std::min<uint32_t>(size, sizeof(entry.channelOnCard)));
        return kOk;
    case kItemDescription:
        std::memcpy(buffer, entry.description.c_str(), std::min<size_t>(size - 1, entry.description.size()));
        return kOk;
    default:
        return kErrorParameter;
    }
}

// Opening does not connect to the hub; that waits for canBusOn. One channel may be opened several
// times, and each handle then has its own rate and its own hub connection.
STANDIN_EXPORT Handle canOpenChannel(int channel, int)
{
    const std::vector<SLibraryChannel> channels = ReadChannels();
    if (channel < 0 || static_cast<size_t>(channel) >= channels.size())
    {
        return kErrorNotFound;
    }
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const Handle handle = state.nextHandle++;
    // The handle keeps a copy of the channel's data, so later edits of the adapter file do not
    // change an open channel.
    state.open[handle] = SOpenChannel{channels[static_cast<size_t>(channel)], nullptr};
    return handle;
}

STANDIN_EXPORT Status canClose(Handle handle)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto found = state.open.find(handle);
    if (found == state.open.end())
    {
        return kErrorParameter;
    }
    // Recorded before the erase, which destroys the description it needs.
    RecordCanStandinCall("canClose " + Describe(found->second.channel));
    // Destroying the entry also closes its hub connection, if it is bus on.
    state.open.erase(found);
    return kOk;
}

STANDIN_EXPORT Status canBusOn(Handle handle)
{
    SOpenChannel* found = FindOpen(handle);
    if (found == nullptr)
    {
        return kErrorParameter;
    }
    // A channel that is already bus on keeps its connection and queued frames, but the call is
    // still recorded.
    if (found->hub == nullptr)
    {
        auto hub = std::make_unique<CCanStandinChannel>();
        // The connection is stored only after it succeeded, so a failed call leaves the channel
        // bus off and can be repeated.
        if (!hub->Connect())
        {
            return kErrorParameter;
        }
        found->hub = std::move(hub);
    }
    // Gives a line such as "canBusOn Kvaser Leaf CAN0 at 500000", which shows the rate in force at
    // that moment.
    RecordCanStandinCall("canBusOn " + Describe(found->channel) + " at " + found->rate);
    return kOk;
}

STANDIN_EXPORT Status canBusOff(Handle handle)
{
    SOpenChannel* found = FindOpen(handle);
    if (found == nullptr)
    {
        return kErrorParameter;
    }
    // Closes the connection and discards the frames queued in it. A channel that is already bus
    // off answers kOk as well.
    found->hub.reset();
    return kOk;
}

STANDIN_EXPORT Status canSetBusParams(Handle handle, long frequency, unsigned int, unsigned int, unsigned int,
                                      unsigned int, unsigned int)
{
    SOpenChannel* found = FindOpen(handle);
    // Only the predefined selectors are accepted: -2 sets "500000", while the plain frequency
    // 500000 is refused. The timing arguments after it are ignored.
    const auto rate = kSelectorRates.find(frequency);
    if (found == nullptr || rate == kSelectorRates.end())
    {
        return kErrorParameter;
    }
    found->rate = rate->second;
    // The record holds the selector as passed, not the rate it stands for.
    RecordCanStandinCall("canSetBusParams " + Describe(found->channel) + " " + std::to_string(frequency));
    return kOk;
}

STANDIN_EXPORT Status canSetBusParamsC200(Handle handle, uint8_t btr0, uint8_t btr1)
{
    SOpenChannel* found = FindOpen(handle);
    if (found == nullptr)
    {
        return kErrorParameter;
    }
    // The new rate is only noted for the call record; the hub connection is not touched.
    found->rate = RegisterRate(btr0, btr1);
    RecordCanStandinCall("canSetBusParamsC200 " + Describe(found->channel) + " " + Hex(btr0) + " " + Hex(btr1));
    return kOk;
}

STANDIN_EXPORT Status canReadStatus(Handle handle, unsigned long* flags)
{
    // Any open handle, bus on or off, reads as having no status flag set.
    if (FindOpen(handle) == nullptr || flags == nullptr)
    {
        return kErrorParameter;
    }
    *flags = 0;
    return kOk;
}

STANDIN_EXPORT Status canReadWait(Handle handle, long* identifier, void* data, unsigned int* dlc, unsigned int* flags,
                                  unsigned long* time, unsigned long timeout)
{
    SOpenChannel* found = FindOpen(handle);
    if (found == nullptr || identifier == nullptr || data == nullptr || dlc == nullptr || flags == nullptr ||
        time == nullptr)
    {
        return kErrorParameter;
    }
    SCanStandinFrame frame;
    // Frames with a 29-bit identifier are taken out of the queue and passed over until a standard
    // one comes or a wait ends without a frame.
    do
    {
        // A channel that is bus off answers that there is no message, not that the handle is
        // wrong.
        if (found->hub == nullptr || !found->hub->Receive(static_cast<uint32_t>(timeout), frame))
        {
            return kErrorNoMessage;
        }
    } while (frame.extended);
    *identifier = static_cast<long>(frame.identifier);
    // Copies 8 bytes whatever the dlc is, so the caller's buffer must have room for 8.
    std::memcpy(data, frame.data, 8);
    *dlc = frame.dlc;
    *flags = kFlagStandard | (frame.remote ? kFlagRemote : 0) | (frame.extended ? kFlagExtended : 0);
    *time = 0;
    return kOk;
}

STANDIN_EXPORT Status canWriteWait(Handle handle, long identifier, const void* data, unsigned int dlc,
                                   unsigned int flags, unsigned long)
{
    SOpenChannel* found = FindOpen(handle);
    // Sending needs a channel that is bus on. Null data is accepted only with a dlc of 0, for
    // remote frames too.
    if (found == nullptr || found->hub == nullptr || dlc > 8 || (data == nullptr && dlc > 0))
    {
        return kErrorParameter;
    }
    SCanStandinFrame frame;
    frame.identifier = static_cast<uint32_t>(identifier);
    frame.remote = (flags & kFlagRemote) != 0;
    frame.dlc = static_cast<uint8_t>(dlc);
    // A remote frame asks for data and carries none; its dlc still goes out.
    if (!frame.remote && dlc > 0)
    {
        std::memcpy(frame.data, data, dlc);
    }
    // The timeout argument is not used. The frame is handed to the socket at once, and the
    // channel's own send timeout limits the wait.
    return found->hub->Send(frame) ? kOk : kErrorParameter;
}

STANDIN_EXPORT Status canFlushReceiveQueue(Handle handle)
{
    SOpenChannel* found = FindOpen(handle);
    if (found == nullptr || found->hub == nullptr)
    {
        return kErrorParameter;
    }
    // Fetches what still waits in the socket first; otherwise those frames would turn up in the
    // first read after the flush.
    found->hub->Poll();
    while (found->hub->DropOne())
    {
    }
    return kOk;
}

STANDIN_EXPORT Status canFlushTransmitQueue(Handle handle)
{
    // canWriteWait sends directly and keeps no queue, so only the handle is checked.
    return FindOpen(handle) != nullptr ? kOk : kErrorParameter;
}

STANDIN_EXPORT Status canGetErrorText(Status status, char* text, unsigned int size)
{
    if (text == nullptr || size == 0)
    {
        return kErrorParameter;
    }
    // snprintf cuts the text to the buffer and ends it with a null character, even for a size of
    // 1.
    std::snprintf(text, size, "Error %d", static_cast<int>(status));
    return kOk;
}

// Looked up by the handle but never called.
#define UNUSED_ENTRY_POINT(name)                                                                                     \
    STANDIN_EXPORT Status name()                                                                                   \
    {                                                                                                              \
        return kErrorParameter;                                                                                    \
    }
// With C linkage the symbol is the bare name, so the empty parameter list makes no difference to
// the lookup.
UNUSED_ENTRY_POINT(canIoCtl)
UNUSED_ENTRY_POINT(canTranslateBaud)
UNUSED_ENTRY_POINT(canResetBus)
UNUSED_ENTRY_POINT(canRead)
UNUSED_ENTRY_POINT(canWrite)
UNUSED_ENTRY_POINT(canWaitForEvent)
