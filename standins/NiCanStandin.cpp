// The stand-in NI-CAN library (README.md): the entry points that the NI-CAN driver handle looks up,
// over the "nican" adapters of the stand-in adapter file. Each adapter is one card; its channels
// are the interfaces CAN0, CAN1 ... numbered across the cards in file order (names without regard
// to case). Each open CAN object is one client of the simulated CAN bus.

#include "drivers/handles/NiCanApi.h"
#include "standins/CanStandinAdapters.h"
#include "standins/CanStandinChannel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <strings.h>
#include <vector>

// Answers NI-CAN calls from a table of open objects, each holding its own connection to the
// simulated bus. Hardware queries and name lookups read the adapter list afresh on each call,
// while an open object keeps a copy of its interface. The table and the handle counter share one
// mutex. A caller opens an object by name, then passes the handle to the wait, read and write
// calls, which find the object under the mutex and use it after releasing it. A frame met while
// waiting is held in the object, so that the next read delivers it first.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

using namespace NiCan;

namespace
{
constexpr uint32_t kValueSize = 4;
constexpr const char* kSelectableTransceiver = "XS";

// The card is copied into each of its interfaces, so ncSetAttribute can check the transceiver of
// an open object without reading the adapter list again.
struct SInterface
{
    SCanStandinAdapter card;
    std::string name;
};

// Shared ownership lets a call that has already found the object go on using it while
// ncCloseObject removes it from the table; the connection ends with the last owner.
struct SOpenObject
{
    SInterface where;
    std::unique_ptr<CCanStandinChannel> hub;
    // The frame that ncWaitForState saw come, for the ncRead that follows.
    std::optional<SCanStandinFrame> waiting;
};

// The mutex guards the counter and the map, not the contents of the objects in the map. Handles
// start at 1 and count up, so closing an object does not free its number for the next open.
struct SState
{
    std::mutex mutex;
    Object nextObject = 1;
    std::map<Object, std::shared_ptr<SOpenObject>> open;
};

SState& State()
{
    static SState state;
    return state;
}

// The position in the list is itself the answer, so the order of the names matters: "PCMCIA-CAN"
// gives 2. The whole description must match, including case; anything else gives 9.
uint32_t FormFactor(const std::string& description)
{
    static const char* const kForms[] = {"PCI-CAN", "PXI-CAN", "PCMCIA-CAN", "AT-CAN"};
    for (uint32_t form = 0; form < std::size(kForms); ++form)
    {
        if (description == kForms[form])
        {
            return form;
        }
    }
    return 9;
}

// "LS" 1, "SW" 2, a number as it stands, anything else 0 (high-speed).
uint32_t TransceiverValue(const std::string& transceiver)
{
    if (transceiver == "LS")
    {
        return kTransceiverLowSpeed;
    }
    if (transceiver == "SW")
    {
        return kTransceiverSingleWire;
    }
    // The end pointer shows whether the whole text was a number. "6" gives 6, while "XS" stops at
    // its first letter and gives 0, so a card with a selectable transceiver reports the high-speed
    // value.
    char* end = nullptr;
    const unsigned long number = std::strtoul(transceiver.c_str(), &end, 10);
    return !transceiver.empty() && *end == '\0' ? static_cast<uint32_t>(number) : 0;
}

std::vector<SInterface> Interfaces()
{
    std::vector<SInterface> interfaces;
    for (const SCanStandinAdapter& card : ReadCanStandinAdapters("nican"))
    {
        for (uint32_t channel = 0; channel < card.channels; ++channel)
        {
            // The name is built before the element is added, so the current size is the next free
            // number. Cards with 2 and 1 channels give CAN0 and CAN1 on the first and CAN2 on the
            // second.
            interfaces.push_back({card, "CAN" + std::to_string(interfaces.size())});
        }
    }
    return interfaces;
}

std::optional<SInterface> FindInterface(const char* name)
{
    for (const SInterface& found : Interfaces())
    {
        // A null name matches nothing and ends in the empty result, so callers can pass their
        // argument on unchecked.
        if (name != nullptr && strcasecmp(found.name.c_str(), name) == 0)
        {
            return found;
        }
    }
    return std::nullopt;
}

// Returns a counted reference and releases the lock on return. A long wait in ncWaitForState
// therefore does not hold up calls on other objects.
std::shared_ptr<SOpenObject> FindObject(Object object)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto found = state.open.find(object);
    return found != state.open.end() ? found->second : nullptr;
}

void WriteReceived(const SCanStandinFrame& frame, uint8_t* record)
{
    // The record is cleared first so that the bytes without a field of their own below are zero
    // rather than left over from the caller's buffer.
    std::memset(record, 0, kReceiveFrameSize);
    // The record has no separate field for the identifier's format; a flag bit within the
    // identifier marks the extended one. The mask keeps the frame's own bits clear of that flag.
    const uint32_t identifier = frame.extended ? (frame.identifier & kExtendedMask) | kExtendedBit : frame.identifier;
    std::memcpy(record + kReceiveIdentifierOffset, &identifier, sizeof(identifier));
    record[kReceiveTypeOffset] = frame.remote ? 1 : 0;
    record[kReceiveLengthOffset] = frame.dlc;
    std::memcpy(record + kReceiveDataOffset, frame.data, 8);
}

// The frame ncWaitForState saw, else one that waits now.
bool TakeFrame(SOpenObject& open, SCanStandinFrame& frame)
{
    // The held frame came before anything still in the hub, so it must go out first to keep the
    // order of arrival. Resetting it makes sure that it is delivered once.
    if (open.waiting)
    {
        frame = *open.waiting;
        open.waiting.reset();
        return true;
    }
    return open.hub->Receive(0, frame);
}
}

STANDIN_EXPORT Status ncGetHardwareInfo(uint32_t card, uint32_t port, uint32_t attribute, uint32_t size, void* value)
{
    const std::vector<SCanStandinAdapter> cards = ReadCanStandinAdapters("nican");
    // Card numbers start at 1. With no cards at all the limit is still 1, so that a caller can ask
    // card 1 for the card count and get 0; the other attributes then fail at the next check.
    if (value == nullptr || size != kValueSize || card < 1 || card > std::max<size_t>(cards.size(), 1))
    {
        return kError;
    }
    uint32_t answer = 0;
    if (attribute == kHardwareCardCount)
    {
        answer = static_cast<uint32_t>(cards.size());
    }
    else if (card > cards.size())
    {
        return kError;
    }
    else if (attribute == kHardwareFormFactor)
    {
        answer = FormFactor(cards[card - 1].description);
    }
    else if (attribute == kHardwarePortCount)
    {
        answer = cards[card - 1].channels;
    }
    else if (attribute == kHardwareTransceiver)
    {
        answer = TransceiverValue(cards[card - 1].transceiver);
    }
    else if (attribute == kHardwareInterfaceNumber && port >= 1 && port <= cards[card - 1].channels)
    {
        // Adds up the channels of the cards before this one, then the port, which also starts at
        // 1. With cards of 2 and 1 channels, card 2 port 1 gives 2 + 0 = 2, which is the interface
        // CAN2.
        for (uint32_t before = 0; before + 1 < card; ++before)
        {
            answer += cards[before].channels;
        }
        answer += port - 1;
    }
    else
    {
        return kError;
    }
    std::memcpy(value, &answer, sizeof(answer));
    return kSuccess;
}

// Works by interface name and needs no open object. Attributes other than the bit rate are
// accepted without effect, and the recorded count is that of all attributes passed, not of the bit
// rates among them.
STANDIN_EXPORT Status ncConfig(const char* name, uint32_t count, const uint32_t* attributes, const uint32_t* values)
{
    if (!FindInterface(name) || attributes == nullptr || values == nullptr)
    {
        return kError;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        if (attributes[i] == kAttributeBaudRate)
        {
            RecordCanStandinCall("ncConfig " + std::string(name) + " " + std::to_string(count) + " bit rate " +
                                 std::to_string(values[i]));
        }
    }
    return kSuccess;
}

STANDIN_EXPORT Status ncOpenObject(const char* name, Object* object)
{
    const std::optional<SInterface> where = FindInterface(name);
    if (!where || object == nullptr)
    {
        return kError;
    }
    SState& state = State();
    // The lock is held from the search to the insertion, so two simultaneous opens of one
    // interface cannot both find it free. The names compared are the generated ones, so "can0"
    // collides with an open "CAN0".
    std::lock_guard<std::mutex> lock(state.mutex);
    for (const auto& [handle, open] : state.open)
    {
        if (open->where.name == where->name)
        {
            return kError;
        }
    }
    auto open = std::make_shared<SOpenObject>();
    open->where = *where;
    open->hub = std::make_unique<CCanStandinChannel>();
    // Connecting comes before a handle is taken: a failure here leaves the counter, the table and
    // the caller's variable unchanged.
    if (!open->hub->Connect())
    {
        return kError;
    }
    *object = state.nextObject++;
    state.open[*object] = std::move(open);
    return kSuccess;
}

STANDIN_EXPORT Status ncCloseObject(Object object)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto found = state.open.find(object);
    if (found == state.open.end())
    {
        return kError;
    }
    // The name is read from the table entry, so the call has to be recorded before the entry is
    // erased.
    RecordCanStandinCall("ncCloseObject " + found->second->where.name);
    state.open.erase(found);
    return kSuccess;
}

// Start and stop only check the handle and the operation. The object is connected to the bus from
// ncOpenObject until it is closed, whatever is asked here.
STANDIN_EXPORT Status ncAction(Object object, uint32_t operation, uint32_t)
{
    return FindObject(object) != nullptr && (operation == kActionStart || operation == kActionStop) ? kSuccess
                                                                                                    : kError;
}

STANDIN_EXPORT Status ncGetAttribute(Object object, uint32_t attribute, uint32_t size, void* value)
{
    if (FindObject(object) == nullptr || attribute != kAttributeState || size != kValueSize || value == nullptr)
    {
        return kError;
    }
    // The only attribute answered is the state, and it reads as zero even while a frame is held in
    // the object.
    std::memset(value, 0, kValueSize);
    return kSuccess;
}

// The bit rate, and the transceiver on a card whose transceiver software chooses ("XS").
STANDIN_EXPORT Status ncSetAttribute(Object object, uint32_t attribute, uint32_t size, const void* value)
{
    const std::shared_ptr<SOpenObject> open = FindObject(object);
    if (open == nullptr || size != kValueSize || value == nullptr)
    {
        return kError;
    }
    uint32_t number = 0;
    std::memcpy(&number, value, sizeof(number));
    if (attribute == kAttributeBaudRate)
    {
        RecordCanStandinCall("ncSetAttribute " + open->where.name + " bit rate " + std::to_string(number));
        return kSuccess;
    }
    // The transceiver value itself is neither stored nor checked; what counts is that the card is
    // marked as selectable. On other cards the call fails.
    return attribute == kHardwareTransceiver && open->where.card.transceiver == kSelectableTransceiver ? kSuccess
                                                                                                         : kError;
}

// Waits at most the time-out for a frame; a time-out is a failure.
STANDIN_EXPORT Status ncWaitForState(Object object, uint32_t state, uint32_t timeout, uint32_t* reached)
{
    const std::shared_ptr<SOpenObject> open = FindObject(object);
    if (open == nullptr || reached == nullptr || state != kStateReadAvailable)
    {
        return kError;
    }
    *reached = 0;
    // A frame already held satisfies the wait at once. Receiving another here would overwrite it,
    // so repeated waits without a read return success for the same frame.
    if (!open->waiting)
    {
        SCanStandinFrame frame;
        if (!open->hub->Receive(timeout, frame))
        {
            return kError;
        }
        open->waiting = frame;
    }
    *reached = kStateReadAvailable;
    return kSuccess;
}

// A frame that waits; a warning and an empty record when none does.
STANDIN_EXPORT Status ncRead(Object object, uint32_t size, void* record)
{
    const std::shared_ptr<SOpenObject> open = FindObject(object);
    if (open == nullptr || record == nullptr || size < kReceiveFrameSize)
    {
        return kError;
    }
    SCanStandinFrame frame;
    if (!TakeFrame(*open, frame))
    {
        // The record is cleared although nothing was read, so a caller that looks past the warning
        // finds zeros and not the previous frame.
        std::memset(record, 0, kReceiveFrameSize);
        return kWarning;
    }
    WriteReceived(frame, static_cast<uint8_t*>(record));
    return kSuccess;
}

// As many waiting frames as fit, without waiting.
STANDIN_EXPORT Status ncReadMult(Object object, uint32_t size, void* records, uint32_t* read)
{
    const std::shared_ptr<SOpenObject> open = FindObject(object);
    if (open == nullptr || records == nullptr || read == nullptr)
    {
        return kError;
    }
    *read = 0;
    open->hub->Poll();
    SCanStandinFrame frame;
    // The count is in bytes, not frames. The size check stands before TakeFrame, which removes the
    // frame it returns: in the other order a frame that does not fit would be lost. Room for three
    // and a half records yields at most three.
    while (*read + kReceiveFrameSize <= size && TakeFrame(*open, frame))
    {
        WriteReceived(frame, static_cast<uint8_t*>(records) + *read);
        *read += kReceiveFrameSize;
    }
    return kSuccess;
}

STANDIN_EXPORT Status ncWrite(Object object, uint32_t size, const void* record)
{
    const std::shared_ptr<SOpenObject> open = FindObject(object);
    if (open == nullptr || record == nullptr || size != kTransmitFrameSize)
    {
        return kError;
    }
    const auto* bytes = static_cast<const uint8_t*>(record);
    SCanStandinFrame frame;
    uint32_t identifier = 0;
    std::memcpy(&identifier, bytes, sizeof(identifier));
    frame.extended = (identifier & kExtendedBit) != 0;
    // The flag bit decides which mask applies, so it has to be read first; the mask then removes
    // it from the identifier that goes to the bus.
    frame.identifier = identifier & (frame.extended ? kExtendedMask : kStandardMask);
    frame.remote = bytes[kTransmitRemoteOffset] != 0;
    frame.dlc = bytes[kTransmitLengthOffset];
    if (frame.dlc > 8)
    {
        return kError;
    }
    // A remote frame keeps its length but carries no data, so the record's data bytes are ignored.
    // The length was checked above, which bounds this copy to eight bytes.
    if (!frame.remote)
    {
        std::memcpy(frame.data, bytes + kTransmitDataOffset, frame.dlc);
    }
    return open->hub->Send(frame) ? kSuccess : kError;
}

// Looked up by the handle but never called.
#define UNUSED_ENTRY_POINT(name)                                                                                     \
    STANDIN_EXPORT Status name()                                                                                   \
    {                                                                                                              \
        return kError;                                                                                             \
    }
// With C linkage the symbol carries no parameter types, so an empty parameter list is enough for a
// lookup by name.
UNUSED_ENTRY_POINT(ncWriteMult)
UNUSED_ENTRY_POINT(ncStatusToString)
