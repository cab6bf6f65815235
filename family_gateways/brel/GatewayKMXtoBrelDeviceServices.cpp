// The device services of the Brel family base: the state wait timed from the stopping parameters,
// the reset by NMT broadcast or program control, the wait for the reboot and the transfer rates
// of the CAN and RS232 interfaces.
#include "family_gateways/brel/GatewayKMXtoBrel.h"

#include "core/error/ErrorCodes.h"
#include "core/gateway/CiA402Transition.h"
#include "core/platform/DvxClock.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/kora4/GatewayKMXtoKora4.h"

#include <algorithm>
#include <array>

namespace
{
constexpr uint16_t kQuickStopOptionCode = 0x605A;
constexpr uint16_t kShutdownOptionCode = 0x605B;
constexpr uint16_t kDisableOperationOptionCode = 0x605C;
constexpr uint16_t kQuickStopDeceleration = 0x6085;
constexpr uint16_t kStopTimeDividend = 0x30D3;
constexpr uint16_t kExtraStopWait = 0x30E0;
constexpr uint8_t kExtraStopWaitSub = 3;
constexpr uint16_t kNoExtraWait = 0xFFFF;
constexpr uint32_t kStatePollInterval = 10;

constexpr uint16_t kErrorRegister = 0x1001;
constexpr uint16_t kProgramControl = 0x1F51;
constexpr uint8_t kProgramReset = 2;
constexpr uint16_t kNmtResetNode = 0x81;
constexpr uint16_t kNmtEnterPreOperational = 0x80;
constexpr uint16_t kAllNodes = 0;
constexpr uint32_t kRebootTimeout = 8000;
constexpr uint32_t kRebootPollInterval = 10;
constexpr int kPreOperationalRepeats = 10;

constexpr uint16_t kCanBitRate = 0x2001;
constexpr uint16_t kRs232BitRate = 0x2002;
constexpr uint16_t kProbeCode = 7;
// Codes below this one are read through the current table without a probe; from 5 on, the two code
// tables have to be told apart.
constexpr uint16_t kFirstNewerCode = 5;
// This rate is code 4 in the older table, the last one below kFirstNewerCode. Slower rates need
// the probe before a code can be chosen.
constexpr uint32_t kLowestCommonCanRate = 125000;

constexpr const char* kStackCanOpen = "CANopen";
constexpr const char* kStackEtherCat = "EtherCAT-CoE";
constexpr const char* kInterfaceRs232 = "RS232";

// The position in the array is the code on the device, 0 for 9600 up to 5 for 115200, so the order
// must not change.
constexpr std::array<uint32_t, 6> kRs232BitRates = {9600, 14400, 19200, 38400, 57600, 115200};
// Serves only as the list of rates that may be written; the code itself comes from
// CanBitRateToCode or the older table.
constexpr std::array<uint32_t, 8> kCanBitRates = {1000000, 800000, 500000, 250000, 125000, 50000, 20000, 0xFFFFFFFF};
// The codes of devices that refuse code 7.
constexpr std::array<SCanBitRateCode, 8> kOlderCanBitRateCodes = {
    {{0, 1000000}, {1, 800000}, {2, 500000}, {3, 250000}, {4, 125000}, {5, 50000}, {6, 20000}, {9, 0xFFFFFFFF}}};

// An unknown rate gives 0, which is also the code of 1000000. The caller must check the rate
// first, as WriteTransferRate does against kCanBitRates; all eight rates there have a row in the
// older table.
uint16_t OlderCanBitRateToCode(uint32_t bitRate)
{
    const auto found = std::find_if(kOlderCanBitRateCodes.begin(), kOlderCanBitRateCodes.end(),
                                    [&](const SCanBitRateCode& row) { return row.bitRate == bitRate; });
    return found != kOlderCanBitRateCodes.end() ? found->code : 0;
}

// Without a manager neither name is asked for. No error info is passed down, so a failure here
// leaves the caller's error info as it was.
bool GetNames(const SDcsRoute& route, CStdStr* stackName, CStdStr* interfaceName)
{
    return route.dcsManager != nullptr && route.dcsManager->GetProtocolStackName(route.dcsHandle, stackName, nullptr) &&
           route.dcsManager->GetInterfaceName(route.dcsHandle, interfaceName, nullptr);
}
}

// --- Device state.

int CGatewayKMXtoBrel::GetStopTime(const SDcsRoute& route, uint16_t transition, uint32_t* milliseconds,
                                   CErrorInfo* errorInfo)
{
    // Cleared before anything can fail, so each early return leaves a time of 0 rather than an old
    // value.
    if (milliseconds != nullptr)
    {
        *milliseconds = 0;
    }
    uint16_t optionObject = 0;
    switch (transition)
    {
    // The numbers are those of the CiA 402 state machine, and all four transitions leave operation
    // enabled. Transition 9, disable voltage, shares the option object of transition 8, shutdown.
    case 5:
        optionObject = kDisableOperationOptionCode;
        break;
    case 8:
    case 9:
        optionObject = kShutdownOptionCode;
        break;
    case 11:
        optionObject = kQuickStopOptionCode;
        break;
    default:
        // No stop time applies here, which is not reported as an error: errorInfo stays untouched,
        // as it does for an option code other than 1, 2 and 6. Failed reads further down do
        // receive errorInfo.
        return 0;
    }
    uint64_t optionCode = 0;
    if (!ReadValue(route, optionObject, 0, 2, &optionCode, errorInfo))
    {
        return 0;
    }
    if (optionCode != 1 && optionCode != 2 && optionCode != 6)
    {
        return 0;
    }
    uint64_t deceleration = 0;
    uint64_t dividend = 0;
    if (!ReadValue(route, kQuickStopDeceleration, 0, 4, &deceleration, errorInfo) ||
        !ReadValue(route, kStopTimeDividend, 1, 4, &dividend, errorInfo))
    {
        return 0;
    }
    // Without a deceleration the drive stops at once; the product is kept in 64 bits so that a
    // large dividend does not wrap.
    const uint64_t stopTime = deceleration != 0 ? dividend * 1000 / deceleration : 0;
    // A dividend of 3000 and a deceleration of 10000 give 300 ms. The cap is applied before the
    // cast to 32 bits: 4000000000 with a deceleration of 1 gives 60000 instead of a truncated
    // number.
    if (milliseconds != nullptr)
    {
        *milliseconds = static_cast<uint32_t>(std::min<uint64_t>(stopTime, kStateTimeoutCeiling));
    }
    return 1;
}

int CGatewayKMXtoBrel::GetStateTransitionTimeout(const SDcsRoute& route, uint8_t wanted, uint32_t* milliseconds,
                                                 CErrorInfo* errorInfo)
{
    uint8_t state = 0;
    if (!ReadDeviceState(route, &state, errorInfo))
    {
        return 0;
    }
    // The result of the lookup is not tested. A transition still at 0 matches no case in
    // GetStopTime and gets no extra wait, so the time-out ends up at its lower limit.
    uint16_t transition = 0;
    GetCiA402Transition(state, wanted, &transition);
    uint64_t timeout = 0;
    uint32_t stopTime = 0;
    // A missing stop time must not fail the whole calculation, so its error is discarded and the
    // time stays 0 until the clamp raises it.
    if (GetStopTime(route, transition, &stopTime, nullptr))
    {
        timeout = stopTime;
    }
    // Tested separately from the stop time, because the extra wait counts even when the option
    // code yielded no stop time.
    if (transition == 5 || transition == 8 || transition == 9 || transition == 11)
    {
        uint64_t extraWait = 0;
        if (ReadValue(route, kExtraStopWait, kExtraStopWaitSub, 2, &extraWait, nullptr) && extraWait != kNoExtraWait)
        {
            timeout += extraWait;
        }
    }
    // A stop time of 1200 ms with an extra wait of 5000 ms gives 6200 ms, while 300 ms without an
    // extra wait is raised to the lower limit of 5000 ms.
    if (milliseconds != nullptr)
    {
        *milliseconds = static_cast<uint32_t>(std::clamp<uint64_t>(timeout, kStateTimeout, kStateTimeoutCeiling));
    }
    return 1;
}

int CGatewayKMXtoBrel::WaitForDeviceStates(const SDcsRoute& route, std::initializer_list<uint8_t> wanted,
                                           CErrorInfo* errorInfo)
{
    uint32_t timeout = 0;
    // Any one of the wanted states may be the one reached, so the longest of their time-outs
    // applies. This has to run before the wait, since each time-out depends on the state the
    // device is in now.
    for (uint8_t state : wanted)
    {
        uint32_t stateTimeout = 0;
        if (!GetStateTransitionTimeout(route, state, &stateTimeout, errorInfo))
        {
            return 0;
        }
        timeout = std::max(timeout, stateTimeout);
    }
    if (wanted.size() == 0)
    {
        return 1;
    }
    // The clock starts after the parameter reads, so the time they take is not charged to the
    // transition.
    const uint32_t start = CDvxClock::GetTickCount();
    uint8_t state = kStateNotReadyToSwitchOn;
    for (;;)
    {
        if (std::find(wanted.begin(), wanted.end(), state) != wanted.end())
        {
            return 1;
        }
        // A failed read ends the wait at once with the error of that read. WaitForReboot differs
        // here: it expects failed reads and goes on polling.
        if (!ReadDeviceState(route, &state, errorInfo))
        {
            return 0;
        }
        if (CDvxClock::TicksSince(start) > timeout)
        {
            SetGatewayError(ErrorCode::kTimeout, errorInfo);
            return 0;
        }
        CDvxClock::Sleep(kStatePollInterval);
    }
}

// --- Reset and reboot.

int CGatewayKMXtoBrel::ResetDevice(const SDcsRoute& route, CCommandRoot* command, bool broadcast,
                                   bool waitForReboot, uint32_t settleMilliseconds, CErrorInfo* errorInfo)
{
    if (route.dcsManager == nullptr)
    {
        return 0;
    }
    CErrorInfo local;
    // Sending, sleeping and waiting for the reboot all run under the changed time-outs, so the
    // settle time also governs how long each poll of the reboot wait can take. Errors gather in
    // local and reach the caller only after WithTimeouts has returned.
    const int result = WithTimeouts(route, settleMilliseconds, true, [&]() -> int {
        const int sent = broadcast ? DcsSendNMTService(route, kAllNodes, kNmtResetNode, &local)
                                   : WriteObjectUInt8(route, kProgramControl, 1, kProgramReset, &local);
        // The sleep comes before the result is judged, because a device that is restarting may
        // leave the request unanswered and still needs this time.
        CDvxClock::Sleep(settleMilliseconds);
        // Only a request the restart cut off counts as done; one refused by the device, or never
        // sent, means the device may not have restarted.
        if (sent == 0 && !IsLostToRestart(local.GetErrorCode()))
        {
            return 0;
        }
        // The error of the lost answer is wiped here; otherwise the caller would get a success
        // together with an error code.
        local = CErrorInfo();
        if (waitForReboot)
        {
            // Result and error of the wait are both dropped, so a 1 from ResetDevice does not
            // prove that the device answers again.
            WaitForReboot(SDcsRoute{route.dcsManager, route.dcsHandle, 0}, command, nullptr);
        }
        return 1;
    });
    AssignErrorInfo(local, errorInfo);
    return result;
}

int CGatewayKMXtoBrel::WaitForReboot(const SDcsRoute& route, CCommandRoot* command, CErrorInfo* errorInfo)
{
    if (route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    CStdStr stackName;
    route.dcsManager->GetProtocolStackName(route.dcsHandle, &stackName, nullptr);
    if (stackName == kStackEtherCat)
    {
        SetGatewayError(ErrorCode::kFunctionNotSupported, errorInfo);
        return 0;
    }
    uint8_t nodeId = 0;
    // NMT needs both the CANopen stack and a known node id. If either is missing the loop only
    // polls, and the failed node lookup is not reported.
    const bool sendsNmt = stackName == kStackCanOpen &&
                          GetNodeId(this, command, route.dcsManager, route.dcsHandle, nodeId, nullptr);
    const uint32_t start = CDvxClock::GetTickCount();
    CErrorInfo local;
    for (;;)
    {
        // Emptied on each turn, so that after the time limit the caller sees the error of the last
        // attempt only.
        local = CErrorInfo();
        uint8_t errorRegister = 0;
        // The value of the register is not looked at. Any answer shows that the device is back,
        // even one that reports an error.
        if (DcsReadObject(route, kErrorRegister, 0, &errorRegister, sizeof(errorRegister), &local))
        {
            AssignErrorInfo(local, errorInfo);
            return 1;
        }
        for (int repeat = 0; sendsNmt && repeat < kPreOperationalRepeats; ++repeat)
        {
            // NMT services are not confirmed in CANopen, so the result says nothing about the
            // node; the next read shows whether it is there.
            DcsSendNMTService(route, nodeId, kNmtEnterPreOperational, nullptr);
        }
        // The limit is checked between attempts and does not cut off a running read. A read that
        // starts at 7990 ms may finish later, and its success still counts.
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

// --- Transfer rates.

int CGatewayKMXtoBrel::TestBitRateObjectWritable(const SDcsRoute& route, bool* writable, CErrorInfo* errorInfo)
{
    uint16_t code = 0;
    // The present code must be known before the probe overwrites it. If it cannot be read, nothing
    // is written to the device.
    if (!ReadUInt16(route, kCanBitRate, 0, &code, errorInfo))
    {
        return 0;
    }
    CErrorInfo probe;
    // A refusal is a valid outcome of the test, so its error stays in a local object and does not
    // reach the caller.
    const bool accepted = WriteObjectUInt16(route, kCanBitRate, 0, kProbeCode, &probe) != 0;
    // The old code goes back whatever the probe gave: a probe whose answer was lost may have
    // changed the device all the same.
    if (!WriteObjectUInt16(route, kCanBitRate, 0, code, errorInfo))
    {
        return 0;
    }
    // Reached only once the old code is back on the device, so an answer in writable also means
    // that the bit rate setting was restored.
    if (writable != nullptr)
    {
        *writable = accepted;
    }
    return 1;
}

int CGatewayKMXtoBrel::ReadTransferRate(const SDcsRoute& route, uint32_t* bitRate, CErrorInfo* errorInfo)
{
    CStdStr stackName;
    CStdStr interfaceName;
    if (!GetNames(route, &stackName, &interfaceName))
    {
        return 0;
    }
    uint16_t code = 0;
    uint32_t rate = 0;
    if (stackName == kStackCanOpen)
    {
        if (!ReadUInt16(route, kCanBitRate, 0, &code, errorInfo))
        {
            return 0;
        }
        // Code 2 is taken as current without touching the device. Code 5 is ambiguous and triggers
        // the probe, which writes 7 and then 5 again; if 7 is refused, the older table turns 5
        // into 50000. Reading the rate can therefore write to the device.
        bool current = code < kFirstNewerCode;
        if (!current && !TestBitRateObjectWritable(route, &current, errorInfo))
        {
            return 0;
        }
        rate = current ? CanBitRateFromCode(code) : CanBitRateFromCode(kOlderCanBitRateCodes, code);
    }
    else if (interfaceName == kInterfaceRs232)
    {
        if (!ReadUInt16(route, kRs232BitRate, 0, &code, errorInfo))
        {
            return 0;
        }
        // A code beyond the table reads as the last entry: 9 gives 115200, just as 5 does.
        rate = code < kRs232BitRates.size() ? kRs232BitRates[code] : kRs232BitRates.back();
    }
    else
    {
        return 0;
    }
    if (bitRate != nullptr)
    {
        *bitRate = rate;
    }
    return 1;
}

int CGatewayKMXtoBrel::WriteTransferRate(const SDcsRoute& route, uint32_t bitRate, CErrorInfo* errorInfo)
{
    CStdStr stackName;
    CStdStr interfaceName;
    if (!GetNames(route, &stackName, &interfaceName))
    {
        return 0;
    }
    if (stackName == kStackCanOpen)
    {
        // A rate without a code would be written as code 0, 1 Mbit/s.
        if (std::find(kCanBitRates.begin(), kCanBitRates.end(), bitRate) == kCanBitRates.end())
        {
            SetGatewayError(ErrorCode::kBadParameter, errorInfo);
            return 0;
        }
        uint16_t code = CanBitRateToCode(bitRate);
        // Rates from 125000 upwards use the code of the current table without a probe. For 50000
        // the device is probed first, and one that refuses code 7 gets code 5 from the older
        // table.
        if (bitRate < kLowestCommonCanRate)
        {
            bool current = false;
            if (!TestBitRateObjectWritable(route, &current, errorInfo))
            {
                return 0;
            }
            code = current ? code : OlderCanBitRateToCode(bitRate);
        }
        return WriteObjectUInt16(route, kCanBitRate, 0, code, errorInfo);
    }
    if (interfaceName == kInterfaceRs232)
    {
        const auto found = std::find(kRs232BitRates.begin(), kRs232BitRates.end(), bitRate);
        if (found == kRs232BitRates.end())
        {
            SetGatewayError(ErrorCode::kBadParameter, errorInfo);
            return 0;
        }
        // The position found is the code, the reverse of the lookup in ReadTransferRate: 38400
        // stands at position 3 and is written as 3.
        return WriteObjectUInt16(route, kRs232BitRate, 0, static_cast<uint16_t>(found - kRs232BitRates.begin()),
                                 errorInfo);
    }
    return 0;
}
