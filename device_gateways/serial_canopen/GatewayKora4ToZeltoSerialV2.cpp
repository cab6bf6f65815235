#include "device_gateways/serial_canopen/GatewayKora4ToZeltoSerialV2.h"

#include "core/error/ErrorCodes.h"

#include <algorithm>
#include <array>

#include "device_gateways/serial_canopen/SerialGatewayFields.h"
#include "device_gateways/serial_canopen/SerialOpCodes.h"

using namespace SerialGatewayFields;

namespace
{
constexpr uint32_t kBadParameter = ErrorCode::kBadParameter;
constexpr uint32_t kBadDataSize = ErrorCode::kV2BadDataSizeReceived;

// The commands by the low word of their id, the same in every family of this command set.
constexpr uint32_t kLowWordMask = 0xFFFF;
constexpr uint32_t kLowReadObject = 0x10;
constexpr uint32_t kLowInitiateSegmentedRead = 0x11;
constexpr uint32_t kLowSegmentedRead = 0x12;
constexpr uint32_t kLowWriteObject = 0x13;
constexpr uint32_t kLowInitiateSegmentedWrite = 0x14;
constexpr uint32_t kLowSegmentedWrite = 0x15;
constexpr uint32_t kLowAbortTransfer = 0x16;
constexpr uint32_t kLowSendNMTService = 0x20;
constexpr uint32_t kLowSendCANFrame = 0x30;
constexpr uint32_t kLowRequestCANFrame = 0x31;
constexpr uint32_t kLowReadCANFrame = 0x32;
constexpr uint32_t kLowSendLSSFrame = 0x40;
constexpr uint32_t kLowReadLSSFrame = 0x41;

using namespace SerialOpCode::Drive;
// This family opens a segmented read with 0x81 where the rest of its set uses 0x61.
constexpr uint8_t kOpOpenSegmentedRead = 0x81;

constexpr uint8_t kKeepLock = 1;

constexpr size_t kCodeSize = CGatewayDCStoSerial::kCodeSize;
constexpr size_t kMaxSegmentSize = 255;
constexpr size_t kInitiateReadMinimum = kCodeSize + 4;
constexpr size_t kInitiateReadHeader = kCodeSize + 4 + 1;
constexpr size_t kSegmentReadHeader = kCodeSize + 1 + 1;
constexpr size_t kSegmentReadMaximum = kSegmentReadHeader + kMaxSegmentSize + 1;
constexpr size_t kSegmentWriteFullAnswer = kCodeSize + 1 + 1;

// The answer buffer of the segmented read's steps, kept by the thread, so that a transfer's
// answers allocate nothing once the thread has read one segment. The exchange fills it only when
// the layers below have answered (they may run another device's gateway on this thread), and each
// step has copied what it takes into its command before it returns.
std::vector<uint8_t>& SegmentAnswer()
{
    thread_local std::vector<uint8_t> answer;
    return answer;
}

// Whether a segment of that length fills the answer after its header: the answer's data are
// words, so one filling byte may follow. A length that disagrees cannot be this request's answer.
bool SegmentFillsAnswer(size_t answerSize, size_t header, uint32_t length)
{
    return answerSize >= header + length && answerSize - header - length <= 1;
}

constexpr CGatewayKora4ToZeltoSerialV2::SFamily kKora4Family = {
    .className = "CGatewayKora4ToZeltoSerialV2",
    .producerName = "GatewayKora4ToZeltoSerialV2",
    .familyCode = 7,
    .nodeIdZero = false,
    .segmentedWriteFullAnswerOnly = false,
    .network = CGatewayKora4ToZeltoSerialV2::ENetworkCommands::Kora4,
};
}

CGatewayKora4ToZeltoSerialV2::CGatewayKora4ToZeltoSerialV2()
    : CGatewayKora4ToZeltoSerialV2(kKora4Family)
{
}

CGatewayKora4ToZeltoSerialV2::CGatewayKora4ToZeltoSerialV2(const SFamily& family)
    : CGatewayDCStoZeltoSerialV2(family.className, family.producerName, ELogging::Logged), m_family(family)
{
}

std::unique_ptr<CGateway> CGatewayKora4ToZeltoSerialV2::Clone() const
{
    return CloneAs<CGatewayKora4ToZeltoSerialV2>();
}

bool CGatewayKora4ToZeltoSerialV2::Translate(CCommandRoot& command, const STarget& target)
{
    if ((command.GetCommandId() >> 16) != m_family.familyCode)
    {
        return false;
    }
    const ENetworkCommands network = m_family.network;
    switch (command.GetCommandId() & kLowWordMask)
    {
    case kLowReadObject:
        return ReadObject(command, target);
    case kLowInitiateSegmentedRead:
        return InitiateSegmentedRead(command, target);
    case kLowSegmentedRead:
        return SegmentedRead(command, target);
    case kLowWriteObject:
        return WriteObject(command, target);
    case kLowInitiateSegmentedWrite:
        return InitiateSegmentedWrite(command, target);
    case kLowSegmentedWrite:
        return SegmentedWrite(command, target);
    case kLowAbortTransfer:
        return AbortTransfer(command, target);
    case kLowSendNMTService:
        return network == ENetworkCommands::Kora4   ? SendNMTService(command, target)
                 : network == ENetworkCommands::Torv ? TorvSendNMTService(command, target)
                                                     : false;
    case kLowSendCANFrame:
        return network == ENetworkCommands::Torv && SendCanFrame(command, target, kOpSendCANFrame, {}, 0);
    case kLowRequestCANFrame:
    case kLowReadCANFrame:
        return network == ENetworkCommands::Torv && ReadCanFrame(command, target, kOpRequestCANFrame, {}, 0);
    case kLowSendLSSFrame:
        return network != ENetworkCommands::None && SendLssFrame(command, target, kOpSendLSSFrame, {}, 0);
    case kLowReadLSSFrame:
        return network != ENetworkCommands::None && ReadLssFrame(command, target, kOpReadLSSFrame, {}, 0);
    default:
        return false;
    }
}

uint8_t CGatewayKora4ToZeltoSerialV2::GetRequestNodeId(CCommandRoot& command) const
{
    uint8_t nodeId = 0;
    if (!m_family.nodeIdZero)
    {
        GetNodeId(&command, nodeId);
    }
    return nodeId;
}

CGatewayKora4ToZeltoSerialV2::SObjectHead CGatewayKora4ToZeltoSerialV2::ObjectRequest(CCommandRoot& command) const
{
    const uint16_t index = GetInput<uint16_t>(command, 0);
    return {GetRequestNodeId(command), static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8),
            GetInput<uint8_t>(command, 1)};
}

void CGatewayKora4ToZeltoSerialV2::EndReadTransfer(CCommandRoot& command, const STarget& target)
{
    EndTransfer(command, target);
    m_readRemaining = 0;
    m_emptyObjectPending = false;
}

bool CGatewayKora4ToZeltoSerialV2::ReadObject(CCommandRoot& command, const STarget& target)
{
    return ExpeditedReadCommand(command, target, kOpReadObject, ObjectRequest(command));
}

bool CGatewayKora4ToZeltoSerialV2::InitiateSegmentedRead(CCommandRoot& command, const STarget& target)
{
    if (!Lock(&command))
    {
        return false;
    }
    const SObjectHead request = ObjectRequest(command);
    CErrorInfo errorInfo;
    std::vector<uint8_t>& answer = SegmentAnswer();
    uint32_t code = 0;
    uint32_t completeSize = 0;
    uint32_t dataRead = 0;
    bool ok = Request(target, kOpOpenSegmentedRead, request, kKeepLock, answer, errorInfo);
    if (ok && answer.size() < kInitiateReadMinimum)
    {
        SetGatewayError(kBadDataSize, errorInfo);
        ok = false;
    }
    else if (ok && ReadDeviceCode(answer, code, errorInfo))
    {
        const uint32_t length = answer.size() >= kInitiateReadHeader ? answer[kInitiateReadHeader - 1] : 0;
        completeSize = ReadLe(answer.data() + kCodeSize, 4);
        // The first bytes must fill the answer and must not exceed the object size announced.
        if (!SegmentFillsAnswer(answer.size(), kInitiateReadHeader, length) || length > completeSize)
        {
            // Not this request's answer: its size is not handed up either.
            SetGatewayError(kBadDataSize, errorInfo);
            completeSize = 0;
            ok = false;
        }
        else
        {
            dataRead = length;
        }
    }
    else
    {
        ok = false;
    }
    // An object of 0 bytes stays open for the one empty last segment that the caller, to whom a
    // size of 0 tells nothing, still asks for.
    m_emptyObjectPending = ok && completeSize == 0;
    m_readRemaining = ok ? completeSize - dataRead : 0;
    FinishReadSegment(command, target, ok, errorInfo, code, &completeSize, sizeof(completeSize),
                      ok ? answer.data() + kInitiateReadHeader : nullptr, dataRead,
                      !ok || (completeSize <= dataRead && !m_emptyObjectPending));
    return ok;
}

void CGatewayKora4ToZeltoSerialV2::FinishReadSegment(CCommandRoot& command, const STarget& target, bool ok,
                                                     const CErrorInfo& errorInfo, uint32_t code, const void* field,
                                                     uint32_t fieldSize, const uint8_t* data, uint32_t dataRead,
                                                     bool ends)
{
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    command.SetReturnParameterData(1, field, fieldSize);
    SetReturn(command, 2, dataRead);
    SetReturnBytes(command, 3, dataRead != 0 ? data : nullptr, dataRead);
    if (ends)
    {
        EndReadTransfer(command, target);
    }
}

bool CGatewayKora4ToZeltoSerialV2::SegmentedRead(CCommandRoot& command, const STarget& target)
{
    if (!CheckLock(&command))
    {
        return false;
    }
    const uint8_t controlByte = GetInput<uint8_t>(command, 0);
    const uint32_t asked = GetInput<uint32_t>(command, 1);
    if (m_emptyObjectPending)
    {
        // The device sent the whole empty object with the initiating answer and has no transfer
        // open: the last segment, empty, is answered here.
        const uint8_t answerControl = static_cast<uint8_t>((controlByte & kToggleBit) | kLastSegmentBit);
        const CErrorInfo noError;
        command.SetResult(1, &noError);
        SetReturn(command, 0, uint32_t{0});
        SetReturn(command, 1, answerControl);
        SetReturn(command, 2, uint32_t{0});
        SetReturnBytes(command, 3, nullptr, 0);
        EndReadTransfer(command, target);
        return true;
    }
    const std::array<uint8_t, 2> request{controlByte, 0};
    CErrorInfo errorInfo;
    std::vector<uint8_t>& answer = SegmentAnswer();
    uint32_t code = 0;
    uint8_t answerControl = 0;
    uint32_t dataRead = 0;
    uint32_t segmentLength = 0;
    bool last = false;
    bool ok = Request(target, kOpSegmentRead, request, kKeepLock, answer, errorInfo);
    if (ok && (answer.size() < kSegmentReadHeader || answer.size() > kSegmentReadMaximum))
    {
        SetGatewayError(kBadDataSize, errorInfo);
        ok = false;
    }
    else if (ok && ReadDeviceCode(answer, code, errorInfo))
    {
        const uint32_t length = answer[kCodeSize];
        answerControl = answer[kCodeSize + 1];
        last = (answerControl & kLastSegmentBit) != 0;
        // The segment must fill the answer and stay within what is left of the object; an empty
        // segment must be the last, and the last must complete the size announced: one that
        // ends before it leaves the object short.
        const bool countsHold = SegmentFillsAnswer(answer.size(), kSegmentReadHeader, length) &&
                                length <= m_readRemaining && (length != 0 || last) &&
                                (!last || length == m_readRemaining);
        if (!countsHold)
        {
            SetGatewayError(kBadDataSize, errorInfo);
            ok = false;
        }
        else
        {
            // The request cannot tell the device how much the caller wants: of a longer segment
            // the caller gets what it asked for, and the device's count still moves on by all of it.
            segmentLength = length;
            dataRead = asked != 0 ? std::min(length, asked) : length;
            ok = CheckToggle(controlByte, answerControl, kToggleBit, errorInfo);
        }
    }
    else
    {
        ok = false;
    }
    if (ok && !last)
    {
        m_readRemaining -= segmentLength;
    }
    FinishReadSegment(command, target, ok, errorInfo, code, &answerControl, sizeof(answerControl),
                      dataRead != 0 ? answer.data() + kSegmentReadHeader : nullptr, dataRead, !ok || last);
    return ok;
}

bool CGatewayKora4ToZeltoSerialV2::WriteObject(CCommandRoot& command, const STarget& target)
{
    const uint32_t dataSize = GetInput<uint32_t>(command, 3);
    if (dataSize == 0)
    {
        // No bytes: refused rather than written as zeros.
        if (!Lock(&command))
        {
            return false;
        }
        CErrorInfo errorInfo;
        SetBadParameter(errorInfo);
        command.SetResult(0, &errorInfo);
        SetReturn(command, 0, uint32_t{0});
        Unlock(&command);
        return false;
    }
    const SObjectHead head = ObjectRequest(command);
    return ExpeditedWriteCommand(command, target, kOpWriteObject, {head.begin(), head.end()}, GetInputBytes(command, 2),
                                 dataSize);
}

bool CGatewayKora4ToZeltoSerialV2::InitiateSegmentedWrite(CCommandRoot& command, const STarget& target)
{
    const SObjectHead head = ObjectRequest(command);
    std::vector<uint8_t> request(head.begin(), head.end());
    AppendLe(request, GetInput<uint32_t>(command, 2), 4);
    return InitiateTransferCommand(command, target, kOpInitiateSegmentedWrite, request);
}

bool CGatewayKora4ToZeltoSerialV2::SegmentedWrite(CCommandRoot& command, const STarget& target)
{
    if (!CheckLock(&command))
    {
        return false;
    }
    const uint8_t controlByte = GetInput<uint8_t>(command, 0);
    const std::vector<uint8_t> data = GetInputBytes(command, 1);
    CErrorInfo errorInfo;
    uint32_t code = 0;
    uint8_t answerControl = 0;
    uint32_t dataWritten = 0;
    bool ok = false;
    if (data.size() > kMaxSegmentSize)
    {
        // The request counts the segment in one byte: refused rather than cut.
        SetGatewayError(kBadParameter, errorInfo);
    }
    else
    {
        std::vector<uint8_t> request{static_cast<uint8_t>(data.size()), controlByte};
        request.insert(request.end(), data.begin(), data.end());
        std::vector<uint8_t> answer;
        ok = Request(target, kOpSegmentWrite, request, kKeepLock, answer, errorInfo);
        const bool sizeHolds = answer.size() == kSegmentWriteFullAnswer ||
                               (answer.size() == kCodeSize && !m_family.segmentedWriteFullAnswerOnly);
        if (ok && !sizeHolds)
        {
            SetGatewayError(kBadDataSize, errorInfo);
            ok = false;
        }
        else if (ok && ReadDeviceCode(answer, code, errorInfo))
        {
            if (answer.size() == kSegmentWriteFullAnswer)
            {
                dataWritten = answer[kCodeSize];
                answerControl = answer[kCodeSize + 1];
            }
            if (dataWritten > data.size())
            {
                SetGatewayError(kBadDataSize, errorInfo);
                ok = false;
            }
            else
            {
                ok = CheckToggle(controlByte, answerControl, kToggleBit, errorInfo);
            }
        }
        else
        {
            ok = false;
        }
    }
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    SetReturn(command, 1, answerControl);
    SetReturn(command, 2, dataWritten);
    if (!ok || (controlByte & kLastSegmentBit) != 0)
    {
        EndTransfer(command, target);
    }
    return ok;
}

bool CGatewayKora4ToZeltoSerialV2::SendNMTService(CCommandRoot& command, const STarget& target)
{
    const uint16_t commandSpecifier = GetInput<uint16_t>(command, 1);
    std::vector<uint8_t> request;
    AppendLe(request, GetInput<uint16_t>(command, 0), 2);
    AppendLe(request, commandSpecifier, 2);
    return SendNmt(command, target, kOpSendNMTService, request, commandSpecifier);
}

bool CGatewayKora4ToZeltoSerialV2::TorvSendNMTService(CCommandRoot& command, const STarget& target)
{
    const uint16_t commandSpecifier = GetInput<uint16_t>(command, 0);
    std::vector<uint8_t> request;
    AppendLe(request, GetRequestNodeId(command), 2);
    AppendLe(request, commandSpecifier, 2);
    return SendNmt(command, target, kOpSendNMTService, request, commandSpecifier);
}
