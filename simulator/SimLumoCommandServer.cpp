/*
 * Decodes one request package at a time and turns it into an access to a node of the model or, for
 * nodes the model lacks, into a call on the CAN side. Answer splits device commands from control
 * services, and Command picks the handler by opcode. The segmented services share m_transfer: an
 * initiate request opens it, and the segment requests that follow move its data piece by piece.
 * There is just one such transfer, so a new object access, a refused segment request or a node
 * reset ends it.
 */
#include "simulator/SimLumoCommandServer.h"

#include "core/platform/DvxClock.h"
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
constexpr uint8_t kReadCanFrame = 0x22;
constexpr uint8_t kSendLssFrame = 0x30;
constexpr uint8_t kReadLssFrame = 0x31;

constexpr uint8_t kCountBits = 0x7F;
constexpr uint8_t kLastBit = 0x80;
constexpr size_t kExpeditedSize = 4;

// The control services: Login {0x01, 0x02, maxReceiveSize (2)}, Logout {0x01, 0x00} and
// SetState {0x07, 0x01, runCommand} after the package type.
constexpr uint8_t kSessionService = 0x01;
constexpr uint8_t kStateService = 0x07;
constexpr uint8_t kControlUnknown = 0xFF;

constexpr uint16_t kNmtResetNode = 0x81;
constexpr uint16_t kNmtResetCommunication = 0x82;
} // namespace

CSimLumoCommandServer::CSimLumoCommandServer(const CSimNetworkNodes& nodes, CSimCanSdoClient* canSide)
    : m_nodes(nodes), m_canSide(canSide)
{
}

std::vector<uint8_t> CSimLumoCommandServer::Answer(const std::vector<uint8_t>& package)
{
    // A command package needs its opcode as well; a lone type byte goes to Control, which answers
    // it as unknown.
    if (package.size() >= 2 && package[0] == kCommandPackage)
    {
        std::vector<uint8_t> answer{kCommandPackage};
        const std::vector<uint8_t> data = Command(package[1], std::vector<uint8_t>(package.begin() + 2, package.end()));
        answer.insert(answer.end(), data.begin(), data.end());
        return answer;
    }
    return Control(package);
}

std::vector<uint8_t> CSimLumoCommandServer::Control(const std::vector<uint8_t>& package)
{
    // The size is tested first in each of these, so a short or empty package is never indexed past
    // its end. It counts the type byte too: a login is type, service, action and two more bytes.
    const bool login = package.size() == 5 && package[1] == kSessionService && package[2] == 0x02;
    const bool logout = package.size() == 3 && package[1] == kSessionService && package[2] == 0x00;
    const bool setState = package.size() == 4 && package[1] == kStateService && package[2] == 0x01;
    const bool known = !package.empty() && package[0] == kControlPackage && (login || logout || setState);
    return {kControlPackage, known ? uint8_t{0} : kControlUnknown};
}

std::vector<uint8_t> CSimLumoCommandServer::Refuse(uint32_t code)
{
    m_transfer.End();
    return MakeSimCodeAnswer(code);
}

std::vector<uint8_t> CSimLumoCommandServer::Command(uint8_t opCode, const std::vector<uint8_t>& data)
{
    switch (opCode)
    {
    case kReadObject:
    case kWriteObject:
    case kInitiateSegmentedRead:
    case kInitiateSegmentedWrite:
        return ObjectRequest(opCode, data);
    case kSegmentRead:
        // The request must hold at least its port byte, though the segment comes from the open
        // transfer whatever the port is.
        return data.empty() ? Refuse(kSimErrorCallingParameter) : SegmentRead();
    case kSegmentWrite:
        return SegmentWrite(data);
    case kSendNmtService:
        return SendNmtService(data);
    case kSendCanFrame:
    case kSendLssFrame:
    case kRequestCanFrame:
    case kReadCanFrame:
    case kReadLssFrame:
        return FrameService(opCode, data);
    default:
        return MakeSimCodeAnswer(kSimErrorIllegalCommand);
    }
}

std::vector<uint8_t> CSimLumoCommandServer::ObjectRequest(uint8_t opCode, const std::vector<uint8_t>& data)
{
    // Every new object access ends a transfer left open.
    m_transfer.End();
    const bool writes = opCode == kWriteObject || opCode == kInitiateSegmentedWrite;
    // The fixed part is port, index (2 bytes), sub-index and node id. The writing services add 4
    // bytes: the value itself for a plain write, the total size for a segmented one. For example,
    // 01 40 60 00 02 addresses object 0x6040 sub 0 of node 2 on port 1.
    if (data.size() < 5 + (writes ? 4u : 0u))
    {
        return MakeSimCodeAnswer(kSimErrorCallingParameter);
    }
    CSimDevice* target = m_nodes.Find(data[0], data[4]);
    // A node the model lacks is asked on the CAN side, where without one nothing answers.
    const bool forward = target == nullptr;
    if (forward && m_canSide == nullptr)
    {
        return MakeSimCodeAnswer(kSimAbortTimeout);
    }
    if (!forward)
    {
        // The request acts at the time it arrives; what runs by itself in the node catches up first.
        target->Advance(CDvxClock::NowMicroseconds());
    }
    const auto index = static_cast<uint16_t>(GetSimLittleEndian(data.data() + 1, 2));
    const uint8_t subIndex = data[3];
    const uint8_t nodeId = data[4];
    std::vector<uint8_t> value;
    uint32_t code = 0;
    switch (opCode)
    {
    case kReadObject:
        code = forward ? m_canSide->Upload(nodeId, index, subIndex, value) : target->ReadObject(index, subIndex, value);
        // The answer has room for 4 value bytes, so a longer value is reported as an error and has
        // to be read with the segmented service.
        if (code == 0 && value.size() > kExpeditedSize)
        {
            code = kSimErrorSegmentedTransferRequired;
        }
        if (code != 0)
        {
            return MakeSimCodeAnswer(code);
        }
        // A shorter value is padded with zeros to the fixed width: the two bytes 37 02 go out as
        // 37 02 00 00.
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
            value.assign(data.begin() + 5, data.begin() + 9);
            return MakeSimCodeAnswer(m_canSide->Download(nodeId, index, subIndex, value, false));
        }
        // The object is looked up before the write because its size decides how many of the 4
        // bytes count; when it is missing, code tells why.
        const CSimObject* object = target->FindObject(index, subIndex, code);
        if (object == nullptr)
        {
            return MakeSimCodeAnswer(code);
        }
        value.assign(data.begin() + 5, data.begin() + 9);
        // Cuts the field to the object's size: with a maximum of 2, the bytes 34 12 00 00 become
        // 34 12. Uncut, the value would be too long for a small object of fixed size.
        value.resize(std::min<size_t>(object->m_maxSize, kExpeditedSize));
        return MakeSimCodeAnswer(target->WriteObject(index, subIndex, value));
    }
    case kInitiateSegmentedRead:
    {
        // The whole value is fetched now and handed out later, so all segments come from the same
        // reading of the object.
        code = forward ? m_canSide->Upload(nodeId, index, subIndex, value) : target->ReadObject(index, subIndex, value);
        if (code != 0)
        {
            return MakeSimCodeAnswer(code);
        }
        std::vector<uint8_t> answer = MakeSimCodeAnswer(0);
        // The size must be taken before the value is moved into the transfer on the next line.
        AppendSimLittleEndian(answer, value.size(), 4);
        m_transfer.StartUpload(std::move(value), 0);
        return answer;
    }
    default:
    {
        // Here the 4 bytes after the address are the number of bytes to come, not data.
        const auto size = static_cast<uint32_t>(GetSimLittleEndian(data.data() + 5, 4));
        if (forward)
        {
            // The node gets the initiate now and each segment as it comes; it answers them.
            return MakeSimCodeAnswer(m_canSide->OpenDownload(nodeId, index, subIndex, size, m_transfer));
        }
        // The write is checked against the announced size before the transfer opens, so a refused
        // initiate leaves none open and its segments are refused as well.
        code = target->CheckWrite(index, subIndex, size);
        if (code == 0)
        {
            m_transfer.StartDownload(*target, index, subIndex, size);
        }
        return MakeSimCodeAnswer(code);
    }
    }
}

std::vector<uint8_t> CSimLumoCommandServer::SegmentRead()
{
    // Asking for a segment while a download is open is refused too, and the refusal ends that
    // download.
    if (!m_transfer.IsUpload())
    {
        return Refuse(kSimAbortCommandSpecifier);
    }
    bool last = false;
    const std::vector<uint8_t> piece = m_transfer.NextPiece(kMaxSegmentSize, last);
    std::vector<uint8_t> answer = MakeSimCodeAnswer(0);
    // The length byte carries the count in its low 7 bits and the end mark in the top bit: a last
    // piece of 10 bytes gives 0x8A, a full piece with more to follow 0x7F. The maximum of 127 is
    // the largest count that fits.
    answer.push_back(static_cast<uint8_t>(piece.size() | (last ? kLastBit : 0)));
    answer.insert(answer.end(), piece.begin(), piece.end());
    return answer;
}

std::vector<uint8_t> CSimLumoCommandServer::SegmentWrite(const std::vector<uint8_t>& data)
{
    // After the port comes the control byte, then the data. Its low 7 bits must not promise more
    // than arrived: control 0x83 means 3 bytes, so data needs at least 5. Bytes beyond the count
    // are ignored.
    if (data.size() < 2 || data.size() < 2 + static_cast<size_t>(data[1] & kCountBits))
    {
        return Refuse(kSimErrorCallingParameter);
    }
    if (!m_transfer.IsDownload())
    {
        return Refuse(kSimAbortCommandSpecifier);
    }
    const uint8_t control = data[1];
    return MakeSimCodeAnswer(m_transfer.AddPiece(data.data() + 2, control & kCountBits, (control & kLastBit) != 0));
}

std::vector<uint8_t> CSimLumoCommandServer::FrameService(uint8_t opCode, const std::vector<uint8_t>& data)
{
    // The port comes first; the frames go to the CAN side on any port.
    using EKind = SSimFrameRequest::EKind;
    SSimFrameRequest request;
    request.kind = opCode == kSendCanFrame      ? EKind::SendCan
                   : opCode == kSendLssFrame    ? EKind::SendLss
                   : opCode == kRequestCanFrame ? EKind::RequestCan
                   : opCode == kReadCanFrame    ? EKind::ReadCan
                                                : EKind::ReadLss;
    if (ReadSimFrameRequest(data, 1, request))
    {
        return AnswerSimFrameRequest(m_canSide, request);
    }
    // Even a malformed request is answered in the form of its service: the reading services get a
    // frame answer with no data, the sending ones a bare code.
    const bool reads = request.kind != EKind::SendCan && request.kind != EKind::SendLss;
    return reads ? MakeSimFrameAnswer(kSimErrorCallingParameter, {}) : MakeSimCodeAnswer(kSimErrorCallingParameter);
}

std::vector<uint8_t> CSimLumoCommandServer::SendNmtService(const std::vector<uint8_t>& data)
{
    if (data.size() < 5)
    {
        return MakeSimCodeAnswer(kSimErrorCallingParameter);
    }
    // The request is port, node identifier (2 bytes) and command specifier (2 bytes). Node 0
    // addresses every node, so such a service goes both to the CAN side and to the nodes of the
    // model.
    const auto nodeIdentifier = static_cast<uint8_t>(GetSimLittleEndian(data.data() + 1, 2));
    const auto commandSpecifier = static_cast<uint16_t>(GetSimLittleEndian(data.data() + 3, 2));
    // A service for every node, or for one the model lacks, goes out on the CAN side.
    if (m_canSide != nullptr && (nodeIdentifier == 0 || m_nodes.Find(data[0], nodeIdentifier) == nullptr))
    {
        m_canSide->SendNmt(static_cast<uint8_t>(commandSpecifier), nodeIdentifier);
    }
    for (CSimDevice* node : m_nodes.FindAll(data[0], nodeIdentifier))
    {
        // Either reset ends the open transfer before the node changes, whichever node the transfer
        // belongs to. Other specifiers do nothing to the model's nodes and are still answered with
        // 0.
        if (commandSpecifier == kNmtResetNode || commandSpecifier == kNmtResetCommunication)
        {
            m_transfer.End();
        }
        if (commandSpecifier == kNmtResetNode)
        {
            node->ResetNode();
        }
        else if (commandSpecifier == kNmtResetCommunication)
        {
            node->ResetCommunication();
        }
    }
    return MakeSimCodeAnswer(0);
}
