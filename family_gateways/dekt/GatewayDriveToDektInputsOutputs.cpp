// The input and output handlers of the Dekt drive gateway: the configuration of digital input and
// output channels, the input and output words of an axis, the analog inputs, the velocity units
// and the position marker of an axis.
#include "family_gateways/dekt/GatewayDriveToDekt.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "family_gateways/dekt/ControllerGainsDekt.h"
#include "family_gateways/kora4/Kora4DigitalWords.h"

#include <optional>

namespace
{
// Turns host commands for digital and analog channels, the velocity unit and the position marker
// into accesses to device objects. A handler unpacks its inputs, refuses what it cannot map,
// accesses the device and stores result, error and return values in the command. Numbered channels
// are checked by IsChannelNumber and addressed by ChannelIndex, while the digital words and the
// velocity unit are objects of an axis. The position marker uses the same function object as the
// input configuration: activation assigns the input before the marker is switched on, and
// deactivation goes the opposite way.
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
// Holds the two middle bytes of the unit value. The top byte is zero here because SetVelocityUnits
// puts the notation there.
constexpr uint32_t kVelocityUnitBase = 0x00B44700;

using Codes = CKora4DigitalWords;

// Digital output configuration -> function code, which is also the bit of the output's state.
constexpr Codes::SCode kOutputCodes[] = {{0, 25}, {13, 18}, {14, 17}, {15, 16}};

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

// A channel number (see IsChannelNumber) whose configuration has a function code (else
// 0x51000009 "Configuration not supported").
bool IsConfigurableChannel(const CGateway& gateway, uint16_t channel, const std::optional<uint8_t>& code,
                           CErrorInfo* errorInfo)
{
    // The number is judged first, so a command with both a bad channel and an unknown
    // configuration reports the bad channel.
    if (!IsChannelNumber(gateway, channel, errorInfo))
    {
        return false;
    }
    // Callers dereference the code after a true result, so an empty one must be refused here.
    if (!code)
    {
        gateway.SetGatewayError(ErrorCode::kConfigurationNotSupported, errorInfo);
        return false;
    }
    return true;
}

// The objects of consecutive channels are four apart and the numbers start at 1: base 0x3100 gives
// 0x3104 for channel 1 and 0x3140 for channel 16.
uint16_t ChannelIndex(uint16_t base, uint16_t channel)
{
    return static_cast<uint16_t>(base + 4 * channel);
}

// The polarity bit (channel - 1 of sub 1) and the function code (sub 2) of a digital input or
// output channel, in that order.
int ConfigureChannel(CGatewayDriveToDekt& gateway, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                     uintptr_t transactionHandle, uint16_t base, uint16_t channel, uint32_t polarity, uint8_t code,
                     CErrorInfo* errorInfo)
{
    const uint16_t index = ChannelIndex(base, channel);
    // The bit depends on the channel number although each channel has its own object: channel 3
    // uses bit 2, 0x0004, of object 0x310C for an input.
    const auto bit = static_cast<uint16_t>(1U << (channel - 1));
    // Only bit 0 of the polarity counts, so 2 is handled like 0. The bit is also passed as the
    // mask, which lets a polarity of 0 clear it. If this access fails, the function code is not
    // written.
    return gateway.ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, index, 1,
                                          (polarity & 1U) != 0 ? bit : 0, bit, errorInfo) &&
           gateway.WriteValue(dcsManager, dcsHandle, transactionHandle, index, 2, 1, code, errorInfo);
}
}

// Runs its checks before the first write, so a refused command leaves the input's configuration as
// it was.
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
    // Configuration and execution mask together select the function code. An empty result is not
    // yet an error; IsConfigurableChannel turns it into one.
    const std::optional<uint8_t> code = Codes::InputFunction(configuration, executionMask);
    int ok = IsConfigurableChannel(*this, channel, code, &errorInfo);
    // Checked last, so an error of the channel or the configuration takes precedence. A mask of 3
    // is refused just like 0.
    if (ok && mask != 1)
    {
        SetGatewayError(ErrorCode::kDigitalInputMaskNotSupported, &errorInfo);
        ok = 0;
    }
    // The && is needed for more than the result: it keeps *code from being evaluated when the
    // optional is empty.
    ok = ok && ConfigureChannel(*this, dcsManager, dcsHandle, transactionHandle, kInputChannels, channel, polarity,
                                *code, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Works like the input configuration, but takes the function code from its own table, has no mask
// check, and sets the output's state as a further step.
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
    // The polarity is input 4 here but input 3 in DigitalInputConfiguration, so the two handlers
    // cannot share their unpacking.
    const uint32_t polarity = InputValue<uint32_t>(*command, 4);
    const std::optional<uint8_t> code = Codes::FindCode(kOutputCodes, configuration);
    int ok = IsConfigurableChannel(*this, channel, code, &errorInfo);
    if (ok)
    {
        // The function code doubles as a bit number: configuration 15 has code 16 and thus state
        // bit 0x00010000, configuration 0 has code 25 and 0x02000000.
        const uint32_t stateBit = 1U << *code;
        // The state is written last, once polarity and function are in place. For channel 1 the
        // configuration is object 0x3184 and the state object 0x3185. If the state access fails,
        // the new configuration remains.
        ok = ConfigureChannel(*this, dcsManager, dcsHandle, transactionHandle, kOutputChannels, channel, polarity,
                              *code, &errorInfo) &&
             ModifyObjectBitsUInt32(dcsManager, dcsHandle, transactionHandle, ChannelIndex(kOutputStates, channel), 1,
                                    (state & 1U) != 0 ? stateBit : 0, stateBit, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Common path of both digital word queries: it reads 32 bits from the axis's object and lets
// toWord turn them into the host's 16-bit word. The null check of the command is done here for
// both callers.
int CGatewayDriveToDekt::ReadDigitalWord(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle, uint16_t index,
                                         uint8_t subIndex, uint16_t (*toWord)(uint32_t deviceValue))
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint32_t value = 0;
    const uint8_t axis = AxisOrFirst(command, dcsManager, dcsHandle);
    const int ok = ReadValue(dcsManager, dcsHandle, transactionHandle, AxisCiA402Index(index, axis), subIndex, 4,
                             &value, &errorInfo);
    command->SetResult(ok, &errorInfo);
    // The word is set after a failed read as well, so the host must judge it by the command's
    // result.
    SetReturnValue(*command, 0, toWord(value));
    return ok;
}

int CGatewayDriveToDekt::GetAllDigitalInputs(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                             uint32_t dcsHandle, uintptr_t transactionHandle)
{
    // Index, sub-index and conversion belong together: the inputs are read from sub 0 of their
    // object, the outputs from sub 1, and each word has its own bit mapping.
    return ReadDigitalWord(command, dcsManager, dcsHandle, transactionHandle, kDigitalInputs, 0, Codes::InputWord);
}

int CGatewayDriveToDekt::GetAllDigitalOutputs(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                              uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return ReadDigitalWord(command, dcsManager, dcsHandle, transactionHandle, kDigitalOutputs, 1, Codes::OutputWord);
}

// Writes the object that GetAllDigitalOutputs reads. There is no read beforehand, so the host's
// word sets the complete value and not just the outputs that change.
int CGatewayDriveToDekt::SetAllDigitalOutputs(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                              uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const uint32_t value = Codes::DigitalOutputs(InputValue<uint16_t>(*command, 0));
    const uint8_t axis = AxisOrFirst(command, dcsManager, dcsHandle);
    const int ok = WriteValue(dcsManager, dcsHandle, transactionHandle, AxisCiA402Index(kDigitalOutputs, axis), 1, 4,
                              value, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

// The flag asVoltage changes only the type of the answer; the object read and the channel check
// are the same. Channel 1 is read from object 0x3206 sub 2.
int CGatewayDriveToDekt::ReadAnalogInput(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle, bool asVoltage)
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
    if (asVoltage)
    {
        // The cast to int16_t restores the sign before widening: 0xFF38 becomes -200, where a
        // direct cast to int32_t would give 65336.
        SetReturnValue(*command, 0, static_cast<int32_t>(static_cast<int16_t>(value)));
    }
    else
    {
        SetReturnValue(*command, 0, static_cast<uint16_t>(value));
    }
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
    // A value left in state by a failed call is not passed on; the host then gets 0.
    SetReturnValue(*command, 0, ok ? state : 0);
    return ok;
}

// Accepts a single dimension and refuses others before the device is accessed. The notation is the
// only part of the unit that varies.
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
        // The notation becomes the top byte as its two's complement: -3 is 0xFD and gives the unit
        // 0xFDB44700.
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
    // Only the two middle bytes are compared. The notation above them may have any value, so
    // 0xFDB44700 and 0x00B44700 both match.
    const bool known = ok && (unit & 0x00FFFF00U) == kVelocityUnitBase;
    // A failed read and a unit with other middle bytes end alike: the command fails with
    // kConfigurationNotSupported.
    if (!known)
    {
        ok = 0;
        SetGatewayError(ErrorCode::kConfigurationNotSupported, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, static_cast<uint8_t>(known ? kVelocityDimension : 0));
    // The notation goes out as a raw byte, 0xFD for -3. It is taken from the unit even when the
    // unit is not known, while the dimension is then 0.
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
    // Mode 0 accepts any edge, mode 1 needs edge 1 or 2, and mode 2 needs edge 0. Mode 1 with edge
    // 0 is therefore refused, as is any mode above 2.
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

// Queries the edge first and the mode only if that worked. If the edge query fails, the mode is
// answered with its start value 0.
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

// Makes an input the source of the position marker in three steps: marker function, polarity, then
// the call with 1 that switches the marker on. That call comes last so that the marker does not
// start before its input is set up.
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
        // The function is written before the polarity here, the reverse of ConfigureChannel, so a
        // failed polarity access leaves the input with the marker function already assigned.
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

// Undoes the activation in reverse: the marker is switched off before the input loses its
// function. The polarity bit is left as it is.
int CGatewayDriveToDekt::DeactivatePositionMarker(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                  uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // The host must name the channel it activated; the handler does not look up which input
    // carries the marker function.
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
    // The counter is passed on without looking at ok, and starts from 0 if the call stores
    // nothing.
    SetReturnValue(*command, 0, counter);
    return ok;
}

// Passes input 0 on to the capture read and answers with the position it delivers.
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
    // A 0 can be a real position or the sign of a failure; only the command's result tells them
    // apart.
    SetReturnValue(*command, 0, ok ? position : 0);
    return ok;
}

// Resets by switching the marker off and on again, with the calls that deactivation and activation
// use, but without touching the input's function or polarity. No channel number is needed for
// that.
int CGatewayDriveToDekt::ResetPositionMarkerCounter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                    uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // The order matters: 0 must come before 1, or the marker would end up switched off. If the
    // second call fails, it stays off and has to be activated again.
    const int ok = CControllerGainsDekt::DektModifyAxisSub1Bits(this, 0, dcsManager, dcsHandle, transactionHandle,
                                                                &errorInfo) &&
                   CControllerGainsDekt::DektModifyAxisSub1Bits(this, 1, dcsManager, dcsHandle, transactionHandle,
                                                                &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}
