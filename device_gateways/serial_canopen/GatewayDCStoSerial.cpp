/*
 * Carries out device commands by sending an opcode and a request through the serial protocol stack
 * and turning the answer into the command's returns. ProcessCommand traces around Translate; the
 * command helpers build the request, go through Request to Exchange and, except for NMT, read the
 * device code that heads the answer. Single commands give the gateway lock back at once. A
 * successful initiate keeps it, segment commands check that it is held, and the last segment, a
 * failure or an abort ends the transfer in the protocol stack and then unlocks.
 */
#include "device_gateways/serial_canopen/GatewayDCStoSerial.h"

#include "core/error/ErrorCodes.h"
#include "device_gateways/serial_canopen/SerialGatewayFields.h"
#include "device_gateways/serial_canopen/SerialOpCodes.h"

#include <algorithm>

using namespace SerialGatewayFields;

namespace
{
// The device's CANopen abort code "Toggle bit not alternated".
constexpr uint32_t kToggleError = 0x05030000;

// NMT command specifiers that NmtResult reports as done whatever the exchange gave.
constexpr uint16_t kResetNode = 0x81;
constexpr uint16_t kResetCommunication = 0x82;

// Lock mode passed down with an exchange. After kKeepLock the protocol stack's lock stays held
// between the segments of a transfer, until the abort command releases it.
constexpr uint8_t kSingle = 0;
constexpr uint8_t kKeepLock = 1;

using namespace SerialOpCode::Classic;

// The first protocol shares one byte between flags and a six-bit count, hence 63; the second
// spends a whole byte on the count, hence 255.
constexpr size_t kControlByteSegmentMaximum = 63;
constexpr size_t kLengthByteSegmentMaximum = 255;
// Both segment writes are answered with two bytes behind the code: the control byte comes first in
// one protocol, and second, after the written count, in the other.
constexpr size_t kSegmentWriteAnswerSize = CGatewayDCStoSerial::kCodeSize + 2;

// Index, subindex and node id: the head of every object request of the Kora command set.
// Buffers the thread keeps: the answer of an exchange (0) and the bytes taken from it (1). Kept out
// of line, so that a call looks up the thread's storage once and holds the reference, instead of
// looking it up again after each call it makes.
template <int TBuffer>
[[gnu::noinline]] std::vector<uint8_t>& ThreadBuffer()
{
    // Each value of TBuffer has its own vector per thread, so buffers 0 and 1 can be in use
    // together. The next user of the same number on the thread overwrites the content.
    thread_local std::vector<uint8_t> buffer;
    return buffer;
}

// Inputs 0 to 2 make four request bytes: two of index, one of subindex, one of node id. The
// initiate of a write adds input 3 in four bytes, eight in all.
constexpr CGatewayDCStoSerial::SRequestField kKoraObjectFields[] = {
    CGatewayDCStoSerial::InputField(0, 2), CGatewayDCStoSerial::InputField(1, 1),
    CGatewayDCStoSerial::InputField(2, 1)};
constexpr CGatewayDCStoSerial::SRequestField kKoraInitiateWriteFields[] = {
    CGatewayDCStoSerial::InputField(0, 2), CGatewayDCStoSerial::InputField(1, 1),
    CGatewayDCStoSerial::InputField(2, 1), CGatewayDCStoSerial::InputField(3, 4)};
}

// badDataCode is the error that SetBadData reports for an answer of the wrong size, so each
// derived gateway can choose its own.
CGatewayDCStoSerial::CGatewayDCStoSerial(const char* className, const char* producerName, uint32_t badDataCode)
    : m_className(className), m_producerName(producerName), m_badDataCode(badDataCode)
{
    StampProducer(producerName);
}

bool CGatewayDCStoSerial::InitErrorHandling()
{
    return StampProducer(m_producerName);
}

int CGatewayDCStoSerial::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                        uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    // A refused command is neither traced nor changed. IsAccepted lets a null lower layer pass, so
    // Translate can be called with a target that has none.
    if (!IsAccepted(command, lowerLayer))
    {
        return 0;
    }
    TraceCommand(*command, m_className, 0);
    const bool result = Translate(*command, STarget{lowerLayer, lowerLayerHandle, transactionHandle});
    // Traced after Translate, so that the OUT line can show the result and returns it has set.
    TraceCommand(*command, m_className, 1);
    return result ? 1 : 0;
}

// Ends a transfer as EndTransfer does, but answers whether the abort command ran. The gateway is
// unlocked even if it did not; otherwise the lock would outlive the transfer.
bool CGatewayDCStoSerial::AbortTransfer(CCommandRoot& command, const STarget& target)
{
    const bool result = AbortProtocol(target.lowerLayer, target.handle, target.transactionHandle);
    Unlock(&command);
    return result;
}

bool CGatewayDCStoSerial::Request(const STarget& target, uint8_t opCode, std::span<const uint8_t> request,
                                  uint8_t keepLock, std::vector<uint8_t>& answer, CErrorInfo& errorInfo)
{
    const bool result = Exchange(target, opCode, request, keepLock, answer, errorInfo);
    // An exchange can fail without leaving an error code. A default is filled in then, because a
    // failure with code 0 would look like success to a reader of the error alone. A code that is
    // already set is kept.
    if (!result && errorInfo.GetErrorCode() == 0)
    {
        SetGatewayError(ErrorCode::kBadProtocolStackHandle, errorInfo);
    }
    return result;
}

void CGatewayDCStoSerial::SetBadData(CErrorInfo& errorInfo) const
{
    SetGatewayError(m_badDataCode, errorInfo);
}

void CGatewayDCStoSerial::SetBadParameter(CErrorInfo& errorInfo) const
{
    SetGatewayError(ErrorCode::kBadParameter, errorInfo);
}

// Takes the code at the head of an answer, with three outcomes. A too short answer gives the
// gateway's bad-data error and leaves code as it was. A code other than 0 is the device's refusal
// and becomes the error itself, without the gateway's producer. Code 0 returns true, and the
// caller may go on to the bytes behind it.
bool CGatewayDCStoSerial::ReadDeviceCode(const std::vector<uint8_t>& answer, uint32_t& code,
                                         CErrorInfo& errorInfo) const
{
    if (answer.size() < kCodeSize)
    {
        SetBadData(errorInfo);
        return false;
    }
    code = ReadLe(answer.data(), kCodeSize);
    if (code != 0)
    {
        errorInfo.SetError(code);
        return false;
    }
    return true;
}

void CGatewayDCStoSerial::EndTransfer(CCommandRoot& command, const STarget& target)
{
    // The abort runs while the gateway lock is still held, so that no other command gets in
    // between before the protocol stack has let go of the transfer. Its result is ignored: the
    // unlock has to follow in either case.
    AbortProtocol(target.lowerLayer, target.handle, target.transactionHandle);
    Unlock(&command);
}

// Turns the outcome of an exchange into the result of an NMT service. Specifiers 0x81 and 0x82
// succeed even when the exchange failed, and the error is cleared so that it agrees with that
// result. For another one, such as 0x01, the outcome and its error stand.
bool CGatewayDCStoSerial::NmtResult(uint16_t commandSpecifier, bool sent, CErrorInfo& errorInfo)
{
    if (commandSpecifier == kResetNode || commandSpecifier == kResetCommunication)
    {
        errorInfo = CErrorInfo();
        return true;
    }
    return sent;
}

// Common end of the segment commands. Result and device code are stored first, then a failure or
// the last segment ends the transfer. A good segment in the middle leaves both the gateway lock
// and the protocol stack's lock in place for the next one.
bool CGatewayDCStoSerial::EndSegment(CCommandRoot& command, const STarget& target, bool ok,
                                     const CErrorInfo& errorInfo, uint32_t code, bool last)
{
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    if (!ok || last)
    {
        EndTransfer(command, target);
    }
    return ok;
}

// For commands whose exchange ran with kSingle: no stack lock was kept, so no abort is needed and
// unlocking the gateway is enough. Result and code are stored before the lock goes.
bool CGatewayDCStoSerial::FinishSingle(CCommandRoot& command, bool ok, const CErrorInfo& errorInfo, uint32_t code)
{
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    Unlock(&command);
    return ok;
}

// The XOR leaves a 1 where the two control bytes differ, and the mask keeps the toggle bit alone,
// so counts and other flags may differ. With toggle bit 0x40, request 0x47 and answer 0x07 give
// 0x40 and fail, while 0x47 and 0x40 pass.
bool CGatewayDCStoSerial::CheckToggle(uint8_t requestControl, uint8_t answerControl, uint8_t toggleBit,
                                      CErrorInfo& errorInfo) const
{
    if (((requestControl ^ answerControl) & toggleBit) != 0)
    {
        SetGatewayError(kToggleError, errorInfo);
        return false;
    }
    return true;
}

void CGatewayDCStoSerial::SetFrameInputs(CCommandRoot& frameCommand, uint8_t opCode, std::span<const uint8_t> request)
{
    // Length and checksum go in as zero; this layer computes neither of them.
    const uint8_t zero = 0;
    const uint16_t noCrc = 0;
    frameCommand.SetParameterData(kFrameOpCode, &opCode, 1);
    frameCommand.SetParameterData(kFrameLength, &zero, 1);
    frameCommand.SetParameterData(kFrameData, request.data(), static_cast<uint32_t>(request.size()));
    frameCommand.SetParameterData(kFrameCrc, &noCrc, sizeof(noCrc));
}

void CGatewayDCStoSerial::GetFrameAnswer(const CCommandRoot& frameCommand, std::vector<uint8_t>& answer)
{
    // Straight from the return's storage: no zeros written first, no second look-up.
    const CReturnParameter* data = frameCommand.GetParameterInfo()->FindReturnParameter(kFrameData);
    const uint8_t* bytes = data != nullptr ? data->GetValueData() : nullptr;
    // A return that is absent or has no storage becomes an empty answer, which the size checks of
    // the callers then report as bad data. Clearing matters because the vector may still hold an
    // earlier answer.
    if (bytes == nullptr)
    {
        answer.clear();
        return;
    }
    answer.assign(bytes, bytes + data->GetValueLength());
}

std::vector<uint8_t> CGatewayDCStoSerial::BuildRequest(const CCommandRoot& command,
                                                       std::span<const SRequestField> fields)
{
    std::vector<uint8_t> request;
    // Fields are appended in table order. A negative input index marks a constant byte; any other
    // index names a command input, read as 32 bits, of which field.size bytes go into the request.
    for (const SRequestField& field : fields)
    {
        if (field.input < 0)
        {
            request.push_back(field.constant);
        }
        else
        {
            AppendLe(request, GetInput<uint32_t>(command, field.input), field.size);
        }
    }
    return request;
}

// Runs one exchange whose answer is the device code followed by count bytes. AtLeast reads the
// code first and ignores surplus bytes; Exactly rejects any other total length before it looks at
// the code; ExactlyOrRefusal also accepts a lone code that is not 0. With count 4, a lone code 0
// is bad data in all three modes. A lone non-zero code is the device's error under AtLeast and
// ExactlyOrRefusal, but bad data under Exactly.
bool CGatewayDCStoSerial::CodeAndBytes(const STarget& target, uint8_t opCode, std::span<const uint8_t> request,
                                       uint8_t keepLock, size_t count, EAnswerSize size, std::vector<uint8_t>& bytes,
                                       uint32_t& code, CErrorInfo& errorInfo)
{
    // A buffer the thread keeps, so that an answer no longer than the thread's longest allocates
    // nothing: the exchange fills it whole once the layers below have answered, and it is read
    // before this returns. The bytes are sized after the exchange, which may run another device's
    // gateway on this thread.
    std::vector<uint8_t>& answer = ThreadBuffer<0>();
    const bool answered = Request(target, opCode, request, keepLock, answer, errorInfo);
    // Done before the failure return as well: CodeAndBytesCommand hands these bytes on even for a
    // failed command, and without the reset it would return those of an earlier one.
    bytes.assign(count, 0);
    if (!answered)
    {
        return false;
    }
    if (size == EAnswerSize::AtLeast)
    {
        if (!ReadDeviceCode(answer, code, errorInfo))
        {
            return false;
        }
        if (answer.size() < kCodeSize + count)
        {
            SetBadData(errorInfo);
            return false;
        }
    }
    else
    {
        // The code alone stands only for a refusal: a code 0 without the data it promises is no answer.
        const bool refusal = size == EAnswerSize::ExactlyOrRefusal && answer.size() == kCodeSize &&
                             ReadLe(answer.data(), kCodeSize) != 0;
        if (answer.size() != kCodeSize + count && !refusal)
        {
            SetBadData(errorInfo);
            return false;
        }
        if (!ReadDeviceCode(answer, code, errorInfo))
        {
            // Under Exactly the length has been checked, so a refusal still delivers the bytes
            // that came with it. Under ExactlyOrRefusal the answer may end after the code, so the
            // zeros stay.
            if (size == EAnswerSize::Exactly)
            {
                std::copy_n(answer.begin() + kCodeSize, count, bytes.begin());
            }
            return false;
        }
    }
    std::copy_n(answer.begin() + kCodeSize, count, bytes.begin());
    return true;
}

// Appends the data as a field of fixed width. A size of 2 with the bytes 34 12 gives those two and
// zeros behind them; when data is shorter than size says, the gap is zero too. A refused size
// leaves the request unchanged.
bool CGatewayDCStoSerial::ExpeditedField(const std::vector<uint8_t>& data, size_t size,
                                         std::vector<uint8_t>& request, CErrorInfo& errorInfo) const
{
    if (size > kExpeditedSize)
    {
        // More than an expedited write carries: refused rather than cut.
        SetBadParameter(errorInfo);
        return false;
    }
    std::array<uint8_t, kExpeditedSize> field{};
    std::copy_n(data.begin(), std::min(size, data.size()), field.begin());
    request.insert(request.end(), field.begin(), field.end());
    return true;
}

bool CGatewayDCStoSerial::CodeOnlyRequest(const STarget& target, uint8_t opCode, std::span<const uint8_t> request,
                                          uint8_t keepLock, uint32_t& code, CErrorInfo& errorInfo)
{
    // Count 0 with Exactly means that the answer must be the code and nothing behind it.
    std::vector<uint8_t> none;
    return CodeAndBytes(target, opCode, request, keepLock, 0, EAnswerSize::Exactly, none, code, errorInfo);
}

// Lays out the prefix, two bytes of COB-ID, two of length and a data field of fixed size. The
// length is limited to kFrameSize in the caller's variable too, and ReadCanFrame depends on that
// when it sizes its answer. Data beyond the length is dropped and the unused end of the field is
// zero.
std::vector<uint8_t> CGatewayDCStoSerial::CanFrameRequest(std::span<const uint8_t> prefix, uint16_t cobId,
                                                          uint16_t& length, const std::vector<uint8_t>& data)
{
    length = std::min<uint16_t>(length, kFrameSize);
    std::vector<uint8_t> request(prefix.begin(), prefix.end());
    AppendLe(request, cobId, 2);
    AppendLe(request, length, 2);
    std::vector<uint8_t> frame(data.begin(), data.begin() + std::min<size_t>(length, data.size()));
    frame.resize(kFrameSize, 0);
    request.insert(request.end(), frame.begin(), frame.end());
    return request;
}

std::array<uint8_t, CGatewayDCStoSerial::kFrameSize> CGatewayDCStoSerial::FrameField(const std::vector<uint8_t>& data)
{
    // No length goes with this field: longer data is cut to kFrameSize and shorter data is filled
    // up with zeros.
    std::array<uint8_t, kFrameSize> field{};
    std::copy_n(data.begin(), std::min(data.size(), kFrameSize), field.begin());
    return field;
}

// Reads one segment, answered as code, control byte and data. The outputs are cleared first, so a
// caller that fills its returns after a failed exchange gives an empty segment and control byte 0.
// On a toggle error they already hold what the device sent.
bool CGatewayDCStoSerial::ControlByteSegmentRead(const STarget& target, uint8_t opCode, uint8_t controlByte,
                                                 uint8_t& answerControl, std::vector<uint8_t>& data, uint32_t& code,
                                                 CErrorInfo& errorInfo)
{
    data.clear();
    answerControl = 0;
    const std::array<uint8_t, 2> request{controlByte, 0};
    std::vector<uint8_t> answer;
    if (!Request(target, opCode, request, kKeepLock, answer, errorInfo))
    {
        return false;
    }
    // The control byte must be present, and the data may not exceed what the count bits can
    // express. The upper limit also keeps the number held within those bits when it is merged into
    // the control byte below.
    if (answer.size() < kCodeSize + 1 || answer.size() > kCodeSize + 1 + kControlByteSegmentMaximum)
    {
        SetBadData(errorInfo);
        return false;
    }
    if (!ReadDeviceCode(answer, code, errorInfo))
    {
        return false;
    }
    answerControl = answer[kCodeSize];
    const size_t held = answer.size() - kCodeSize - 1;
    // The device may announce more bytes than it sent. The count is then replaced by the number
    // held and the flags are kept: a count of 10 with 7 bytes present becomes 7. Without this the
    // copy below would run past the end of the answer.
    if ((answerControl & kSegmentLengthMask) > held)
    {
        answerControl = static_cast<uint8_t>((answerControl & ~kSegmentLengthMask) | held);
    }
    data.assign(answer.begin() + kCodeSize + 1, answer.begin() + kCodeSize + 1 + (answerControl & kSegmentLengthMask));
    return CheckToggle(controlByte, answerControl, kSegmentToggleBit, errorInfo);
}

// The count in the control byte, not the size of data, sets the length of the segment. A count of
// 7 with 5 bytes of data sends those 5 and two zeros; with 9 bytes it sends the first 7.
bool CGatewayDCStoSerial::ControlByteSegmentWrite(const STarget& target, uint8_t opCode, uint8_t controlByte,
                                                  const std::vector<uint8_t>& data, uint8_t& answerControl,
                                                  uint32_t& code, CErrorInfo& errorInfo)
{
    answerControl = 0;
    std::vector<uint8_t> request{controlByte};
    std::vector<uint8_t> segment(data.begin(),
                                 data.begin() + std::min<size_t>(controlByte & kSegmentLengthMask, data.size()));
    segment.resize(controlByte & kSegmentLengthMask, 0);
    request.insert(request.end(), segment.begin(), segment.end());
    std::vector<uint8_t> answer;
    if (!Request(target, opCode, request, kKeepLock, answer, errorInfo))
    {
        return false;
    }
    if (answer.size() != kSegmentWriteAnswerSize)
    {
        SetBadData(errorInfo);
        return false;
    }
    if (!ReadDeviceCode(answer, code, errorInfo))
    {
        return false;
    }
    answerControl = answer[kCodeSize];
    return CheckToggle(controlByte, answerControl, kSegmentToggleBit, errorInfo);
}

// Reads one segment, answered as code, length byte, control byte and data. The request has to
// begin with its control byte, because request[0] is what the answer's toggle bit is compared
// with; an empty request counts as 0.
bool CGatewayDCStoSerial::LengthByteSegmentRead(const STarget& target, uint8_t opCode,
                                                std::span<const uint8_t> request, uint8_t& answerControl,
                                                std::vector<uint8_t>& data, uint32_t& code, CErrorInfo& errorInfo)
{
    data.clear();
    answerControl = 0;
    std::vector<uint8_t> answer;
    if (!Request(target, opCode, request, kKeepLock, answer, errorInfo))
    {
        return false;
    }
    // Up to 256 data bytes pass here, one more than the length byte can count. The copy below goes
    // by that length, so a surplus byte is ignored.
    if (answer.size() < kCodeSize + 2 || answer.size() > kCodeSize + 2 + kLengthByteSegmentMaximum + 1)
    {
        SetBadData(errorInfo);
        return false;
    }
    if (!ReadDeviceCode(answer, code, errorInfo))
    {
        return false;
    }
    answerControl = answer[kCodeSize + 1];
    // The length byte may count more than the answer holds: the caller gets the bytes there are.
    const size_t length = std::min<size_t>(answer[kCodeSize], answer.size() - kCodeSize - 2);
    data.assign(answer.begin() + kCodeSize + 2, answer.begin() + kCodeSize + 2 + length);
    return CheckToggle(request.empty() ? 0 : request[0], answerControl, kToggleBit, errorInfo);
}

// Sends the length byte ahead of the control byte, whereas the request of the read begins with the
// control byte. The count in written is the device's own figure, and it stays 0 when no valid
// answer came.
bool CGatewayDCStoSerial::LengthByteSegmentWrite(const STarget& target, uint8_t opCode, uint8_t controlByte,
                                                 const std::vector<uint8_t>& data, uint8_t& written,
                                                 uint8_t& answerControl, uint32_t& code, CErrorInfo& errorInfo)
{
    written = 0;
    answerControl = 0;
    if (data.size() > kLengthByteSegmentMaximum)
    {
        // The request counts the segment in one byte: refused rather than cut.
        SetBadParameter(errorInfo);
        return false;
    }
    std::vector<uint8_t> request{static_cast<uint8_t>(data.size()), controlByte};
    request.insert(request.end(), data.begin(), data.end());
    std::vector<uint8_t> answer;
    if (!Request(target, opCode, request, kKeepLock, answer, errorInfo))
    {
        return false;
    }
    if (answer.size() != kSegmentWriteAnswerSize)
    {
        SetBadData(errorInfo);
        return false;
    }
    if (!ReadDeviceCode(answer, code, errorInfo))
    {
        return false;
    }
    written = answer[kCodeSize];
    answerControl = answer[kCodeSize + 1];
    return CheckToggle(controlByte, answerControl, kToggleBit, errorInfo);
}

// Runs a command that needs a single exchange, from taking the lock to filling the returns. Return
// 0 is the device code; it stays 0 when the failure did not come from the device, so the error
// info has to be read for the cause.
bool CGatewayDCStoSerial::CodeAndBytesCommand(CCommandRoot& command, const STarget& target, uint8_t opCode,
                                              std::span<const uint8_t> request, uint8_t keepLock, const SAnswer& rule)
{
    if (!Lock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    uint32_t code = 0;
    // Kept by the thread like the answer's buffer in CodeAndBytes: filled there, read here before
    // anything below runs again.
    std::vector<uint8_t>& bytes = ThreadBuffer<1>();
    const bool ok = CodeAndBytes(target, opCode, request, keepLock, rule.count, rule.size, bytes, code, errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    if (rule.returned == EReturned::Size)
    {
        // Four bytes are read, so a rule with EReturned::Size needs a count of at least 4. After a
        // failure the size is 0, whatever the buffer holds.
        SetReturn(command, 1, ok ? ReadLe(bytes.data(), 4) : uint32_t{0});
    }
    else if (rule.returned == EReturned::Bytes)
    {
        // Set after a failure too, with zeros or with the bytes that came along with a refusal.
        // The minimum keeps the copy inside the buffer.
        SetReturnBytes(command, 1, bytes.data(), std::min(rule.returnedCount, bytes.size()));
    }
    // A single command unlocks whether it succeeded or not. With kKeepLock the lock survives
    // success, because the segment commands check for it; a failed initiate opened no transfer and
    // therefore ends in both layers here.
    if (keepLock == kSingle)
    {
        Unlock(&command);
    }
    else if (!ok)
    {
        EndTransfer(command, target);
    }
    return ok;
}

bool CGatewayDCStoSerial::ExpeditedReadCommand(CCommandRoot& command, const STarget& target, uint8_t opCode,
                                               std::span<const uint8_t> request)
{
    // The answer carries no length of the object, so the whole fixed field is returned, including
    // the bytes beyond a shorter object.
    return CodeAndBytesCommand(command, target, opCode, request, kSingle,
                               {kExpeditedSize, EAnswerSize::Exactly, EReturned::Bytes, kExpeditedSize});
}

bool CGatewayDCStoSerial::ExpeditedWriteCommand(CCommandRoot& command, const STarget& target, uint8_t opCode,
                                                std::vector<uint8_t> request, const std::vector<uint8_t>& data,
                                                size_t size)
{
    if (!Lock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    uint32_t code = 0;
    // Data too large for the field stops the evaluation before the exchange: nothing is sent and
    // code stays 0. FinishSingle still runs, so the lock is released on that path as well.
    const bool ok = ExpeditedField(data, size, request, errorInfo) &&
                    CodeOnlyRequest(target, opCode, request, kSingle, code, errorInfo);
    return FinishSingle(command, ok, errorInfo, code);
}

// Opens a segmented transfer. After true the gateway lock stays with the command's owner, and
// segment commands or an abort must follow to release it; after false this command holds no lock.
bool CGatewayDCStoSerial::InitiateTransferCommand(CCommandRoot& command, const STarget& target, uint8_t opCode,
                                                  std::span<const uint8_t> request)
{
    return CodeAndBytesCommand(command, target, opCode, request, kKeepLock, {0, EAnswerSize::Exactly, EReturned::None, 0});
}

bool CGatewayDCStoSerial::InitiateSizedWriteCommand(CCommandRoot& command, const STarget& target, uint8_t opCode,
                                                    std::span<const uint8_t> request, uint32_t dataSizeMax)
{
    const bool ok = InitiateTransferCommand(command, target, opCode, request);
    // Both values come from this side and not from the device, and they are set even when the
    // initiate failed.
    SetReturn(command, 1, dataSizeMax);
    SetReturn(command, 2, uint32_t{0});
    return ok;
}

// Ends a segment read that reports a count of segments to come; 0 marks the last one. The returns
// are filled before EndSegment, since that may end the transfer and unlock the gateway.
bool CGatewayDCStoSerial::FinishSizedSegmentRead(CCommandRoot& command, const STarget& target, bool ok,
                                                 const CErrorInfo& errorInfo, uint32_t code, uint32_t moreSegments,
                                                 const std::vector<uint8_t>& data)
{
    SetReturn(command, 1, moreSegments);
    SetReturn(command, 2, static_cast<uint32_t>(data.size()));
    SetReturnBytes(command, 3, data);
    return EndSegment(command, target, ok, errorInfo, code, moreSegments == 0);
}

bool CGatewayDCStoSerial::FinishSizedSegmentWrite(CCommandRoot& command, const STarget& target, bool ok,
                                                  const CErrorInfo& errorInfo, uint32_t code, uint32_t dataWritten,
                                                  bool moreSegments)
{
    SetReturn(command, 1, dataWritten);
    // The end of the transfer follows the caller's flag, not the number of bytes the device took.
    return EndSegment(command, target, ok, errorInfo, code, !moreSegments);
}

bool CGatewayDCStoSerial::LengthByteSegmentReadCommand(CCommandRoot& command, const STarget& target, uint8_t opCode)
{
    if (!CheckLock(&command))
    {
        return false;
    }
    // Input 0 becomes the first request byte and so has to be the control byte whose toggle bit is
    // checked against the answer.
    const std::array<uint8_t, 2> request{GetInput<uint8_t>(command, 0), GetInput<uint8_t>(command, 1)};
    CErrorInfo errorInfo;
    uint32_t code = 0;
    uint8_t answerControl = 0;
    std::vector<uint8_t> data;
    const bool ok = LengthByteSegmentRead(target, opCode, request, answerControl, data, code, errorInfo);
    SetReturn(command, 1, static_cast<uint8_t>(data.size()));
    SetReturn(command, 2, answerControl);
    SetReturnBytes(command, 3, data);
    // Here the device marks the last segment. If the read fails before its control byte is taken,
    // answerControl is 0 and looks like more to come, but the false result ends the transfer
    // anyway.
    return EndSegment(command, target, ok, errorInfo, code, (answerControl & kLastSegmentBit) != 0);
}

bool CGatewayDCStoSerial::LengthByteSegmentWriteCommand(CCommandRoot& command, const STarget& target, uint8_t opCode)
{
    if (!CheckLock(&command))
    {
        return false;
    }
    const uint8_t length = GetInput<uint8_t>(command, 0);
    const uint8_t controlByte = GetInput<uint8_t>(command, 1);
    CErrorInfo errorInfo;
    uint32_t code = 0;
    uint8_t written = 0;
    uint8_t answerControl = 0;
    const bool ok = LengthByteSegmentWrite(target, opCode, controlByte, GetInputBytes(command, 2, length), written,
                                           answerControl, code, errorInfo);
    SetReturn(command, 1, written);
    SetReturn(command, 2, answerControl);
    // The last segment is the one the caller marked in its request, so the answer's control byte
    // plays no part in ending the transfer.
    return EndSegment(command, target, ok, errorInfo, code, (controlByte & kLastSegmentBit) != 0);
}

bool CGatewayDCStoSerial::KoraReadObject(CCommandRoot& command, const STarget& target)
{
    return ExpeditedReadCommand(command, target, kOpReadObject, BuildRequest(command, kKoraObjectFields));
}

bool CGatewayDCStoSerial::KoraWriteObject(CCommandRoot& command, const STarget& target)
{
    // Input 4 is the size of the data in input 3; a size above kExpeditedSize is refused before
    // anything is sent.
    return ExpeditedWriteCommand(command, target, kOpWriteObject, BuildRequest(command, kKoraObjectFields),
                                 GetInputBytes(command, 3), GetInput<uint32_t>(command, 4));
}

bool CGatewayDCStoSerial::KoraInitiateSegmentedRead(CCommandRoot& command, const STarget& target)
{
    return InitiateTransferCommand(command, target, kOpInitiateSegmentedRead, BuildRequest(command, kKoraObjectFields));
}

bool CGatewayDCStoSerial::KoraInitiateSegmentedWrite(CCommandRoot& command, const STarget& target)
{
    return InitiateTransferCommand(command, target, kOpInitiateSegmentedWrite,
                                   BuildRequest(command, kKoraInitiateWriteFields));
}

// Control byte protocol, with the control byte in input 1. The flag has the opposite sense of the
// length byte protocol: here a clear bit means the last segment, so with bit 0x80 an answer of
// 0x87 leaves the transfer open and 0x07 ends it.
bool CGatewayDCStoSerial::KoraSegmentRead(CCommandRoot& command, const STarget& target)
{
    if (!CheckLock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    uint32_t code = 0;
    uint8_t answerControl = 0;
    std::vector<uint8_t> data;
    const bool ok = ControlByteSegmentRead(target, kOpSegmentRead, GetInput<uint8_t>(command, 1), answerControl,
                                           data, code, errorInfo);
    SetReturn(command, 1, answerControl);
    SetReturnBytes(command, 2, data);
    return EndSegment(command, target, ok, errorInfo, code, (answerControl & kMoreSegmentsBit) == 0);
}

bool CGatewayDCStoSerial::KoraSegmentWrite(CCommandRoot& command, const STarget& target)
{
    if (!CheckLock(&command))
    {
        return false;
    }
    const uint8_t controlByte = GetInput<uint8_t>(command, 1);
    CErrorInfo errorInfo;
    uint32_t code = 0;
    uint8_t answerControl = 0;
    const bool ok = ControlByteSegmentWrite(target, kOpSegmentWrite, controlByte, GetInputBytes(command, 2),
                                            answerControl, code, errorInfo);
    SetReturn(command, 1, answerControl);
    // The caller marks the last segment in its request.
    return EndSegment(command, target, ok, errorInfo, code, (controlByte & kMoreSegmentsBit) == 0);
}

bool CGatewayDCStoSerial::SendNmt(CCommandRoot& command, const STarget& target, uint8_t opCode,
                                  std::span<const uint8_t> request, uint16_t commandSpecifier)
{
    if (!Lock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    std::vector<uint8_t> answer;
    // The content of the answer is not examined: the outcome of the exchange decides, apart from
    // the two resets. No device code is returned either, only the result.
    const bool ok = NmtResult(commandSpecifier, Request(target, opCode, request, kSingle, answer, errorInfo), errorInfo);
    command.SetResult(ok, &errorInfo);
    Unlock(&command);
    return ok;
}

// The inputs from firstInput on are COB-ID, length and data, so a family whose commands have
// address inputs in front passes a higher start. AtLeast with count 0 asks for a good device code
// and ignores whatever follows it.
bool CGatewayDCStoSerial::SendCanFrame(CCommandRoot& command, const STarget& target, uint8_t opCode,
                                       std::span<const uint8_t> prefix, int firstInput)
{
    uint16_t length = GetInput<uint16_t>(command, firstInput + 1);
    const std::vector<uint8_t> request = CanFrameRequest(prefix, GetInput<uint16_t>(command, firstInput), length,
                                                         GetInputBytes(command, firstInput + 2));
    return CodeAndBytesCommand(command, target, opCode, request, kSingle, {0, EAnswerSize::AtLeast, EReturned::None, 0});
}

bool CGatewayDCStoSerial::ReadCanFrame(CCommandRoot& command, const STarget& target, uint8_t opCode,
                                       std::span<const uint8_t> prefix, int firstInput)
{
    // CanFrameRequest limits this variable to kFrameSize. The limited value is then both the
    // number of bytes the answer must hold at least and the number returned.
    uint16_t length = GetInput<uint16_t>(command, firstInput + 1);
    std::vector<uint8_t> request = CanFrameRequest(prefix, GetInput<uint16_t>(command, firstInput), length, {});
    // The frame read goes without data; a read's time-out is not part of the request.
    request.resize(prefix.size() + 4);
    return CodeAndBytesCommand(command, target, opCode, request, kSingle,
                               {length, EAnswerSize::AtLeast, EReturned::Bytes, length});
}

// The request is the prefix and the fixed frame field; unlike the CAN frame it has neither COB-ID
// nor length.
bool CGatewayDCStoSerial::SendLssFrame(CCommandRoot& command, const STarget& target, uint8_t opCode,
                                       std::span<const uint8_t> prefix, int dataInput)
{
    std::vector<uint8_t> request(prefix.begin(), prefix.end());
    const std::array<uint8_t, kFrameSize> frame = FrameField(GetInputBytes(command, dataInput));
    request.insert(request.end(), frame.begin(), frame.end());
    return CodeAndBytesCommand(command, target, opCode, request, kSingle, {0, EAnswerSize::AtLeast, EReturned::None, 0});
}

bool CGatewayDCStoSerial::ReadLssFrame(CCommandRoot& command, const STarget& target, uint8_t opCode,
                                       std::span<const uint8_t> prefix, int timeoutInput)
{
    std::vector<uint8_t> request(prefix.begin(), prefix.end());
    // The time-out does travel in this request, as two bytes after the prefix, unlike in
    // ReadCanFrame. The answer must hold a whole frame behind the code, and the whole frame is
    // returned.
    AppendLe(request, GetInput<uint16_t>(command, timeoutInput), 2);
    return CodeAndBytesCommand(command, target, opCode, request, kSingle,
                               {kFrameSize, EAnswerSize::AtLeast, EReturned::Bytes, kFrameSize});
}
