/*
 * Translates the 0x3xxxx device commands into SDO steps addressed to the controller, the node that
 * "NodeId" gives. Object commands may name a network behind the controller; a network indication
 * then goes first, and the SDO step after it reaches the node there. Initiate commands take the
 * lock, and segment commands continue under it without naming the network again. NMT for a remote
 * network becomes an object write to a node of that network, while raw CAN and LSS frames are
 * refused for remote networks.
 */
#include "device_gateways/canopen/GatewayLumo2ToCANopen.h"

#include "core/error/ErrorCodes.h"
#include "core/layer/LayerManagerCast.h"
#include "device_gateways/serial_canopen/SerialGatewayFields.h"
#include "protocol/ProtocolStackManager.h"

using namespace SerialGatewayFields;

namespace
{
using G = CGatewayDCStoCANopen;
using C = CCommand_PS_CANopen;

// SegmentedRequired sends no abort when a read turns out to be segmented, so with the size
// indicated the transfer stays open for its owner. An unechoed toggle is aborted with code 0 and
// reported as the internal error with errorCode 0.
constexpr G::SFamily kLumo2Family = {
    .className = "CGatewayLumo2ToCANopen",
    .producerName = "GatewayLumo2ToCANopen",
    .familyCode = 3,
    .numbering = G::ENumbering::Own,
    .largeObject = G::ELargeObject::SegmentedRequired,
    .largeObjectFailure = 0,
    .toggleAbortCode = 0,
    .toggleFailure = ErrorCode::kInternal,
    .toggleErrorCode = 0,
    .nmtToSettingNode = false,
    .segmentedWriteAnswersLastBit = false,
};

// Differs from the base's list by the network indication. Route depends on that entry, because a
// step without its pre-built command returns false and sends nothing.
constexpr uint32_t kLumo2Commands[] = {C::kInitiateSdoDownload, C::kDownloadSdoSegment, C::kInitiateSdoUpload,
                                       C::kUploadSdoSegment,    C::kNetworkIndication,  C::kAbortSdoTransfer,
                                       C::kSendNmtService,      C::kSendCanFrame,       C::kReadCanFrame,
                                       C::kRequestCanFrame,     C::kSendLssFrame,       C::kReadLssFrame};

// Bits of the segment control byte in requests and read answers: 0x03 is a last segment with the
// toggle set.
constexpr uint8_t kToggleBit = 0x01;
constexpr uint8_t kLastBit = 0x02;
// 0x1F82 sub-index 128 addresses all nodes of the network.
constexpr uint8_t kAllNodes = 128;

enum ELumo2Command : uint32_t
{
    kNmt = 0x3000E,
    kReadObject = 0x30010,
    kWriteObject = 0x30011,
    kInitiateRead = 0x30012,
    kInitiateWrite = 0x30013,
    kSegmentRead = 0x30014,
    kSegmentWrite = 0x30015,
    kAbort = 0x30016,
    kSendCan = 0x30020,
    kRequestCan = 0x30021,
    kReadCan = 0x30022,
    kSendLss = 0x30030,
    kReadLss = 0x30031,
};

// The NMT command specifiers and the 0x1F82 request values that stand for them.
struct SNmtRequest
{
    uint16_t commandSpecifier;
    uint8_t request;
};
// Each specifier occurs once, so the search in RemoteNmt has at most one match; 129, for example,
// is sent as 6.
constexpr SNmtRequest kNmtRequests[] = {{1, 5}, {2, 4}, {128, 127}, {129, 6}, {130, 7}};
constexpr uint16_t kResetNode = 129;
constexpr uint16_t kResetCommunication = 130;
}

CGatewayLumo2ToCANopen::CGatewayLumo2ToCANopen()
    : CGatewayDCStoCANopen(kLumo2Family, kLumo2Commands)
{
}

std::unique_ptr<CGateway> CGatewayLumo2ToCANopen::Clone() const
{
    return CloneAs<CGatewayLumo2ToCANopen>();
}

bool CGatewayLumo2ToCANopen::GetNodeId(CCommandRoot& command, uint8_t& nodeId, CErrorInfo& errorInfo) const
{
    return SettingNodeId(command, nodeId, errorInfo);
}

// The command's own parameter goes before the gateway's setting. A value that is found but lies
// outside 1 to 127 gives the default without an error, and a 0 in the command does so without the
// setting being asked.
uint8_t CGatewayLumo2ToCANopen::RemoteNodeId(CCommandRoot& command) const
{
    uint8_t value = 0;
    const bool found = command.GetLayerParameter(Layer::Device, "RemoteNodeId", &value, 1, nullptr) ||
                       GetParameterValue("RemoteNodeId", &value, 1, nullptr);
    // 0 (the setting's default) names no node.
    return found && value != 0 && value <= kMaxNodeId ? value : kDefaultRemoteNodeId;
}

// Network 0 is the controller's own: nothing is sent and errorCode keeps the caller's value. For
// another network this must run directly before the SDO step it is meant for.
bool CGatewayLumo2ToCANopen::Route(const STarget& target, uint8_t controller, uint16_t networkId, uint8_t targetNode,
                                   uint32_t& errorCode, CErrorInfo& errorInfo)
{
    if (networkId == 0)
    {
        return true;
    }
    uint32_t abortCode = 0;
    const bool sent = PsNetworkIndication(target, controller, networkId, targetNode, abortCode, &errorInfo);
    errorCode = abortCode;
    // Without the routing the next step would reach the controller's own objects.
    return Outcome(sent, abortCode, errorInfo);
}

bool CGatewayLumo2ToCANopen::Translate(CCommandRoot& command, const STarget& target)
{
    switch (command.GetCommandId())
    {
    case kReadObject:
    case kWriteObject:
    case kInitiateRead:
    case kInitiateWrite:
        return ObjectCommand(command, target);
    case kSegmentRead:
        return SegmentRead(command, target);
    case kSegmentWrite:
        return SegmentWrite(command, target);
    case kAbort:
        // The node comes from "NodeId", so the node input 0 is ignored; index and sub-index are
        // inputs 2 and 3, as in the object commands.
        return AbortCommand(command, target, ENodeSource::Setting, 0, 2);
    case kNmt:
        return SendNmtService(command, target);
    case kSendCan:
    case kRequestCan:
    case kReadCan:
    case kSendLss:
    case kReadLss:
        return FrameCommand(command, target);
    default:
        return false;
    }
}

// Runs the four commands that name an object. The lock taken here is released by Finish on an
// early failure, otherwise by the base translator as the transfer requires.
bool CGatewayLumo2ToCANopen::ObjectCommand(CCommandRoot& command, const STarget& target)
{
    if (!Lock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    uint32_t errorCode = 0;
    const uint16_t networkId = GetInput<uint16_t>(command, 0);
    uint8_t controller = 0;
    uint8_t targetNode = 0;
    // The order matters: both node ids are checked before the routing sends anything. With network
    // 0 the node input is not looked at, so whatever it holds cannot fail a local command.
    if (!GetNodeId(command, controller, errorInfo) ||
        (networkId != 0 && !CheckNodeId(GetInput<uint8_t>(command, 1), targetNode, errorInfo)) ||
        !Route(target, controller, networkId, targetNode, errorCode, errorInfo))
    {
        return Finish(command, false, errorInfo, &errorCode);
    }
    // The steps below still address the controller, even for a remote object. For network 2 and
    // node 5, Route names 2 and 5 to the controller, and the SDO then sent to the controller is
    // meant for node 5.
    const uint16_t index = GetInput<uint16_t>(command, 2);
    const uint8_t subIndex = GetInput<uint8_t>(command, 3);
    switch (command.GetCommandId())
    {
    case kReadObject:
        return ReadObject(command, target, controller, index, subIndex, false);
    case kWriteObject: {
        const std::vector<uint8_t> data = GetInputBytes(command, 4);
        // The full size is passed on so that the base can refuse more than 4 bytes instead of
        // cutting them; longer objects need the initiate and segment commands.
        return WriteObject(command, target, controller, index, subIndex, data, data.size());
    }
    case kInitiateRead:
        return InitiateSegmentedRead(command, target, controller, index, subIndex);
    default:
        return InitiateSegmentedWrite(command, target, controller, index, subIndex, GetInput<uint32_t>(command, 4));
    }
}

// Requires the lock that the initiate left held, and does nothing without it. The only input is
// the control byte, since the initiate already settled network and object.
bool CGatewayLumo2ToCANopen::SegmentRead(CCommandRoot& command, const STarget& target)
{
    if (!CheckLock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    uint32_t errorCode = 0;
    uint8_t controller = 0;
    SSegment answer;
    const bool ok = GetNodeId(command, controller, errorInfo) &&
                    ReadSegment(target, controller, (GetInput<uint8_t>(command, 0) & kToggleBit) != 0, answer,
                                errorCode, errorInfo);
    // A failed read returns no data bytes. After a good one, a segment with 3 unused bytes gives a
    // count of 4.
    const uint8_t count = ok ? SegmentCount(answer.nonValidNbOfBytes) : 0;
    const uint8_t control =
        static_cast<uint8_t>((answer.toggle ? kToggleBit : 0) | (answer.noMoreSegments ? kLastBit : 0));
    // Releases the lock on failure or after the last segment; otherwise it stays held for the next
    // segment command.
    const bool result = FinishTransferStep(command, ok, errorInfo, errorCode, answer.noMoreSegments);
    SetReturn(command, 1, count);
    SetReturn(command, 2, control);
    SetReturnBytes(command, 3, answer.data.data(), count);
    return result;
}

bool CGatewayLumo2ToCANopen::SegmentWrite(CCommandRoot& command, const STarget& target)
{
    if (!CheckLock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    uint32_t errorCode = 0;
    uint8_t count = GetInput<uint8_t>(command, 0);
    uint8_t request = GetInput<uint8_t>(command, 1);
    // Clearing the last bit keeps the transfer open for the remainder. A count of 10 with control
    // 0x03 sends 7 bytes with control 0x01, and the caller follows with the other 3 in a further
    // segment.
    if (count > kSegmentSize)
    {
        // Seven bytes go now and more follow; "lengthWritten" tells the caller.
        count = kSegmentSize;
        request = static_cast<uint8_t>(request & ~kLastBit);
    }
    const std::vector<uint8_t> data = GetInputBytes(command, 2, count);
    const bool last = (request & kLastBit) != 0;
    uint8_t controller = 0;
    bool answerToggle = false;
    const bool ok =
        GetNodeId(command, controller, errorInfo) &&
        WriteSegment(target, controller, (request & kToggleBit) != 0, data, last, answerToggle, errorCode, errorInfo);
    // Uses the adjusted last flag, so a shortened segment that succeeds does not release the lock.
    const bool result = FinishTransferStep(command, ok, errorInfo, errorCode, last);
    SetReturn(command, 1, count);
    SetReturn(command, 2, static_cast<uint8_t>(answerToggle ? kToggleBit : 0));
    return result;
}

bool CGatewayLumo2ToCANopen::SendNmtService(CCommandRoot& command, const STarget& target)
{
    if (!Lock(&command))
    {
        return false;
    }
    const uint16_t networkId = GetInput<uint16_t>(command, 0);
    const uint16_t nodeIdentifier = GetInput<uint16_t>(command, 1);
    const uint16_t commandSpecifier = GetInput<uint16_t>(command, 2);
    if (networkId != 0)
    {
        return RemoteNmt(command, target, networkId, nodeIdentifier, commandSpecifier);
    }
    return SendNmtToNode(command, target, nodeIdentifier, static_cast<uint8_t>(commandSpecifier), true);
}

// Has a node of the remote network issue the NMT service: RemoteNodeId receives the write, and the
// node to be commanded is only the sub-index. Specifier 129 for node 5 writes the byte 6 to
// sub-index 5. The caller holds the lock, and each exit releases it through Finish.
bool CGatewayLumo2ToCANopen::RemoteNmt(CCommandRoot& command, const STarget& target, uint16_t networkId,
                                       uint16_t nodeIdentifier, uint16_t commandSpecifier)
{
    CErrorInfo errorInfo;
    uint32_t errorCode = 0;
    const SNmtRequest* request = nullptr;
    for (const SNmtRequest& candidate : kNmtRequests)
    {
        if (candidate.commandSpecifier == commandSpecifier)
        {
            request = &candidate;
        }
    }
    // Refused before the timeout is changed or anything is sent.
    if (nodeIdentifier > kMaxNodeId || request == nullptr)
    {
        SetGatewayErrorCode(ErrorCode::kFunctionNotSupported, errorInfo);
        return Finish(command, false, errorInfo, &errorCode);
    }
    const uint8_t subIndex = nodeIdentifier == 0 ? kAllNodes : static_cast<uint8_t>(nodeIdentifier);
    uint8_t controller = 0;
    if (!GetNodeId(command, controller, errorInfo))
    {
        // Replaces the error from the node lookup, so that the command reports bad address
        // parameters instead.
        errorInfo = CErrorInfo();
        SetGatewayErrorCode(ErrorCode::kBadAddressParameters, errorInfo);
        return Finish(command, false, errorInfo, &errorCode);
    }
    // A node that resets answers late: the stack waits longer during the call and
    // as long as before afterwards, whichever way the call ends.
    auto* manager = LayerManagerCast<CProtocolStackManager>(target.lowerLayer);
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    // True only if the old settings were read and the longer timeout was accepted, so the restore
    // below writes back real values. If a step of this chain fails, the request still goes out
    // with the timeout unchanged.
    const bool raise =
        (commandSpecifier == kResetNode || commandSpecifier == kResetCommunication) && manager != nullptr &&
        manager->GetProtocolStackSettings(target.handle, &baudrate, &timeout, nullptr) && baudrate != 0 &&
        manager->SetProtocolStackSettings(target.handle, baudrate, kRemoteResetTimeout, false, nullptr);
    bool ok = Route(target, controller, networkId, RemoteNodeId(command), errorCode, errorInfo);
    if (ok)
    {
        // The request value is one byte, and the download says so.
        const Expedited value = {request->request, 0, 0, 0};
        // Of the 4 expedited bytes 3 are declared unused, which leaves the size of 1.
        const bool stepOk = PsInitiateSdoDownload(target, controller, true, true, kExpeditedSize - 1, kRequestNmtIndex,
                                                  subIndex, value, errorCode, &errorInfo);
        ok = Outcome(stepOk, errorCode, errorInfo);
    }
    // Also reached when routing or the download failed. A return added between the raise and this
    // point would leave the longer timeout in force.
    if (raise)
    {
        manager->SetProtocolStackSettings(target.handle, baudrate, timeout, false, nullptr);
    }
    return Finish(command, ok, errorInfo, &errorCode);
}

// The controller's node id is only checked here, not passed on: a refused "NodeId" fails the
// command before a frame is sent. Input 0 is the network, so the frame's own inputs start at 1.
bool CGatewayLumo2ToCANopen::FrameCommand(CCommandRoot& command, const STarget& target)
{
    if (!Lock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    uint32_t errorCode = 0;
    uint8_t controller = 0;
    if (!GetNodeId(command, controller, errorInfo))
    {
        return Finish(command, false, errorInfo, &errorCode);
    }
    if (GetInput<uint16_t>(command, 0) != 0)
    {
        // The controller passes no raw frames to the networks behind it.
        SetGatewayErrorCode(ErrorCode::kFunctionNotSupported, errorInfo);
        return Finish(command, false, errorInfo, &errorCode);
    }
    switch (command.GetCommandId())
    {
    case kSendCan:
        return RunFrameCommand(command, target, EFrameCommand::SendCan, 1);
    case kRequestCan:
        return RunFrameCommand(command, target, EFrameCommand::RequestCan, 1);
    case kReadCan:
        return RunFrameCommand(command, target, EFrameCommand::ReadCan, 1);
    case kSendLss:
        return RunFrameCommand(command, target, EFrameCommand::SendLss, 1);
    // Translate sends only the five frame ids here, so this is the LSS read.
    default:
        return RunFrameCommand(command, target, EFrameCommand::ReadLss, 1);
    }
}
