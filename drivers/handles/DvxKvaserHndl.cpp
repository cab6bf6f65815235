/*
 * Drives Kvaser CAN channels through CANlib, whose functions are loaded at run time into m_entry.
 * GetDeviceInfos lists the cards with their channels, OpenDevice notes the name of the chosen
 * card, and OpenPort turns that name and a port name into a library channel, programs the bit rate
 * and goes on the bus. Frames then pass through TransmitFrame and ReadMessage until ClosePort. The
 * device name and the channel live in m_open, which several handles can share, while CheckChannel
 * guards the library calls against a library that did not load.
 */
#include "drivers/handles/DvxKvaserHndl.h"

#include "core/log/Log.h"
#include "drivers/handles/CanPortSettings.h"
#include "drivers/handles/CanReceiveTiming.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
// The bit rates and how the library is told each: a predefined selector of canSetBusParams, or a
// register pair of canSetBusParamsC200.
struct SBusParameters
{
    uint32_t bitRate;
    // 0 marks a rate without a predefined selector, which is set through btr0 and btr1 instead.
    long selector;
    uint8_t btr0;
    uint8_t btr1;
};

// For example, 500000 goes out as selector -2, while 800000 has selector 0 and goes out as the
// register pair 0x40, 0x16.
constexpr SBusParameters kBusParameters[] = {
    {10000, -9, 0, 0},  {20000, 0, 0x58, 0x67}, {50000, -7, 0, 0},  {100000, -5, 0, 0},  {125000, -4, 0, 0},
    {250000, -3, 0, 0}, {500000, -2, 0, 0},     {800000, 0, 0x40, 0x16}, {1000000, -1, 0, 0},
};

// Only an exact match counts: a rate such as 33333 gives nullptr and is not rounded to a
// neighbour. The result points into the constant table, so it stays valid.
const SBusParameters* FindBusParameters(uint32_t bitRate)
{
    const auto* found = std::find_if(std::begin(kBusParameters), std::end(kBusParameters),
                                     [bitRate](const SBusParameters& entry) { return entry.bitRate == bitRate; });
    return found == std::end(kBusParameters) ? nullptr : found;
}

const CLogMessageLevel& KvaserLevel()
{
    static const CUserDefinedMessageLevel level("KvaserHandling");
    return level;
}

// The leading decimal digits of the text (none: 0).
uint32_t LeadingNumber(const char* text)
{
    uint32_t number = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        number = number * 10 + static_cast<uint32_t>(*text - '0');
    }
    return number;
}
}

CDvxKvaserHndlBase::CDvxKvaserHndlBase(const char* libraryName)
{
    // Pairs an exported name with the address of the function pointer in m_entry that belongs to
    // it, so a new library function needs both a member there and a line in the table.
    auto entry = [](const char* name, auto& address) {
        return CDvxLibrary::SEntryPoint{name, reinterpret_cast<void**>(&address), true};
    };
    const CDvxLibrary::SEntryPoint table[] = {
        entry("canInitializeLibrary", m_entry.initializeLibrary),
        entry("canUnloadLibrary", m_entry.unloadLibrary),
        entry("canClose", m_entry.close),
        entry("canOpenChannel", m_entry.openChannel),
        entry("canIoCtl", m_entry.ioCtl),
        entry("canSetBusParams", m_entry.setBusParams),
        entry("canSetBusParamsC200", m_entry.setBusParamsC200),
        entry("canTranslateBaud", m_entry.translateBaud),
        entry("canBusOn", m_entry.busOn),
        entry("canBusOff", m_entry.busOff),
        entry("canResetBus", m_entry.resetBus),
        entry("canReadStatus", m_entry.readStatus),
        entry("canRead", m_entry.read),
        entry("canReadWait", m_entry.readWait),
        entry("canWrite", m_entry.write),
        entry("canWriteWait", m_entry.writeWait),
        entry("canWaitForEvent", m_entry.waitForEvent),
        entry("canGetNumberOfChannels", m_entry.getNumberOfChannels),
        entry("canGetChannelData", m_entry.getChannelData),
        entry("canFlushTransmitQueue", m_entry.flushTransmitQueue),
        entry("canFlushReceiveQueue", m_entry.flushReceiveQueue),
        entry("canGetErrorText", m_entry.getErrorText),
    };
    m_loaded = m_library.Load(libraryName, table, std::size(table));
    // CANlib has to be initialized before its other functions are used. Without the library
    // m_loaded stays false, and CheckChannel then refuses the work of the other methods.
    if (m_loaded)
    {
        m_entry.initializeLibrary();
    }
}

CDvxKvaserHndlBase::~CDvxKvaserHndlBase()
{
    // A channel still open when the last handle that shares it goes is taken off the bus and closed,
    // so that the library does not keep it.
    if (m_open.use_count() == 1 && m_open->channel != Canlib::kNoChannel)
    {
        ClosePort();
    }
}

CDvxKvaserHndl::~CDvxKvaserHndl() = default;

// Afterwards both handles see the same device name and channel, and a close through one shows in
// the other. m_bitRate and m_timeout are not taken over. The sharing ends when either handle gets
// as far as making its own port state in OpenPort.
void CDvxKvaserHndlBase::ShareOpenPort(const CDvxKvaserHndlBase& other)
{
    m_open = other.m_open;
}

// With needsChannel false only the library is required; with true a channel must be open as well.
// The last error is written only on failure, so a caller that wants a fresh one clears it first,
// as TransmitFrame does.
bool CDvxKvaserHndlBase::CheckChannel(bool needsChannel)
{
    if (!m_loaded)
    {
        SetLastError(kLibraryNotLoaded);
        return false;
    }
    if (needsChannel && m_open->channel == Canlib::kNoChannel)
    {
        SetLastError(kPortNotOpen);
        return false;
    }
    return true;
}

// Adds one record for each card and one channel name for each of its channels. The list is not
// emptied first, so a record already there with the same serial number gets the channel too. The
// answer is true once at least one channel was added.
bool CDvxKvaserHndlBase::GetDeviceInfos(CKvaserDeviceInfoList& list)
{
    if (!CheckChannel(false))
    {
        return false;
    }
    // Unloading and initializing again makes the library look for its channels afresh, so that
    // cards plugged in or removed since the last call are counted correctly.
    m_entry.unloadLibrary();
    m_entry.initializeLibrary();
    int channels = 0;
    if (m_entry.getNumberOfChannels(&channels) != Canlib::kOk)
    {
        return false;
    }
    bool anyPort = false;
    for (int channel = 0; channel < channels; ++channel)
    {
        uint32_t cardType = 0;
        uint32_t serialNumber = 0;
        uint32_t channelOnCard = 0;
        // The extra zeroed byte keeps the text terminated even if the library fills all
        // kDescriptionSize bytes.
        char description[Canlib::kDescriptionSize + 1] = {};
        // A channel that fails one of the queries, or whose card type lies below kFirstCardType,
        // is skipped without ending the search.
        if (m_entry.getChannelData(channel, Canlib::kItemCardType, &cardType, sizeof(cardType)) != Canlib::kOk ||
            m_entry.getChannelData(channel, Canlib::kItemCardSerialNumber, &serialNumber, sizeof(serialNumber)) !=
                Canlib::kOk ||
            m_entry.getChannelData(channel, Canlib::kItemDescription, description, Canlib::kDescriptionSize) !=
                Canlib::kOk ||
            m_entry.getChannelData(channel, Canlib::kItemChannelOnCard, &channelOnCard, sizeof(channelOnCard)) !=
                Canlib::kOk ||
            cardType < Canlib::kFirstCardType)
        {
            continue;
        }
        CStdStr model(description);
        // The maker's word is cut off because the record name puts its own in front: "Kvaser Leaf
        // Light" becomes "Leaf Light" and then "Kvaser_Leaf Light". A text with no blank after
        // "Kvaser" leaves an empty model, and other texts are kept whole.
        if (model.compare(0, 6, "Kvaser") == 0)
        {
            const size_t blank = model.find(' ');
            model = blank == CStdStr::npos ? CStdStr() : CStdStr(model.substr(blank + 1));
        }
        // The serial number ties channels to a card: two channels with the same number end up as
        // CAN0 and CAN1 of one record.
        auto found = std::find_if(list.begin(), list.end(), [serialNumber](const auto& record) {
            return record->GetCardSerialNumber() == static_cast<int>(serialNumber);
        });
        if (found == list.end())
        {
            auto record = std::make_unique<CKvaserDeviceInfo>();
            record->SetName("Kvaser_" + model);
            record->SetCardSerialNumber(static_cast<int>(serialNumber));
            list.push_back(std::move(record));
            found = std::prev(list.end());
        }
        (*found)->AddChannelName(CStdStr().Format("CAN%i", static_cast<int>(channelOnCard)));
        anyPort = true;
    }
    return anyPort;
}

// Only notes the name; the library is first asked about the card in OpenPort. A record with an
// empty port name is refused.
bool CDvxKvaserHndlBase::OpenDevice(const CKvaserDeviceInfo& record)
{
    m_open->deviceName = record.GetPortName();
    return !m_open->deviceName.empty();
}

// Clears the shared state without a call to the library, so ClosePort has to come first when a
// channel is open. Handles that share m_open lose the name and the channel too.
bool CDvxKvaserHndlBase::CloseDevice()
{
    if (!CheckChannel(false))
    {
        return false;
    }
    m_open->deviceName.clear();
    m_open->channel = Canlib::kNoChannel;
    return true;
}

// The number after the last blank of the device name selects the card, counted from 0, and the
// number from the fourth character of the port name selects the channel on it: a device name
// ending in " 1" with "CAN0" means channel 0 of the second card. The port state is replaced only
// after the names pass the checks, so a call refused before that leaves the sharing intact.
bool CDvxKvaserHndlBase::OpenPort(const CStdStr& portName)
{
    if (!CheckChannel(false) || m_open->channel != Canlib::kNoChannel)
    {
        return false;
    }
    int channels = 0;
    const size_t blank = m_open->deviceName.rfind(' ');
    if (m_entry.getNumberOfChannels(&channels) != Canlib::kOk || blank == CStdStr::npos ||
        portName.find("CAN") == CStdStr::npos || portName.size() < 3)
    {
        return false;
    }
    // A channel of its own on the selected card, also for a clone of the adapter's gateway.
    m_open = std::make_shared<SOpenPort>(SOpenPort{m_open->deviceName});
    const uint32_t ordinal = LeadingNumber(m_open->deviceName.c_str() + blank + 1);
    const uint32_t wantedChannel = static_cast<uint16_t>(LeadingNumber(portName.c_str() + 3));
    int card = -1;
    uint64_t lastSerialNumber = 0;
    for (int channel = 0; channel < channels && m_open->channel == Canlib::kNoChannel; ++channel)
    {
        uint32_t cardType = 0;
        uint64_t serialNumber = 0;
        uint32_t channelOnCard = 0;
        if (m_entry.getChannelData(channel, Canlib::kItemCardType, &cardType, sizeof(cardType)) != Canlib::kOk ||
            cardType < Canlib::kFirstCardType ||
            m_entry.getChannelData(channel, Canlib::kItemCardSerialNumber, &serialNumber, sizeof(serialNumber)) !=
                Canlib::kOk ||
            m_entry.getChannelData(channel, Canlib::kItemChannelOnCard, &channelOnCard, sizeof(channelOnCard)) !=
                Canlib::kOk)
        {
            continue;
        }
        // A change of serial number starts the next card, which relies on the channels of one card
        // following each other. Serial numbers 100, 100, 200 give cards 0, 0, 1. The test for a
        // negative card counts the first channel whatever its number is.
        if (card < 0 || serialNumber != lastSerialNumber)
        {
            ++card;
            lastSerialNumber = serialNumber;
        }
        if (static_cast<uint32_t>(card) == ordinal && channelOnCard == wantedChannel)
        {
            const Canlib::Handle opened = m_entry.openChannel(channel, Canlib::kOpenFlags);
            // A negative result is an error code, not a handle; the channel then stays kNoChannel
            // and the loop goes on.
            if (opened >= 0)
            {
                m_open->channel = opened;
            }
        }
    }
    if (m_open->channel == Canlib::kNoChannel)
    {
        return false;
    }
    // A rate set before the channel was open is programmed now: the channel does not run at the
    // driver's rate. A channel that refuses it is closed again.
    if (m_bitRate != 0 && !ApplyBitRate(m_bitRate))
    {
        m_entry.close(m_open->channel);
        m_open->channel = Canlib::kNoChannel;
        return false;
    }
    // The channel joins the bus last, once its rate is set, because a node running at a wrong rate
    // disturbs the traffic of the others.
    m_entry.busOn(m_open->channel);
    return true;
}

// The channel leaves the bus before it is closed. If either step fails, m_open keeps the channel,
// so that the close can be tried again.
bool CDvxKvaserHndlBase::ClosePort()
{
    if (!CheckChannel(false) || m_entry.busOff(m_open->channel) != Canlib::kOk || !CheckChannel(true) ||
        m_entry.close(m_open->channel) != Canlib::kOk)
    {
        return false;
    }
    m_open->channel = Canlib::kNoChannel;
    return true;
}

bool CDvxKvaserHndlBase::SetPortSettings(uint32_t bitRate, uint32_t timeout)
{
    // An unsupported rate is refused here, before it can be stored and make a later OpenPort fail.
    if (!CheckChannel(false) || FindBusParameters(bitRate) == nullptr)
    {
        return false;
    }
    return StoreOrApplyPortSettings(m_open->channel != Canlib::kNoChannel, bitRate, timeout, m_bitRate, m_timeout,
                                    [this](uint32_t rate) { return ApplyBitRate(rate); });
}

bool CDvxKvaserHndlBase::ApplyBitRate(uint32_t bitRate)
{
    const SBusParameters* found = FindBusParameters(bitRate);
    if (found == nullptr)
    {
        return false;
    }
    // With a predefined selector the library supplies the bit timing itself, so the remaining
    // timing arguments are 0.
    const Canlib::Status status = found->selector != 0
                                      ? m_entry.setBusParams(m_open->channel, found->selector, 0, 0, 0, 0, 0)
                                      : m_entry.setBusParamsC200(m_open->channel, found->btr0, found->btr1);
    return status == Canlib::kOk;
}

void CDvxKvaserHndlBase::LogFailure(const char* call, Canlib::Status status)
{
    // The level is tested first, so that no error text is fetched from the library when nobody
    // would see it.
    if (!IsLogEnabled(LogTypeInfo, KvaserLevel()))
    {
        return;
    }
    char text[Canlib::kErrorTextSize] = {};
    m_entry.getErrorText(status, text, sizeof(text));
    text[sizeof(text) - 1] = '\0';
    Log(LogTypeInfo, KvaserLevel(), CStdStr(call) + ": " + text);
}

bool CDvxKvaserHndlBase::CheckController()
{
    unsigned long flags = 0;
    if (!CheckChannel(false) || m_entry.readStatus(m_open->channel, &flags) != Canlib::kOk)
    {
        return false;
    }
    // Without a restart flag the controller is left alone. Otherwise going off and on the bus
    // restarts it, and a failed busOff skips busOn and gives false.
    return (flags & Canlib::kStatusRestart) == 0 ||
           (m_entry.busOff(m_open->channel) == Canlib::kOk && m_entry.busOn(m_open->channel) == Canlib::kOk);
}

bool CDvxKvaserHndlBase::ResetPort()
{
    if (!CheckChannel(true))
    {
        return false;
    }
    // The controller has to be working again before the queues are emptied. Frames waiting in both
    // directions are lost, and the results of the two flushes do not change the answer.
    if (!CheckController())
    {
        SetLastError(kResetFailed);
        return false;
    }
    m_entry.flushTransmitQueue(m_open->channel);
    m_entry.flushReceiveQueue(m_open->channel);
    return true;
}

bool CDvxKvaserHndlBase::TransmitFrame(uint32_t identifier, bool remote, uint8_t dlc, const uint8_t* data,
                                       uint32_t byteCount)
{
    SetLastError(kNoError);
    if (!CheckChannel(true))
    {
        return false;
    }
    // Missing data is accepted for a remote frame, which carries none, and for a data frame of
    // length 0.
    if (data == nullptr && !remote && dlc != 0)
    {
        SetLastError(kTransmitFailed);
        return false;
    }
    // The library reads dlc bytes: they come from a buffer of eight that holds at most the caller's.
    uint8_t buffer[8] = {};
    // The smallest limit wins: dlc 8 with 3 bytes given sends length 3, and dlc 4 with 8 bytes
    // given sends 4. Without data only dlc counts, so a remote frame with dlc 12 asks for 8.
    const uint32_t length = data == nullptr ? std::min<uint32_t>(dlc, 8) : std::min<uint32_t>({byteCount, dlc, 8});
    if (data != nullptr && !remote)
    {
        std::memcpy(buffer, data, length);
    }
    const unsigned int flags = Canlib::kFlagStandard | (remote ? Canlib::kFlagRemote : 0);
    const Canlib::Status status =
        m_entry.writeWait(m_open->channel, static_cast<long>(identifier), buffer, length, flags, m_timeout);
    if (status != Canlib::kOk)
    {
        LogFailure("canWriteWait", status);
        SetLastError(kTransmitFailed);
        return false;
    }
    return true;
}

// A null wantedIdentifier accepts every frame, and wantedRemote then has no effect. Otherwise both
// the identifier and the remote flag must match. The outputs are written only for an accepted
// frame.
bool CDvxKvaserHndlBase::ReadMessage(uint32_t timeout, const uint32_t* wantedIdentifier, bool wantedRemote,
                                     uint32_t* identifier, bool* remote, uint8_t* dlc, std::vector<uint8_t>* data)
{
    SetLastError(kNoError);
    if (!CheckChannel(true) || identifier == nullptr || remote == nullptr || dlc == nullptr || data == nullptr)
    {
        return false;
    }
    return ReceiveWithinTimeout(timeout, [&](uint32_t left) {
        long receivedIdentifier = 0;
        uint8_t buffer[8] = {};
        unsigned int receivedDlc = 0;
        unsigned int flags = 0;
        unsigned long time = 0;
        // Each try waits for the time left or kReadWait, whichever is shorter, so one call into
        // the library cannot overrun the caller's time-out by design of its argument.
        const Canlib::Status status = m_entry.readWait(m_open->channel, &receivedIdentifier, buffer, &receivedDlc,
                                                       &flags, &time, std::min(left, Canlib::kReadWait));
        if (status != Canlib::kOk)
        {
            LogFailure("canReadWait", status);
            return false;
        }
        const bool receivedRemote = (flags & Canlib::kFlagRemote) != 0;
        // A frame that does not match has already left the library's receive queue and is dropped,
        // so a later call cannot find it.
        if (wantedIdentifier != nullptr &&
            (static_cast<uint32_t>(receivedIdentifier) != *wantedIdentifier || receivedRemote != wantedRemote))
        {
            return false;
        }
        *identifier = static_cast<uint32_t>(receivedIdentifier);
        *remote = receivedRemote;
        *dlc = static_cast<uint8_t>(std::min(receivedDlc, 8u));
        // A remote frame yields empty data, while dlc still tells the length it asks for.
        data->assign(buffer, buffer + (receivedRemote ? 0 : *dlc));
        return true;
    });
}
