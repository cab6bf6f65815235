#include "device_gateways/serial_canopen/GatewayPraxToZeltoSerialV2.h"

#include "device_gateways/serial_canopen/SerialGatewayFields.h"

using namespace SerialGatewayFields;

namespace
{
constexpr uint8_t kOpReadObject = 0x60;
constexpr uint8_t kOpInitiateSegmentedRead = 0x61;
constexpr uint8_t kOpSegmentRead = 0x62;
constexpr uint8_t kOpWriteObject = 0x68;
constexpr uint8_t kOpInitiateSegmentedWrite = 0x69;
constexpr uint8_t kOpSegmentWrite = 0x6A;

constexpr uint8_t kKeepLock = 1;

// Node id, index and subindex.
std::vector<uint8_t> ObjectRequest(const CCommandRoot& command)
{
    std::vector<uint8_t> request{GetInput<uint8_t>(command, 0)};
    AppendLe(request, GetInput<uint16_t>(command, 1), 2);
    request.push_back(GetInput<uint8_t>(command, 2));
    return request;
}
}

CGatewayPraxToZeltoSerialV2::CGatewayPraxToZeltoSerialV2()
    : CGatewayDCStoZeltoSerialV2("CGatewayPraxToZeltoSerialV2", "GatewayPraxToZeltoSerialV2", ELogging::Quiet)
{
}

std::unique_ptr<CGateway> CGatewayPraxToZeltoSerialV2::Clone() const
{
    return CloneAs<CGatewayPraxToZeltoSerialV2>();
}

bool CGatewayPraxToZeltoSerialV2::Translate(CCommandRoot& command, const STarget& target)
{
    switch (command.GetCommandId())
    {
    case kReadObject:
        return ExpeditedReadCommand(command, target, kOpReadObject, ObjectRequest(command));
    case kWriteObject:
        return ExpeditedWriteCommand(command, target, kOpWriteObject, ObjectRequest(command),
                                     GetInputBytes(command, 3), GetInput<uint32_t>(command, 4));
    case kInitiateSegmentedRead:
        return InitiateSegmentedRead(command, target);
    case kInitiateSegmentedWrite:
    {
        std::vector<uint8_t> request = ObjectRequest(command);
        AppendLe(request, GetInput<uint32_t>(command, 3), 4);
        return InitiateTransferCommand(command, target, kOpInitiateSegmentedWrite, request);
    }
    case kSegmentRead:
        return LengthByteSegmentReadCommand(command, target, kOpSegmentRead);
    case kSegmentWrite:
        return LengthByteSegmentWriteCommand(command, target, kOpSegmentWrite);
    case kAbortSegmentedTransfer:
        return AbortTransfer(command, target);
    default:
        return false;
    }
}

bool CGatewayPraxToZeltoSerialV2::InitiateSegmentedRead(CCommandRoot& command, const STarget& target)
{
    if (!Lock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    uint32_t code = 0;
    std::vector<uint8_t> objectLength;
    const bool ok = CodeAndBytesRequest(target, kOpInitiateSegmentedRead, ObjectRequest(command), kKeepLock, 4,
                                        objectLength, code, errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    SetReturn(command, 1, ok ? ReadLe(objectLength.data(), 4) : uint32_t{0});
    if (!ok)
    {
        EndTransfer(command, target);
    }
    return ok;
}
