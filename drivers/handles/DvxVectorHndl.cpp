/*
 * Finds Vector CAN channels, opens one as a port and moves classic CAN frames through the driver's
 * XL library, whose entry points are resolved in the constructor. A channel travels by name:
 * listing stores it in a record, OpenDevice copies it into the shared open-port state, and
 * OpenPort looks it up again in a fresh driver configuration. OpenDevice therefore comes before
 * OpenPort, and OpenPort before traffic. Messages and chip states arrive in one receive queue, so
 * both ReadMessage and CheckController poll it through ReceiveEvent and drop the events they are
 * not waiting for.
 */
#include "drivers/handles/DvxVectorHndl.h"

#include "core/platform/DvxClock.h"
#include "drivers/handles/CanReceiveTiming.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
// SetPortSettings takes a rate only on an exact match; 100000, for instance, is refused.
constexpr uint32_t kAcceptedRates[] = {20000, 50000, 125000, 250000, 500000, 800000, 1000000};
// The driver answers at once when no event waits; the next look comes after a pause, so that a
// receive on a quiet bus leaves the processor to others: a short one while an answer is likely
// soon, a longer one once the bus has been quiet for a while.
constexpr uint32_t kEmptyQueuePauseMilliseconds = 1;
constexpr uint32_t kQuietBusPauseMilliseconds = 2;
// Counted from the start of the current receive, not from the last frame on the bus, so each new
// receive begins with the short pause again.
constexpr uint32_t kQuietBusAfterMilliseconds = 20;

// The milliseconds a receive of the time-out has waited when the given milliseconds are left.
uint32_t Waited(uint32_t timeout, uint32_t left)
{
    // With a time-out of 100 and 85 left the answer is 15. More left than the time-out gives 0,
    // where the unsigned subtraction would wrap to a huge wait and pick the long pause.
    return timeout > left ? timeout - left : 0;
}

// A zero-terminated text of at most the size at the offset.
CStdStr ReadText(const uint8_t* bytes, size_t size)
{
    // The field has a fixed size; a text that fills it without a terminator ends at the size
    // instead of running into the next field.
    const auto* text = reinterpret_cast<const char*>(bytes);
    return CStdStr(text, strnlen(text, size));
}

// A value at a byte offset, in the byte order of the machine. The copy avoids a cast to a type
// whose alignment the offset may not meet.
template <class TValue>
TValue Read(const uint8_t* bytes)
{
    TValue value{};
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}
}

CDvxVectorHndlBase::CDvxVectorHndlBase(const char* libraryName)
{
    // The library's address goes straight into the typed function pointer in m_entry, so each name
    // in the table must stand beside the member with the matching signature; the cast hides a
    // mismatch from the compiler.
    auto entry = [](const char* name, auto& address) {
        return CDvxLibrary::SEntryPoint{name, reinterpret_cast<void**>(&address), true};
    };
    const CDvxLibrary::SEntryPoint table[] = {
        entry("xlOpenDriver", m_entry.openDriver),
        entry("xlCloseDriver", m_entry.closeDriver),
        entry("xlGetApplConfig", m_entry.getApplConfig),
        entry("xlSetApplConfig", m_entry.setApplConfig),
        entry("xlGetDriverConfig", m_entry.getDriverConfig),
        entry("xlGetChannelIndex", m_entry.getChannelIndex),
        entry("xlGetChannelMask", m_entry.getChannelMask),
        entry("xlOpenPort", m_entry.openPort),
        entry("xlSetTimerRate", m_entry.setTimerRate),
        entry("xlResetClock", m_entry.resetClock),
        entry("xlSetNotification", m_entry.setNotification),
        entry("xlFlushReceiveQueue", m_entry.flushReceiveQueue),
        entry("xlGetReceiveQueueLevel", m_entry.getReceiveQueueLevel),
        entry("xlActivateChannel", m_entry.activateChannel),
        entry("xlReceive", m_entry.receive),
        entry("xlGetEventString", m_entry.getEventString),
        entry("xlGetErrorString", m_entry.getErrorString),
        entry("xlGenerateSyncPulse", m_entry.generateSyncPulse),
        entry("xlPopupHwConfig", m_entry.popupHwConfig),
        entry("xlDeactivateChannel", m_entry.deactivateChannel),
        entry("xlClosePort", m_entry.closePort),
        entry("xlCanSetChannelOutput", m_entry.canSetChannelOutput),
        entry("xlCanSetChannelMode", m_entry.canSetChannelMode),
        entry("xlCanSetReceiveMode", m_entry.canSetReceiveMode),
        entry("xlCanSetChannelTransceiver", m_entry.canSetChannelTransceiver),
        entry("xlCanSetChannelParams", m_entry.canSetChannelParams),
        entry("xlCanSetChannelParamsC200", m_entry.canSetChannelParamsC200),
        entry("xlCanSetChannelBitrate", m_entry.canSetChannelBitrate),
        entry("xlCanSetChannelAcceptance", m_entry.canSetChannelAcceptance),
        entry("xlCanAddAcceptanceRange", m_entry.canAddAcceptanceRange),
        entry("xlCanRemoveAcceptanceRange", m_entry.canRemoveAcceptanceRange),
        entry("xlCanResetAcceptance", m_entry.canResetAcceptance),
        entry("xlCanRequestChipState", m_entry.canRequestChipState),
        entry("xlCanFlushTransmitQueue", m_entry.canFlushTransmitQueue),
        entry("xlCanTransmit", m_entry.canTransmit),
    };
    m_library.Load(libraryName, table, std::size(table));
}

// A handle that goes while others still share the state leaves the port open for them.
CDvxVectorHndlBase::~CDvxVectorHndlBase()
{
    // A port still open when the last handle that shares it goes is closed with its driver, so that
    // the library does not keep them.
    if (m_open.use_count() == 1 && CheckPort(false))
    {
        ClosePort();
    }
}

CDvxVectorHndl::~CDvxVectorHndl() = default;

// Only the port state is shared; bit rate and time-out stay with each handle. A port that this
// handle holds already is let go here without being closed, so sharing belongs before opening. A
// later OpenPort gives the opening handle a state of its own again.
void CDvxVectorHndlBase::ShareOpenPort(const CDvxVectorHndlBase& other)
{
    m_open = other.m_open;
}

// The library is checked before the port, so a missing library is the error reported when both
// fail. With setError false the last error stays as it was.
bool CDvxVectorHndlBase::CheckPort(bool setError)
{
    if (!IsLibraryLoaded())
    {
        if (setError)
        {
            SetLastError(kLibraryNotLoaded);
        }
        return false;
    }
    if (m_open->port == Xl::kInvalidPort)
    {
        if (setError)
        {
            SetLastError(kPortNotOpen);
        }
        return false;
    }
    return true;
}

// Appends one record per usable channel, not per adapter, and leaves earlier entries of the list
// alone. The driver is open only during the listing. True means that the configuration was read,
// even if no channel was added.
bool CDvxVectorHndlBase::GetDeviceInfos(CVectorDeviceInfoList& list)
{
    if (!IsLibraryLoaded())
    {
        SetLastError(kLibraryNotLoaded);
        return false;
    }
    if (m_entry.openDriver() != Xl::kSuccess)
    {
        return false;
    }
    std::vector<uint8_t> configuration(Xl::kDriverConfigSize);
    if (m_entry.getDriverConfig(configuration.data()) != Xl::kSuccess)
    {
        m_entry.closeDriver();
        return false;
    }
    // The limit keeps the loop within the channel table whatever count the driver reports.
    const size_t count = std::min<size_t>(Read<uint16_t>(configuration.data() + Xl::kChannelCountOffset), Xl::kMaxChannels);
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* channel = configuration.data() + Xl::kChannelsOffset + i * Xl::kChannelSize;
        // Virtual channels and channels without a transceiver text are left out, as neither leads
        // to a real bus.
        if (channel[Xl::kChannelHardwareTypeOffset] == Xl::kHardwareTypeVirtual ||
            ReadText(channel + Xl::kChannelTransceiverOffset, Xl::kChannelTransceiverSize).empty())
        {
            continue;
        }
        const CStdStr name = ReadText(channel, Xl::kChannelNameSize);
        auto record = std::make_unique<CVectorDeviceInfo>();
        // The prefix is for the record's name only. A channel "Ch 1" is listed as "Vector_Ch 1",
        // while the reported name stays "Ch 1", which OpenPort compares with the driver's own
        // text.
        record->SetName("Vector_" + name);
        record->SetReportedName(name);
        record->AddChannelName(CStdStr().Format("CAN%i", static_cast<int>(channel[Xl::kChannelHardwareIndexOffset])));
        list.push_back(std::move(record));
    }
    m_entry.closeDriver();
    return true;
}

// Only selects the channel and does not touch the library; whether the channel still exists shows
// in OpenPort. The name goes into the shared state, so handles sharing it see the same selection.
bool CDvxVectorHndlBase::OpenDevice(const CVectorDeviceInfo& record)
{
    m_open->channelName = record.GetReportedName();
    return !m_open->channelName.empty();
}

// Forgets the selection only; an open port stays open until ClosePort.
bool CDvxVectorHndlBase::CloseDevice()
{
    m_open->channelName.clear();
    return true;
}

// The port name is ignored, because the channel name from OpenDevice already identifies one
// channel. On success the driver stays open until ClosePort; each failure after opening it closes
// it again.
bool CDvxVectorHndlBase::OpenPort(const CStdStr&)
{
    if (!IsLibraryLoaded())
    {
        SetLastError(kLibraryNotLoaded);
        return false;
    }
    if (m_entry.openDriver() != Xl::kSuccess)
    {
        return false;
    }
    // A port of its own on the selected channel, also for a clone of the adapter's gateway.
    m_open = std::make_shared<SOpenPort>(SOpenPort{m_open->channelName});
    std::vector<uint8_t> configuration(Xl::kDriverConfigSize);
    const uint8_t* found = nullptr;
    if (m_entry.getDriverConfig(configuration.data()) == Xl::kSuccess)
    {
        const size_t count =
            std::min<size_t>(Read<uint32_t>(configuration.data() + Xl::kChannelCountOffset), Xl::kMaxChannels);
        for (size_t i = 0; i < count && found == nullptr; ++i)
        {
            const uint8_t* channel = configuration.data() + Xl::kChannelsOffset + i * Xl::kChannelSize;
            if (ReadText(channel, Xl::kChannelNameSize) == m_open->channelName)
            {
                found = channel;
            }
        }
    }
    if (found != nullptr)
    {
        const uint8_t hardwareType = found[Xl::kChannelHardwareTypeOffset];
        // The rate the channel is configured with replaces the stored one, and opening programs
        // none. Another rate needs SetPortSettings after this call.
        m_bitRate = Read<uint32_t>(found + Xl::kChannelBitrateOffset);
        if (hardwareType >= Xl::kHardwareTypeNoCheckFirst && hardwareType <= Xl::kHardwareTypeNoCheckLast)
        {
            m_open->checkOnReset = false;
        }
        m_open->channelMask = m_entry.getChannelMask(hardwareType, found[Xl::kChannelHardwareIndexOffset],
                                                     found[Xl::kChannelHardwareChannelOffset]);
        // In and out: the request names the channel, and the driver leaves the bits for which it
        // grants the right to change settings. SetPortSettings uses this mask for the bit rate.
        m_open->permissionMask = m_open->channelMask;
        if (m_entry.openPort(&m_open->port, kApplicationName, m_open->channelMask, &m_open->permissionMask,
                             Xl::kReceiveQueueSize, Xl::kInterfaceVersion, Xl::kBusTypeCan) == Xl::kSuccess)
        {
            if (m_entry.activateChannel(m_open->port, m_open->channelMask, Xl::kBusTypeCan, 0) == Xl::kSuccess)
            {
                return true;
            }
            m_entry.closePort(m_open->port);
        }
        // Also after a failed open, so that CheckPort does not take a leftover value for an open
        // port.
        m_open->port = Xl::kInvalidPort;
    }
    m_entry.closeDriver();
    return false;
}

// Closing a port that is not open answers false without setting an error; only a missing library
// sets one.
bool CDvxVectorHndlBase::ClosePort()
{
    if (!CheckPort(false))
    {
        if (!IsLibraryLoaded())
        {
            SetLastError(kLibraryNotLoaded);
        }
        return false;
    }
    // Every step runs, so that a failed deactivation does not leave the port or the driver open.
    const bool deactivated = m_entry.deactivateChannel(m_open->port, m_open->channelMask) == Xl::kSuccess;
    const bool portClosed = m_entry.closePort(m_open->port) == Xl::kSuccess;
    const bool driverClosed = m_entry.closeDriver() == Xl::kSuccess;
    // Marked closed even when a step failed, so handles sharing the state do not use or close it a
    // second time.
    m_open->port = Xl::kInvalidPort;
    return deactivated && portClosed && driverClosed;
}

bool CDvxVectorHndlBase::SetPortSettings(uint32_t bitRate, uint32_t timeout)
{
    if (!IsLibraryLoaded())
    {
        SetLastError(kLibraryNotLoaded);
        return false;
    }
    // Both values are kept even when the rate is refused below.
    m_bitRate = bitRate;
    m_timeout = timeout;
    if (std::find(std::begin(kAcceptedRates), std::end(kAcceptedRates), bitRate) == std::end(kAcceptedRates))
    {
        return false;
    }
    // The rate is changed while the channel is off the bus; each step runs only when the one
    // before it succeeded.
    return m_entry.deactivateChannel(m_open->port, m_open->channelMask) == Xl::kSuccess &&
           m_entry.canSetChannelBitrate(m_open->port, m_open->permissionMask, bitRate) == Xl::kSuccess &&
           m_entry.activateChannel(m_open->port, m_open->channelMask, Xl::kBusTypeCan, 0) == Xl::kSuccess;
}

// Takes the channel off the bus and on again with its settings unchanged.
bool CDvxVectorHndlBase::Reactivate()
{
    return m_entry.deactivateChannel(m_open->port, m_open->channelMask) == Xl::kSuccess &&
           m_entry.activateChannel(m_open->port, m_open->channelMask, Xl::kBusTypeCan, 0) == Xl::kSuccess;
}

// The request only asks; the answer comes later as an event in the receive queue. Messages met
// while waiting for it are lost, so this is no call for the middle of a reception. No answer in
// time counts as failure.
bool CDvxVectorHndlBase::CheckController()
{
    if (!IsLibraryLoaded())
    {
        SetLastError(kLibraryNotLoaded);
        return false;
    }
    if (m_open->port == Xl::kInvalidPort ||
        m_entry.canRequestChipState(m_open->port, m_open->channelMask) != Xl::kSuccess)
    {
        return false;
    }
    // A bus state is read from one byte, 0 to 255, so -1 can only mean that no answer came.
    int busState = -1;
    ReceiveWithinTimeout(kChipStateWait, [&](uint32_t left) {
        uint8_t event[Xl::kEventSize] = {};
        if (!ReceiveEvent(event, Waited(kChipStateWait, left)) || event[0] != Xl::kTagChipState)
        {
            return false;
        }
        busState = event[Xl::kEventBusStateOffset];
        return true;
    });
    if (busState < 0)
    {
        return false;
    }
    // States 1 and 2 restart the channel and the restart decides the result; every other state
    // passes as it is.
    return (busState != 1 && busState != 2) || Reactivate();
}

bool CDvxVectorHndlBase::ResetPort()
{
    if (!CheckPort(true))
    {
        return false;
    }
    // The result is ignored: the reset succeeds or fails with the flush alone. The check runs
    // first, so that what arrives during it is flushed too. OpenPort turns it off for a range of
    // hardware types.
    if (m_open->checkOnReset)
    {
        CheckController();
    }
    if (m_entry.flushReceiveQueue(m_open->port) != Xl::kSuccess)
    {
        SetLastError(kResetFailed);
        return false;
    }
    return true;
}

bool CDvxVectorHndlBase::TransmitFrame(uint32_t identifier, bool remote, uint8_t dlc, const uint8_t* data,
                                       uint32_t byteCount)
{
    if (!CheckPort(true))
    {
        return false;
    }
    // A data frame that announces bytes needs them; a remote frame or an empty one may come
    // without data.
    if (data == nullptr && !remote && dlc != 0)
    {
        SetLastError(kTransmitFailed);
        return false;
    }
    uint8_t event[Xl::kEventSize] = {};
    event[0] = Xl::kTagTransmitMessage;
    const uint16_t flags = remote ? Xl::kFlagRemoteFrame : 0;
    // The smallest limit wins, so the copy never reads past the caller's bytes or writes past the
    // 8 of a frame: a DLC of 8 with 3 bytes is sent as DLC 3. A remote frame without data keeps
    // its requested DLC, up to 8, and carries no bytes.
    const uint32_t length = data == nullptr ? std::min<uint32_t>(dlc, 8) : std::min<uint32_t>({byteCount, dlc, 8});
    const uint16_t sentDlc = static_cast<uint16_t>(length);
    std::memcpy(event + Xl::kEventIdentifierOffset, &identifier, sizeof(identifier));
    std::memcpy(event + Xl::kEventFlagsOffset, &flags, sizeof(flags));
    std::memcpy(event + Xl::kEventDlcOffset, &sentDlc, sizeof(sentDlc));
    if (!remote && data != nullptr)
    {
        std::memcpy(event + Xl::kEventDataOffset, data, length);
    }
    // In and out for the driver: the number of events in the buffer.
    uint32_t count = 1;
    if (m_entry.canTransmit(m_open->port, m_open->channelMask, &count, event) != Xl::kSuccess)
    {
        SetLastError(kTransmitFailed);
        return false;
    }
    return true;
}

// Takes one event of whatever kind; the caller checks the tag. Only a call that got nothing
// pauses, so a filled queue is emptied at full speed. Any driver failure is treated like an empty
// queue.
bool CDvxVectorHndlBase::ReceiveEvent(uint8_t* event, uint32_t waited)
{
    uint32_t count = 1;
    if (m_entry.receive(m_open->port, &count, event) == Xl::kSuccess)
    {
        return true;
    }
    CDvxClock::Sleep(waited < kQuietBusAfterMilliseconds ? kEmptyQueuePauseMilliseconds : kQuietBusPauseMilliseconds);
    return false;
}

// Without a wanted identifier the first 11-bit frame is taken. Frames that do not match are
// removed from the queue and are gone for later receives. The outputs are written only on success.
bool CDvxVectorHndlBase::ReadMessage(uint32_t timeout, const uint32_t* wantedIdentifier, bool wantedRemote,
                                     uint32_t* identifier, bool* remote, uint8_t* dlc, std::vector<uint8_t>* data)
{
    // An unfiltered receive without an open port sets the error; a filtered one only fails.
    if (!CheckPort(wantedIdentifier == nullptr) || identifier == nullptr || remote == nullptr || dlc == nullptr ||
        data == nullptr)
    {
        return false;
    }
    return ReceiveWithinTimeout(timeout, [&](uint32_t left) {
        uint8_t event[Xl::kEventSize] = {};
        if (!ReceiveEvent(event, Waited(timeout, left)) || event[0] != Xl::kTagReceiveMessage)
        {
            return false;
        }
        // The handle has 11-bit identifiers: a frame with 29 bits is another frame, not the one of
        // its low 11 bits.
        const uint32_t wireIdentifier = Read<uint32_t>(event + Xl::kEventIdentifierOffset);
        if ((wireIdentifier & Xl::kExtendedIdentifier) != 0)
        {
            return false;
        }
        const uint32_t receivedIdentifier = wireIdentifier & 0x7FF;
        const bool receivedRemote = (Read<uint16_t>(event + Xl::kEventFlagsOffset) & Xl::kFlagRemoteFrame) != 0;
        // The kind of frame must match as well: a remote frame 0x123 does not answer a wait for
        // data frame 0x123.
        if (wantedIdentifier != nullptr && (receivedIdentifier != *wantedIdentifier || receivedRemote != wantedRemote))
        {
            return false;
        }
        *identifier = receivedIdentifier;
        *remote = receivedRemote;
        *dlc = static_cast<uint8_t>(std::min<uint16_t>(Read<uint16_t>(event + Xl::kEventDlcOffset), 8));
        // A remote frame reports its DLC but yields empty data. The DLC was limited to 8 before,
        // which keeps this range inside the event's data bytes.
        data->assign(event + Xl::kEventDataOffset, event + Xl::kEventDataOffset + (receivedRemote ? 0 : *dlc));
        return true;
    });
}
