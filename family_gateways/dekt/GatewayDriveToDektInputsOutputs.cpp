// The input and output handlers of the Dekt drive gateway: the configuration of digital input and
// output channels, the input and output words of an axis, the analog inputs, the velocity units
// and the position marker of an axis.
#include "family_gateways/dekt/GatewayDriveToDekt.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "family_gateways/dekt/ControllerGainsDekt.h"

#include <array>
#include <utility>

namespace
{
constexpr uint16_t kInputChannels = 0x3100;
constexpr uint16_t kOutputChannels = 0x3180;
constexpr uint16_t kOutputStates = 0x3181;
constexpr uint16_t kAnalogInputs = 0x3202;
constexpr uint16_t kDigitalInputs = 0x60FD;
constexpr uint16_t kDigitalOutputs = 0x60FE;
constexpr uint16_t kVelocityUnit = 0x60A9;
constexpr uint8_t kMarkerInputFunction = 26;
constexpr uint8_t kNoFunction = 0xFF;
constexpr uint16_t kFirstChannel = 1;
constexpr uint16_t kLastChannel = 16;
constexpr uint8_t kVelocityDimension = 0xA4;
constexpr uint32_t kVelocityUnitBase = 0x00B44700;

// Bits of the digital-inputs object and the bit of the KMX input word each lands in.
constexpr std::array<std::pair<uint8_t, uint16_t>, 16> kInputBits = {{
    {0, 0x0001}, {24, 0x0001}, {1, 0x0002}, {25, 0x0002}, {2, 0x0004}, {27, 0x0010}, {28, 0x0020}, {26, 0x0040},
    {23, 0x0100}, {22, 0x0200}, {21, 0x0400}, {20, 0x0800}, {19, 0x1000}, {18, 0x2000}, {17, 0x4000}, {16, 0x8000},
}};
// Bits of the digital-outputs object and the bit of the KMX output word, both ways.
constexpr std::array<std::pair<uint8_t, uint16_t>, 4> kOutputBits = {{
    {25, 0x0001}, {16, 0x8000}, {17, 0x4000}, {18, 0x2000},
}};

// The function code of an input configuration; false for one the device has no code for.
bool InputFunctionCode(uint16_t configuration, uint32_t executionMask, uint8_t* code)
{
    if (configuration <= 1)
    {
        *code = static_cast<uint8_t>(executionMask == 1 ? configuration : 24 + configuration);
        return true;
    }
    if (configuration == 2 || configuration == 255)
    {
        *code = static_cast<uint8_t>(configuration);
        return true;
    }
    if (configuration == 6)
    {
        *code = 26;
        return true;
    }
    if (configuration >= 8 && configuration <= 15)
    {
        *code = static_cast<uint8_t>(31 - configuration);
        return true;
    }
    return false;
}

bool OutputFunctionCode(uint16_t configuration, uint8_t* code)
{
    switch (configuration)
    {
    case 0:
        *code = 25;
        return true;
    case 13:
    case 14:
    case 15:
        *code = static_cast<uint8_t>(31 - configuration);
        return true;
    default:
        return false;
    }
}

// Channel numbers outside 1..16 would shift the polarity mask out of its 16 bits and address
// other objects: they are refused with 0x1000000C before anything is written.
bool IsChannelNumber(const CGateway& gateway, uint16_t channel, CErrorInfo* errorInfo)
{
    if (channel >= kFirstChannel && channel <= kLastChannel)
    {
        return true;
    }
    gateway.SetGatewayError(ErrorCode::kBadParameter, errorInfo);
    return false;
}

uint16_t ChannelIndex(uint16_t base, uint16_t channel)
{
    return static_cast<uint16_t>(base + 4 * channel);
}
}

int CGatewayDriveToDekt::DigitalInputConfiguration(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                   uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto channel = InputValue<uint16_t>(*command, 0);
    const auto configuration = InputValue<uint16_t>(*command, 1);
    const uint32_t mask = InputValue<uint32_t>(*command, 2);
    const uint32_t polarity = InputValue<uint32_t>(*command, 3);
    const uint32_t executionMask = InputValue<uint32_t>(*command, 4);
    int ok = IsChannelNumber(*this, channel, &errorInfo);
    uint8_t code = 0;
    if (ok && !InputFunctionCode(configuration, executionMask, &code))
    {
        SetGatewayError(ErrorCode::kConfigurationNotSupported, &errorInfo);
        ok = 0;
    }
    if (ok && mask != 1)
    {
        SetGatewayError(ErrorCode::kDigitalInputMaskNotSupported, &errorInfo);
        ok = 0;
    }
    if (ok)
    {
        const auto bit = static_cast<uint16_t>(1U << (channel - 1));
        ok = ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, ChannelIndex(kInputChannels, channel), 1,
                                    (polarity & 1U) != 0 ? bit : 0, bit, &errorInfo) &&
             WriteValue(dcsManager, dcsHandle, transactionHandle, ChannelIndex(kInputChannels, channel), 2, 1, code,
                        &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToDekt::DigitalOutputConfiguration(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                    uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto channel = InputValue<uint16_t>(*command, 0);
    const auto configuration = InputValue<uint16_t>(*command, 1);
    const uint32_t state = InputValue<uint32_t>(*command, 2);
    const uint32_t polarity = InputValue<uint32_t>(*command, 4);
    int ok = IsChannelNumber(*this, channel, &errorInfo);
    uint8_t code = 0;
    if (ok && !OutputFunctionCode(configuration, &code))
    {
        SetGatewayError(ErrorCode::kConfigurationNotSupported, &errorInfo);
        ok = 0;
    }
    if (ok)
    {
        const auto bit = static_cast<uint16_t>(1U << (channel - 1));
        const uint32_t stateBit = 1U << code;
        ok = ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, ChannelIndex(kOutputChannels, channel),
                                    1, (polarity & 1U) != 0 ? bit : 0, bit, &errorInfo) &&
             WriteValue(dcsManager, dcsHandle, transactionHandle, ChannelIndex(kOutputChannels, channel), 2, 1, code,
                        &errorInfo) &&
             ModifyObjectBitsUInt32(dcsManager, dcsHandle, transactionHandle, ChannelIndex(kOutputStates, channel), 1,
                                    (state & 1U) != 0 ? stateBit : 0, stateBit, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToDekt::GetAllDigitalInputs(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                             uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint32_t value = 0;
    const uint8_t axis = AxisOrFirst(command, dcsManager, dcsHandle);
    const int ok = ReadValue(dcsManager, dcsHandle, transactionHandle, AxisCiA402Index(kDigitalInputs, axis), 0, 4,
                             &value, &errorInfo);
    uint16_t inputs = 0;
    for (const auto& [deviceBit, kmxBit] : kInputBits)
    {
        if ((value >> deviceBit) & 1U)
        {
            inputs = static_cast<uint16_t>(inputs | kmxBit);
        }
    }
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, inputs);
    return ok;
}

int CGatewayDriveToDekt::GetAllDigitalOutputs(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                              uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint32_t value = 0;
    const uint8_t axis = AxisOrFirst(command, dcsManager, dcsHandle);
    const int ok = ReadValue(dcsManager, dcsHandle, transactionHandle, AxisCiA402Index(kDigitalOutputs, axis), 1, 4,
                             &value, &errorInfo);
    uint16_t outputs = 0;
    for (const auto& [deviceBit, kmxBit] : kOutputBits)
    {
        if ((value >> deviceBit) & 1U)
        {
            outputs = static_cast<uint16_t>(outputs | kmxBit);
        }
    }
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, outputs);
    return ok;
}

int CGatewayDriveToDekt::SetAllDigitalOutputs(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                              uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto outputs = InputValue<uint16_t>(*command, 0);
    uint32_t value = 0;
    for (const auto& [deviceBit, kmxBit] : kOutputBits)
    {
        if ((outputs & kmxBit) != 0)
        {
            value |= 1U << deviceBit;
        }
    }
    const uint8_t axis = AxisOrFirst(command, dcsManager, dcsHandle);
    const int ok = WriteValue(dcsManager, dcsHandle, transactionHandle, AxisCiA402Index(kDigitalOutputs, axis), 1, 4,
                              value, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToDekt::GetAnalogInput(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto channel = InputValue<uint16_t>(*command, 0);
    int ok = IsChannelNumber(*this, channel, &errorInfo);
    uint32_t value = 0;
    ok = ok && ReadValue(dcsManager, dcsHandle, transactionHandle, ChannelIndex(kAnalogInputs, channel), 2, 2, &value,
                         &errorInfo);
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, static_cast<uint16_t>(value));
    return ok;
}

int CGatewayDriveToDekt::GetAnalogInputVoltage(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                               uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto channel = InputValue<uint16_t>(*command, 0);
    int ok = IsChannelNumber(*this, channel, &errorInfo);
    uint32_t value = 0;
    ok = ok && ReadValue(dcsManager, dcsHandle, transactionHandle, ChannelIndex(kAnalogInputs, channel), 2, 2, &value,
                         &errorInfo);
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, static_cast<int32_t>(static_cast<int16_t>(value)));
    return ok;
}

int CGatewayDriveToDekt::GetAnalogInputState(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                             uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    int32_t state = 0;
    const int ok = CControllerGainsDekt::DektReadAnalogInputState(this, &state, InputValue<uint16_t>(*command, 0),
                                                                  dcsManager, dcsHandle, transactionHandle,
                                                                  &errorInfo);
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, ok ? state : 0);
    return ok;
}

int CGatewayDriveToDekt::SetVelocityUnits(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto dimension = InputValue<uint8_t>(*command, 0);
    const auto notation = InputValue<int8_t>(*command, 1);
    int ok = 0;
    if (dimension != kVelocityDimension)
    {
        SetGatewayError(ErrorCode::kConfigurationNotSupported, &errorInfo);
    }
    else
    {
        const uint32_t unit = (static_cast<uint32_t>(static_cast<uint8_t>(notation)) << 24) | kVelocityUnitBase;
        ok = WriteValue(dcsManager, dcsHandle, transactionHandle,
                        AxisCiA402Index(kVelocityUnit, AxisOrFirst(command, dcsManager, dcsHandle)), 0, 4, unit,
                        &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToDekt::GetVelocityUnits(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint32_t unit = 0;
    int ok = ReadValue(dcsManager, dcsHandle, transactionHandle,
                       AxisCiA402Index(kVelocityUnit, AxisOrFirst(command, dcsManager, dcsHandle)), 0, 4, &unit,
                       &errorInfo);
    const bool known = ok && (unit & 0x00FFFF00U) == kVelocityUnitBase;
    if (!known)
    {
        ok = 0;
        SetGatewayError(ErrorCode::kConfigurationNotSupported, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, static_cast<uint8_t>(known ? kVelocityDimension : 0));
    SetReturnValue(*command, 1, static_cast<uint8_t>(unit >> 24));
    return ok;
}

int CGatewayDriveToDekt::SetPositionMarkerParameter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                    uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto edge = InputValue<uint8_t>(*command, 0);
    const auto mode = InputValue<uint8_t>(*command, 1);
    const bool valid = mode == 0 || (mode == 1 && (edge == 1 || edge == 2)) || (mode == 2 && edge == 0);
    int ok = 0;
    if (!valid)
    {
        errorInfo.SetError(ErrorCode::kSdoValueRangeExceeded);
    }
    else
    {
        ok = CControllerGainsDekt::DektSetProbeParameter(this, edge, mode, dcsManager, dcsHandle, transactionHandle,
                                                         &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToDekt::GetPositionMarkerParameter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                    uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t edge = 0;
    uint8_t mode = 0;
    const int ok = CControllerGainsDekt::DektGetProbeEdgeType(this, &edge, dcsManager, dcsHandle, transactionHandle,
                                                              &errorInfo) &&
                   CControllerGainsDekt::DektGetProbeMode(this, &mode, dcsManager, dcsHandle, transactionHandle,
                                                          &errorInfo);
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, edge);
    SetReturnValue(*command, 1, mode);
    return ok;
}

int CGatewayDriveToDekt::ActivatePositionMarker(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto channel = InputValue<uint16_t>(*command, 0);
    const uint32_t polarity = InputValue<uint32_t>(*command, 1);
    int ok = IsChannelNumber(*this, channel, &errorInfo);
    if (ok)
    {
        const auto bit = static_cast<uint16_t>(1U << (channel - 1));
        ok = WriteValue(dcsManager, dcsHandle, transactionHandle, ChannelIndex(kInputChannels, channel), 2, 1,
                        kMarkerInputFunction, &errorInfo) &&
             ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, ChannelIndex(kInputChannels, channel), 1,
                                    (polarity & 1U) != 0 ? bit : 0, bit, &errorInfo) &&
             CControllerGainsDekt::DektModifyAxisSub1Bits(this, 1, dcsManager, dcsHandle, transactionHandle,
                                                          &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToDekt::DeactivatePositionMarker(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                  uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto channel = InputValue<uint16_t>(*command, 0);
    int ok = IsChannelNumber(*this, channel, &errorInfo);
    ok = ok &&
         CControllerGainsDekt::DektModifyAxisSub1Bits(this, 0, dcsManager, dcsHandle, transactionHandle,
                                                      &errorInfo) &&
         WriteValue(dcsManager, dcsHandle, transactionHandle, ChannelIndex(kInputChannels, channel), 2, 1, kNoFunction,
                    &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToDekt::ReadPositionMarkerCounter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                   uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint16_t counter = 0;
    const int ok = CControllerGainsDekt::DektReadProbeCounter(this, &counter, dcsManager, dcsHandle,
                                                              transactionHandle, &errorInfo);
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, counter);
    return ok;
}

int CGatewayDriveToDekt::ReadPositionMarkerCapturedPosition(CCommandRoot* command,
                                                            CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                            uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    int32_t position = 0;
    const int ok = CControllerGainsDekt::DektReadProbeCapture(this, InputValue<uint16_t>(*command, 0), &position,
                                                              dcsManager, dcsHandle, transactionHandle, &errorInfo);
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, ok ? position : 0);
    return ok;
}

int CGatewayDriveToDekt::ResetPositionMarkerCounter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                    uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const int ok = CControllerGainsDekt::DektModifyAxisSub1Bits(this, 0, dcsManager, dcsHandle, transactionHandle,
                                                                &errorInfo) &&
                   CControllerGainsDekt::DektModifyAxisSub1Bits(this, 1, dcsManager, dcsHandle, transactionHandle,
                                                                &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}
