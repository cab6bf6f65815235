/*
 * Serves file reads and writes over EtherCAT mailboxes from files held in memory by name. Handle
 * takes one mailbox and returns at most one answer: a read request starts a chain of data packets,
 * each released by the acknowledgement of the one before, and a write request starts a chain of
 * data packets that are acknowledged in turn. In both directions a data packet shorter than the
 * mailbox allows ends the file. The state, data and packet number are shared by both directions,
 * so one transfer runs at a time.
 */
#include "simulator/SimEtherCatFoeServer.h"

#include <algorithm>

namespace
{
constexpr size_t kMailboxHeaderSize = 6;
// Opcode, reserved byte and the 32-bit field behind the mailbox header.
constexpr size_t kFoeHeaderSize = 6;
constexpr size_t kPacketOverhead = kMailboxHeaderSize + kFoeHeaderSize;
constexpr uint8_t kReadRequest = 1;
constexpr uint8_t kWriteRequest = 2;
constexpr uint8_t kData = 3;
constexpr uint8_t kAck = 4;
constexpr uint8_t kError = 5;
constexpr uint8_t kBusy = 6;

uint16_t Word(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t Long(const uint8_t* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

const char* ErrorText(uint32_t code)
{
    switch (code)
    {
    case CSimEtherCatFoeServer::kNotFound:
        return "Not found";
    case CSimEtherCatFoeServer::kIllegal:
        return "Illegal";
    case CSimEtherCatFoeServer::kPacketNumberWrong:
        return "Packet number wrong";
    default:
        return "Error";
    }
}
}

CSimEtherCatFoeServer::CSimEtherCatFoeServer(const CSimFaultPlan& faults) : m_faults(faults)
{
}

// A file of the same name is replaced whole.
void CSimEtherCatFoeServer::SetFile(const std::string& name, std::vector<uint8_t> content)
{
    m_files[name] = std::move(content);
}

// The pointer leads to the stored content itself, not to a copy; null means there is no such file.
const std::vector<uint8_t>* CSimEtherCatFoeServer::FindFile(const std::string& name) const
{
    const auto found = m_files.find(name);
    return found != m_files.end() ? &found->second : nullptr;
}

// Frames every answer. The read mailbox must have at least the 12 bytes of both headers, which
// Handle checks, or the subtraction would wrap; bytes that do not fit are cut off.
std::vector<uint8_t> CSimEtherCatFoeServer::Packet(uint8_t opcode, uint32_t field, const std::vector<uint8_t>& bytes,
                                                   size_t readMailboxSize)
{
    const size_t count = std::min(bytes.size(), readMailboxSize - kPacketOverhead);
    const auto length = static_cast<uint16_t>(kFoeHeaderSize + count);
    // The mailbox counter runs 1 to 7 and skips 0.
    m_counter = static_cast<uint8_t>(m_counter % 7 + 1);
    const uint8_t header[] = {static_cast<uint8_t>(length & 0xFF),
                              static_cast<uint8_t>(length >> 8),
                              0,
                              0,
                              0,
                              static_cast<uint8_t>(kTypeFoe | m_counter << 4),
                              opcode,
                              0,
                              static_cast<uint8_t>(field & 0xFF),
                              static_cast<uint8_t>(field >> 8 & 0xFF),
                              static_cast<uint8_t>(field >> 16 & 0xFF),
                              static_cast<uint8_t>(field >> 24)};
    std::vector<uint8_t> packet(sizeof(header) + count);
    std::copy(std::begin(header), std::end(header), packet.begin());
    std::copy_n(bytes.begin(), count, packet.begin() + static_cast<std::ptrdiff_t>(sizeof(header)));
    return packet;
}

// Ends the running transfer; codes without a text of their own are sent with a general one.
std::vector<uint8_t> CSimEtherCatFoeServer::Error(uint32_t code, size_t readMailboxSize)
{
    m_state = EState::Idle;
    const std::string text = ErrorText(code);
    return Packet(kError, code, std::vector<uint8_t>(text.begin(), text.end()), readMailboxSize);
}

// Cuts the next packet from the copied file. A read mailbox of 128 bytes takes 116, so 300 bytes
// go out as 116, 116 and 68.
std::vector<uint8_t> CSimEtherCatFoeServer::NextData(size_t readMailboxSize)
{
    const size_t full = readMailboxSize - kPacketOverhead;
    const size_t count = std::min(full, m_data.size() - m_offset);
    const std::vector<uint8_t> bytes(m_data.begin() + static_cast<std::ptrdiff_t>(m_offset),
                                     m_data.begin() + static_cast<std::ptrdiff_t>(m_offset + count));
    m_offset += count;
    // A full packet is never the last: 232 bytes go out as 116, 116 and an empty packet that marks
    // the end.
    m_lastSent = count < full;
    return Packet(kData, ++m_packetNumber, bytes, readMailboxSize);
}

std::optional<std::vector<uint8_t>> CSimEtherCatFoeServer::Handle(const std::vector<uint8_t>& mailbox,
                                                                  size_t writeMailboxSize, size_t readMailboxSize)
{
    // Mailboxes without room for at least one data byte are refused, so a full packet is never
    // empty and an empty one can mark the end.
    if (mailbox.size() < kPacketOverhead || readMailboxSize <= kPacketOverhead ||
        writeMailboxSize <= kPacketOverhead || (mailbox[5] & 0x0F) != kTypeFoe)
    {
        return std::nullopt;
    }
    const uint16_t length = Word(mailbox.data());
    if (length < kFoeHeaderSize || length > mailbox.size() - kMailboxHeaderSize)
    {
        return std::nullopt;
    }
    // Acknowledgements and data packets count as requests too, so a fault can be placed in the
    // middle of a transfer.
    ++m_requestNumber;
    for (const CSimFault& fault : m_faults.GetFaults(m_requestNumber))
    {
        if (fault.m_kind == ESimFaultKind::FoeBusy)
        {
            // Busy leaves the transfer as it was, so the same packet sent again is handled
            // normally, under the next request number.
            return Packet(kBusy, fault.m_argument.value_or(0), {}, readMailboxSize);
        }
        if (fault.m_kind == ESimFaultKind::FoeError)
        {
            return Error(fault.m_argument.value_or(0), readMailboxSize);
        }
    }
    const uint8_t opcode = mailbox[6];
    const uint32_t field = Long(mailbox.data() + 8);
    // Only the bytes covered by the mailbox length are taken, not padding behind them.
    const std::vector<uint8_t> bytes(mailbox.begin() + kPacketOverhead,
                                     mailbox.begin() + static_cast<std::ptrdiff_t>(kMailboxHeaderSize + length));
    switch (opcode)
    {
    case kReadRequest:
    {
        const std::vector<uint8_t>* file = FindFile(std::string(bytes.begin(), bytes.end()));
        if (file == nullptr)
        {
            return Error(kNotFound, readMailboxSize);
        }
        m_state = EState::Reading;
        // The file is copied, so replacing it later does not disturb this read.
        m_data = *file;
        m_offset = 0;
        m_packetNumber = 0;
        return NextData(readMailboxSize);
    }
    case kWriteRequest:
        m_state = EState::Writing;
        m_fileName.assign(bytes.begin(), bytes.end());
        m_data.clear();
        // The request is acknowledged with 0, and the first data packet must then carry number 1.
        m_packetNumber = 0;
        return Packet(kAck, 0, {}, readMailboxSize);
    case kData:
        if (m_state != EState::Writing)
        {
            return Error(kIllegal, readMailboxSize);
        }
        // Packets must come in sequence; a repeated or skipped number ends the transfer and the
        // data so far is not stored.
        if (field != m_packetNumber + 1)
        {
            return Error(kPacketNumberWrong, readMailboxSize);
        }
        m_packetNumber = field;
        m_data.insert(m_data.end(), bytes.begin(), bytes.end());
        // With a write mailbox of 128 bytes, fewer than 116 data bytes end the file. Until then a
        // file of that name keeps its old content.
        if (bytes.size() < writeMailboxSize - kPacketOverhead)
        {
            SetFile(m_fileName, m_data);
            m_state = EState::Idle;
        }
        return Packet(kAck, field, {}, readMailboxSize);
    case kAck:
        if (m_state != EState::Reading)
        {
            return Error(kIllegal, readMailboxSize);
        }
        // Only the packet sent last can be acknowledged.
        if (field != m_packetNumber)
        {
            return Error(kPacketNumberWrong, readMailboxSize);
        }
        // The acknowledgement of the short packet completes the read and gets no answer.
        if (m_lastSent)
        {
            m_state = EState::Idle;
            return std::nullopt;
        }
        return NextData(readMailboxSize);
    // The master's error drops the transfer; a partly received file is not stored.
    case kError:
        m_state = EState::Idle;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}
