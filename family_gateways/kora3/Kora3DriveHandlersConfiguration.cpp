// The position-sensor handlers of the Kora3 drive table that keep their polarity flags as bits of
// the one sensor polarity word 0x2210 sub 4.
#include "family_gateways/kora3/Kora3DriveHandlers.h"

#include "core/command/CommandRoot.h"

namespace
{
using G = CGatewayKMXtoKora3;

constexpr uint16_t kSensor = 0x2210;
constexpr uint8_t kEncoderResolution = 1;
constexpr uint8_t kPolarityWord = 4;
constexpr uint16_t kSsiEncoder = 0x2211;
constexpr uint8_t kSsiDataRate = 1;
constexpr uint8_t kSsiDataBits = 2;
// These three are bit numbers, not masks: UpdateBit takes them as they stand and the getter shifts
// by them, so bit 2 stands for the value 4 in the polarity word.
constexpr uint32_t kIncEncoderBit = 0;
constexpr uint32_t kHallSensorBit = 1;
constexpr uint32_t kSsiEncoderBit = 2;
}

// The && chain stops at the first failing step, so errorInfo belongs to that step. Nothing is
// rolled back: if the polarity update fails, the new resolution has already been written.
int CKora3DriveHandlers::SetIncEncoderParameter(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok =
        gateway.WriteValue(route, kSensor, kEncoderResolution, 4, static_cast<uint32_t>(Input(command, 0)),
                           &errorInfo) &&
        UpdateBit(gateway, route, kSensor, kPolarityWord, kIncEncoderBit, Input(command, 1) != 0, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CKora3DriveHandlers::SetHallSensorParameter(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok =
        UpdateBit(gateway, route, kSensor, kPolarityWord, kHallSensorBit, Input(command, 0) != 0, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CKora3DriveHandlers::SetSsiAbsEncoderParameter(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // The multi-turn bits above the low byte are lost in the 16-bit word.
    const auto dataBits = static_cast<uint16_t>((Input(command, 1) << 8) | (Input(command, 2) & 0xFF));
    // The bit counts share one word, high byte first: inputs 13 and 12 give (13 << 8) | 12 =
    // 0x0D0C. GetSsiAbsEncoderParameter splits the word the same way, so both layouts must change
    // together.
    const int ok =
        gateway.WriteValue(route, kSsiEncoder, kSsiDataRate, 2, static_cast<uint32_t>(Input(command, 0)),
                           &errorInfo) &&
        gateway.WriteValue(route, kSsiEncoder, kSsiDataBits, 2, dataBits, &errorInfo) &&
        UpdateBit(gateway, route, kSensor, kPolarityWord, kSsiEncoderBit, Input(command, 3) != 0, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

// Mirrors SetSsiAbsEncoderParameter, returning the four values in the order in which the setter
// takes them.
int CKora3DriveHandlers::GetSsiAbsEncoderParameter(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint32_t dataRate = 0;
    uint32_t dataBits = 0;
    uint32_t polarity = 0;
    const int ok = gateway.ReadValue(route, kSsiEncoder, kSsiDataRate, 2, &dataRate, &errorInfo) &&
                   gateway.ReadValue(route, kSsiEncoder, kSsiDataBits, 2, &dataBits, &errorInfo) &&
                   gateway.ReadValue(route, kSensor, kPolarityWord, 2, &polarity, &errorInfo);
    command.SetResult(ok, &errorInfo);
    // The return parameters are filled after a failure too. A value whose read was skipped by the
    // && chain is still at its initial 0, so the result has to be checked before the values are
    // used.
    SetReturn(command, 0, dataRate);
    SetReturn(command, 1, dataBits >> 8);
    SetReturn(command, 2, dataBits & 0xFF);
    SetReturn(command, 3, (polarity >> kSsiEncoderBit) & 1U);
    return ok;
}
