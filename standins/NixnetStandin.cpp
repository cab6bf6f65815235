// The stand-in NI-XNET library (README.md): the entry points that the NI-XNET driver handle looks
// up, over the "xnet" adapters of the stand-in adapter file. The system's interfaces are the
// adapters' channels, numbered CAN1, CAN2 ... across the adapters; the input and output stream of
// one interface share one client of the simulated CAN bus.

#include "drivers/handles/NiXnetApi.h"
#include "standins/CanStandinAdapters.h"
#include "standins/CanStandinChannel.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Serves NI-XNET calls from two tables under one mutex: sessions by reference, and interfaces by
// name. Properties of the system, its devices and its interfaces are computed from the adapter
// list on each call. Creating the first session of an interface connects it to the simulated bus,
// further sessions share that connection, and clearing the last one drops it. Reading and flushing
// go through an input stream session and writing through an output stream session, both ending at
// the interface's shared connection.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

using namespace NiXnet;

namespace
{
// Each kind of reference starts at its own base, and an item is its base plus its position: the
// third device is 0x102. The device range has room for 0xF00 = 3840 entries before it would reach
// the interfaces.
constexpr Ref kSystem = 1;
constexpr Ref kFirstDevice = 0x100;
constexpr Ref kFirstInterface = 0x1000;
constexpr Ref kFirstSession = 0x10000;

// The hub exists while at least one session uses the interface. The entry itself stays after the
// last session is cleared, so a rate set earlier still applies to sessions created later.
struct SInterface
{
    std::unique_ptr<CCanStandinChannel> hub;
    int sessions = 0;
    // The rate the interface was last given ("default": the driver's own).
    std::string rate = "default";
};

struct SSession
{
    std::string interfaceName;
    uint32_t mode = 0;
};

// The mutex guards both tables and the counter. A session refers to its interface by name, so the
// two tables are always looked up under the same lock.
struct SState
{
    std::mutex mutex;
    Ref nextSession = kFirstSession;
    std::map<Ref, SSession> sessions;
    std::map<std::string, SInterface> interfaces;
};

SState& State()
{
    static SState state;
    return state;
}

// The interface names of the adapters' channels: CAN1, CAN2, ...
std::vector<std::string> InterfaceNames(const std::vector<SCanStandinAdapter>& adapters)
{
    std::vector<std::string> names;
    for (const SCanStandinAdapter& adapter : adapters)
    {
        for (uint32_t channel = 0; channel < adapter.channels; ++channel)
        {
            // Numbering starts at 1, and the size before the insertion gives the count so far.
            // Adapters with 2 and 1 channels give CAN1, CAN2 and CAN3.
            names.push_back("CAN" + std::to_string(names.size() + 1));
        }
    }
    return names;
}

// The value of a property: a list of references or a text.
bool PropertyValue(Ref reference, uint32_t property, std::vector<uint8_t>& value)
{
    // One read of the adapter file serves the whole answer.
    const std::vector<SCanStandinAdapter> adapters = ReadCanStandinAdapters("xnet");
    const std::vector<std::string> interfaces = InterfaceNames(adapters);
    // Appends consecutive references in memory byte order: two devices give 0x100 and 0x101. A
    // count of zero leaves an empty list and is still a success.
    auto references = [&value](Ref first, size_t count) {
        for (size_t i = 0; i < count; ++i)
        {
            const Ref item = first + static_cast<Ref>(i);
            value.insert(value.end(), reinterpret_cast<const uint8_t*>(&item),
                         reinterpret_cast<const uint8_t*>(&item) + sizeof(item));
        }
        return true;
    };
    auto text = [&value](const std::string& content) {
        value.assign(content.begin(), content.end());
        // The terminating zero is part of the value and counts in its size, so "CAN1" takes 5
        // bytes.
        value.push_back(0);
        return true;
    };
    value.clear();
    if (reference == kSystem && property == kPropertySystemDevices)
    {
        return references(kFirstDevice, adapters.size());
    }
    if (reference == kSystem && property == kPropertySystemInterfaces)
    {
        return references(kFirstInterface, interfaces.size());
    }
    // The lower bound is tested before the subtraction, so the position is taken only from a
    // reference at or above the base.
    if (property == kPropertyDeviceName && reference >= kFirstDevice && reference - kFirstDevice < adapters.size())
    {
        return text(adapters[reference - kFirstDevice].description);
    }
    if (property == kPropertyInterfaceName && reference >= kFirstInterface &&
        reference - kFirstInterface < interfaces.size())
    {
        return text(interfaces[reference - kFirstInterface]);
    }
    return false;
}

// The hub client of a session's interface; null for an unknown session.
CCanStandinChannel* FindHub(Ref session, uint32_t mode)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto found = state.sessions.find(session);
    // A session of the other direction is refused as well, so reading from an output stream or
    // writing to an input stream fails in the caller. The interface keeps ownership of the hub
    // returned.
    if (found == state.sessions.end() || found->second.mode != mode)
    {
        return nullptr;
    }
    return state.interfaces[found->second.interfaceName].hub.get();
}

bool IsSession(Ref session)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.sessions.count(session) == 1;
}
}

STANDIN_EXPORT Status nxSystemOpen(Ref* system)
{
    if (system == nullptr)
    {
        return kError;
    }
    *system = kSystem;
    return kSuccess;
}

STANDIN_EXPORT Status nxSystemClose(Ref system)
{
    return system == kSystem ? kSuccess : kError;
}

STANDIN_EXPORT Status nxGetPropertySize(Ref reference, uint32_t property, uint32_t* size)
{
    std::vector<uint8_t> value;
    if (size == nullptr || !PropertyValue(reference, property, value))
    {
        return kError;
    }
    *size = static_cast<uint32_t>(value.size());
    return kSuccess;
}

STANDIN_EXPORT Status nxGetProperty(Ref reference, uint32_t property, uint32_t size, void* buffer)
{
    std::vector<uint8_t> value;
    // A larger buffer is accepted and only its beginning is written; one that is too small fails
    // with nothing copied.
    if (buffer == nullptr || !PropertyValue(reference, property, value) || size < value.size())
    {
        return kError;
    }
    std::memcpy(buffer, value.data(), value.size());
    return kSuccess;
}

STANDIN_EXPORT Status nxSetProperty(Ref session, uint32_t property, uint32_t size, const void* value)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto found = state.sessions.find(session);
    if (found == state.sessions.end() || property != kPropertyBaudRate || size != 4 || value == nullptr)
    {
        return kError;
    }
    uint32_t rate = 0;
    std::memcpy(&rate, value, sizeof(rate));
    // The rate belongs to the interface, not to the session, so the last setting wins for both
    // streams. After 500000 is set on the input stream, starting the output stream is recorded
    // with 500000 too.
    state.interfaces[found->second.interfaceName].rate = std::to_string(rate);
    RecordCanStandinCall("nxSetProperty " + found->second.interfaceName + " mode " +
                         std::to_string(found->second.mode) + " baud rate " + std::to_string(rate));
    return kSuccess;
}

STANDIN_EXPORT Status nxCreateSession(const char*, const char*, const char*, const char* interfaceName, uint32_t mode,
                                      Ref* session)
{
    const std::vector<std::string> interfaces = InterfaceNames(ReadCanStandinAdapters("xnet"));
    // The interface name must match exactly, including case. Only the two stream modes are known,
    // and the first three names passed to the call are ignored.
    if (interfaceName == nullptr || session == nullptr ||
        std::find(interfaces.begin(), interfaces.end(), interfaceName) == interfaces.end() ||
        (mode != kModeFrameInStream && mode != kModeFrameOutStream))
    {
        return kError;
    }
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    SInterface& used = state.interfaces[interfaceName];
    if (used.hub == nullptr)
    {
        // The hub is connected in a local variable first. If that fails, the interface keeps no
        // hub and no session count, and the next attempt tries to connect again.
        auto hub = std::make_unique<CCanStandinChannel>();
        if (!hub->Connect())
        {
            return kError;
        }
        used.hub = std::move(hub);
    }
    // This count decides when nxClear drops the connection, so it goes up only once the hub is
    // certain to be there.
    ++used.sessions;
    *session = state.nextSession++;
    state.sessions[*session] = SSession{interfaceName, mode};
    return kSuccess;
}

STANDIN_EXPORT Status nxClear(Ref session)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto found = state.sessions.find(session);
    if (found == state.sessions.end())
    {
        return kError;
    }
    RecordCanStandinCall("nxClear " + found->second.interfaceName + " mode " + std::to_string(found->second.mode));
    SInterface& used = state.interfaces[found->second.interfaceName];
    // With an input and an output stream open, the first clear takes the count from 2 to 1 and the
    // hub stays for the other; the second reaches 0 and disconnects.
    if (--used.sessions == 0)
    {
        used.hub.reset();
    }
    // The session entry goes last, because its interface name is needed for the record and for
    // finding the interface.
    state.sessions.erase(found);
    return kSuccess;
}

STANDIN_EXPORT Status nxStart(Ref session, uint32_t)
{
    SState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto found = state.sessions.find(session);
    if (found == state.sessions.end())
    {
        return kError;
    }
    // Starting only records the call with the interface's current rate. The connection already
    // exists since nxCreateSession, so a rate meant to show here must be set before the start.
    RecordCanStandinCall("nxStart " + found->second.interfaceName + " mode " + std::to_string(found->second.mode) +
                         " at " + state.interfaces[found->second.interfaceName].rate);
    return kSuccess;
}

STANDIN_EXPORT Status nxStop(Ref session, uint32_t)
{
    return IsSession(session) ? kSuccess : kError;
}

STANDIN_EXPORT Status nxFlush(Ref session)
{
    // Only an input stream has frames to drop. For an output stream the hub is null, nothing is
    // dropped, and the call still succeeds because the session is known.
    CCanStandinChannel* hub = FindHub(session, kModeFrameInStream);
    if (hub != nullptr)
    {
        hub->Poll();
        while (hub->DropOne())
        {
        }
    }
    return IsSession(session) ? kSuccess : kError;
}

STANDIN_EXPORT Status nxReadState(Ref session, uint32_t state, uint32_t size, void* value, Status* fault)
{
    if (!IsSession(session) || state != kStateCommunication || size != 4 || value == nullptr ||
        fault == nullptr)
    {
        return kError;
    }
    // Every known session reports a communication state of zero and no fault, whatever its mode
    // and whether or not it was started.
    std::memset(value, 0, 4);
    *fault = kSuccess;
    return kSuccess;
}

// Waits at most a millisecond for a frame (also with time-out 0), so that the handle's polling does
// not spin.
STANDIN_EXPORT Status nxReadFrame(Ref session, void* buffer, uint32_t size, double, uint32_t* read)
{
    CCanStandinChannel* hub = FindHub(session, kModeFrameInStream);
    if (hub == nullptr || buffer == nullptr || read == nullptr || size < kFrameSize)
    {
        return kError;
    }
    *read = 0;
    SCanStandinFrame frame;
    // No frame is a success with zero bytes read, so the caller has to look at the byte count and
    // not only at the status. A call delivers at most one frame, however large the buffer.
    if (!hub->Receive(1, frame))
    {
        return kSuccess;
    }
    // The record is put together in a zeroed array, so fields not set below reach the caller as
    // zeros.
    uint8_t bytes[kFrameSize] = {};
    const uint32_t identifier = frame.extended ? (frame.identifier & kExtendedMask) | kExtendedBit : frame.identifier;
    std::memcpy(bytes + kFrameIdentifierOffset, &identifier, sizeof(identifier));
    bytes[kFrameTypeOffset] = frame.remote ? 1 : 0;
    bytes[kFrameLengthOffset] = frame.dlc;
    std::memcpy(bytes + kFramePayloadOffset, frame.data, 8);
    std::memcpy(buffer, bytes, kFrameSize);
    *read = kFrameSize;
    return kSuccess;
}

STANDIN_EXPORT Status nxWriteFrame(Ref session, const void* buffer, uint32_t size, double)
{
    CCanStandinChannel* hub = FindHub(session, kModeFrameOutStream);
    if (hub == nullptr || buffer == nullptr || size != kFrameSize)
    {
        return kError;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    SCanStandinFrame frame;
    uint32_t identifier = 0;
    std::memcpy(&identifier, bytes + kFrameIdentifierOffset, sizeof(identifier));
    frame.extended = (identifier & kExtendedBit) != 0;
    frame.identifier = identifier & (frame.extended ? kExtendedMask : kStandardMask);
    // Only the lowest bit of the type byte is looked at; the other bits do not affect the frame.
    frame.remote = (bytes[kFrameTypeOffset] & 1) != 0;
    frame.dlc = bytes[kFrameLengthOffset];
    if (frame.dlc > 8)
    {
        return kError;
    }
    // All eight payload bytes are copied whatever the length says. The record has the fixed size
    // checked above, and the length travels separately in the frame.
    std::memcpy(frame.data, bytes + kFramePayloadOffset, 8);
    return hub->Send(frame) ? kSuccess : kError;
}

// Looked up by the handle but never called.
#define UNUSED_ENTRY_POINT(name)                                                                                     \
    STANDIN_EXPORT Status name()                                                                                   \
    {                                                                                                              \
        return kError;                                                                                             \
    }
// These entry points only have to be found by name; C linkage leaves the parameters out of the
// symbol, so none are declared.
UNUSED_ENTRY_POINT(nxGetSubPropertySize)
UNUSED_ENTRY_POINT(nxGetSubProperty)
UNUSED_ENTRY_POINT(nxSetSubProperty)
UNUSED_ENTRY_POINT(nxWait)
UNUSED_ENTRY_POINT(nxStatusToString)
