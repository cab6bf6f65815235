/*
 * Lists NI-CAN cards and sends and receives CAN frames through entry points looked up at run time.
 * The constructor fills the table, and the public operations go through CheckLibrary before they
 * call into it. OpenPort configures an interface by name with the stored bit rate and opens it;
 * the object it gets lives in m_open, which ShareOpenPort lets several handles hold together.
 * Resetting, sending, receiving and closing all work on that object, and 0 in it means that
 * nothing is open. Frames cross the library boundary as raw byte buffers with fixed offsets.
 */
#include "drivers/handles/DvxNiCanHndl.h"

#include "drivers/handles/CanReceiveTiming.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace
{
// The attribute size told to the library; it must match the uint32_t variables whose addresses are
// passed with it.
constexpr uint32_t kValueSize = 4;
// A drain reads up to 50 frames a call, for at most 100 ms.
constexpr uint32_t kDrainBufferSize = 50 * NiCan::kReceiveFrameSize;
constexpr auto kDrainTime = std::chrono::milliseconds(100);

// One attribute with its value for OpenPort and its value for the transceiver probe. Entries from
// kProbeAttributeCount on never have their probeValue read.
struct SConfiguration
{
    uint32_t attribute;
    uint32_t portValue;
    uint32_t probeValue;
};

// What a port is configured with (the bit rate is the stored one) and, of the first eight, what the
// transceiver probe configures.
constexpr SConfiguration kConfiguration[] = {
    {NiCan::kAttributeBaudRate, 0, 125000},
    {NiCan::kAttributeStartOnOpen, 1, 1},
    {NiCan::kAttributeReadQueueLength, 20, 10},
    {NiCan::kAttributeWriteQueueLength, 20, 10},
    {NiCan::kAttributeStandardComparator, 0, 0},
    {NiCan::kAttributeStandardMask, 0, 0},
    {NiCan::kAttributeExtendedComparator, 0, 0},
    {NiCan::kAttributeExtendedMask, 0, 0},
    {NiCan::kAttributeListenOnly, 0, 0},
    {NiCan::kAttributeRtrBehaviour, 0, 0},
};
// Counts from the start of kConfiguration, so the order of the table matters: the listen-only and
// remote-frame entries at its end stay out of the probe.
constexpr uint32_t kProbeAttributeCount = 8;

const char* FormFactorText(uint32_t formFactor)
{
    static const char* const kTexts[] = {"PCI-CAN", "PXI-CAN", "PCMCIA-CAN", "AT-CAN"};
    // The form factor is the index: 1 gives "PXI-CAN", while 4 and above fall back to "CAN".
    return formFactor < std::size(kTexts) ? kTexts[formFactor] : "CAN";
}

CStdStr InterfaceName(uint32_t number)
{
    // Large enough for any number: "CAN4294967295" takes 13 characters and the terminator.
    char name[16];
    std::snprintf(name, sizeof(name), "CAN%u", number);
    return name;
}

// Only a status below kSuccess is a failure; a warning, which lies above it, passes. Callers that
// cannot accept a warning compare with kSuccess themselves.
bool Failed(NiCan::Status status)
{
    return status < NiCan::kSuccess;
}
}

CDvxNiCanHndlBase::CDvxNiCanHndlBase(const char* libraryName)
{
    auto entry = [](const char* name, auto& address) {
        // Each entry is required, so if one name is missing Load clears the whole table and no
        // partly filled one remains. The addresses point into m_entry of this very object.
        return CDvxLibrary::SEntryPoint{name, reinterpret_cast<void**>(&address), true};
    };
    const CDvxLibrary::SEntryPoint table[] = {
        entry("ncAction", m_entry.action),
        entry("ncGetHardwareInfo", m_entry.getHardwareInfo),
        entry("ncConfig", m_entry.config),
        entry("ncOpenObject", m_entry.openObject),
        entry("ncCloseObject", m_entry.closeObject),
        entry("ncGetAttribute", m_entry.getAttribute),
        entry("ncSetAttribute", m_entry.setAttribute),
        entry("ncRead", m_entry.read),
        entry("ncReadMult", m_entry.readMult),
        entry("ncWrite", m_entry.write),
        entry("ncWriteMult", m_entry.writeMult),
        entry("ncWaitForState", m_entry.waitForState),
        entry("ncStatusToString", m_entry.statusToString),
    };
    m_library.Load(libraryName, table, std::size(table));
}

CDvxNiCanHndlBase::~CDvxNiCanHndlBase()
{
    // An object still open when the last handle that shares it goes is closed, so that the library
    // does not keep the interface.
    if (m_open.use_count() == 1 && m_open->object != 0)
    {
        // The body runs before the members are destroyed, so the entry points are still set. Being
        // called from a destructor, this is the ClosePort of this class, not an override.
        ClosePort();
    }
}

CDvxNiCanHndl::~CDvxNiCanHndl() = default;

void CDvxNiCanHndlBase::ShareOpenPort(const CDvxNiCanHndlBase& other)
{
    // Shares the holder and not just the object number, so a close through one handle is seen by
    // the others. OpenPort makes a new holder, so sharing has to be repeated after each open.
    m_open = other.m_open;
}

// The value may be used only when the answer is true. Cards and ports count from 1, and the caller
// must have checked the library, since the entry point is null without it.
bool CDvxNiCanHndlBase::ReadHardwareInfo(uint32_t card, uint32_t port, uint32_t attribute, uint32_t& value)
{
    return !Failed(m_entry.getHardwareInfo(card, port, attribute, kValueSize, &value));
}

// Opens the card's first port for a moment and tries to set the transceiver. False also covers a
// port that could not be configured or opened, so it does not prove that the transceiver is fixed.
bool CDvxNiCanHndlBase::ProbeSelectableTransceiver(uint32_t card)
{
    uint32_t number = 0;
    if (!ReadHardwareInfo(card, 1, NiCan::kHardwareInterfaceNumber, number))
    {
        return false;
    }
    uint32_t attributes[kProbeAttributeCount];
    uint32_t values[kProbeAttributeCount];
    for (uint32_t i = 0; i < kProbeAttributeCount; ++i)
    {
        attributes[i] = kConfiguration[i].attribute;
        values[i] = kConfiguration[i].probeValue;
    }
    const CStdStr name = InterfaceName(number);
    NiCan::Object object = 0;
    // A warning from config ends the probe, whereas OpenPort goes on with one. Both early exits
    // happen before an object is open, so there is nothing to close.
    if (m_entry.config(name.c_str(), kProbeAttributeCount, attributes, values) != NiCan::kSuccess ||
        Failed(m_entry.openObject(name.c_str(), &object)))
    {
        return false;
    }
    // Only a card whose transceiver software can choose takes the attribute; the object is
    // closed either way.
    const uint32_t transceiver = 0;
    const bool selectable =
        !Failed(m_entry.setAttribute(object, NiCan::kHardwareTransceiver, kValueSize, &transceiver));
    m_entry.closeObject(object);
    return selectable;
}

bool CDvxNiCanHndlBase::GetDeviceInfos(CNiDeviceInfoList& list)
{
    if (!CheckLibrary())
    {
        return false;
    }
    uint32_t cards = 0;
    if (!ReadHardwareInfo(1, 1, NiCan::kHardwareCardCount, cards))
    {
        return false;
    }
    // Stays false when no card could be listed, so the call fails for zero cards as well as for
    // cards that were all skipped. Records are appended; what the list held before stays.
    bool listed = false;
    for (uint32_t card = 1; card <= cards; ++card)
    {
        uint32_t formFactor = 0;
        uint32_t ports = 0;
        uint32_t transceiverType = 0;
        if (!ReadHardwareInfo(card, 1, NiCan::kHardwareFormFactor, formFactor) ||
            !ReadHardwareInfo(card, 1, NiCan::kHardwarePortCount, ports) ||
            !ReadHardwareInfo(card, 1, NiCan::kHardwareTransceiver, transceiverType) ||
            transceiverType == NiCan::kTransceiverUnusable)
        {
            // One card that cannot be read or used does not end the search for the others.
            continue;
        }
        CStdStr transceiver = transceiverType == NiCan::kTransceiverLowSpeed    ? "LS"
                              : transceiverType == NiCan::kTransceiverSingleWire ? "SW"
                                                                                 : "";
        // A selectable transceiver takes precedence over the type just read: a card reported as
        // "LS" becomes "XS" when the probe succeeds.
        if (ProbeSelectableTransceiver(card))
        {
            transceiver = "XS";
        }
        auto record = std::make_unique<CNiCanDeviceInfo>();
        record->SetInfo("NI_" + CStdStr(FormFactorText(formFactor)), FormFactorText(formFactor), transceiver);
        for (uint32_t port = 1; port <= ports; ++port)
        {
            uint32_t number = 0;
            // The channel name comes from the interface number and not from the port's position:
            // port 1 with number 2 becomes "CAN2". A port without a readable number is left out,
            // but the card is still listed.
            if (ReadHardwareInfo(card, port, NiCan::kHardwareInterfaceNumber, number))
            {
                record->AddChannelName(InterfaceName(number));
            }
        }
        list.push_back(std::move(record));
        listed = true;
    }
    return listed;
}

bool CDvxNiCanHndlBase::OpenPort(const CStdStr& portName)
{
    if (!CheckLibrary())
    {
        return false;
    }
    uint32_t attributes[std::size(kConfiguration)];
    uint32_t values[std::size(kConfiguration)];
    for (size_t i = 0; i < std::size(kConfiguration); ++i)
    {
        attributes[i] = kConfiguration[i].attribute;
        // The 0 that the table holds for the bit rate is never passed on; the rate last given to
        // SetPortSettings replaces it.
        values[i] = kConfiguration[i].attribute == NiCan::kAttributeBaudRate ? m_bitRate : kConfiguration[i].portValue;
    }
    // A new holder leaves the handles that share the former one with their own object. It starts
    // without an object and receives one only from openObject below.
    m_open = std::make_shared<SOpenObject>();
    return !Failed(m_entry.config(portName.c_str(), static_cast<uint32_t>(std::size(kConfiguration)), attributes,
                                  values)) &&
           !Failed(m_entry.openObject(portName.c_str(), &m_open->object));
}

bool CDvxNiCanHndlBase::ClosePort()
{
    if (!CheckLibrary())
    {
        return false;
    }
    if (m_open->object == 0)
    {
        SetLastError(kPortNotOpen);
        return false;
    }
    if (Failed(m_entry.closeObject(m_open->object)))
    {
        // The object number is kept after a refusal, so a later call can try the close again.
        return false;
    }
    m_open->object = 0;
    return true;
}

bool CDvxNiCanHndlBase::ResetPort()
{
    if (!CheckLibrary())
    {
        return false;
    }
    const NiCan::Object object = m_open->object;
    uint32_t state = 0;
    // The object is stopped and started only when its state asks for it; an unreadable state is
    // passed over and the drain still runs.
    if (!Failed(m_entry.getAttribute(object, NiCan::kAttributeState, kValueSize, &state)) &&
        (state & NiCan::kStateNeedsRestart) != 0)
    {
        m_entry.action(object, NiCan::kActionStop, 0);
        m_entry.action(object, NiCan::kActionStart, 0);
    }
    const auto start = std::chrono::steady_clock::now();
    // On the stack: the port is reset before every request.
    uint8_t frames[kDrainBufferSize];
    for (;;)
    {
        uint32_t read = 0;
        if (Failed(m_entry.readMult(object, kDrainBufferSize, frames, &read)))
        {
            return false;
        }
        // Less than one whole frame means that the queue is empty, which is the only successful
        // end. The clock is looked at after this test, so a queue emptied late still counts as
        // drained.
        if (read < NiCan::kReceiveFrameSize)
        {
            return true;
        }
        if (std::chrono::steady_clock::now() - start >= kDrainTime)
        {
            // On a busy bus frames can arrive as fast as they are read; without this limit the
            // loop might not end.
            return false;
        }
    }
}

bool CDvxNiCanHndlBase::SetPortSettings(uint32_t bitRate, uint32_t timeout)
{
    if (!CheckLibrary())
    {
        return false;
    }
    // Stored before the port is touched, so the next OpenPort uses this rate even when the calls
    // below fail.
    m_bitRate = bitRate;
    m_timeout = timeout;
    const NiCan::Object object = m_open->object;
    // The rate is changed while the object is stopped, between the stop and the start.
    return !Failed(m_entry.action(object, NiCan::kActionStop, 0)) &&
           !Failed(m_entry.setAttribute(object, NiCan::kAttributeBaudRate, sizeof(bitRate), &bitRate)) &&
           !Failed(m_entry.action(object, NiCan::kActionStart, 0));
}

bool CDvxNiCanHndlBase::TransmitFrame(bool extended, uint32_t identifier, bool remote, uint8_t dlc,
                                      const uint8_t* data, uint32_t byteCount)
{
    if (!CheckLibrary())
    {
        return false;
    }
    SetLastError(kNoError);
    // A data frame that announces bytes needs a buffer; a remote frame or a length of 0 does not.
    if (data == nullptr && !remote && dlc != 0)
    {
        SetLastError(kTransmitFailed);
        return false;
    }
    uint8_t frame[NiCan::kTransmitFrameSize] = {};
    const uint32_t wireIdentifier = WireIdentifier(extended, identifier);
    // A remote frame carries its data length code and no data.
    const uint32_t length =
        remote || data == nullptr ? std::min<uint32_t>(dlc, 8) : std::min<uint32_t>({byteCount, dlc, 8});
    std::memcpy(frame, &wireIdentifier, sizeof(wireIdentifier));
    frame[NiCan::kTransmitRemoteOffset] = remote ? 1 : 0;
    frame[NiCan::kTransmitLengthOffset] = static_cast<uint8_t>(length);
    if (!remote && data != nullptr)
    {
        std::memcpy(frame + NiCan::kTransmitDataOffset, data, length);
    }
    // Stricter than Failed: a warning counts as a failed transmission too.
    if (m_entry.write(m_open->object, sizeof(frame), frame) != NiCan::kSuccess)
    {
        SetLastError(kTransmitFailed);
        return false;
    }
    return true;
}

bool CDvxNiCanHndlBase::ReadMessage(const uint32_t* wantedIdentifier, bool extended, bool wantedRemote,
                                    uint32_t timeout, uint32_t* identifier, bool* remote, uint8_t* dlc,
                                    std::vector<uint8_t>* data)
{
    if (!CheckLibrary() || identifier == nullptr || remote == nullptr || dlc == nullptr || data == nullptr)
    {
        return false;
    }
    SetLastError(kNoError);
    const NiCan::Object object = m_open->object;
    // The function answers false both when nothing came and when an unwanted frame was read, and
    // that frame is then gone from the queue. The caller's results are written only for a wanted
    // frame.
    return ReceiveWithinTimeout(timeout, [&](uint32_t left) {
        uint32_t state = 0;
        uint8_t frame[NiCan::kReceiveFrameSize] = {};
        // The state is tested beside the status, so that read is called only when a frame is
        // reported as available.
        if (Failed(m_entry.waitForState(object, NiCan::kStateReadAvailable, left, &state)) ||
            (state & NiCan::kStateReadAvailable) == 0 || Failed(m_entry.read(object, sizeof(frame), frame)))
        {
            return false;
        }
        uint32_t wireIdentifier = 0;
        std::memcpy(&wireIdentifier, frame + NiCan::kReceiveIdentifierOffset, sizeof(wireIdentifier));
        const bool receivedRemote = frame[NiCan::kReceiveTypeOffset] != 0;
        if (!IsWantedFrame(wantedIdentifier, extended, wantedRemote, wireIdentifier, receivedRemote))
        {
            return false;
        }
        // The frame's own bit 29 tells its identifier's width, so that a standard receive does not
        // cut an extended identifier down to 11 bits.
        *identifier = FrameIdentifier(wireIdentifier);
        *remote = receivedRemote;
        *dlc = std::min<uint8_t>(frame[NiCan::kReceiveLengthOffset], 8);
        // A remote frame gives empty data but keeps its length code: with a code of 4, *dlc is 4
        // and no byte is copied. The limit of 8 above keeps the range inside the data field.
        data->assign(frame + NiCan::kReceiveDataOffset,
                     frame + NiCan::kReceiveDataOffset + (receivedRemote ? 0 : *dlc));
        return true;
    });
}
