/*
 * Maps each object command to an opcode and a field table, then leaves the exchange, the answer
 * check and the results to the base's shared helpers. A segmented transfer starts with an initiate
 * command that keeps the lock for the segment commands after it. This class holds no state of its
 * own between commands.
 */
#include "device_gateways/serial_canopen/GatewayPraxToZeltoSerialV2.h"

#include "device_gateways/serial_canopen/SerialGatewayFields.h"
#include "device_gateways/serial_canopen/SerialOpCodes.h"

using namespace SerialGatewayFields;

namespace
{
using namespace SerialOpCode::Drive;

constexpr uint8_t kKeepLock = 1;

using Field = CGatewayDCStoSerial;

// Node id, index and subindex.
constexpr CGatewayDCStoSerial::SRequestField kObjectFields[] = {Field::InputField(0, 1), Field::InputField(1, 2),
                                                                Field::InputField(2, 1)};
// The object fields and then input 3 as four bytes: 1 + 2 + 1 + 4 = 8 bytes.
constexpr CGatewayDCStoSerial::SRequestField kInitiateWriteFields[] = {
    Field::InputField(0, 1), Field::InputField(1, 2), Field::InputField(2, 1), Field::InputField(3, 4)};
}

CGatewayPraxToZeltoSerialV2::CGatewayPraxToZeltoSerialV2()
    : CGatewayDCStoZeltoSerialV2("CGatewayPraxToZeltoSerialV2", "GatewayPraxToZeltoSerialV2", ELogging::Quiet)
{
}

std::unique_ptr<CGateway> CGatewayPraxToZeltoSerialV2::Clone() const
{
    return CloneAs<CGatewayPraxToZeltoSerialV2>();
}

// An id outside the cases returns false with nothing sent.
bool CGatewayPraxToZeltoSerialV2::Translate(CCommandRoot& command, const STarget& target)
{
    switch (command.GetCommandId())
    {
    case kReadObject:
        return ExpeditedReadCommand(command, target, kOpReadObject, BuildRequest(command, kObjectFields));
    case kWriteObject:
        // The length to write is input 4 and not the size of the data in input 3, so the helper
        // gets the two separately.
        return ExpeditedWriteCommand(command, target, kOpWriteObject, BuildRequest(command, kObjectFields),
                                     GetInputBytes(command, 3), GetInput<uint32_t>(command, 4));
    case kInitiateSegmentedRead:
        // The object's size; further bytes are not read.
        return CodeAndBytesCommand(command, target, kOpInitiateSegmentedRead, BuildRequest(command, kObjectFields),
                                   kKeepLock, {4, EAnswerSize::AtLeast, EReturned::Size, 4});
    case kInitiateSegmentedWrite:
        return InitiateTransferCommand(command, target, kOpInitiateSegmentedWrite,
                                       BuildRequest(command, kInitiateWriteFields));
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
