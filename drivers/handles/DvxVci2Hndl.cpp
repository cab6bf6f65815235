/*
 * Drives CAN boards through the VCI 2 library, whose functions are reached through the pointers in
 * m_entry. Boards come from the settings store, and each is prepared briefly to count its
 * controllers. For traffic the order is OpenDevice, which prepares the board, then OpenPort, which
 * sets up one controller and its two queues, then frames, then ClosePort and CloseDevice. The
 * board handle sits in a shared SBoard, where a negative value means that none is prepared, while
 * the controller and queue numbers belong to the single handle.
 */
#include "drivers/handles/DvxVci2Hndl.h"

#include "core/settings/SettingsKey.h"
#include "drivers/handles/CanReceiveTiming.h"
#include "drivers/handles/VciBitTiming.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>

namespace
{
// The board key that never stands for a board.
constexpr const char* kSkippedBoardKey = "0198";

// A text value of a board key, without the terminating zero; a number value as "0x%.8X".
bool ReadBoardValue(const CSettingsKey& key, const CStdStr& name, std::string& text)
{
    uint32_t type = 0;
    std::string data;
    if (key.ReadValue(name, type, data) != CSettingsKey::EReadResult::Found)
    {
        return false;
    }
    // A number becomes text so that callers handle one form: 1 turns into "0x00000001", which the
    // base 16 parse of ENABLED reads back as 1.
    if (type == CSettingsKey::kTypeDword && data.size() == 4)
    {
        uint32_t value = 0;
        std::memcpy(&value, data.data(), sizeof(value));
        char number[16];
        std::snprintf(number, sizeof(number), "0x%.8X", value);
        text = number;
        return true;
    }
    // Without a zero in the data, find answers npos and substr keeps the whole value.
    text = data.substr(0, data.find('\0'));
    return true;
}
}

CDvxVci2HndlBase::CDvxVci2HndlBase(const char* libraryName)
{
    // Passes the address of each function pointer as void**, so that one table can hold entry
    // points of different types.
    auto entry = [](const char* name, auto& address) {
        return CDvxLibrary::SEntryPoint{name, reinterpret_cast<void**>(&address), true};
    };
    const CDvxLibrary::SEntryPoint table[] = {
        entry("VCI2_PrepareBoard", m_entry.prepareBoard),
        entry("VCI_CancelBoard", m_entry.cancelBoard),
        entry("VCI_AssignRxQueObj", m_entry.assignRxQueObj),
        entry("VCI_ConfigQueue", m_entry.configQueue),
        entry("VCI_InitCan", m_entry.initCan),
        entry("VCI_ReadBoardInfo", m_entry.readBoardInfo),
        entry("VCI_ReadBoardStatus", m_entry.readBoardStatus),
        entry("VCI_ReadCanStatus", m_entry.readCanStatus),
        entry("VCI_ReadQueObj", m_entry.readQueObj),
        entry("VCI_ReadQueStatus", m_entry.readQueStatus),
        entry("VCI_ResetBoard", m_entry.resetBoard),
        entry("VCI_ResetCan", m_entry.resetCan),
        entry("VCI_SetAccMask", m_entry.setAccMask),
        entry("VCI_StartCan", m_entry.startCan),
        entry("VCI_TransmitObj", m_entry.transmitObj),
        entry("VCI_RequestObj", m_entry.requestObj),
    };
    m_library.Load(libraryName, table, std::size(table));
}

CDvxVci2HndlBase::~CDvxVci2HndlBase()
{
    // A board still prepared when the last handle that shares it goes has its controller reset and
    // is given back, so that the library does not keep it.
    if (m_board.use_count() == 1 && m_board->handle >= 0)
    {
        // The port goes first because ClosePort needs the board handle that CloseDevice sets to
        // -1. Both run in the destructor's body, before the members are destroyed, so m_library
        // and the pointers in m_entry can still be used.
        ClosePort();
        CloseDevice();
    }
}

CDvxVci2Hndl::~CDvxVci2Hndl() = default;

void CDvxVci2HndlBase::ShareBoard(const CDvxVci2HndlBase& other)
{
    // Both handles now point to one SBoard, so a board prepared or cancelled through either is
    // seen by both. The bit rate, controller and queue numbers are not taken over.
    m_board = other.m_board;
}

bool CDvxVci2HndlBase::CheckLibrary()
{
    if (!IsLibraryLoaded())
    {
        SetLastError(kLibraryNotLoaded);
        return false;
    }
    return true;
}

bool CDvxVci2HndlBase::GetDeviceInfos(CIxxatDeviceInfoList& list)
{
    if (!CheckLibrary() || !ScanBoards(list))
    {
        return false;
    }
    // The port scan has no say in the answer: a board that cannot be prepared stays listed, just
    // without channel names.
    ScanPorts(list);
    return true;
}

bool CDvxVci2HndlBase::ScanBoards(CIxxatDeviceInfoList& list)
{
    const std::unique_ptr<CSettingsKey> boards = CSettingsKey::Open(ESettingsHive::LocalMachine, kBoardsKey, false);
    std::vector<CStdStr> names;
    if (boards == nullptr || !boards->EnumerateSubKeys(names) || names.empty())
    {
        return false;
    }
    bool listed = false;
    for (const CStdStr& name : names)
    {
        // The skipped key yields a null pointer and so takes the same way out as a key that cannot
        // be opened.
        const std::unique_ptr<CSettingsKey> board =
            name == kSkippedBoardKey ? nullptr : CSettingsKey::Open(*boards, name, false);
        std::string type;
        std::string enabled;
        // ENABLED is parsed as hexadecimal, which accepts both a text "1" and the converted
        // "0x00000001". Text that is no number parses as 0 and counts as disabled.
        if (board == nullptr || !ReadBoardValue(*board, "", type) || !ReadBoardValue(*board, "ENABLED", enabled) ||
            std::strtoul(enabled.c_str(), nullptr, 16) == 0)
        {
            continue;
        }
        CStdStr boardType(type.c_str());
        boardType.TrimRight();
        auto record = std::make_unique<CVci2DeviceInfo>();
        record->SetName("IXXAT_" + boardType);
        record->SetBoardType(boardType);
        // Base 10 is given explicitly so that leading zeros do not make the name octal: "0012" is
        // board 12.
        record->SetBoardIndex(static_cast<uint16_t>(std::strtoul(name.c_str(), nullptr, 10)));
        list.push_back(std::move(record));
        listed = true;
    }
    return listed;
}

void CDvxVci2HndlBase::ScanPorts(CIxxatDeviceInfoList& list)
{
    for (const auto& listed : list)
    {
        auto* record = dynamic_cast<CVci2DeviceInfo*>(listed.get());
        // The list belongs to the caller and may hold records of other classes. The cast finds the
        // type and the name comparison then leaves out classes derived from it.
        if (record == nullptr || GetClassNameFromTypeChain(record) != "CVci2DeviceInfo")
        {
            continue;
        }
        // The board is prepared just for this count and cancelled below, so the scan leaves
        // m_board untouched. A negative answer is a failure, while 0 is a usable handle.
        const int board =
            m_entry.prepareBoard(record->GetBoardType().c_str(), record->GetBoardIndex(), nullptr, 0, nullptr, nullptr,
                                 nullptr);
        if (board < 0)
        {
            continue;
        }
        uint8_t controllers = 0;
        if (ReadControllerCount(static_cast<int16_t>(board), controllers))
        {
            for (uint8_t controller = 0; controller < controllers; ++controller)
            {
                record->AddChannelName(CStdStr().Format("CAN%i", controller));
            }
        }
        m_entry.cancelBoard(static_cast<int16_t>(board));
    }
}

bool CDvxVci2HndlBase::ReadControllerCount(int16_t board, uint8_t& count)
{
    // The library fills this raw block; the controller count is a single byte at a fixed offset in
    // it.
    uint8_t information[Vci2::kBoardInfoSize] = {};
    if (m_entry.readBoardInfo(board, information) != Vci2::kOk)
    {
        return false;
    }
    count = information[Vci2::kBoardInfoControllersOffset];
    return true;
}

bool CDvxVci2HndlBase::OpenDevice(const CVci2DeviceInfo& record)
{
    if (!CheckLibrary())
    {
        return false;
    }
    // The record is not compared with the prepared board, so another board needs a CloseDevice
    // first.
    if (m_board->handle >= 0)
    {
        return true;
    }
    const int board = m_entry.prepareBoard(record.GetBoardType().c_str(), record.GetBoardIndex(), nullptr, 0, nullptr,
                                           nullptr, nullptr);
    if (board < 0)
    {
        return false;
    }
    m_board->handle = static_cast<int16_t>(board);
    return true;
}

bool CDvxVci2HndlBase::CloseDevice()
{
    if (!CheckLibrary())
    {
        return false;
    }
    // When the library refuses to cancel, the handle is kept, so the board still counts as
    // prepared and a later call can try again.
    if (m_board->handle < 0 || m_entry.cancelBoard(m_board->handle) != Vci2::kOk)
    {
        return false;
    }
    m_board->handle = -1;
    return true;
}

bool CDvxVci2HndlBase::OpenPort(const CStdStr& portName)
{
    if (!CheckLibrary())
    {
        return false;
    }
    uint8_t controllers = 0;
    if (m_board->handle < 0 || !ReadControllerCount(m_board->handle, controllers))
    {
        return false;
    }
    // Controllers count from 0, so a board with two of them accepts "CAN0" and "CAN1" and refuses
    // "CAN2".
    const uint32_t canNumber = CDvxVci4HndlBase::GetBusNumber(portName);
    uint8_t btr0 = 0;
    uint8_t btr1 = 0;
    if (canNumber >= controllers || !FindVciBitTiming(m_bitRate, false, btr0, btr1))
    {
        return false;
    }
    m_canNumber = static_cast<uint8_t>(canNumber);
    const int16_t board = m_board->handle;
    // The chain stops at the first call that fails. configQueue writes the queue numbers, so it
    // must come before assignRxQueObj, which uses the receive queue's number. The controller
    // starts last, when its queues are in place.
    return m_entry.initCan(board, m_canNumber, btr0, btr1, 0) == Vci2::kOk &&
           m_entry.setAccMask(board, m_canNumber, 0, 0) == Vci2::kOk &&
           m_entry.configQueue(board, m_canNumber, Vci2::kTransmitQueue, kQueueSize, 0, 0, 0, &m_transmitQueue) ==
               Vci2::kOk &&
           m_entry.configQueue(board, m_canNumber, Vci2::kReceiveQueue, kQueueSize, 0, 0, 100, &m_receiveQueue) ==
               Vci2::kOk &&
           m_entry.assignRxQueObj(board, m_receiveQueue, 1, 0, 0) == Vci2::kOk &&
           m_entry.startCan(board, m_canNumber) == Vci2::kOk;
}

bool CDvxVci2HndlBase::ClosePort()
{
    if (!CheckLibrary())
    {
        return false;
    }
    // Only the controller is reset; the board stays prepared, and CloseDevice has to give it back.
    return m_board->handle >= 0 && m_entry.resetCan(m_board->handle, m_canNumber) == Vci2::kOk;
}

bool CDvxVci2HndlBase::CheckController()
{
    if (!CheckLibrary())
    {
        return false;
    }
    uint8_t status[Vci2::kCanStatusSize] = {};
    if (m_board->handle < 0 || m_entry.readCanStatus(m_board->handle, m_canNumber, status) != Vci2::kOk)
    {
        return false;
    }
    // A controller with neither bit set is left running, so a check does not disturb traffic.
    // Otherwise a reset and a start follow, without programming the bit timing again.
    if ((status[0] & (Vci2::kStatusDataOverrun | Vci2::kStatusBusOff)) == 0)
    {
        return true;
    }
    return m_entry.resetCan(m_board->handle, m_canNumber) == Vci2::kOk &&
           m_entry.startCan(m_board->handle, m_canNumber) == Vci2::kOk;
}

bool CDvxVci2HndlBase::ResetPort()
{
    if (!CheckLibrary())
    {
        return false;
    }
    // The answer is ignored on purpose of the flow: the queue is drained whether or not the
    // controller could be checked.
    CheckController();
    // This count is taken once and limits the loop below, so frames that keep arriving cannot hold
    // the call for ever.
    int waiting = m_entry.readQueStatus(m_board->handle, m_receiveQueue);
    if (waiting < 0)
    {
        return false;
    }
    uint8_t objects[kDrainChunk * Vci2::kObjectSize] = {};
    while (waiting > 0)
    {
        // Takes up to 13 objects a call into a buffer of just that size. With 30 waiting, full
        // reads leave 17, then 4, and the third read ends the loop. It may also fetch newer
        // objects and take the count below zero, which ends the loop too.
        const int read = m_entry.readQueObj(m_board->handle, m_receiveQueue, kDrainChunk, objects);
        if (read < 0)
        {
            return false;
        }
        // An empty read means the queue holds less than was counted; without this exit the count
        // would no longer fall and the loop would not end.
        if (read == 0)
        {
            break;
        }
        waiting -= read;
    }
    return true;
}

bool CDvxVci2HndlBase::SetPortSettings(uint32_t bitRate, uint32_t timeout)
{
    // Stored ahead of all checks, so that a rate given before the port is open is still there for
    // OpenPort, even though this call answers false.
    m_bitRate = bitRate;
    m_timeout = timeout;
    if (!CheckLibrary())
    {
        return false;
    }
    uint8_t controllers = 0;
    uint8_t btr0 = 0;
    uint8_t btr1 = 0;
    const int16_t board = m_board->handle;
    // A refused rate leaves the running controller as it is.
    return board >= 0 && ReadControllerCount(board, controllers) && m_canNumber < controllers &&
           FindVciBitTiming(bitRate, true, btr0, btr1) && m_entry.resetCan(board, m_canNumber) == Vci2::kOk &&
           m_entry.initCan(board, m_canNumber, btr0, btr1, 0) == Vci2::kOk &&
           m_entry.startCan(board, m_canNumber) == Vci2::kOk;
}

int16_t CDvxVci2HndlBase::GetBoardHandle() const
{
    return m_board->handle;
}

bool CDvxVci2HndlBase::TransmitFrame(uint32_t identifier, bool remote, uint8_t dlc, const uint8_t* data,
                                     uint32_t byteCount)
{
    if (!CheckLibrary())
    {
        return false;
    }
    // A data frame that announces bytes must bring them. A remote frame carries none, and a length
    // of 0 needs none, so both may come with a null pointer.
    if (m_board->handle < 0 || (data == nullptr && !remote && dlc != 0))
    {
        SetLastError(kTransmitFailed);
        return false;
    }
    if (remote)
    {
        // A remote frame has its own library call, which takes the requested length but no data;
        // lengths above 8 are cut to 8.
        return m_entry.requestObj(m_board->handle, m_transmitQueue, identifier, std::min<uint8_t>(dlc, 8)) ==
               Vci2::kOk;
    }
    // The library takes as many data bytes as the length says: never more than the caller has.
    const uint8_t length = data == nullptr ? 0 : static_cast<uint8_t>(std::min<uint32_t>({byteCount, dlc, 8}));
    // Gives the library a valid pointer to read from even when the caller passed null for an empty
    // frame.
    const uint8_t noData[8] = {};
    return m_entry.transmitObj(m_board->handle, m_transmitQueue, identifier, length,
                               data == nullptr ? noData : data) == Vci2::kOk;
}

bool CDvxVci2HndlBase::ReadMessage(uint32_t timeout, const uint32_t* wantedIdentifier, bool wantedRemote,
                                  uint32_t* identifier, bool* remote, uint8_t* dlc, std::vector<uint8_t>* data)
{
    if (!CheckLibrary())
    {
        return false;
    }
    if (m_board->handle < 0 || identifier == nullptr || remote == nullptr || dlc == nullptr || data == nullptr ||
        timeout == 0)
    {
        return false;
    }
    uint8_t object[Vci2::kObjectSize] = {};
    // Each run of the lambda is one attempt: it answers true when a frame is accepted and false
    // when there is none yet. The remaining time it is handed goes unused, because the library
    // call cannot wait.
    return ReceiveWithinTimeout(timeout, [&](uint32_t) {
        // The pause comes before every poll, so that waiting does not keep a processor busy; it
        // also delays a frame that is already queued by at least a millisecond.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (m_entry.readQueStatus(m_board->handle, m_receiveQueue) <= 0 ||
            m_entry.readQueObj(m_board->handle, m_receiveQueue, 1, object) != 1)
        {
            return false;
        }
        uint32_t receivedIdentifier = 0;
        std::memcpy(&receivedIdentifier, object + Vci2::kObjectIdentifierOffset, sizeof(receivedIdentifier));
        // Keeps the 11 bits of a standard identifier, so that other bits of the field cannot spoil
        // the comparison below.
        receivedIdentifier &= 0x7FF;
        const uint8_t info = object[Vci2::kObjectInfoOffset];
        const bool receivedRemote = (info & Vci2::kInfoRemote) != 0;
        // The frame has already left the queue here, so one that does not match is dropped: while
        // 0x124 is wanted, a received 0x123 is lost to later reads. A data frame does not satisfy
        // a wait for a remote frame with the same identifier.
        if (wantedIdentifier != nullptr && (receivedIdentifier != *wantedIdentifier || receivedRemote != wantedRemote))
        {
            return false;
        }
        *identifier = receivedIdentifier;
        *remote = receivedRemote;
        *dlc = std::min<uint8_t>(info & Vci2::kInfoDlcMask, 8);
        // A remote frame yields an empty vector while dlc still tells the requested length. The
        // cap at 8 keeps the copy to the data bytes of a classic CAN frame.
        data->assign(object + Vci2::kObjectDataOffset, object + Vci2::kObjectDataOffset + (receivedRemote ? 0 : *dlc));
        return true;
    });
}
