// The EtherCAT handlers of the Kora3 Drive 3 table: ESC registers, the EtherCAT state machine,
// the application-layer status and the version words.
#include "family_gateways/kora3/Kora3DriveHandlers.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"

#include <vector>

namespace
{
using G = CGatewayKMXtoKora3;
using H = CKora3DriveHandlers;

constexpr uint16_t kAlStatusRegister = 0x0130;
constexpr uint16_t kAlStatusCodeRegister = 0x0134;
constexpr uint16_t kAlRegisterSize = 2;
constexpr uint32_t kFmmuSize = 16;
constexpr uint16_t kVersionObject = 0x2003;
constexpr uint32_t kVersionSize = 2;

// Shared by the two application-layer handlers, which differ only in the register address. It sets
// the command's result itself, so the callers just pass its return value on.
int ReadApplicationLayerRegister(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint16_t address)
{
    CErrorInfo errorInfo;
    uint16_t value = 0;
    uint16_t lengthRead = 0;
    int ok = gateway.DcsReadRegister(route, address, kAlRegisterSize, &value, &lengthRead, &errorInfo);
    // A read can succeed and still deliver fewer bytes than asked for; half of a 16-bit register
    // is not a usable value, so that counts as a failure.
    if (ok && lengthRead != kAlRegisterSize)
    {
        gateway.SetGatewayError(ErrorCode::kInternal, &errorInfo);
        ok = 0;
    }
    command.SetResult(ok, &errorInfo);
    H::SetReturn(command, 0, value);
    return ok;
}

// The version comes from an SII word or from object 0x2003, two bytes in either case. In the SII,
// words 0x0A and 0x0B are the two halves of the 32-bit product code and words 0x0C and 0x0D those
// of the revision number, so each handler below takes one half.
int ReadVersionWord(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint32_t siiWord, uint8_t subIndex)
{
    return H::ReadSiiOrObject(gateway, command, route, siiWord, kVersionObject, subIndex, kVersionSize);
}
}

// The caller chooses both the address and the length. The length is cut to 16 bits, which keeps
// the buffer below 64 KiB whatever the input is.
int CKora3DriveHandlers::ReadEscRegister(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const auto address = static_cast<uint16_t>(Input(command, 0));
    const auto length = static_cast<uint16_t>(Input(command, 1));
    std::vector<uint8_t> data(length);
    uint16_t lengthRead = 0;
    const int ok = gateway.DcsReadRegister(route, address, length, data.data(), &lengthRead, &errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, lengthRead);
    // The block always has the requested length; bytes that were not read are 0, and return
    // parameter 0 tells how many are real.
    command.SetReturnParameterData(1, data.data(), length);
    return ok;
}

// Always asks for the full length to be written, including the zeros that fill up data shorter
// than the length parameter says.
int CKora3DriveHandlers::WriteEscRegister(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const auto address = static_cast<uint16_t>(Input(command, 0));
    const auto length = static_cast<uint16_t>(Input(command, 1));
    std::vector<uint8_t> data(length);
    // An empty vector may have a null data pointer, so there is no copy for length 0. The register
    // call below is made regardless.
    if (length != 0)
    {
        // At most length bytes of "data"; a shorter one leaves zeros behind it.
        command.GetParameterData(2, data.data(), length);
    }
    uint16_t lengthWritten = 0;
    const int ok = gateway.DcsWriteRegister(route, address, length, data.data(), &lengthWritten, &errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, lengthWritten);
    return ok;
}

// Passes the inputs through in order: the first three are narrowed to 32 bits, the next four go on
// uncut, and parameters 7 and 8 are the two FMMU blocks.
int CKora3DriveHandlers::InitEsm(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // An FMMU entry is 16 bytes long. Both blocks start zeroed, so a shorter parameter leaves
    // defined bytes at the end.
    uint8_t fmmu0[kFmmuSize] = {};
    uint8_t fmmu1[kFmmuSize] = {};
    command.GetParameterData(7, fmmu0, kFmmuSize);
    command.GetParameterData(8, fmmu1, kFmmuSize);
    const int ok = gateway.DcsInitEsm(route, static_cast<uint32_t>(Input(command, 0)),
                                      static_cast<uint32_t>(Input(command, 1)),
                                      static_cast<uint32_t>(Input(command, 2)), Input(command, 3), Input(command, 4),
                                      Input(command, 5), Input(command, 6), fmmu0, fmmu1, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

// The requested state is not checked here; only its low 16 bits are passed on, and the gateway's
// answer decides the result.
int CKora3DriveHandlers::ChangeEsmState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok = gateway.DcsChangeEsmState(route, static_cast<uint16_t>(Input(command, 0)), &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CKora3DriveHandlers::ReadApplicationLayerStatus(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ReadApplicationLayerRegister(gateway, command, route, kAlStatusRegister);
}

int CKora3DriveHandlers::ReadApplicationLayerStatusCode(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ReadApplicationLayerRegister(gateway, command, route, kAlStatusCodeRegister);
}

// The high half of the revision number over the SII; ReadApplicationVersion takes the low half,
// word 0x0C.
int CKora3DriveHandlers::ReadSoftwareVersion(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ReadVersionWord(gateway, command, route, 0x0D, 1);
}

// The high half of the product code over the SII; ReadApplicationNumber takes the low half, word
// 0x0A.
int CKora3DriveHandlers::ReadHardwareVersion(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ReadVersionWord(gateway, command, route, 0x0B, 2);
}

int CKora3DriveHandlers::ReadApplicationNumber(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ReadVersionWord(gateway, command, route, 0x0A, 3);
}

int CKora3DriveHandlers::ReadApplicationVersion(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ReadVersionWord(gateway, command, route, 0x0C, 4);
}
