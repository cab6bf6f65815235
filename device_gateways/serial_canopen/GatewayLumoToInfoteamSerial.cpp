#include "device_gateways/serial_canopen/GatewayLumoToInfoteamSerial.h"

#include "core/error/ErrorCodes.h"
#include "core/layer/LayerManagerBase.h"
#include "device_gateways/serial_canopen/SerialGatewayFields.h"

#include <algorithm>

using namespace SerialGatewayFields;

namespace
{
// The inputs of the typed chunk (process) command and of the raw chunk command by index.
constexpr int kPackageSize = 0;
constexpr int kChunkSize = 1;
constexpr int kLastChunkFlag = 2;
constexpr int kChecksum = 3;
constexpr int kTypedPackageType = 4;
constexpr int kTypedOpCode = 5;
constexpr int kTypedData = 6;
constexpr int kTypedKeepLock = 7;
constexpr int kTypedAnswerData = 3;
constexpr int kChunkData = 4;
constexpr int kChunkAnswerData = 2;

constexpr uint8_t kOpSendNMTService = 0x0E;
constexpr uint8_t kOpReadObject = 0x10;
constexpr uint8_t kOpWriteObject = 0x11;
constexpr uint8_t kOpInitiateSegmentedRead = 0x12;
constexpr uint8_t kOpInitiateSegmentedWrite = 0x13;
constexpr uint8_t kOpSegmentRead = 0x14;
constexpr uint8_t kOpSegmentWrite = 0x15;
constexpr uint8_t kOpSendCANFrame = 0x20;
constexpr uint8_t kOpRequestCANFrame = 0x21;
constexpr uint8_t kOpReadCANFrame = 0x22;
constexpr uint8_t kOpSendLSSFrame = 0x30;
constexpr uint8_t kOpReadLSSFrame = 0x31;

constexpr uint8_t kSingle = 0;
constexpr uint8_t kKeepLock = 1;
// The frame request is padded to this size.
constexpr size_t kRequestCANFrameSize = 54;
constexpr uint8_t kSegmentLengthBits = 0x7F;
constexpr uint8_t kLastSegment = 0x80;
constexpr size_t kCodeSize = CGatewayDCStoSerial::kCodeSize;
constexpr size_t kSegmentAnswerMaximum = 132;
// A device-control answer: a status byte, then the device's code.
constexpr size_t kControlAnswerMinimum = 2;

template <class TValue>
void SetInput(CCommand_PS_InfoteamSerial& command, int index, TValue value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

std::vector<uint8_t> Answer(const CCommand_PS_InfoteamSerial& command, int index)
{
    std::vector<uint8_t> answer(command.GetReturnParameterLength(index));
    if (!answer.empty())
    {
        command.GetReturnParameterData(index, answer.data(), static_cast<uint32_t>(answer.size()));
    }
    return answer;
}

// The port, index, subindex and node id of an object request.
std::vector<uint8_t> ObjectRequest(const CCommandRoot& command)
{
    std::vector<uint8_t> request{GetInput<uint8_t>(command, 0)};
    AppendLe(request, GetInput<uint16_t>(command, 1), 2);
    request.push_back(GetInput<uint8_t>(command, 2));
    request.push_back(GetInput<uint8_t>(command, 3));
    return request;
}

std::vector<uint8_t> PortRequest(const CCommandRoot& command)
{
    return {GetInput<uint8_t>(command, 0)};
}
}

CGatewayLumoToInfoteamSerial::CGatewayLumoToInfoteamSerial()
    : CGatewayDCStoSerial("CGatewayLumoToInfoteamSerial", "GatewayLumoToInfoteamSerial", ErrorCode::kInfoteamBadData)
{
    m_processCommand = AddProtocolCommand(
        std::make_unique<CCommand_PS_InfoteamSerial>(CCommand_PS_InfoteamSerial::kTypedProtocol));
    auto abortCommand = std::make_unique<CCommand_PS_InfoteamSerial>(0);
    abortCommand->SetNameAndId("Infoteam Serial Abort Protocol", CCommand_PS_InfoteamSerial::kAbortProtocol);
    abortCommand->SetJournalingFlag(0);
    SetAbortCommand(AddProtocolCommand(std::move(abortCommand)));
    m_chunkCommand =
        AddProtocolCommand(std::make_unique<CCommand_PS_InfoteamSerial>(CCommand_PS_InfoteamSerial::kProtocol));
}

CGatewayLumoToInfoteamSerial::~CGatewayLumoToInfoteamSerial() = default;

std::unique_ptr<CGateway> CGatewayLumoToInfoteamSerial::Clone() const
{
    return CloneAs<CGatewayLumoToInfoteamSerial>();
}

bool CGatewayLumoToInfoteamSerial::ProcessProtocol(const STarget& target, uint8_t opCode,
                                                   std::span<const uint8_t> request, uint8_t keepLock,
                                                   std::vector<uint8_t>& answer, CErrorInfo& errorInfo)
{
    answer.clear();
    if (m_processCommand == nullptr || target.lowerLayer == nullptr)
    {
        return false;
    }
    if (request.size() > kMaxRequestSize)
    {
        // More than one chunk carries: refused rather than cut.
        SetBadParameter(errorInfo);
        return false;
    }
    const auto size = static_cast<uint16_t>(request.size() + 2);
    m_processCommand->ResetStatus();
    SetInput<uint32_t>(*m_processCommand, kPackageSize, size);
    SetInput<uint16_t>(*m_processCommand, kChunkSize, size);
    SetInput<uint8_t>(*m_processCommand, kLastChunkFlag, kLastChunk);
    SetInput<uint32_t>(*m_processCommand, kChecksum, 0);
    SetInput<uint8_t>(*m_processCommand, kTypedPackageType, kPackageType);
    SetInput<uint8_t>(*m_processCommand, kTypedOpCode, opCode);
    m_processCommand->SetParameterData(kTypedData, request.data(), static_cast<uint32_t>(request.size()));
    SetInput<uint8_t>(*m_processCommand, kTypedKeepLock, keepLock);
    const bool result = target.lowerLayer->ExecuteCommand(m_processCommand, target.handle, target.transactionHandle);
    answer = Answer(*m_processCommand, kTypedAnswerData);
    m_processCommand->GetErrorInfo(&errorInfo);
    return result;
}

bool CGatewayLumoToInfoteamSerial::SendChunk(const STarget& target, uint32_t answerWait,
                                             std::span<const uint8_t> request, std::vector<uint8_t>& answer,
                                             CErrorInfo& errorInfo)
{
    answer.clear();
    if (m_chunkCommand == nullptr || target.lowerLayer == nullptr)
    {
        return false;
    }
    m_chunkCommand->ResetStatus();
    m_chunkCommand->SetTimeout(answerWait);
    SetInput<uint32_t>(*m_chunkCommand, kPackageSize, static_cast<uint32_t>(request.size()));
    SetInput<uint16_t>(*m_chunkCommand, kChunkSize, static_cast<uint16_t>(request.size()));
    SetInput<uint8_t>(*m_chunkCommand, kLastChunkFlag, kLastChunk);
    SetInput<uint32_t>(*m_chunkCommand, kChecksum, 0);
    m_chunkCommand->SetParameterData(kChunkData, request.data(), static_cast<uint32_t>(request.size()));
    const bool result = target.lowerLayer->ExecuteCommand(m_chunkCommand, target.handle, target.transactionHandle);
    answer = Answer(*m_chunkCommand, kChunkAnswerData);
    m_chunkCommand->GetErrorInfo(&errorInfo);
    if (!result && errorInfo.GetErrorCode() == 0)
    {
        SetGatewayError(ErrorCode::kBadProtocolStackHandle, errorInfo);
    }
    return result;
}

bool CGatewayLumoToInfoteamSerial::Exchange(const STarget& target, uint8_t opCode, std::span<const uint8_t> request,
                                            uint8_t keepLock, std::vector<uint8_t>& answer, CErrorInfo& errorInfo)
{
    return ProcessProtocol(target, opCode, request, keepLock, answer, errorInfo);
}

bool CGatewayLumoToInfoteamSerial::Translate(CCommandRoot& command, const STarget& target)
{
    switch (command.GetCommandId())
    {
    case kSendNMTService:
    {
        std::vector<uint8_t> request = PortRequest(command);
        AppendLe(request, GetInput<uint16_t>(command, 1), 2);
        AppendLe(request, GetInput<uint16_t>(command, 2), 2);
        return CodeOnlyCommand(command, target, kOpSendNMTService, request, kSingle);
    }
    case kReadObject:
        return ReadObject(command, target);
    case kWriteObject:
    {
        const std::vector<uint8_t> data = GetInputBytes(command, 4);
        return ExpeditedWriteCommand(command, target, kOpWriteObject, ObjectRequest(command), data, data.size());
    }
    case kInitiateSegmentedRead:
        return InitiateSegmentedRead(command, target);
    case kInitiateSegmentedWrite:
    {
        std::vector<uint8_t> request = ObjectRequest(command);
        AppendLe(request, GetInput<uint32_t>(command, 4), 4);
        return CodeOnlyCommand(command, target, kOpInitiateSegmentedWrite, request, kKeepLock);
    }
    case kSegmentRead:
        return SegmentRead(command, target);
    case kSegmentWrite:
        return SegmentWrite(command, target);
    case kAbortSegmentedTransfer:
        return AbortTransfer(command, target);
    case kSendCANFrame:
    {
        uint16_t length = GetInput<uint16_t>(command, 2);
        const std::vector<uint8_t> request =
            CanFrameRequest(PortRequest(command), GetInput<uint16_t>(command, 1), length, GetInputBytes(command, 3));
        return CodeOnlyCommand(command, target, kOpSendCANFrame, request, kSingle);
    }
    case kRequestCANFrame:
    {
        uint16_t length = GetInput<uint16_t>(command, 2);
        std::vector<uint8_t> request = CanFrameRequest(PortRequest(command), GetInput<uint16_t>(command, 1), length, {});
        request.resize(kRequestCANFrameSize, 0);
        return FrameRead(command, target, kOpRequestCANFrame, request, length);
    }
    case kReadCANFrame:
        return ReadCANFrame(command, target);
    case kSendLSSFrame:
    {
        std::vector<uint8_t> request = PortRequest(command);
        const std::array<uint8_t, kFrameSize> frame = FrameField(GetInputBytes(command, 1));
        request.insert(request.end(), frame.begin(), frame.end());
        return CodeOnlyCommand(command, target, kOpSendLSSFrame, request, kSingle);
    }
    case kReadLSSFrame:
    {
        std::vector<uint8_t> request = PortRequest(command);
        AppendLe(request, GetInput<uint16_t>(command, 1), 2);
        return FrameRead(command, target, kOpReadLSSFrame, request, kFrameSize);
    }
    case kLogin:
    {
        std::vector<uint8_t> request{0x01, 0x01, 0x02};
        AppendLe(request, GetInput<uint16_t>(command, 0), 2);
        return DeviceControl(command, target, request);
    }
    case kLogout:
        return DeviceControl(command, target, std::vector<uint8_t>{0x01, 0x01, 0x00});
    case kSetState:
        return DeviceControl(command, target, std::vector<uint8_t>{0x01, 0x07, 0x01, GetInput<uint8_t>(command, 0)});
    default:
        return false;
    }
}

bool CGatewayLumoToInfoteamSerial::CodeOrFullRequest(const STarget& target, uint8_t opCode,
                                                     std::span<const uint8_t> request, uint8_t keepLock,
                                                     size_t count, std::vector<uint8_t>& bytes, uint32_t& code,
                                                     CErrorInfo& errorInfo)
{
    bytes.assign(count, 0);
    std::vector<uint8_t> answer;
    if (!Request(target, opCode, request, keepLock, answer, errorInfo))
    {
        return false;
    }
    // The code alone stands only for a refusal: a code 0 without the data it promises is no answer.
    const bool codeAlone = answer.size() == kCodeSize && ReadLe(answer.data(), kCodeSize) != 0;
    if (answer.size() != kCodeSize + count && !codeAlone)
    {
        SetBadData(errorInfo);
        return false;
    }
    if (!ReadDeviceCode(answer, code, errorInfo))
    {
        return false;
    }
    std::copy_n(answer.begin() + kCodeSize, count, bytes.begin());
    return true;
}

bool CGatewayLumoToInfoteamSerial::CodeOnlyCommand(CCommandRoot& command, const STarget& target, uint8_t opCode,
                                                   std::span<const uint8_t> request, uint8_t keepLock)
{
    if (keepLock != 0)
    {
        return InitiateTransferCommand(command, target, opCode, request);
    }
    if (!Lock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    uint32_t code = 0;
    const bool ok = CodeOnlyRequest(target, opCode, request, kSingle, code, errorInfo);
    return FinishSingle(command, ok, errorInfo, code);
}

bool CGatewayLumoToInfoteamSerial::ReadObject(CCommandRoot& command, const STarget& target)
{
    if (!Lock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    uint32_t code = 0;
    std::vector<uint8_t> data;
    const bool ok = CodeOrFullRequest(target, kOpReadObject, ObjectRequest(command), kSingle, kExpeditedSize, data,
                                      code, errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    SetReturnBytes(command, 1, data);
    Unlock(&command);
    return ok;
}

bool CGatewayLumoToInfoteamSerial::InitiateSegmentedRead(CCommandRoot& command, const STarget& target)
{
    if (!Lock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    uint32_t code = 0;
    std::vector<uint8_t> length;
    const bool ok = CodeOrFullRequest(target, kOpInitiateSegmentedRead, ObjectRequest(command), kKeepLock, 4, length,
                                      code, errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    SetReturn(command, 1, ReadLe(length.data(), 4));
    if (!ok)
    {
        EndTransfer(command, target);
    }
    return ok;
}

bool CGatewayLumoToInfoteamSerial::SegmentRead(CCommandRoot& command, const STarget& target)
{
    if (!CheckLock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    uint32_t code = 0;
    uint8_t control = 0;
    std::vector<uint8_t> data;
    std::vector<uint8_t> answer;
    bool ok = Request(target, kOpSegmentRead, PortRequest(command), kKeepLock, answer, errorInfo);
    const bool codeAlone = answer.size() == kCodeSize && ReadLe(answer.data(), kCodeSize) != 0;
    if (ok && !codeAlone && (answer.size() <= kCodeSize || answer.size() > kSegmentAnswerMaximum))
    {
        SetBadData(errorInfo);
        ok = false;
    }
    else if (ok && ReadDeviceCode(answer, code, errorInfo))
    {
        control = answer[kCodeSize];
        const size_t held = answer.size() - kCodeSize - 1;
        if ((control & kSegmentLengthBits) > held)
        {
            control = static_cast<uint8_t>((control & kLastSegment) | held);
        }
        data.assign(answer.begin() + kCodeSize + 1, answer.begin() + kCodeSize + 1 + (control & kSegmentLengthBits));
    }
    else
    {
        ok = false;
    }
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    SetReturn(command, 1, control);
    SetReturnBytes(command, 2, data);
    if (!ok || (control & kLastSegment) != 0)
    {
        EndTransfer(command, target);
    }
    return ok;
}

bool CGatewayLumoToInfoteamSerial::SegmentWrite(CCommandRoot& command, const STarget& target)
{
    if (!CheckLock(&command))
    {
        return false;
    }
    const uint8_t control = GetInput<uint8_t>(command, 1);
    std::vector<uint8_t> request = PortRequest(command);
    request.push_back(control);
    const std::vector<uint8_t> data = GetInputBytes(command, 2, control & kSegmentLengthBits);
    request.insert(request.end(), data.begin(), data.end());
    CErrorInfo errorInfo;
    uint32_t code = 0;
    const bool ok = CodeOnlyRequest(target, kOpSegmentWrite, request, kKeepLock, code, errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    if (!ok || (control & kLastSegment) != 0)
    {
        EndTransfer(command, target);
    }
    return ok;
}

bool CGatewayLumoToInfoteamSerial::FrameRead(CCommandRoot& command, const STarget& target, uint8_t opCode,
                                             std::span<const uint8_t> request, size_t length)
{
    if (!Lock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    uint32_t code = 0;
    std::vector<uint8_t> frame;
    const bool ok = CodeOrFullRequest(target, opCode, request, kSingle, kFrameSize, frame, code, errorInfo);
    frame.resize(std::min(length, frame.size()));
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    SetReturnBytes(command, 1, frame);
    Unlock(&command);
    return ok;
}

bool CGatewayLumoToInfoteamSerial::ReadCANFrame(CCommandRoot& command, const STarget& target)
{
    // The frame read names what RequestCANFrame names, with the time-out the device waits for it.
    uint16_t length = GetInput<uint16_t>(command, 2);
    std::vector<uint8_t> request = CanFrameRequest(PortRequest(command), GetInput<uint16_t>(command, 1), length, {});
    request.resize(1 + 4);
    AppendLe(request, GetInput<uint32_t>(command, 3), 4);
    if (!Lock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    uint32_t code = 0;
    std::vector<uint8_t> frame;
    const bool ok = CodeAndBytesRequest(target, kOpReadCANFrame, request, kSingle, length, frame, code, errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    SetReturnBytes(command, 1, frame);
    Unlock(&command);
    return ok;
}

bool CGatewayLumoToInfoteamSerial::DeviceControl(CCommandRoot& command, const STarget& target,
                                                 std::span<const uint8_t> request)
{
    if (!Lock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    std::vector<uint8_t> answer;
    uint8_t code = 0;
    bool ok = SendChunk(target, command.GetTimeout(), request, answer, errorInfo);
    if (ok && answer.size() < kControlAnswerMinimum)
    {
        SetBadData(errorInfo);
        ok = false;
    }
    else if (ok)
    {
        code = answer[1];
        if (code != 0)
        {
            errorInfo.SetError(code);
            ok = false;
        }
    }
    return FinishSingle(command, ok, errorInfo, code);
}
