// The set-value, analog set-point, homing and profile-position handlers of the Kora2 drive table.
#include "family_gateways/kora2/GatewayDriveToKora2.h"

#include "core/od/CiA402Objects.h"
#include "core/platform/DvxClock.h"
#include "core/text/DvxDataConversion.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/torv/TorvDriveHandlers.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
using H = CTorvDriveHandlers;
using CiA402Object::kControlword;
using CiA402Object::kStatusword;

constexpr uint16_t kAnalogInputFunction = 0x207B;
constexpr uint16_t kCurrentSetpoint = 0x2301;
constexpr uint16_t kVelocitySetpoint = 0x2302;
constexpr uint16_t kPositionSetpoint = 0x2303;
constexpr uint8_t kScalingMantissa = 1;
constexpr uint8_t kOffset = 2;
constexpr uint8_t kScalingExponent = 3;
// The function numbers written to 0x207B; each stands for the set-point object of the same kind
// that receives the scaling and offset.
constexpr uint16_t kCurrentFunction = 0;
constexpr uint16_t kVelocityFunction = 1;
constexpr uint16_t kPositionFunction = 2;
constexpr unsigned int kScalingDecimals = 2;

constexpr uint16_t kTargetPosition = 0x607A;
constexpr uint16_t kSetpointAcknowledge = 0x1000;
// Has bits 4 to 6 clear, so writing it takes back the new-set-point bit while operation stays
// enabled.
constexpr uint16_t kEnableOperation = 0x000F;
constexpr uint32_t kHandshakePollInterval = 1;

// Bit 4 new set-point, bit 5 change set immediately, bit 6 relative.
uint16_t MoveControlword(bool absolute, bool immediately)
{
    // An absolute, immediate move gives 0x003F; a relative one that waits for the current move
    // gives 0x005F.
    return static_cast<uint16_t>(0x001F | (immediately ? 0x0020 : 0) | (absolute ? 0 : 0x0040));
}

// The scaling as mantissa and power of ten from its two-decimal text ("1.50" -> 15 x 10^-1);
// false for a factor that needs a mantissa or denominator above 0x7FFF.
bool ScalingToMantissa(float scaling, int16_t* mantissa, int8_t* exponent)
{
    const CDvxDataConversion conversion;
    CStdStr text;
    uint16_t denominator = 1;
    int16_t power = 0;
    // The steps depend on each other: "1.50" gives 15 over 10, and log10 of 10 gives the power 1,
    // stored negated as -1. The zero check comes before the logarithm, which has no finite value
    // for 0.
    if (!conversion.FloatToText(scaling, kScalingDecimals, &text) ||
        !conversion.DecTextToSignedFraction(text, mantissa, &denominator) || denominator == 0 ||
        !conversion.FloatToFractionNumerator(std::log10(static_cast<float>(denominator)), &power))
    {
        return false;
    }
    *exponent = static_cast<int8_t>(-power);
    return true;
}
}

// Assigns the function to the analog input, then writes exponent, mantissa and offset to the
// set-point object. Input 0 is the analog input and serves as the sub-index of 0x207B, input 1 the
// scaling, input 2 the offset. offsetSize is the offset's width in bytes.
int CGatewayDriveToKora2::ActivateAnalogSetpoint(CCommandRoot& command, const SKora2Call& call, uint16_t function,
                                                 uint16_t object, uint8_t offsetSize)
{
    const auto input = static_cast<uint8_t>(H::Input(command, 0));
    float scaling = 0;
    // The input holds a float, so its bytes are copied as they are instead of being taken as an
    // integer.
    command.GetParameterData(1, &scaling, sizeof(scaling));
    const uint64_t offset = H::Input(command, 2);
    CErrorInfo errorInfo;
    int ok = WriteObjectUInt16(call.route, call.nodeId, kAnalogInputFunction, input, function, &errorInfo);
    int16_t mantissa = 0;
    int8_t exponent = 0;
    // ScalingToMantissa reports no error of its own, so the range error is set here. The scaling
    // and offset objects are not written in that case.
    if (ok && !ScalingToMantissa(scaling, &mantissa, &exponent))
    {
        errorInfo.SetError(kKora2ValueRangeError);
        ok = 0;
    }
    // The casts keep the two's-complement bits: exponent -1 goes out as 0xFF, mantissa -15 as
    // 0xFFF1. The chain ends at the first failed write, whose error is the one returned.
    ok = ok &&
         WriteValue(call.route, call.nodeId, object, kScalingExponent, 1, static_cast<uint8_t>(exponent), &errorInfo) &&
         WriteObjectUInt16(call.route, call.nodeId, object, kScalingMantissa, static_cast<uint16_t>(mantissa),
                           &errorInfo) &&
         WriteValue(call.route, call.nodeId, object, kOffset, offsetSize, offset, &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CGatewayDriveToKora2::ActivateAnalogCurrentSetpoint(CCommandRoot& command, const SKora2Call& call)
{
    // The current offset is a 2-byte object, while the velocity and position offsets have 4 bytes.
    return ActivateAnalogSetpoint(command, call, kCurrentFunction, kCurrentSetpoint, 2);
}

int CGatewayDriveToKora2::ActivateAnalogVelocitySetpoint(CCommandRoot& command, const SKora2Call& call)
{
    return ActivateAnalogSetpoint(command, call, kVelocityFunction, kVelocitySetpoint, 4);
}

int CGatewayDriveToKora2::ActivateAnalogPositionSetpoint(CCommandRoot& command, const SKora2Call& call)
{
    return ActivateAnalogSetpoint(command, call, kPositionFunction, kPositionSetpoint, 4);
}

int CGatewayDriveToKora2::DeactivateAnalogCurrentSetpoint(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    const int ok =
        ReleaseFunction(call, kAnalogInputFunction, static_cast<uint8_t>(H::Input(command, 0)), &errorInfo);
    return Finish(command, ok, errorInfo);
}

// Writes the target, raises the new-set-point bit, polls the statusword until the drive
// acknowledges or the host's time-out runs out, then takes the bit back. Success means that the
// set-point was accepted, not that the position has been reached.
int CGatewayDriveToKora2::MoveToPosition(CCommandRoot& command, const SKora2Call& call)
{
    const uint64_t target = H::Input(command, 0);
    const bool absolute = H::Input(command, 1) != 0;
    const bool immediately = H::Input(command, 2) != 0;
    CErrorInfo errorInfo;
    // The target has to be in the drive before the controlword, because the rising edge of bit 4
    // makes the drive take over the target it holds then.
    if (!WriteValue(call.route, call.nodeId, kTargetPosition, 0, 4, target, &errorInfo) ||
        !WriteObjectUInt16(call.route, call.nodeId, kControlword, 0, MoveControlword(absolute, immediately),
                           &errorInfo))
    {
        return Finish(command, 0, errorInfo);
    }
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    if (!call.route.dcsManager->GetProtocolStackSettings(call.route.dcsHandle, &baudrate, &timeout, nullptr))
    {
        // With no known time-out the loop below still reads the statusword once and then ends.
        timeout = 0;
    }
    // The set-point handshake: the drive acknowledges the new set-point with statusword bit 12.
    const uint64_t start = CDvxClock::NowMicroseconds();
    // Errors of the polling are kept apart, since errorInfo is still needed for the write that
    // takes the bit back.
    CErrorInfo handshake;
    bool acknowledged = false;
    bool readOk = true;
    while (true)
    {
        uint64_t statusword = 0;
        readOk = ReadValue(call.route, call.nodeId, kStatusword, 0, 2, &statusword, &handshake) != 0;
        acknowledged = readOk && (statusword & kSetpointAcknowledge) != 0;
        // The time is checked after the read, so an acknowledgement seen in the last read still
        // counts. The clock gives microseconds, the time-out is in milliseconds.
        if (!readOk || acknowledged || (CDvxClock::NowMicroseconds() - start) / 1000 >= timeout)
        {
            break;
        }
        CDvxClock::Sleep(kHandshakePollInterval);
    }
    // The new-set-point bit is always taken back; a set-point the drive never acknowledged is not
    // a move done.
    int ok = WriteObjectUInt16(call.route, call.nodeId, kControlword, 0, kEnableOperation, &errorInfo);
    // A failed write of the controlword keeps its own error. Otherwise a missing acknowledgement
    // becomes a time-out, or the error of the statusword read that ended the loop.
    if (ok && !acknowledged)
    {
        if (readOk)
        {
            SetGatewayError(ErrorCode::kTimeout, &errorInfo);
        }
        else
        {
            errorInfo = handshake;
        }
        ok = 0;
    }
    return Finish(command, ok, errorInfo);
}
