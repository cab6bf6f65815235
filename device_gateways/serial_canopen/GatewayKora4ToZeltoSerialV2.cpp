#include "device_gateways/serial_canopen/GatewayKora4ToZeltoSerialV2.h"

#include "core/error/ErrorCodes.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
constexpr const char* kClassName = "CGatewayKora4ToZeltoSerialV2";
constexpr const char* kProducerName = "GatewayKora4ToZeltoSerialV2";

constexpr uint32_t kBadProtocolStackHandle = ErrorCode::kBadProtocolStackHandle;
constexpr uint32_t kBadParameter = ErrorCode::kBadParameter;
constexpr uint32_t kBadDataSize = ErrorCode::kV2BadDataSizeReceived;
// The device's CANopen abort code "Toggle bit not alternated".
constexpr uint32_t kToggleError = 0x05030000;

// Opcodes of the device's serial V2 command set.
constexpr uint8_t kOpReadObject = 0x60;
constexpr uint8_t kOpSegmentedRead = 0x62;
constexpr uint8_t kOpWriteObject = 0x68;
constexpr uint8_t kOpInitiateSegmentedWrite = 0x69;
constexpr uint8_t kOpSegmentedWrite = 0x6A;
constexpr uint8_t kOpSendNMTService = 0x70;
constexpr uint8_t kOpSendLSSFrame = 0x7A;
constexpr uint8_t kOpReadLSSFrame = 0x7B;
constexpr uint8_t kOpInitiateSegmentedRead = 0x81;

constexpr uint8_t kSingle = 0;
constexpr uint8_t kKeepLock = 1;

// NMT services after which the device may not answer at all.
constexpr uint16_t kResetNode = 0x81;
constexpr uint16_t kResetCommunication = 0x82;

constexpr size_t kExpeditedSize = 4;
constexpr size_t kLssFrameSize = 8;
constexpr size_t kMaxSegmentSize = 255;
// Answer sizes: error code, then the fields of the command.
constexpr size_t kCodeSize = 4;
constexpr size_t kReadObjectAnswerSize = kCodeSize + kExpeditedSize;
constexpr size_t kInitiateReadMinimum = kCodeSize + 4;
constexpr size_t kInitiateReadHeader = kCodeSize + 4 + 1;
constexpr size_t kSegmentReadHeader = kCodeSize + 1 + 1;
constexpr size_t kSegmentReadMaximum = kSegmentReadHeader + kMaxSegmentSize + 1;
constexpr size_t kSegmentWriteFullAnswer = kCodeSize + 1 + 1;

// Whether a segment of that length fills the answer after its header: the answer's data are
// words, so one filling byte may follow. A length that disagrees cannot be this request's answer.
bool SegmentFillsAnswer(size_t answerSize, size_t header, uint32_t length)
{
    return answerSize >= header + length && answerSize - header - length <= 1;
}

uint32_t ReadLe32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void AppendLe(std::vector<uint8_t>& bytes, uint32_t value, size_t size)
{
    for (size_t position = 0; position < size; ++position)
    {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * position)));
    }
}

// An input by index; a missing input reads as 0.
template <class TValue>
TValue GetInput(const CCommandRoot& command, int index)
{
    TValue value{};
    command.GetParameterData(index, &value, sizeof(value));
    return value;
}

std::vector<uint8_t> GetInputBytes(const CCommandRoot& command, int index)
{
    std::vector<uint8_t> bytes(command.GetParameterLength(index));
    if (!bytes.empty())
    {
        command.GetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}

template <class TValue>
void SetReturn(CCommandRoot& command, int index, TValue value)
{
    command.SetReturnParameterData(index, &value, sizeof(value));
}

void SetReturnBytes(CCommandRoot& command, int index, const uint8_t* bytes, size_t size)
{
    command.SetReturnParameterData(index, bytes, static_cast<uint32_t>(size));
}

// Node id, index and subindex: the head of every object request.
std::vector<uint8_t> ObjectRequest(uint8_t nodeId, const CCommandRoot& command)
{
    std::vector<uint8_t> request{nodeId};
    AppendLe(request, GetInput<uint16_t>(command, 0), 2);
    request.push_back(GetInput<uint8_t>(command, 1));
    return request;
}
}

CGatewayKora4ToZeltoSerialV2::CGatewayKora4ToZeltoSerialV2()
    : CGatewayDCStoZeltoSerialV2(kClassName)
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayKora4ToZeltoSerialV2::Clone() const
{
    return CloneAs<CGatewayKora4ToZeltoSerialV2>();
}

bool CGatewayKora4ToZeltoSerialV2::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

int CGatewayKora4ToZeltoSerialV2::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                                 uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    if (!IsAccepted(command, lowerLayer))
    {
        return 0;
    }
    TraceCommand(*command, kClassName, 0);
    const STarget target{lowerLayer, lowerLayerHandle, transactionHandle};
    bool result = false;
    switch (command->GetCommandId())
    {
    case kReadObject:
        result = ReadObject(*command, target);
        break;
    case kInitiateSegmentedRead:
        result = InitiateSegmentedRead(*command, target);
        break;
    case kSegmentedRead:
        result = SegmentedRead(*command, target);
        break;
    case kWriteObject:
        result = WriteObject(*command, target);
        break;
    case kInitiateSegmentedWrite:
        result = InitiateSegmentedWrite(*command, target);
        break;
    case kSegmentedWrite:
        result = SegmentedWrite(*command, target);
        break;
    case kAbortTransfer:
        result = AbortProtocol(lowerLayer, lowerLayerHandle, transactionHandle);
        Unlock(command);
        break;
    case kSendNMTService:
        result = SendNMTService(*command, target);
        break;
    case kSendLSSFrame:
        result = SendLSSFrame(*command, target);
        break;
    case kReadLSSFrame:
        result = ReadLSSFrame(*command, target);
        break;
    default:
        break;
    }
    TraceCommand(*command, kClassName, 1);
    return result ? 1 : 0;
}

bool CGatewayKora4ToZeltoSerialV2::Request(const STarget& target, uint8_t opCode, std::span<const uint8_t> request,
                                           uint8_t keepLock, std::vector<uint8_t>& answer, CErrorInfo& errorInfo)
{
    const bool result = ProcessProtocol(target.lowerLayer, target.handle, target.transactionHandle, opCode, request,
                                        keepLock, answer, errorInfo);
    if (!result && errorInfo.GetErrorCode() == 0)
    {
        SetGatewayError(kBadProtocolStackHandle, errorInfo);
    }
    return result;
}

bool CGatewayKora4ToZeltoSerialV2::ReadDeviceCode(const std::vector<uint8_t>& answer, uint32_t& code,
                                                  CErrorInfo& errorInfo) const
{
    if (answer.size() < kCodeSize)
    {
        SetGatewayError(kBadDataSize, errorInfo);
        return false;
    }
    code = ReadLe32(answer.data());
    if (code != 0)
    {
        errorInfo.SetError(code);
        return false;
    }
    return true;
}

void CGatewayKora4ToZeltoSerialV2::EndTransfer(CCommandRoot& command, const STarget& target)
{
    AbortProtocol(target.lowerLayer, target.handle, target.transactionHandle);
    Unlock(&command);
    m_readRemaining = 0;
    m_emptyObjectPending = false;
}

bool CGatewayKora4ToZeltoSerialV2::ReadObject(CCommandRoot& command, const STarget& target)
{
    if (!Lock(&command))
    {
        return false;
    }
    uint8_t nodeId = 0;
    GetNodeId(&command, nodeId);
    const std::vector<uint8_t> request = ObjectRequest(nodeId, command);
    CErrorInfo errorInfo;
    std::vector<uint8_t> answer;
    uint32_t code = 0;
    std::array<uint8_t, kExpeditedSize> data{};
    bool ok = Request(target, kOpReadObject, request, kSingle, answer, errorInfo);
    if (ok && answer.size() != kReadObjectAnswerSize)
    {
        SetGatewayError(kBadDataSize, errorInfo);
        ok = false;
    }
    else if (ok)
    {
        ok = ReadDeviceCode(answer, code, errorInfo);
        std::copy_n(answer.begin() + kCodeSize, kExpeditedSize, data.begin());
    }
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    SetReturnBytes(command, 1, data.data(), data.size());
    Unlock(&command);
    return ok;
}

bool CGatewayKora4ToZeltoSerialV2::InitiateSegmentedRead(CCommandRoot& command, const STarget& target)
{
    if (!Lock(&command))
    {
        return false;
    }
    uint8_t nodeId = 0;
    GetNodeId(&command, nodeId);
    const std::vector<uint8_t> request = ObjectRequest(nodeId, command);
    CErrorInfo errorInfo;
    std::vector<uint8_t> answer;
    uint32_t code = 0;
    uint32_t completeSize = 0;
    uint32_t dataRead = 0;
    bool ok = Request(target, kOpInitiateSegmentedRead, request, kKeepLock, answer, errorInfo);
    if (ok && answer.size() < kInitiateReadMinimum)
    {
        SetGatewayError(kBadDataSize, errorInfo);
        ok = false;
    }
    else if (ok && ReadDeviceCode(answer, code, errorInfo))
    {
        const uint32_t length = answer.size() >= kInitiateReadHeader ? answer[kInitiateReadHeader - 1] : 0;
        completeSize = ReadLe32(answer.data() + kCodeSize);
        // The first bytes must fill the answer and must not exceed the object size announced.
        if (!SegmentFillsAnswer(answer.size(), kInitiateReadHeader, length) || length > completeSize)
        {
            SetGatewayError(kBadDataSize, errorInfo);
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
        EndTransfer(command, target);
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
        EndTransfer(command, target);
        return true;
    }
    const std::array<uint8_t, 2> request{controlByte, 0};
    CErrorInfo errorInfo;
    std::vector<uint8_t> answer;
    uint32_t code = 0;
    uint8_t answerControl = 0;
    uint32_t dataRead = 0;
    uint32_t segmentLength = 0;
    bool last = false;
    bool ok = Request(target, kOpSegmentedRead, request, kKeepLock, answer, errorInfo);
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
        // segment must be the last. A last segment that arrives before the announced size ends
        // the transfer with what came.
        const bool countsHold = SegmentFillsAnswer(answer.size(), kSegmentReadHeader, length) &&
                                length <= m_readRemaining && (length != 0 || last);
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
            if (((answerControl ^ controlByte) & kToggleBit) != 0)
            {
                SetGatewayError(kToggleError, errorInfo);
                ok = false;
            }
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
    if (!Lock(&command))
    {
        return false;
    }
    uint8_t nodeId = 0;
    GetNodeId(&command, nodeId);
    const uint32_t dataSize = GetInput<uint32_t>(command, 3);
    CErrorInfo errorInfo;
    uint32_t code = 0;
    bool ok = false;
    if (dataSize == 0 || dataSize > kExpeditedSize)
    {
        // No bytes, or more than an expedited write carries: refused rather than written as
        // zeros or cut.
        SetGatewayError(kBadParameter, errorInfo);
    }
    else
    {
        std::vector<uint8_t> request = ObjectRequest(nodeId, command);
        const std::vector<uint8_t> data = GetInputBytes(command, 2);
        std::array<uint8_t, kExpeditedSize> field{};
        std::copy_n(data.begin(), std::min<size_t>(dataSize, data.size()), field.begin());
        request.insert(request.end(), field.begin(), field.end());
        std::vector<uint8_t> answer;
        ok = Request(target, kOpWriteObject, request, kSingle, answer, errorInfo);
        if (ok && answer.size() != kCodeSize)
        {
            SetGatewayError(kBadDataSize, errorInfo);
            ok = false;
        }
        else if (ok)
        {
            ok = ReadDeviceCode(answer, code, errorInfo);
        }
    }
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    Unlock(&command);
    return ok;
}

bool CGatewayKora4ToZeltoSerialV2::InitiateSegmentedWrite(CCommandRoot& command, const STarget& target)
{
    if (!Lock(&command))
    {
        return false;
    }
    uint8_t nodeId = 0;
    GetNodeId(&command, nodeId);
    std::vector<uint8_t> request = ObjectRequest(nodeId, command);
    AppendLe(request, GetInput<uint32_t>(command, 2), 4);
    CErrorInfo errorInfo;
    std::vector<uint8_t> answer;
    uint32_t code = 0;
    bool ok = Request(target, kOpInitiateSegmentedWrite, request, kKeepLock, answer, errorInfo);
    if (ok && answer.size() != kCodeSize)
    {
        SetGatewayError(kBadDataSize, errorInfo);
        ok = false;
    }
    else if (ok)
    {
        ok = ReadDeviceCode(answer, code, errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    if (!ok)
    {
        EndTransfer(command, target);
    }
    return ok;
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
        ok = Request(target, kOpSegmentedWrite, request, kKeepLock, answer, errorInfo);
        if (ok && answer.size() != kCodeSize && answer.size() != kSegmentWriteFullAnswer)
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
            else if (((answerControl ^ controlByte) & kToggleBit) != 0)
            {
                SetGatewayError(kToggleError, errorInfo);
                ok = false;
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
    if (!Lock(&command))
    {
        return false;
    }
    const uint16_t commandSpecifier = GetInput<uint16_t>(command, 1);
    std::vector<uint8_t> request;
    AppendLe(request, GetInput<uint16_t>(command, 0), 2);
    AppendLe(request, commandSpecifier, 2);
    CErrorInfo errorInfo;
    std::vector<uint8_t> answer;
    bool ok = Request(target, kOpSendNMTService, request, kSingle, answer, errorInfo);
    if (commandSpecifier == kResetNode || commandSpecifier == kResetCommunication)
    {
        // A device that resets may not answer any more.
        ok = true;
        errorInfo = CErrorInfo();
    }
    command.SetResult(ok, &errorInfo);
    Unlock(&command);
    return ok;
}

bool CGatewayKora4ToZeltoSerialV2::SendLSSFrame(CCommandRoot& command, const STarget& target)
{
    if (!Lock(&command))
    {
        return false;
    }
    const std::vector<uint8_t> data = GetInputBytes(command, 0);
    std::vector<uint8_t> request(kLssFrameSize, 0);
    std::copy_n(data.begin(), std::min(data.size(), kLssFrameSize), request.begin());
    CErrorInfo errorInfo;
    std::vector<uint8_t> answer;
    uint32_t code = 0;
    const bool ok = Request(target, kOpSendLSSFrame, request, kSingle, answer, errorInfo) &&
                    ReadDeviceCode(answer, code, errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    Unlock(&command);
    return ok;
}

bool CGatewayKora4ToZeltoSerialV2::ReadLSSFrame(CCommandRoot& command, const STarget& target)
{
    if (!Lock(&command))
    {
        return false;
    }
    std::vector<uint8_t> request;
    AppendLe(request, GetInput<uint16_t>(command, 0), 2);
    CErrorInfo errorInfo;
    std::vector<uint8_t> answer;
    uint32_t code = 0;
    std::array<uint8_t, kLssFrameSize> frame{};
    bool ok = Request(target, kOpReadLSSFrame, request, kSingle, answer, errorInfo) &&
              ReadDeviceCode(answer, code, errorInfo);
    if (ok && answer.size() < kCodeSize + kLssFrameSize)
    {
        SetGatewayError(kBadDataSize, errorInfo);
        ok = false;
    }
    else if (ok)
    {
        std::copy_n(answer.begin() + kCodeSize, kLssFrameSize, frame.begin());
    }
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    SetReturnBytes(command, 1, frame.data(), frame.size());
    Unlock(&command);
    return ok;
}
