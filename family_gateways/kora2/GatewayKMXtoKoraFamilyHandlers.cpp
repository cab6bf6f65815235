// The table machinery and the handlers that the drive tables of the Kora and Kora2 families share.
#include "family_gateways/kora2/GatewayKMXtoKoraFamily.h"

#include "core/od/CiA402Objects.h"
#include "core/platform/DvxClock.h"
#include "family_gateways/ObjectAccessRoad.h"
#include "family_gateways/torv/TorvDriveHandlers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace
{
using G = CGatewayKMXtoTorvFamily;
using H = CTorvDriveHandlers;
using CiA402Object::kControlword;
using CiA402Object::kStatusword;

// ReleaseFunction counts down from this number to 0. It equals the highest bit of the 16-bit
// function registers, so it has to stay one below kFunctionBits.
constexpr uint16_t kHighestFunction = 15;
constexpr uint16_t kErrorHistory = 0x1003;
constexpr uint16_t kDeviceName = 0x1008;
constexpr uint32_t kDeviceNameLength = 256;
// An expedited SDO transfer carries at most four data bytes, so the fallback read in
// ReadDeviceName asks for no more than that.
constexpr uint32_t kExpeditedLength = 4;
constexpr uint16_t kOwnNodeId = 0x2000;
constexpr uint64_t kHighestNodeId = 0xFF;
constexpr uint16_t kSerialNumber = 0x2004;
constexpr uint32_t kSerialNumberLength = 8;
// Controlword commands of CiA 402. 0x0006 sets enable voltage and quick stop, which are bits 1 and
// 2, and leads to ready to switch on.
constexpr uint16_t kShutdown = 0x0006;
// Bits 0 to 3 together: switch on, enable voltage, quick stop and enable operation. Bit 4 is
// clear, which FindHome needs before it starts homing.
constexpr uint16_t kEnableOperation = 0x000F;
// The quick stop bit of the controlword is active low: 0x0002 keeps enable voltage set and leaves
// bit 2 clear to ask for the stop.
constexpr uint16_t kQuickStop = 0x0002;
// Bits 0, 1, 2 and 5: operation enabled.
constexpr uint16_t kOperationEnabledBits = 0x0027;
constexpr uint16_t kCurrentMust = 0x2030;
constexpr uint16_t kHomingMethod = 0x6098;
constexpr uint16_t kSetpointAcknowledge = 0x1000;
// kEnableOperation plus bit 4, the start bit of homing mode: 0x000F | 0x0010 = 0x001F. The drive
// stays enabled while the start bit rises.
constexpr uint16_t kStartHoming = 0x001F;

// Digital inputs and outputs: one function number per channel, one bit per function in the mask,
// polarity and execution-mask registers (inputs 0x2071 subs 2-4; outputs 0x2078 subs 1-3).
constexpr uint16_t kDigitalInputFunction = 0x2070;
constexpr uint16_t kDigitalInputRegisters = 0x2071;
constexpr uint16_t kDigitalOutputRegisters = 0x2078;
constexpr uint16_t kDigitalOutputFunction = 0x2079;
constexpr uint16_t kAnalogInputValue = 0x207C;
constexpr uint16_t kPositionMarker = 0x2074;
constexpr uint8_t kMask = 2;
constexpr uint8_t kInputPolarity = 3;
constexpr uint8_t kExecutionMask = 4;
constexpr uint16_t kPositionMarkerFunction = 3;
// Function 3 gives the bit 1 << 3 = 0x0008, used alike in the mask, polarity and execution-mask
// registers.
constexpr uint16_t kPositionMarkerBit = 1U << kPositionMarkerFunction;
constexpr uint16_t kFunctionBits = 16;
// The order is part of the command's interface: ConfigureFunction pairs the first entry with input
// 2, the second with input 3 and the third with input 4. Reordering the entries would send a flag
// to the wrong register.
constexpr SKora2Object kDigitalInputRegisterList[] = {
    Kora2Bits(kDigitalInputRegisters, kMask, 0, true), Kora2Bits(kDigitalInputRegisters, kInputPolarity, 0, true),
    Kora2Bits(kDigitalInputRegisters, kExecutionMask, 0, true)};
// Paired with inputs 2, 3 and 4 in this order, as for the digital inputs, but here the registers
// start at sub-index 1.
constexpr SKora2Object kDigitalOutputRegisterList[] = {Kora2Bits(kDigitalOutputRegisters, 1, 0, true),
                                                       Kora2Bits(kDigitalOutputRegisters, 2, 0, true),
                                                       Kora2Bits(kDigitalOutputRegisters, 3, 0, true)};

// The position sensor 0x2210: counts sub 1, polarity bits sub 4 (bit 0 incremental encoder, bit 1
// Hall sensors); motor currents of the Ex commands must fit 16 bits.
constexpr uint16_t kPositionSensor = 0x2210;
constexpr uint8_t kSensorCounts = 1;
constexpr uint8_t kSensorPolarity = 4;
constexpr uint16_t kPolarityIncEncoder = 0x1;
constexpr uint16_t kPolarityHallSensor = 0x2;
// An exclusive limit: 0xFFFF passes, 0x10000 is refused. The currents go to 2-byte objects, so a
// larger value would not fit.
constexpr uint64_t kCurrentLimit = 0x10000;
// Transfer takes the inputs in table order, so inputs 0, 1 and 2 go to sub-indices 1, 2 and 5. The
// range check in SetMotorParameterEx relies on the two currents coming first.
constexpr SKora2Object kDcMotorWrites[] = {Kora2Write(0x6410, 1, 2), Kora2Write(0x6410, 2, 2),
                                           Kora2Write(0x6410, 5, 2)};
// The same three writes as for the DC motor, then input 3 as one byte to sub-index 3. Appending it
// keeps the two currents at inputs 0 and 1, where the range check looks for them.
constexpr SKora2Object kEcMotorWrites[] = {Kora2Write(0x6410, 1, 2), Kora2Write(0x6410, 2, 2),
                                           Kora2Write(0x6410, 5, 2), Kora2Write(0x6410, 3, 1)};
// Takes input 0, which is why SetIncEncoderParameter names input 1 as the polarity.
constexpr SKora2Object kIncEncoderWrites[] = {Kora2Write(kPositionSensor, kSensorCounts, 4)};

// Widens a two's complement value of size bytes to 64 bits. Flipping the sign bit and then
// subtracting it borrows through the upper bits only if the sign was set. With size 2, 0xFFFE
// becomes 0x7FFE, and minus 0x8000 that is -2; 0x0005 becomes 0x8005 and then 5 again. The bits
// above size must be zero on entry.
uint64_t SignExtend(uint64_t value, uint32_t size)
{
    // Eight bytes have nothing left to extend. Size 0 or a size above 8 would shift by more than
    // 63 bits, which is undefined.
    if (size == 0 || size >= sizeof(uint64_t))
    {
        return value;
    }
    const uint64_t signBit = uint64_t{1} << (8 * size - 1);
    return (value ^ signBit) - signBit;
}

// The statusword with bit 5 cleared in the states where it carries no meaning.
uint16_t Normalise(uint16_t statusword)
{
    // 0x4F keeps bits 0 to 3 and 6. The four patterns are, in CiA 402 terms, not ready to switch
    // on, fault, fault reaction active and switch on disabled. For example 0x0270 masks to 0x40
    // and becomes 0x0250. Other patterns keep bit 5, since it alone tells operation enabled (0x27)
    // from quick stop active (0x07).
    const uint16_t masked = statusword & 0x4F;
    return masked == 0x00 || masked == 0x08 || masked == 0x0F || masked == 0x40
               ? static_cast<uint16_t>(statusword & ~0x20)
               : statusword;
}

// Takes just the low 16 bits, whatever stands above them, and widens them with their sign: 0xFFFF
// becomes -1 in 64 bits.
uint64_t SignExtend16(uint64_t value)
{
    return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(value)));
}

// The recorder: trigger configuration 0x2011 (bits 0-3 enable trigger types 1, 2, 4, 8), maximum
// and recorded samples 0x2018 and 0x2019, vector start offset 0x201A, data buffer 0x201B.
constexpr uint16_t kRecorderConfiguration = 0x2011;
constexpr uint16_t kMaxNumberOfSamples = 0x2018;
constexpr uint16_t kNbOfRecordedSamples = 0x2019;
constexpr uint16_t kVectorStartOffset = 0x201A;
constexpr uint16_t kDataBuffer = 0x201B;
// The most the data buffer can hold: its sample count is 16 bits, and a sample holds at most four
// channels of at most 8 bytes each.
constexpr uint32_t kRecorderCapacity = 0xFFFF * 4 * 8;

// The trigger types are already single bits, so a valid type is its own mask: type 4 gives 0x0004.
// A combination such as 3, or a type outside the four, gives 0 and so selects no bit.
uint16_t TriggerBit(uint64_t triggerType)
{
    return triggerType == 1 || triggerType == 2 || triggerType == 4 || triggerType == 8
               ? static_cast<uint16_t>(triggerType)
               : 0;
}

// The bytes of a Void input, cut or filled with zeros to length.
std::vector<uint8_t> InputBytes(const CCommandRoot& command, int index, uint32_t length)
{
    // The vector has exactly length bytes whatever the input holds, so callers may hand its data
    // pointer on together with length. The copy is limited to the shorter of the two: a 3-byte
    // input with length 8 leaves five zeros at the end.
    std::vector<uint8_t> bytes(length, 0);
    if (length != 0)
    {
        command.GetParameterData(index, bytes.data(), std::min(length, command.GetParameterLength(index)));
    }
    return bytes;
}
}

bool CGatewayKMXtoKoraFamily::IsFaultState(uint16_t statusword)
{
    // Compares the whole masked pattern, so bits outside 0x4F, such as warning or mode-specific
    // bits, have no influence on the answer.
    return (Normalise(statusword) & 0x4F) == G::kStateFault;
}

bool CGatewayKMXtoKoraFamily::IsDisabledState(uint16_t statusword)
{
    return (Normalise(statusword) & 0x4F) == G::kStateSwitchOnDisabled;
}

bool CGatewayKMXtoKoraFamily::IsEnabledState(uint16_t statusword)
{
    return G::DecodeState(statusword) == G::kStateOperationEnabled;
}

bool CGatewayKMXtoKoraFamily::IsQuickStoppedState(uint16_t statusword)
{
    return G::DecodeState(statusword) == G::kStateQuickStopActive;
}

// Runs a table of object accesses in order. Reads fill the return parameters from 0 upwards, and
// writes without a constant take the command's inputs one after another from firstInput. With the
// table read, constant write, plain write and firstInput 0, the read becomes return 0 and the
// plain write takes input 0. The order of a table is therefore part of its command's interface.
int CGatewayKMXtoKoraFamily::Transfer(std::span<const SKora2Object> objects, int firstInput, CCommandRoot& command,
                                   const SKora2Call& call)
{
    CErrorInfo errorInfo;
    const auto readCount =
        std::count_if(objects.begin(), objects.end(), [](const SKora2Object& object)
                      { return object.access == EKora2Access::Read; });
    // Sized for the reads of the whole table before the first access, so a command that stops
    // early still sets the same number of returns, with 0 for the reads it did not reach.
    std::vector<uint64_t> values(static_cast<size_t>(readCount), 0);
    size_t read = 0;
    int input = firstInput;
    int ok = 1;
    for (const SKora2Object& object : objects)
    {
        // The first failure ends the run and its error is what gets reported. Writes made before
        // it stay in effect on the device, because nothing here undoes them.
        if (!ok)
        {
            break;
        }
        switch (object.access)
        {
        case EKora2Access::Read:
        {
            uint64_t value = 0;
            ok = ReadValue(call.route, call.nodeId, object.index, object.subIndex, object.size, &value, &errorInfo);
            // An optional object that cannot be read counts as 0. The error must be cleared as
            // well, or a later SetResult would report it beside a successful result.
            if (!ok && object.optional)
            {
                errorInfo = CErrorInfo();
                value = 0;
                ok = 1;
            }
            value = object.sign ? SignExtend(value, object.size) : value;
            // A bit of 0 or more picks that single bit as 0 or 1, for example bit 4 of 0x0012
            // gives 1. A negative bit means that the whole value is returned.
            values[read++] = object.bit >= 0 ? (value >> object.bit) & 1U : value;
            break;
        }
        case EKora2Access::Write:
        {
            // A constant comes from the table and does not advance the input counter, so constants
            // can stand between plain writes without shifting the inputs.
            const uint64_t value = object.constant ? object.value : H::Input(command, input++);
            ok = WriteValue(call.route, call.nodeId, object.index, object.subIndex, object.size, value, &errorInfo,
                            object.sign);
            break;
        }
        // Here value is the mask of bits to change and the access kind gives the direction. These
        // entries consume no input.
        case EKora2Access::SetBits:
        case EKora2Access::ClearBits:
            ok = ModifyBitsUInt16(call.route, call.nodeId, object.index, object.subIndex,
                                  static_cast<uint16_t>(object.value), object.access == EKora2Access::SetBits,
                                  &errorInfo);
            break;
        }
    }
    // Result and returns are set on failure too, so the caller gets defined return values either
    // way.
    command.SetResult(ok, &errorInfo);
    for (size_t position = 0; position < values.size(); ++position)
    {
        H::SetReturn(command, static_cast<int>(position), values[position]);
    }
    return ok;
}

// Sets the numeric returns to 0. Returns of length 0 or of more than eight bytes are left alone,
// because SetReturn passes a single 64-bit value and cannot fill a longer buffer.
void CGatewayKMXtoKoraFamily::ClearReturns(CCommandRoot& command)
{
    for (int index = 0; index < command.GetReturnParameterCount(); ++index)
    {
        const uint32_t length = command.GetReturnParameterLength(index);
        if (length != 0 && length <= sizeof(uint64_t))
        {
            H::SetReturn(command, index, 0);
        }
    }
}

// The common end of handlers with numeric returns: it stores the result and error, then sets the
// given values from return 0 upwards. They are set even if ok is 0, so handlers start their values
// at 0. Returns made of raw bytes or text are set by their handlers directly.
int CGatewayKMXtoKoraFamily::Finish(CCommandRoot& command, int ok, const CErrorInfo& errorInfo,
                                 std::initializer_list<uint64_t> returns)
{
    command.SetResult(ok, &errorInfo);
    int index = 0;
    for (const uint64_t value : returns)
    {
        H::SetReturn(command, index++, value);
    }
    return ok;
}

// Frees a channel by giving it the highest function number the device accepts. Starting at 15, it
// stops at the first write that succeeds: a device that refuses 15 to 12 and takes 11 needs five
// writes. If all 16 are refused it returns 0.
int CGatewayKMXtoKoraFamily::ReleaseFunction(const SKora2Call& call, uint16_t index, uint8_t subIndex,
                                          CErrorInfo* errorInfo)
{
    // The counter is signed so that the loop can end after 0; an unsigned one would wrap round and
    // run on.
    for (int function = kHighestFunction; function >= 0; --function)
    {
        if (WriteObjectUInt16(call.route, call.nodeId, index, subIndex, static_cast<uint16_t>(function), errorInfo))
        {
            return 1;
        }
    }
    return 0;
}

// Input 0 is the channel and serves as the sub-index. The mask bit is cleared only once the
// channel has been released; if the release fails, the mask register is not touched.
int CGatewayKMXtoKoraFamily::DeactivateFunction(CCommandRoot& command, const SKora2Call& call, uint16_t functionObject,
                                             uint16_t maskObject, uint8_t maskSubIndex, uint16_t bit)
{
    CErrorInfo errorInfo;
    const int ok =
        ReleaseFunction(call, functionObject, static_cast<uint8_t>(H::Input(command, 0)),
                        &errorInfo) &&
        ModifyBitsUInt16(call.route, call.nodeId, maskObject, maskSubIndex, bit, false, &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CGatewayKMXtoKoraFamily::GetObject(CCommandRoot& command, const SKora2Call& call)
{
    return CObjectAccessRoad::GetObject(*this, command,
                                        CObjectAccessRoad::ReadObjectOf(*this, call.route, call.nodeId));
}

int CGatewayKMXtoKoraFamily::Store(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    const int ok = StoreParameters(call.route, call.nodeId, &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CGatewayKMXtoKoraFamily::RequestCANFrame(CCommandRoot& command, const SKora2Call& call)
{
    const auto cobId = static_cast<uint16_t>(H::Input(command, 0));
    const auto length = static_cast<uint16_t>(H::Input(command, 1));
    CErrorInfo errorInfo;
    // Filled with zeros so that the full length can be returned even if the request fails. The
    // 16-bit length limits the buffer to 65535 bytes.
    std::vector<uint8_t> data(length, 0);
    const int ok = DcsRequestCANFrame(call.route, cobId, length, data.data(), &errorInfo);
    command.SetResult(ok, &errorInfo);
    // Raw bytes do not fit the 64-bit values that Finish takes, so the result and the return are
    // set separately.
    command.SetReturnParameterData(0, data.data(), length);
    return ok;
}

int CGatewayKMXtoKoraFamily::SendCANFrame(CCommandRoot& command, const SKora2Call& call)
{
    const auto cobId = static_cast<uint16_t>(H::Input(command, 0));
    const auto length = static_cast<uint16_t>(H::Input(command, 1));
    // InputBytes pads or cuts the data to the length given in input 1, so the frame never reads
    // past a shorter input.
    const std::vector<uint8_t> data = InputBytes(command, 2, length);
    CErrorInfo errorInfo;
    const int ok = DcsSendCANFrame(call.route, cobId, length, data.data(), &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CGatewayKMXtoKoraFamily::ReadCANFrame(CCommandRoot& command, const SKora2Call& call)
{
    const auto cobId = static_cast<uint16_t>(H::Input(command, 0));
    const auto length = static_cast<uint16_t>(H::Input(command, 1));
    const auto timeout = static_cast<uint32_t>(H::Input(command, 2));
    CErrorInfo errorInfo;
    // The buffer must hold length bytes before the call, as the driver layer gets a bare pointer
    // and the length.
    std::vector<uint8_t> data(length, 0);
    const int ok = DcsReadCANFrame(call.route, cobId, length, data.data(), timeout, &errorInfo);
    command.SetResult(ok, &errorInfo);
    command.SetReturnParameterData(0, data.data(), length);
    return ok;
}

int CGatewayKMXtoKoraFamily::SendNMTService(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    // Both values come from the inputs, cut to 16 bits; the node id of the call is not used here.
    const int ok = DcsSendNMTService(call.route, static_cast<uint16_t>(H::Input(command, 0)),
                                     static_cast<uint16_t>(H::Input(command, 1)), &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CGatewayKMXtoKoraFamily::GetSerialNumber(CCommandRoot& command, const SKora2Call& call)
{
    std::array<uint8_t, kSerialNumberLength> bytes{};
    uint32_t bytesRead = 0;
    CErrorInfo errorInfo;
    int ok = ReadObject(call.route, call.nodeId, kSerialNumber, 0, bytes.data(), kSerialNumberLength, &bytesRead,
                        &errorInfo);
    // A shorter answer would leave zeros in the upper bytes and pass for a valid but different
    // serial number, so it is turned into an error.
    if (ok && bytesRead != kSerialNumberLength)
    {
        SetGatewayError(ErrorCode::kInternal, &errorInfo);
        ok = 0;
    }
    uint64_t serialNumber = 0;
    for (uint32_t position = 0; ok && position < kSerialNumberLength; ++position)
    {
        // The lowest byte comes first. Shifting makes the outcome independent of the host's byte
        // order: bytes 01 02 followed by zeros give 0x0201. The ok in the loop condition keeps the
        // number at 0 after a failure.
        serialNumber |= static_cast<uint64_t>(bytes[position]) << (8 * position);
    }
    return Finish(command, ok, errorInfo, {serialNumber});
}

// Reads the statusword once and lets the predicate judge it; the four state queries differ just in
// the predicate they pass. Return 0 is 1 or 0, and 0 also stands for a failed read, so the caller
// has to check the result before trusting a "no".
int CGatewayKMXtoKoraFamily::AnswerState(CCommandRoot& command, const SKora2Call& call,
                                      bool (*predicate)(uint16_t statusword))
{
    CErrorInfo errorInfo;
    uint64_t statusword = 0;
    const int ok = ReadValue(call.route, call.nodeId, kStatusword, 0, 2, &statusword, &errorInfo);
    return Finish(command, ok, errorInfo, {ok && predicate(static_cast<uint16_t>(statusword)) ? 1U : 0U});
}

int CGatewayKMXtoKoraFamily::GetFaultState(CCommandRoot& command, const SKora2Call& call)
{
    return AnswerState(command, call, IsFaultState);
}

int CGatewayKMXtoKoraFamily::GetDisableState(CCommandRoot& command, const SKora2Call& call)
{
    return AnswerState(command, call, IsDisabledState);
}

int CGatewayKMXtoKoraFamily::GetEnableState(CCommandRoot& command, const SKora2Call& call)
{
    return AnswerState(command, call, IsEnabledState);
}

int CGatewayKMXtoKoraFamily::GetQuickStopState(CCommandRoot& command, const SKora2Call& call)
{
    return AnswerState(command, call, IsQuickStoppedState);
}

// Brings the drive to operation enabled from whatever state it reports, through the transitions
// that state still needs. Each controlword is followed by a wait for the state it leads to,
// because the next command is valid only from there.
int CGatewayKMXtoKoraFamily::SetEnableState(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    uint8_t state = 0;
    int ok = ReadDeviceState(call.route, call.nodeId, &state, &errorInfo);
    if (ok)
    {
        switch (state)
        {
        // From switch on disabled the drive must first reach ready to switch on. The case then
        // falls through to the enabling step that the other states share.
        case G::kStateSwitchOnDisabled:
            ok = WriteObjectUInt16(call.route, call.nodeId, kControlword, 0, kShutdown, &errorInfo) &&
                 WaitForDeviceState(call.route, call.nodeId, G::kStateReadyToSwitchOn, &errorInfo);
            [[fallthrough]];
        case G::kStateQuickStopActive:
        case G::kStateReadyToSwitchOn:
        case G::kStateSwitchedOn:
            // The leading ok matters because of the fall-through: if the shutdown step failed,
            // enable operation must not be sent.
            ok = ok && WriteObjectUInt16(call.route, call.nodeId, kControlword, 0, kEnableOperation, &errorInfo) &&
                 WaitForDeviceState(call.route, call.nodeId, G::kStateOperationEnabled, &errorInfo);
            break;
        // Already enabled: the command succeeds without writing a controlword.
        case G::kStateOperationEnabled:
            break;
        // In other states, such as a fault, the command fails and writes nothing. The fault has to
        // be reset by a command of its own.
        default:
            ok = 0;
            break;
        }
    }
    return Finish(command, ok, errorInfo);
}

int CGatewayKMXtoKoraFamily::SetQuickStopState(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    uint64_t statusword = 0;
    int ok = ReadValue(call.route, call.nodeId, kStatusword, 0, 2, &statusword, &errorInfo);
    // Only an enabled drive gets the quick stop; in other states the command succeeds without a
    // write. 0x0637 & 0x27 is 0x27, so the stop is sent, while 0x0617, quick stop active, gives
    // 0x07. Normalise matters here: fault reaction active with bit 5 set, 0x2F, would pass the
    // test too, but with that bit cleared it gives 0x07.
    if (ok && (Normalise(static_cast<uint16_t>(statusword)) & kOperationEnabledBits) == kOperationEnabledBits)
    {
        ok = WriteObjectUInt16(call.route, call.nodeId, kControlword, 0, kQuickStop, &errorInfo);
    }
    return Finish(command, ok, errorInfo);
}

int CGatewayKMXtoKoraFamily::GetDeviceErrorCode(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    uint64_t code = 0;
    // Input 0 is used directly as the sub-index of the error history. In CiA 301 the entries start
    // at 1 with the newest error, and sub-index 0 holds their number.
    const int ok = ReadValue(call.route, call.nodeId, kErrorHistory, static_cast<uint8_t>(H::Input(command, 0)), 4,
                             &code, &errorInfo);
    return Finish(command, ok, errorInfo, {code});
}

int CGatewayKMXtoKoraFamily::ReadDeviceName(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    // The name comes segmented first; a device that refuses that gets the expedited read.
    std::array<char, kDeviceNameLength + 1> buffer{};
    uint32_t bytesRead = 0;
    // The buffer has one byte more than is asked for, so a name of the full 256 bytes still ends
    // in a zero. A reported length above 256 is treated like a failed read.
    int ok = ReadObject(call.route, call.nodeId, kDeviceName, 0, buffer.data(), kDeviceNameLength, &bytesRead,
                        &errorInfo) &&
             bytesRead <= kDeviceNameLength;
    if (!ok)
    {
        // Removes what a broken-off segmented read may have left, which would otherwise follow the
        // four bytes of the fallback and look like part of the name.
        buffer.fill(0);
        ok = ReadObject(call.route, call.nodeId, kDeviceName, 0, buffer.data(), kExpeditedLength, &bytesRead,
                        &errorInfo);
    }
    CStdStr name;
    if (ok)
    {
        // The name ends at the first zero or at the end of the buffer, so padding zeros sent by
        // the device do not become part of it.
        name.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    }
    command.SetResult(ok, &errorInfo);
    // After a failure the name is empty and is returned with length 0.
    command.SetReturnParameterData(0, name.data(), static_cast<uint32_t>(name.size()));
    return ok;
}

int CGatewayKMXtoKoraFamily::WriteNodeId(CCommandRoot& command, const SKora2Call& call)
{
    const uint64_t nodeId = H::Input(command, 0);
    CErrorInfo errorInfo;
    // A node id the 1-byte object cannot hold would be cut to another node.
    if (nodeId > kHighestNodeId)
    {
        // For example 257 (0x101) would arrive in the one-byte object as 1.
        SetGatewayError(kKora2ValueRangeError, &errorInfo);
        return Finish(command, 0, errorInfo);
    }
    // A route without a manager cannot reach a device. The range check comes first, so a bad value
    // is reported as such even on that route.
    if (call.route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, &errorInfo);
        return Finish(command, 0, errorInfo);
    }
    // The write is addressed to the present node id of the call; the new one is just the data.
    const int ok = WriteValue(call.route, call.nodeId, kOwnNodeId, 0, 1, nodeId, &errorInfo);
    return Finish(command, ok, errorInfo);
}

// Assigns a function to a channel and then sets or clears that function's bit in each listed
// register. Input 0 is the channel, input 1 the function, and from input 2 on there is one flag
// per register in list order.
int CGatewayKMXtoKoraFamily::ConfigureFunction(CCommandRoot& command, const SKora2Call& call,
                                            uint16_t configurationObject, std::span<const SKora2Object> registers)
{
    const auto channel = static_cast<uint8_t>(H::Input(command, 0));
    const auto function = static_cast<uint16_t>(H::Input(command, 1));
    // A function number of 16 or more has no bit in the 16-bit registers.
    const auto bit = static_cast<uint16_t>(function < kFunctionBits ? 1U << function : 0);
    CErrorInfo errorInfo;
    // The assignment goes first. If the device refuses the function for this channel, the
    // registers keep their bits.
    int ok = WriteObjectUInt16(call.route, call.nodeId, configurationObject, channel, function, &errorInfo);
    int input = 2;
    for (const SKora2Object& object : registers)
    {
        // After a failure the remaining registers are skipped, but those already changed stay
        // changed.
        ok = ok && ModifyBitsUInt16(call.route, call.nodeId, object.index, object.subIndex, bit,
                                    H::Input(command, input++) != 0, &errorInfo);
    }
    return Finish(command, ok, errorInfo);
}

int CGatewayKMXtoKoraFamily::DigitalInputConfiguration(CCommandRoot& command, const SKora2Call& call)
{
    return ConfigureFunction(command, call, kDigitalInputFunction, kDigitalInputRegisterList);
}

int CGatewayKMXtoKoraFamily::DigitalOutputConfiguration(CCommandRoot& command, const SKora2Call& call)
{
    return ConfigureFunction(command, call, kDigitalOutputFunction, kDigitalOutputRegisterList);
}

int CGatewayKMXtoKoraFamily::GetAnalogInput(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    uint64_t value = 0;
    const int ok = ReadValue(call.route, call.nodeId, kAnalogInputValue, static_cast<uint8_t>(H::Input(command, 0)),
                             2, &value, &errorInfo);
    return Finish(command, ok, errorInfo, {value});
}

// Reads the same object as GetAnalogInput but treats the 16 bits as signed: 0xFF9C is returned as
// -100.
int CGatewayKMXtoKoraFamily::GetAnalogInputVoltage(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    uint64_t value = 0;
    const int ok = ReadValue(call.route, call.nodeId, kAnalogInputValue, static_cast<uint8_t>(H::Input(command, 0)),
                             2, &value, &errorInfo);
    return Finish(command, ok, errorInfo, {SignExtend16(value)});
}

// Input 0 is the digital input, input 1 the polarity. The steps form a chain that stops at the
// first failure. The execution bit comes last, when the function, its mask bit and its polarity
// are already in place.
int CGatewayKMXtoKoraFamily::ActivatePositionMarker(CCommandRoot& command, const SKora2Call& call)
{
    const auto input = static_cast<uint8_t>(H::Input(command, 0));
    const bool polarity = H::Input(command, 1) != 0;
    CErrorInfo errorInfo;
    const int ok =
        WriteObjectUInt16(call.route, call.nodeId, kDigitalInputFunction, input, kPositionMarkerFunction,
                          &errorInfo) &&
        ModifyBitsUInt16(call.route, call.nodeId, kDigitalInputRegisters, kMask, kPositionMarkerBit, true,
                         &errorInfo) &&
        ModifyBitsUInt16(call.route, call.nodeId, kDigitalInputRegisters, kInputPolarity, kPositionMarkerBit, polarity,
                         &errorInfo) &&
        ModifyBitsUInt16(call.route, call.nodeId, kDigitalInputRegisters, kExecutionMask, kPositionMarkerBit, true,
                         &errorInfo);
    return Finish(command, ok, errorInfo);
}

// Releases the input and clears the mask bit of the position marker. Its polarity and execution
// bits stay as they are; ActivatePositionMarker sets both anew.
int CGatewayKMXtoKoraFamily::DeactivatePositionMarker(CCommandRoot& command, const SKora2Call& call)
{
    return DeactivateFunction(command, call, kDigitalInputFunction, kDigitalInputRegisters, kMask,
                              kPositionMarkerBit);
}

int CGatewayKMXtoKoraFamily::ReadPositionMarkerCapturedPosition(CCommandRoot& command, const SKora2Call& call)
{
    const auto counterIndex = static_cast<uint16_t>(H::Input(command, 0));
    // The captured positions are not contiguous in the object: counter 0 is at sub-index 1,
    // counter 1 at 5 and counter 2 at 6.
    const auto subIndex = static_cast<uint8_t>(counterIndex == 0 ? 1 : counterIndex + 4);
    CErrorInfo errorInfo;
    uint64_t position = 0;
    const int ok = ReadValue(call.route, call.nodeId, kPositionMarker, subIndex, 4, &position, &errorInfo);
    return Finish(command, ok, errorInfo, {position});
}

int CGatewayKMXtoKoraFamily::SetMotorParameterEx(CCommandRoot& command, const SKora2Call& call, bool polePairs)
{
    CErrorInfo errorInfo;
    // Both currents are checked before the first write, so a refused command leaves the motor data
    // unchanged.
    if (H::Input(command, 0) >= kCurrentLimit || H::Input(command, 1) >= kCurrentLimit)
    {
        SetGatewayError(kKora2ValueRangeError, &errorInfo);
        return Finish(command, 0, errorInfo);
    }
    if (call.route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, &errorInfo);
        return Finish(command, 0, errorInfo);
    }
    // The two tables differ in the pole pair entry at the end. From here Transfer sets the result
    // itself, so Finish is not called again.
    return polePairs ? Transfer(kEcMotorWrites, 0, command, call) : Transfer(kDcMotorWrites, 0, command, call);
}

int CGatewayKMXtoKoraFamily::SetDcMotorParameterEx(CCommandRoot& command, const SKora2Call& call)
{
    return SetMotorParameterEx(command, call, false);
}

int CGatewayKMXtoKoraFamily::SetEcMotorParameterEx(CCommandRoot& command, const SKora2Call& call)
{
    return SetMotorParameterEx(command, call, true);
}

// Writes the listed objects from inputs 0 upwards and then the polarity bit from polarityInput,
// which must be the index after the inputs the list consumes. For the encoder that is 1, after the
// counts; for the Hall sensors the list is empty and it is 0.
int CGatewayKMXtoKoraFamily::SetPolarity(CCommandRoot& command, const SKora2Call& call,
                                      std::span<const SKora2Object> writes, uint16_t bit, int polarityInput)
{
    CErrorInfo errorInfo;
    int ok = 1;
    int input = 0;
    for (const SKora2Object& object : writes)
    {
        ok = ok && WriteValue(call.route, call.nodeId, object.index, object.subIndex, object.size,
                              H::Input(command, input++), &errorInfo);
    }
    // Both sensors keep their polarity in the same sub-index, so just the bit of the sensor
    // concerned is modified. A plain write would overwrite the setting of the other one.
    ok = ok && ModifyBitsUInt16(call.route, call.nodeId, kPositionSensor, kSensorPolarity, bit,
                                H::Input(command, polarityInput) != 0, &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CGatewayKMXtoKoraFamily::SetIncEncoderParameter(CCommandRoot& command, const SKora2Call& call)
{
    return SetPolarity(command, call, kIncEncoderWrites, kPolarityIncEncoder, 1);
}

int CGatewayKMXtoKoraFamily::SetHallSensorParameter(CCommandRoot& command, const SKora2Call& call)
{
    return SetPolarity(command, call, {}, kPolarityHallSensor, 0);
}

int CGatewayKMXtoKoraFamily::SetCurrentMustEx(CCommandRoot& command, const SKora2Call& call)
{
    // The input is a signed 32-bit value carried in an unsigned one. Going through uint32_t
    // restores the sign: 0xFFFFFF9C becomes -100.
    const auto value = static_cast<int32_t>(static_cast<uint32_t>(H::Input(command, 0)));
    CErrorInfo errorInfo;
    // The object has 16 bits. -100 passes and is written as 0xFF9C; 40000 is above 32767 and is
    // refused, since cut to 16 bits it would turn into a negative current.
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
    {
        SetGatewayError(kKora2ValueRangeError, &errorInfo);
        return Finish(command, 0, errorInfo);
    }
    if (call.route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, &errorInfo);
        return Finish(command, 0, errorInfo);
    }
    // The last argument marks the value as signed, as Transfer does with the sign flag of its
    // table entries.
    const int ok = WriteValue(call.route, call.nodeId, kCurrentMust, 0, 2, static_cast<uint16_t>(value), &errorInfo, true);
    return Finish(command, ok, errorInfo);
}

int CGatewayKMXtoKoraFamily::FindHome(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    // The homing method is a signed byte, as CiA 402 uses negative numbers for
    // manufacturer-specific methods. It is written before the start. Enable operation then puts
    // bit 4 to 0, so that the later 0x001F makes a rising edge.
    int ok = WriteValue(call.route, call.nodeId, kHomingMethod, 0, 1, H::Input(command, 0), &errorInfo, true) &&
             WriteObjectUInt16(call.route, call.nodeId, kControlword, 0, kEnableOperation, &errorInfo);
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    ok = ok && call.route.dcsManager->GetProtocolStackSettings(call.route.dcsHandle, &baudrate, &timeout, nullptr);
    // The controlword's new-set-point bit must be seen clear before the rising edge that starts
    // homing; the wait ends after the protocol-stack time-out at the latest.
    const uint32_t start = CDvxClock::GetTickCount();
    // Starts as true so that the controlword is read at least once before the loop can end on a
    // clear bit.
    bool newSetpoint = true;
    while (ok && newSetpoint && CDvxClock::TicksSince(start) < timeout)
    {
        uint64_t controlword = 0;
        ok = ReadValue(call.route, call.nodeId, kControlword, 0, 2, &controlword, &errorInfo);
        newSetpoint = (controlword & kSetpointAcknowledge) != 0;
    }
    // Differs from the earlier 0x000F just in bit 4. The command returns once this is written and
    // does not wait for homing to finish.
    ok = ok && WriteObjectUInt16(call.route, call.nodeId, kControlword, 0, kStartHoming, &errorInfo);
    return Finish(command, ok, errorInfo);
}

// Sets the bit of one trigger type and names no others, so several types can be enabled by calling
// this once for each.
int CGatewayKMXtoKoraFamily::EnableTrigger(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    const int ok = ModifyBitsUInt16(call.route, call.nodeId, kRecorderConfiguration, 0,
                                    TriggerBit(H::Input(command, 0)), true, &errorInfo);
    return Finish(command, ok, errorInfo);
}

// Returns the recorded data together with what is needed to interpret it: bytes read, start
// offset, maximum and recorded samples, in this order as returns 0 to 4. Input 0 is the number of
// bytes to ask for.
int CGatewayKMXtoKoraFamily::ReadDataBuffer(CCommandRoot& command, const SKora2Call& call)
{
    const auto size = static_cast<uint32_t>(H::Input(command, 0));
    CErrorInfo errorInfo;
    std::vector<uint8_t> buffer;
    uint32_t bytesRead = 0;
    uint64_t startOffset = 0;
    uint64_t maxSamples = 0;
    uint64_t recordedSamples = 0;
    int ok = 0;
    // The result never holds more than the recorder does: a larger size would only ask for a
    // buffer of zeros (up to 4 GiB), so it is refused before anything is allocated or read.
    if (size > kRecorderCapacity)
    {
        // ok is still 0 here. The limit works out at 65535 * 32 = 2097120 bytes; a size of exactly
        // that is accepted.
        SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
    }
    else
    {
        // Turns a failed allocation into an error result, so that the exception does not leave the
        // handler and the returns below are still set.
        try
        {
            buffer.assign(size, 0);
            // The reads stop at the first failure, and the values not reached stay 0.
            ok = ReadObject(call.route, call.nodeId, kDataBuffer, 0, buffer.data(), size, &bytesRead, &errorInfo) &&
                 ReadValue(call.route, call.nodeId, kVectorStartOffset, 0, 2, &startOffset, &errorInfo) &&
                 ReadValue(call.route, call.nodeId, kMaxNumberOfSamples, 0, 2, &maxSamples, &errorInfo) &&
                 ReadValue(call.route, call.nodeId, kNbOfRecordedSamples, 0, 2, &recordedSamples, &errorInfo);
        }
        catch (const std::bad_alloc&)
        {
            SetGatewayError(ErrorCode::kInternal, &errorInfo);
        }
    }
    command.SetResult(ok, &errorInfo);
    // The data has the requested size even if the device sent less; the rest is zeros, and
    // bytesRead in return 1 tells where the device's data ends. After a refused size the buffer is
    // empty and its length 0.
    command.SetReturnParameterData(0, buffer.data(), static_cast<uint32_t>(buffer.size()));
    H::SetReturn(command, 1, bytesRead);
    H::SetReturn(command, 2, startOffset);
    H::SetReturn(command, 3, maxSamples);
    H::SetReturn(command, 4, recordedSamples);
    return ok;
}

int CGatewayKMXtoKoraFamily::ResetDeviceHandler(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    const int ok = ResetDevice(call.route, call.nodeId, H::Input(command, 0) != 0, &errorInfo);
    return Finish(command, ok, errorInfo);
}

// The same reset as ResetDeviceHandler, but this command carries the flag in input 1 instead of
// input 0.
int CGatewayKMXtoKoraFamily::ScanningResetDevice(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    const int ok = ResetDevice(call.route, call.nodeId, H::Input(command, 1) != 0, &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CGatewayKMXtoKoraFamily::WaitForRebootHandler(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    const int ok = WaitForReboot(call.route, call.nodeId, &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CGatewayKMXtoKoraFamily::ReadTransferRateHandler(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    // Starts at 0 because Finish passes it on even if the read fails.
    uint32_t bitRate = 0;
    const int ok = ReadTransferRate(call.route, call.nodeId, &bitRate, &errorInfo);
    return Finish(command, ok, errorInfo, {bitRate});
}

int CGatewayKMXtoKoraFamily::WriteTransferRateHandler(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    const int ok = WriteTransferRate(call.route, call.nodeId, static_cast<uint32_t>(H::Input(command, 0)), &errorInfo);
    return Finish(command, ok, errorInfo);
}
