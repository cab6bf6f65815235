/*
 * Moves one object value at a time through m_buffer in segments of 16-bit words, with m_transfer
 * telling the direction. A start request opens the transfer and handles its first segment itself;
 * the next-segment requests carry on from there. Words builds the head of each answer and also
 * closes the transfer on an error or after the last segment. A write reaches the device when all
 * announced words are in. Other opcodes drop the word transfer and go to the base class, which
 * keeps a separate transfer of its own.
 */
#include "simulator/SimKoraWordTransferServer.h"

#include "simulator/SimAbortCodes.h"
#include "simulator/SimBytes.h"

#include <algorithm>

namespace
{
constexpr uint8_t kReadODObject = 0x0A;
constexpr uint8_t kReadODObjectNextSegment = 0x0B;
constexpr uint8_t kWriteODObject = 0x0C;
constexpr uint8_t kWriteODObjectNextSegment = 0x0D;
// The segment way's requests that name an object: index, subindex and node id first.
constexpr uint8_t kFirstObjectRequest = 0x10;
constexpr uint8_t kLastObjectRequest = 0x13;

// Error words, the low words of the device errors 0x0F00xxxx.
constexpr uint16_t kWordSubIndexMissing = 0xFFB7;
constexpr uint16_t kWordSdoAbort = 0xFFBA;
constexpr uint16_t kWordNoMoreSegments = 0xFFBB;
constexpr uint16_t kWordLength = 0xFFBD;
constexpr uint16_t kWordObjectMissing = 0xFFF5;
constexpr uint16_t kWordReadOnly = 0xFFF6;

uint16_t ErrorWord(uint32_t code)
{
    switch (code)
    {
    case 0:
        return 0;
    case kSimAbortNoObject:
        return kWordObjectMissing;
    case kSimAbortNoSubIndex:
        return kWordSubIndexMissing;
    case kSimAbortReadOnly:
        return kWordReadOnly;
    case kSimAbortLengthTooHigh:
    case kSimAbortLengthTooLow:
        return kWordLength;
    default:
        // Device errors keep their low word: 0x0F00FFF5 becomes 0xFFF5, so an object refused on
        // this way looks to the host like a missing one. Any other code becomes the general abort
        // word.
        return (code & 0xFFFF0000u) == 0x0F000000u ? static_cast<uint16_t>(code) : kWordSdoAbort;
    }
}
} // namespace

// The base class keeps its device and CAN side private, so this class holds its own references to
// the same two. The cast gives null for a device of another family.
CSimKoraWordTransferServer::CSimKoraWordTransferServer(CSimDevice& device, CSimCanSdoClient* canSide)
    : CSimKoraCommandServer(device, canSide), m_device(device),
      m_koraDevice(dynamic_cast<const CSimKoraDevice*>(&device)), m_canSide(canSide), m_transfer(ETransfer::None),
      m_index(0), m_subIndex(0), m_position(0)
{
}

uint32_t CSimKoraWordTransferServer::CheckAccessWay(CSimKoraDevice::EAccessWay way, uint16_t index, uint8_t subIndex,
                                                    uint8_t nodeId) const
{
    // Requests for another node go on unchanged.
    if (m_koraDevice == nullptr || IsSimOtherCanNode(m_device, m_canSide, nodeId))
    {
        // A device of another family has no knobs to ask, so nothing is refused here.
        return 0;
    }
    return m_koraDevice->CheckAccessWay(way, index, subIndex);
}

std::vector<uint8_t> CSimKoraWordTransferServer::Words(uint16_t error, uint16_t more, uint16_t count)
{
    // Since this may clear m_buffer, callers have to take what they need from it before they call.
    // An answer with more to follow and 2 words starts 00 00 01 00 02 00.
    if (error != 0 || more == 0)
    {
        m_transfer = ETransfer::None;
        m_buffer.clear();
    }
    std::vector<uint8_t> answer;
    AppendSimLittleEndian(answer, error, 2);
    AppendSimLittleEndian(answer, more, 2);
    AppendSimLittleEndian(answer, count, 2);
    return answer;
}

std::vector<uint8_t> CSimKoraWordTransferServer::AnswerError(uint8_t opCode, uint32_t code)
{
    // The layout follows the opcode: 0x0A to 0x0D get the three words, all others the base class's
    // answer with a 4-byte code.
    if (opCode >= kReadODObject && opCode <= kWriteODObjectNextSegment)
    {
        return Words(ErrorWord(code), 0, 0);
    }
    m_transfer = ETransfer::None;
    return CSimKoraCommandServer::AnswerError(opCode, code);
}

std::vector<uint8_t> CSimKoraWordTransferServer::Answer(uint8_t opCode, const std::vector<uint8_t>& data)
{
    switch (opCode)
    {
    case kReadODObject:
        return StartRead(data);
    case kReadODObjectNextSegment:
        // Asking for the next read segment during a download is an error that also ends the
        // download, because Words drops the transfer.
        return m_transfer == ETransfer::Upload ? NextReadSegment() : Words(kWordNoMoreSegments, 0, 0);
    case kWriteODObject:
        return StartWrite(data);
    case kWriteODObjectNextSegment:
        if (m_transfer != ETransfer::Download)
        {
            return Words(kWordNoMoreSegments, 0, 0);
        }
        // WriteSegment reads the word count without a check of its own, so these 2 bytes must be
        // there.
        if (data.size() < 2)
        {
            return Words(kWordLength, 0, 0);
        }
        return WriteSegment(data.data(), data.size());
    default:
        // Any other request ends a word transfer left open.
        m_transfer = ETransfer::None;
        m_buffer.clear();
        // A request too short to name an object is passed on unchecked; the base class refuses it
        // for its length.
        if (opCode >= kFirstObjectRequest && opCode <= kLastObjectRequest && data.size() >= 4)
        {
            const uint32_t code = CheckAccessWay(CSimKoraDevice::EAccessWay::Segments,
                                                 static_cast<uint16_t>(GetSimLittleEndian(data.data(), 2)), data[2],
                                                 data[3]);
            if (code != 0)
            {
                // This also ends a segmented transfer left open in the base class, as the object
                // request itself would have done.
                return AnswerError(opCode, code);
            }
        }
        return CSimKoraCommandServer::Answer(opCode, data);
    }
}

std::vector<uint8_t> CSimKoraWordTransferServer::StartRead(const std::vector<uint8_t>& data)
{
    m_transfer = ETransfer::None;
    // The request holds the node id in byte 0, the index in bytes 2 and 3 and the subindex as a
    // word in bytes 4 and 5, of which the low byte counts.
    if (data.size() < 6)
    {
        return Words(kWordLength, 0, 0);
    }
    const auto index = static_cast<uint16_t>(GetSimLittleEndian(data.data() + 2, 2));
    const auto subIndex = static_cast<uint8_t>(GetSimLittleEndian(data.data() + 4, 2));
    std::vector<uint8_t> value;
    uint32_t code = CheckAccessWay(CSimKoraDevice::EAccessWay::WordTransfer, index, subIndex, data[0]);
    if (code == 0)
    {
        code = m_device.ReadObject(index, subIndex, value);
    }
    if (code != 0)
    {
        return Words(ErrorWord(code), 0, 0);
    }
    // This is set before the first segment is cut, because a value of up to 54 bytes is finished
    // with it and Words then ends the transfer at once.
    m_transfer = ETransfer::Upload;
    m_buffer = std::move(value);
    m_position = 0;
    return NextReadSegment();
}

std::vector<uint8_t> CSimKoraWordTransferServer::NextReadSegment()
{
    // A segment holds up to 2 * 27 = 54 bytes. A value of 100 bytes goes out as 54 bytes (27
    // words, more 1) and then 46 (23 words, more 0); an empty value gives one answer with count 0.
    const uint32_t length =
        std::min<uint32_t>(static_cast<uint32_t>(m_buffer.size()) - m_position, 2 * kMaxSegmentWords);
    // The bytes are copied out, and more is worked out, before Words is called, which clears
    // m_buffer at the last segment.
    std::vector<uint8_t> segment(m_buffer.begin() + m_position, m_buffer.begin() + m_position + length);
    m_position += length;
    const bool more = m_position < m_buffer.size();
    // An odd last byte fills its word with zero.
    segment.resize((segment.size() + 1) / 2 * 2, 0);
    std::vector<uint8_t> answer = Words(0, more ? 1 : 0, static_cast<uint16_t>(segment.size() / 2));
    answer.insert(answer.end(), segment.begin(), segment.end());
    return answer;
}

std::vector<uint8_t> CSimKoraWordTransferServer::StartWrite(const std::vector<uint8_t>& data)
{
    m_transfer = ETransfer::None;
    m_buffer.clear();
    // The 10 bytes are the address as in a read, the total word count in bytes 6 and 7, and the
    // first segment's own word count in bytes 8 and 9.
    if (data.size() < 10)
    {
        return Words(kWordLength, 0, 0);
    }
    m_index = static_cast<uint16_t>(GetSimLittleEndian(data.data() + 2, 2));
    m_subIndex = static_cast<uint8_t>(GetSimLittleEndian(data.data() + 4, 2));
    m_position = static_cast<uint32_t>(GetSimLittleEndian(data.data() + 6, 2));
    uint32_t code = CheckAccessWay(CSimKoraDevice::EAccessWay::WordTransfer, m_index, m_subIndex, data[0]);
    // After a refusal FindObject is not called, so code keeps the reason of the refusal; otherwise
    // FindObject supplies it.
    if (code != 0 || m_device.FindObject(m_index, m_subIndex, code) == nullptr)
    {
        return Words(ErrorWord(code), 0, 0);
    }
    m_transfer = ETransfer::Download;
    return WriteSegment(data.data() + 8, data.size() - 8);
}

std::vector<uint8_t> CSimKoraWordTransferServer::WriteSegment(const uint8_t* segment, size_t size)
{
    const auto words = static_cast<uint32_t>(GetSimLittleEndian(segment, 2));
    // The count must be covered by the bytes received; bytes beyond it are ignored.
    if (size < 2 + 2 * static_cast<size_t>(words) || words > kMaxSegmentWords)
    {
        return Words(kWordLength, 0, 0);
    }
    // m_position counts words here, so it is doubled. With 30 words announced and 27 received, a
    // segment of 4 would make 62 bytes against 60; it is refused and the transfer ends.
    if (m_buffer.size() + 2 * words > 2 * static_cast<size_t>(m_position))
    {
        return Words(kWordLength, 0, 0);
    }
    m_buffer.insert(m_buffer.end(), segment + 2, segment + 2 + 2 * words);
    // The answer counts the words of this segment, not the sum so far. A write announced with 0
    // words does not stop here and goes on with an empty value.
    if (m_buffer.size() < 2 * static_cast<size_t>(m_position))
    {
        return Words(0, 1, static_cast<uint16_t>(words));
    }
    // The object takes as many of the bytes as it holds; the rest is the filler of the last word.
    uint32_t code = 0;
    // The transfer remembers just index and subindex between segments, so the object is looked up
    // again for its size.
    const CSimObject* object = m_device.FindObject(m_index, m_subIndex, code);
    std::vector<uint8_t> value;
    value.swap(m_buffer);
    if (object != nullptr && value.size() > object->m_maxSize)
    {
        // An object of 5 bytes arrives as 3 words, 6 bytes, and the last byte is dropped.
        value.resize(object->m_maxSize);
    }
    code = object == nullptr ? code : m_device.WriteObject(m_index, m_subIndex, value);
    // The transfer ends here whether or not the device took the value, so after an error the host
    // has to send it again from the start.
    return Words(ErrorWord(code), 0, static_cast<uint16_t>(words));
}
