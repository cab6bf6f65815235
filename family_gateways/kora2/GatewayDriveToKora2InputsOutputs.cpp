// The input, output and position-marker handlers of the Kora2 drive table. The function-bit
// registers hold one bit per function number and are changed by read-modify-write.
#include "family_gateways/kora2/GatewayDriveToKora2.h"

#include "family_gateways/torv/TorvDriveHandlers.h"

#include <limits>

namespace
{
using H = CTorvDriveHandlers;

constexpr uint16_t kAnalogInputFunction = 0x207B;
constexpr uint16_t kAnalogInputValue = 0x207C;
constexpr uint16_t kAnalogInputExecutionMask = 0x207D;
constexpr uint16_t kAnalogOutputValue = 0x207E;
// Functions 8 to 15 have no entry in kFunctionStateObjects; GetAnalogInputState finds them by
// searching for the input they are assigned to.
constexpr uint16_t kFirstGenericFunction = 8;
constexpr uint16_t kLastGenericFunction = 15;

// The registers changed by a configuration command, each by the next Boolean input.
constexpr SKora2Object kAnalogInputRegisterList[] = {Kora2Bits(kAnalogInputExecutionMask, 0, 0, true)};

// Where the value of analog-input functions 0, 1 and 2 is read: 0x2301-0x2303 sub 4.
struct SStateObject
{
    uint16_t index;
    // Bytes to read. A size of 2 also tells GetAnalogInputState to sign-extend the value; a 4-byte
    // value is passed on as read.
    uint8_t size;
};
// The position in this array is the function number, so the order of the entries matters: function
// 1 reads 0x2302 as 4 bytes.
constexpr SStateObject kFunctionStateObjects[] = {{0x2301, 2}, {0x2302, 4}, {0x2303, 4}};

// ReadValue fills the upper bits with zeros, which would turn a negative 16-bit value positive.
// 0xFF38 (-200) becomes 0xFFFFFFFFFFFFFF38 here, so it is still -200 when taken as a wider signed
// number.
uint64_t SignExtend16(uint64_t value)
{
    return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(value)));
}
}

int CGatewayDriveToKora2::AnalogInputConfiguration(CCommandRoot& command, const SKora2Call& call)
{
    return ConfigureFunction(command, call, kAnalogInputFunction, kAnalogInputRegisterList);
}

// Functions 0 to 2 are read straight from their state object. Functions 8 to 15 are looked up in
// the function registers of inputs 1 and 2, and the value comes from the input that holds the
// function. With 9 requested and sub 2 of 0x207B holding 9, the result is 0x207C sub 2.
int CGatewayDriveToKora2::GetAnalogInputState(CCommandRoot& command, const SKora2Call& call)
{
    const auto configuration = static_cast<uint16_t>(H::Input(command, 0));
    CErrorInfo errorInfo;
    uint64_t value = 0;
    int ok = 0;
    if (configuration < std::size(kFunctionStateObjects))
    {
        const SStateObject& object = kFunctionStateObjects[configuration];
        ok = ReadValue(call.route, call.nodeId, object.index, 4, object.size, &value, &errorInfo);
        value = ok && object.size == 2 ? SignExtend16(value) : value;
    }
    else if (configuration >= kFirstGenericFunction && configuration <= kLastGenericFunction)
    {
        // Stays true while the register reads succeed. It keeps a failed read apart from a
        // function that no input has, so that the read's own error is not replaced below.
        bool searched = true;
        bool found = false;
        for (uint8_t input = 1; searched && !found && input <= 2; ++input)
        {
            uint64_t function = 0;
            searched = ReadValue(call.route, call.nodeId, kAnalogInputFunction, input, 2, &function, &errorInfo) != 0;
            if (searched && function == configuration)
            {
                found = true;
                ok = ReadValue(call.route, call.nodeId, kAnalogInputValue, input, 2, &value, &errorInfo);
                value = ok ? SignExtend16(value) : 0;
            }
        }
        if (searched && !found)
        {
            SetGatewayError(ErrorCode::kConfigurationNotSupported, &errorInfo);
        }
    }
    else
    {
        SetGatewayError(ErrorCode::kConfigurationNotSupported, &errorInfo);
    }
    return Finish(command, ok, errorInfo, {ok ? value : 0});
}

int CGatewayDriveToKora2::SetAnalogOutput(CCommandRoot& command, const SKora2Call& call)
{
    // Outputs are numbered from 1 in the command and from 0 in the object: output 2 goes to
    // sub-index 1.
    const auto subIndex = static_cast<uint8_t>(H::Input(command, 0) - 1);
    CErrorInfo errorInfo;
    const int ok = WriteObjectUInt16(call.route, call.nodeId, kAnalogOutputValue, subIndex,
                                     static_cast<uint16_t>(H::Input(command, 1)), &errorInfo);
    return Finish(command, ok, errorInfo);
}

// Takes the voltage as a signed 32-bit input and refuses what does not fit the object before
// anything is sent.
int CGatewayDriveToKora2::SetAnalogOutputVoltage(CCommandRoot& command, const SKora2Call& call)
{
    const auto subIndex = static_cast<uint8_t>(H::Input(command, 0) - 1);
    // The low 32 bits are reinterpreted as signed before the range check, so 0xFFFFFC18 is
    // compared as -1000 and passes.
    const auto voltage = static_cast<int32_t>(static_cast<uint32_t>(H::Input(command, 1)));
    CErrorInfo errorInfo;
    // A voltage the 16-bit object cannot hold would be cut to another voltage.
    if (voltage < std::numeric_limits<int16_t>::min() || voltage > std::numeric_limits<int16_t>::max())
    {
        SetGatewayError(kKora2ValueRangeError, &errorInfo);
        return Finish(command, 0, errorInfo);
    }
    const int ok = WriteObjectUInt16(call.route, call.nodeId, kAnalogOutputValue, subIndex,
                                     static_cast<uint16_t>(voltage), &errorInfo);
    return Finish(command, ok, errorInfo);
}

