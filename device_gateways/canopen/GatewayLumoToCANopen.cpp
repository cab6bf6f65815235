/*
 * Turns Lumo device commands into the SDO, NMT and CAN frame steps of the shared CANopen base.
 * Translate picks the step by command id: an opening command takes the gateway's lock, while a
 * segment checks that the lock is held and goes to the node the base keeps for the open transfer.
 * The Lumo control byte carries no toggle, so the gateway hands out its own, set back by an
 * initiate and flipped once per segment. Segments must therefore follow their initiate in order.
 */
#include "device_gateways/canopen/GatewayLumoToCANopen.h"

#include "core/error/ErrorCodes.h"
#include "device_gateways/serial_canopen/SerialGatewayFields.h"

using namespace SerialGatewayFields;

namespace
{
using G = CGatewayDCStoCANopen;
using C = CCommand_PS_CANopen;

constexpr G::SFamily kLumoFamily = {
    .className = "CGatewayLumoToCANopen",
    .producerName = "GatewayLumoToCANopen",
    .familyCode = 1,
    .numbering = G::ENumbering::Own,
    .largeObject = G::ELargeObject::AbortZero,
    .largeObjectFailure = ErrorCode::kInternal,
    .toggleAbortCode = 0,
    .toggleFailure = ErrorCode::kInternal,
    .toggleErrorCode = 0,
    .nmtToSettingNode = false,
    .segmentedWriteAnswersLastBit = false,
};

constexpr uint32_t kLumoCommands[] = {C::kInitiateSdoDownload, C::kDownloadSdoSegment, C::kInitiateSdoUpload,
                                      C::kUploadSdoSegment,    C::kSendNmtService,     C::kSendCanFrame,
                                      C::kReadCanFrame,        C::kRequestCanFrame,    C::kAbortSdoTransfer};

// Lumo segment control byte: the count and the last-segment bit.
constexpr uint8_t kCountMask = 0x7F;
constexpr uint8_t kLastBit = 0x80;

// An id used in Translate has to appear in its first switch, which decides whether the lock is
// taken; an id missing there is answered with false before anything is locked or sent.
enum ELumoCommand : uint32_t
{
    kNmt = 0x1000E,
    kReadObject = 0x10010,
    kWriteObject = 0x10011,
    kInitiateRead = 0x10012,
    kInitiateWrite = 0x10013,
    kSegmentRead = 0x10014,
    kSegmentWrite = 0x10015,
    kAbort = 0x10016,
    kSendCan = 0x10020,
    kRequestCan = 0x10021,
    kReadCan = 0x10022,
};
}

CGatewayLumoToCANopen::CGatewayLumoToCANopen()
    : CGatewayDCStoCANopen(kLumoFamily, kLumoCommands)
{
}

std::unique_ptr<CGateway> CGatewayLumoToCANopen::Clone() const
{
    return CloneAs<CGatewayLumoToCANopen>();
}

// Returns the value from before the flip: after an initiate the segments carry false, true, false
// and so on. Reads and writes draw on the same member, and it flips when the request is made,
// whether or not that request succeeds.
bool CGatewayLumoToCANopen::NextToggle()
{
    const bool toggle = m_toggle;
    m_toggle = !m_toggle;
    return toggle;
}

bool CGatewayLumoToCANopen::Translate(CCommandRoot& command, const STarget& target)
{
    const uint32_t id = command.GetCommandId();
    switch (id)
    {
    // Segments and the abort branch off before Lock, because they belong to a transfer that an
    // earlier command opened.
    case kSegmentRead:
        return SegmentRead(command, target);
    case kSegmentWrite:
        return SegmentWrite(command, target);
    case kAbort:
        return AbortCommand(command, target, ENodeSource::WordInput, 0, 1);
    case kNmt:
    case kReadObject:
    case kWriteObject:
    case kInitiateRead:
    case kInitiateWrite:
    case kSendCan:
    case kRequestCan:
    case kReadCan:
        break;
    default:
        return false;
    }
    if (!Lock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    const uint32_t noCode = 0;
    switch (id)
    {
    case kNmt:
        return SendNmtToNode(command, target, GetInput<uint16_t>(command, 1), GetInput<uint8_t>(command, 2), true);
    case kSendCan:
        return RunFrameCommand(command, target, EFrameCommand::SendCan, 1);
    case kRequestCan:
        return RunFrameCommand(command, target, EFrameCommand::RequestCan, 1);
    case kReadCan:
        return RunFrameCommand(command, target, EFrameCommand::ReadCan, 1);
    default:
        break;
    }
    uint8_t node = 0;
    // The four object commands share one layout: index at 1, sub-index at 2, node at 3, and for
    // writes the data or its total size at 4. A bad node ends the command before any SDO request,
    // so the code passed on is zero.
    if (!CheckNodeId(GetInput<uint8_t>(command, 3), node, errorInfo))
    {
        return Finish(command, false, errorInfo, &noCode);
    }
    const uint16_t index = GetInput<uint16_t>(command, 1);
    const uint8_t subIndex = GetInput<uint8_t>(command, 2);
    switch (id)
    {
    case kReadObject:
        return ReadObject(command, target, node, index, subIndex, false);
    case kWriteObject: {
        const std::vector<uint8_t> data = GetInputBytes(command, 4);
        return WriteObject(command, target, node, index, subIndex, data, data.size());
    }
    case kInitiateRead:
        // An SDO transfer starts its segments with toggle 0. After an earlier transfer with an odd
        // number of segments the member would still be true, and the node would refuse the first
        // segment.
        m_toggle = false;
        return InitiateSegmentedRead(command, target, node, index, subIndex);
    // This is kInitiateWrite, the one id left at this point. A new id let through above without a
    // case of its own here would start a segmented write.
    default:
        m_toggle = false;
        return InitiateSegmentedWrite(command, target, node, index, subIndex, GetInput<uint32_t>(command, 4));
    }
}

bool CGatewayLumoToCANopen::SegmentRead(CCommandRoot& command, const STarget& target)
{
    if (!CheckLock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    uint32_t errorCode = 0;
    SSegment answer;
    const bool ok = ReadSegment(target, m_transferNode, NextToggle(), answer, errorCode, errorInfo);
    const uint8_t count = SegmentCount(answer.nonValidNbOfBytes);
    // Five bytes in the last segment give 0x05 | 0x80 = 0x85; a full segment with more to follow
    // gives 0x07.
    const uint8_t control = static_cast<uint8_t>(count | (answer.noMoreSegments ? kLastBit : 0));
    const bool result = FinishTransferStep(command, ok, errorInfo, errorCode, answer.noMoreSegments);
    SetReturn(command, 1, control);
    SetReturnBytes(command, 2, answer.data.data(), count);
    return result;
}

bool CGatewayLumoToCANopen::SegmentWrite(CCommandRoot& command, const STarget& target)
{
    if (!CheckLock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    uint32_t errorCode = 0;
    const uint8_t control = GetInput<uint8_t>(command, 1);
    // 0x83 means three bytes and the last segment; 0x08 means eight bytes, which is more than a
    // segment holds.
    const size_t count = control & kCountMask;
    if (count > kSegmentSize)
    {
        // The control byte has no room to tell the caller that fewer bytes went:
        // refused, and the transfer stays open for a segment that fits or for the
        // abort.
        SetGatewayErrorCode(ErrorCode::kBadParameter, errorInfo);
        command.SetResult(false, &errorInfo);
        SetReturn(command, 0, errorCode);
        return false;
    }
    const std::vector<uint8_t> data = GetInputBytes(command, 2, count);
    const bool last = (control & kLastBit) != 0;
    bool answerToggle = false;
    // The toggle is drawn after the size check, so a refused segment leaves it alone and the next
    // one still carries the value the node expects.
    const bool ok =
        WriteSegment(target, m_transferNode, NextToggle(), data, last, answerToggle, errorCode, errorInfo);
    return FinishTransferStep(command, ok, errorInfo, errorCode, last);
}
