/*
 * Gives Dekt gateways their access to single axes: it finds the axis a command is meant for,
 * shifts object indices to it and reads or writes values of checked size. Statusword, controlword
 * and state waits are built on ReadValue and WriteValue. SAxisStateSteps bundles these for one
 * axis, so that the state sequences shared with kora4 can run on it. A wait first asks the drive
 * how long its stop may take and then polls until a wanted state appears or that time is over. The
 * int and bool results are zero or false on failure, with the reason in errorInfo where one is
 * passed.
 */
#include "family_gateways/dekt/GatewayKMXtoDekt.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/gateway/CiA402Transition.h"
#include "core/od/CiA402Objects.h"
#include "core/platform/DvxClock.h"
#include "device/Command_DCS_Dekt.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/kora4/Kora4StateChanges.h"

#include <algorithm>
#include <memory>

namespace
{
constexpr uint16_t kCiA402AxisStride = 0x800;
constexpr uint16_t kAxisObjectStride = 0x30;
constexpr uint16_t kEncoderStride = 8;

constexpr uint16_t kStoppingValueObject = 0x4003;
constexpr uint8_t kStoppingValueSubIndex = 2;
constexpr uint16_t kStopDelayObject = 0x400D;
constexpr uint8_t kStopDelaySubIndex = 3;
// A stop delay with this value adds nothing to the timeout instead of counting as 65535 ms.
constexpr uint16_t kNoStopDelay = 0xFFFF;
constexpr uint16_t kQuickStopDeceleration = 0x6085;

// Lower bound of a state wait. It also applies when the drive's stopping parameters cannot be
// read.
constexpr uint32_t kMinimumStateTimeout = 5000;
// A device's stopping parameters cannot hold the gateway for longer than this.
constexpr uint64_t kMaximumStateTimeout = 60000;
constexpr uint32_t kStatePollMilliseconds = 10;

// Handed to the base class constructor as a function, so that the base can create Dekt commands
// without naming their type.
std::unique_ptr<CCommand_DCS> MakeDektCommand(uint32_t commandId)
{
    return std::make_unique<CCommand_DCS_Dekt>(commandId);
}

// In CiA 402 these transitions leave operation enabled, to switched on (5), ready to switch on
// (8), switch on disabled (9) and quick stop active (11). The motor may still be turning then, so
// the wait has to allow for braking.
bool StopsOnRamp(uint16_t transition)
{
    return transition == 5 || transition == 8 || transition == 9 || transition == 11;
}
}

CGatewayKMXtoDekt::CGatewayKMXtoDekt()
    : CGatewayKMXtoKora4(MakeDektCommand)
{
}

CGatewayKMXtoDekt::~CGatewayKMXtoDekt() = default;

// The statusword 0x6041 becomes 0x6841 for axis 1 and 0x7041 for axis 2. Axis 0 keeps the standard
// index.
uint16_t CGatewayKMXtoDekt::AxisCiA402Index(uint16_t index, uint8_t axis)
{
    return static_cast<uint16_t>(index + kCiA402AxisStride * axis);
}

// For objects outside the CiA 402 range, which lie closer together: 0x400D becomes 0x406D for axis
// 2.
uint16_t CGatewayKMXtoDekt::AxisIndex(uint16_t index, uint8_t axis)
{
    return static_cast<uint16_t>(index + kAxisObjectStride * axis);
}

uint16_t CGatewayKMXtoDekt::EncoderIndex(uint16_t index, uint8_t encoder)
{
    return static_cast<uint16_t>(index + kEncoderStride * encoder);
}

// An "AxisId" in the command wins over the one stored for the handle. If neither exists, *axis is
// left untouched and the error is set, unless the caller passes no errorInfo because a missing
// axis is acceptable to it.
bool CGatewayKMXtoDekt::GetAxisId(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                  uint8_t* axis, CErrorInfo* errorInfo) const
{
    uint8_t fromCommand = 0;
    if (command != nullptr && command->GetLayerParameter(Layer::Application, "AxisId", &fromCommand, 1, nullptr))
    {
        *axis = fromCommand;
        return true;
    }
    // The handle's value is fetched as two bytes, unlike the single byte in the command, and then
    // cut to its low byte.
    uint16_t fromHandle = 0;
    if (dcsManager != nullptr &&
        dcsManager->GetLayerParameter(Layer::Device, dcsHandle, "AxisId", &fromHandle, sizeof(fromHandle), nullptr))
    {
        *axis = static_cast<uint8_t>(fromHandle);
        return true;
    }
    if (errorInfo != nullptr)
    {
        errorInfo->SetError(ErrorCode::kBadParameter);
    }
    return false;
}

// Clears *value before the lookup and again after a failure, so the caller finds 0 whatever a
// failed lookup may have left there.
bool CGatewayKMXtoDekt::GetHandleByte(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, const char* name,
                                      uint8_t* value, CErrorInfo* errorInfo)
{
    *value = 0;
    if (dcsManager != nullptr && dcsManager->GetLayerParameter(Layer::Device, dcsHandle, name, value, 1, nullptr))
    {
        return true;
    }
    *value = 0;
    if (errorInfo != nullptr)
    {
        errorInfo->SetError(ErrorCode::kBadParameter);
    }
    return false;
}

// Falls back to axis 0 without an error, so a caller cannot tell a missing number from a stored 0.
// GetAxisId is the variant that reports the difference.
uint8_t CGatewayKMXtoDekt::GetHandleAxis(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle)
{
    uint16_t axis = 0;
    if (dcsManager == nullptr ||
        !dcsManager->GetLayerParameter(Layer::Device, dcsHandle, "AxisId", &axis, sizeof(axis), nullptr))
    {
        return 0;
    }
    return static_cast<uint8_t>(axis);
}

int CGatewayKMXtoDekt::ReadValue(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                 uintptr_t transactionHandle, uint16_t index, uint8_t subIndex, uint8_t size,
                                 uint32_t* value, CErrorInfo* errorInfo)
{
    *value = 0;
    if (size != 1 && size != 2 && size != 4)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    // Starts at 0 because a read of 1 or 2 bytes fills just the low part on a little-endian host.
    // The result is zero-extended, and callers cast it when the object is signed.
    uint32_t raw = 0;
    uint32_t bytesRead = 0;
    if (!ReadObject(dcsManager, dcsHandle, transactionHandle, index, subIndex, &raw, size, &bytesRead, errorInfo))
    {
        return 0;
    }
    // An answer of another length is an error even if the transfer succeeded: 2 bytes for a
    // requested 4 would otherwise pass as a complete value. *value stays 0 in that case.
    if (bytesRead != size)
    {
        SetGatewayError(ErrorCode::kBadDataSizeReceived, errorInfo);
        return 0;
    }
    *value = raw;
    return 1;
}

int CGatewayKMXtoDekt::WriteValue(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                  uintptr_t transactionHandle, uint16_t index, uint8_t subIndex, uint8_t size,
                                  uint32_t value, CErrorInfo* errorInfo)
{
    if (dcsManager == nullptr || (size != 1 && size != 2 && size != 4))
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    // Sends the first size bytes of value, which are the low ones on a little-endian host: 0xFF38
    // with size 2 goes out as 38 FF.
    return WriteObject(dcsManager, dcsHandle, transactionHandle, index, subIndex, &value, size, errorInfo);
}

int CGatewayKMXtoDekt::WriteObjectUInt32Sub0(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                             uintptr_t transactionHandle, uint16_t index, uint32_t value,
                                             CErrorInfo* errorInfo)
{
    return WriteValue(dcsManager, dcsHandle, transactionHandle, index, 0, 4, value, errorInfo);
}

// Sets *state to 0 on failure, so check the return value before using the state.
int CGatewayKMXtoDekt::ReadAxisState(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                     uintptr_t transactionHandle, uint8_t axis, uint8_t* state, CErrorInfo* errorInfo)
{
    uint32_t statusword = 0;
    const int ok = ReadValue(dcsManager, dcsHandle, transactionHandle, AxisCiA402Index(CiA402Object::kStatusword, axis),
                             0, 2, &statusword, errorInfo);
    *state = ok ? DecodeCiA402State(static_cast<uint16_t>(statusword)) : 0;
    return ok;
}

int CGatewayKMXtoDekt::WriteAxisControlword(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                            uintptr_t transactionHandle, uint8_t axis, uint16_t controlword,
                                            CErrorInfo* errorInfo)
{
    return WriteValue(dcsManager, dcsHandle, transactionHandle, AxisCiA402Index(CiA402Object::kControlword, axis), 0, 2,
                      controlword, errorInfo);
}

// These three methods forward to the gateway with the stored handle, transaction and axis. The
// object refers to the gateway and must not outlive it.
int CGatewayKMXtoDekt::SAxisStateSteps::ReadState(uint8_t* state, CErrorInfo* errorInfo) const
{
    return gateway.ReadAxisState(dcsManager, dcsHandle, transactionHandle, axis, state, errorInfo);
}

int CGatewayKMXtoDekt::SAxisStateSteps::WriteControlword(uint16_t controlword, CErrorInfo* errorInfo) const
{
    return gateway.WriteAxisControlword(dcsManager, dcsHandle, transactionHandle, axis, controlword, errorInfo);
}

int CGatewayKMXtoDekt::SAxisStateSteps::WaitForState(const std::vector<uint8_t>& states, CErrorInfo* errorInfo) const
{
    return gateway.WaitForAxisState(dcsManager, dcsHandle, transactionHandle, axis, states, errorInfo);
}

int CGatewayKMXtoDekt::SetAxisDisableState(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           uintptr_t transactionHandle, uint8_t axis, CErrorInfo* errorInfo)
{
    return DisableDrive(SAxisStateSteps{*this, dcsManager, dcsHandle, transactionHandle, axis}, errorInfo);
}

// Waits until the axis is in one of the given states. An empty list succeeds at once without
// touching the drive.
int CGatewayKMXtoDekt::WaitForAxisState(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle, uint8_t axis, const std::vector<uint8_t>& states,
                                        CErrorInfo* errorInfo)
{
    if (states.empty())
    {
        return 1;
    }
    uint32_t limit = 0;
    for (uint8_t target : states)
    {
        uint32_t candidate = 0;
        if (!GetTransitionTimeout(dcsManager, dcsHandle, transactionHandle, axis, target, &candidate, errorInfo))
        {
            return 0;
        }
        // Reaching any one of the states ends the wait, so the slowest of them sets the limit.
        // Limits of 5000 and 7200 ms give 7200.
        limit = std::max(limit, candidate);
    }
    const uint32_t start = CDvxClock::GetTickCount();
    for (;;)
    {
        uint8_t state = 0;
        if (!ReadAxisState(dcsManager, dcsHandle, transactionHandle, axis, &state, errorInfo))
        {
            return 0;
        }
        // Checked before the state is compared, so a state read after the limit is a timeout even
        // if it is a wanted one.
        if (CDvxClock::TicksSince(start) > limit)
        {
            SetGatewayError(ErrorCode::kTimeout, errorInfo);
            return 0;
        }
        CDvxClock::Sleep(kStatePollMilliseconds);
        // Compares the state read before the pause, so even an immediate match takes one poll
        // interval.
        if (std::find(states.begin(), states.end(), state) != states.end())
        {
            return 1;
        }
    }
}

// Adds the ramp time and the stop delay for the transition from the present state to the target.
// Both are optional: if they cannot be read they count as 0, while a failed state read fails the
// method.
int CGatewayKMXtoDekt::GetTransitionTimeout(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                            uintptr_t transactionHandle, uint8_t axis, uint8_t target,
                                            uint32_t* limit, CErrorInfo* errorInfo)
{
    uint8_t state = 0;
    if (!ReadAxisState(dcsManager, dcsHandle, transactionHandle, axis, &state, errorInfo))
    {
        return 0;
    }
    uint16_t transition = 0;
    GetCiA402Transition(state, target, &transition);
    uint32_t stoppingTime = 0;
    uint64_t total = GetStoppingTime(dcsManager, dcsHandle, transactionHandle, axis, transition, &stoppingTime)
                         ? stoppingTime
                         : 0;
    // With 7000 ms of ramp and a delay of 200 the limit is 7200 ms; with 2000 and 200 it is raised
    // to 5000. The sum is 64 bits wide, so it cannot wrap before it is clamped.
    if (StopsOnRamp(transition))
    {
        uint32_t delay = 0;
        CErrorInfo ignored;
        if (ReadValue(dcsManager, dcsHandle, transactionHandle, AxisIndex(kStopDelayObject, axis),
                      kStopDelaySubIndex, 2, &delay, &ignored) &&
            delay != kNoStopDelay)
        {
            total += delay;
        }
    }
    *limit = static_cast<uint32_t>(std::clamp<uint64_t>(total, kMinimumStateTimeout, kMaximumStateTimeout));
    return 1;
}

// Returns 0 if no ramp time can be derived, which the caller treats as no extra time and not as an
// error. Read errors therefore stay in a local object.
int CGatewayKMXtoDekt::GetStoppingTime(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                       uintptr_t transactionHandle, uint8_t axis, uint16_t transition,
                                       uint32_t* milliseconds)
{
    *milliseconds = 0;
    uint16_t optionCodeObject = 0;
    // Selects the option code object that tells how the drive stops in this transition: disable
    // operation, shutdown or quick stop. Transitions 8 and 9 share the shutdown one.
    switch (transition)
    {
    case 5:
        optionCodeObject = 0x605C;
        break;
    case 8:
    case 9:
        optionCodeObject = 0x605B;
        break;
    case 11:
        optionCodeObject = 0x605A;
        break;
    default:
        return 0;
    }
    CErrorInfo ignored;
    uint32_t optionCode = 0;
    // Codes other than 1, 2 and 6 yield no ramp time. The code is compared unsigned, so a negative
    // one such as -1 arrives as 0xFFFF and matches none of them.
    if (!ReadValue(dcsManager, dcsHandle, transactionHandle, AxisCiA402Index(optionCodeObject, axis), 0, 2, &optionCode,
                   &ignored) ||
        (optionCode != 1 && optionCode != 2 && optionCode != 6))
    {
        return 0;
    }
    uint32_t deceleration = 0;
    uint32_t value = 0;
    if (!ReadValue(dcsManager, dcsHandle, transactionHandle, AxisCiA402Index(kQuickStopDeceleration, axis), 0, 4,
                   &deceleration, &ignored) ||
        !ReadValue(dcsManager, dcsHandle, transactionHandle, AxisIndex(kStoppingValueObject, axis),
                   kStoppingValueSubIndex, 4, &value, &ignored) ||
        deceleration == 0)
    {
        // Without a deceleration the drive stops without a ramp.
        return 0;
    }
    // A value of 3000 and a deceleration of 1500 give 2000 ms. The product needs 64 bits, since a
    // value above 4294967 times 1000 would overflow 32, and the cap makes the narrowing below
    // lossless.
    const uint64_t time = static_cast<uint64_t>(value) * 1000U / deceleration;
    *milliseconds = static_cast<uint32_t>(std::min<uint64_t>(time, kMaximumStateTimeout));
    return 1;
}
