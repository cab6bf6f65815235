/*
 * Answers object, segment and network requests whose data starts with an address, using the
 * operation codes and layout variations of the given command set. Answer picks a handler by
 * operation code; object requests go to a device of the model or, when the model lacks the node,
 * to the CAN side. An initiate request opens m_transfer, the one transfer the server holds, and
 * the segment requests that follow carry it on. Any new object request, a refused segment or the
 * reset of a modelled node ends it. Each answer starts with a code, where 0 means success.
 */
#include "simulator/SimAddressedCommandServer.h"

#include "simulator/SimAbortCodes.h"
#include "simulator/SimBytes.h"

#include <algorithm>

namespace
{
constexpr uint8_t kSendNmtService = 0x4B;
constexpr uint8_t kSendCanFrame = 0x50;
constexpr uint8_t kRequestCanFrame = 0x51;
constexpr uint8_t kSendLssFrame = 0x54;
constexpr uint8_t kReadLssFrame = 0x55;

constexpr uint8_t kToggleBit = 0x01;
// In a read answer this bit marks the last piece; in a write request its sense depends on
// m_writeMoreBit.
constexpr uint8_t kSegmentBit = 0x02;
constexpr size_t kExpeditedSize = 4;
constexpr size_t kFrameSize = 8;

constexpr uint8_t kNmtStart = 0x01;
constexpr uint8_t kNmtStop = 0x02;
constexpr uint8_t kNmtPreOperational = 0x80;
constexpr uint8_t kNmtResetNode = 0x81;
constexpr uint8_t kNmtResetCommunication = 0x82;
} // namespace

const SSimAddressedCommandSet SSimAddressedCommandSet::kSoriv = {
    0x60, 0x68, 0x61, 0x69, 0x62, 0x6A, EAddress::Selector, true, true, false};
const SSimAddressedCommandSet SSimAddressedCommandSet::kPrax = {
    0x60, 0x68, 0x61, 0x69, 0x62, 0x6A, EAddress::NodeId, false, false, false};
const SSimAddressedCommandSet SSimAddressedCommandSet::kLumo2 = {
    0x40, 0x48, 0x41, 0x49, 0x42, 0x4A, EAddress::NetworkAndNode, false, false, true};

CSimAddressedCommandServer::CSimAddressedCommandServer(CSimDevice& device, const CSimNetworkNodes& nodes,
                                                       const SSimAddressedCommandSet& set, CSimCanSdoClient* canSide)
    : m_device(device), m_nodes(nodes), m_set(set), m_canSide(canSide)
{
}

// Pads the code with zeros to the length that belongs to the operation code, so the host finds a
// fixed layout even on failure. A refused segment read, for example, is the code and 2 zero bytes.
// Writes and unknown operation codes get the code alone.
std::vector<uint8_t> CSimAddressedCommandServer::ErrorLayout(uint8_t opCode, uint32_t code) const
{
    std::vector<uint8_t> answer = MakeSimCodeAnswer(code);
    if (opCode == m_set.m_read || (m_set.m_initiateReadCarriesData && opCode == m_set.m_initiateRead))
    {
        answer.resize(4 + kExpeditedSize, 0);
    }
    else if (opCode == m_set.m_initiateRead)
    {
        answer.resize(4 + 4, 0);
    }
    else if (opCode == m_set.m_segmentRead || opCode == m_set.m_segmentWrite)
    {
        answer.resize(4 + 2, 0);
    }
    else if (m_set.m_networkServices && (opCode == kRequestCanFrame || opCode == kReadLssFrame))
    {
        answer.resize(4 + kFrameSize, 0);
    }
    return answer;
}

// Also gives up the open transfer, so after a refused segment the host has to start again with an
// initiate request.
std::vector<uint8_t> CSimAddressedCommandServer::AnswerError(uint8_t opCode, uint32_t code)
{
    m_transfer.End();
    return ErrorLayout(opCode, code);
}

std::vector<uint8_t> CSimAddressedCommandServer::Answer(uint8_t opCode, const std::vector<uint8_t>& data)
{
    if (opCode == m_set.m_read || opCode == m_set.m_write || opCode == m_set.m_initiateRead ||
        opCode == m_set.m_initiateWrite)
    {
        return ObjectRequest(opCode, data);
    }
    if (opCode == m_set.m_segmentRead)
    {
        return SegmentRead(data);
    }
    if (opCode == m_set.m_segmentWrite)
    {
        return SegmentWrite(data);
    }
    if (m_set.m_networkServices)
    {
        return NetworkService(opCode, data);
    }
    // ErrorLayout rather than AnswerError: an unknown operation code leaves an open transfer as it
    // is.
    return ErrorLayout(opCode, kSimErrorIllegalCommand);
}

// Counts the bytes before the index: two for the network and one for the node, or a single byte
// for the other address kinds.
size_t CSimAddressedCommandServer::GetAddressSize() const
{
    return m_set.m_address == SSimAddressedCommandSet::EAddress::NetworkAndNode ? 3 : 1;
}

// The caller must have checked that data holds the whole address. Null means that the model has no
// such node.
CSimDevice* CSimAddressedCommandServer::FindTarget(const std::vector<uint8_t>& data) const
{
    switch (m_set.m_address)
    {
    case SSimAddressedCommandSet::EAddress::Selector:
        return &m_device;
    case SSimAddressedCommandSet::EAddress::NodeId:
        // Node id 0 in the request reaches the device, and a device whose own id is 0 answers to
        // every id. A device with id 5 thus takes 0 and 5, while 7 gives null.
        return data[0] == 0 || m_device.GetNodeId() == 0 || data[0] == m_device.GetNodeId() ? &m_device : nullptr;
    case SSimAddressedCommandSet::EAddress::NetworkAndNode:
        return m_nodes.Find(static_cast<uint16_t>(GetSimLittleEndian(data.data(), 2)), data[2]);
    }
    return nullptr;
}

std::vector<uint8_t> CSimAddressedCommandServer::ObjectRequest(uint8_t opCode, const std::vector<uint8_t>& data)
{
    // Every new object access ends a transfer left open.
    m_transfer.End();
    const size_t address = GetAddressSize();
    const bool writes = opCode == m_set.m_write || opCode == m_set.m_initiateWrite;
    // After the address come index (2) and sub-index (1), and for both kinds of write 4 more
    // bytes. With a three-byte address a read needs 6 bytes and a write 10; with a one-byte
    // address they need 4 and 8.
    if (data.size() < address + 3 + (writes ? 4 : 0))
    {
        return ErrorLayout(opCode, kSimErrorCallingParameter);
    }
    CSimDevice* target = FindTarget(data);
    // A node the controller's model lacks is asked on the CAN side, where without one nothing
    // answers.
    const bool forward = target == nullptr;
    if (forward && m_canSide == nullptr)
    {
        return ErrorLayout(opCode, kSimAbortTimeout);
    }
    const auto index = static_cast<uint16_t>(GetSimLittleEndian(data.data() + address, 2));
    const uint8_t subIndex = data[address + 2];
    // The node id is the last address byte in either layout: data[2] after a network number, else
    // data[0].
    const uint8_t nodeId = data[address - 1];
    const uint8_t* const field = data.data() + address + 3;
    std::vector<uint8_t> value;
    uint32_t code = 0;
    if (opCode == m_set.m_read)
    {
        code = forward ? m_canSide->Upload(nodeId, index, subIndex, value) : target->ReadObject(index, subIndex, value);
        if (code == 0 && value.size() > kExpeditedSize &&
            m_set.m_address == SSimAddressedCommandSet::EAddress::NetworkAndNode)
        {
            // The controller's object does not fit the answer: the upload stays open for the
            // segment reads, and the answer's data bytes carry its size, as an SDO server's
            // initiate answer does.
            std::vector<uint8_t> answer = MakeSimCodeAnswer(kSimErrorSegmentedTransferRequired);
            // The size has to be appended before the value is moved into the transfer. Offset 0
            // says that no data has been sent yet.
            AppendSimLittleEndian(answer, value.size(), kExpeditedSize);
            m_transfer.StartUpload(std::move(value), 0);
            return answer;
        }
        // With the other address kinds no transfer is opened, so the host has to send an initiate
        // read for such an object.
        if (code == 0 && value.size() > kExpeditedSize)
        {
            code = kSimErrorSegmentedTransferRequired;
        }
        if (code != 0)
        {
            return ErrorLayout(opCode, code);
        }
        // The answer has no length field, so a shorter value is filled with zeros: a 1-byte object
        // goes out as its byte and three zeros.
        value.resize(kExpeditedSize, 0);
        std::vector<uint8_t> answer = MakeSimCodeAnswer(0);
        answer.insert(answer.end(), value.begin(), value.end());
        return answer;
    }
    if (opCode == m_set.m_write)
    {
        if (forward)
        {
            // The node takes as many of the 4 bytes as its object holds.
            value.assign(field, field + kExpeditedSize);
            return MakeSimCodeAnswer(m_canSide->Download(nodeId, index, subIndex, value, false));
        }
        const CSimObject* object = target->FindObject(index, subIndex, code);
        if (object == nullptr)
        {
            return MakeSimCodeAnswer(code);
        }
        value.assign(field, field + kExpeditedSize);
        // The request always carries 4 bytes, so they are cut to the object's size: a 2-byte
        // object is written with the first two.
        value.resize(std::min<size_t>(object->m_maxSize, kExpeditedSize));
        return MakeSimCodeAnswer(target->WriteObject(index, subIndex, value));
    }
    if (opCode == m_set.m_initiateRead)
    {
        code = forward ? m_canSide->Upload(nodeId, index, subIndex, value) : target->ReadObject(index, subIndex, value);
        if (code != 0)
        {
            return ErrorLayout(opCode, code);
        }
        std::vector<uint8_t> answer = MakeSimCodeAnswer(0);
        AppendSimLittleEndian(answer, value.size(), 4);
        uint32_t sent = 0;
        if (m_set.m_initiateReadCarriesData)
        {
            // The first piece travels with the initiate answer, and a value of at most
            // kMaxSegmentSize bytes goes out whole. Its count is a single byte, so kMaxSegmentSize
            // must not exceed 255.
            sent = std::min<uint32_t>(static_cast<uint32_t>(value.size()), kMaxSegmentSize);
            answer.push_back(static_cast<uint8_t>(sent));
            answer.insert(answer.end(), value.begin(), value.begin() + sent);
        }
        // The segment reads continue after the bytes already sent. The move comes last because the
        // answer is filled from value above.
        m_transfer.StartUpload(std::move(value), sent);
        return answer;
    }
    // Only the initiate write is left here, and its 4 bytes are the total size of the data to
    // come, not data.
    const auto size = static_cast<uint32_t>(GetSimLittleEndian(field, 4));
    if (forward)
    {
        // The node gets the initiate now and each segment as it comes; it answers them.
        return MakeSimCodeAnswer(m_canSide->OpenDownload(nodeId, index, subIndex, size, m_transfer));
    }
    // The write is checked against the announced size before any segment arrives, and a refused
    // one opens no transfer.
    code = target->CheckWrite(index, subIndex, size);
    if (code == 0)
    {
        m_transfer.StartDownload(*target, index, subIndex, size);
    }
    return MakeSimCodeAnswer(code);
}

std::vector<uint8_t> CSimAddressedCommandServer::SegmentRead(const std::vector<uint8_t>& data)
{
    const uint8_t opCode = m_set.m_segmentRead;
    // An empty request has no toggle to read and is reported as incomplete. CheckSegment has to
    // refuse it, since data[0] is read right after.
    const bool complete = !data.empty();
    const uint32_t refusal = m_transfer.CheckSegment(true, complete, complete && (data[0] & kToggleBit) != 0);
    if (refusal != 0)
    {
        return AnswerError(opCode, refusal);
    }
    const uint8_t toggle = data[0] & kToggleBit;
    bool last = false;
    const std::vector<uint8_t> piece = m_transfer.NextPiece(kMaxSegmentSize, last);
    std::vector<uint8_t> answer = MakeSimCodeAnswer(0);
    answer.push_back(static_cast<uint8_t>(piece.size()));
    // Echoes the host's toggle and adds the last mark: toggle 1 on the final piece gives 0x03,
    // toggle 0 with more to come gives 0x00.
    answer.push_back(static_cast<uint8_t>(toggle | (last ? kSegmentBit : 0)));
    answer.insert(answer.end(), piece.begin(), piece.end());
    return answer;
}

std::vector<uint8_t> CSimAddressedCommandServer::SegmentWrite(const std::vector<uint8_t>& data)
{
    const uint8_t opCode = m_set.m_segmentWrite;
    // The count and flags bytes must be followed by at least as many data bytes as the count says,
    // so a count of 5 needs 7 bytes in all. Bytes beyond that are ignored.
    const bool complete = !(data.size() < 2 || data.size() < 2 + static_cast<size_t>(data[0]));
    const uint32_t refusal = m_transfer.CheckSegment(false, complete, complete && (data[1] & kToggleBit) != 0);
    if (refusal != 0)
    {
        return AnswerError(opCode, refusal);
    }
    const uint8_t length = data[0];
    const uint8_t flags = data[1];
    // The set decides what the bit means. Without m_writeMoreBit a set bit marks the last segment;
    // with it a set bit announces more, so a clear bit marks the last.
    const bool last = ((flags & kSegmentBit) != 0) != m_set.m_writeMoreBit;
    const uint32_t code = m_transfer.AddPiece(data.data() + 2, length, last);
    if (code != 0)
    {
        return ErrorLayout(opCode, code);
    }
    std::vector<uint8_t> answer = MakeSimCodeAnswer(0);
    answer.push_back(length);
    // Only the two known bits are echoed, so flags of 0x83 come back as 0x03.
    answer.push_back(static_cast<uint8_t>(flags & (kToggleBit | kSegmentBit)));
    return answer;
}

// Reached only for sets with m_networkServices. Apart from the resets, these services leave an
// open object transfer alone.
std::vector<uint8_t> CSimAddressedCommandServer::NetworkService(uint8_t opCode, const std::vector<uint8_t>& data)
{
    switch (opCode)
    {
    case kSendNmtService:
    {
        // The request is network (2), node (1) and command specifier (1).
        if (data.size() < 4)
        {
            return ErrorLayout(opCode, kSimErrorCallingParameter);
        }
        const uint8_t specifier = data[3];
        if (specifier != kNmtStart && specifier != kNmtStop && specifier != kNmtPreOperational &&
            specifier != kNmtResetNode && specifier != kNmtResetCommunication)
        {
            return ErrorLayout(opCode, kSimErrorCallingParameter);
        }
        const auto network = static_cast<uint16_t>(GetSimLittleEndian(data.data(), 2));
        // A service for every node, or for one the model lacks, goes out on the CAN side.
        if (m_canSide != nullptr && (data[2] == 0 || m_nodes.Find(network, data[2]) == nullptr))
        {
            m_canSide->SendNmt(specifier, data[2]);
        }
        for (CSimDevice* node : m_nodes.FindAll(network, data[2]))
        {
            if (specifier == kNmtResetNode || specifier == kNmtResetCommunication)
            {
                // A node that resets forgets its transfer.
                m_transfer.End();
            }
            if (specifier == kNmtResetNode)
            {
                node->ResetNode();
            }
            else if (specifier == kNmtResetCommunication)
            {
                node->ResetCommunication();
            }
        }
        // The answer is 0 even when no modelled node matched. Of the accepted specifiers, only the
        // two resets call a modelled node.
        return MakeSimCodeAnswer(0);
    }
    case kSendCanFrame:
    case kSendLssFrame:
    case kRequestCanFrame:
    case kReadLssFrame:
        return FrameService(opCode, data);
    default:
        return ErrorLayout(opCode, kSimErrorIllegalCommand);
    }
}

std::vector<uint8_t> CSimAddressedCommandServer::FrameService(uint8_t opCode, const std::vector<uint8_t>& data)
{
    // The network (2) comes first; the frames go to the CAN side on any network. The host's frame
    // read goes as a frame request.
    using EKind = SSimFrameRequest::EKind;
    SSimFrameRequest request;
    // NetworkService passes on just four operation codes, so the final branch can only be
    // kReadLssFrame.
    request.kind = opCode == kSendCanFrame      ? EKind::SendCan
                   : opCode == kSendLssFrame    ? EKind::SendLss
                   : opCode == kRequestCanFrame ? EKind::RequestCan
                                                : EKind::ReadLss;
    // Offset 2 skips the network number. A request that cannot be read as its kind is answered
    // with the parameter error and never reaches the CAN side.
    return ReadSimFrameRequest(data, 2, request) ? AnswerSimFrameRequest(m_canSide, request)
                                                 : ErrorLayout(opCode, kSimErrorCallingParameter);
}
