// The input, output and position marker handlers of the Torv drive table. A channel has a
// function code in an object of its own, and each function a bit (bit c for code c; none for 16
// and up) in several 16-bit words; configuring a channel writes its code and then sets or clears
// that function's bit in each word.
#include "family_gateways/torv/TorvDriveHandlers.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"

#include <initializer_list>
#include <utility>

namespace
{
constexpr uint16_t kDigitalInputFunction = 0x3142;
constexpr uint16_t kDigitalInputs = 0x2071;
constexpr uint16_t kDigitalOutputFunction = 0x3151;
constexpr uint16_t kDigitalOutputs = 0x2078;
constexpr uint16_t kAnalogInputExecutionMask = 0x207D;
constexpr uint16_t kAnalogInputValue = 0x3160;
constexpr uint16_t kAnalogOutputValue = 0x3170;
constexpr uint16_t kPositionMarker = 0x2074;
constexpr uint8_t kMarkerCapturedPosition = 1;
constexpr uint8_t kMarkerEdgeType = 2;
constexpr uint8_t kMarkerMode = 3;
constexpr uint8_t kMarkerFirstCapture = 4;
constexpr uint16_t kMarkerFunction = 3;
constexpr uint16_t kMarkerBit = 1U << kMarkerFunction;
constexpr uint16_t kReleasedFunction = 15;
// The function words of the digital inputs and outputs.
constexpr uint8_t kMaskWord = 2;
constexpr uint8_t kInputPolarityWord = 3;
constexpr uint8_t kInputExecutionMaskWord = 4;
constexpr uint8_t kOutputStateWord = 1;
constexpr uint8_t kOutputPolarityWord = 3;

using G = CGatewayKMXtoTorvFamily;
using H = CTorvDriveHandlers;

// The function's bit; none for codes of 16 and up.
uint16_t FunctionBit(uint16_t function)
{
    // Code 3 gives 0x0008 and code 15 gives 0x8000. From 16 on the bit would lie outside a 16-bit
    // word, so the mask is empty and names no bit to change.
    return function < 16 ? static_cast<uint16_t>(1U << function) : 0;
}

// The channel's function code (input 1) to codeObject:(low byte of input 0), then for each word
// (its subindex and the input that gives the flag) the function's bit set or cleared.
int ConfigureChannel(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint16_t codeObject,
                     uint16_t wordObject, std::initializer_list<std::pair<uint8_t, int>> words)
{
    CErrorInfo errorInfo;
    const auto channel = static_cast<uint8_t>(H::Input(command, 0));
    const auto function = static_cast<uint16_t>(H::Input(command, 1));
    // The code goes first: if the device refuses it for this channel, the loop below doesn't start
    // and the function words keep their bits.
    int ok = gateway.WriteObjectUInt16(route, codeObject, channel, function, &errorInfo);
    // The bit belongs to the function, not to the channel, so two channels given the same code act
    // on the same bits. For digital input 2 with code 3 and flags 1, 0, 1, the code 3 goes to
    // 0x3142:2, then 0x0008 is set in 0x2071:2, cleared in 0x2071:3 and set in 0x2071:4.
    for (auto word = words.begin(); ok && word != words.end(); ++word)
    {
        ok = gateway.ModifyBitsUInt16(route, wordObject, word->first, FunctionBit(function),
                                      H::Input(command, word->second) != 0, &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    return ok;
}
}

int CTorvDriveHandlers::DigitalInputConfiguration(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    // Each pair is a word's subindex and the input with its flag; for digital inputs the two
    // numbers happen to be equal.
    return ConfigureChannel(gateway, command, route, kDigitalInputFunction, kDigitalInputs,
                            {{kMaskWord, 2}, {kInputPolarityWord, 3}, {kInputExecutionMaskWord, 4}});
}

int CTorvDriveHandlers::DigitalOutputConfiguration(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    // The output words start at subindex 1 with the state, so here the input number is one more
    // than the subindex.
    return ConfigureChannel(gateway, command, route, kDigitalOutputFunction, kDigitalOutputs,
                            {{kOutputStateWord, 2}, {kMaskWord, 3}, {kOutputPolarityWord, 4}});
}

int CTorvDriveHandlers::AnalogInputConfiguration(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    // Analog inputs have a single function word, at subindex 0, and input 2 holds its flag.
    return ConfigureChannel(gateway, command, route, kAnalogInputFunction, kAnalogInputExecutionMask, {{0, 2}});
}

int CTorvDriveHandlers::GetAnalogInput(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint64_t value = 0;
    const int ok =
        gateway.ReadValue(route, kAnalogInputValue, static_cast<uint8_t>(Input(command, 0)), 2, &value, &errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, value);
    return ok;
}

int CTorvDriveHandlers::SetAnalogOutput(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok = gateway.WriteObjectUInt16(route, kAnalogOutputValue, 0, static_cast<uint16_t>(Input(command, 1)),
                                             &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CTorvDriveHandlers::SetPositionMarkerParameter(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    // Input 0 is the marker's number; the edge type and the mode follow it.
    CErrorInfo errorInfo;
    // The mode is written only if the edge type was accepted; an edge type already written stays
    // when the mode fails.
    const int ok = gateway.WriteObjectUInt8(route, kPositionMarker, kMarkerEdgeType,
                                            static_cast<uint8_t>(Input(command, 1)), &errorInfo) &&
                   gateway.WriteObjectUInt8(route, kPositionMarker, kMarkerMode,
                                            static_cast<uint8_t>(Input(command, 2)), &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CTorvDriveHandlers::ActivatePositionMarker(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const auto input = static_cast<uint8_t>(Input(command, 0));
    // Does the work of DigitalInputConfiguration with the function fixed to code 3, whose bit is
    // 0x0008. Mask and execution mask are set in any case, and only the polarity depends on the
    // command, through input 1. The execution mask comes last, so that it is set only when the
    // channel, mask and polarity steps have succeeded.
    const int ok =
        gateway.WriteObjectUInt16(route, kDigitalInputFunction, input, kMarkerFunction, &errorInfo) &&
        gateway.ModifyBitsUInt16(route, kDigitalInputs, kMaskWord, kMarkerBit, true, &errorInfo) &&
        gateway.ModifyBitsUInt16(route, kDigitalInputs, kInputPolarityWord, kMarkerBit, Input(command, 1) != 0,
                                 &errorInfo) &&
        gateway.ModifyBitsUInt16(route, kDigitalInputs, kInputExecutionMaskWord, kMarkerBit, true, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CTorvDriveHandlers::DeactivatePositionMarker(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // The input must give up the marker function before the mask bit is cleared. The polarity and
    // execution mask bits are left as they are; ActivatePositionMarker writes both again.
    const int ok = ReleaseChannel(gateway, route, kDigitalInputFunction, static_cast<uint8_t>(Input(command, 0)),
                                  &errorInfo) &&
                   gateway.ModifyBitsUInt16(route, kDigitalInputs, kMaskWord, kMarkerBit, false, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CTorvDriveHandlers::ReadPositionMarkerCapturedPosition(G& gateway, CCommandRoot& command,
                                                           const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const auto counterIndex = static_cast<uint16_t>(Input(command, 0));
    uint64_t position = 0;
    int ok = 0;
    // A counter index beyond the subindices would address another entry.
    if (counterIndex > 0xFF - kMarkerFirstCapture)
    {
        // The largest index allowed is 255 - 4 = 251, which reads subindex 255; 252 would wrap
        // round to subindex 0. No transfer is made, ok stays 0 and the position is returned as 0.
        gateway.SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
    }
    else
    {
        // Index 0 reads subindex 1, index 1 reads subindex 5 and index 2 reads subindex 6.
        // Subindices 2 to 4, among them the edge type and the mode, can't be reached this way.
        const auto subIndex = static_cast<uint8_t>(counterIndex == 0 ? kMarkerCapturedPosition
                                                                     : counterIndex + kMarkerFirstCapture);
        ok = gateway.ReadValue(route, kPositionMarker, subIndex, 4, &position, &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, position);
    return ok;
}

int CTorvDriveHandlers::ReleaseChannel(G& gateway, const SDcsRoute& route, uint16_t index, uint8_t subIndex,
                                       CErrorInfo* errorInfo)
{
    // A device that takes code 15 gets a single write; one that refuses them all gets sixteen. The
    // counter is a signed int because the loop ends when it drops below 0, which an unsigned one
    // never would.
    for (int function = kReleasedFunction; function >= 0; --function)
    {
        if (gateway.WriteObjectUInt16(route, index, subIndex, static_cast<uint16_t>(function), errorInfo))
        {
            return 1;
        }
    }
    return 0;
}
