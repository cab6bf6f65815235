/*
 * Turns each device command into a ZeltoSerialV1 frame and the answer back into the command's
 * result and return values. Translate picks the handler by the low word of the command id: plain
 * object and segment commands go to base-class translators, while the word-based object transfer
 * and the frames sent without an answer are built here. Exchanges with an answer run through
 * ProcessProtocol, the others through SendFrame, and each of the two reuses one protocol-stack
 * command. The first call of a word transfer takes the gateway lock, later segments only check it,
 * and a failure or a zero second answer word ends the transfer.
 */
#include "device_gateways/serial_canopen/GatewayKoraToZeltoSerialV1.h"

#include "core/error/ErrorCodes.h"
#include "core/layer/LayerManagerBase.h"
#include "device_gateways/serial_canopen/SerialGatewayFields.h"
#include "device_gateways/serial_canopen/SerialOpCodes.h"

#include <algorithm>

using namespace SerialGatewayFields;

namespace
{
constexpr uint32_t kLowWordMask = 0xFFFF;
constexpr uint32_t kLowSendNMTService = 0x0E;
constexpr uint32_t kLowReadObject = 0x10;
constexpr uint32_t kLowWriteObject = 0x11;
constexpr uint32_t kLowInitiateSegmentedRead = 0x12;
constexpr uint32_t kLowInitiateSegmentedWrite = 0x13;
constexpr uint32_t kLowSegmentRead = 0x14;
constexpr uint32_t kLowSegmentWrite = 0x15;
constexpr uint32_t kLowAbortSegmentedTransfer = 0x16;
constexpr uint32_t kLowSendCANFrame = 0x20;
constexpr uint32_t kLowRequestCANFrame = 0x21;
constexpr uint32_t kLowReadCANFrame = 0x22;
constexpr uint32_t kLowSendLSSFrame = 0x30;
constexpr uint32_t kLowReadLSSFrame = 0x31;

using namespace SerialOpCode::Classic;

// Both word-transfer directions send this flag with every request, even if one answer turns out to
// carry the whole object, because it is not known beforehand whether segments follow. EndTransfer
// must therefore run once the last answer is in.
constexpr uint8_t kKeep = 1;
constexpr uint16_t kNoCommandSpecifier = 0;
constexpr size_t kWordHeader = 6;
constexpr uint8_t kSignFiller = 0xFF;
constexpr uint8_t kZeroFiller = 0x00;

// The plain Kora gateway carries the word transfer but no LSS frames. A derived gateway hands its
// own SFamily to the protected constructor instead.
constexpr CGatewayKoraToZeltoSerialV1::SFamily kKoraFamily = {
    .className = "CGatewayKoraToZeltoSerialV1",
    .producerName = "GatewayKoraToZeltoSerialV1",
    .objectTransfer = true,
    .lssFrames = false,
};

// A segment of an odd byte count is filled to whole words: with 0xFF where a signed value's last
// byte carries the sign, else with 0.
bool FillToWords(std::vector<uint8_t>& segment, bool isSigned)
{
    // An even count, zero included, needs no filling. The result tells WriteODObject whether one
    // byte has to come off the count the device reports as written.
    if (segment.size() % 2 == 0)
    {
        return false;
    }
    // The filler becomes the high byte of a little-endian word: a signed 0x80 goes out as 80 FF,
    // the word 0xFF80, and stays -128, while an unsigned 0x80 goes out as 80 00 and stays 128.
    segment.push_back(isSigned && !segment.empty() && (segment.back() & 0x80) != 0 ? kSignFiller : kZeroFiller);
    return true;
}
}

CGatewayKoraToZeltoSerialV1::CGatewayKoraToZeltoSerialV1()
    : CGatewayKoraToZeltoSerialV1(kKoraFamily)
{
}

CGatewayKoraToZeltoSerialV1::CGatewayKoraToZeltoSerialV1(const SFamily& family)
    : CGatewayDCStoSerial(family.className, family.producerName, ErrorCode::kV1BadData), m_family(family)
{
    // Ownership moves into AddProtocolCommand; the members keep plain pointers for reuse and must
    // not delete them.
    m_processCommand =
        AddProtocolCommand(std::make_unique<CCommand_PS_ZeltoSerialV1>(CCommand_PS_ZeltoSerialV1::kProtocol));
    m_sendFrameCommand =
        AddProtocolCommand(std::make_unique<CCommand_PS_ZeltoSerialV1>(CCommand_PS_ZeltoSerialV1::kSendFrame));
    auto abortCommand = std::make_unique<CCommand_PS_ZeltoSerialV1>(0);
    abortCommand->SetNameAndId("Zelto Serial V1 Abort Protocol", CCommand_PS_ZeltoSerialV1::kAbortProtocol);
    abortCommand->SetJournalingFlag(0);
    SetAbortCommand(AddProtocolCommand(std::move(abortCommand)));
}

CGatewayKoraToZeltoSerialV1::~CGatewayKoraToZeltoSerialV1() = default;

std::unique_ptr<CGateway> CGatewayKoraToZeltoSerialV1::Clone() const
{
    return CloneAs<CGatewayKoraToZeltoSerialV1>();
}

bool CGatewayKoraToZeltoSerialV1::ProcessProtocol(const STarget& target, uint8_t opCode,
                                                  std::span<const uint8_t> request, uint8_t keepLock,
                                                  std::vector<uint8_t>& answer, CErrorInfo& errorInfo)
{
    // Cleared before the checks, so that an early return cannot leave the bytes of a previous
    // exchange with the caller.
    answer.clear();
    if (m_processCommand == nullptr || target.lowerLayer == nullptr)
    {
        return false;
    }
    // One command object serves all exchanges, so its status is reset before the new opcode and
    // request go in.
    m_processCommand->ResetStatus();
    SetFrameInputs(*m_processCommand, opCode, request);
    m_processCommand->SetParameterData(kFrameKeepLock, &keepLock, 1);
    const bool result = target.lowerLayer->ExecuteCommand(m_processCommand, target.handle, target.transactionHandle);
    // The answer is fetched after a failed execution too, so callers must go by the returned
    // result and not by whether the answer holds bytes.
    GetFrameAnswer(*m_processCommand, answer);
    m_processCommand->GetErrorInfo(&errorInfo);
    return result;
}

bool CGatewayKoraToZeltoSerialV1::SendFrame(const STarget& target, uint8_t opCode, std::span<const uint8_t> request,
                                            CErrorInfo& errorInfo)
{
    if (m_sendFrameCommand == nullptr || target.lowerLayer == nullptr)
    {
        return false;
    }
    m_sendFrameCommand->ResetStatus();
    SetFrameInputs(*m_sendFrameCommand, opCode, request);
    const bool result =
        target.lowerLayer->ExecuteCommand(m_sendFrameCommand, target.handle, target.transactionHandle);
    m_sendFrameCommand->GetErrorInfo(&errorInfo);
    // A failed execution that reports no error code would look like a failure without a cause, so
    // it is given one here; a code from the protocol layer is left as it is.
    if (!result && errorInfo.GetErrorCode() == 0)
    {
        SetGatewayError(ErrorCode::kBadProtocolStackHandle, errorInfo);
    }
    return result;
}

bool CGatewayKoraToZeltoSerialV1::Exchange(const STarget& target, uint8_t opCode, std::span<const uint8_t> request,
                                           uint8_t keepLock, std::vector<uint8_t>& answer, CErrorInfo& errorInfo)
{
    return ProcessProtocol(target, opCode, request, keepLock, answer, errorInfo);
}

bool CGatewayKoraToZeltoSerialV1::Translate(CCommandRoot& command, const STarget& target)
{
    // The high word of the id is ignored: 0x70010 and 0x10 both select the object read. A false
    // result means either that the command is not handled or that its handler failed.
    switch (command.GetCommandId() & kLowWordMask)
    {
    case kReadODObject:
        return m_family.objectTransfer && ReadODObject(command, target, true);
    case kReadODObjectNextSegment:
        return m_family.objectTransfer && ReadODObject(command, target, false);
    case kWriteODObject:
        return m_family.objectTransfer && WriteODObject(command, target, true);
    case kWriteODObjectNextSegment:
        return m_family.objectTransfer && WriteODObject(command, target, false);
    case kLowSendNMTService:
    {
        // The specifier is needed twice: as the second word of the request and, in SendOnly, to
        // judge the result of the send.
        const uint16_t commandSpecifier = GetInput<uint16_t>(command, 1);
        std::vector<uint8_t> request;
        AppendLe(request, GetInput<uint16_t>(command, 0), 2);
        AppendLe(request, commandSpecifier, 2);
        return SendOnly(command, target, kOpSendNMTService, request, commandSpecifier);
    }
    case kLowReadObject:
        return KoraReadObject(command, target);
    case kLowWriteObject:
        return KoraWriteObject(command, target);
    case kLowInitiateSegmentedRead:
        return KoraInitiateSegmentedRead(command, target);
    case kLowInitiateSegmentedWrite:
        return KoraInitiateSegmentedWrite(command, target);
    case kLowSegmentRead:
        return KoraSegmentRead(command, target);
    case kLowSegmentWrite:
        return KoraSegmentWrite(command, target);
    case kLowAbortSegmentedTransfer:
        return AbortTransfer(command, target);
    case kLowSendCANFrame:
    {
        uint16_t length = GetInput<uint16_t>(command, 1);
        const std::vector<uint8_t> request =
            CanFrameRequest({}, GetInput<uint16_t>(command, 0), length, GetInputBytes(command, 2));
        return SendOnly(command, target, kOpSendCANFrame, request, kNoCommandSpecifier);
    }
    case kLowRequestCANFrame:
    case kLowReadCANFrame:
        return ReadCanFrame(command, target, kOpRequestCANFrame, {}, 0);
    case kLowSendLSSFrame:
        // For a family without LSS frames the condition stops before anything is locked or sent,
        // and the command returns false as an unknown id does.
        return m_family.lssFrames &&
               SendOnly(command, target, kOpSendLSSFrame, FrameField(GetInputBytes(command, 0)), kNoCommandSpecifier);
    case kLowReadLSSFrame:
        return m_family.lssFrames && ReadLssFrame(command, target, kOpReadLSSFrame, {}, 0);
    default:
        return false;
    }
}

bool CGatewayKoraToZeltoSerialV1::SendOnly(CCommandRoot& command, const STarget& target, uint8_t opCode,
                                           std::span<const uint8_t> request, uint16_t commandSpecifier)
{
    // The lock is taken and released within this one call, since no answer and no further segment
    // follows.
    if (!Lock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    // NmtResult may weigh the send's outcome by the specifier; CAN and LSS frames have none and
    // pass 0.
    const bool ok = NmtResult(commandSpecifier, SendFrame(target, opCode, request, errorInfo), errorInfo);
    command.SetResult(ok, &errorInfo);
    Unlock(&command);
    return ok;
}

bool CGatewayKoraToZeltoSerialV1::ReadWords(const std::vector<uint8_t>& answer, uint16_t (&words)[3],
                                            CErrorInfo& errorInfo) const
{
    // The head is three little-endian words: error, continuation and data word count. For example,
    // 00 00 01 00 03 00 reads as no error, more to come, three data words. A shorter answer leaves
    // the words untouched, and both callers start them at zero.
    if (answer.size() < kWordHeader)
    {
        SetBadData(errorInfo);
        return false;
    }
    // All three words are stored before the error word is tested, so the caller can still return
    // the device's error word when this fails.
    for (size_t position = 0; position < 3; ++position)
    {
        words[position] = static_cast<uint16_t>(ReadLe(answer.data() + 2 * position, 2));
    }
    if (words[0] != 0)
    {
        errorInfo.SetError(kErrorWordBase + words[0]);
        return false;
    }
    return true;
}

bool CGatewayKoraToZeltoSerialV1::ReadODObject(CCommandRoot& command, const STarget& target, bool first)
{
    // Only the first segment may take the gateway lock. A later one must find it still held for
    // this command's owner, otherwise it would continue a transfer that is not its own.
    if (first ? !Lock(&command) : !CheckLock(&command))
    {
        return false;
    }
    std::vector<uint8_t> request;
    uint16_t asked = 0;
    if (first)
    {
        for (int index = 0; index < 3; ++index)
        {
            AppendLe(request, GetInput<uint16_t>(command, index), 2);
        }
        // The byte count asked for is not part of either request; it only limits what is accepted
        // from the answer below.
        asked = GetInput<uint16_t>(command, 3);
    }
    else
    {
        AppendLe(request, 0, 2);
        asked = GetInput<uint16_t>(command, 1);
    }
    CErrorInfo errorInfo;
    std::vector<uint8_t> answer;
    uint16_t words[3] = {};
    std::vector<uint8_t> data;
    // The constants 0x0A to 0x0D serve twice: as low words of the command ids in Translate and as
    // the opcodes sent here.
    bool ok = Request(target, first ? kReadODObject : kReadODObjectNextSegment, request, kKeep, answer, errorInfo) &&
              ReadWords(answer, words, errorInfo);
    if (ok)
    {
        // The count is bounded by the bytes that really arrived as well as by the word count
        // announced, so the copy below cannot run past the answer.
        const size_t received = std::min<size_t>(answer.size() - kWordHeader, 2 * size_t{words[2]});
        // The device sends whole words, so an odd count asked for comes with one filling byte;
        // more than that does not fit what was asked and is not dropped unseen.
        const size_t fits = asked + (asked % 2);
        // With 5 bytes asked for, 6 fit: three words are accepted and the sixth byte is dropped,
        // while four words, 8 bytes, fail the command.
        if (received > fits)
        {
            SetBadParameter(errorInfo);
            ok = false;
        }
        else
        {
            data.assign(answer.begin() + kWordHeader,
                        answer.begin() + kWordHeader + std::min<size_t>(received, asked));
        }
    }
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, words[0]);
    SetReturn(command, 1, words[1]);
    SetReturn(command, 2, static_cast<uint16_t>(data.size()));
    SetReturnBytes(command, 3, data);
    // A non-zero second word means more data follows, so the locks stay held for the next segment.
    // A short answer leaves this word at 0, but a failure ends the transfer whatever it says.
    if (!ok || words[1] == 0)
    {
        EndTransfer(command, target);
    }
    return ok;
}

bool CGatewayKoraToZeltoSerialV1::WriteODObject(CCommandRoot& command, const STarget& target, bool first)
{
    if (first ? !Lock(&command) : !CheckLock(&command))
    {
        return false;
    }
    std::vector<uint8_t> request;
    std::vector<uint8_t> segment;
    bool isSigned = false;
    if (first)
    {
        const uint16_t total = GetInput<uint16_t>(command, 3);
        isSigned = GetInput<int32_t>(command, 6) != 0;
        // A total of 100 bytes announces 50 words for the object and sends 54 bytes, 27 words,
        // now; the caller passes the other 46 with next-segment commands.
        segment = GetInputBytes(command, 5, std::min(total, kFirstSegmentMaximum));
        for (int index = 0; index < 3; ++index)
        {
            AppendLe(request, GetInput<uint16_t>(command, index), 2);
        }
        AppendLe(request, (total + 1u) / 2, 2);
    }
    else
    {
        isSigned = GetInput<int32_t>(command, 3) != 0;
        segment = GetInputBytes(command, 2, GetInput<uint16_t>(command, 1));
    }
    // The word count is rounded up before the filling byte is added, and matches the filled
    // segment: 7 bytes give 4 words, and FillToWords then makes them 8 bytes.
    AppendLe(request, static_cast<uint32_t>((segment.size() + 1) / 2), 2);
    const bool filled = FillToWords(segment, isSigned);
    request.insert(request.end(), segment.begin(), segment.end());

    CErrorInfo errorInfo;
    std::vector<uint8_t> answer;
    uint16_t words[3] = {};
    const bool ok =
        Request(target, first ? kWriteODObject : kWriteODObjectNextSegment, request, kKeep, answer, errorInfo) &&
        ReadWords(answer, words, errorInfo);
    // The words written count the filling byte, which is not one of the caller's.
    const uint32_t written = 2u * words[2];
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, words[0]);
    SetReturn(command, 1, words[1]);
    // For 7 bytes sent as 4 words the device reports 4, which makes 8 and is returned as 7. The
    // test for zero keeps a failed write from wrapping round to 65535.
    SetReturn(command, 2, static_cast<uint16_t>(filled && written > 0 ? written - 1 : written));
    if (!ok || words[1] == 0)
    {
        EndTransfer(command, target);
    }
    return ok;
}
