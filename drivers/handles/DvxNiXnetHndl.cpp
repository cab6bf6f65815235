/*
 * Drives CAN interfaces through function pointers that the constructor loads from the vendor
 * library. A port is a pair of sessions, one receiving and one transmitting, whose references sit
 * in a shared SStreams object where 0 means not open. OpenPort creates the pair and programs a
 * stored bit rate, TransmitFrame and ReadMessage convert between caller values and raw frame
 * records, and ClosePort clears both sessions. The public operations check the library before they
 * use an entry point, as the pointers stay null until it is loaded.
 */
#include "drivers/handles/DvxNiXnetHndl.h"

#include "drivers/handles/CanPortSettings.h"
#include "drivers/handles/CanReceiveTiming.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
// Sessions are created against the in-memory database, so raw frame streaming needs no database
// file.
constexpr const char* kDatabase = ":memory:";
// Must equal the size of NiXnet::Ref, because ReadReferences copies the raw property bytes
// straight over an array of them.
constexpr uint32_t kReferenceSize = 4;
constexpr uint32_t kStateSize = 4;

// "NI_" and the device text, with a leading "NI" word taken off.
CStdStr RecordName(const CStdStr& text)
{
    // "NI ABC-1" becomes "NI_ABC-1" rather than "NI_NI ABC-1". A text that begins with "NI" but
    // has no blank is kept whole after the prefix.
    if (text.compare(0, 2, "NI") == 0)
    {
        const size_t blank = text.find(' ');
        if (blank != CStdStr::npos)
        {
            return "NI_" + CStdStr(text.substr(blank + 1));
        }
    }
    return "NI_" + text;
}
}

CDvxNiXnetHndlBase::CDvxNiXnetHndlBase(const char* libraryName)
{
    // Pairs an exported name with the m_entry member that receives its address; the cast lets one
    // table hold pointers of different function types.
    auto entry = [](const char* name, auto& address) {
        return CDvxLibrary::SEntryPoint{name, reinterpret_cast<void**>(&address), true};
    };
    const CDvxLibrary::SEntryPoint table[] = {
        entry("nxSystemOpen", m_entry.systemOpen),
        entry("nxSystemClose", m_entry.systemClose),
        entry("nxCreateSession", m_entry.createSession),
        entry("nxClear", m_entry.clear),
        entry("nxStart", m_entry.start),
        entry("nxStop", m_entry.stop),
        entry("nxGetPropertySize", m_entry.getPropertySize),
        entry("nxGetProperty", m_entry.getProperty),
        entry("nxSetProperty", m_entry.setProperty),
        entry("nxGetSubPropertySize", m_entry.getSubPropertySize),
        entry("nxGetSubProperty", m_entry.getSubProperty),
        entry("nxSetSubProperty", m_entry.setSubProperty),
        entry("nxReadFrame", m_entry.readFrame),
        entry("nxWriteFrame", m_entry.writeFrame),
        entry("nxWait", m_entry.wait),
        entry("nxFlush", m_entry.flush),
        entry("nxReadState", m_entry.readState),
        entry("nxStatusToString", m_entry.statusToString),
    };
    // A failed load is not reported here; it shows when an operation calls CheckLibrary.
    m_library.Load(libraryName, table, std::size(table));
}

CDvxNiXnetHndlBase::~CDvxNiXnetHndlBase()
{
    // Streams still open when the last handle that shares them goes are cleared, so that the library
    // does not keep them.
    if (m_streams.use_count() == 1 && (m_streams->receive != 0 || m_streams->transmit != 0))
    {
        ClosePort();
    }
}

CDvxNiXnetHndl::~CDvxNiXnetHndl() = default;

void CDvxNiXnetHndlBase::ShareOpenPort(const CDvxNiXnetHndlBase& other)
{
    // Both handles now point to one SStreams, so a ClosePort through either is seen by both. A
    // later OpenPort gives the handle that calls it a new object and ends the sharing for that
    // handle.
    m_streams = other.m_streams;
}

bool CDvxNiXnetHndlBase::ReadReferences(NiXnet::Ref reference, uint32_t property,
                                        std::vector<NiXnet::Ref>& references)
{
    uint32_t size = 0;
    // The size comes from the library, so it is bounded before it decides how much memory is
    // allocated.
    if (m_entry.getPropertySize(reference, property, &size) != NiXnet::kSuccess ||
        size > NiXnet::kMaxReferences * kReferenceSize)
    {
        return false;
    }
    // A size of 12 bytes gives three references; an incomplete one at the end would be dropped, as
    // the copy below uses the rounded count.
    references.assign(size / kReferenceSize, 0);
    std::vector<uint8_t> bytes(size);
    if (m_entry.getProperty(reference, property, size, bytes.data()) != NiXnet::kSuccess)
    {
        return false;
    }
    std::memcpy(references.data(), bytes.data(), references.size() * kReferenceSize);
    return true;
}

bool CDvxNiXnetHndlBase::ReadText(NiXnet::Ref reference, uint32_t property, CStdStr& text)
{
    uint32_t size = 0;
    if (m_entry.getPropertySize(reference, property, &size) != NiXnet::kSuccess || size == 0)
    {
        return false;
    }
    // The extra zero byte ends the text even when the library fills all the bytes it announced
    // without a terminator.
    std::vector<char> bytes(size + 1, '\0');
    if (m_entry.getProperty(reference, property, size, bytes.data()) != NiXnet::kSuccess)
    {
        return false;
    }
    text = CStdStr(bytes.data());
    return true;
}

bool CDvxNiXnetHndlBase::GetDeviceInfos(CNiDeviceInfoList& list)
{
    if (!CheckLibrary())
    {
        return false;
    }
    NiXnet::Ref system = 0;
    if (m_entry.systemOpen(&system) != NiXnet::kSuccess)
    {
        return false;
    }
    std::vector<NiXnet::Ref> devices;
    // Stays false when no device has a readable name, so an empty listing counts as a failure.
    bool result = false;
    if (ReadReferences(system, NiXnet::kPropertySystemDevices, devices))
    {
        for (const NiXnet::Ref device : devices)
        {
            CStdStr text;
            if (!ReadText(device, NiXnet::kPropertyDeviceName, text))
            {
                // A device without a readable name gets no record, and the listing goes on with
                // the next one.
                continue;
            }
            auto record = std::make_unique<CNiXnetDeviceInfo>();
            record->SetInfo(RecordName(text), CStdStr(), CStdStr());
            std::vector<NiXnet::Ref> interfaces;
            // The interfaces are asked of the system, not of the device, so with two devices and
            // the interfaces CAN1 and CAN2 both records carry both names.
            result = ReadReferences(system, NiXnet::kPropertySystemInterfaces, interfaces);
            for (const NiXnet::Ref interfaceReference : interfaces)
            {
                CStdStr name;
                if (ReadText(interfaceReference, NiXnet::kPropertyInterfaceName, name))
                {
                    record->AddChannelName(name);
                }
                else
                {
                    // The record is still listed with the names that could be read.
                    result = false;
                }
            }
            list.push_back(std::move(record));
        }
    }
    // Reached on every path after a successful systemOpen, so the system reference is not left
    // open.
    m_entry.systemClose(system);
    return result;
}

bool CDvxNiXnetHndlBase::OpenPort(const CStdStr& portName)
{
    if (!CheckLibrary() || portName.size() > NiXnet::kMaxInterfaceName)
    {
        return false;
    }
    // A new object instead of a reset of the old one: handles that share the earlier port keep
    // their references.
    m_streams = std::make_shared<SStreams>();
    // The transmit session is only tried once the receive session exists, and each call writes its
    // reference straight into the shared object.
    if (m_entry.createSession(kDatabase, "", nullptr, portName.c_str(), NiXnet::kModeFrameInStream,
                              &m_streams->receive) != NiXnet::kSuccess ||
        m_entry.createSession(kDatabase, "", "", portName.c_str(), NiXnet::kModeFrameOutStream,
                              &m_streams->transmit) != NiXnet::kSuccess)
    {
        return false;
    }
    // A rate set before the port was open is programmed into both streams now: the interface does
    // not run at the driver's rate. Streams that refuse it are cleared again.
    if (m_bitRate != 0 && !ApplyBitRate(m_bitRate))
    {
        for (NiXnet::Ref* stream : {&m_streams->receive, &m_streams->transmit})
        {
            m_entry.clear(*stream);
            *stream = 0;
        }
        return false;
    }
    return true;
}

bool CDvxNiXnetHndlBase::RecoverStreams()
{
    if (!CheckLibrary())
    {
        return false;
    }
    // A stream that is not open or whose state cannot be read is skipped and does not make the
    // call fail.
    for (const NiXnet::Ref stream : {m_streams->receive, m_streams->transmit})
    {
        uint32_t value = 0;
        NiXnet::Status fault = 0;
        if (stream == 0 ||
            m_entry.readState(stream, NiXnet::kStateCommunication, kStateSize, &value, &fault) != NiXnet::kSuccess)
        {
            continue;
        }
        // The low bit is tested first, so 3 only flushes, 2 only starts, 4 takes the full flush,
        // stop, start and flush, and 0 leaves the stream alone.
        if ((value & 0x01) != 0)
        {
            m_entry.flush(stream);
        }
        else if ((value & 0x02) != 0)
        {
            m_entry.start(stream, 0);
        }
        else if (value != 0)
        {
            m_entry.flush(stream);
            m_entry.stop(stream, 0);
            m_entry.start(stream, 0);
            m_entry.flush(stream);
        }
    }
    return true;
}

bool CDvxNiXnetHndlBase::ClosePort()
{
    // Recovery runs while the references are still valid; after the loop below they are 0.
    if (!RecoverStreams())
    {
        return false;
    }
    bool result = true;
    for (NiXnet::Ref* stream : {&m_streams->receive, &m_streams->transmit})
    {
        if (*stream == 0)
        {
            // One missing stream makes the answer false, but the other is still cleared. A second
            // ClosePort therefore fails with this error.
            SetLastError(kPortNotOpen);
            result = false;
            continue;
        }
        // The reference is set to 0 even when clearing fails, so it is not used again and the port
        // counts as closed.
        if (m_entry.clear(*stream) != NiXnet::kSuccess)
        {
            result = false;
        }
        *stream = 0;
    }
    return result;
}

bool CDvxNiXnetHndlBase::ResetPort()
{
    if (!CheckLibrary())
    {
        return false;
    }
    if (!RecoverStreams())
    {
        SetLastError(kResetFailed);
        return false;
    }
    return true;
}

bool CDvxNiXnetHndlBase::SetPortSettings(uint32_t bitRate, uint32_t timeout)
{
    if (!CheckLibrary())
    {
        return false;
    }
    // Both references must be set for the port to count as open, since ApplyBitRate works on the
    // two without checking them.
    return StoreOrApplyPortSettings(m_streams->receive != 0 && m_streams->transmit != 0, bitRate, timeout, m_bitRate,
                                    m_timeout, [this](uint32_t rate) { return ApplyBitRate(rate); });
}

bool CDvxNiXnetHndlBase::ApplyBitRate(uint32_t bitRate)
{
    // Needs both streams open. Both are stopped before either takes the rate, so it is not changed
    // under a running stream; the first refusal ends the sequence.
    if (m_entry.stop(m_streams->receive, 0) != NiXnet::kSuccess ||
        m_entry.stop(m_streams->transmit, 0) != NiXnet::kSuccess ||
        m_entry.setProperty(m_streams->receive, NiXnet::kPropertyBaudRate, sizeof(bitRate), &bitRate) !=
            NiXnet::kSuccess ||
        m_entry.setProperty(m_streams->transmit, NiXnet::kPropertyBaudRate, sizeof(bitRate), &bitRate) !=
            NiXnet::kSuccess)
    {
        return false;
    }
    if (m_entry.start(m_streams->receive, 0) == NiXnet::kSuccess)
    {
        m_entry.start(m_streams->transmit, 0);
    }
    return true;
}

bool CDvxNiXnetHndlBase::TransmitFrame(bool extended, uint32_t identifier, bool remote, uint8_t dlc,
                                       const uint8_t* data, uint32_t byteCount)
{
    if (!CheckLibrary())
    {
        return false;
    }
    if (m_streams->transmit == 0)
    {
        SetLastError(kPortNotOpen);
        return false;
    }
    SetLastError(kNoError);
    // A null pointer is accepted for a remote frame, which carries no payload, and for a data
    // frame of length 0.
    if (data == nullptr && !remote && dlc != 0)
    {
        SetLastError(kTransmitFailed);
        return false;
    }
    // The frame has the data length code asked for (at most 8); the payload holds the caller's
    // bytes up to it, zeros after them.
    uint8_t frame[NiXnet::kFrameSize] = {};
    const uint32_t wireIdentifier = WireIdentifier(extended, identifier);
    // With a code of 8 and 3 bytes given, the frame says 8 and carries the 3 bytes and five zeros;
    // a code of 12 is sent as 8.
    const uint32_t length = std::min<uint32_t>(dlc, 8);
    std::memcpy(frame + NiXnet::kFrameIdentifierOffset, &wireIdentifier, sizeof(wireIdentifier));
    frame[NiXnet::kFrameTypeOffset] = remote ? 1 : 0;
    frame[NiXnet::kFrameLengthOffset] = static_cast<uint8_t>(length);
    if (!remote && data != nullptr)
    {
        // The smaller of the two counts keeps the copy inside both the caller's buffer and the
        // eight payload bytes.
        std::memcpy(frame + NiXnet::kFramePayloadOffset, data, std::min(byteCount, length));
    }
    // The whole fixed-size record is written, however short the payload is.
    if (m_entry.writeFrame(m_streams->transmit, frame, sizeof(frame), NiXnet::kWriteTimeoutSeconds) !=
        NiXnet::kSuccess)
    {
        SetLastError(kTransmitFailed);
        return false;
    }
    return true;
}

bool CDvxNiXnetHndlBase::ReadMessage(const uint32_t* wantedIdentifier, bool extended, bool wantedRemote,
                                     uint32_t timeout, uint32_t* identifier, bool* remote, uint8_t* dlc,
                                     std::vector<uint8_t>* data)
{
    if (!CheckLibrary())
    {
        return false;
    }
    if (m_streams->receive == 0)
    {
        SetLastError(kPortNotOpen);
        return false;
    }
    if (identifier == nullptr || remote == nullptr || dlc == nullptr || data == nullptr)
    {
        return false;
    }
    SetLastError(kNoError);
    // The read itself does not wait (time-out 0.0); the waiting is left to ReceiveWithinTimeout.
    // The outputs are written only once a frame has passed every check, so a failed receive leaves
    // them as they were.
    return ReceiveWithinTimeout(timeout, [&](uint32_t) {
        uint8_t frame[NiXnet::kFrameSize] = {};
        uint32_t read = 0;
        // An incomplete record is treated like no frame, since its fields cannot be relied on.
        if (m_entry.readFrame(m_streams->receive, frame, sizeof(frame), 0.0, &read) != NiXnet::kSuccess ||
            read < NiXnet::kFrameSize)
        {
            return false;
        }
        uint32_t wireIdentifier = 0;
        std::memcpy(&wireIdentifier, frame + NiXnet::kFrameIdentifierOffset, sizeof(wireIdentifier));
        const bool receivedRemote = (frame[NiXnet::kFrameTypeOffset] & 0x01) != 0;
        // The frame has already left the stream by now, so one that does not match is lost to
        // later receives as well.
        if (!IsWantedFrame(wantedIdentifier, extended, wantedRemote, wireIdentifier, receivedRemote))
        {
            return false;
        }
        *identifier = FrameIdentifier(wireIdentifier);
        *remote = receivedRemote;
        *dlc = std::min<uint8_t>(frame[NiXnet::kFrameLengthOffset], 8);
        // The length was limited to 8 just above, which keeps this range inside the payload. A
        // remote frame reports its length code but leaves the data empty.
        data->assign(frame + NiXnet::kFramePayloadOffset,
                     frame + NiXnet::kFramePayloadOffset + (receivedRemote ? 0 : *dlc));
        return true;
    });
}
