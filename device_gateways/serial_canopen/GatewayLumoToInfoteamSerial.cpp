/*
 * Turns a device command's inputs into request bytes, sends them through one of two reusable
 * protocol commands, and writes the device's answer back into the command. Translate picks the
 * opcode, field table and expected answer shape by command id, and the base's helpers finish the
 * plain cases. Segment commands rely on a lock taken by an earlier initiate command, while device
 * control takes its own lock and uses the raw chunk. The protocol commands are shared state: a
 * send resets, fills, executes and then reads the same object, so it must finish before the next
 * one starts.
 */
#include "device_gateways/serial_canopen/GatewayLumoToInfoteamSerial.h"

#include "core/error/ErrorCodes.h"
#include "core/layer/LayerManagerBase.h"
#include "device_gateways/serial_canopen/SerialGatewayFields.h"
#include "device_gateways/serial_canopen/SerialOpCodes.h"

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
// The answer constants index the return parameters, a list apart from the inputs, so 3 here does
// not clash with the checksum's input 3.
constexpr int kTypedAnswerData = 3;
constexpr int kChunkData = 4;
constexpr int kChunkAnswerData = 2;

using namespace SerialOpCode::Classic;

constexpr uint8_t kSingle = 0;
constexpr uint8_t kKeepLock = 1;
// The frame request is padded to this size.
constexpr size_t kRequestCANFrameSize = 54;
constexpr uint8_t kSegmentLengthBits = 0x7F;
constexpr uint8_t kLastSegment = 0x80;
// The 127 data bytes that seven length bits can count, plus the control byte, leave 4 of these
// bytes for the device code.
constexpr size_t kSegmentAnswerMaximum = 132;
// A device-control answer: a status byte, then the device's code.
constexpr size_t kControlAnswerMinimum = 2;

// The width sent is that of TValue, so callers name the type outright: the package size goes as 4
// bytes and the chunk size as 2, whatever the type of the argument.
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

using Field = CGatewayDCStoSerial;
using EAnswerSize = CGatewayDCStoSerial::EAnswerSize;
using EReturned = CGatewayDCStoSerial::EReturned;

// The port, index, subindex and node id of an object request.
constexpr CGatewayDCStoSerial::SRequestField kObjectFields[] = {Field::InputField(0, 1), Field::InputField(1, 2),
                                                                Field::InputField(2, 1), Field::InputField(3, 1)};
constexpr CGatewayDCStoSerial::SRequestField kInitiateWriteFields[] = {
    Field::InputField(0, 1), Field::InputField(1, 2), Field::InputField(2, 1), Field::InputField(3, 1),
    Field::InputField(4, 4)};
constexpr CGatewayDCStoSerial::SRequestField kPortFields[] = {Field::InputField(0, 1)};
// Port, node identifier and command specifier.
constexpr CGatewayDCStoSerial::SRequestField kNmtFields[] = {Field::InputField(0, 1), Field::InputField(1, 2),
                                                             Field::InputField(2, 2)};
// Port and the time-out of an LSS frame read.
constexpr CGatewayDCStoSerial::SRequestField kReadLssFields[] = {Field::InputField(0, 1), Field::InputField(1, 2)};

// An answer of the code and 4 data bytes or the object's size, or a refusal alone.
constexpr CGatewayDCStoSerial::SAnswer kObjectAnswer = {CGatewayDCStoSerial::kExpeditedSize,
                                                        EAnswerSize::ExactlyOrRefusal, EReturned::Bytes,
                                                        CGatewayDCStoSerial::kExpeditedSize};
constexpr CGatewayDCStoSerial::SAnswer kSizeAnswer = {4, EAnswerSize::ExactlyOrRefusal, EReturned::Size, 4};
constexpr CGatewayDCStoSerial::SAnswer kCodeAnswer = {0, EAnswerSize::Exactly, EReturned::None, 0};

// An answer of the code and an 8-byte frame of which the first length bytes are returned, or a
// refusal alone.
constexpr CGatewayDCStoSerial::SAnswer FrameAnswer(size_t length)
{
    // The device must send the full frame even for a shorter length: with length 3 the answer
    // still needs 8 frame bytes, and the first 3 are returned.
    return {CGatewayDCStoSerial::kFrameSize, EAnswerSize::ExactlyOrRefusal, EReturned::Bytes, length};
}
}

CGatewayLumoToInfoteamSerial::CGatewayLumoToInfoteamSerial()
    : CGatewayDCStoSerial("CGatewayLumoToInfoteamSerial", "GatewayLumoToInfoteamSerial", ErrorCode::kInfoteamBadData)
{
    // AddProtocolCommand takes over the object and hands back a plain pointer, so the members are
    // borrowed and must not be deleted here.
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

// Wraps the request in one typed chunk, runs it on the lower layer and collects the answer and
// error from the same command object. Without a command or a lower layer it returns false with an
// empty answer and leaves errorInfo as the caller passed it.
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
    // The two extra bytes are the package type and the opcode, which count towards the size
    // although they are set as separate inputs. A 5-byte object request gives 7, and the 132-byte
    // maximum gives 134. Package and chunk size are equal because the package is a single chunk.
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
    // The answer and the error are fetched after a failed run as well, so a caller may get answer
    // bytes together with false.
    answer = Answer(*m_processCommand, kTypedAnswerData);
    m_processCommand->GetErrorInfo(&errorInfo);
    return result;
}

// Sends the request as it stands, with no package type or opcode added, so both sizes equal the
// request's length. DeviceControl passes 3 to 5 bytes.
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
    // A failed run that reports error code 0 is given a code here, so that the failure is not
    // passed on looking like a success.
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

// Each case pairs an opcode with the field table and answer shape that match it, so the three must
// be changed together. An id outside the cases returns false before a lock is taken or a result is
// set.
bool CGatewayLumoToInfoteamSerial::Translate(CCommandRoot& command, const STarget& target)
{
    switch (command.GetCommandId())
    {
    case kSendNMTService:
        return CodeAndBytesCommand(command, target, kOpSendNMTService, BuildRequest(command, kNmtFields), kSingle,
                                   kCodeAnswer);
    case kReadObject:
        return CodeAndBytesCommand(command, target, kOpReadObject, BuildRequest(command, kObjectFields), kSingle,
                                   kObjectAnswer);
    case kWriteObject:
    {
        const std::vector<uint8_t> data = GetInputBytes(command, 4);
        return ExpeditedWriteCommand(command, target, kOpWriteObject, BuildRequest(command, kObjectFields), data, data.size());
    }
    // Both initiate commands pass kKeepLock, since the segment commands that follow only check the
    // lock and return false without it.
    case kInitiateSegmentedRead:
        return CodeAndBytesCommand(command, target, kOpInitiateSegmentedRead, BuildRequest(command, kObjectFields),
                                   kKeepLock, kSizeAnswer);
    case kInitiateSegmentedWrite:
        return CodeAndBytesCommand(command, target, kOpInitiateSegmentedWrite,
                                   BuildRequest(command, kInitiateWriteFields), kKeepLock, kCodeAnswer);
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
            CanFrameRequest(BuildRequest(command, kPortFields), GetInput<uint16_t>(command, 1), length, GetInputBytes(command, 3));
        return CodeAndBytesCommand(command, target, kOpSendCANFrame, request, kSingle, kCodeAnswer);
    }
    case kRequestCANFrame:
    {
        uint16_t length = GetInput<uint16_t>(command, 2);
        std::vector<uint8_t> request = CanFrameRequest(BuildRequest(command, kPortFields), GetInput<uint16_t>(command, 1), length, {});
        request.resize(kRequestCANFrameSize, 0);
        return CodeAndBytesCommand(command, target, kOpRequestCANFrame, request, kSingle, FrameAnswer(length));
    }
    case kReadCANFrame:
        return ReadCANFrame(command, target);
    case kSendLSSFrame:
    {
        std::vector<uint8_t> request = BuildRequest(command, kPortFields);
        const std::array<uint8_t, kFrameSize> frame = FrameField(GetInputBytes(command, 1));
        request.insert(request.end(), frame.begin(), frame.end());
        return CodeAndBytesCommand(command, target, kOpSendLSSFrame, request, kSingle, kCodeAnswer);
    }
    case kReadLSSFrame:
        return CodeAndBytesCommand(command, target, kOpReadLSSFrame, BuildRequest(command, kReadLssFields), kSingle,
                                   FrameAnswer(kFrameSize));
    case kLogin:
    {
        std::vector<uint8_t> request{0x01, 0x01, 0x02};
        AppendLe(request, GetInput<uint16_t>(command, 0), 2);
        return DeviceControl(command, target, request);
    }
    case kLogout:
        return DeviceControl(command, target, std::vector<uint8_t>{0x01, 0x01, 0x00});
    case kSetState:
        // The requested state is the fourth byte: a state of 3 sends 01 07 01 03.
        return DeviceControl(command, target, std::vector<uint8_t>{0x01, 0x07, 0x01, GetInput<uint8_t>(command, 0)});
    default:
        return false;
    }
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
    bool ok = Request(target, kOpSegmentRead, BuildRequest(command, kPortFields), kKeepLock, answer, errorInfo);
    // A refusal holds the code and nothing else, which the size check below would reject. It is
    // let through only when the code is not zero, so a bare zero code, which reports success but
    // brings no segment, counts as bad data.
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
            // The control byte claims more than arrived, so its count is lowered to what is there
            // and bit 7 is kept. With 10 bytes held, 0x94 (last segment, 20 bytes) becomes 0x8A
            // (last segment, 10 bytes), and the caller gets a control byte that agrees with the
            // data.
            control = static_cast<uint8_t>((control & kLastSegment) | held);
        }
        data.assign(answer.begin() + kCodeSize + 1, answer.begin() + kCodeSize + 1 + (control & kSegmentLengthBits));
    }
    else
    {
        ok = false;
    }
    SetReturn(command, 1, control);
    SetReturnBytes(command, 2, data);
    return EndSegment(command, target, ok, errorInfo, code, (control & kLastSegment) != 0);
}

bool CGatewayLumoToInfoteamSerial::SegmentWrite(CCommandRoot& command, const STarget& target)
{
    if (!CheckLock(&command))
    {
        return false;
    }
    // The caller's control byte decides how many bytes of input 2 go out and is itself sent
    // unchanged: 0x85 asks for 5 bytes and marks the last segment. At the largest count the
    // request is 1 + 1 + 127 = 129 bytes, within the 132 of a chunk.
    const uint8_t control = GetInput<uint8_t>(command, 1);
    std::vector<uint8_t> request = BuildRequest(command, kPortFields);
    request.push_back(control);
    const std::vector<uint8_t> data = GetInputBytes(command, 2, control & kSegmentLengthBits);
    request.insert(request.end(), data.begin(), data.end());
    CErrorInfo errorInfo;
    uint32_t code = 0;
    const bool ok = CodeOnlyRequest(target, kOpSegmentWrite, request, kKeepLock, code, errorInfo);
    // The last-segment mark comes from the caller's control byte, because the answer to a write is
    // read for its code alone.
    return EndSegment(command, target, ok, errorInfo, code, (control & kLastSegment) != 0);
}

bool CGatewayLumoToInfoteamSerial::ReadCANFrame(CCommandRoot& command, const STarget& target)
{
    // The frame read names what RequestCANFrame names, with the time-out the device waits for it.
    uint16_t length = GetInput<uint16_t>(command, 2);
    std::vector<uint8_t> request = CanFrameRequest(BuildRequest(command, kPortFields), GetInput<uint16_t>(command, 1), length, {});
    // The resize keeps the port and the 4 bytes after it and drops the rest of the frame request,
    // so the time-out starts at offset 5 and the request is 9 bytes long.
    request.resize(1 + 4);
    AppendLe(request, GetInput<uint32_t>(command, 3), 4);
    return CodeAndBytesCommand(command, target, kOpReadCANFrame, request, kSingle,
                               {length, EAnswerSize::AtLeast, EReturned::Bytes, length});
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
    // The code is the second byte, so a shorter answer is bad data and must be caught before
    // answer[1] is read.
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
            // A non-zero device byte becomes the error code unchanged, so a device code of 5 is
            // reported as error 5.
            errorInfo.SetError(code);
            ok = false;
        }
    }
    return FinishSingle(command, ok, errorInfo, code);
}
