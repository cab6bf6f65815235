/*
 * Turns each request of the command set into a call on the device or the CAN side and builds the
 * answer, a 4-byte code followed by the fields of that opcode. Answer picks the handler by opcode.
 * An initiate request opens m_transfer, and the segment requests then carry its data, so they
 * depend on the initiate that came before. Object requests and resets of this device close a
 * transfer left open. Refusals keep the layout the host expects of the opcode, with zeros in place
 * of data.
 */
#include "simulator/SimKoraCommandServer.h"

#include "simulator/SimAbortCodes.h"
#include "simulator/SimBytes.h"

#include <algorithm>

namespace
{
constexpr uint8_t kSendNmtService = 0x0E;
constexpr uint8_t kReadObject = 0x10;
constexpr uint8_t kWriteObject = 0x11;
constexpr uint8_t kInitiateSegmentedRead = 0x12;
constexpr uint8_t kInitiateSegmentedWrite = 0x13;
constexpr uint8_t kSegmentRead = 0x14;
constexpr uint8_t kSegmentWrite = 0x15;
constexpr uint8_t kSendCanFrame = 0x20;
constexpr uint8_t kRequestCanFrame = 0x21;
constexpr uint8_t kSendLssFrame = 0x30;
constexpr uint8_t kReadLssFrame = 0x31;

// A control byte of 0xC7, for example, is 7 data bytes with the toggle bit set and more segments
// to follow.
constexpr uint8_t kCountBits = 0x3F;
constexpr uint8_t kToggleBit = 0x40;
constexpr uint8_t kMoreBit = 0x80;
constexpr size_t kExpeditedSize = 4;
constexpr size_t kFrameSize = 8;

constexpr uint16_t kNmtResetNode = 0x81;
constexpr uint16_t kNmtResetCommunication = 0x82;

// The answer that reports the code: the fields a host reads after the code follow as zeros.
std::vector<uint8_t> ErrorLayout(uint8_t opCode, uint32_t code)
{
    std::vector<uint8_t> answer = MakeSimCodeAnswer(code);
    if (opCode == kReadObject)
    {
        // A refused read is as long as a successful one: 4 bytes of code and 4 of value, 8 in all.
        answer.resize(4 + kExpeditedSize, 0);
    }
    else if (opCode == kSegmentRead)
    {
        answer.push_back(0);
    }
    else if (opCode == kSegmentWrite)
    {
        answer.resize(4 + 2, 0);
    }
    else if (opCode == kRequestCanFrame || opCode == kReadLssFrame)
    {
        answer.resize(4 + kFrameSize, 0);
    }
    return answer;
}
} // namespace

// The device and the CAN side are not owned here and have to outlive the server.
CSimKoraCommandServer::CSimKoraCommandServer(CSimDevice& device, CSimCanSdoClient* canSide)
    : m_device(device), m_canSide(canSide)
{
}

// Ends the open transfer as well, so that after a refused segment the host has to start again with
// an initiate.
std::vector<uint8_t> CSimKoraCommandServer::AnswerError(uint8_t opCode, uint32_t code)
{
    m_transfer.End();
    return ErrorLayout(opCode, code);
}

std::vector<uint8_t> CSimKoraCommandServer::Answer(uint8_t opCode, const std::vector<uint8_t>& data)
{
    switch (opCode)
    {
    case kReadObject:
    case kWriteObject:
    case kInitiateSegmentedRead:
    case kInitiateSegmentedWrite:
        return ObjectRequest(opCode, data);
    case kSegmentRead:
        return SegmentRead(data);
    case kSegmentWrite:
        return SegmentWrite(data);
    case kSendNmtService:
        return SendNmtService(data);
    case kSendCanFrame:
    case kSendLssFrame:
    case kRequestCanFrame:
    case kReadLssFrame:
        return FrameService(opCode, data);
    default:
        // An unknown opcode gets the bare code and, unlike AnswerError, leaves an open transfer as
        // it is.
        return ErrorLayout(opCode, kSimErrorIllegalCommand);
    }
}

std::vector<uint8_t> CSimKoraCommandServer::ObjectRequest(uint8_t opCode, const std::vector<uint8_t>& data)
{
    // Every new object access ends a transfer left open.
    m_transfer.End();
    // Both kinds of write carry 4 bytes after the address: the value itself, or the total size of
    // the segments to come.
    const size_t needed = opCode == kWriteObject || opCode == kInitiateSegmentedWrite ? 8 : 4;
    if (data.size() < needed)
    {
        return ErrorLayout(opCode, kSimErrorCallingParameter);
    }
    const auto index = static_cast<uint16_t>(GetSimLittleEndian(data.data(), 2));
    const uint8_t subIndex = data[2];
    const uint8_t nodeId = data[3];
    // A request for another node goes to the CAN side, where without one no node answers.
    const bool forward = IsSimOtherCanNode(m_device, m_canSide, nodeId);
    // With this test done once, the branches below may use m_canSide without checking it wherever
    // forward is true.
    if (forward && m_canSide == nullptr)
    {
        return ErrorLayout(opCode, kSimAbortTimeout);
    }
    std::vector<uint8_t> value;
    uint32_t code = 0;
    switch (opCode)
    {
    case kReadObject:
        code = forward ? m_canSide->Upload(nodeId, index, subIndex, value)
                       : m_device.ReadObject(index, subIndex, value);
        // The answer has room for 4 bytes and no length field, so a longer value is refused as a
        // whole instead of being cut; the host then has to read it in segments.
        if (code == 0 && value.size() > kExpeditedSize)
        {
            code = kSimErrorSegmentedTransferRequired;
        }
        if (code != 0)
        {
            return ErrorLayout(opCode, code);
        }
        // Shorter values are filled up with zeros: the two bytes 34 12 go out as 34 12 00 00.
        value.resize(kExpeditedSize, 0);
        {
            std::vector<uint8_t> answer = MakeSimCodeAnswer(0);
            answer.insert(answer.end(), value.begin(), value.end());
            return answer;
        }
    case kWriteObject:
    {
        if (forward)
        {
            // The node takes as many of the 4 bytes as its object holds.
            value.assign(data.begin() + 4, data.begin() + 8);
            return MakeSimCodeAnswer(m_canSide->Download(nodeId, index, subIndex, value, false));
        }
        // The object is looked up before the write because its size is needed to cut the value.
        const CSimObject* object = m_device.FindObject(index, subIndex, code);
        if (object == nullptr)
        {
            return MakeSimCodeAnswer(code);
        }
        value.assign(data.begin() + 4, data.begin() + 8);
        // The request does not say how many of its 4 bytes count, so the object's size decides:
        // for an object of 2 bytes, 34 12 00 00 is written as 34 12.
        value.resize(std::min<size_t>(object->m_maxSize, kExpeditedSize));
        return MakeSimCodeAnswer(m_device.WriteObject(index, subIndex, value));
    }
    case kInitiateSegmentedRead:
        code = forward ? m_canSide->Upload(nodeId, index, subIndex, value)
                       : m_device.ReadObject(index, subIndex, value);
        if (code == 0)
        {
            // The whole value was read at the initiate, so all segments come from one state of the
            // object, even if it changes between them.
            m_transfer.StartUpload(std::move(value), 0);
        }
        return MakeSimCodeAnswer(code);
    // Of the four opcodes that Answer sends here, kInitiateSegmentedWrite is the one left.
    default:
    {
        const auto size = static_cast<uint32_t>(GetSimLittleEndian(data.data() + 4, 4));
        // OpenDownload is handed m_transfer itself, so SegmentWrite can treat local and forwarded
        // downloads alike.
        if (forward)
        {
            // The node gets the initiate now and each segment as it comes; it answers them.
            return MakeSimCodeAnswer(m_canSide->OpenDownload(nodeId, index, subIndex, size, m_transfer));
        }
        // The size is checked before any data arrives, so the host learns of a refusal at the
        // initiate and no transfer is opened.
        code = m_device.CheckWrite(index, subIndex, size);
        if (code == 0)
        {
            m_transfer.StartDownload(m_device, index, subIndex, size);
        }
        return MakeSimCodeAnswer(code);
    }
    }
}

std::vector<uint8_t> CSimKoraCommandServer::SegmentRead(const std::vector<uint8_t>& data)
{
    const bool complete = !data.empty();
    // The use of data[0] further down relies on CheckSegment returning a code whenever complete is
    // false.
    const uint32_t refusal = m_transfer.CheckSegment(true, complete, complete && (data[0] & kToggleBit) != 0);
    if (refusal != 0)
    {
        return AnswerError(kSegmentRead, refusal);
    }
    const uint8_t toggle = data[0] & kToggleBit;
    bool last = false;
    const std::vector<uint8_t> piece = m_transfer.NextPiece(kMaxSegmentSize, last);
    std::vector<uint8_t> answer = MakeSimCodeAnswer(0);
    // The toggle bit of the request is echoed. A full piece of 63 bytes with the toggle set and
    // more to come gives 0x3F + 0x40 + 0x80 = 0xFF; a last piece of 5 bytes with the toggle clear
    // gives 0x05. A piece above 63 bytes would spill into the toggle bit.
    answer.push_back(static_cast<uint8_t>(piece.size() | toggle | (last ? 0 : kMoreBit)));
    answer.insert(answer.end(), piece.begin(), piece.end());
    return answer;
}

std::vector<uint8_t> CSimKoraCommandServer::SegmentWrite(const std::vector<uint8_t>& data)
{
    // The segment is complete when at least the announced bytes are there: a control byte of 0x45
    // needs 1 + 5 = 6 bytes. Bytes beyond the count are ignored.
    const bool complete = !(data.empty() || data.size() < 1 + static_cast<size_t>(data[0] & kCountBits));
    const uint32_t refusal = m_transfer.CheckSegment(false, complete, complete && (data[0] & kToggleBit) != 0);
    if (refusal != 0)
    {
        return AnswerError(kSegmentWrite, refusal);
    }
    const uint8_t control = data[0];
    const uint32_t code = m_transfer.AddPiece(data.data() + 1, control & kCountBits, (control & kMoreBit) == 0);
    if (code != 0)
    {
        return ErrorLayout(kSegmentWrite, code);
    }
    std::vector<uint8_t> answer = MakeSimCodeAnswer(0);
    // The echo leaves out bit 7: a control byte of 0xC7 is answered with 0x47. The zero byte after
    // it gives the answer the same 6 bytes as a refusal.
    answer.push_back(static_cast<uint8_t>(control & (kToggleBit | kCountBits)));
    answer.push_back(0);
    return answer;
}

std::vector<uint8_t> CSimKoraCommandServer::FrameService(uint8_t opCode, const std::vector<uint8_t>& data)
{
    using EKind = SSimFrameRequest::EKind;
    SSimFrameRequest request;
    request.kind = opCode == kSendCanFrame      ? EKind::SendCan
                   : opCode == kSendLssFrame    ? EKind::SendLss
                   : opCode == kRequestCanFrame ? EKind::RequestCan
                                                : EKind::ReadLss;
    // The conditional above ends in ReadLss because kReadLssFrame is the last of the four opcodes
    // Answer sends here.
    return ReadSimFrameRequest(data, 0, request) ? AnswerSimFrameRequest(m_canSide, request)
                                                 : ErrorLayout(opCode, kSimErrorCallingParameter);
}

std::vector<uint8_t> CSimKoraCommandServer::SendNmtService(const std::vector<uint8_t>& data)
{
    if (data.size() < 4)
    {
        return ErrorLayout(kSendNmtService, kSimErrorCallingParameter);
    }
    // An identifier above 0xFF must stay off the CAN side: cast to a byte, 0x0100 would become 0
    // and address every node.
    const auto nodeIdentifier = static_cast<uint16_t>(GetSimLittleEndian(data.data(), 2));
    const auto commandSpecifier = static_cast<uint16_t>(GetSimLittleEndian(data.data() + 2, 2));
    // A service for another node, or for every node, goes out on the CAN side.
    if (m_canSide != nullptr && nodeIdentifier <= 0xFF &&
        (nodeIdentifier == 0 || IsSimOtherCanNode(m_device, m_canSide, static_cast<uint8_t>(nodeIdentifier))))
    {
        m_canSide->SendNmt(static_cast<uint8_t>(commandSpecifier), static_cast<uint8_t>(nodeIdentifier));
    }
    // Identifier 0 is served twice, on the CAN side above and by this device here. A device whose
    // own node id is 0 takes the services for any identifier.
    if (nodeIdentifier == 0 || nodeIdentifier == m_device.GetNodeId() || m_device.GetNodeId() == 0)
    {
        // The transfer is closed before the device resets, so no segment can continue it
        // afterwards.
        if (commandSpecifier == kNmtResetNode || commandSpecifier == kNmtResetCommunication)
        {
            m_transfer.End();
        }
        if (commandSpecifier == kNmtResetNode)
        {
            m_device.ResetNode();
        }
        else if (commandSpecifier == kNmtResetCommunication)
        {
            m_device.ResetCommunication();
        }
    }
    // The code is 0 for the other command specifiers too, although they change nothing on this
    // device.
    return MakeSimCodeAnswer(0);
}
