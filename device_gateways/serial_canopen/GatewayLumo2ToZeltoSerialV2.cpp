/*
 * Maps each Lumo2 command id to a ZeltoSerialV2 opcode and a request built from the command's
 * inputs by constant field tables. Base-class translators do the exchange for object writes,
 * segments and CAN or LSS frames; the object read and the two history commands are handled here
 * because their locking or checks differ. An object read may leave its locks held for a segmented
 * read that follows, whereas each history command locks and unlocks within its own call. History
 * is read in two steps: the first command returns a size, the second fetches parts by offset and
 * size.
 */
#include "device_gateways/serial_canopen/GatewayLumo2ToZeltoSerialV2.h"

#include "device_gateways/serial_canopen/SerialGatewayFields.h"
#include "device_gateways/serial_canopen/SerialOpCodes.h"

using namespace SerialGatewayFields;

namespace
{
using namespace SerialOpCode::Lumo2;

// For requests that stand alone: the stack keeps no locks afterwards, so a plain Unlock is enough
// to finish.
constexpr uint8_t kSingle = 0;
constexpr uint8_t kKeepLock = 1;

using Field = CGatewayDCStoSerial;

// The network id: the head of every request but the history ones.
constexpr CGatewayDCStoSerial::SRequestField kNetworkFields[] = {Field::InputField(0, 2)};
// Network id, node id, index and subindex.
constexpr CGatewayDCStoSerial::SRequestField kObjectFields[] = {Field::InputField(0, 2), Field::InputField(1, 1),
                                                                Field::InputField(2, 2), Field::InputField(3, 1)};
// The four object fields take 2 + 1 + 2 + 1 = 6 bytes, and the fifth input adds 4, so the request
// is 10 bytes long. The order of the entries is the order on the wire.
constexpr CGatewayDCStoSerial::SRequestField kInitiateWriteFields[] = {
    Field::InputField(0, 2), Field::InputField(1, 1), Field::InputField(2, 2), Field::InputField(3, 1),
    Field::InputField(4, 4)};
// History data offset, size and the done flag.
constexpr CGatewayDCStoSerial::SRequestField kHistResultFields[] = {Field::InputField(0, 4), Field::InputField(1, 2),
                                                                    Field::InputField(2, 1)};
// Network id, node identifier and command specifier.
constexpr CGatewayDCStoSerial::SRequestField kNmtFields[] = {Field::InputField(0, 2), Field::InputField(1, 1),
                                                             Field::InputField(2, 1)};
}

CGatewayLumo2ToZeltoSerialV2::CGatewayLumo2ToZeltoSerialV2()
    : CGatewayDCStoZeltoSerialV2("CGatewayLumo2ToZeltoSerialV2", "GatewayLumo2ToZeltoSerialV2", ELogging::Quiet)
{
}

std::unique_ptr<CGateway> CGatewayLumo2ToZeltoSerialV2::Clone() const
{
    return CloneAs<CGatewayLumo2ToZeltoSerialV2>();
}

bool CGatewayLumo2ToZeltoSerialV2::Translate(CCommandRoot& command, const STarget& target)
{
    // The whole command id is compared, high word included, so ids of another family that share a
    // low word fall through to false.
    switch (command.GetCommandId())
    {
    case kSendNMTService:
        return SendNMTService(command, target);
    case kReadObject:
        return ReadObject(command, target);
    case kWriteObject:
    {
        // The length passed on is that of the input itself; there is no separate length input to
        // disagree with it.
        const std::vector<uint8_t> data = GetInputBytes(command, 4);
        return ExpeditedWriteCommand(command, target, kOpWriteObject, BuildRequest(command, kObjectFields), data, data.size());
    }
    case kInitiateSegmentedRead:
        // The object's size.
        return CodeAndBytesCommand(command, target, kOpInitiateSegmentedRead, BuildRequest(command, kObjectFields),
                                   kKeepLock, {4, EAnswerSize::Exactly, EReturned::Size, 4});
    // Like the segmented read, this opens a transfer that later segment commands continue and
    // AbortTransfer can end early.
    case kInitiateSegmentedWrite:
        return InitiateTransferCommand(command, target, kOpInitiateSegmentedWrite,
                                       BuildRequest(command, kInitiateWriteFields));
    case kSegmentRead:
        return LengthByteSegmentReadCommand(command, target, kOpSegmentRead);
    case kSegmentWrite:
        return LengthByteSegmentWriteCommand(command, target, kOpSegmentWrite);
    case kAbortSegmentedTransfer:
        return AbortTransfer(command, target);
    // Input 0 is the network id and already forms the request's head, so the frame's own inputs
    // start at index 1. The same holds for the CAN and LSS cases below.
    case kSendCANFrame:
        return SendCanFrame(command, target, kOpSendCANFrame, BuildRequest(command, kNetworkFields), 1);
    case kRequestCANFrame:
    case kReadCANFrame:
        return ReadCanFrame(command, target, kOpRequestCANFrame, BuildRequest(command, kNetworkFields), 1);
    case kSendLSSFrame:
        return SendLssFrame(command, target, kOpSendLSSFrame, BuildRequest(command, kNetworkFields), 1);
    case kReadLSSFrame:
        return ReadLssFrame(command, target, kOpReadLSSFrame, BuildRequest(command, kNetworkFields), 1);
    case kOpcsHistGetRange:
        return OpcsHistGetRange(command, target);
    case kOpcsHistGetRangeResult:
        return OpcsHistGetRangeResult(command, target);
    default:
        return false;
    }
}

bool CGatewayLumo2ToZeltoSerialV2::ReadObject(CCommandRoot& command, const STarget& target)
{
    if (!Lock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    uint32_t code = 0;
    std::vector<uint8_t> data;
    // The request keeps the locks, for the segmented read the device may ask for.
    const bool ok = CodeAndBytes(target, kOpReadObject, BuildRequest(command, kObjectFields), kKeepLock,
                                 kExpeditedSize, EAnswerSize::Exactly, data, code, errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    SetReturnBytes(command, 1, data);
    // The transfer stays open only if the device answers that the object needs a segmented read;
    // the caller then has to go on with that read or abort. In all other cases, including an
    // exchange that fails before a code arrives and leaves it at 0, the transfer ends here.
    if (code != kSegmentedTransferRequired)
    {
        EndTransfer(command, target);
    }
    return ok;
}

bool CGatewayLumo2ToZeltoSerialV2::SendNMTService(CCommandRoot& command, const STarget& target)
{
    // Input 2 is both the last byte of the request and the specifier by which SendNmt judges the
    // outcome.
    return SendNmt(command, target, kOpSendNMTService, BuildRequest(command, kNmtFields),
                   GetInput<uint8_t>(command, 2));
}

bool CGatewayLumo2ToZeltoSerialV2::OpcsHistGetRange(CCommandRoot& command, const STarget& target)
{
    if (!Lock(&command))
    {
        return false;
    }
    const uint16_t count = GetInput<uint16_t>(command, 0);
    CErrorInfo errorInfo;
    uint32_t code = 0;
    std::vector<uint8_t> size;
    bool ok = false;
    // Checked before the ids are read or anything is sent; the command then fails with device code
    // 0, as the device was not asked.
    if (count > kMaxHistElements)
    {
        // More element ids than one request frame describes.
        SetBadParameter(errorInfo);
    }
    else
    {
        // Each id takes two bytes after the two-byte count, so 3 ids make a request of 2 + 6 = 8
        // bytes.
        std::vector<uint8_t> request;
        AppendLe(request, count, 2);
        const std::vector<uint8_t> ids = GetInputBytes(command, 1, 2 * size_t{count});
        request.insert(request.end(), ids.begin(), ids.end());
        ok = CodeAndBytesRequest(target, kOpHistGetRange, request, kSingle, 4, size, code, errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    // The size is decoded only after success, when the four bytes are known to be there; a failed
    // request may have left fewer.
    SetReturn(command, 1, ok ? ReadLe(size.data(), 4) : uint32_t{0});
    Unlock(&command);
    return ok;
}

bool CGatewayLumo2ToZeltoSerialV2::OpcsHistGetRangeResult(CCommandRoot& command, const STarget& target)
{
    if (!Lock(&command))
    {
        return false;
    }
    // The same input goes into the request and sets the length the answer must have, so the two
    // cannot differ. The request itself is 4 + 2 + 1 = 7 bytes.
    const uint16_t size = GetInput<uint16_t>(command, 1);
    const std::vector<uint8_t> request = BuildRequest(command, kHistResultFields);
    CErrorInfo errorInfo;
    uint32_t code = 0;
    std::vector<uint8_t> history;
    // A shorter answer than the history asked for fails: it is not history data.
    const bool ok = CodeAndBytesRequest(target, kOpHistGetRangeResult, request, kSingle, size, history, code,
                                        errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    // After a failure the caller gets an empty field, not whatever part of the history arrived, so
    // incomplete data cannot be taken for a result.
    if (ok)
    {
        SetReturnBytes(command, 1, history);
    }
    else
    {
        SetReturnBytes(command, 1, nullptr, 0);
    }
    // The gateway is free again between two parts of the history, so the position is not
    // remembered here: the caller passes the offset and the done flag each time.
    Unlock(&command);
    return ok;
}
