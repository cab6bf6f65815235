// The device services of the Torv and Vinto family body: the CiA 402 state wait and disable
// sequence, parameter store, restore and load, the reset by program control, the wait for the
// reboot and the device's own serial time-out.
#include "family_gateways/torv/GatewayKMXtoTorvFamily.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "core/platform/DvxClock.h"
#include "device/DeviceCommandSetManager.h"

#include <algorithm>
#include <array>

namespace
{
// The answer of a reset that the restart itself cut off: no answer, or a time-out, on any route.
constexpr std::array<uint32_t, 5> kNoAnswerCodes = {
    ErrorCode::kTimeout,
    0x05040000,  // the device's "SDO timeout"
    ErrorCode::kSdoResponseNotReceived,
    ErrorCode::kV2FrameNotReceived,
    ErrorCode::kEtherCatFrameNotReceived,
};

// Used as milliseconds for both the protocol-stack and the device time-out, so it must stay within
// the 16 bits that WithTimeouts casts the device value to.
constexpr uint32_t kParameterTimeout = 5000;
// Serves twice in ResetDevice: as the time-out while the request is out, and as the length of the
// sleep after it.
constexpr uint32_t kResetTimeout = 100;
constexpr uint32_t kRebootTimeout = 8000;
constexpr uint32_t kRebootPollInterval = 10;
constexpr int kPreOperationalRepeats = 10;

// Read from the low byte up, 0x65766173 is 73 61 76 65, "save" in ASCII, and 0x64616F6C is 6C 6F
// 61 64, "load".
constexpr uint32_t kSignatureSave = 0x65766173;
constexpr uint32_t kSignatureLoad = 0x64616F6C;
constexpr uint16_t kStoreParameters = 0x1010;
constexpr uint16_t kRestoreParameters = 0x1011;
constexpr uint16_t kParameterSets = 0x2110;
// Sub-indices of 0x2110. The set number goes to sub 3 first, because the signature written to sub
// 1 or 2 carries no number of its own.
constexpr uint8_t kParameterSetStore = 1;
constexpr uint8_t kParameterSetLoad = 2;
constexpr uint8_t kParameterSetNumber = 3;
constexpr uint16_t kProgramControl = 0x1F51;
constexpr uint32_t kProgramReset = 2;
constexpr uint16_t kErrorRegister = 0x1001;
constexpr uint16_t kNmtEnterPreOperational = 0x80;
constexpr uint16_t kControlwordDisableVoltage = 0x0000;

constexpr uint16_t kRs232Timeout = 0x2005;
constexpr uint16_t kUsbTimeout = 0x2006;

bool IsNoAnswer(uint32_t code)
{
    return std::find(kNoAnswerCodes.begin(), kNoAnswerCodes.end(), code) != kNoAnswerCodes.end();
}

// The layer-3 "ParameterSetId" of the command; 0 when it is absent.
uint8_t ParameterSetId(CCommandRoot* command)
{
    uint8_t setId = 0;
    if (command == nullptr || !command->GetLayerParameter(Layer::Device, "ParameterSetId", &setId, sizeof(setId),
                                                          nullptr))
    {
        // Zeroed again so that the result does not depend on what a failed read left in the
        // variable.
        setId = 0;
    }
    return setId;
}
}

bool CGatewayKMXtoTorvFamily::IsLostToRestart(uint32_t code)
{
    return IsNoAnswer(code);
}

// The stack time-out is changed first, so the read and write of the device's time-out already run
// under the new one. A time-out that could not be read is neither changed nor put back, and the
// operation runs all the same. Errors of this bracket are dropped, so callers see only the
// operation's own.
int CGatewayKMXtoTorvFamily::WithTimeouts(const SDcsRoute& route, uint32_t milliseconds, bool deviceTimeout,
                                          const std::function<int()>& operation)
{
    // Fetched only to be handed back unchanged, since the setter takes baud rate and time-out
    // together.
    uint32_t baudrate = 0;
    uint32_t stackTimeout = 0;
    const bool stackSaved = route.dcsManager != nullptr &&
                            route.dcsManager->GetProtocolStackSettings(route.dcsHandle, &baudrate, &stackTimeout,
                                                                       nullptr);
    if (stackSaved)
    {
        route.dcsManager->SetProtocolStackSettings(route.dcsHandle, baudrate, milliseconds, true, nullptr);
    }
    // The device's own time-out is changed only when it could be read, so that a failed read
    // never leaves a value in the device that it did not hold.
    uint16_t deviceValue = 0;
    const bool deviceSaved = deviceTimeout && ReadDeviceTimeout(route, &deviceValue) != 0;
    if (deviceSaved)
    {
        // The cast keeps the low 16 bits, so with deviceTimeout set the milliseconds must not
        // exceed 65535; the 5000 and 100 used here fit.
        WriteDeviceTimeout(route, static_cast<uint16_t>(milliseconds));
    }
    // The result is held rather than returned at once, so that a failed operation also gets its
    // time-outs put back.
    const int result = operation();
    if (stackSaved)
    {
        route.dcsManager->SetProtocolStackSettings(route.dcsHandle, baudrate, stackTimeout, true, nullptr);
    }
    if (deviceSaved)
    {
        WriteDeviceTimeout(route, deviceValue);
    }
    return result;
}

int CGatewayKMXtoTorvFamily::WaitForDeviceState(const SDcsRoute& route, uint8_t wanted, CErrorInfo* errorInfo)
{
    const uint32_t start = CDvxClock::GetTickCount();
    // State 0x00 is not waited for: success is returned without reading the statusword.
    if (wanted == kStateNotReadyToSwitchOn)
    {
        return 1;
    }
    for (;;)
    {
        uint8_t state = 0;
        // One failed read ends the wait with that read's error; there is no retry.
        if (!ReadDeviceState(route, &state, errorInfo))
        {
            return 0;
        }
        // Checked before the state is compared, so a wanted state read after 5001 ms still fails,
        // while one read at exactly 5000 ms passes.
        if (CDvxClock::TicksSince(start) > kStateTimeout)
        {
            SetGatewayError(ErrorCode::kTimeout, errorInfo);
            return 0;
        }
        if (state == wanted)
        {
            return 1;
        }
    }
}

int CGatewayKMXtoTorvFamily::SetDisableState(const SDcsRoute& route, CErrorInfo* errorInfo)
{
    uint8_t state = 0;
    if (!ReadDeviceState(route, &state, errorInfo))
    {
        return 0;
    }
    switch (state)
    {
    case kStateQuickStopActive:
    case kStateReadyToSwitchOn:
    case kStateSwitchedOn:
    case kStateOperationEnabled:
        // A failed write returns at once with its error and skips the wait. The wait is virtual,
        // so a family can end the sequence on another condition.
        return WriteObjectUInt16(route, CiA402Object::kControlword, 0, kControlwordDisableVoltage, errorInfo) &&
               WaitForDisabled(route, errorInfo);
    // Success here does not mean 0x40: a device in fault stays in fault, as no controlword is
    // sent.
    case kStateFault:
    case kStateSwitchOnDisabled:
        return 1;
    // States 0x00 and 0x0F end here. The error info holds only what the successful read left, so
    // callers must go by the return value.
    default:
        return 0;
    }
}

int CGatewayKMXtoTorvFamily::WaitForDisabled(const SDcsRoute& route, CErrorInfo* errorInfo)
{
    return WaitForDeviceState(route, kStateSwitchOnDisabled, errorInfo);
}

int CGatewayKMXtoTorvFamily::RestoreDefaultParameters(const SDcsRoute& route, bool factory, CErrorInfo* errorInfo)
{
    return WithTimeouts(route, kParameterTimeout, true, [&]() -> int {
        return WriteObjectUInt32(route, kRestoreParameters, factory ? 4 : 1, kSignatureLoad, errorInfo);
    });
}

int CGatewayKMXtoTorvFamily::LoadParameterSet(const SDcsRoute& route, CCommandRoot* command, CErrorInfo* errorInfo)
{
    const uint8_t setId = ParameterSetId(command);
    return WithTimeouts(route, kParameterTimeout, true, [&]() -> int {
        // The set is selected before the load is triggered; if the selection fails, "load" is not
        // sent and no other set gets loaded by mistake.
        return WriteObjectUInt8(route, kParameterSets, kParameterSetNumber, setId, errorInfo) &&
               WriteObjectUInt32(route, kParameterSets, kParameterSetLoad, kSignatureLoad, errorInfo);
    });
}

int CGatewayKMXtoTorvFamily::StoreParameters(const SDcsRoute& route, CCommandRoot* command, bool parameterSet,
                                             CErrorInfo* errorInfo)
{
    // With false only the protocol-stack time-out is raised; the device's own is neither read nor
    // written.
    return WithTimeouts(route, kParameterTimeout, false, [&]() -> int {
        if (!parameterSet)
        {
            return WriteObjectUInt32(route, kStoreParameters, 1, kSignatureSave, errorInfo);
        }
        return WriteObjectUInt8(route, kParameterSets, kParameterSetNumber, ParameterSetId(command), errorInfo) &&
               WriteObjectUInt32(route, kParameterSets, kParameterSetStore, kSignatureSave, errorInfo);
    });
}

int CGatewayKMXtoTorvFamily::ResetDevice(const SDcsRoute& route, bool waitForReboot, CErrorInfo* errorInfo)
{
    // Without a device there is nothing to wait for.
    if (route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    // Collects the write's error apart from the caller's, because a lost answer counts as success
    // and must not show up there.
    CErrorInfo local;
    const int result = WithTimeouts(route, kResetTimeout, true, [&]() -> int {
        const int written = WriteObjectUInt32(route, kProgramControl, 1, kProgramReset, &local);
        // Sleeps after a failed write too, before its code is judged.
        CDvxClock::Sleep(kResetTimeout);
        // A device that restarts before it answers leaves the write without an answer; any other
        // failure (refused by the device, or never sent) means the reset may not have happened.
        if (written == 0 && !IsNoAnswer(local.GetErrorCode()))
        {
            return 0;
        }
        // Drops the error of a lost answer: a write that ended with 0x05040000 leaves here as a
        // success with empty error info.
        local = CErrorInfo();
        if (waitForReboot)
        {
            // The outcome is ignored, so the reset reports success even when the device does not
            // answer within the wait. The route keeps manager and handle, but its third field is 0
            // instead of the caller's.
            WaitForReboot(SDcsRoute{route.dcsManager, route.dcsHandle, 0}, nullptr);
        }
        return 1;
    });
    AssignErrorInfo(local, errorInfo);
    return result;
}

// The first read goes out at once, so callers must give the device time to go down beforehand, as
// ResetDevice does with its sleep.
int CGatewayKMXtoTorvFamily::WaitForReboot(const SDcsRoute& route, CErrorInfo* errorInfo)
{
    if (route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    const uint32_t start = CDvxClock::GetTickCount();
    CErrorInfo local;
    for (;;)
    {
        // Cleared for each try, so that a time-out reports the last read's error alone.
        local = CErrorInfo();
        uint8_t errorRegister = 0;
        if (DcsReadObject(route, kErrorRegister, 0, &errorRegister, sizeof(errorRegister), &local))
        {
            AssignErrorInfo(local, errorInfo);
            return 1;
        }
        for (int repeat = 0; repeat < kPreOperationalRepeats; ++repeat)
        {
            DcsSendNmtService(route, kNmtEnterPreOperational, nullptr);
        }
        // Taken before the sleep and tested after it: at 7995 ms another read follows, at 8000 ms
        // the loop sleeps once more and ends. Time spent in the reads counts too, so if each takes
        // the 100 ms set by ResetDevice, about 70 tries fit, not 800.
        const uint32_t elapsed = CDvxClock::TicksSince(start);
        CDvxClock::Sleep(kRebootPollInterval);
        if (elapsed >= kRebootTimeout)
        {
            break;
        }
    }
    AssignErrorInfo(local, errorInfo);
    return 0;
}

namespace
{
// The device's serial time-out object of the handle's route; 0 for none.
uint16_t DeviceTimeoutObject(const SDcsRoute& route, uint16_t rs232Object)
{
    CStdStr stackName;
    CStdStr interfaceName;
    // The interface name is asked for only once the stack name has matched; a failed query of
    // either gives 0, like a route without such an object.
    if (route.dcsManager == nullptr || !route.dcsManager->GetProtocolStackName(route.dcsHandle, &stackName, nullptr) ||
        (stackName != "ZELTO_RS232" && stackName != "ZELTO SERIAL V2") ||
        !route.dcsManager->GetInterfaceName(route.dcsHandle, &interfaceName, nullptr))
    {
        return 0;
    }
    if (interfaceName == "RS232")
    {
        // May itself be 0 when a family overrides Rs232TimeoutObject to have none; callers then
        // skip the access.
        return rs232Object;
    }
    return interfaceName == "USB" ? kUsbTimeout : 0;
}
}

uint16_t CGatewayKMXtoTorvFamily::Rs232TimeoutObject() const
{
    return kRs232Timeout;
}

int CGatewayKMXtoTorvFamily::ReadDeviceTimeout(const SDcsRoute& route, uint16_t* value)
{
    const uint16_t object = DeviceTimeoutObject(route, Rs232TimeoutObject());
    // With object 0 the device is not accessed and value stays as it was, which makes WithTimeouts
    // leave the device's time-out alone.
    return object != 0 && ReadUInt16(route, object, 0, value, nullptr);
}

int CGatewayKMXtoTorvFamily::WriteDeviceTimeout(const SDcsRoute& route, uint16_t value)
{
    const uint16_t object = DeviceTimeoutObject(route, Rs232TimeoutObject());
    return object != 0 && WriteObjectUInt16(route, object, 0, value, nullptr);
}
