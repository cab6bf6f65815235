// The movement commands of CGatewayDriveToKora4: profile position and profile velocity moves
// with their profiles and the position window, current set-points, analog set-points and homing.
// The CiA 402 state machine is driven only through the controlword and watched through the
// statusword; the operation mode is chosen by its own command.
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "core/platform/DvxClock.h"
#include "core/platform/DvxHiResTimer.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/kora4/ControllerGainsKora4.h"
#include "family_gateways/kora4/Kora4Objects.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
using CiA402Object::kControlword;
using CiA402Object::kStatusword;
using CiA402Object::kTargetPosition;
using CiA402Object::kTargetVelocity;
using CiA402Object::kTargetTorque;
using Kora4Object::kMotorData;
using CiA402Object::kHomingMethod;
using Kora4Object::kAnalogInputFunction;

using CiA402Controlword::kEnableOperation;
// The value is bit 4 on top of the enable-operation bits 0x000F. Homing therefore starts on the
// same controlword bit as a new set-point, and the active operation mode decides which of the two
// the drive understands.
constexpr uint16_t kControlwordHomingStart = 0x001F;
// The drive reacts to the rising edge of this bit, not to its level. It has to be 0 before a move
// is started and has to return to 0 before the next one can be.
constexpr uint16_t kControlwordNewSetpoint = 0x0010;
constexpr uint16_t kControlwordChangeImmediately = 0x0020;
constexpr uint16_t kControlwordRelative = 0x0040;
constexpr uint16_t kControlwordHalt = 0x0100;
// Inverted in CiA 402: the bit reads 0 while quick stop is active.
constexpr uint16_t kStatuswordQuickStop = 0x0020;
// Bit 12 is specific to the operation mode: in profile position mode it acknowledges a set-point,
// in homing mode it reports that homing is attained. Hence two names for one value, each
// meaningful only in its own mode.
constexpr uint16_t kStatuswordSetpointAcknowledge = 0x1000;
constexpr uint16_t kStatuswordHomingAttained = 0x1000;

constexpr uint8_t kAnalogCurrentSetpoint = 8;
constexpr uint8_t kAnalogVelocitySetpoint = 9;
constexpr uint8_t kAnalogInputNoFunction = 0xFF;

// The controlword that starts a profile position move.
uint16_t StartControlword(bool absolute, bool immediately)
{
    // With enable operation as 0x000F, an absolute move that waits its turn gives 0x001F, and a
    // relative move that takes effect at once gives 0x007F. Halt is never part of the result.
    uint16_t controlword = kEnableOperation | kControlwordNewSetpoint;
    if (immediately)
    {
        controlword |= kControlwordChangeImmediately;
    }
    if (!absolute)
    {
        controlword |= kControlwordRelative;
    }
    return controlword;
}

// The current of a target torque in thousandths of the nominal current, truncated toward zero;
// false when the return value's range [low, high] cannot hold it (cutting it to its low bits
// could reverse its sign).
bool CurrentOfTargetTorque(int16_t targetTorque, uint32_t nominalCurrent, double low, double high, int32_t* current)
{
    // The torque becomes a double before the multiplication, because int16 times uint32 would be
    // computed unsigned and turn a negative torque into a huge positive number. Example: 500 at a
    // nominal current of 3000 gives 1500, and -333 at 2500 gives -832.5, truncated to -832.
    const double value = std::trunc(static_cast<double>(targetTorque) * nominalCurrent / 1000.0);
    // The range is checked before the cast, since converting a double that int32 cannot hold is
    // undefined. On refusal the output is left untouched.
    if (value < low || value > high)
    {
        return false;
    }
    *current = static_cast<int32_t>(value);
    return true;
}

// The target torque of a current: thousandths of the nominal current, rounded, 0 for a nominal
// current of 0; false when the 16 signed bits of the target torque cannot hold it (cutting it to
// its low bits could reverse the torque).
bool TargetTorqueOfCurrent(int32_t current, uint32_t nominalCurrent, uint16_t* targetTorque)
{
    // Far beyond the range already: not computed further, so that nothing overflows.
    if (nominalCurrent != 0 && std::fabs(current * 1000.0 / nominalCurrent) > 65536.0)
    {
        return false;
    }
    // The guard above bounds the ratio to 65536 in magnitude, so it fits an int. The exact 16-bit
    // limit is checked next: a current of 100000 at a nominal 3000 gives 33333, which passes the
    // guard but is refused below. A current of -1500 gives -500, stored as the bit pattern 65036.
    const int perMille = RoundedPerMille(current, nominalCurrent);
    if (perMille < std::numeric_limits<int16_t>::min() || perMille > std::numeric_limits<int16_t>::max())
    {
        return false;
    }
    *targetTorque = static_cast<uint16_t>(perMille);
    return true;
}
}

// Runs a fixed sequence in which each step needs the success of the one before: write the target,
// leave quick stop, clear halt, raise the new set-point bit, wait for the acknowledgement, lower
// the bit again. Only the wait cannot fail the command. It returns once the set-point is handed
// over, not when the position is reached.
int CGatewayDriveToKora4::MoveToPosition(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto targetPosition = InputValue<int32_t>(*command, 0);
    // Both flags arrive as 32-bit values, and any non-zero value counts as true.
    const bool absolute = InputValue<uint32_t>(*command, 1) != 0;
    const bool immediately = InputValue<uint32_t>(*command, 2) != 0;

    // The target has to be in the drive before the controlword changes, because the rising edge of
    // the new set-point bit makes the drive take over whatever target it holds at that moment.
    int ok = WriteObjectInt32(dcsManager, dcsHandle, transactionHandle, kTargetPosition, 0, targetPosition, &errorInfo);
    uint16_t word = 0;
    if (ok)
    {
        ok = ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kStatusword, 0, &word, &errorInfo);
    }
    if (ok && (word & kStatuswordQuickStop) == 0)
    {
        // Leave quick stop first.
        ok = WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kControlword, 0, kEnableOperation,
                               &errorInfo);
    }
    if (ok)
    {
        // From here the shared variable holds the controlword instead of the statusword. It is
        // read back because a halt may have been left set by an earlier command.
        ok = ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kControlword, 0, &word, &errorInfo);
    }
    if (ok && (word & kControlwordHalt) != 0)
    {
        // Writing plain enable operation drops the halt bit together with every other optional
        // bit, so the start word that follows begins from a known state.
        ok = WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kControlword, 0, kEnableOperation,
                               &errorInfo);
    }
    if (ok)
    {
        ok = WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kControlword, 0,
                               StartControlword(absolute, immediately), &errorInfo);
    }
    if (ok)
    {
        // Without a manager or a handle there is no time-out to ask for, so the wait is skipped
        // and the bit is lowered straight away.
        if (dcsManager != nullptr && dcsHandle != 0)
        {
            // Set-point handshake: wait, up to the protocol stack's time-out, for the drive to
            // acknowledge the new set-point. Its outcome does not decide the command.
            uint32_t baudrate = 0;
            uint32_t timeout = 0;
            if (!dcsManager->GetProtocolStackSettings(dcsHandle, &baudrate, &timeout, nullptr))
            {
                // With a time-out of 0 the loop below still reads the statusword once, then ends,
                // since the elapsed time is never below 0.
                timeout = 0;
            }
            CDvxHiResTimer stopwatch;
            stopwatch.Start();
            // The read stands first in the condition, so each pass tests a fresh statusword. The
            // loop ends on a failed read, on the time-out or on the acknowledgement, whichever
            // comes first.
            while (ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kStatusword, 0, &word, &errorInfo) &&
                   stopwatch.GetElapsedMilliseconds() < timeout && (word & kStatuswordSetpointAcknowledge) == 0)
            {
                CDvxClock::Sleep(1);
            }
        }
        // Lowers the new set-point bit, whether or not the acknowledgement was seen. If it stayed
        // set, the next move would produce no rising edge and the drive would ignore its target.
        // The result of this write becomes the result of the command.
        ok = WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kControlword, 0, kEnableOperation,
                               &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Unlike a position move, a velocity move needs no new set-point bit and no handshake: the target
// is written, then plain enable operation lets the drive follow it.
int CGatewayDriveToKora4::MoveWithVelocity(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto targetVelocity = InputValue<int32_t>(*command, 0);
    // A target velocity the drive refuses ends the command: starting the move would run the
    // drive with the velocity it held before.
    int ok = WriteObjectInt32(dcsManager, dcsHandle, transactionHandle, kTargetVelocity, 0, targetVelocity,
                              &errorInfo);
    uint16_t statusword = 0;
    if (ok)
    {
        ok = ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kStatusword, 0, &statusword, &errorInfo);
    }
    // The whole state is decoded here, not just the quick stop bit. In quick stop, enable
    // operation is written twice: once to leave that state and once below to start the move.
    if (ok && DecodeCiA402State(statusword) == kStateQuickStopActive)
    {
        ok = WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kControlword, 0, kEnableOperation,
                               &errorInfo);
    }
    if (ok)
    {
        // Written even when the drive is already enabled, because the plain word also clears a
        // halt bit left in the controlword.
        ok = WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kControlword, 0, kEnableOperation,
                               &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Shared by both getters; the flag only selects the accepted range, while the objects read are the
// same. It does not set the command's result, so the caller has to. The output is cleared first
// and stays 0 on every failure.
int CGatewayDriveToKora4::ReadCurrentMust(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                          uintptr_t transactionHandle, bool wide, int32_t* currentMust,
                                          CErrorInfo* errorInfo)
{
    *currentMust = 0;
    uint16_t targetTorque = 0;
    uint32_t nominalCurrent = 0;
    int ok = ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kTargetTorque, 0, &targetTorque, errorInfo);
    if (ok)
    {
        // The nominal current is read from the drive on each call, so a change of the motor data
        // takes effect without any cached value to refresh.
        ok = ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, kMotorData, 1, &nominalCurrent, errorInfo);
    }
    // A double holds all four limits exactly. Example: a torque of 1000 at a nominal current of
    // 40000 gives 40000, which the narrow range refuses and the wide range returns.
    const double low = wide ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int16_t>::min();
    const double high = wide ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int16_t>::max();
    // The object is read as raw unsigned bits, and the cast restores the sign: 0xFE0C becomes
    // -500.
    if (ok && !CurrentOfTargetTorque(static_cast<int16_t>(targetTorque), nominalCurrent, low, high, currentMust))
    {
        SetGatewayError(ErrorCode::kSdoValueRangeExceeded, errorInfo);
        ok = 0;
    }
    return ok;
}

// Shared by both setters, which differ only in the width of their input. It sets the command's
// result itself, and the command must not be null, which the callers check.
int CGatewayDriveToKora4::WriteCurrentMust(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle, int32_t currentMust)
{
    CErrorInfo errorInfo;
    uint32_t nominalCurrent = 0;
    uint16_t targetTorque = 0;
    int ok = ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, kMotorData, 1, &nominalCurrent, &errorInfo);
    // An unsuitable current is refused before anything is written, so the drive keeps its previous
    // target torque. A nominal current of 0 is not refused: it leads to a target torque of 0.
    if (ok && !TargetTorqueOfCurrent(currentMust, nominalCurrent, &targetTorque))
    {
        SetGatewayError(ErrorCode::kSdoValueRangeExceeded, &errorInfo);
        ok = 0;
    }
    if (ok)
    {
        ok = WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kTargetTorque, 0, targetTorque, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::GetCurrentMust(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    int32_t current = 0;
    const int ok = ReadCurrentMust(dcsManager, dcsHandle, transactionHandle, false, &current, &errorInfo);
    command->SetResult(ok, &errorInfo);
    // The cast loses nothing: the narrow range was enforced during the read, and a failed read
    // leaves 0.
    const auto currentMust = static_cast<int16_t>(current);
    // The return value is set on failure too, so the caller then finds 0 next to the error.
    command->SetReturnParameterData(0, &currentMust, sizeof(currentMust));
    return ok;
}

int CGatewayDriveToKora4::GetCurrentMustEx(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    int32_t currentMust = 0;
    // The wide range lets currents beyond 16 bits through, which the short form reports as a range
    // error.
    const int ok = ReadCurrentMust(dcsManager, dcsHandle, transactionHandle, true, &currentMust, &errorInfo);
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &currentMust, sizeof(currentMust));
    return ok;
}

int CGatewayDriveToKora4::SetCurrentMust(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    // The 16-bit input is widened with its sign, so both setters share one conversion and one
    // range check.
    const auto currentMust = InputValue<int16_t>(*command, 0);
    return WriteCurrentMust(command, dcsManager, dcsHandle, transactionHandle, currentMust);
}

int CGatewayDriveToKora4::SetCurrentMustEx(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    const auto currentMust = InputValue<int32_t>(*command, 0);
    return WriteCurrentMust(command, dcsManager, dcsHandle, transactionHandle, currentMust);
}

// Input 0 of the command selects the analog input, which is turned into the sub-index of the
// function object. If that conversion fails, nothing is written. The command's result is left to
// the caller.
bool CGatewayDriveToKora4::SetAnalogInputFunction(const CCommandRoot& command, CDeviceCommandSetManager* dcsManager,
                                                  uint32_t dcsHandle, uintptr_t transactionHandle, uint8_t function,
                                                  CErrorInfo* errorInfo)
{
    uint8_t subIndex = 0;
    return SubIndexOfInput(InputValue<uint16_t>(command, 0), &subIndex, errorInfo) &&
           WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, kAnalogInputFunction, subIndex, function,
                            errorInfo);
}

int CGatewayDriveToKora4::ActivateAnalogCurrentSetpoint(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // The function is assigned first and the characteristic is set only if that succeeded. If the
    // characteristic fails, the command reports failure while the input keeps its newly assigned
    // function.
    const int ok = SetAnalogInputFunction(*command, dcsManager, dcsHandle, transactionHandle, kAnalogCurrentSetpoint,
                                          &errorInfo) &&
                   CControllerGainsKora4::SetAnalogCurrentCharacteristic(
                       this, InputValue<float>(*command, 1), InputValue<int16_t>(*command, 2), dcsManager, dcsHandle,
                       transactionHandle, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::ActivateAnalogVelocitySetpoint(CCommandRoot* command,
                                                         CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                         uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // Same order as for the current set-point, but the last input is 32 bits wide here instead of
    // 16.
    const int ok = SetAnalogInputFunction(*command, dcsManager, dcsHandle, transactionHandle, kAnalogVelocitySetpoint,
                                          &errorInfo) &&
                   CControllerGainsKora4::SetAnalogVelocityCharacteristic(
                       this, InputValue<float>(*command, 1), InputValue<int32_t>(*command, 2), dcsManager, dcsHandle,
                       transactionHandle, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::DeactivateAnalogSetpoint(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                   uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // Only the function of the selected input is changed; the characteristic set on activation is
    // not touched.
    const int ok = SetAnalogInputFunction(*command, dcsManager, dcsHandle, transactionHandle, kAnalogInputNoFunction,
                                          &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Starts homing and returns without waiting for its end; GetHomingState is the way to follow it.
// The homing method is written first so that it is in place when the start bit rises.
int CGatewayDriveToKora4::FindHome(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                   uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    int ok = WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, kHomingMethod, 0,
                              DriveHomingMethod(InputValue<int8_t>(*command, 0)), &errorInfo);
    if (ok)
    {
        // Lowers bit 4 first. It may still be set from an earlier homing, and without this write
        // the start word would then produce no rising edge.
        ok = WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kControlword, 0, kEnableOperation,
                               &errorInfo);
    }
    if (ok)
    {
        // The start bit is left set on return, since taking it back would interrupt the homing in
        // progress.
        ok = WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kControlword, 0, kControlwordHomingStart,
                               &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::GetHomingState(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint16_t statusword = 0;
    const int ok = ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kStatusword, 0, &statusword, &errorInfo);
    command->SetResult(ok, &errorInfo);
    // Meaningful only while homing mode is active, because the same bit acknowledges set-points in
    // profile position mode. After a failed read the statusword is still 0, so the answer is not
    // attained.
    const uint32_t homingAttained = (statusword & kStatuswordHomingAttained) != 0 ? 1 : 0;
    const uint32_t homingError = 0;
    command->SetReturnParameterData(0, &homingAttained, sizeof(homingAttained));
    command->SetReturnParameterData(1, &homingError, sizeof(homingError));
    return ok;
}
