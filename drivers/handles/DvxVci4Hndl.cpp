/*
 * Drives CAN interfaces through the VCI library, and serves as the base for another major version,
 * which overrides GetMajorVersion and CreateRecord. Listing enumerates the devices and then probes
 * their buses; OpenDevice finds a listed device again, and OpenPort opens a message channel and
 * then the controller on the same bus. Channel, controller and bus live in m_open and the device
 * in m_device, both shared between handles. A null handle in them means closed, and the methods
 * rely on that to decide what can still be used or released.
 */
#include "drivers/handles/DvxVci4Hndl.h"

#include "drivers/handles/CanReceiveTiming.h"
#include "drivers/handles/VciBitTiming.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
// Copies instead of casting the pointer, since a field inside a byte buffer need not be aligned
// for a 32-bit read. The bytes are taken in the host's order.
uint32_t ReadLittle32(const uint8_t* bytes)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// The log level of the handle of a major version.
const CLogMessageLevel& VciLevel(uint32_t majorVersion)
{
    // Both levels are built once, on the first call, and live until the program ends, so the
    // returned reference stays valid.
    static const CUserDefinedMessageLevel vci4("IxxatVci4Handling");
    static const CUserDefinedMessageLevel vci3("IxxatVci3Handling");
    return majorVersion == 3 ? vci3 : vci4;
}

// The text of a read's answer in its log line.
CStdStr ReadResultText(Vci::Result result)
{
    switch (result)
    {
    case Vci::kOk:
        return "VCI_OK";
    case Vci::kTimeout:
        return "VCI_E_TIMEOUT";
    case Vci::kReceiveQueueEmpty:
        return "VCI_E_RXQUEUE_EMPTY";
    default:
        // Any other result is shown as its number, with eight hexadecimal digits.
        return CStdStr().Format("0x%.8X", result);
    }
}
}

CDvxVci4HndlBase::CDvxVci4HndlBase(const char* libraryName)
{
    // Passes the address of each function pointer as void**, so that one table can hold entry
    // points of many different types.
    auto entry = [](const char* name, auto& address) {
        return CDvxLibrary::SEntryPoint{name, reinterpret_cast<void**>(&address), true};
    };
    const CDvxLibrary::SEntryPoint table[] = {
        entry("canChannelActivate", m_entry.channelActivate),
        entry("canChannelClose", m_entry.channelClose),
        entry("canChannelGetStatus", m_entry.channelGetStatus),
        entry("canChannelInitialize", m_entry.channelInitialize),
        entry("canChannelOpen", m_entry.channelOpen),
        entry("canChannelPeekMessage", m_entry.channelPeekMessage),
        entry("canChannelPostMessage", m_entry.channelPostMessage),
        entry("canChannelReadMessage", m_entry.channelReadMessage),
        entry("canChannelSendMessage", m_entry.channelSendMessage),
        entry("canChannelWaitRxEvent", m_entry.channelWaitRxEvent),
        entry("canChannelWaitTxEvent", m_entry.channelWaitTxEvent),
        entry("canControlAddFilterIds", m_entry.controlAddFilterIds),
        entry("canControlClose", m_entry.controlClose),
        entry("canControlDetectBitrate", m_entry.controlDetectBitrate),
        entry("canControlGetCaps", m_entry.controlGetCaps),
        entry("canControlGetStatus", m_entry.controlGetStatus),
        entry("canControlInitialize", m_entry.controlInitialize),
        entry("canControlOpen", m_entry.controlOpen),
        entry("canControlRemFilterIds", m_entry.controlRemFilterIds),
        entry("canControlReset", m_entry.controlReset),
        entry("canControlSetAccFilter", m_entry.controlSetAccFilter),
        entry("canControlStart", m_entry.controlStart),
        entry("vciDeviceClose", m_entry.deviceClose),
        entry("vciDeviceGetCaps", m_entry.deviceGetCaps),
        entry("vciDeviceGetInfo", m_entry.deviceGetInfo),
        entry("vciDeviceOpen", m_entry.deviceOpen),
        entry("vciDeviceOpenDlg", m_entry.deviceOpenDlg),
        entry("vciDisplayError", m_entry.displayError),
        entry("vciEnumDeviceClose", m_entry.enumDeviceClose),
        entry("vciEnumDeviceOpen", m_entry.enumDeviceOpen),
        entry("vciEnumDeviceNext", m_entry.enumDeviceNext),
        entry("vciEnumDeviceReset", m_entry.enumDeviceReset),
        entry("vciFormatError", m_entry.formatError),
        entry("vciGetVersion", m_entry.getVersion),
    };
    // The answer of the load is kept because IsLibraryLoaded asks for it together with the
    // library's own state.
    m_complete = m_library.Load(libraryName, table, std::size(table));
}

CDvxVci4HndlBase::~CDvxVci4HndlBase()
{
    CloseWhenLast();
}

const CLogMessageLevel& CDvxVci4HndlBase::GetLogLevel() const
{
    return VciLevel(GetMajorVersion());
}

void CDvxVci4HndlBase::CloseWhenLast()
{
    // A channel and a device still open when the last handle that shares them goes are closed, so
    // that the library does not keep them.
    if (m_open.use_count() == 1 && m_open->channel != nullptr)
    {
        // The port goes before the device, since its channel was opened on that device.
        ClosePort();
    }
    // Counted apart from the port, because a handle may share the device with others while its
    // port is its own.
    if (m_device.use_count() == 1 && m_device->device != nullptr)
    {
        CloseDevice();
    }
}

CDvxVci4Hndl::~CDvxVci4Hndl() = default;

bool CDvxVci4HndlBase::IsLibraryLoaded() const
{
    return m_complete && m_library.IsLoaded();
}

void CDvxVci4HndlBase::ShareOpenHandles(const CDvxVci4HndlBase& other)
{
    // The device and the port are two shared objects. The device stays common after this call, but
    // OpenPort gives the calling handle a new port object, and the other handles keep the former
    // one.
    m_device = other.m_device;
    m_open = other.m_open;
}

uint32_t CDvxVci4HndlBase::GetMajorVersion() const
{
    // This number is what the enumeration demands of the library, and it also selects the log
    // level and which of the extra log lines are written.
    return 4;
}

std::unique_ptr<CVciDeviceInfo> CDvxVci4HndlBase::CreateRecord() const
{
    return std::make_unique<CVci4DeviceInfo>();
}

bool CDvxVci4HndlBase::CheckLibrary()
{
    if (!IsLibraryLoaded())
    {
        SetLastError(kLibraryNotLoaded);
        return false;
    }
    return true;
}

bool CDvxVci4HndlBase::GetDeviceInfos(CIxxatDeviceInfoList& list)
{
    // Ports are scanned only after a complete enumeration. The answer is false when no port was
    // found, even though records may have been added to the list.
    return EnumerateDevices(list) && ScanPorts(list);
}

bool CDvxVci4HndlBase::EnumerateDevices(CIxxatDeviceInfoList& list)
{
    if (!CheckLibrary())
    {
        return false;
    }
    uint32_t major = 0;
    uint32_t minor = 0;
    // A library that cannot tell its version is reported in the same way as one that is not
    // loaded.
    if (m_entry.getVersion(&major, &minor) != Vci::kOk)
    {
        SetLastError(kLibraryNotLoaded);
        return false;
    }
    LogInfo([major] { return CStdStr().Format("MajorVersion: %i", static_cast<int>(major)); });
    // The library must have exactly the handle's major version. With version 3 installed, the
    // handle for version 4 lists nothing, and the other way round, so a device is not listed by
    // both.
    if (major != GetMajorVersion())
    {
        SetLastError(kLibraryNotLoaded);
        return false;
    }
    Vci::Handle enumerator = nullptr;
    if (m_entry.enumDeviceOpen(&enumerator) != Vci::kOk)
    {
        return false;
    }
    CVciDeviceInfo::DeviceInfoBlock block{};
    // The index is the device's position in the enumeration. OpenDevice counts in the same way and
    // compares the two.
    for (uint16_t index = 0; m_entry.enumDeviceNext(enumerator, block.data()) == Vci::kOk; ++index)
    {
        std::unique_ptr<CVciDeviceInfo> record = CreateRecord();
        const auto* description = reinterpret_cast<const char*>(block.data() + Vci::kDescriptionOffset);
        // The length is bounded because the description may fill its field without a terminating
        // zero.
        record->SetName("IXXAT_" + CStdStr(description, strnlen(description, Vci::kDescriptionSize)));
        record->SetDeviceIndex(index);
        record->SetVciDeviceInfo(block);
        list.push_back(std::move(record));
    }
    return m_entry.enumDeviceClose(enumerator) == Vci::kOk;
}

bool CDvxVci4HndlBase::ScanPorts(CIxxatDeviceInfoList& list)
{
    // The caller's list may also hold records of the other major version, which pass the cast to
    // the common base. Comparing class names keeps this handle from opening them.
    const CStdStr recordClass = GetClassNameFromTypeChain(CreateRecord().get());
    bool anyPort = false;
    for (const auto& record : list)
    {
        auto* vciRecord = dynamic_cast<CVciDeviceInfo*>(record.get());
        Vci::Handle device = nullptr;
        if (vciRecord == nullptr || GetClassNameFromTypeChain(record.get()) != recordClass ||
            m_entry.deviceOpen(vciRecord->GetVciDeviceInfo().data(), &device) != Vci::kOk)
        {
            continue;
        }
        uint8_t caps[Vci::kDeviceCapsSize] = {};
        if (m_entry.deviceGetCaps(device, caps) == Vci::kOk)
        {
            uint16_t controllers = 0;
            // The number of controllers is read from the first two bytes of the capabilities.
            std::memcpy(&controllers, caps, sizeof(controllers));
            for (uint32_t bus = 0; bus < controllers; ++bus)
            {
                Vci::Handle channel = nullptr;
                // Opening a channel is the test of whether a bus can be used, and it is closed
                // again at once. The name keeps the bus number: if bus 0 is refused and bus 1
                // opens, the record gets just "CAN1".
                if (m_entry.channelOpen(device, bus, 0, &channel) == Vci::kOk)
                {
                    vciRecord->AddChannelName(CStdStr().Format("CAN%i", static_cast<int>(bus)));
                    anyPort = true;
                    m_entry.channelClose(channel);
                }
            }
        }
        // Reached whether or not the capabilities could be read, so each device opened by the scan
        // is given back.
        m_entry.deviceClose(device);
    }
    return anyPort;
}

bool CDvxVci4HndlBase::OpenDevice(const CVciDeviceInfo& record)
{
    if (!CheckLibrary())
    {
        return false;
    }
    // An open device is kept without comparing it with the record; changing to another one needs a
    // CloseDevice first.
    if (m_device->device != nullptr)
    {
        return true;
    }
    const auto* wanted = reinterpret_cast<const char*>(record.GetVciDeviceInfo().data() + Vci::kDescriptionOffset);
    const CStdStr description(wanted, strnlen(wanted, Vci::kDescriptionSize));
    Vci::Handle enumerator = nullptr;
    if (m_entry.enumDeviceOpen(&enumerator) != Vci::kOk)
    {
        return false;
    }
    CVciDeviceInfo::DeviceInfoBlock block{};
    // The devices are enumerated anew instead of trusting the stored block. Position and
    // description must both match, so if another kind of device has taken the position since the
    // listing, the call answers false.
    for (uint16_t index = 0; m_entry.enumDeviceNext(enumerator, block.data()) == Vci::kOk; ++index)
    {
        const auto* found = reinterpret_cast<const char*>(block.data() + Vci::kDescriptionOffset);
        if (index == record.GetDeviceIndex() && description == CStdStr(found, strnlen(found, Vci::kDescriptionSize)))
        {
            // The enumerator is closed before the device is opened, and if that fails the device
            // is not opened. The block passed on is the one just read.
            return m_entry.enumDeviceClose(enumerator) == Vci::kOk &&
                   m_entry.deviceOpen(block.data(), &m_device->device) == Vci::kOk;
        }
    }
    m_entry.enumDeviceClose(enumerator);
    return false;
}

bool CDvxVci4HndlBase::CloseDevice()
{
    if (!CheckLibrary())
    {
        return false;
    }
    // A refused close keeps the handle, so the device still counts as open and can be closed by a
    // later call.
    if (m_device->device == nullptr || m_entry.deviceClose(m_device->device) != Vci::kOk)
    {
        return false;
    }
    m_device->device = nullptr;
    return true;
}

bool CDvxVci4HndlBase::OpenPort(const CStdStr& portName)
{
    if (!CheckLibrary())
    {
        return false;
    }
    // The former object is not overwritten, because other handles may still share it and use its
    // port.
    m_open = std::make_shared<SOpenHandles>();
    m_open->bus = GetBusNumber(portName);
    if (m_entry.channelOpen(m_device->device, m_open->bus, 0, &m_open->channel) != Vci::kOk)
    {
        // Makes sure the port counts as closed after a failure, as the other methods test for
        // null.
        m_open->channel = nullptr;
        return false;
    }
    // The channel gets its queues and is activated before the controller starts, so that it is
    // ready when the first frames arrive.
    if (m_entry.channelInitialize(m_open->channel, kReceiveFifoSize, 1, kTransmitFifoSize, 1) == Vci::kOk &&
        m_entry.channelActivate(m_open->channel, 1) == Vci::kOk && OpenController())
    {
        return true;
    }
    // OpenController cleans up after itself when it fails, so only the channel is left to close
    // here.
    m_entry.channelClose(m_open->channel);
    m_open->channel = nullptr;
    return false;
}

bool CDvxVci4HndlBase::OpenController()
{
    // The bus comes from m_open, not from a parameter, so that CheckController can reopen the same
    // controller without knowing the port's name.
    if (m_entry.controlOpen(m_device->device, m_open->bus, &m_open->control) != Vci::kOk)
    {
        m_open->control = nullptr;
        return false;
    }
    uint8_t btr0 = 0;
    uint8_t btr1 = 0;
    // The reset comes first and the start last, with the timing for m_bitRate programmed in
    // between. A rate without a timing ends the chain before the controller is started.
    if (m_entry.controlReset(m_open->control) == Vci::kOk && FindVciBitTiming(m_bitRate, false, btr0, btr1) &&
        m_entry.controlInitialize(m_open->control, Vci::kModeStandard, btr0, btr1) == Vci::kOk &&
        m_entry.controlStart(m_open->control, 1) == Vci::kOk)
    {
        return true;
    }
    m_entry.controlClose(m_open->control);
    m_open->control = nullptr;
    return false;
}

bool CDvxVci4HndlBase::CloseController()
{
    if (m_open->control == nullptr)
    {
        return false;
    }
    // The result of the stop is ignored, as the close below decides the answer.
    m_entry.controlStart(m_open->control, 0);
    if (m_entry.controlClose(m_open->control) != Vci::kOk)
    {
        return false;
    }
    m_open->control = nullptr;
    return true;
}

bool CDvxVci4HndlBase::ClosePort()
{
    if (!CheckLibrary())
    {
        return false;
    }
    // The channel is closed first; if that fails, the controller is left alone and the port still
    // counts as open.
    if (m_open->channel == nullptr || m_entry.channelClose(m_open->channel) != Vci::kOk)
    {
        return false;
    }
    m_open->channel = nullptr;
    m_open->bus = 0;
    return CloseController();
}

// Reads the digits after an optional "CAN" and stops at the first other character: "CAN12" gives
// 12 and "7" gives 7. A name without digits there, such as "CAN" or "COM3", gives 0, which cannot
// be told from a real bus 0. The prefix must be in capitals.
uint32_t CDvxVci4HndlBase::GetBusNumber(const CStdStr& portName)
{
    const char* text = portName.c_str();
    if (std::strncmp(text, "CAN", 3) == 0)
    {
        text += 3;
    }
    uint32_t bus = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        bus = bus * 10 + static_cast<uint32_t>(*text - '0');
    }
    return bus;
}

bool CDvxVci4HndlBase::ReadControllerError(bool& inError)
{
    uint8_t lineStatus[Vci::kLineStatusSize] = {};
    // False means that the status could not be read, and leaves inError as it was; an error state
    // found on the controller is reported through inError with the answer true.
    if (m_open->control == nullptr || m_entry.controlGetStatus(m_open->control, lineStatus) != Vci::kOk)
    {
        return false;
    }
    const uint32_t status = ReadLittle32(lineStatus + Vci::kLineStatusWordOffset);
    inError = (status & (Vci::kStatusOverrun | Vci::kStatusErrorLimit | Vci::kStatusBusOff)) != 0;
    return true;
}

bool CDvxVci4HndlBase::CheckController()
{
    bool inError = false;
    if (!CheckLibrary() || !ReadControllerError(inError))
    {
        return false;
    }
    // A healthy controller is not touched. One in error is closed and opened again, which also
    // programs the current m_bitRate, while the channel stays open.
    return !inError || (CloseController() && OpenController());
}

// Takes waiting messages out one by one without waiting for new ones. The answer is 0 when the
// queue is empty or after kMaxDrained calls, a limit that keeps a busy bus from holding the call;
// any other result gives -1.
int CDvxVci4HndlBase::Drain(void* message)
{
    for (int calls = 0; calls < kMaxDrained; ++calls)
    {
        const Vci::Result result = m_entry.channelPeekMessage(m_open->channel, message);
        if (result != Vci::kOk)
        {
            return result == Vci::kReceiveQueueEmpty ? 0 : -1;
        }
    }
    return 0;
}

bool CDvxVci4HndlBase::ResetPort()
{
    if (!CheckLibrary())
    {
        return false;
    }
    // The answer is ignored, so the queue is drained even when the controller could not be checked
    // or reopened. Only the drain decides the result.
    CheckController();
    return Drain(nullptr) == 0;
}

bool CDvxVci4HndlBase::ClearReceiveQueue()
{
    // Asks IsLibraryLoaded directly instead of CheckLibrary, which leaves the last error
    // unchanged.
    if (!IsLibraryLoaded())
    {
        return false;
    }
    uint8_t message[Vci::kMessageSize] = {};
    // The outcome is not passed on: with a loaded library the call answers true even if the drain
    // failed.
    Drain(message);
    return true;
}

bool CDvxVci4HndlBase::SetPortSettings(uint32_t bitRate, uint32_t timeout)
{
    // Kept even when the rest fails: OpenController takes the rate when a port is opened later,
    // and TransmitFrame uses the time-out for its sends.
    m_bitRate = bitRate;
    m_timeout = timeout;
    if (!CheckLibrary())
    {
        return false;
    }
    uint8_t btr0 = 0;
    uint8_t btr1 = 0;
    return m_open->control != nullptr && m_entry.controlReset(m_open->control) == Vci::kOk &&
           FindVciBitTiming(bitRate, false, btr0, btr1) &&
           m_entry.controlInitialize(m_open->control, Vci::kModeStandard, btr0, btr1) == Vci::kOk &&
           m_entry.controlStart(m_open->control, 1) == Vci::kOk;
}

bool CDvxVci4HndlBase::TransmitFrame(uint32_t identifier, bool remote, uint8_t dlc, const uint8_t* data,
                                     uint32_t byteCount)
{
    if (!IsLibraryLoaded())
    {
        return false;
    }
    // The smallest of the three wins, so no more is read than the caller has: with 3 bytes and a
    // dlc of 8, the frame goes out with length 3.
    const uint32_t length = std::min<uint32_t>({byteCount, dlc, 8});
    if (data == nullptr && !remote && dlc != 0)
    {
        SetLastError(kTransmitFailed);
        return false;
    }
    // A remote frame asks for dlc bytes; without data its length is the dlc itself.
    const uint32_t sentLength = data == nullptr ? std::min<uint32_t>(dlc, 8) : length;
    // Starts zeroed, so fields that are not set below go to the library as 0.
    uint8_t message[Vci::kMessageSize] = {};
    // The shift binds tighter than the or, so the length is moved to its place before the remote
    // flag is added. ReadMessage undoes the same shift.
    const uint32_t info = sentLength << Vci::kInfoDlcShift | (remote ? Vci::kInfoRemote : 0);
    std::memcpy(message + Vci::kMessageIdentifierOffset, &identifier, sizeof(identifier));
    std::memcpy(message + Vci::kMessageInfoOffset, &info, sizeof(info));
    if (!remote && data != nullptr)
    {
        std::memcpy(message + Vci::kMessageDataOffset, data, length);
    }
    // Waits up to m_timeout for the send. The result is kept aside, so that the status query below
    // cannot change the answer.
    const Vci::Result result = m_entry.channelSendMessage(m_open->channel, m_timeout, message);
    // The VCI 3 handle logs the controller's status after every send.
    uint8_t lineStatus[Vci::kLineStatusSize] = {};
    if (GetMajorVersion() == 3 && m_open->control != nullptr &&
        m_entry.controlGetStatus(m_open->control, lineStatus) == Vci::kOk)
    {
        LogInfo([&lineStatus] {
            return CStdStr().Format("Control Status: 0x%.8X", ReadLittle32(lineStatus + Vci::kLineStatusWordOffset));
        });
    }
    if (result != Vci::kOk)
    {
        // A time-out gets an error number of its own, so a caller can tell it from a send that the
        // library refused.
        SetLastError(result == Vci::kTimeout ? kTransmitTimedOut : kTransmitFailed);
        return false;
    }
    return true;
}

bool CDvxVci4HndlBase::ReadMessage(uint32_t timeout, const uint32_t* wantedIdentifier, bool wantedRemote,
                                   uint32_t* identifier, bool* remote, uint8_t* dlc, std::vector<uint8_t>* data)
{
    if (!CheckLibrary())
    {
        return false;
    }
    // A time-out of 0 is refused at once, and every output pointer must be given, because an
    // accepted frame writes all of them.
    if ((m_open->channel == nullptr && m_device->device == nullptr && m_open->control == nullptr) ||
        identifier == nullptr || remote == nullptr || dlc == nullptr || data == nullptr || timeout == 0)
    {
        return false;
    }
    uint8_t message[Vci::kMessageSize] = {};
    return ReceiveWithinTimeout(timeout, [&](uint32_t left) {
        // Each read waits for the shorter of the time left and kReadWait, so a single read does
        // not wait beyond the caller's limit.
        const Vci::Result result = m_entry.channelReadMessage(m_open->channel, std::min(left, kReadWait), message);
        // The VCI 4 handle logs every answer of a read.
        if (GetMajorVersion() == 4)
        {
            LogInfo([result] { return "ChannelReadMessageResult: " + ReadResultText(result); });
        }
        // Every result but success, be it an empty queue or a real error, just ends this attempt;
        // the last error is not set here.
        if (result != Vci::kOk)
        {
            return false;
        }
        const uint32_t info = ReadLittle32(message + Vci::kMessageInfoOffset);
        // Keeps the 11 bits of a standard identifier for the comparison and for the caller.
        const uint32_t receivedIdentifier = ReadLittle32(message + Vci::kMessageIdentifierOffset) & 0x7FF;
        const bool receivedRemote = (info & Vci::kInfoRemote) != 0;
        // The message has already been taken from the channel, so one that does not match is
        // dropped and later reads will not see it. With a null wantedIdentifier the first message
        // is accepted, whatever its kind.
        if (wantedIdentifier != nullptr && (receivedIdentifier != *wantedIdentifier || receivedRemote != wantedRemote))
        {
            return false;
        }
        *identifier = receivedIdentifier;
        *remote = receivedRemote;
        *dlc = static_cast<uint8_t>(std::min<uint32_t>((info >> Vci::kInfoDlcShift) & Vci::kInfoDlcMask, 8));
        // A remote frame yields an empty vector although dlc tells the requested length. As dlc
        // was cut to 8 above, a larger length in the message cannot make this copy longer.
        data->assign(message + Vci::kMessageDataOffset, message + Vci::kMessageDataOffset + (receivedRemote ? 0 : *dlc));
        return true;
    });
}
