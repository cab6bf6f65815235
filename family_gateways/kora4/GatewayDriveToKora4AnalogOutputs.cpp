// The analog output and position marker handlers of CGatewayDriveToKora4 (KMX set 0x8 from
// 0x8000B). The position marker is the device's touch probe 1 (0x60B8-0x60D6) on a digital input
// whose function is the touch-probe input.
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "family_gateways/kora4/ControllerGainsKora4.h"
#include "family_gateways/kora4/Kora4Objects.h"

#include <cmath>
#include <limits>

namespace
{
using Probe = CControllerGainsKora4;
// The same code SubIndexOfInput reports, so an output number the device does not have fails like
// any other missing subindex.
constexpr uint32_t kErrorSubIndexDoesNotExist = 0x06090011;

using Kora4Object::kAnalogOutputConfiguration;
// Has one entry per output configuration: configuration 0 is written at subindex 1, configuration
// 1 at subindex 2.
constexpr uint16_t kAnalogOutputValue = 0x3182;
using Kora4Object::kDigitalInputs;
// Subindex of the digital inputs object that holds one polarity bit per input, with input 1 in bit
// 0.
constexpr uint8_t kDigitalInputPolarity = 2;
using Kora4Object::kDigitalInputFunction;
// Written to an input's own entry to route that input to the touch probe; kFunctionNone takes it
// away again.
constexpr uint8_t kFunctionTouchProbe = 26;
constexpr uint8_t kFunctionNone = 255;
using CiA402Object::kTouchProbeFunction;
// This mask and the next two cover separate bits of the touch-probe function object (0, 1, and 4
// to 5). A handler can therefore change its own setting and keep those made by the other commands.
constexpr uint16_t kTouchProbeEnable = 0x0001;
constexpr uint16_t kTouchProbeContinuous = 0x0002;
constexpr uint16_t kTouchProbeEdges = 0x0030;

// The edge type and mode pairs a position marker can be set to.
bool IsValidMarkerParameter(uint8_t edgeType, uint8_t mode)
{
    // The two first-event modes differ only in their edges, because SetPositionMarkerParameter
    // writes the continuous bit as 0 for both. Pairing them with the wrong edge type would store a
    // setting that belongs to the other mode, so such pairs are refused.
    switch (mode)
    {
    case Probe::kModeContinuous:
        return edgeType == Probe::kEdgeBoth || edgeType == Probe::kEdgePositive || edgeType == Probe::kEdgeNegative;
    case Probe::kModeFirstEventOneEdge:
        return edgeType == Probe::kEdgePositive || edgeType == Probe::kEdgeNegative;
    case Probe::kModeFirstEventBothEdges:
        return edgeType == Probe::kEdgeBoth;
    default:
        return false;
    }
}
}

int RoundedPerMille(int value, unsigned int base)
{
    if (base == 0)
    {
        return 0;
    }
    const double tenthsOfPerMille = static_cast<double>(value) * 10000.0 / static_cast<double>(base);
    // The offset of 5 tenths takes the sign of the value, since truncation goes towards zero.
    // Example: -1 of 2000 is -5 tenths, minus 5 is -10, which gives -1.
    const double perMille = std::trunc((value >= 0 ? tenthsOfPerMille + 5.0 : tenthsOfPerMille - 5.0) / 10.0);
    // Converting a double outside the int range is undefined behaviour, so both ends are clamped
    // before the cast. A small base gets there: 3000000 with base 1 would be 3000000000 per mille.
    if (perMille >= static_cast<double>(std::numeric_limits<int>::max()))
    {
        return std::numeric_limits<int>::max();
    }
    if (perMille <= static_cast<double>(std::numeric_limits<int>::min()))
    {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(perMille);
}

// Goes from output number to configuration to value entry. Example: input 0 is 2 and the device
// reports two outputs; if subindex 2 of the configuration object reads 1, the value goes to 0x3182
// subindex 2. Each step runs only while ok holds, so nothing is written after a failed read or
// check.
int CGatewayDriveToKora4::WriteAnalogOutput(CCommandRoot& command, CDeviceCommandSetManager* dcsManager,
                                            uint32_t dcsHandle, uintptr_t transactionHandle, uint32_t value)
{
    CErrorInfo errorInfo;
    const auto number = InputValue<uint16_t>(command, 0);
    uint8_t outputCount = 0;
    uint8_t configuration = 0;
    // Subindex 0 gives the number of outputs. It bounds the number below, and a count of 0 fails
    // the command.
    int ok = ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, kAnalogOutputConfiguration, 0,
                                     &outputCount, &errorInfo) &&
             outputCount != 0;
    // Number 0 would address the count entry itself. The upper bound also guarantees that the
    // 16-bit number fits the uint8_t cast that follows.
    if (ok && (number == 0 || number > outputCount))
    {
        errorInfo.SetError(kErrorSubIndexDoesNotExist);
        ok = 0;
    }
    ok = ok && ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, kAnalogOutputConfiguration,
                                       static_cast<uint8_t>(number), &configuration, &errorInfo);
    // There are value entries for configurations 0 and 1 alone; a higher number would make
    // configuration + 1 point past them.
    if (ok && configuration > 1)
    {
        SetGatewayError(ErrorCode::kConfigurationNotSupported, &errorInfo);
        ok = 0;
    }
    ok = ok && WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, kAnalogOutputValue,
                                         static_cast<uint8_t>(configuration + 1), value, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::SetAnalogOutput(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    // Input 1 is unsigned 16-bit here and is zero-extended to the 32 bits of the object.
    return WriteAnalogOutput(*command, dcsManager, dcsHandle, transactionHandle,
                             InputValue<uint16_t>(*command, 1));
}

int CGatewayDriveToKora4::SetAnalogOutputVoltage(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                 uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    // The voltage is signed, and the cast keeps its bit pattern: -500 is written as 0xFFFFFE0C.
    return WriteAnalogOutput(*command, dcsManager, dcsHandle, transactionHandle,
                             static_cast<uint32_t>(InputValue<int32_t>(*command, 1)));
}

// Unlike the two handlers above, input 0 is the configuration itself and not an output number. No
// lookup on the device is needed, and an unsupported configuration is refused before any object
// access.
int CGatewayDriveToKora4::SetAnalogOutputState(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                               uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto configuration = InputValue<uint16_t>(*command, 0);
    const auto stateValue = InputValue<int32_t>(*command, 1);
    int ok = 0;
    if (configuration > 1)
    {
        SetGatewayError(ErrorCode::kConfigurationNotSupported, &errorInfo);
    }
    else
    {
        ok = WriteObjectInt32(dcsManager, dcsHandle, transactionHandle, kAnalogOutputValue,
                              static_cast<uint8_t>(configuration + 1), stateValue, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::SetPositionMarkerParameter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                     uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto edgeType = InputValue<uint8_t>(*command, 1);
    const auto mode = InputValue<uint8_t>(*command, 2);
    uint16_t edges = 0;
    int ok = 0;
    // Both checks come before the first write, so an invalid pair leaves the marker settings on
    // the device as they were.
    if (!IsValidMarkerParameter(edgeType, mode) || !Probe::GetEdgePattern(edgeType, &edges))
    {
        SetGatewayError(ErrorCode::kSdoValueRangeExceeded, &errorInfo);
    }
    else
    {
        const uint16_t continuous = mode == Probe::kModeContinuous ? kTouchProbeContinuous : 0;
        // The arguments are the new bits followed by the mask of bits to change. Edges and
        // continuous bit go in two separate accesses, and the second is skipped when the first
        // fails. The enable bit lies outside both masks, so this command neither starts nor stops
        // the marker.
        ok = ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, kTouchProbeFunction, 0, edges,
                                    kTouchProbeEdges, &errorInfo) &&
             ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, kTouchProbeFunction, 0, continuous,
                                    kTouchProbeContinuous, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::GetPositionMarkerParameter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                     uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t edgeType = 0;
    uint8_t mode = 0;
    // The mode is not read when the edge type fails, and is then returned as its initial 0.
    const int ok = Probe::GetProbeEdgeType(this, &edgeType, dcsManager, dcsHandle, transactionHandle, &errorInfo) &&
                   Probe::GetProbeMode(this, &mode, dcsManager, dcsHandle, transactionHandle, &errorInfo);
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, edgeType);
    SetReturnValue(*command, 1, mode);
    return ok;
}

int CGatewayDriveToKora4::ActivatePositionMarker(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                 uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t input = 0;
    int ok = SubIndexOfInput(InputValue<uint16_t>(*command, 0), &input, &errorInfo);
    if (ok)
    {
        // Input n has polarity bit n - 1; bits beyond the 16-bit object change nothing.
        const uint32_t bit = 1U << ((static_cast<uint32_t>(input) - 1U) % 32U);
        // Any non-zero polarity input sets the bit and 0 clears it; the polarity of the other
        // inputs is kept by the mask.
        const uint32_t polarity = InputValue<int32_t>(*command, 1) != 0 ? bit : 0;
        // The probe is enabled last, so that it starts on an input whose function and polarity are
        // already in place. A failure on the way leaves the enable bit untouched.
        ok = WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, kDigitalInputFunction, input,
                              kFunctionTouchProbe, &errorInfo) &&
             ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, kDigitalInputs, kDigitalInputPolarity,
                                    static_cast<uint16_t>(polarity), static_cast<uint16_t>(bit), &errorInfo) &&
             ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, kTouchProbeFunction, 0, kTouchProbeEnable,
                                    kTouchProbeEnable, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::DeactivatePositionMarker(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                   uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t input = 0;
    // Reverses the order of activation: the probe is switched off before its input loses the
    // function. The polarity bit and the edge and mode settings stay, so a later activation finds
    // the same edges and mode.
    const int ok = SubIndexOfInput(InputValue<uint16_t>(*command, 0), &input, &errorInfo) &&
                   ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, kTouchProbeFunction, 0, 0,
                                          kTouchProbeEnable, &errorInfo) &&
                   WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, kDigitalInputFunction, input,
                                    kFunctionNone, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::ReadPositionMarkerCounter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                    uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint16_t counter = 0;
    const int ok = Probe::ReadProbeCounter(this, &counter, dcsManager, dcsHandle, transactionHandle, &errorInfo);
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, counter);
    return ok;
}

int CGatewayDriveToKora4::ReadPositionMarkerCapturedPosition(CCommandRoot* command,
                                                             CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                             uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    int32_t position = 0;
    // Input 0 is passed on unchecked by this handler; ReadProbeCapture decides which captured
    // position it selects.
    const int ok = Probe::ReadProbeCapture(this, InputValue<uint16_t>(*command, 0), &position, dcsManager, dcsHandle,
                                           transactionHandle, &errorInfo);
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, position);
    return ok;
}

int CGatewayDriveToKora4::ResetPositionMarkerCounter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                     uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // The reset is done by switching the probe off and on again, so it takes two accesses; merging
    // them into one write would remove the off phase. The marker ends up enabled even if it was
    // off before, and stays off when the second access fails. Edges, mode and input function are
    // not touched.
    const int ok = ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, kTouchProbeFunction, 0, 0,
                                          kTouchProbeEnable, &errorInfo) &&
                   ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, kTouchProbeFunction, 0,
                                          kTouchProbeEnable, kTouchProbeEnable, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}
