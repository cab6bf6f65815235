/*
 * Overrides the object-command steps of the base template for a command set with one control byte
 * per segment. The expedited and initiating steps build their request from a field table and pass
 * it to an inherited translator. The segment steps check the transfer's lock, build the control
 * byte, run the exchange and give the outcome to a finishing helper, which is also called when the
 * size was refused.
 */
#include "device_gateways/serial_canopen/GatewayKora3ToZeltoSerialV2.h"

#include "device_gateways/serial_canopen/SerialGatewayFields.h"
#include "device_gateways/serial_canopen/SerialOpCodes.h"

using namespace SerialGatewayFields;

namespace
{
using namespace SerialOpCode::Classic;

using Field = CGatewayDCStoSerial;

// Index, subindex and the zero byte where other families put a node id.
constexpr CGatewayDCStoSerial::SRequestField kObjectFields[] = {Field::InputField(0, 2), Field::InputField(1, 1),
                                                                Field::ConstantField(0)};
// The same four bytes as kObjectFields, followed by the object size from input 2 in four more,
// eight in all.
constexpr CGatewayDCStoSerial::SRequestField kInitiateWriteFields[] = {
    Field::InputField(0, 2), Field::InputField(1, 1), Field::ConstantField(0), Field::InputField(2, 4)};
}

CGatewayKora3ToZeltoSerialV2::CGatewayKora3ToZeltoSerialV2()
    : TGatewayObjectCommandsToZeltoSerialV2("CGatewayKora3ToZeltoSerialV2", "GatewayKora3ToZeltoSerialV2",
                                            ELogging::Quiet)
{
}

std::unique_ptr<CGateway> CGatewayKora3ToZeltoSerialV2::Clone() const
{
    return CloneAs<CGatewayKora3ToZeltoSerialV2>();
}

bool CGatewayKora3ToZeltoSerialV2::ReadObject(CCommandRoot& command, const STarget& target)
{
    return ExpeditedReadCommand(command, target, kOpReadObject, BuildRequest(command, kObjectFields));
}

bool CGatewayKora3ToZeltoSerialV2::WriteObject(CCommandRoot& command, const STarget& target)
{
    return ExpeditedWriteCommand(command, target, kOpWriteObject, BuildRequest(command, kObjectFields), GetInputBytes(command, 2),
                                 GetInput<uint32_t>(command, 3));
}

bool CGatewayKora3ToZeltoSerialV2::InitiateSegmentedRead(CCommandRoot& command, const STarget& target)
{
    // This command set does not announce the object size.
    const bool ok = InitiateTransferCommand(command, target, kOpInitiateSegmentedRead, BuildRequest(command, kObjectFields));
    // Both returns are set after a failure as well as a success. A 0 here means that the size is
    // unknown, not that the object is empty.
    SetReturn(command, 1, uint32_t{0});
    SetReturn(command, 2, uint32_t{0});
    return ok;
}

bool CGatewayKora3ToZeltoSerialV2::InitiateSegmentedWrite(CCommandRoot& command, const STarget& target)
{
    return InitiateSizedWriteCommand(command, target, kOpInitiateSegmentedWrite,
                                     BuildRequest(command, kInitiateWriteFields), kDataSizeMax);
}

bool CGatewayKora3ToZeltoSerialV2::SegmentRead(CCommandRoot& command, const STarget& target)
{
    // Without the lock the step leaves before any result or return value is set on the command.
    if (!CheckLock(&command))
    {
        return false;
    }
    const uint32_t dataSize = GetInput<uint32_t>(command, 1);
    CErrorInfo errorInfo;
    uint32_t code = 0;
    uint8_t answerControl = 0;
    std::vector<uint8_t> data;
    bool ok = false;
    if (dataSize > kDataSizeMax)
    {
        // The control byte counts at most 63 bytes.
        SetBadParameter(errorInfo);
    }
    else
    {
        // A size up to 63 (0x3F) fits in the low six bits, so the OR leaves the toggle flag
        // intact; 64 (0x40) would already set bit 6.
        const auto controlByte = static_cast<uint8_t>(FlagBit(command, 0, kSegmentToggleBit) | dataSize);
        ok = ControlByteSegmentRead(target, kOpSegmentRead, controlByte, answerControl, data, code, errorInfo);
    }
    // Whether more segments follow is taken from the device's answer, not from the request. After
    // a refused size answerControl is still 0, so the flag passed on is 0 and the data are empty.
    return FinishSizedSegmentRead(command, target, ok, errorInfo, code,
                                  (answerControl & kMoreSegmentsBit) != 0 ? 1 : 0, data);
}

bool CGatewayKora3ToZeltoSerialV2::SegmentWrite(CCommandRoot& command, const STarget& target)
{
    if (!CheckLock(&command))
    {
        return false;
    }
    const uint32_t dataSize = GetInput<uint32_t>(command, 2);
    // Taken before the size check because the finishing call needs it on the refused path too.
    const uint8_t more = FlagBit(command, 1, kMoreSegmentsBit);
    CErrorInfo errorInfo;
    uint32_t code = 0;
    uint8_t answerControl = 0;
    bool ok = false;
    if (dataSize > kDataSizeMax)
    {
        // The control byte counts at most 63 bytes: refused rather than sent modulo 64.
        SetBadParameter(errorInfo);
    }
    else
    {
        const auto controlByte = static_cast<uint8_t>(more | FlagBit(command, 0, kSegmentToggleBit) | dataSize);
        ok = ControlByteSegmentWrite(target, kOpSegmentWrite, controlByte, GetInputBytes(command, 3), answerControl,
                                     code, errorInfo);
    }
    // The count written is the one in the device's control byte with the flags masked off, and it
    // is 0 after a refusal. Unlike in SegmentRead, the more-segments flag is the caller's own
    // input.
    return FinishSizedSegmentWrite(command, target, ok, errorInfo, code, answerControl & kSegmentLengthMask, more != 0);
}
