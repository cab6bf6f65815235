// The operation-mode, movement and state-machine handlers of the Dekt drive gateway.
#include "family_gateways/dekt/GatewayDriveToDekt.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "core/platform/DvxClock.h"
#include "core/platform/DvxHiResTimer.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/kora4/GatewayDriveToKora4.h"
#include "family_gateways/kora4/Kora4StateChanges.h"

namespace
{
using CiA402Object::kControlword;
using CiA402Object::kStatusword;

// Indices here are those of axis 0. AxisCiA402Index adds 0x800 per axis to the CiA 402 ones, so
// 0x6060 becomes 0x6860 on axis 1.
constexpr uint16_t kModesOfOperation = 0x6060;
constexpr uint16_t kTargetTorque = 0x6071;
constexpr uint16_t kTargetPosition = 0x607A;
constexpr uint16_t kTargetVelocity = 0x60FF;
constexpr uint16_t kHomingMethod = 0x6098;
// Shifted with AxisIndex and its stride of 0x30, not with the CiA 402 stride, so axis 1 uses
// 0x4055.
constexpr uint16_t kMotorData = 0x4025;
constexpr uint8_t kNominalCurrent = 3;
constexpr uint16_t kProductCodeObject = 0x1018;
// The CANopen abort code for a missing object. ClearAllAxisFaults takes it as the end of the axis
// list.
constexpr uint32_t kErrorObjectDoesNotExist = 0x06020000;

// Sets the four enable bits and leaves bits 4 to 8 clear. Writing it therefore also withdraws a
// start bit and releases a halt, which the move and homing handlers rely on.
constexpr uint16_t kEnableOperation = 0x000F;
// Quick stop is active low in the controlword: bit 2 is clear here while the voltage bit 1 stays
// set.
constexpr uint16_t kQuickStop = 0x0002;
constexpr uint16_t kFaultReset = 0x0080;
constexpr uint16_t kStartHoming = 0x001F;
// Active low as well: the bit reads 0 while a quick stop is in effect.
constexpr uint16_t kStatusQuickStop = 0x0020;
constexpr uint16_t kControlHalt = 0x0100;
// Bit 12 depends on the operation mode. In profile position it acknowledges a set-point, in homing
// it tells that the reference was reached, which is how GetHomingState uses it.
constexpr uint16_t kSetPointAcknowledge = 0x1000;
// The sweep of ClearFault without "AxisId": the axes of a device that tells its product code,
// else as many as an axis number can address in the sweep.
constexpr uint8_t kKnownDeviceAxes = 6;
constexpr uint8_t kUnknownDeviceAxes = 32;
}

// Passes the requested mode through DriveOperationMode and writes the result as one byte to the
// axis's mode object. The write is not read back, so success means that the drive accepted the
// value, not that the mode is already active.
int CGatewayDriveToDekt::SetOperationMode(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const uint8_t axis = AxisOrFirst(command, dcsManager, dcsHandle);
    const int ok = WriteValue(dcsManager, dcsHandle, transactionHandle, AxisCiA402Index(kModesOfOperation, axis), 0, 1,
                              DriveOperationMode(InputValue<int8_t>(*command, 0)), &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Derives the current from two objects: the target torque in per mille and the axis's nominal
// current. A torque of 0xFF38 is -200 per mille, and with a nominal current of 5000 the answer is
// -1000. On failure the answer is 0 and the error is in the command result.
int CGatewayDriveToDekt::ReadCurrentMust(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle, bool wide)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const uint8_t axis = AxisOrFirst(command, dcsManager, dcsHandle);
    uint32_t torque = 0;
    uint32_t nominalCurrent = 0;
    // The second read is skipped once the first has failed, so errorInfo describes the failure
    // that ended the sequence.
    const int ok = ReadValue(dcsManager, dcsHandle, transactionHandle, AxisCiA402Index(kTargetTorque, axis), 0, 2,
                             &torque, &errorInfo) &&
                   ReadValue(dcsManager, dcsHandle, transactionHandle, AxisIndex(kMotorData, axis), kNominalCurrent, 4,
                             &nominalCurrent, &errorInfo);
    command->SetResult(ok, &errorInfo);
    // ReadValue delivers the two bytes zero-extended, so the cast to int16_t restores the sign;
    // without it 0xFF38 would count as 65336. Multiplying as double keeps a large nominal current
    // from overflowing 32 bits.
    const double current = ok ? static_cast<int16_t>(torque) * static_cast<double>(nominalCurrent) / 1000.0 : 0.0;
    // Drops the fraction towards zero, so -1.5 becomes -1. The product can exceed 32 bits but fits
    // in 64, and the step through int64_t keeps the conversion from double defined.
    const auto value = static_cast<int32_t>(static_cast<int64_t>(current));
    if (wide)
    {
        SetReturnValue(*command, 0, value);
    }
    else
    {
        SetReturnValue(*command, 0, static_cast<int16_t>(value));
    }
    return ok;
}

// SetCurrentMust and SetCurrentMustEx: the set-point (16 or 32 bits, sign-extended) in per mille
// of the axis's nominal current.
int CGatewayDriveToDekt::SetCurrentMust(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    int32_t currentMust = 0;
    // The parameter's length tells the two commands apart. Reading a 16-bit value as int16_t first
    // extends its sign: 0xFF38 becomes -200 and not 65336.
    if (command->GetParameterLength(0) == sizeof(int16_t))
    {
        currentMust = InputValue<int16_t>(*command, 0);
    }
    else
    {
        currentMust = InputValue<int32_t>(*command, 0);
    }
    const uint8_t axis = AxisOrFirst(command, dcsManager, dcsHandle);
    uint32_t nominalCurrent = 0;
    // The nominal current has to be read first because the set-point is scaled by it: 1000 at a
    // nominal 5000 is 200 per mille. If that read fails, nothing is written. The cast to uint16_t
    // keeps the two's complement pattern, so -200 goes out as 0xFF38.
    const int ok = ReadValue(dcsManager, dcsHandle, transactionHandle, AxisIndex(kMotorData, axis), kNominalCurrent, 4,
                             &nominalCurrent, &errorInfo) &&
                   WriteValue(dcsManager, dcsHandle, transactionHandle, AxisCiA402Index(kTargetTorque, axis), 0, 2,
                              static_cast<uint16_t>(RoundedPerMille(currentMust, nominalCurrent)), &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Writes the homing method, then 0x000F, then 0x001F. Homing starts on the rising edge of bit 4,
// so the 0x000F in between is needed: after an earlier homing the bit may still be set, and 0x001F
// alone would then change nothing. The method returns once the start is written; GetHomingState
// tells when the reference is reached.
int CGatewayDriveToDekt::FindHome(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                  uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const uint8_t axis = AxisOrFirst(command, dcsManager, dcsHandle);
    const int ok = WriteValue(dcsManager, dcsHandle, transactionHandle, AxisCiA402Index(kHomingMethod, axis), 0, 1,
                              DriveHomingMethod(InputValue<int8_t>(*command, 0)), &errorInfo) &&
                   WriteAxisControlword(dcsManager, dcsHandle, transactionHandle, axis, kEnableOperation,
                                        &errorInfo) &&
                   WriteAxisControlword(dcsManager, dcsHandle, transactionHandle, axis, kStartHoming, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToDekt::GetHomingState(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const uint8_t axis = AxisOrFirst(command, dcsManager, dcsHandle);
    uint32_t statusword = 0;
    const int ok = ReadValue(dcsManager, dcsHandle, transactionHandle, AxisCiA402Index(kStatusword, axis), 0, 2,
                             &statusword, &errorInfo);
    command->SetResult(ok, &errorInfo);
    // Bit 12 as 0 or 1: a statusword of 0x1637 gives 1, 0x0637 gives 0. After a failed read the
    // statusword is still 0, so the answer is 0 as well.
    SetReturnValue(*command, 0, (statusword >> 12) & 1U);
    SetReturnValue(*command, 1, 0U);
    return ok;
}

// Polls the statusword until bit 12 is set or the protocol stack's own timeout has passed. A plain
// timeout returns false without setting an error here, while a failed read leaves its error in
// errorInfo; MoveToPosition uses this difference to pick the code it reports.
bool CGatewayDriveToDekt::WaitForSetPointAcknowledge(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                     uintptr_t transactionHandle, uint8_t axis, CErrorInfo* errorInfo)
{
    uint32_t baudRate = 0;
    uint32_t timeout = 0;
    if (dcsManager == nullptr || !dcsManager->GetProtocolStackSettings(dcsHandle, &baudRate, &timeout, nullptr))
    {
        return false;
    }
    CDvxHiResTimer timer;
    timer.Start();
    for (;;)
    {
        uint32_t statusword = 0;
        if (!ReadValue(dcsManager, dcsHandle, transactionHandle, AxisCiA402Index(kStatusword, axis), 0, 2,
                       &statusword, errorInfo))
        {
            return false;
        }
        // The time is checked before the bit, so an acknowledge that is read at or after the limit
        // counts as too late. With a timeout of 0 the wait ends after one read.
        if (timer.GetElapsedMilliseconds() >= timeout)
        {
            return false;
        }
        if ((statusword & kSetPointAcknowledge) != 0)
        {
            return true;
        }
        CDvxClock::Sleep(1);
    }
}

// Runs the profile position handshake: write the target, leave quick stop and halt, raise the
// start bit, wait for the acknowledge, drop the start bit. It returns when the set-point is taken
// over, not when the position is reached.
int CGatewayDriveToDekt::MoveToPosition(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto target = InputValue<int32_t>(*command, 0);
    const bool absolute = InputValue<uint32_t>(*command, 1) != 0;
    const bool immediately = InputValue<uint32_t>(*command, 2) != 0;
    const uint8_t axis = AxisOrFirst(command, dcsManager, dcsHandle);
    uint32_t statusword = 0;
    uint32_t controlword = 0;
    // The target must be in the drive before the start bit rises, since that edge takes it over. A
    // statusword of 0x0617 has bit 5 clear, so 0x000F is written to leave quick stop; 0x0637 skips
    // that write. The controlword is read after this step and therefore already shows its effect
    // when the halt bit is tested.
    int ok = WriteObjectUInt32Sub0(dcsManager, dcsHandle, transactionHandle, AxisCiA402Index(kTargetPosition, axis),
                                   static_cast<uint32_t>(target), &errorInfo) &&
             ReadValue(dcsManager, dcsHandle, transactionHandle, AxisCiA402Index(kStatusword, axis), 0, 2, &statusword,
                       &errorInfo) &&
             ((statusword & kStatusQuickStop) != 0 ||
              WriteAxisControlword(dcsManager, dcsHandle, transactionHandle, axis, kEnableOperation, &errorInfo)) &&
             ReadValue(dcsManager, dcsHandle, transactionHandle, AxisCiA402Index(kControlword, axis), 0, 2,
                       &controlword, &errorInfo) &&
             ((controlword & kControlHalt) == 0 ||
              WriteAxisControlword(dcsManager, dcsHandle, transactionHandle, axis, kEnableOperation, &errorInfo));
    // Built from 0x000F plus bit 4 for a new set-point, bit 5 (0x20) to replace a running move at
    // once and bit 6 (0x40) for a relative target. A relative, immediate move is thus 0x0F + 0x10
    // + 0x20 + 0x40 = 0x7F.
    const uint16_t start = absolute ? (immediately ? 0x003F : 0x001F) : (immediately ? 0x007F : 0x005F);
    ok = ok && WriteAxisControlword(dcsManager, dcsHandle, transactionHandle, axis, start, &errorInfo);
    if (ok)
    {
        // A set-point the drive never acknowledged is a move that was not taken.
        const bool acknowledged =
            WaitForSetPointAcknowledge(dcsManager, dcsHandle, transactionHandle, axis, &errorInfo);
        // Takes the start bit back even if no acknowledge came, because the next move needs a new
        // rising edge. This write replaces ok, so the missing acknowledge has to be checked
        // afterwards.
        ok = WriteAxisControlword(dcsManager, dcsHandle, transactionHandle, axis, kEnableOperation, &errorInfo);
        if (ok && !acknowledged)
        {
            ok = 0;
            // A code already in errorInfo is kept and reported instead of the timeout.
            if (errorInfo.GetErrorCode() == 0)
            {
                SetGatewayError(ErrorCode::kTimeout, &errorInfo);
            }
        }
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Writes the target velocity first and then the controlword that lets the axis follow it. The
// value travels as raw 32 bits, so a negative velocity keeps its two's complement pattern.
int CGatewayDriveToDekt::MoveWithVelocity(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const uint8_t axis = AxisOrFirst(command, dcsManager, dcsHandle);
    uint8_t state = 0;
    int ok = WriteObjectUInt32Sub0(dcsManager, dcsHandle, transactionHandle, AxisCiA402Index(kTargetVelocity, axis),
                                   InputValue<uint32_t>(*command, 0), &errorInfo) &&
             ReadAxisState(dcsManager, dcsHandle, transactionHandle, axis, &state, &errorInfo);
    // From quick stop active, 0x000F leads back to operation enabled, provided the drive's quick
    // stop option keeps it in that state.
    if (ok && state == kStateQuickStopActive)
    {
        ok = WriteAxisControlword(dcsManager, dcsHandle, transactionHandle, axis, kEnableOperation, &errorInfo);
    }
    // Bit 8 is clear in this value, so a pending halt is released. Other states are not tested:
    // success says that the controlword was written, not that the axis turns.
    ok = ok && WriteAxisControlword(dcsManager, dcsHandle, transactionHandle, axis, kEnableOperation, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

// --- State machine.

int CGatewayDriveToDekt::AnswerStateTest(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle, EStateQuery query)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t state = 0;
    const int ok = ReadAxisState(dcsManager, dcsHandle, transactionHandle, AxisOrFirst(command, dcsManager, dcsHandle),
                                 &state, &errorInfo);
    command->SetResult(ok, &errorInfo);
    // ReadAxisState leaves 0 in the state when it fails, so ok is tested first; otherwise that
    // filler would be judged like a real state.
    SetReturnValue(*command, 0, static_cast<uint32_t>(ok != 0 && StateAnswers(query, state) ? 1 : 0));
    return ok;
}

// Condenses the CiA 402 states of the axis into the host's numbers: 1 disabled, 2 enabled, 3 quick
// stop, 4 fault. It answers 0 when the read fails or the state matches none of the cases. The
// numbers 1 to 3 are the ones SetDeviceState accepts.
int CGatewayDriveToDekt::GetDeviceState(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t state = 0;
    const int ok = ReadAxisState(dcsManager, dcsHandle, transactionHandle, AxisOrFirst(command, dcsManager, dcsHandle),
                                 &state, &errorInfo);
    int32_t deviceState = 0;
    // A failed read selects 0xFF instead of the 0 that ReadAxisState leaves behind, so it ends in
    // the default branch.
    switch (ok ? state : 0xFF)
    {
    case kStateNotReadyToSwitchOn:
    case kStateReadyToSwitchOn:
    case kStateSwitchedOn:
    case kStateSwitchOnDisabled:
        deviceState = 1;
        break;
    case kStateOperationEnabled:
        deviceState = 2;
        break;
    case kStateQuickStopActive:
        deviceState = 3;
        break;
    case kStateFault:
    case kStateFaultReactionActive:
        deviceState = 4;
        break;
    default:
        break;
    }
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, deviceState);
    return ok;
}

// Passes the command on to the handler of the requested state, and that handler sets the command's
// result. A fault, number 4 in GetDeviceState, cannot be requested and is refused like an unknown
// number.
int CGatewayDriveToDekt::SetDeviceState(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    switch (InputValue<uint32_t>(*command, 0))
    {
    case 1:
        return SetDisableState(command, dcsManager, dcsHandle, transactionHandle);
    case 2:
        return SetEnableState(command, dcsManager, dcsHandle, transactionHandle);
    case 3:
        return SetQuickStopState(command, dcsManager, dcsHandle, transactionHandle);
    default:
        return Refuse(command, dcsManager, dcsHandle, transactionHandle);
    }
}

int CGatewayDriveToDekt::SetDisableState(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // Shares the per-axis sequence in SetAxisDisableState, which works without a command object.
    const int ok = SetAxisDisableState(dcsManager, dcsHandle, transactionHandle,
                                       AxisOrFirst(command, dcsManager, dcsHandle), &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToDekt::SetEnableState(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // EnableDrive gets its access to the drive through SAxisStateSteps, which binds state reads,
    // controlword writes and waits to this one axis.
    const int ok = EnableDrive(
        SAxisStateSteps{*this, dcsManager, dcsHandle, transactionHandle, AxisOrFirst(command, dcsManager, dcsHandle)},
        &errorInfo);
    // The sequence can fail without an error code. The general code keeps the host from seeing a
    // failed command with error 0.
    if (!ok && errorInfo.GetErrorCode() == 0)
    {
        SetGatewayError(ErrorCode::kCommandFailed, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Sends the quick stop only from operation enabled and reports success without a write in other
// states. In ready to switch on or switched on, the same controlword would drop the axis to switch
// on disabled. The method does not wait for the stop to finish.
int CGatewayDriveToDekt::SetQuickStopState(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const uint8_t axis = AxisOrFirst(command, dcsManager, dcsHandle);
    uint8_t state = 0;
    int ok = ReadAxisState(dcsManager, dcsHandle, transactionHandle, axis, &state, &errorInfo);
    if (ok && state == kStateOperationEnabled)
    {
        ok = WriteAxisControlword(dcsManager, dcsHandle, transactionHandle, axis, kQuickStop, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Resets the fault of one axis and succeeds without writing if there is none. The state is not
// read again after the reset, so a fault whose cause persists is not noticed here.
bool CGatewayDriveToDekt::ClearAxisFault(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                         uintptr_t transactionHandle, uint8_t axis, CErrorInfo* errorInfo)
{
    uint8_t state = 0;
    if (!ReadAxisState(dcsManager, dcsHandle, transactionHandle, axis, &state, errorInfo))
    {
        return false;
    }
    // The reset acts on the rising edge of bit 7. Writing 0 first guarantees that edge even if
    // 0x0080 is still in the controlword from an earlier reset.
    return !StateAnswers(EStateQuery::Fault, state) ||
           (WriteAxisControlword(dcsManager, dcsHandle, transactionHandle, axis, 0, errorInfo) &&
            WriteAxisControlword(dcsManager, dcsHandle, transactionHandle, axis, kFaultReset, errorInfo));
}

bool CGatewayDriveToDekt::ClearAllAxisFaults(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                             uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    uint32_t productCode = 0;
    CErrorInfo ignored;
    // Only the success of this read matters; the product code itself is not used. Its error goes
    // into a separate object because a device without an answer is swept as well, over 32 axis
    // numbers instead of 6.
    const uint8_t axes = ReadValue(dcsManager, dcsHandle, transactionHandle, kProductCodeObject, 2, 4, &productCode,
                                   &ignored)
                             ? kKnownDeviceAxes
                             : kUnknownDeviceAxes;
    bool ok = true;
    for (uint8_t axis = 0; axis < axes; ++axis)
    {
        // A fresh object per axis, so the test for the abort code below cannot see the error of an
        // earlier axis.
        CErrorInfo axisError;
        ok = ClearAxisFault(dcsManager, dcsHandle, transactionHandle, axis, &axisError);
        // On a device with two axes, the read of axis 2's statusword at 0x7041 is the one that
        // ends the sweep. Other errors do not stop the loop, and the remaining axes still get
        // their reset.
        if (!ok && axisError.GetErrorCode() == kErrorObjectDoesNotExist)
        {
            // No such axis: the device has no more.
            ok = true;
            break;
        }
        if (errorInfo != nullptr)
        {
            *errorInfo = axisError;
        }
    }
    if (ok && errorInfo != nullptr)
    {
        *errorInfo = CErrorInfo();
    }
    return ok;
}

int CGatewayDriveToDekt::ClearFault(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                    uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t axis = 0;
    // A missing axis number is a valid request here and selects the sweep over all axes, hence no
    // error object for GetAxisId and no fallback to a first axis. A number found in the command or
    // on the handle limits the reset to that axis.
    const int ok = GetAxisId(command, dcsManager, dcsHandle, &axis, nullptr)
                       ? ClearAxisFault(dcsManager, dcsHandle, transactionHandle, axis, &errorInfo)
                       : ClearAllAxisFaults(dcsManager, dcsHandle, transactionHandle, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}
