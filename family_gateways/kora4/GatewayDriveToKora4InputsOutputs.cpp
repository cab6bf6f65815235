// The input and output commands of CGatewayDriveToKora4: the KMX configuration codes of digital
// and analog inputs and outputs become the device's per-input function codes, and the one KMX
// word of all digital inputs or outputs is mapped onto the bits of 0x60FD and 0x60FE sub 1.
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "family_gateways/kora4/ControllerGainsKora4.h"
#include "family_gateways/kora4/Kora4DigitalWords.h"
#include "family_gateways/kora4/Kora4Objects.h"

#include <cstdint>
#include <optional>
#include <span>

namespace
{
// The SDO abort code of CiA 301 for a subindex that does not exist. SubIndexOfInput sets it
// itself, without asking the device.
constexpr uint32_t kErrorSubIndex = 0x06090011;

using Kora4Object::kDigitalInputFunction;
// Subindex 2 of this object holds one polarity bit per output.
constexpr uint16_t kDigitalOutputPolarity = 0x3150;
// The subindex is the output number, and the value is a code from kDigitalOutputCodes.
constexpr uint16_t kDigitalOutputFunction = 0x3151;
// The subindex is the number of the analog input.
constexpr uint16_t kAnalogInputValue = 0x3160;
using Kora4Object::kAnalogInputFunction;
using Kora4Object::kAnalogOutputConfiguration;
using CiA402Object::kDigitalOutputs;

using Codes = CKora4DigitalWords;
using SCode = Codes::SCode;

// Digital output configuration -> function code, which is also the bit of 0x60FE sub 1 that
// carries the output's state.
constexpr SCode kDigitalOutputCodes[] = {
    {0, 25}, {2, 24}, {7, 0}, {13, 18}, {14, 17}, {15, 16}, {255, 255},
};
// Analog input configuration -> function of 0x3161.
constexpr SCode kAnalogInputCodes[] = {{0, 8}, {1, 9}, {14, 1}, {15, 0}};

// The polarity bit (number - 1 of sub 2 of the polarity object) and the function code of a
// digital input or output, in that order.
int ConfigureDigitalPin(CGatewayDriveToKora4& gateway, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle, uint16_t polarityIndex, uint16_t functionIndex, uint8_t number,
                        uint32_t polarity, uint8_t code, CErrorInfo* errorInfo)
{
    // Pin 3 with polarity 1 gives bit 2, so value and mask are both 0x0004. The mask with 31 keeps
    // the shift defined for number 0, where the subtraction wraps. For numbers above 16 the bit
    // can lie outside the 16-bit object, and the casts then leave value and mask at 0.
    const unsigned bit = (number - 1U) & 31U;
    // The polarity is changed first, through a mask that covers just this pin's bit. If that
    // fails, the function code is not written.
    return gateway.ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, polarityIndex, 2,
                                          static_cast<uint16_t>((polarity & 1U) << bit),
                                          static_cast<uint16_t>(1U << bit), errorInfo) &&
           gateway.WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, functionIndex, number, code, errorInfo);
}

// The handler of GetAllDigitalInputs and GetAllDigitalOutputs: the device's bits as the KMX word.
int ReadDigitalWord(CGatewayDriveToKora4& gateway, CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                    uint32_t dcsHandle, uintptr_t transactionHandle, uint16_t index, uint8_t subIndex,
                    uint16_t (*toWord)(uint32_t deviceValue))
{
    // The null check for both callers, which pass their command on unchecked.
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint32_t deviceValue = 0;
    const int ok =
        gateway.ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, index, subIndex, &deviceValue, &errorInfo);
    command->SetResult(ok, &errorInfo);
    // The word is converted and returned even after a failed read; the device value starts at 0
    // for that case.
    const uint16_t word = toWord(deviceValue);
    command->SetReturnParameterData(0, &word, sizeof(word));
    return ok;
}
}

// Turns an input or output number into a subindex. On failure the target is left untouched.
bool CGatewayDriveToKora4::SubIndexOfInput(uint32_t number, uint8_t* subIndex, CErrorInfo* errorInfo) const
{
    // Without this check the cast would fold 256 onto subindex 0 and 257 onto the first input.
    if (number > 0xFF)
    {
        SetGatewayError(kErrorSubIndex, errorInfo);
        return false;
    }
    *subIndex = static_cast<uint8_t>(number);
    return true;
}

// Checks the configuration, then the mask, then the input number; the first one that fails decides
// the error code. The device is not accessed until all three have passed.
int CGatewayDriveToKora4::DigitalInputConfiguration(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                    uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto inputNumber = InputValue<uint16_t>(*command, 0);
    const auto configuration = InputValue<uint16_t>(*command, 1);
    const auto mask = InputValue<uint32_t>(*command, 2);
    const auto polarity = InputValue<uint32_t>(*command, 3);
    const auto executionMask = InputValue<uint32_t>(*command, 4);
    // Empty when the configuration has no function code. The execution mask takes part in the
    // choice.
    const std::optional<uint8_t> code = Codes::InputFunction(configuration, executionMask);
    uint8_t subIndex = 0;
    int ok = 0;
    if (!code)
    {
        SetGatewayError(ErrorCode::kConfigurationNotSupported, &errorInfo);
    }
    else if (mask != 1)
    {
        // A mask of exactly 1 is the one value accepted.
        SetGatewayError(ErrorCode::kDigitalInputMaskNotSupported, &errorInfo);
    }
    else if (SubIndexOfInput(inputNumber, &subIndex, &errorInfo))
    {
        // The polarity bits are in subindex 2 of the Kora4 input object, and the function code
        // goes to the subindex of the input.
        ok = ConfigureDigitalPin(*this, dcsManager, dcsHandle, transactionHandle, Kora4Object::kDigitalInputs,
                                 kDigitalInputFunction, subIndex, polarity, *code, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Sets polarity, function and state of one output, in that order. A failure on the way leaves the
// earlier settings in the device.
int CGatewayDriveToKora4::DigitalOutputConfiguration(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                     uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto outputNumber = InputValue<uint16_t>(*command, 0);
    const auto configuration = InputValue<uint16_t>(*command, 1);
    const auto state = InputValue<uint32_t>(*command, 2);
    const auto polarity = InputValue<uint32_t>(*command, 4);
    // Configuration 13, for example, gives code 18, which is written as the function and used
    // again below as a bit number.
    const std::optional<uint8_t> code = Codes::FindCode(kDigitalOutputCodes, configuration);
    uint8_t subIndex = 0;
    int ok = 0;
    if (!code)
    {
        SetGatewayError(ErrorCode::kConfigurationNotSupported, &errorInfo);
    }
    else if (SubIndexOfInput(outputNumber, &subIndex, &errorInfo))
    {
        ok = ConfigureDigitalPin(*this, dcsManager, dcsHandle, transactionHandle, kDigitalOutputPolarity,
                                 kDigitalOutputFunction, subIndex, polarity, *code, &errorInfo);
        if (ok)
        {
            // Configuration 13 has code 18, so state 1 gives value and mask 0x00040000. The code
            // 255 does not fit a shift of a 32-bit value, and the mask with 31 turns it into bit
            // 31.
            const unsigned stateBit = *code & 31U;
            // The mask holds the one state bit of this output, unlike SetAllDigitalOutputs, which
            // writes the whole object.
            ok = ModifyObjectBitsUInt32(dcsManager, dcsHandle, transactionHandle, kDigitalOutputs, 1,
                                        (state & 1U) << stateBit, 1U << stateBit, &errorInfo);
        }
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Translates the configuration through the table, so configuration 14 is written as function 1. A
// configuration without an entry is refused before the input number is looked at.
int CGatewayDriveToKora4::AnalogInputConfiguration(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                   uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto inputNumber = InputValue<uint16_t>(*command, 0);
    const std::optional<uint8_t> function = Codes::FindCode(kAnalogInputCodes, InputValue<uint16_t>(*command, 1));
    uint8_t subIndex = 0;
    int ok = 0;
    if (!function)
    {
        errorInfo.SetError(ErrorCode::kSdoValueRangeExceeded);
    }
    else if (SubIndexOfInput(inputNumber, &subIndex, &errorInfo))
    {
        ok = WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, kAnalogInputFunction, subIndex, *function,
                              &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

// There is no table for analog outputs: the low byte of the configuration is written as it is, and
// it is left to the device to refuse a value.
int CGatewayDriveToKora4::AnalogOutputConfiguration(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                    uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto outputNumber = InputValue<uint16_t>(*command, 0);
    const auto configuration = InputValue<uint16_t>(*command, 1);
    uint8_t subIndex = 0;
    int ok = 0;
    if (SubIndexOfInput(outputNumber, &subIndex, &errorInfo))
    {
        ok = WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, kAnalogOutputConfiguration, subIndex,
                              static_cast<uint8_t>(configuration), &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Reads subindex 0 of the standard input object, whereas the output word comes from subindex 1.
// The conversion function is the other difference between the two handlers.
int CGatewayDriveToKora4::GetAllDigitalInputs(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                              uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return ReadDigitalWord(*this, command, dcsManager, dcsHandle, transactionHandle, CiA402Object::kDigitalInputs, 0,
                           Codes::InputWord);
}

int CGatewayDriveToKora4::GetAllDigitalOutputs(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                               uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return ReadDigitalWord(*this, command, dcsManager, dcsHandle, transactionHandle, kDigitalOutputs, 1,
                           Codes::OutputWord);
}

int CGatewayDriveToKora4::SetAllDigitalOutputs(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                               uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // The outputs that the KMX word does not carry are cleared.
    const uint32_t deviceValue = Codes::DigitalOutputs(InputValue<uint16_t>(*command, 0));
    // Replaces all 32 bits in one write instead of changing single bits, so no read comes before
    // it.
    const int ok =
        WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, kDigitalOutputs, 1, deviceValue, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Serves two kinds of analog read from the same object. They differ in the width and sign of the
// return value, not in the access to the device.
int CGatewayDriveToKora4::ReadAnalogInput(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle, bool asVoltage)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t subIndex = 0;
    uint16_t analog = 0;
    // An input number above 255 ends the chain before the device is accessed, and the value
    // returned is then 0.
    const int ok = SubIndexOfInput(InputValue<uint16_t>(*command, 0), &subIndex, &errorInfo) &&
                   ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kAnalogInputValue, subIndex, &analog,
                                    &errorInfo);
    command->SetResult(ok, &errorInfo);
    if (asVoltage)
    {
        // The 16 bits are taken as signed and extended to 32: 0xFF38 becomes -200. The other
        // branch returns the same bits as the 16-bit value 65336.
        SetReturnValue(*command, 0, static_cast<int32_t>(static_cast<int16_t>(analog)));
    }
    else
    {
        SetReturnValue(*command, 0, analog);
    }
    return ok;
}

// The controller gains class does the reading and is given this gateway for the access. Its
// boolean outcome becomes the 1 or 0 of the command result.
int CGatewayDriveToKora4::GetAnalogInputState(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                              uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    int32_t state = 0;
    const int ok = CControllerGainsKora4::ReadAnalogInputState(this, &state, InputValue<uint16_t>(*command, 0),
                                                               dcsManager, dcsHandle, transactionHandle, &errorInfo)
                       ? 1
                       : 0;
    command->SetResult(ok, &errorInfo);
    // Returned on failure too; the variable starts at 0.
    command->SetReturnParameterData(0, &state, sizeof(state));
    return ok;
}
