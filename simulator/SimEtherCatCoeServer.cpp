/*
 * Answers the SDO requests of an EtherCAT master one mailbox at a time. Handle checks the headers,
 * counts the request, lets the fault plan replace or alter the outcome, and passes the rest
 * through Serve to the download and upload steps. Transfers that do not fit one mailbox live on
 * between calls in the state, object, data, offset and toggle members, which an initiate sets up
 * and the segments advance. There is one such set, so a new initiate drops a running transfer. The
 * device sees a download only once its data is complete.
 */
#include "simulator/SimEtherCatCoeServer.h"

#include "simulator/SimAbortCodes.h"

#include <algorithm>

namespace
{
constexpr uint16_t kCoeSdoRequest = 0x2000;
constexpr uint16_t kCoeSdoResponse = 0x3000;
constexpr uint8_t kToggle = 0x10;
constexpr uint8_t kLastSegment = 0x01;
// The fixed SDO part (command byte, index, subindex, 4 bytes) and a segment's command byte.
constexpr size_t kSdoFixed = 8;
constexpr size_t kSegmentData = 7;
constexpr uint32_t kAbortLength = 0x06070010;

uint16_t Word(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t Long(const uint8_t* bytes)
{
    // The top byte is widened to unsigned first, since shifting a byte of 0x80 or more by 24 would
    // not fit a signed int.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Builds the 8-byte fixed part, low bytes first; the last four bytes carry a size, an abort code
// or room for expedited data.
std::vector<uint8_t> SdoRecord(uint8_t command, uint16_t index, uint8_t subIndex, uint32_t value)
{
    return {command,
            static_cast<uint8_t>(index & 0xFF),
            static_cast<uint8_t>(index >> 8),
            subIndex,
            static_cast<uint8_t>(value & 0xFF),
            static_cast<uint8_t>(value >> 8 & 0xFF),
            static_cast<uint8_t>(value >> 16 & 0xFF),
            static_cast<uint8_t>(value >> 24)};
}
}

CSimEtherCatCoeServer::CSimEtherCatCoeServer(CSimDevice& device, const CSimFaultPlan& faults)
    : m_device(device), m_faults(faults)
{
}

// Looks among the faults planned for the current request number, so Handle must have counted the
// request before; the first fault of the kind wins.
std::optional<CSimFault> CSimEtherCatCoeServer::FindFault(ESimFaultKind kind) const
{
    for (const CSimFault& fault : m_faults.GetFaults(m_requestNumber))
    {
        if (fault.m_kind == kind)
        {
            return fault;
        }
    }
    return std::nullopt;
}

bool CSimEtherCatCoeServer::HasFault(ESimFaultKind kind) const
{
    return FindFault(kind).has_value();
}

std::optional<std::vector<uint8_t>> CSimEtherCatCoeServer::Handle(const std::vector<uint8_t>& mailbox,
                                                                  size_t readMailboxSize)
{
    // The write mailbox must hold both headers, and the read mailbox both headers and a fixed SDO
    // part. This also keeps the capacity subtractions further down from wrapping below zero.
    if (mailbox.size() < kMailboxHeaderSize + 2 || readMailboxSize < kMailboxHeaderSize + 2 + kSdoFixed)
    {
        return std::nullopt;
    }
    const uint16_t length = Word(mailbox.data());
    const uint16_t coeHeader = Word(mailbox.data() + 6);
    // The length counts the CoE header and the SDO bytes, so 3 is the least that includes a
    // command byte. The top four bits of the CoE header must name service 2, the SDO request.
    if ((mailbox[5] & 0x0F) != kTypeCoe || length < 2 + 1 || length > mailbox.size() - kMailboxHeaderSize ||
        (coeHeader >> 12) != 2)
    {
        return std::nullopt;
    }
    // Mailboxes refused above are not counted, so fault numbers refer to well-formed SDO requests,
    // segments and aborts included.
    ++m_requestNumber;
    const std::optional<CSimFault> held = FindFault(ESimFaultKind::HeldAnswer);
    // Set again for each counted request, so a hold does not carry over to the next answer.
    m_heldPolls = held ? held->m_argument.value_or(0) : 0;
    if (HasFault(ESimFaultKind::EchoedRequest))
    {
        // The request comes back as it was written, as from a path that reflects it; it does not act.
        return std::vector<uint8_t>(mailbox.begin(), mailbox.begin() + static_cast<std::ptrdiff_t>(
                                                                            std::min(mailbox.size(), readMailboxSize)));
    }
    const uint8_t* sdo = mailbox.data() + 8;
    const size_t sdoSize = length - 2u;
    const uint8_t command = sdo[0];
    // A segment may be shorter than 8 bytes; the index and subindex then read as 0 instead of
    // bytes behind the service.
    const auto fixed = [&](size_t offset) { return sdoSize >= kSdoFixed ? sdo[offset] : uint8_t{0}; };
    const uint16_t index = static_cast<uint16_t>(fixed(1) | fixed(2) << 8);
    const uint8_t subIndex = fixed(3);
    // The room in the read mailbox behind its header, the CoE header and the fixed SDO part.
    const size_t capacity = readMailboxSize - kMailboxHeaderSize - 2;
    const uint8_t specifier = command >> 5;
    if (specifier == 4)
    {
        // The master's abort ends the transfer; it is not answered.
        m_state = EState::Idle;
        return std::nullopt;
    }
    SAnswer answer;
    const std::optional<CSimFault> abort = FindFault(ESimFaultKind::SdoAbort);
    if (abort)
    {
        // The abort stands in for the answer and the request does not act; a segment's abort names
        // the object of its transfer.
        const bool segment = specifier == 0 || specifier == 3;
        // Segment requests carry no index of their own, so the one kept since the initiate is
        // used. Abort also ends the transfer, and later segments of it are refused.
        answer = Abort(segment ? m_index : index, segment ? m_subIndex : subIndex, abort->m_argument.value_or(0));
    }
    else
    {
        answer = Serve(sdo, sdoSize, length, index, subIndex, capacity);
    }
    // Initiate answers and aborts name the object (the segment answers carry data there).
    const uint8_t answered = answer.sdo[0] >> 5;
    // The top three bits tell the answers apart: 0x43 gives 2, 0x60 gives 3 and 0x80 gives 4,
    // while the segment answers give 1 for a download and 0 for an upload.
    if (answered >= 2 && answered <= 4)
    {
        if (HasFault(ESimFaultKind::OtherIndex))
        {
            const auto other = static_cast<uint16_t>(Word(answer.sdo.data() + 1) + 1);
            answer.sdo[1] = static_cast<uint8_t>(other & 0xFF);
            answer.sdo[2] = static_cast<uint8_t>(other >> 8);
        }
        if (HasFault(ESimFaultKind::OtherSubIndex))
        {
            ++answer.sdo[3];
        }
    }
    // The mailbox counter runs 1 to 7 and then returns to 1; it skips 0 and advances only for
    // answers built here, not for echoes.
    m_counter = static_cast<uint8_t>(m_counter % 7 + 1);
    std::vector<uint8_t> result(kMailboxHeaderSize + 2);
    const std::optional<CSimFault> otherLength = FindFault(ESimFaultKind::OtherMailboxLength);
    // A planned length changes only the header field; the bytes that follow stay complete.
    const auto answerLength =
        static_cast<uint16_t>(otherLength ? otherLength->m_argument.value_or(0) : 2 + answer.sdo.size());
    const std::optional<CSimFault> otherType = FindFault(ESimFaultKind::OtherMailboxType);
    const uint8_t type = otherType ? static_cast<uint8_t>(otherType->m_argument.value_or(0)) : kTypeCoe;
    result[0] = static_cast<uint8_t>(answerLength & 0xFF);
    result[1] = static_cast<uint8_t>(answerLength >> 8);
    // The address bytes of the request are returned unchanged.
    result[2] = mailbox[2];
    result[3] = mailbox[3];
    result[4] = 0;
    result[5] = static_cast<uint8_t>(type | m_counter << 4);
    result[6] = static_cast<uint8_t>(answer.coeHeader & 0xFF);
    result[7] = static_cast<uint8_t>(answer.coeHeader >> 8);
    result.insert(result.end(), answer.sdo.begin(), answer.sdo.end());
    return result;
}

// Picks the step by the top three bits of the command byte. The capacity passed in still includes
// the SDO part: a read mailbox of 128 bytes gives 120, which leaves 112 for data in an upload
// initiate and 119 in a segment.
CSimEtherCatCoeServer::SAnswer CSimEtherCatCoeServer::Serve(const uint8_t* sdo, size_t sdoSize, uint16_t length,
                                                             uint16_t index, uint8_t subIndex, size_t capacity)
{
    const uint8_t command = sdo[0];
    SAnswer answer;
    switch (command >> 5)
    {
    case 0:
        answer = DownloadSegment(sdo, sdoSize, length);
        break;
    case 1:
        answer = sdoSize < kSdoFixed ? Abort(0, 0, kSimAbortCommandSpecifier) : DownloadInitiate(sdo, sdoSize);
        break;
    case 2:
        answer = sdoSize < kSdoFixed ? Abort(0, 0, kSimAbortCommandSpecifier)
                                     : UploadInitiate(index, subIndex, capacity - kSdoFixed);
        break;
    case 3:
        answer = UploadSegment(command, capacity - 1);
        break;
    default:
        answer = Abort(index, subIndex, kSimAbortCommandSpecifier);
        break;
    }
    return answer;
}

// Every abort returns the server to idle, so the master must begin again with an initiate. Aborts
// travel under CoE service 2, other answers under service 3.
CSimEtherCatCoeServer::SAnswer CSimEtherCatCoeServer::Abort(uint16_t index, uint8_t subIndex, uint32_t code)
{
    m_state = EState::Idle;
    return {SdoRecord(0x80, index, subIndex, code), kCoeSdoRequest};
}

// Writes the value at once if this mailbox holds all of it; otherwise keeps the part that came and
// waits for segments.
CSimEtherCatCoeServer::SAnswer CSimEtherCatCoeServer::DownloadInitiate(const uint8_t* sdo, size_t size)
{
    const uint16_t index = Word(sdo + 1);
    const uint8_t subIndex = sdo[3];
    const bool expedited = (sdo[0] & 0x02) != 0;
    const bool sized = (sdo[0] & 0x01) != 0;
    m_state = EState::Idle;
    uint32_t code = 0;
    if (expedited)
    {
        // Bits 2 and 3 count the unused bytes: command 0x2B has 2 there, so 4 - 2 = 2 bytes are
        // written. Without the size bit all four are taken.
        const size_t count = sized ? 4 - (sdo[0] >> 2 & 0x03) : 4;
        code = m_device.WriteObject(index, subIndex, std::vector<uint8_t>(sdo + 4, sdo + 4 + count));
    }
    else
    {
        // Without an announced size, the bytes in this mailbox are the whole value, so no segments
        // follow.
        const uint32_t complete = sized ? Long(sdo + 4) : static_cast<uint32_t>(size - kSdoFixed);
        const size_t carried = size - kSdoFixed;
        if (carried >= complete)
        {
            // Bytes beyond the announced size are ignored.
            code = m_device.WriteObject(index, subIndex, std::vector<uint8_t>(sdo + kSdoFixed, sdo + kSdoFixed + complete));
        }
        else if ((code = m_device.CheckWrite(index, subIndex, complete)) == 0)
        {
            // Reached only when the device accepts the object and size, so a refused write is
            // aborted here and not after all the segments. With 300 bytes announced and 112
            // carried, 188 are still to come.
            m_state = EState::Downloading;
            m_index = index;
            m_subIndex = subIndex;
            m_completeSize = complete;
            m_data.assign(sdo + kSdoFixed, sdo + size);
            m_toggle = 0;
        }
    }
    if (code != 0)
    {
        return Abort(index, subIndex, code);
    }
    return {SdoRecord(0x60, index, subIndex, 0), kCoeSdoResponse};
}

// Appends one segment to the kept data and writes the object after the last one; an abort before
// that leaves the object untouched.
CSimEtherCatCoeServer::SAnswer CSimEtherCatCoeServer::DownloadSegment(const uint8_t* sdo, size_t size,
                                                                       uint16_t mailboxLength)
{
    if (m_state != EState::Downloading)
    {
        return Abort(0, 0, kSimAbortCommandSpecifier);
    }
    const uint8_t toggle = sdo[0] & kToggle;
    // The toggle bit starts at 0 and flips with each accepted segment, so a repeated or lost
    // segment shows up here.
    if (toggle != m_toggle)
    {
        return Abort(m_index, m_subIndex, kSimAbortToggleBit);
    }
    // A segment of the shortest mailbox tells its size in n, a longer one by the mailbox length.
    const size_t count = mailboxLength <= 10 ? kSegmentData - (sdo[0] >> 1 & 0x07) : size - 1;
    // The count must fit both the bytes received and what is left of the announced size, before
    // anything is copied.
    if (count > size - 1 || m_data.size() + count > m_completeSize)
    {
        return Abort(m_index, m_subIndex, kSimAbortLengthTooHigh);
    }
    m_data.insert(m_data.end(), sdo + 1, sdo + 1 + count);
    m_toggle ^= kToggle;
    // The fault alters only the answer; the toggle expected next has already moved on as usual.
    const uint8_t answerToggle = HasFault(ESimFaultKind::WrongToggle) ? toggle ^ kToggle : toggle;
    if ((sdo[0] & kLastSegment) != 0)
    {
        m_state = EState::Idle;
        // A last segment that leaves the data short of the announced size is aborted without a
        // write.
        const uint32_t code = m_data.size() != m_completeSize ? kAbortLength
                                                               : m_device.WriteObject(m_index, m_subIndex, m_data);
        if (code != 0)
        {
            return Abort(m_index, m_subIndex, code);
        }
    }
    // The acknowledgement has 7 zero bytes behind its command byte, which brings it to the 8 bytes
    // of a fixed SDO part.
    std::vector<uint8_t> answer(1 + kSegmentData, 0);
    answer[0] = static_cast<uint8_t>(0x20 | answerToggle);
    return {answer, kCoeSdoResponse};
}

// Reads the whole value once; later segments are cut from that copy, so changes to the object in
// between do not mix into the transfer.
CSimEtherCatCoeServer::SAnswer CSimEtherCatCoeServer::UploadInitiate(uint16_t index, uint8_t subIndex,
                                                                      size_t capacity)
{
    m_state = EState::Idle;
    std::vector<uint8_t> value;
    const uint32_t code = m_device.ReadObject(index, subIndex, value);
    if (code != 0)
    {
        return Abort(index, subIndex, code);
    }
    const bool otherSize = HasFault(ESimFaultKind::OtherSize);
    // An empty value takes the normal path below with a size of 0, since the expedited form has no
    // code for zero bytes.
    if (!value.empty() && value.size() <= 4)
    {
        // Expedited, with the size in n, or without it (the bytes beyond the value are 0).
        size_t announced = otherSize ? (value.size() == 4 ? 3 : value.size() + 1) : value.size();
        // Two bytes give 0x43 | 2 << 2 = 0x4B. The size fault announces one byte more, or 3 for a
        // value of 4 bytes, and the data stays the same.
        const auto expedited = static_cast<uint8_t>(HasFault(ESimFaultKind::UnsizedExpedited)
                                                        ? 0x42
                                                        : 0x43 | (4 - announced) << 2);
        std::vector<uint8_t> answer = SdoRecord(expedited, index, subIndex, 0);
        std::copy(value.begin(), value.end(), answer.begin() + 4);
        return {answer, kCoeSdoResponse};
    }
    const auto complete = static_cast<uint32_t>(value.size() + (otherSize ? 1 : 0));
    std::vector<uint8_t> answer = SdoRecord(0x41, index, subIndex, complete);
    const size_t chunk = std::min(value.size(), capacity);
    answer.insert(answer.end(), value.begin(), value.begin() + static_cast<std::ptrdiff_t>(chunk));
    // With room for 112 bytes, a value of 300 leaves 188 for segments; one that fits needs no
    // further state.
    if (chunk < value.size())
    {
        m_state = EState::Uploading;
        m_index = index;
        m_subIndex = subIndex;
        // The first chunk is copied into the answer before the value is moved away.
        m_data = std::move(value);
        m_offset = chunk;
        m_toggle = 0;
    }
    return {answer, kCoeSdoResponse};
}

CSimEtherCatCoeServer::SAnswer CSimEtherCatCoeServer::UploadSegment(uint8_t command, size_t capacity)
{
    if (m_state != EState::Uploading)
    {
        return Abort(0, 0, kSimAbortCommandSpecifier);
    }
    const uint8_t toggle = command & kToggle;
    if (toggle != m_toggle)
    {
        return Abort(m_index, m_subIndex, kSimAbortToggleBit);
    }
    m_toggle ^= kToggle;
    const size_t chunk = std::min(m_data.size() - m_offset, capacity);
    // The last bit goes out with the final bytes, so a value that ends exactly at the capacity
    // needs no empty segment.
    const bool last = m_offset + chunk == m_data.size();
    const uint8_t answerToggle = HasFault(ESimFaultKind::WrongToggle) ? toggle ^ kToggle : toggle;
    // Fewer than 7 bytes are padded to the shortest mailbox and counted in n.
    const size_t unused = chunk < kSegmentData ? kSegmentData - chunk : 0;
    // A last chunk of 3 bytes has 4 unused: 4 << 1 | 1 = 0x09, or 0x19 with the toggle set.
    std::vector<uint8_t> answer = {
        static_cast<uint8_t>(answerToggle | unused << 1 | (last ? kLastSegment : 0))};
    answer.insert(answer.end(), m_data.begin() + static_cast<std::ptrdiff_t>(m_offset),
                  m_data.begin() + static_cast<std::ptrdiff_t>(m_offset + chunk));
    answer.resize(answer.size() + unused, 0);
    m_offset += chunk;
    if (last)
    {
        m_state = EState::Idle;
    }
    return {answer, kCoeSdoResponse};
}
