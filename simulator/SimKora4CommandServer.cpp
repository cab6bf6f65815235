#include "simulator/SimKora4CommandServer.h"

#include "simulator/SimAbortCodes.h"
#include "simulator/SimBytes.h"

#include <algorithm>

namespace
{
constexpr uint8_t kReadObject = 0x60;
constexpr uint8_t kInitiateSegmentedRead = 0x81;
constexpr uint8_t kSegmentedRead = 0x62;
constexpr uint8_t kWriteObject = 0x68;
constexpr uint8_t kInitiateSegmentedWrite = 0x69;
constexpr uint8_t kSegmentedWrite = 0x6A;
constexpr uint8_t kSendNmtService = 0x70;
constexpr uint8_t kSendLssFrame = 0x7A;
constexpr uint8_t kReadLssFrame = 0x7B;

constexpr uint8_t kToggleBit = 0x01;
constexpr uint8_t kLastSegmentBit = 0x02;
constexpr size_t kExpeditedSize = 4;

constexpr uint16_t kNmtStart = 0x01;
constexpr uint16_t kNmtStop = 0x02;
constexpr uint16_t kNmtPreOperational = 0x80;
constexpr uint16_t kNmtResetNode = 0x81;
constexpr uint16_t kNmtResetCommunication = 0x82;

// The answer that reports the code in the layout of the operation code: the reads carry the
// fields that their gateways look at before the code, as zeros.
std::vector<uint8_t> ErrorLayout(uint8_t opCode, uint32_t code)
{
    std::vector<uint8_t> answer;
    AppendSimLittleEndian(answer, code, 4);
    if (opCode == kReadObject)
    {
        answer.resize(answer.size() + kExpeditedSize, 0);
    }
    else if (opCode == kInitiateSegmentedRead)
    {
        answer.resize(answer.size() + 5, 0); // completeSize, length
    }
    else if (opCode == kSegmentedRead)
    {
        answer.resize(answer.size() + 2, 0); // length, control byte
    }
    return answer;
}

// Node id, index and subindex at the start of an object request.
struct CObjectAddress
{
    uint8_t nodeId;
    uint16_t index;
    uint8_t subIndex;
};

CObjectAddress GetObjectAddress(const std::vector<uint8_t>& data)
{
    return {data[0], static_cast<uint16_t>(data[1] | (data[2] << 8)), data[3]};
}
} // namespace

CSimKora4CommandServer::CSimKora4CommandServer(CSimDevice& device, CSimCanSdoClient* canSide)
    : m_device(device), m_canSide(canSide)
{
}

std::vector<uint8_t> CSimKora4CommandServer::AnswerError(uint8_t opCode, uint32_t code)
{
    m_transfer.End();
    return ErrorLayout(opCode, code);
}

bool CSimKora4CommandServer::IsOtherNode(uint8_t nodeId) const
{
    return IsSimOtherCanNode(m_device, m_canSide, nodeId);
}

uint32_t CSimKora4CommandServer::Read(uint8_t nodeId, uint16_t index, uint8_t subIndex,
                                      std::vector<uint8_t>& value) const
{
    return IsOtherNode(nodeId) ? m_canSide->Upload(nodeId, index, subIndex, value)
                               : m_device.ReadObject(index, subIndex, value);
}

std::vector<uint8_t> CSimKora4CommandServer::Answer(uint8_t opCode, const std::vector<uint8_t>& data)
{
    switch (opCode)
    {
    case kReadObject:
    case kInitiateSegmentedRead:
    case kWriteObject:
    case kInitiateSegmentedWrite:
    {
        // Every new object access ends a transfer that was left open.
        const size_t needed = opCode == kReadObject || opCode == kInitiateSegmentedRead ? 4 : 8;
        m_transfer.End();
        if (data.size() < needed)
        {
            return AnswerError(opCode, kSimErrorCallingParameter);
        }
        if (IsOtherNode(data[0]) && (m_canSide == nullptr || !m_canSide->IsAtBusBitRate(m_device)))
        {
            // Another node id goes out on the CAN side, where no node answers (or none hears a
            // gateway at another bit rate than the bus's).
            return AnswerError(opCode, kSimAbortTimeout);
        }
        switch (opCode)
        {
        case kReadObject:
            return ReadObject(data);
        case kInitiateSegmentedRead:
            return InitiateSegmentedRead(data);
        case kWriteObject:
            return WriteObject(data);
        default:
            return InitiateSegmentedWrite(data);
        }
    }
    case kSegmentedRead:
        return SegmentedRead(data);
    case kSegmentedWrite:
        return SegmentedWrite(data);
    case kSendNmtService:
        return SendNmtService(data);
    case kSendLssFrame:
        // The frame goes out on the CAN side; no LSS slave is simulated there.
        return data.size() < 8 ? ErrorLayout(opCode, kSimErrorCallingParameter) : MakeSimCodeAnswer(0);
    case kReadLssFrame:
        return ErrorLayout(opCode, data.size() < 2 ? kSimErrorCallingParameter : kSimAbortTimeout);
    default:
        return ErrorLayout(opCode, kSimErrorIllegalCommand);
    }
}

std::vector<uint8_t> CSimKora4CommandServer::ReadObject(const std::vector<uint8_t>& data)
{
    const CObjectAddress address = GetObjectAddress(data);
    std::vector<uint8_t> value;
    const uint32_t code = Read(address.nodeId, address.index, address.subIndex, value);
    if (code != 0)
    {
        return ErrorLayout(kReadObject, code);
    }
    if (value.size() > kExpeditedSize)
    {
        return ErrorLayout(kReadObject, kSimErrorSegmentedTransferRequired);
    }
    std::vector<uint8_t> answer = MakeSimCodeAnswer(0);
    answer.insert(answer.end(), value.begin(), value.end());
    answer.resize(4 + kExpeditedSize, 0);
    return answer;
}

std::vector<uint8_t> CSimKora4CommandServer::WriteObject(const std::vector<uint8_t>& data)
{
    const CObjectAddress address = GetObjectAddress(data);
    if (IsOtherNode(address.nodeId))
    {
        // The node takes as many of the 4 bytes as its object holds.
        return MakeSimCodeAnswer(m_canSide->Download(address.nodeId, address.index, address.subIndex,
                                                     std::vector<uint8_t>(data.begin() + 4, data.begin() + 8), false));
    }
    uint32_t code = 0;
    const CSimObject* object = m_device.FindObject(address.index, address.subIndex, code);
    if (object == nullptr)
    {
        return MakeSimCodeAnswer(code);
    }
    // The request always carries 4 bytes: a String ends at the first zero byte; other objects
    // take as many as they hold (an object of more than 4 bytes is then too short).
    std::vector<uint8_t> value(data.begin() + 4, data.begin() + 8);
    if (object->m_type == ESimDataType::String)
    {
        value.erase(std::find(value.begin(), value.end(), 0), value.end());
    }
    else
    {
        value.resize(std::min<size_t>(object->m_maxSize, kExpeditedSize));
    }
    return MakeSimCodeAnswer(m_device.WriteObject(address.index, address.subIndex, value));
}

std::vector<uint8_t> CSimKora4CommandServer::InitiateSegmentedRead(const std::vector<uint8_t>& data)
{
    const CObjectAddress address = GetObjectAddress(data);
    std::vector<uint8_t> value;
    const uint32_t code = Read(address.nodeId, address.index, address.subIndex, value);
    if (code != 0)
    {
        return ErrorLayout(kInitiateSegmentedRead, code);
    }
    // A node's value comes in the segments only, as the gateway device has just opened the
    // transfer on the CAN side; the device's own begins in this answer.
    const uint32_t length =
        IsOtherNode(address.nodeId) ? 0 : std::min<uint32_t>(static_cast<uint32_t>(value.size()), kMaxSegmentSize);
    std::vector<uint8_t> answer = MakeSimCodeAnswer(0);
    AppendSimLittleEndian(answer, value.size(), 4);
    answer.push_back(static_cast<uint8_t>(length));
    answer.insert(answer.end(), value.begin(), value.begin() + length);
    m_transfer.StartUpload(std::move(value), length);
    return answer;
}

std::vector<uint8_t> CSimKora4CommandServer::SegmentedRead(const std::vector<uint8_t>& data)
{
    const bool complete = !data.empty();
    const uint32_t refusal = m_transfer.CheckSegment(true, complete, complete && (data[0] & kToggleBit) != 0);
    if (refusal != 0)
    {
        return AnswerError(kSegmentedRead, refusal);
    }
    const uint8_t toggle = data[0] & kToggleBit;
    bool last = false;
    const std::vector<uint8_t> piece = m_transfer.NextPiece(kMaxSegmentSize, last);
    std::vector<uint8_t> answer = MakeSimCodeAnswer(0);
    answer.push_back(static_cast<uint8_t>(piece.size()));
    answer.push_back(static_cast<uint8_t>(toggle | (last ? kLastSegmentBit : 0)));
    answer.insert(answer.end(), piece.begin(), piece.end());
    return answer;
}

std::vector<uint8_t> CSimKora4CommandServer::InitiateSegmentedWrite(const std::vector<uint8_t>& data)
{
    const CObjectAddress address = GetObjectAddress(data);
    const uint32_t size = static_cast<uint32_t>(GetSimLittleEndian(data.data() + 4, 4));
    if (IsOtherNode(address.nodeId))
    {
        // The node gets the initiate now and each segment as it comes; it answers them.
        return MakeSimCodeAnswer(
            m_canSide->OpenDownload(address.nodeId, address.index, address.subIndex, size, m_transfer));
    }
    const uint32_t code = m_device.CheckWrite(address.index, address.subIndex, size);
    if (code == 0)
    {
        m_transfer.StartDownload(m_device, address.index, address.subIndex, size);
    }
    return MakeSimCodeAnswer(code);
}

std::vector<uint8_t> CSimKora4CommandServer::SegmentedWrite(const std::vector<uint8_t>& data)
{
    const bool complete = !(data.size() < 2 || data.size() < 2 + static_cast<size_t>(data[0]));
    const uint32_t refusal = m_transfer.CheckSegment(false, complete, complete && (data[1] & kToggleBit) != 0);
    if (refusal != 0)
    {
        return AnswerError(kSegmentedWrite, refusal);
    }
    const uint8_t length = data[0];
    const uint8_t control = data[1];
    const uint32_t code = m_transfer.AddPiece(data.data() + 2, length, (control & kLastSegmentBit) != 0);
    if (code != 0)
    {
        return MakeSimCodeAnswer(code);
    }
    std::vector<uint8_t> answer = MakeSimCodeAnswer(0);
    answer.push_back(length);
    answer.push_back(control & (kToggleBit | kLastSegmentBit));
    return answer;
}

std::vector<uint8_t> CSimKora4CommandServer::SendNmtService(const std::vector<uint8_t>& data)
{
    if (data.size() < 4)
    {
        return ErrorLayout(kSendNmtService, kSimErrorCallingParameter);
    }
    const uint16_t nodeIdentifier = static_cast<uint16_t>(GetSimLittleEndian(data.data(), 2));
    const uint16_t commandSpecifier = static_cast<uint16_t>(GetSimLittleEndian(data.data() + 2, 2));
    if (commandSpecifier != kNmtStart && commandSpecifier != kNmtStop && commandSpecifier != kNmtPreOperational &&
        commandSpecifier != kNmtResetNode && commandSpecifier != kNmtResetCommunication)
    {
        return ErrorLayout(kSendNmtService, kSimErrorCallingParameter);
    }
    // A service for another node, or for every node, goes out on the CAN side.
    if (m_canSide != nullptr && nodeIdentifier <= 0xFF &&
        (nodeIdentifier == 0 || IsOtherNode(static_cast<uint8_t>(nodeIdentifier))))
    {
        m_canSide->SendNmt(static_cast<uint8_t>(commandSpecifier), static_cast<uint8_t>(nodeIdentifier));
    }
    if (nodeIdentifier == 0 || nodeIdentifier == m_device.GetNodeId())
    {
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
    return MakeSimCodeAnswer(0);
}
