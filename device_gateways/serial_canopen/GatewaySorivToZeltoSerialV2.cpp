/*
 * Serves the object commands that the base template dispatches, with object requests that carry no
 * node id and start with a fixed byte. Plain reads and writes go through the base's helpers; the
 * initiated read is handled step by step because its answer may already hold the first data bytes.
 * It leaves the transfer open when more data is due, and the segment methods then check the lock
 * rather than take it. Reads with a non-zero input 3 are refused before anything is sent.
 */
#include "device_gateways/serial_canopen/GatewaySorivToZeltoSerialV2.h"

#include "core/error/ErrorCodes.h"
#include "device_gateways/serial_canopen/SerialGatewayFields.h"
#include "device_gateways/serial_canopen/SerialOpCodes.h"

#include <algorithm>

using namespace SerialGatewayFields;

namespace
{
using namespace SerialOpCode::Drive;

constexpr uint8_t kKeepLock = 1;
// Bit 1 of the write request's flags: more segments follow.
constexpr uint8_t kWriteMoreSegmentsBit = 0x02;
constexpr size_t kCodeSize = CGatewayDCStoSerial::kCodeSize;
// Offset of the length byte that may follow the code and the 4-byte object size; an answer can
// also end right here, with no data.
constexpr size_t kInitiateReadHeader = kCodeSize + 4;

using Field = CGatewayDCStoSerial;

// The leading byte (0x01 for an initiated read, else 0x00), index and subindex.
constexpr CGatewayDCStoSerial::SRequestField kObjectFields[] = {Field::ConstantField(0x00), Field::InputField(0, 2),
                                                                Field::InputField(1, 1)};
constexpr CGatewayDCStoSerial::SRequestField kInitiateReadFields[] = {
    Field::ConstantField(0x01), Field::InputField(0, 2), Field::InputField(1, 1)};
constexpr CGatewayDCStoSerial::SRequestField kInitiateWriteFields[] = {
    Field::ConstantField(0x00), Field::InputField(0, 2), Field::InputField(1, 1), Field::InputField(2, 4)};
}

CGatewaySorivToZeltoSerialV2::CGatewaySorivToZeltoSerialV2()
    : TGatewayObjectCommandsToZeltoSerialV2("CGatewaySorivToZeltoSerialV2", "GatewaySorivToZeltoSerialV2",
                                            ELogging::Quiet)
{
}

std::unique_ptr<CGateway> CGatewaySorivToZeltoSerialV2::Clone() const
{
    return CloneAs<CGatewaySorivToZeltoSerialV2>();
}

// Returns true when the command is refused, the reverse of the usual success flag. It only fills
// errorInfo; the caller still has to store the result and the return values.
bool CGatewaySorivToZeltoSerialV2::RefuseCompleteAccess(const CCommandRoot& command, CErrorInfo& errorInfo) const
{
    if (GetInput<uint32_t>(command, 3) == 0)
    {
        return false;
    }
    SetGatewayError(ErrorCode::kFunctionNotSupported, errorInfo);
    return true;
}

bool CGatewaySorivToZeltoSerialV2::ReadObject(CCommandRoot& command, const STarget& target)
{
    CErrorInfo errorInfo;
    if (!RefuseCompleteAccess(command, errorInfo))
    {
        return ExpeditedReadCommand(command, target, kOpReadObject, BuildRequest(command, kObjectFields));
    }
    // The refused read is not sent to the device, yet the lock is taken so that the error and
    // zeroed return values are stored under it.
    if (!Lock(&command))
    {
        return false;
    }
    const std::array<uint8_t, kExpeditedSize> none{};
    command.SetResult(0, &errorInfo);
    SetReturn(command, 0, uint32_t{0});
    SetReturnBytes(command, 1, none.data(), none.size());
    Unlock(&command);
    return false;
}

// Input 3 is the length to write here, not the flag that ReadObject tests, so RefuseCompleteAccess
// must not be called.
bool CGatewaySorivToZeltoSerialV2::WriteObject(CCommandRoot& command, const STarget& target)
{
    return ExpeditedWriteCommand(command, target, kOpWriteObject, BuildRequest(command, kObjectFields),
                                 GetInputBytes(command, 2), GetInput<uint32_t>(command, 3));
}

bool CGatewaySorivToZeltoSerialV2::InitiateSegmentedRead(CCommandRoot& command, const STarget& target)
{
    if (!Lock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    uint32_t code = 0;
    uint32_t completeSize = 0;
    std::vector<uint8_t> data;
    bool ok = false;
    if (!RefuseCompleteAccess(command, errorInfo))
    {
        std::vector<uint8_t> answer;
        ok = Request(target, kOpInitiateSegmentedRead, BuildRequest(command, kInitiateReadFields), kKeepLock,
                     answer, errorInfo);
        if (ok && answer.size() < kInitiateReadHeader)
        {
            SetBadData(errorInfo);
            ok = false;
        }
        else if (ok && ReadDeviceCode(answer, code, errorInfo))
        {
            completeSize = ReadLe(answer.data() + kCodeSize, 4);
            // When three bytes follow the length byte and it says 10, three are taken. An answer
            // of the header alone leaves data empty and is still valid.
            if (answer.size() > kInitiateReadHeader)
            {
                // The first bytes, at most as many as the answer holds.
                const size_t length =
                    std::min<size_t>(answer[kInitiateReadHeader], answer.size() - kInitiateReadHeader - 1);
                data.assign(answer.begin() + kInitiateReadHeader + 1,
                            answer.begin() + kInitiateReadHeader + 1 + length);
            }
        }
        else
        {
            ok = false;
        }
    }
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, code);
    SetReturn(command, 1, completeSize);
    SetReturn(command, 2, static_cast<uint32_t>(data.size()));
    SetReturnBytes(command, 3, data);
    // The transfer ends at once after a failure or when the first bytes are already the whole
    // object. A size of 4 with 4 bytes ends it; a size of 100 with 8 bytes leaves it open for
    // segment reads.
    if (!ok || completeSize <= data.size())
    {
        EndTransfer(command, target);
    }
    return ok;
}

bool CGatewaySorivToZeltoSerialV2::InitiateSegmentedWrite(CCommandRoot& command, const STarget& target)
{
    return InitiateSizedWriteCommand(command, target, kOpInitiateSegmentedWrite,
                                     BuildRequest(command, kInitiateWriteFields), kDataSizeMax);
}

bool CGatewaySorivToZeltoSerialV2::SegmentRead(CCommandRoot& command, const STarget& target)
{
    if (!CheckLock(&command))
    {
        return false;
    }
    const std::array<uint8_t, 2> request{FlagBit(command, 0, kToggleBit), 0};
    CErrorInfo errorInfo;
    uint32_t code = 0;
    uint8_t answerFlags = 0;
    std::vector<uint8_t> data;
    const bool ok = LengthByteSegmentRead(target, kOpSegmentRead, request, answerFlags, data, code, errorInfo);
    // A failure that read no flags leaves moreSegments at 1.
    const uint32_t more = (answerFlags & kLastSegmentBit) != 0 ? 0 : 1;
    return FinishSizedSegmentRead(command, target, ok, errorInfo, code, more, data);
}

bool CGatewaySorivToZeltoSerialV2::SegmentWrite(CCommandRoot& command, const STarget& target)
{
    if (!CheckLock(&command))
    {
        return false;
    }
    const uint32_t dataSize = GetInput<uint32_t>(command, 2);
    // The write flag says that more segments follow, the opposite sense of the last-segment bit in
    // a read answer, so the two must not be swapped.
    const uint8_t more = FlagBit(command, 1, kWriteMoreSegmentsBit);
    const auto flags = static_cast<uint8_t>(FlagBit(command, 0, kToggleBit) | more);
    CErrorInfo errorInfo;
    uint32_t code = 0;
    uint8_t written = 0;
    uint8_t answerFlags = 0;
    bool ok = false;
    // An oversized segment is refused before the exchange but still passes through
    // FinishSizedSegmentWrite, with written at 0, so the command ends with the error like any
    // other failed write.
    if (dataSize > kDataSizeMax)
    {
        SetBadParameter(errorInfo);
    }
    else
    {
        ok = LengthByteSegmentWrite(target, kOpSegmentWrite, flags, GetInputBytes(command, 3, dataSize), written,
                                    answerFlags, code, errorInfo);
    }
    return FinishSizedSegmentWrite(command, target, ok, errorInfo, code, written, more != 0);
}
