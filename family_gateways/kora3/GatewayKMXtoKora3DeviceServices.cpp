// The device services of the Kora3 family base: the CiA 402 state wait and disable, the USB
// interface time-out, and the reset with the wait for the reboot.
#include "family_gateways/kora3/GatewayKMXtoKora3.h"

#include "core/command/LayerParameterStack.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "core/platform/DvxClock.h"
#include "device/DeviceCommandSetManager.h"

namespace
{
// Serves twice: as the stack's time-out in ms during the reset write, and as the sleep that
// follows it.
constexpr uint32_t kResetTimeout = 100;
constexpr uint32_t kRebootPollInterval = 10;
constexpr uint16_t kResetObject = 0x2F00;
// "rset" as little-endian text.
constexpr uint32_t kResetSignature = 0x74657372;
constexpr uint16_t kErrorRegister = 0x1001;
// A word address: word 8 is byte 16, and the 4-byte read in the reboot wait covers words 8 and 9.
constexpr uint32_t kSiiVendorIdWord = 8;
constexpr uint16_t kEsmPreOperational = 2;
constexpr uint16_t kControlwordDisableVoltage = 0x0000;
constexpr uint16_t kUsbTimeout = 0x2006;
}

int CGatewayKMXtoKora3::ReadDeviceState(const SDcsRoute& route, uint8_t* state, CErrorInfo* errorInfo)
{
    return ReadStateAt(route, CiA402Object::kStatusword, state, errorInfo);
}

int CGatewayKMXtoKora3::WaitForDeviceState(const SDcsRoute& route, uint8_t wanted, CErrorInfo* errorInfo)
{
    return WaitForStateAt(route, CiA402Object::kStatusword, wanted, errorInfo);
}

int CGatewayKMXtoKora3::DisableDevice(const SDcsRoute& route, CErrorInfo* errorInfo)
{
    return DisableAt(route, CiA402Object::kStatusword, CiA402Object::kControlword, errorInfo);
}

// After a failure the state output is 0, the same number as kStateNotReadyToSwitchOn, so callers
// must check the result before they use the state.
int CGatewayKMXtoKora3::ReadStateAt(const SDcsRoute& route, uint16_t statusword, uint8_t* state,
                                    CErrorInfo* errorInfo)
{
    uint32_t value = 0;
    uint32_t delivered = 0;
    int ok = ReadValue(route, statusword, 0, 2, &value, errorInfo, &delivered);
    // The state bits are all in the low byte; an answer without it shows no state.
    if (ok && delivered == 0)
    {
        SetGatewayError(ErrorCode::kBadDataSizeReceived, errorInfo);
        ok = 0;
    }
    // Example: statusword 0x0237 AND 0x6F gives 0x27, operation enabled; bits 4 and 9 have no part
    // in the state.
    if (state != nullptr)
    {
        *state = ok ? DecodeState(static_cast<uint16_t>(value)) : 0;
    }
    return ok;
}

// Polls by repeated reads. One failed read ends the wait at once with the read's own error, so
// this wait does not bridge a lost connection.
int CGatewayKMXtoKora3::WaitForStateAt(const SDcsRoute& route, uint16_t statusword, uint8_t wanted,
                                       CErrorInfo* errorInfo)
{
    const uint32_t start = CDvxClock::GetTickCount();
    for (;;)
    {
        uint8_t state = 0;
        if (!ReadStateAt(route, statusword, &state, errorInfo))
        {
            return 0;
        }
        if (state == wanted)
        {
            return 1;
        }
        // Checked after the read, so the state is read at least once and a wanted state seen in a
        // late read still counts as success. A slow read can stretch the wait beyond 5000 ms.
        if (CDvxClock::TicksSince(start) >= kStateTimeout)
        {
            SetGatewayError(ErrorCode::kTimeout, errorInfo);
            return 0;
        }
        // Other threads and the clock get their turn between reads.
        CDvxClock::Sleep(0);
    }
}

int CGatewayKMXtoKora3::DisableAt(const SDcsRoute& route, uint16_t statusword, uint16_t controlword,
                                  CErrorInfo* errorInfo)
{
    uint8_t state = 0;
    if (!ReadStateAt(route, statusword, &state, errorInfo))
    {
        return 0;
    }
    switch (state)
    {
    case kStateQuickStopActive:
    case kStateReadyToSwitchOn:
    case kStateSwitchedOn:
    case kStateOperationEnabled:
        // A refused controlword skips the wait and leaves the write's error in place. The wait is
        // needed because an accepted write does not yet mean that the drive has changed state.
        return WriteObjectUInt16(route, controlword, 0, kControlwordDisableVoltage, errorInfo) &&
               WaitForStateAt(route, statusword, kStateSwitchOnDisabled, errorInfo);
    // Success here does not promise state 0x40: a device in fault stays in fault, and its error is
    // not reset.
    case kStateFault:
    case kStateSwitchOnDisabled:
        return 1;
    // Reached for 0x00 and, for example, for 0x0F, which a statusword of 0x000F decodes to; no
    // controlword is sent.
    default:
        return 0;
    }
}

namespace
{
// Whether the handle runs "ZELTO SERIAL V2" over "USB", the only route with the time-out object.
bool HasUsbTimeoutObject(const SDcsRoute& route)
{
    CStdStr stackName;
    CStdStr interfaceName;
    // The manager test must come first, as the later terms call through it. A name that cannot be
    // read counts as no match.
    return route.dcsManager != nullptr &&
           route.dcsManager->GetProtocolStackName(route.dcsHandle, &stackName, nullptr) &&
           stackName == "ZELTO SERIAL V2" &&
           route.dcsManager->GetInterfaceName(route.dcsHandle, &interfaceName, nullptr) && interfaceName == "USB";
}
}

int CGatewayKMXtoKora3::ReadInterfaceTimeout(const SDcsRoute& route, uint16_t* value)
{
    uint16_t read = 0;
    // Reads into a local, so the caller's value keeps its content when the route does not match or
    // the read fails.
    if (!HasUsbTimeoutObject(route) || !DcsReadObject(route, kUsbTimeout, 0, &read, sizeof(read), nullptr))
    {
        return 0;
    }
    *value = read;
    return 1;
}

int CGatewayKMXtoKora3::WriteInterfaceTimeout(const SDcsRoute& route, uint16_t value)
{
    return HasUsbTimeoutObject(route) && DcsWriteObject(route, kUsbTimeout, 0, &value, sizeof(value), nullptr);
}

// Runs in a fixed order: save the stack settings, shorten the time-out, write the signature,
// sleep, request the ESM state, put the settings back, then wait for the reboot if asked. A
// success without the wait leaves the caller's error info untouched.
int CGatewayKMXtoKora3::ResetDevice(const SDcsRoute& route, bool waitForReboot, CErrorInfo* errorInfo,
                                    uint32_t rebootTimeout)
{
    if (route.dcsManager == nullptr)
    {
        return 0;
    }
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    CErrorInfo local;
    if (!route.dcsManager->GetProtocolStackSettings(route.dcsHandle, &baudrate, &timeout, &local))
    {
        // Settings that cannot be read could not be put back.
        AssignErrorInfo(local, errorInfo);
        return 0;
    }
    // Set before the write, so that an answer lost to the restart is given up after 100 ms instead
    // of the configured time-out. The baudrate is passed on unchanged.
    route.dcsManager->SetProtocolStackSettings(route.dcsHandle, baudrate, kResetTimeout, true, nullptr);
    int result = WriteObjectUInt32(route, kResetObject, 0, kResetSignature, &local);
    if (!result)
    {
        // A device that restarts before it answers leaves the write without an answer.
        const uint32_t code = local.GetErrorCode();
        // The two missing-frame codes count as a restart in progress; another code, such as a
        // refusal by the device, stays a failure. A device that is simply unreachable gives the
        // same codes, and just the reboot wait can tell the difference.
        result = code == ErrorCode::kEtherCatFrameNotReceived || code == ErrorCode::kV2FrameNotReceived ? 1 : 0;
        if (!result)
        {
            AssignErrorInfo(local, errorInfo);
        }
    }
    CDvxClock::Sleep(kResetTimeout);
    if (IsEtherCat(route))
    {
        // Requested even after a failed reset write, still under the short time-out; its outcome
        // does not change the result.
        DcsChangeEsmState(route, kEsmPreOperational, nullptr);
    }
    // Must come before the reboot wait, whose polls run with the caller's own time-out, and must
    // be reached after a failed write too.
    route.dcsManager->SetProtocolStackSettings(route.dcsHandle, baudrate, timeout, true, nullptr);
    if (result && waitForReboot)
    {
        // A device that does not come back has not been reset: the wait's failure is the answer.
        result = WaitForDeviceReboot(SDcsRoute{route.dcsManager, route.dcsHandle, 0}, errorInfo, rebootTimeout);
    }
    return result;
}

// Takes the first successful read as the sign that the device is back. The read register command
// is altered for the duration, so the stack saved here has to be put back on the way out.
int CGatewayKMXtoKora3::WaitForDeviceReboot(const SDcsRoute& route, CErrorInfo* errorInfo, uint32_t rebootTimeout)
{
    const uint32_t limit = rebootTimeout != 0 ? rebootTimeout : kRebootTimeout;
    CStdStr stackName;
    // Both register commands are required whatever the protocol stack; this exit comes before
    // anything is changed and sets no error code.
    if (m_writeRegister == nullptr || m_readRegister == nullptr || route.dcsManager == nullptr ||
        !route.dcsManager->GetProtocolStackName(route.dcsHandle, &stackName, nullptr))
    {
        return 0;
    }
    const bool etherCat = stackName == "EtherCAT-CoE";
    // The rebooting slave has no station address yet: the register reads go without one.
    CLayerParameterStack saved;
    const bool stripped = m_readRegister->GetLayerParameterStack() != nullptr;
    if (stripped)
    {
        // ReadRegister is about to hold another stack than the other commands.
        m_handedDown.Invalidate();
        const CLayerParameterStack& current = *m_readRegister->GetLayerParameterStack();
        // A full copy, since the reference points at the command's own stack, which is replaced
        // further down.
        saved.AssignStack(current);
        // Just a device set in front is handled; with an empty stack or another leading layer the
        // polls run with the settings as they are.
        if (!current.IsEmpty() && current.GetSet(0) != nullptr && current.GetSet(0)->GetLayer() == Layer::Device)
        {
            CLayerParameterStack working;
            working.SetLockOwner(current.GetLockOwner());
            for (size_t position = 1; position < current.GetSetCount(); ++position)
            {
                auto copy = std::make_unique<CLayerParameterSet>();
                if (const CLayerParameterSet* set = current.GetSet(position))
                {
                    copy->AssignLayerSet(*set);
                }
                working.AddLayerParameterSet(std::move(copy));
            }
            auto deviceSet = std::make_unique<CLayerParameterSet>();
            // The entry is removed from a copy, so the saved stack keeps its station address.
            deviceSet->AssignLayerSet(*current.GetSet(0));
            deviceSet->RemoveEntry("StationId");
            working.AddLayerParameterSet(std::move(deviceSet));
            m_readRegister->SetLayerParameterStack(working);
        }
    }
    const uint32_t start = CDvxClock::GetTickCount();
    CErrorInfo local;
    int result = 0;
    for (;;)
    {
        // Cleared per attempt, so a late success does not hand out the error of an earlier failed
        // poll.
        local = CErrorInfo();
        if (etherCat)
        {
            uint32_t vendorId = 0;
            result = ReadSiiEeprom(route, kSiiVendorIdWord, &vendorId, sizeof(vendorId), &local);
        }
        else
        {
            uint8_t errorRegister = 0;
            result = DcsReadObject(route, kErrorRegister, 0, &errorRegister, sizeof(errorRegister), &local);
        }
        if (result)
        {
            break;
        }
        // Taken before the sleep. With a limit of 8000, an attempt that ends at 7995 ms is
        // followed by one more, while one that ends at 8003 ms is the last, so the call can
        // outlast the limit by an attempt and a sleep.
        const uint32_t elapsed = CDvxClock::TicksSince(start);
        CDvxClock::Sleep(kRebootPollInterval);
        if (elapsed >= limit)
        {
            break;
        }
    }
    // The loop leaves by break, not return, so that this restore is reached on success and on
    // time-out alike.
    if (stripped)
    {
        m_readRegister->SetLayerParameterStack(saved);
    }
    // Replaces the caller's error info on success as well, then with an empty one.
    AssignErrorInfo(local, errorInfo);
    return result;
}
