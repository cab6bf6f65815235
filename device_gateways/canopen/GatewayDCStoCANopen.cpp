/*
 * Translates device commands into CANopen services of the stack below and copies the answers back.
 * ProcessCommand traces and passes a command to Translate, which picks the operation from the low
 * word of the id; the operation fills a prepared stack command, runs it and reports through one of
 * the Finish methods. A segmented transfer spans several device commands: the initiating one takes
 * the lock and records node and object, the segment commands check that lock, and a failure, the
 * last segment or an abort releases it. In between, the held segment and the count of remaining
 * bytes carry the state.
 */
#include "device_gateways/canopen/GatewayDCStoCANopen.h"

#include "core/error/ErrorCodes.h"
#include "core/layer/LayerManagerBase.h"
#include "device_gateways/serial_canopen/SerialGatewayFields.h"

#include <algorithm>
#include <utility>

using namespace SerialGatewayFields;

namespace
{
using C = CCommand_PS_CANopen;

// SDO requests go to the node on 0x600 plus its id and answers come back on 0x580 plus its id:
// node 5 uses 0x605 and 0x585.
constexpr uint32_t kRequestBase = 0x600;
constexpr uint32_t kAnswerBase = 0x580;
// The first data of an InitiateSegmentedRead that returns them (count before it).
constexpr int kFirstDataReturn = 3;

// Older control byte: count, toggle and more-segments bits.
constexpr uint8_t kKoraCountMask = 0x3F;
// A control byte of 0xC7 reads as count 7, toggle set and more segments to come.
constexpr uint8_t kKoraToggleBit = 0x40;
constexpr uint8_t kKoraMoreBit = 0x80;
// Second numbering: toggle and last-segment bits.
constexpr uint8_t kToggleBit = 0x01;
// The sense is the reverse of kKoraMoreBit: set here means that nothing follows, while set there
// means that more follows.
constexpr uint8_t kLastBit = 0x02;

// What a device command of the Kora or the second numbering does.
enum class EOperation
{
    None,
    Nmt,
    ReadObject,
    WriteObject,
    InitiateRead,
    InitiateWrite,
    SegmentRead,
    SegmentWrite,
    Abort,
    SendCan,
    RequestCan,
    ReadCan,
    SendLss,
    ReadLss,
};

struct SOperationId
{
    uint32_t low;
    EOperation operation;
};

// Low words of the Kora numbering.
constexpr SOperationId kKoraOperations[] = {
    {0x0E, EOperation::Nmt},          {0x10, EOperation::ReadObject},   {0x11, EOperation::WriteObject},
    {0x12, EOperation::InitiateRead}, {0x13, EOperation::InitiateWrite}, {0x14, EOperation::SegmentRead},
    {0x15, EOperation::SegmentWrite}, {0x16, EOperation::Abort},        {0x20, EOperation::SendCan},
    {0x21, EOperation::RequestCan},   {0x22, EOperation::ReadCan},      {0x30, EOperation::SendLss},
    {0x31, EOperation::ReadLss},
};

// Low words of the second numbering.
constexpr SOperationId kSecondOperations[] = {
    {0x10, EOperation::ReadObject},    {0x11, EOperation::InitiateRead}, {0x12, EOperation::SegmentRead},
    {0x13, EOperation::WriteObject},   {0x14, EOperation::InitiateWrite}, {0x15, EOperation::SegmentWrite},
    {0x16, EOperation::Abort},         {0x20, EOperation::Nmt},          {0x30, EOperation::SendCan},
    {0x31, EOperation::RequestCan},    {0x32, EOperation::ReadCan},      {0x40, EOperation::SendLss},
    {0x41, EOperation::ReadLss},
};

// The same low word can mean different things in the two tables: 0x20 is SendCan in the Kora
// numbering and Nmt in the second. An unknown word gives None, which Translate refuses before it
// takes the lock.
EOperation FindOperation(std::span<const SOperationId> table, uint32_t low)
{
    for (const SOperationId& entry : table)
    {
        if (entry.low == low)
        {
            return entry.operation;
        }
    }
    return EOperation::None;
}

void SetU32(CCommandRoot& command, int index, uint32_t value)
{
    command.SetParameterData(index, &value, sizeof(value));
}
void SetU16(CCommandRoot& command, int index, uint16_t value)
{
    command.SetParameterData(index, &value, sizeof(value));
}
void SetU8(CCommandRoot& command, int index, uint8_t value)
{
    command.SetParameterData(index, &value, sizeof(value));
}
// Flags go to the stack commands as four-byte values of 0 or 1, not as single bytes.
void SetBool(CCommandRoot& command, int index, bool value)
{
    SetU32(command, index, value ? 1 : 0);
}
// Only the lowest bit counts. The value starts at 0, so a return that delivers nothing reads as
// false.
bool GetBool(const CCommandRoot& command, int index)
{
    uint32_t value = 0;
    command.GetReturnParameterData(index, &value, sizeof(value));
    return (value & 1) != 0;
}
template <class TValue> TValue GetReturn(const CCommandRoot& command, int index)
{
    TValue value{};
    command.GetReturnParameterData(index, &value, sizeof(value));
    return value;
}
template <size_t N> std::array<uint8_t, N> GetReturnArray(const CCommandRoot& command, int index)
{
    std::array<uint8_t, N> bytes{};
    command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}
// The SDO steps that wait for an answer carry the two COB-IDs as parameters 0 and 1, so their own
// parameters start at 2.
void SetCobIds(CCommandRoot& command, uint8_t node)
{
    SetU32(command, 0, kRequestBase + node);
    SetU32(command, 1, kAnswerBase + node);
}
}

// With a size indicated, 2 unused bytes leave 4 - 2 = 2 valid ones; without it, all 4 count as
// data. The clamp keeps a count above 4 from wrapping below zero.
uint32_t CGatewayDCStoCANopen::ExpeditedCount(const SUpload& answer)
{
    return answer.sizeIndicated ? kExpeditedSize - std::min<size_t>(answer.nonValidNbOfBytes, kExpeditedSize)
                                : kExpeditedSize;
}

// A segment with 3 unused bytes carries 7 - 3 = 4. Anything above 7 gives 0 instead of wrapping.
uint8_t CGatewayDCStoCANopen::SegmentCount(uint8_t nonValidNbOfBytes)
{
    return static_cast<uint8_t>(kSegmentSize - std::min<size_t>(nonValidNbOfBytes, kSegmentSize));
}

// The base part owns the stack commands, and m_commands keeps plain pointers for the lookup. A
// gateway can use only the services whose ids it is given here: for the others Command answers
// null and the step fails.
CGatewayDCStoCANopen::CGatewayDCStoCANopen(const SFamily& family, std::span<const uint32_t> commandIds)
    : m_family(family)
{
    for (const uint32_t id : commandIds)
    {
        auto command = std::make_unique<CCommand_PS_CANopen>(id);
        m_commands.push_back(AddProtocolCommand(std::move(command)));
    }
    StampProducer(family.producerName);
}

CGatewayDCStoCANopen::~CGatewayDCStoCANopen() = default;

bool CGatewayDCStoCANopen::InitErrorHandling()
{
    return StampProducer(m_family.producerName);
}

// The answer is 0 both for a command that is not accepted or not translated and for one that ran
// and failed; in the latter case the command itself carries the error.
int CGatewayDCStoCANopen::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                         uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    if (!IsAccepted(command, lowerLayer))
    {
        return 0;
    }
    TraceCommand(*command, m_family.className, 0);
    const bool result = Translate(*command, STarget{lowerLayer, lowerLayerHandle, transactionHandle});
    TraceCommand(*command, m_family.className, 1);
    return result ? 1 : 0;
}

CCommand_PS_CANopen* CGatewayDCStoCANopen::Command(uint32_t commandId) const
{
    const auto found = std::find_if(m_commands.begin(), m_commands.end(), [commandId](const CCommand_PS_CANopen* c) {
        return c->GetCommandId() == commandId;
    });
    return found != m_commands.end() ? *found : nullptr;
}

// A missing command or lower layer gives false and leaves errorInfo untouched. Outcome relies on
// that: an error code still at 0 after a failed step tells it to supply one.
bool CGatewayDCStoCANopen::Run(CCommand_PS_CANopen* command, const STarget& target, CErrorInfo* errorInfo)
{
    if (command == nullptr || target.lowerLayer == nullptr)
    {
        return false;
    }
    // The command objects are reused from call to call, so the status of the previous run has to
    // go before this one.
    command->ResetStatus();
    const bool result = target.lowerLayer->ExecuteCommand(command, target.handle, target.transactionHandle);
    if (errorInfo != nullptr)
    {
        command->GetErrorInfo(errorInfo);
    }
    return result;
}

// The result and the abort code are separate answers: false means that the service did not run
// properly, while true with a nonzero abort code means that the device refused. The early way out
// leaves abortCode as it was, so callers set it to 0 first.
bool CGatewayDCStoCANopen::PsInitiateSdoDownload(const STarget& target, uint8_t node, bool expedited,
                                                 bool sizeIndicated, uint8_t nonValidNbOfBytes, uint16_t index,
                                                 uint8_t subIndex, const Expedited& data, uint32_t& abortCode,
                                                 CErrorInfo* errorInfo)
{
    CCommand_PS_CANopen* command = Command(C::kInitiateSdoDownload);
    // Run makes the same check, but the parameters are set before it and need a command to be set
    // on.
    if (command == nullptr || target.lowerLayer == nullptr)
    {
        return false;
    }
    SetCobIds(*command, node);
    SetBool(*command, 2, expedited);
    SetBool(*command, 3, sizeIndicated);
    SetU8(*command, 4, nonValidNbOfBytes);
    SetU16(*command, 5, index);
    SetU8(*command, 6, subIndex);
    command->SetParameterData(7, data.data(), static_cast<uint32_t>(data.size()));
    const bool result = Run(command, target, errorInfo);
    abortCode = GetReturn<uint32_t>(*command, 3);
    return result;
}

bool CGatewayDCStoCANopen::PsDownloadSdoSegment(const STarget& target, uint8_t node, const SSegment& segment,
                                                bool& answerToggle, uint32_t& abortCode, CErrorInfo* errorInfo)
{
    CCommand_PS_CANopen* command = Command(C::kDownloadSdoSegment);
    if (command == nullptr || target.lowerLayer == nullptr)
    {
        return false;
    }
    SetCobIds(*command, node);
    SetBool(*command, 2, segment.toggle);
    SetU8(*command, 3, segment.nonValidNbOfBytes);
    SetBool(*command, 4, segment.noMoreSegments);
    command->SetParameterData(5, segment.data.data(), static_cast<uint32_t>(segment.data.size()));
    // The toggle and abort code are read back even after a failed run; Outcome looks at the result
    // first, so they count only when the step succeeded.
    const bool result = Run(command, target, errorInfo);
    answerToggle = GetBool(*command, 1);
    abortCode = GetReturn<uint32_t>(*command, 2);
    return result;
}

bool CGatewayDCStoCANopen::PsInitiateSdoUpload(const STarget& target, uint8_t node, uint16_t index, uint8_t subIndex,
                                               SUpload& answer, CErrorInfo* errorInfo)
{
    CCommand_PS_CANopen* command = Command(C::kInitiateSdoUpload);
    if (command == nullptr || target.lowerLayer == nullptr)
    {
        return false;
    }
    SetCobIds(*command, node);
    SetU16(*command, 2, index);
    SetU8(*command, 3, subIndex);
    const bool result = Run(command, target, errorInfo);
    answer.expedited = GetBool(*command, 1);
    answer.sizeIndicated = GetBool(*command, 2);
    answer.nonValidNbOfBytes = GetReturn<uint8_t>(*command, 3);
    answer.data = GetReturnArray<kExpeditedSize>(*command, 6);
    // The length the answer really had limits what ReadObject and InitiateSegmentedRead hand on,
    // since the array itself is zero-filled to 4 bytes and does not show how many arrived.
    answer.carried = std::min<size_t>(command->GetReturnParameterLength(6), kExpeditedSize);
    answer.abortCode = GetReturn<uint32_t>(*command, 7);
    return result;
}

bool CGatewayDCStoCANopen::PsUploadSdoSegment(const STarget& target, uint8_t node, bool toggle, SSegment& answer,
                                              CErrorInfo* errorInfo)
{
    CCommand_PS_CANopen* command = Command(C::kUploadSdoSegment);
    if (command == nullptr || target.lowerLayer == nullptr)
    {
        return false;
    }
    SetCobIds(*command, node);
    SetBool(*command, 2, toggle);
    const bool result = Run(command, target, errorInfo);
    // The toggle in the answer is the device's, which ReadSegment compares with the one that was
    // sent.
    answer.toggle = GetBool(*command, 1);
    answer.nonValidNbOfBytes = GetReturn<uint8_t>(*command, 2);
    answer.noMoreSegments = GetBool(*command, 3);
    answer.data = GetReturnArray<kSegmentSize>(*command, 4);
    answer.abortCode = GetReturn<uint32_t>(*command, 5);
    return result;
}

bool CGatewayDCStoCANopen::PsAbortSdoTransfer(const STarget& target, uint8_t node, uint16_t index, uint8_t subIndex,
                                              uint32_t abortCode, CErrorInfo* errorInfo)
{
    CCommand_PS_CANopen* command = Command(C::kAbortSdoTransfer);
    if (command == nullptr || target.lowerLayer == nullptr)
    {
        return false;
    }
    // An SDO abort is not answered, so it takes only the request COB-ID and the remaining
    // parameters move up by one.
    SetU32(*command, 0, kRequestBase + node);
    SetU16(*command, 1, index);
    SetU8(*command, 2, subIndex);
    SetU32(*command, 3, abortCode);
    return Run(command, target, errorInfo);
}

bool CGatewayDCStoCANopen::PsNetworkIndication(const STarget& target, uint8_t node, uint16_t networkId,
                                               uint8_t targetNode, uint32_t& abortCode, CErrorInfo* errorInfo)
{
    CCommand_PS_CANopen* command = Command(C::kNetworkIndication);
    if (command == nullptr || target.lowerLayer == nullptr)
    {
        return false;
    }
    SetCobIds(*command, node);
    SetU16(*command, 2, networkId);
    SetU8(*command, 3, targetNode);
    const bool result = Run(command, target, errorInfo);
    abortCode = GetReturn<uint32_t>(*command, 3);
    return result;
}

bool CGatewayDCStoCANopen::PsReadCanFrame(const STarget& target, uint32_t cobId, uint8_t length, uint32_t timeout,
                                          std::vector<uint8_t>& data, CErrorInfo* errorInfo)
{
    CCommand_PS_CANopen* command = Command(C::kReadCanFrame);
    if (command == nullptr || target.lowerLayer == nullptr)
    {
        return false;
    }
    SetU32(*command, 0, cobId);
    SetU8(*command, 1, length);
    SetU32(*command, 2, timeout);
    const bool result = Run(command, target, errorInfo);
    // The buffer is sized and zeroed even when the read failed, so the caller gets the length it
    // asked for, up to kFrameSize.
    data.assign(std::min<size_t>(length, kFrameSize), 0);
    if (!data.empty())
    {
        command->GetReturnParameterData(0, data.data(), static_cast<uint32_t>(data.size()));
    }
    return result;
}

// Joins the two ways an SDO step can fail. A step that did not run keeps the error of the layer
// below, or gets kBadProtocolStackHandle if there is none; a device abort becomes the error
// itself, so abort code 0x06020000 is reported as error 0x06020000.
bool CGatewayDCStoCANopen::Outcome(bool stepOk, uint32_t abortCode, CErrorInfo& errorInfo) const
{
    if (!stepOk)
    {
        if (errorInfo.GetErrorCode() == 0)
        {
            SetGatewayError(ErrorCode::kBadProtocolStackHandle, errorInfo);
        }
        return false;
    }
    if (abortCode != 0)
    {
        errorInfo.SetError(abortCode);
        return false;
    }
    return true;
}

// The value is checked at full width before it is narrowed: a word input of 0x0101 is refused,
// where a cast first would have turned it into node 1. Node 0 is refused too, as it names no
// single device.
bool CGatewayDCStoCANopen::CheckNodeId(uint32_t value, uint8_t& node, CErrorInfo& errorInfo) const
{
    if (value == 0 || value > kMaxNodeId)
    {
        SetGatewayError(ErrorCode::kBadAddressParameters, errorInfo);
        return false;
    }
    node = static_cast<uint8_t>(value);
    return true;
}

// The two failures differ: a setting that cannot be found reports kBadParameter, and one out of
// range reports kBadAddressParameters.
bool CGatewayDCStoCANopen::SettingNodeId(CCommandRoot& command, uint8_t& node, CErrorInfo& errorInfo) const
{
    uint8_t value = 0;
    if (!FindNodeId(&command, value))
    {
        SetGatewayError(ErrorCode::kBadParameter, errorInfo);
        return false;
    }
    return CheckNodeId(value, node, errorInfo);
}

// The input index is used only for the two input sources; with Setting it is ignored.
bool CGatewayDCStoCANopen::FindNode(CCommandRoot& command, ENodeSource source, int input, uint8_t& node,
                                    CErrorInfo& errorInfo) const
{
    switch (source)
    {
    case ENodeSource::ByteInput:
        return CheckNodeId(GetInput<uint8_t>(command, input), node, errorInfo);
    case ENodeSource::WordInput:
        return CheckNodeId(GetInput<uint16_t>(command, input), node, errorInfo);
    case ENodeSource::Setting:
        break;
    }
    return SettingNodeId(command, node, errorInfo);
}

// The Kora numbering carries the node in each command, at a place the caller gives. Any other
// numbering takes it from the setting.
bool CGatewayDCStoCANopen::NodeOf(CCommandRoot& command, int input, uint8_t& node, CErrorInfo& errorInfo) const
{
    return FindNode(command, m_family.numbering == ENumbering::Kora ? ENodeSource::ByteInput : ENodeSource::Setting,
                    input, node, errorInfo);
}

// Ends a command that stands alone, releasing the lock whatever the outcome. A null errorCode is
// for commands whose return 0 is not an error code.
bool CGatewayDCStoCANopen::Finish(CCommandRoot& command, bool ok, const CErrorInfo& errorInfo,
                                  const uint32_t* errorCode)
{
    command.SetResult(ok, &errorInfo);
    if (errorCode != nullptr)
    {
        SetReturn(command, 0, *errorCode);
    }
    Unlock(&command);
    return ok;
}

// Ends one step of a segmented transfer. The lock survives a good step so that the owner can send
// the next segment; a failed step or the last one releases it.
bool CGatewayDCStoCANopen::FinishTransferStep(CCommandRoot& command, bool ok, const CErrorInfo& errorInfo,
                                              uint32_t errorCode, bool transferEnded)
{
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, errorCode);
    if (!ok || transferEnded)
    {
        Unlock(&command);
    }
    return ok;
}

bool CGatewayDCStoCANopen::ReadObject(CCommandRoot& command, const STarget& target, uint8_t node, uint16_t index,
                                      uint8_t subIndex, bool sizedData)
{
    // A segment kept by an earlier InitiateSegmentedRead belongs to another transfer and must not
    // be handed out after this read.
    m_held = false;
    CErrorInfo errorInfo;
    SUpload answer;
    const bool stepOk = PsInitiateSdoUpload(target, node, index, subIndex, answer, &errorInfo);
    bool ok = Outcome(stepOk, answer.abortCode, errorInfo);
    uint32_t errorCode = answer.abortCode;
    bool transferOpen = false;
    // The device wants to send the object in segments, which a plain read cannot return whole. The
    // family decides what happens; the result counts as failed unless TakeSegments gets the first
    // bytes.
    if (ok && !answer.expedited)
    {
        ok = false;
        switch (m_family.largeObject)
        {
        case ELargeObject::AbortGeneral:
            PsAbortSdoTransfer(target, node, index, subIndex, kGeneralError, nullptr);
            SetGatewayError(m_family.largeObjectFailure, errorInfo);
            errorCode = kGeneralError;
            break;
        case ELargeObject::AbortZero:
            // Unlike AbortGeneral, this leaves the returned error code at 0, and the failure shows
            // only in the error info.
            PsAbortSdoTransfer(target, node, index, subIndex, 0, nullptr);
            SetGatewayError(m_family.largeObjectFailure, errorInfo);
            break;
        case ELargeObject::TakeSegments:
            ok = ReadFirstSegment(target, node, index, subIndex, answer, errorCode, errorInfo);
            break;
        case ELargeObject::SegmentedRequired:
            if (answer.sizeIndicated)
            {
                // The owner goes on with the segments of this upload, or aborts it.
                BeginTransfer(node, index, subIndex);
                m_readAnnounced = true;
                // A non-expedited answer holds the object size in its data field, low byte first:
                // 0A 00 00 00 announces 10 bytes, against which ReadSegment checks the segments.
                m_readRemaining = ReadLe(answer.data.data(), kExpeditedSize);
                errorCode = kSegmentedTransferRequired;
                // The command reports a failure, yet the lock stays with the owner, because the
                // upload is still open in the device and the next segment command must pass
                // CheckLock.
                transferOpen = true;
            }
            else
            {
                // Without a size the upload is of no use to the caller; it is ended so
                // that the stack does not keep it open.
                PsAbortSdoTransfer(target, node, index, subIndex, kGeneralError, nullptr);
                errorCode = ErrorCode::kCommandFailed;
            }
            errorInfo.SetError(errorCode);
            break;
        }
    }
    // Never more bytes than the device's answer carried, or than its segments gave.
    const size_t count =
        std::min(sizedData && answer.expedited ? ExpeditedCount(answer) : kExpeditedSize, answer.carried);
    // For an expedited answer with 2 unused bytes, a sized read returns 2 bytes and an unsized one
    // up to 4. Bytes gathered from a segment are limited by the carried count that
    // ReadFirstSegment sets.
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, errorCode);
    SetReturnBytes(command, 1, answer.data.data(), count);
    if (!transferOpen)
    {
        Unlock(&command);
    }
    return ok;
}

bool CGatewayDCStoCANopen::ReadFirstSegment(const STarget& target, uint8_t node, uint16_t index, uint8_t subIndex,
                                            SUpload& answer, uint32_t& errorCode, CErrorInfo& errorInfo)
{
    // ReadSegment aborts with the recorded node and object, so they have to be set before it is
    // called. This also drops any held segment, which would otherwise be taken for the answer.
    BeginTransfer(node, index, subIndex);
    m_readAnnounced = answer.sizeIndicated;
    m_readRemaining = ReadLe(answer.data.data(), kExpeditedSize);
    // The field held the announced size, not object data. It is cleared so that a failed segment
    // cannot pass the size on as content.
    answer.data = Expedited{};
    answer.carried = 0;
    SSegment segment;
    // A failed segment has ended the transfer: the device aborted it, the stack did on a
    // time-out, or the gateway did on a toggle or a count that does not hold.
    bool ok = ReadSegment(target, node, false, segment, errorCode, errorInfo);
    // The size was needed for this one segment. The transfer ends here, so a later read must not
    // be measured against what is left of it.
    m_readAnnounced = false;
    const uint8_t count = SegmentCount(segment.nonValidNbOfBytes);
    if (ok && !segment.noMoreSegments && count < kExpeditedSize)
    {
        // A segment that is not the last carries 7 bytes; one short of the 4 asked for does not
        // hold.
        PsAbortSdoTransfer(target, node, index, subIndex, kLengthMismatch, nullptr);
        SetGatewayError(ErrorCode::kBadDataSizeReceived, errorInfo);
        errorCode = ErrorCode::kBadDataSizeReceived;
        return false;
    }
    if (!ok)
    {
        return false;
    }
    // For an object of 10 bytes the first segment brings 7; 4 of them are taken and the upload is
    // aborted. An object of 2 bytes comes in a last segment, giving 2 bytes and no abort.
    answer.carried = std::min<size_t>(count, kExpeditedSize);
    std::copy_n(segment.data.begin(), answer.carried, answer.data.begin());
    if (!segment.noMoreSegments)
    {
        // The bytes a read of 4 bytes asks for are in; the rest of the object is not wanted.
        PsAbortSdoTransfer(target, node, index, subIndex, kGeneralError, nullptr);
    }
    return true;
}

// The count and the data length may differ: count says how many bytes the device is to store, data
// supplies them. A count above 4 is refused before anything is sent, with the returned code at 0
// and the error in the error info.
bool CGatewayDCStoCANopen::WriteObject(CCommandRoot& command, const STarget& target, uint8_t node, uint16_t index,
                                       uint8_t subIndex, std::span<const uint8_t> data, size_t count)
{
    CErrorInfo errorInfo;
    uint32_t abortCode = 0;
    if (count > kExpeditedSize)
    {
        // An expedited download carries at most four bytes; the rest would be lost.
        SetGatewayError(ErrorCode::kBadParameter, errorInfo);
        return Finish(command, false, errorInfo, &abortCode);
    }
    Expedited field{};
    // The field starts at zero, so a count of 4 with only 2 data bytes sends those two followed by
    // two zeros.
    std::copy_n(data.begin(), std::min(count, data.size()), field.begin());
    // The size goes with the data, so that the device stores the bytes given and no more.
    const bool sized = count != 0;
    // A count of 3 gives 4 - 3 = 1 unused byte. With a count of 0 no size is indicated, and four
    // zero bytes go out unsized.
    const auto unused = static_cast<uint8_t>(sized ? kExpeditedSize - count : 0);
    const bool stepOk =
        PsInitiateSdoDownload(target, node, true, sized, unused, index, subIndex, field, abortCode, &errorInfo);
    const bool ok = Outcome(stepOk, abortCode, errorInfo);
    return Finish(command, ok, errorInfo, &abortCode);
}

bool CGatewayDCStoCANopen::InitiateSegmentedRead(CCommandRoot& command, const STarget& target, uint8_t node,
                                                 uint16_t index, uint8_t subIndex)
{
    // Recorded before the request, since the later segment commands name no object and an abort
    // sent for them needs it.
    BeginTransfer(node, index, subIndex);
    CErrorInfo errorInfo;
    SUpload answer;
    const bool stepOk = PsInitiateSdoUpload(target, node, index, subIndex, answer, &errorInfo);
    const bool ok = Outcome(stepOk, answer.abortCode, errorInfo);
    // A server may send an object of 4 bytes or fewer whole with its answer. The commands that
    // return the first data take it at once; for the others it is kept, and the next segment read
    // hands it on as the last segment.
    const bool takesFirstData = command.GetReturnParameterCount() > kFirstDataReturn;
    // True when the device answered with the object itself instead of opening a segmented upload.
    const bool whole = ok && answer.expedited;
    const uint32_t firstCount = whole ? std::min<uint32_t>(ExpeditedCount(answer), answer.carried) : 0;
    if (whole && !takesFirstData)
    {
        m_held = true;
        m_heldSegment = SSegment{};
        // The held bytes are dressed as a normal last segment: 2 bytes of data give 7 - 2 = 5
        // unused ones, so the reader gets 2 from SegmentCount and sees the end.
        m_heldSegment.nonValidNbOfBytes = static_cast<uint8_t>(kSegmentSize - firstCount);
        m_heldSegment.noMoreSegments = true;
        std::copy_n(answer.data.begin(), firstCount, m_heldSegment.data.begin());
    }
    // The caller learns the object size in both cases: for an expedited answer it is the number of
    // bytes received, otherwise the data field read as a little-endian number.
    const uint32_t announced = whole ? firstCount : ReadLe(answer.data.data(), kExpeditedSize);
    // Segments are checked against the size only if the device gave one. A held segment needs no
    // check, because its count was derived from the answer.
    m_readAnnounced = ok && !answer.expedited && answer.sizeIndicated;
    m_readRemaining = announced;
    // The transfer is over at once only if the whole object goes back with this command. A held
    // object keeps the lock, so that the following segment read is accepted and can fetch it.
    const bool result = FinishTransferStep(command, ok, errorInfo, answer.abortCode, whole && takesFirstData);
    SetReturn(command, 1, announced);
    if (takesFirstData)
    {
        SetReturn(command, 2, firstCount);
        SetReturnBytes(command, kFirstDataReturn, answer.data.data(), firstCount);
    }
    return result;
}

bool CGatewayDCStoCANopen::InitiateSegmentedWrite(CCommandRoot& command, const STarget& target, uint8_t node,
                                                  uint16_t index, uint8_t subIndex, uint32_t objectSize)
{
    BeginTransfer(node, index, subIndex);
    CErrorInfo errorInfo;
    Expedited size{};
    // The size is written low byte first, so an object of 300 bytes (0x12C) is announced as 2C 01
    // 00 00.
    for (size_t position = 0; position < size.size(); ++position)
    {
        size[position] = static_cast<uint8_t>(objectSize >> (8 * position));
    }
    uint32_t abortCode = 0;
    const bool stepOk =
        PsInitiateSdoDownload(target, node, false, true, 0, index, subIndex, size, abortCode, &errorInfo);
    const bool ok = Outcome(stepOk, abortCode, errorInfo);
    // No data has gone yet, so success leaves the transfer open for WriteSegment, even for a size
    // of 0.
    return FinishTransferStep(command, ok, errorInfo, abortCode, false);
}

// Notes what the transfer works on, for the aborts in ReadSegment and WriteSegment, and forgets a
// segment held for the previous transfer.
void CGatewayDCStoCANopen::BeginTransfer(uint8_t node, uint16_t index, uint8_t subIndex)
{
    m_transferNode = node;
    m_transferIndex = index;
    m_transferSubIndex = subIndex;
    m_held = false;
}

bool CGatewayDCStoCANopen::ReadSegment(const STarget& target, uint8_t node, bool toggle, SSegment& answer,
                                       uint32_t& errorCode, CErrorInfo& errorInfo)
{
    // The exchange clears the flag whether or not the node matches, so a held segment is handed
    // out at most once, and a read for another node discards it.
    if (std::exchange(m_held, false) && node == m_transferNode)
    {
        answer = m_heldSegment;
        // No device answered this segment, so it takes the caller's toggle and looks like a
        // correct reply.
        answer.toggle = toggle;
        errorCode = 0;
        return true;
    }
    const bool stepOk = PsUploadSdoSegment(target, node, toggle, answer, &errorInfo);
    bool ok = Outcome(stepOk, answer.abortCode, errorInfo);
    errorCode = answer.abortCode;
    // The device has to repeat the toggle of the request. A different one means that a segment was
    // lost or repeated, and going on would put the data out of step.
    if (ok && answer.toggle != toggle)
    {
        // The abort ends the transfer in the device and in the stack, which keeps
        // its locks until then.
        PsAbortSdoTransfer(target, node, m_transferIndex, m_transferSubIndex, m_family.toggleAbortCode, nullptr);
        SetGatewayError(m_family.toggleFailure, errorInfo);
        errorCode = m_family.toggleErrorCode;
        ok = false;
    }
    const uint8_t count = SegmentCount(answer.nonValidNbOfBytes);
    const bool beyondSize = count > m_readRemaining;
    // With 10 bytes announced, 7 and then 3 fit. After the first 7, a segment of 7 goes beyond the
    // remaining 3, and a last segment of 2 falls short; both end the transfer.
    if (ok && m_readAnnounced && (beyondSize || (answer.noMoreSegments && count < m_readRemaining)))
    {
        // Bytes beyond the size the device announced belong to no object, and a last segment
        // before it leaves the object short: either way the transfer ends there, and no more
        // than the announced bytes are handed on.
        PsAbortSdoTransfer(target, node, m_transferIndex, m_transferSubIndex, kLengthMismatch, nullptr);
        if (beyondSize)
        {
            // Cuts the segment to the announced bytes: with 3 remaining, 7 - 3 = 4 are marked
            // unused. The remainder is below the segment's count here, so below 7, and the
            // subtraction cannot wrap.
            answer.nonValidNbOfBytes = static_cast<uint8_t>(kSegmentSize - m_readRemaining);
        }
        // Tells the caller that nothing follows, as the abort has closed the transfer.
        answer.noMoreSegments = true;
        SetGatewayError(ErrorCode::kBadDataSizeReceived, errorInfo);
        errorCode = ErrorCode::kBadDataSizeReceived;
        ok = false;
    }
    if (ok && m_readAnnounced)
    {
        // The check above has shown that count is not larger than the remainder, so this cannot
        // wrap.
        m_readRemaining -= count;
    }
    return ok;
}

// Sends at most 7 bytes and ignores any beyond them. A caller with more data must cut it and clear
// the last flag itself, as both segment write commands do.
bool CGatewayDCStoCANopen::WriteSegment(const STarget& target, uint8_t node, bool toggle,
                                        std::span<const uint8_t> data, bool last, bool& answerToggle,
                                        uint32_t& errorCode, CErrorInfo& errorInfo)
{
    SSegment segment;
    segment.toggle = toggle;
    const size_t count = std::min(data.size(), kSegmentSize);
    std::copy_n(data.begin(), count, segment.data.begin());
    // Three data bytes give 7 - 3 = 4 unused ones, which tells the device where the data ends.
    segment.nonValidNbOfBytes = static_cast<uint8_t>(kSegmentSize - count);
    segment.noMoreSegments = last;
    uint32_t abortCode = 0;
    const bool stepOk = PsDownloadSdoSegment(target, node, segment, answerToggle, abortCode, &errorInfo);
    bool ok = Outcome(stepOk, abortCode, errorInfo);
    errorCode = abortCode;
    // As in a read, a toggle that does not match breaks the sequence. The abort uses the object
    // recorded by BeginTransfer, and the family chooses the codes reported.
    if (ok && answerToggle != toggle)
    {
        PsAbortSdoTransfer(target, node, m_transferIndex, m_transferSubIndex, m_family.toggleAbortCode, nullptr);
        SetGatewayError(m_family.toggleFailure, errorInfo);
        errorCode = m_family.toggleErrorCode;
        ok = false;
    }
    return ok;
}

// Answers false even when the abort was sent: the command then carries kGeneralError, the code the
// transfer was ended with. If sending failed, the error of the layer below is kept, or
// kBadProtocolStackHandle stands in when there is none.
bool CGatewayDCStoCANopen::AbortTransfer(CCommandRoot& command, const STarget& target, uint8_t node, uint16_t index,
                                         uint8_t subIndex)
{
    // The object kept for the next segment read goes with the transfer.
    m_held = false;
    CErrorInfo errorInfo;
    if (PsAbortSdoTransfer(target, node, index, subIndex, kGeneralError, &errorInfo))
    {
        errorInfo.SetError(kGeneralError);
    }
    else if (errorInfo.GetErrorCode() == 0)
    {
        SetGatewayError(ErrorCode::kBadProtocolStackHandle, errorInfo);
    }
    command.SetResult(false, &errorInfo);
    Unlock(&command);
    return false;
}

bool CGatewayDCStoCANopen::SendNmt(CCommandRoot& command, const STarget& target, uint8_t commandSpecifier,
                                   uint8_t node)
{
    CErrorInfo errorInfo;
    CCommand_PS_CANopen* nmt = Command(C::kSendNmtService);
    if (nmt != nullptr)
    {
        // The guard covers only the parameters; Run accepts a null command and answers false.
        SetU8(*nmt, 0, commandSpecifier);
        SetU8(*nmt, 1, node);
    }
    const bool ok = Run(nmt, target, &errorInfo);
    const uint32_t code = errorInfo.GetErrorCode();
    return Finish(command, ok, errorInfo, &code);
}

// The inputs from firstInput on are COB-ID, length and data.
bool CGatewayDCStoCANopen::SendCanFrame(CCommandRoot& command, const STarget& target, int firstInput)
{
    CErrorInfo errorInfo;
    CCommand_PS_CANopen* frame = Command(C::kSendCanFrame);
    // The word is limited before it is narrowed: a length of 0x0102 becomes kFrameSize, where a
    // plain cast would have made it 2.
    const uint8_t length =
        static_cast<uint8_t>(std::min<uint32_t>(GetInput<uint16_t>(command, firstInput + 1), kFrameSize));
    if (frame != nullptr)
    {
        const std::vector<uint8_t> data = GetInputBytes(command, firstInput + 2, length);
        SetU32(*frame, 0, GetInput<uint16_t>(command, firstInput));
        SetU8(*frame, 1, length);
        frame->SetParameterData(2, length != 0 ? data.data() : nullptr, length);
    }
    const bool ok = Run(frame, target, &errorInfo);
    const uint32_t code = errorInfo.GetErrorCode();
    return Finish(command, ok, errorInfo, &code);
}

bool CGatewayDCStoCANopen::RequestCanFrame(CCommandRoot& command, const STarget& target, int firstInput)
{
    CErrorInfo errorInfo;
    CCommand_PS_CANopen* frame = Command(C::kRequestCanFrame);
    const uint8_t length =
        static_cast<uint8_t>(std::min<uint32_t>(GetInput<uint16_t>(command, firstInput + 1), kFrameSize));
    // Filled with zeros up front, so the return has the requested length even if the request fails
    // or brings nothing.
    std::vector<uint8_t> data(length, 0);
    if (frame != nullptr)
    {
        SetU32(*frame, 0, GetInput<uint16_t>(command, firstInput));
        SetU8(*frame, 1, length);
    }
    const bool ok = Run(frame, target, &errorInfo);
    if (frame != nullptr && !data.empty())
    {
        frame->GetReturnParameterData(0, data.data(), length);
    }
    // The same code goes out twice, in the error info and as return 0; it is 0 when the step left
    // no error.
    const uint32_t code = errorInfo.GetErrorCode();
    SetReturnBytes(command, 1, data);
    return Finish(command, ok, errorInfo, &code);
}

bool CGatewayDCStoCANopen::ReadCanFrame(CCommandRoot& command, const STarget& target, int firstInput)
{
    CErrorInfo errorInfo;
    const uint8_t length =
        static_cast<uint8_t>(std::min<uint32_t>(GetInput<uint16_t>(command, firstInput + 1), kFrameSize));
    std::vector<uint8_t> data;
    const bool ok = PsReadCanFrame(target, GetInput<uint16_t>(command, firstInput), length,
                                   GetInput<uint32_t>(command, firstInput + 2), data, &errorInfo);
    // PsReadCanFrame leaves the buffer empty if it cannot start, so the requested length is
    // restored with zeros here.
    data.resize(length, 0);
    const uint32_t code = errorInfo.GetErrorCode();
    SetReturnBytes(command, 1, data);
    return Finish(command, ok, errorInfo, &code);
}

bool CGatewayDCStoCANopen::SendLssFrame(CCommandRoot& command, const STarget& target, int dataInput)
{
    CErrorInfo errorInfo;
    const std::vector<uint8_t> data = GetInputBytes(command, dataInput);
    uint32_t code = 0;
    // An overlong LSS frame is refused, unlike the CAN frame commands, which cut the length to
    // kFrameSize.
    if (data.size() > kFrameSize)
    {
        SetGatewayError(ErrorCode::kBadParameter, errorInfo);
        code = ErrorCode::kBadParameter;
        return Finish(command, false, errorInfo, &code);
    }
    CCommand_PS_CANopen* frame = Command(C::kSendLssFrame);
    if (frame != nullptr)
    {
        frame->SetParameterData(0, data.empty() ? nullptr : data.data(), static_cast<uint32_t>(data.size()));
    }
    const bool ok = Run(frame, target, &errorInfo);
    code = errorInfo.GetErrorCode();
    return Finish(command, ok, errorInfo, &code);
}

// A full frame of kFrameSize bytes is returned whatever happens, all zero if the stack command is
// missing.
bool CGatewayDCStoCANopen::ReadLssFrame(CCommandRoot& command, const STarget& target, int timeoutInput)
{
    CErrorInfo errorInfo;
    CCommand_PS_CANopen* frame = Command(C::kReadLssFrame);
    if (frame != nullptr)
    {
        SetU16(*frame, 0, GetInput<uint16_t>(command, timeoutInput));
    }
    const bool ok = Run(frame, target, &errorInfo);
    std::array<uint8_t, kFrameSize> data{};
    if (frame != nullptr)
    {
        data = GetReturnArray<kFrameSize>(*frame, 0);
    }
    const uint32_t code = errorInfo.GetErrorCode();
    SetReturnBytes(command, 1, data.data(), data.size());
    return Finish(command, ok, errorInfo, &code);
}

bool CGatewayDCStoCANopen::Translate(CCommandRoot& command, const STarget& target)
{
    const uint32_t id = command.GetCommandId();
    // The high word has to be the family's: 0x90010 splits into family 9 and operation 0x10. A
    // family with the Own numbering gets nothing translated here.
    if ((id >> 16) != m_family.familyCode || m_family.numbering == ENumbering::Own)
    {
        return false;
    }
    const bool kora = m_family.numbering == ENumbering::Kora;
    const EOperation operation = FindOperation(kora ? std::span<const SOperationId>(kKoraOperations)
                                                    : std::span<const SOperationId>(kSecondOperations),
                                               id & 0xFFFF);
    // These operations belong to a transfer that is already open or to its end, so they must not
    // take the lock anew. The segment commands check that the owner holds it, and an abort goes
    // ahead without that check.
    switch (operation)
    {
    case EOperation::None:
        return false;
    case EOperation::SegmentRead:
        return NumberedSegmentRead(command, target);
    case EOperation::SegmentWrite:
        return kora ? KoraSegmentWrite(command, target) : SecondSegmentedWrite(command, target);
    case EOperation::Abort:
        // The Kora numbering names the node before the object.
        return kora ? AbortCommand(command, target, ENodeSource::ByteInput, 0, 1)
                    : AbortCommand(command, target, ENodeSource::Setting, 0, 0);
    default:
        break;
    }
    // From here on the command holds the lock, so each way out has to go through a method that
    // releases it or keeps it on purpose for an open transfer.
    if (!Lock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    const uint32_t noCode = 0;
    switch (operation)
    {
    case EOperation::SendCan:
        return RunFrameCommand(command, target, EFrameCommand::SendCan, 0);
    case EOperation::RequestCan:
        return RunFrameCommand(command, target, EFrameCommand::RequestCan, 0);
    case EOperation::ReadCan:
        return RunFrameCommand(command, target, EFrameCommand::ReadCan, 0);
    case EOperation::SendLss:
        return RunFrameCommand(command, target, EFrameCommand::SendLss, 0);
    case EOperation::ReadLss:
        return RunFrameCommand(command, target, EFrameCommand::ReadLss, 0);
    case EOperation::Nmt: {
        // With nmtToSettingNode the only input is the command specifier and the node comes from
        // "NodeId"; otherwise input 0 is the node and input 1 the specifier.
        if (!kora && m_family.nmtToSettingNode)
        {
            uint8_t node = 0;
            if (!SettingNodeId(command, node, errorInfo))
            {
                return Finish(command, false, errorInfo, nullptr);
            }
            return SendNmt(command, target, GetInput<uint8_t>(command, 0), node);
        }
        return SendNmtToNode(command, target, GetInput<uint16_t>(command, 0), GetInput<uint8_t>(command, 1), false);
    }
    default:
        break;
    }
    // The Kora numbering names the node after the object, the second takes "NodeId".
    uint8_t node = 0;
    // Input 2 is read as the node only in the Kora numbering. The frame and NMT commands have
    // returned before this, as they need no such node.
    if (!NodeOf(command, 2, node, errorInfo))
    {
        return Finish(command, false, errorInfo, &noCode);
    }
    const uint16_t index = GetInput<uint16_t>(command, 0);
    const uint8_t subIndex = GetInput<uint8_t>(command, 1);
    // The first input after the object (and the Kora numbering's node).
    const int next = kora ? 3 : 2;
    switch (operation)
    {
    case EOperation::ReadObject:
        return ReadObject(command, target, node, index, subIndex, true);
    case EOperation::InitiateRead:
        return InitiateSegmentedRead(command, target, node, index, subIndex);
    case EOperation::WriteObject: {
        const std::span<const uint8_t> data = command.GetParameterBytes(next);
        const uint32_t dataSize = GetInput<uint32_t>(command, next + 1);
        // A size of 0 means that the length of the data itself counts. Any other value is passed
        // on, and WriteObject refuses it above 4.
        return WriteObject(command, target, node, index, subIndex, data, dataSize != 0 ? dataSize : data.size());
    }
    default:
        // InitiateWrite is the one operation left at this point.
        return InitiateSegmentedWrite(command, target, node, index, subIndex, GetInput<uint32_t>(command, next));
    }
}

// The sub-index is taken from the input right after the index. Both ways out release the lock, so
// a transfer the owner had open is closed even when the node is refused.
bool CGatewayDCStoCANopen::AbortCommand(CCommandRoot& command, const STarget& target, ENodeSource source,
                                        int nodeInput, int indexInput)
{
    SetLayerParameterStack(&command);
    CErrorInfo errorInfo;
    uint8_t node = 0;
    if (!FindNode(command, source, nodeInput, node, errorInfo))
    {
        return Finish(command, false, errorInfo, nullptr);
    }
    return AbortTransfer(command, target, node, GetInput<uint16_t>(command, indexInput),
                         GetInput<uint8_t>(command, indexInput + 1));
}

// The node arrives as a word and is checked before the cast: 256 would otherwise become 0 and
// reach all nodes instead of none.
bool CGatewayDCStoCANopen::SendNmtToNode(CCommandRoot& command, const STarget& target, uint16_t node,
                                         uint8_t commandSpecifier, bool returnsErrorCode)
{
    // Node 0 addresses all nodes.
    if (node > kMaxNodeId)
    {
        CErrorInfo errorInfo;
        SetGatewayError(ErrorCode::kBadAddressParameters, errorInfo);
        const uint32_t code = ErrorCode::kBadAddressParameters;
        return Finish(command, false, errorInfo, returnsErrorCode ? &code : nullptr);
    }
    return SendNmt(command, target, commandSpecifier, static_cast<uint8_t>(node));
}

// Spreads the frame commands over their methods. The caller gives the place of the first frame
// input, so numberings with other inputs ahead of it can share the methods; Translate passes 0.
bool CGatewayDCStoCANopen::RunFrameCommand(CCommandRoot& command, const STarget& target, EFrameCommand frameCommand,
                                           int firstInput)
{
    switch (frameCommand)
    {
    case EFrameCommand::SendCan:
        return SendCanFrame(command, target, firstInput);
    case EFrameCommand::RequestCan:
        return RequestCanFrame(command, target, firstInput);
    case EFrameCommand::ReadCan:
        return ReadCanFrame(command, target, firstInput);
    case EFrameCommand::SendLss:
        return SendLssFrame(command, target, firstInput);
    case EFrameCommand::ReadLss:
        break;
    }
    return ReadLssFrame(command, target, firstInput);
}

// Opens each segment command: the caller must hold the lock taken by the initiating command. If it
// does not, nothing is finished here, as the lock is not this command's to release.
bool CGatewayDCStoCANopen::SegmentNode(CCommandRoot& command, uint8_t& node)
{
    if (!CheckLock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    if (!NodeOf(command, 0, node, errorInfo))
    {
        // A bad node ends the transfer on the gateway's side: the lock goes, and the owner has to
        // initiate again.
        FinishTransferStep(command, false, errorInfo, 0, true);
        return false;
    }
    return true;
}

// Reads one segment for both numberings, which differ in where the control byte stands, in its
// bits and in how the count is returned.
bool CGatewayDCStoCANopen::NumberedSegmentRead(CCommandRoot& command, const STarget& target)
{
    uint8_t node = 0;
    if (!SegmentNode(command, node))
    {
        return false;
    }
    // The Kora control byte holds count, toggle and more-segments bits after the node input; the
    // second numbering's holds toggle and last bits and comes first, the count apart.
    const bool kora = m_family.numbering == ENumbering::Kora;
    const uint8_t toggleBit = kora ? kKoraToggleBit : kToggleBit;
    CErrorInfo errorInfo;
    uint32_t errorCode = 0;
    const uint8_t request = GetInput<uint8_t>(command, kora ? 1 : 0);
    SSegment answer;
    const bool ok = ReadSegment(target, node, (request & toggleBit) != 0, answer, errorCode, errorInfo);
    const uint8_t count = SegmentCount(answer.nonValidNbOfBytes);
    const uint8_t toggle = answer.toggle ? toggleBit : 0;
    // The last segment releases the lock, as does a failure. After a length error ReadSegment
    // marks its answer as last, so the control byte built below agrees.
    const bool result = FinishTransferStep(command, ok, errorInfo, errorCode, answer.noMoreSegments);
    if (kora)
    {
        // Seven bytes with the toggle set and more to come give 0x07 | 0x40 | 0x80 = 0xC7; a last
        // segment of 3 bytes with the toggle clear gives 0x03.
        SetReturn(command, 1, static_cast<uint8_t>(count | toggle | (answer.noMoreSegments ? 0 : kKoraMoreBit)));
        SetReturnBytes(command, 2, answer.data.data(), count);
    }
    else
    {
        // A last segment with the toggle set gives 0x01 | 0x02 = 0x03. The count does not fit in
        // this byte's scheme and follows as a return of its own.
        SetReturn(command, 1, static_cast<uint8_t>(toggle | (answer.noMoreSegments ? kLastBit : 0)));
        SetReturn(command, 2, static_cast<uint32_t>(count));
        SetReturnBytes(command, 3, answer.data.data(), count);
    }
    return result;
}

bool CGatewayDCStoCANopen::KoraSegmentWrite(CCommandRoot& command, const STarget& target)
{
    uint8_t node = 0;
    if (!SegmentNode(command, node))
    {
        return false;
    }
    CErrorInfo errorInfo;
    uint32_t errorCode = 0;
    uint8_t request = GetInput<uint8_t>(command, 1);
    // The count field can name up to 63 bytes. A request of 0x4A (10 bytes, toggle set, last)
    // becomes (0x4A & 0xC7) | 0x87 = 0xC7: 7 bytes, the toggle kept and the more bit set, so the
    // lock stays for the rest.
    if ((request & kKoraCountMask) > kSegmentSize)
    {
        // Seven bytes go now and more follow; the answer's count tells the caller.
        request = static_cast<uint8_t>((request & 0xC7) | 0x87);
    }
    const uint8_t count = request & kKoraCountMask;
    const std::vector<uint8_t> data = GetInputBytes(command, 2, count);
    const bool last = (request & kKoraMoreBit) == 0;
    bool answerToggle = false;
    const bool ok =
        WriteSegment(target, node, (request & kKoraToggleBit) != 0, data, last, answerToggle, errorCode, errorInfo);
    // The answer holds the count sent and the device's toggle; the more bit is not returned.
    const uint8_t control = static_cast<uint8_t>(count | (answerToggle ? kKoraToggleBit : 0));
    const bool result = FinishTransferStep(command, ok, errorInfo, errorCode, last);
    SetReturn(command, 1, control);
    return result;
}

// Here the length of the data input sets the count, and the control byte carries only the toggle
// and last bits.
bool CGatewayDCStoCANopen::SecondSegmentedWrite(CCommandRoot& command, const STarget& target)
{
    uint8_t node = 0;
    if (!SegmentNode(command, node))
    {
        return false;
    }
    CErrorInfo errorInfo;
    uint32_t errorCode = 0;
    uint8_t request = GetInput<uint8_t>(command, 0);
    const std::vector<uint8_t> data = GetInputBytes(command, 1);
    // The whole count: seven bytes go now and, when there are more, the segment
    // is not the last.
    size_t count = data.size();
    if (count > kSegmentSize)
    {
        count = kSegmentSize;
        // Ten bytes with control 0x03 go out as 7 bytes with 0x01. The transfer stays open, and
        // the returned count of 7 tells the caller that 3 remain.
        request = static_cast<uint8_t>(request & ~kLastBit);
    }
    const bool last = (request & kLastBit) != 0;
    bool answerToggle = false;
    const bool ok = WriteSegment(target, node, (request & kToggleBit) != 0, std::span(data).first(count), last,
                                 answerToggle, errorCode, errorInfo);
    // The last bit is answered only by families that ask for it, and it is the one actually used:
    // after a cut it is 0 even if the caller had set it.
    const uint8_t control = static_cast<uint8_t>((answerToggle ? kToggleBit : 0) |
                                                 (m_family.segmentedWriteAnswersLastBit ? (request & kLastBit) : 0));
    const bool result = FinishTransferStep(command, ok, errorInfo, errorCode, last);
    SetReturn(command, 1, control);
    SetReturn(command, 2, static_cast<uint32_t>(count));
    return result;
}
