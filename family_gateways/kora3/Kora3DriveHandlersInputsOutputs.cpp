// The input and output handlers of the Kora3 drive table: pin configuration by function masks,
// the analog input and the position marker.
#include "family_gateways/kora3/Kora3DriveHandlers.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"

namespace
{
using G = CGatewayKMXtoKora3;

constexpr uint16_t kInputFunction = 0x2070;
constexpr uint16_t kInputWords = 0x2071;
constexpr uint8_t kInputMask = 2;
constexpr uint8_t kInputPolarity = 3;
constexpr uint8_t kInputExecutionMask = 4;
constexpr uint16_t kOutputWords = 0x2078;
constexpr uint8_t kOutputState = 1;
constexpr uint8_t kOutputMask = 2;
constexpr uint8_t kOutputPolarity = 3;
constexpr uint16_t kOutputFunction = 0x2079;
constexpr uint16_t kAnalogInputs = 0x207C;
constexpr uint16_t kPositionMarker = 0x2074;
constexpr uint8_t kFirstCapturedPosition = 1;
constexpr uint32_t kFurtherCapturedPositions = 4;
// Serves both as the function value written to a pin and as the bit number in the mask, polarity
// and execution mask words.
constexpr uint32_t kPositionMarkerFunction = 3;

uint8_t LowByte(uint64_t value)
{
    return static_cast<uint8_t>(value & 0xFF);
}

// The function written to the pin, then its bit in each of the three words by the three flags.
int ConfigurePin(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint16_t functionObject,
                 uint16_t words, const uint8_t (&subIndexes)[3])
{
    using H = CKora3DriveHandlers;
    CErrorInfo errorInfo;
    // The pin number is the subindex of the function object, hence the cut to one byte.
    const uint8_t pin = LowByte(H::Input(command, 0));
    const auto function = static_cast<uint32_t>(H::Input(command, 1) & 0xFFFF);
    int ok = gateway.WriteValue(route, functionObject, pin, 2, function, &errorInfo);
    // The function number itself is the bit number in all three words: function 3 changes bit 3
    // whichever pin carries it. Inputs 2, 3 and 4 give the flags in the order of subIndexes, and
    // the first failure ends the loop with the earlier changes kept.
    for (int flag = 0; ok && flag < 3; ++flag)
    {
        ok = H::UpdateBit(gateway, route, words, subIndexes[flag], function, H::Input(command, 2 + flag) != 0,
                          &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    return ok;
}
}

int CKora3DriveHandlers::DigitalInputConfiguration(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    // The order of the list is the order of the command's flags: mask, polarity, execution mask.
    // Swapping entries would send a flag to the wrong word.
    return ConfigurePin(gateway, command, route, kInputFunction, kInputWords,
                        {kInputMask, kInputPolarity, kInputExecutionMask});
}

int CKora3DriveHandlers::DigitalOutputConfiguration(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    // Here the first flag is the output state, followed by mask and polarity, so the list is not
    // parallel to the one for inputs.
    return ConfigurePin(gateway, command, route, kOutputFunction, kOutputWords,
                        {kOutputState, kOutputMask, kOutputPolarity});
}

int CKora3DriveHandlers::GetAnalogInput(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint32_t value = 0;
    // The input number is used directly as the subindex, without an offset. The value starts at 0
    // for the case that the read fails.
    const int ok = gateway.ReadValue(route, kAnalogInputs, LowByte(Input(command, 0)), 2, &value, &errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, value);
    return ok;
}

// Gives the pin function 3 and then works on bit 3 of the three input words. Only the polarity
// follows the caller's flag; the mask and execution mask bits are always set. The execution mask
// comes last, so it is not touched unless all the other settings went through.
int CKora3DriveHandlers::ActivatePositionMarker(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok =
        gateway.WriteValue(route, kInputFunction, LowByte(Input(command, 0)), 2, kPositionMarkerFunction,
                           &errorInfo) &&
        UpdateBit(gateway, route, kInputWords, kInputMask, kPositionMarkerFunction, true, &errorInfo) &&
        UpdateBit(gateway, route, kInputWords, kInputPolarity, kPositionMarkerFunction, Input(command, 1) != 0,
                  &errorInfo) &&
        UpdateBit(gateway, route, kInputWords, kInputExecutionMask, kPositionMarkerFunction, true, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

// Releases the pin, then clears the mask bit. Polarity and execution mask keep what
// ActivatePositionMarker wrote; the next activation writes both again.
int CKora3DriveHandlers::DeactivatePositionMarker(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok = ReleaseFunction(gateway, route, kInputFunction, LowByte(Input(command, 0)), &errorInfo) &&
                   UpdateBit(gateway, route, kInputWords, kInputMask, kPositionMarkerFunction, false, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

// The captured positions do not lie next to each other: index 0 is subindex 1, while index 1 is
// subindex 5, index 2 is subindex 6 and so on. Index 251 reaches subindex 255, and 252 is refused
// with a bad-parameter error before any read.
int CKora3DriveHandlers::ReadPositionMarkerCapturedPosition(G& gateway, CCommandRoot& command,
                                                            const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const uint64_t counterIndex = Input(command, 0);
    uint32_t position = 0;
    int ok = 0;
    // counterIndex + 4 must stay a subindex.
    if (counterIndex + kFurtherCapturedPositions <= 0xFF)
    {
        const auto subIndex = static_cast<uint8_t>(counterIndex == 0 ? kFirstCapturedPosition
                                                                     : counterIndex + kFurtherCapturedPositions);
        ok = gateway.ReadValue(route, kPositionMarker, subIndex, 4, &position, &errorInfo);
    }
    else
    {
        gateway.SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    // Stays 0 for a refused index, which looks the same as a captured position of 0; only the
    // result tells them apart.
    SetReturn(command, 0, position);
    return ok;
}
