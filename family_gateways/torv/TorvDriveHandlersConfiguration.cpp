// The position-sensor handlers of the Torv drive table that pack bits or change one bit of the
// sensor polarity word; the other configuration commands are transfer rows of the table.
#include "family_gateways/torv/TorvDriveHandlers.h"

#include "core/command/CommandRoot.h"

namespace
{
constexpr uint16_t kSensorConfiguration = 0x2210;
constexpr uint8_t kEncoderResolution = 1;
constexpr uint8_t kPolarityWord = 4;
constexpr uint16_t kSsiEncoder = 0x2211;
constexpr uint8_t kSsiDataRate = 1;
constexpr uint8_t kSsiDataBits = 2;
// Each sensor type has one bit of its own in the polarity word: bit 0, 1 or 2.
constexpr uint16_t kIncEncoderInverted = 0x0001;
constexpr uint16_t kHallSensorsInverted = 0x0002;
constexpr uint16_t kSsiEncoderInverted = 0x0004;

using G = CGatewayKMXtoTorvFamily;
using H = CTorvDriveHandlers;

// The three setters below share one polarity word, so they change it through a mask. Writing the
// word whole would also overwrite the inversion bits of the other two sensor types.
int SetPolarityBit(G& gateway, const SDcsRoute& route, uint16_t mask, bool inverted, CErrorInfo* errorInfo)
{
    return gateway.ModifyBitsUInt16(route, kSensorConfiguration, kPolarityWord, mask, inverted, errorInfo);
}
}

int CTorvDriveHandlers::SetIncEncoderParameter(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // The polarity is changed only after the resolution was accepted. A failure at the second step
    // doesn't take the first one back, so the new resolution stays in the device.
    const int ok = gateway.WriteObjectUInt32(route, kSensorConfiguration, kEncoderResolution,
                                             static_cast<uint32_t>(Input(command, 0)), &errorInfo) &&
                   SetPolarityBit(gateway, route, kIncEncoderInverted, Input(command, 1) != 0, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CTorvDriveHandlers::SetHallSensorParameter(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok = SetPolarityBit(gateway, route, kHallSensorsInverted, Input(command, 0) != 0, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

// Both bit counts share one word: 12 multi-turn and 13 single-turn bits are written as 0x0C0D.
// Each count is cut to 8 bits, so that a large single-turn value can't run into the multi-turn
// byte. Data rate, bit counts and polarity are written in that order up to the first failure.
int CTorvDriveHandlers::SetSsiAbsEncoderParameter(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // Multi-turn bits in the high byte, single-turn bits in the low byte.
    const auto dataBits = static_cast<uint16_t>(((Input(command, 1) & 0xFF) << 8) | (Input(command, 2) & 0xFF));
    const int ok = gateway.WriteObjectUInt16(route, kSsiEncoder, kSsiDataRate, static_cast<uint16_t>(Input(command, 0)),
                                             &errorInfo) &&
                   gateway.WriteObjectUInt16(route, kSsiEncoder, kSsiDataBits, dataBits, &errorInfo) &&
                   SetPolarityBit(gateway, route, kSsiEncoderInverted, Input(command, 3) != 0, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CTorvDriveHandlers::GetSsiAbsEncoderParameter(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint16_t dataRate = 0;
    uint16_t dataBits = 0;
    uint16_t polarity = 0;
    // The variables start at 0 because the returns below are set after a failure too; objects
    // behind the failed read are then returned as 0.
    const int ok = gateway.ReadUInt16(route, kSsiEncoder, kSsiDataRate, &dataRate, &errorInfo) &&
                   gateway.ReadUInt16(route, kSsiEncoder, kSsiDataBits, &dataBits, &errorInfo) &&
                   gateway.ReadUInt16(route, kSensorConfiguration, kPolarityWord, &polarity, &errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, dataRate);
    // Takes apart the word that SetSsiAbsEncoderParameter builds: 0x0C0D gives 12 here and 13 in
    // the next return.
    SetReturn(command, 1, dataBits >> 8);
    SetReturn(command, 2, dataBits & 0xFF);
    // Reduced to 0 or 1, since the masked bit itself would come back as 4.
    SetReturn(command, 3, (polarity & kSsiEncoderInverted) != 0 ? 1 : 0);
    return ok;
}
