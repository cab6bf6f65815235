#include "device_gateways/serial_canopen/GatewayLumo2ToZeltoSerialV2.h"

#include "device_gateways/serial_canopen/SerialGatewayFields.h"

using namespace SerialGatewayFields;

namespace
{
constexpr uint8_t kOpReadObject = 0x40;
constexpr uint8_t kOpInitiateSegmentedRead = 0x41;
constexpr uint8_t kOpSegmentRead = 0x42;
constexpr uint8_t kOpWriteObject = 0x48;
constexpr uint8_t kOpInitiateSegmentedWrite = 0x49;
constexpr uint8_t kOpSegmentWrite = 0x4A;
constexpr uint8_t kOpSendNMTService = 0x4B;
constexpr uint8_t kOpSendCANFrame = 0x50;
constexpr uint8_t kOpRequestCANFrame = 0x51;
constexpr uint8_t kOpSendLSSFrame = 0x54;
constexpr uint8_t kOpReadLSSFrame = 0x55;
constexpr uint8_t kOpHistGetRange = 0x80;
constexpr uint8_t kOpHistGetRangeResult = 0x81;

constexpr uint8_t kSingle = 0;
constexpr uint8_t kKeepLock = 1;

// The network id: the head of every request but the history ones.
std::vector<uint8_t> NetworkRequest(const CCommandRoot& command)
{
    std::vector<uint8_t> request;
    AppendLe(request, GetInput<uint16_t>(command, 0), 2);
    return request;
}

// Network id, node id, index and subindex.
std::vector<uint8_t> ObjectRequest(const CCommandRoot& command)
{
    std::vector<uint8_t> request = NetworkRequest(command);
    request.push_back(GetInput<uint8_t>(command, 1));
    AppendLe(request, GetInput<uint16_t>(command, 2), 2);
    request.push_back(GetInput<uint8_t>(command, 3));
    return request;
}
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
    switch (command.GetCommandId())
    {
    case kSendNMTService:
        return SendNMTService(command, target);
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
        return InitiateTransferCommand(command, target, kOpInitiateSegmentedWrite, request);
    }
    case kSegmentRead:
        return LengthByteSegmentReadCommand(command, target, kOpSegmentRead);
    case kSegmentWrite:
        return LengthByteSegmentWriteCommand(command, target, kOpSegmentWrite);
    case kAbortSegmentedTransfer:
        return AbortTransfer(command, target);
    case kSendCANFrame:
        return SendCanFrame(command, target, kOpSendCANFrame, NetworkRequest(command), 1);
    case kRequestCANFrame:
    case kReadCANFrame:
        return ReadCanFrame(command, target, kOpRequestCANFrame, NetworkRequest(command), 1);
    case kSendLSSFrame:
        return SendLssFrame(command, target, kOpSendLSSFrame, NetworkRequest(command), 1);
    case kReadLSSFrame:
        return ReadLssFrame(command, target, kOpReadLSSFrame, NetworkRequest(command), 1);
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
    std::array<uint8_t, kExpeditedSize> data{};
    // The request keeps the locks, for the segmented read the device may ask for.
    const bool ok = ExpeditedRead(target, kOpReadObject, ObjectRequest(command), kKeepLock, data, code, errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    SetReturnBytes(command, 1, data.data(), data.size());
    if (code != kSegmentedTransferRequired)
    {
        EndTransfer(command, target);
    }
    return ok;
}

bool CGatewayLumo2ToZeltoSerialV2::InitiateSegmentedRead(CCommandRoot& command, const STarget& target)
{
    if (!Lock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    uint32_t code = 0;
    std::array<uint8_t, kExpeditedSize> objectLength{};
    const bool ok = ExpeditedRead(target, kOpInitiateSegmentedRead, ObjectRequest(command), kKeepLock, objectLength,
                                  code, errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    SetReturn(command, 1, ok ? ReadLe(objectLength.data(), 4) : uint32_t{0});
    if (!ok)
    {
        EndTransfer(command, target);
    }
    return ok;
}

bool CGatewayLumo2ToZeltoSerialV2::SendNMTService(CCommandRoot& command, const STarget& target)
{
    const uint8_t commandSpecifier = GetInput<uint8_t>(command, 2);
    std::vector<uint8_t> request = NetworkRequest(command);
    request.push_back(GetInput<uint8_t>(command, 1));
    request.push_back(commandSpecifier);
    return SendNmt(command, target, kOpSendNMTService, request, commandSpecifier);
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
    if (count > kMaxHistElements)
    {
        // More element ids than one request frame describes.
        SetBadParameter(errorInfo);
    }
    else
    {
        std::vector<uint8_t> request;
        AppendLe(request, count, 2);
        const std::vector<uint8_t> ids = GetInputBytes(command, 1, 2 * size_t{count});
        request.insert(request.end(), ids.begin(), ids.end());
        ok = CodeAndBytesRequest(target, kOpHistGetRange, request, kSingle, 4, size, code, errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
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
    const uint16_t size = GetInput<uint16_t>(command, 1);
    std::vector<uint8_t> request;
    AppendLe(request, GetInput<uint32_t>(command, 0), 4);
    AppendLe(request, size, 2);
    request.push_back(GetInput<uint8_t>(command, 2));
    CErrorInfo errorInfo;
    uint32_t code = 0;
    std::vector<uint8_t> history;
    // A shorter answer than the history asked for fails: it is not history data.
    const bool ok = CodeAndBytesRequest(target, kOpHistGetRangeResult, request, kSingle, size, history, code,
                                        errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    if (ok)
    {
        SetReturnBytes(command, 1, history);
    }
    else
    {
        SetReturnBytes(command, 1, nullptr, 0);
    }
    Unlock(&command);
    return ok;
}
