// The device services of the Kora4 family base: CiA 402 state machine, parameter store and
// restore, device reset with the reboot wait, interface time-outs, transfer rates, the SII EEPROM
// of EtherCAT slaves and the decoding of the position sensor configuration.
#include "family_gateways/kora4/GatewayKMXtoKora4.h"

#include "core/command/CommandRoot.h"
#include "core/gateway/CiA402Transition.h"
#include "core/platform/DvxClock.h"
#include "device/DeviceCommandSetManager.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// kErrorInternal reports a missing manager or buffer as well as register transfers that end short
// and EEPROM reads that fail or take too long.
constexpr uint32_t kErrorInternal = 0x10000001;
constexpr uint32_t kErrorTimeout = 0x1000000B;
constexpr uint32_t kErrorBadParameter = 0x1000000C;
constexpr uint32_t kErrorSiiCategory = 0x51000003;
constexpr uint32_t kErrorSiiStringTable = 0x51000004;

// The answer of a reset that the reset itself cut off: no answer, or a time-out, on any route.
constexpr std::array<uint32_t, 5> kNoAnswerCodes = {
    0x1000000B,  // "Timeout"
    0x05040000,  // "SDO timeout"
    0x32000001,  // "SDO response not received"
    0x34000007,  // "Serial data frame not received"
    0x35000003,  // "EtherCAT - Frame not received"
};

// Statusword and controlword are the CiA 402 objects through which the state machine is read and
// driven.
constexpr uint16_t kStatusword = 0x6041;
constexpr uint16_t kControlword = 0x6040;
// All bits clear commands Disable Voltage and also puts the fault reset bit low, which ResetFault
// needs before it raises that bit.
constexpr uint16_t kControlDisableVoltage = 0x0000;
constexpr uint16_t kControlFaultReset = 0x0080;
constexpr uint16_t kStatusFaultBit = 0x0008;

// Times are in milliseconds. This one is a floor: a state change whose computed time is shorter,
// or cannot be determined, is still given 5000 ms.
constexpr uint32_t kMinimumStateTimeout = 5000;
constexpr uint32_t kStatePollInterval = 10;
constexpr uint32_t kRebootTimeout = 8000;
constexpr uint32_t kRebootPollInterval = 10;
constexpr int kPreOperationalRepeats = 10;
constexpr uint32_t kParameterTimeout = 5000;
constexpr uint32_t kSiiBusyTimeout = 100;

// The CiA 301 signatures for objects 0x1010 and 0x1011: the letters "save" and "load", lowest byte
// first. A device acts on these objects when it receives the matching signature, so a stray write
// does nothing.
constexpr uint32_t kSignatureSave = 0x65766173;
constexpr uint32_t kSignatureLoad = 0x64616F6C;

// NMT command specifiers of CANopen; the value after them is a state of the EtherCAT state
// machine, which has its own numbering.
constexpr uint16_t kNmtResetNode = 0x81;
constexpr uint16_t kNmtEnterPreOperational = 0x80;
constexpr uint16_t kEsmPreOperational = 2;

constexpr uint16_t kCanBitRateObject = 0x2001;
constexpr uint16_t kRs232BitRateObject = 0x2002;
// The code that tells the two CAN code tables apart: a device that accepts it uses the newer
// table, one that refuses it the older.
constexpr uint16_t kProbeCode = 7;

// Registers of the EtherCAT slave controller: control and status share 0x0502, and the words read
// appear from 0x0508 on.
constexpr uint16_t kSiiControl = 0x0502;
constexpr uint16_t kSiiData = 0x0508;
constexpr uint16_t kSiiReadCommand = 0x0100;
// Bits 11 to 13 of the status; one of them set ends the read at once.
constexpr uint16_t kSiiErrorBits = 0x3800;
// Bit 15 is the busy flag and bit 8 the read command itself, which stays set while the command is
// pending. Data may be fetched once both are clear.
constexpr uint16_t kSiiBusyBits = 0x8100;
// EEPROM positions here are word addresses, so word 0x40 is byte 0x80.
constexpr uint32_t kSiiSizeWord = 0x3E;
constexpr uint32_t kSiiFirstCategory = 0x40;
constexpr uint16_t kSiiStringsCategory = 10;

constexpr const char* kStackCanOpen = "CANopen";
constexpr const char* kStackEtherCat = "EtherCAT-CoE";
constexpr const char* kStackSerialV1 = "ZELTO_RS232";
constexpr const char* kStackSerialV2 = "ZELTO SERIAL V2";
constexpr const char* kInterfaceRs232 = "RS232";
constexpr const char* kInterfaceUsb = "USB";

// The position in this table is the device's code: 9600 is code 0 and 115200 is code 5. Reordering
// it would change what is read from and written to devices.
constexpr std::array<uint32_t, 6> kRs232BitRates = {9600, 14400, 19200, 38400, 57600, 115200};
// Unlike the RS232 table, this one serves to check that a rate is known; the position is not the
// code. 0xFFFFFFFF belongs to it because code 9 is reported as that value.
constexpr std::array<uint32_t, 8> kCanBitRates = {1000000, 800000, 500000, 250000, 125000, 50000, 20000, 0xFFFFFFFF};

bool IsOneOf(uint8_t state, const std::vector<uint8_t>& states)
{
    return std::find(states.begin(), states.end(), state) != states.end();
}

// Tells ResetDevice whether a failed reset request can be taken as a reset that cut off its own
// answer.
bool IsNoAnswer(uint32_t code)
{
    return std::find(kNoAnswerCodes.begin(), kNoAnswerCodes.end(), code) != kNoAnswerCodes.end();
}

// The code table of devices that refuse code 7.
uint32_t OlderCanBitRateFromCode(uint16_t code)
{
    // An unknown code is reported as 1 Mbit/s. GetTransferRate comes here with codes 5 and 6,
    // where this table differs from the newer one.
    switch (code)
    {
    case 0:
        return 1000000;
    case 1:
        return 800000;
    case 2:
        return 500000;
    case 3:
        return 250000;
    case 4:
        return 125000;
    case 5:
        return 50000;
    case 6:
        return 20000;
    case 9:
        return 0xFFFFFFFF;
    default:
        return 1000000;
    }
}

// Maps just the two rates whose codes differ between the tables; anything else becomes code 0,
// which means 1 Mbit/s. Callers must therefore settle all other rates with CanBitRateToCode, as
// SetTransferRate does.
uint16_t OlderCanBitRateToCode(uint32_t bitRate)
{
    switch (bitRate)
    {
    case 50000:
        return 5;
    case 20000:
        return 6;
    default:
        return 0;
    }
}

// A code past the end of the table is reported as the highest rate: code 3 gives 38400, code 9
// gives 115200.
uint32_t Rs232BitRateFromCode(uint16_t code)
{
    return code < kRs232BitRates.size() ? kRs232BitRates[code] : kRs232BitRates.back();
}

// Succeeds when both names could be read. On failure the stack name may already be filled, so
// neither name should be used then.
bool GetNames(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, CStdStr* stackName, CStdStr* interfaceName)
{
    return dcsManager != nullptr && dcsManager->GetProtocolStackName(dcsHandle, stackName, nullptr) &&
           dcsManager->GetInterfaceName(dcsHandle, interfaceName, nullptr);
}

// The device's time-out object of the host's serial interface, when the handle uses one.
bool GetInterfaceTimeoutObject(const CStdStr& stackName, const CStdStr& interfaceName, uint16_t* index)
{
    // Handles on other stacks, such as CANopen or EtherCAT, have no such object here; index is
    // left unchanged whenever the answer is false.
    if (stackName != kStackSerialV1 && stackName != kStackSerialV2)
    {
        return false;
    }
    if (interfaceName == kInterfaceRs232)
    {
        *index = 0x2005;
        return true;
    }
    if (interfaceName == kInterfaceUsb)
    {
        *index = 0x2006;
        return true;
    }
    return false;
}

// The protocol-stack time-out of a handle, changed for the length of one operation and put back
// by the destructor; a handle whose settings cannot be read is left alone.
class CTemporaryStackTimeout
{
public:
    // The baud rate is read together with the time-out because the settings are written as a pair;
    // without it the change would have to invent a rate.
    CTemporaryStackTimeout(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uint32_t timeout)
        : m_dcsManager(dcsManager), m_dcsHandle(dcsHandle)
    {
        m_saved = m_dcsManager != nullptr &&
                  m_dcsManager->GetProtocolStackSettings(m_dcsHandle, &m_baudrate, &m_timeout, nullptr);
        if (m_saved)
        {
            m_dcsManager->SetProtocolStackSettings(m_dcsHandle, m_baudrate, timeout, true, nullptr);
        }
    }
    // A copy would put the settings back a second time, possibly in the middle of another
    // operation.
    CTemporaryStackTimeout(const CTemporaryStackTimeout&) = delete;
    CTemporaryStackTimeout& operator=(const CTemporaryStackTimeout&) = delete;
    ~CTemporaryStackTimeout()
    {
        if (m_saved)
        {
            m_dcsManager->SetProtocolStackSettings(m_dcsHandle, m_baudrate, m_timeout, true, nullptr);
        }
    }

private:
    CDeviceCommandSetManager* m_dcsManager;
    uint32_t m_dcsHandle;
    uint32_t m_baudrate = 0;
    uint32_t m_timeout = 0;
    // Decides whether the destructor acts, so that settings which were never read are not
    // overwritten with the zeros above.
    bool m_saved = false;
};

// The device's interface time-out object changed for one operation: set only when it could be
// read, and then always put back.
class CTemporaryInterfaceTimeout
{
public:
    // Keeps a reference to the gateway, which must outlive this object because the destructor
    // writes through it.
    CTemporaryInterfaceTimeout(CGatewayKMXtoKora4& gateway, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                               uintptr_t transactionHandle, uint16_t timeout)
        : m_gateway(gateway), m_dcsManager(dcsManager), m_dcsHandle(dcsHandle), m_transactionHandle(transactionHandle)
    {
        // The read also returns 0 for a handle without a serial time-out object, so on CANopen or
        // EtherCAT the whole object does nothing.
        m_saved = m_gateway.ReadInterfaceTimeout(m_dcsManager, m_dcsHandle, m_transactionHandle, &m_value) != 0;
        if (m_saved)
        {
            // The result is not checked: even if the answer to this write is lost, the device may
            // have taken the value, and the destructor writes the old one back.
            m_gateway.WriteInterfaceTimeout(m_dcsManager, m_dcsHandle, m_transactionHandle, timeout);
        }
    }
    CTemporaryInterfaceTimeout(const CTemporaryInterfaceTimeout&) = delete;
    CTemporaryInterfaceTimeout& operator=(const CTemporaryInterfaceTimeout&) = delete;
    ~CTemporaryInterfaceTimeout()
    {
        if (m_saved)
        {
            // This is a real transfer to the device, so it needs a device that answers at the end
            // of the scope.
            m_gateway.WriteInterfaceTimeout(m_dcsManager, m_dcsHandle, m_transactionHandle, m_value);
        }
    }

private:
    CGatewayKMXtoKora4& m_gateway;
    CDeviceCommandSetManager* m_dcsManager;
    uint32_t m_dcsHandle;
    uintptr_t m_transactionHandle;
    uint16_t m_value = 0;
    bool m_saved = false;
};
}

// --- CiA 402 state machine.

int CGatewayKMXtoKora4::ReadDeviceState(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle, uint8_t* state, CErrorInfo* errorInfo)
{
    uint16_t statusword = 0;
    // The state is not stored in the device as such; it is decoded from the bits of the
    // statusword, and stays untouched when the read fails.
    if (!ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kStatusword, 0, &statusword, errorInfo))
    {
        return 0;
    }
    if (state != nullptr)
    {
        *state = DecodeCiA402State(statusword);
    }
    return 1;
}

// Returns 1 when a fault was present and both writes succeeded; it does not check that the device
// has left the fault state. With no fault, or an unreadable statusword, it returns 0 and writes
// nothing. Errors stay local, so callers learn no reason.
int CGatewayKMXtoKora4::ResetFault(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle)
{
    CErrorInfo local;
    uint16_t statusword = 0;
    if (!ReadObjectUInt16(dcsManager, dcsHandle, 0, kStatusword, 0, &statusword, &local) ||
        (statusword & kStatusFaultBit) == 0)
    {
        return 0;
    }
    // A device resets a fault on the rising edge of controlword bit 7. The first write makes the
    // bit 0 and the second makes it 1; without the first, a bit left at 1 would give no edge.
    return WriteObjectUInt16(dcsManager, dcsHandle, 0, kControlword, 0, kControlDisableVoltage, &local) &&
                   WriteObjectUInt16(dcsManager, dcsHandle, 0, kControlword, 0, kControlFaultReset, &local)
               ? 1
               : 0;
}

// Reads the state first and sends Disable Voltage just from the states that need it, then waits
// for the change. A device already in Switch On Disabled or Fault counts as disabled, without a
// write.
int CGatewayKMXtoKora4::DisableDevice(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                      uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    uint8_t state = 0;
    if (!ReadDeviceState(dcsManager, dcsHandle, transactionHandle, &state, errorInfo))
    {
        return 0;
    }
    switch (state)
    {
    case kStateQuickStopActive:
    case kStateReadyToSwitchOn:
    case kStateSwitchedOn:
    case kStateOperationEnabled:
        if (!WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kControlword, 0, kControlDisableVoltage,
                               errorInfo))
        {
            return 0;
        }
        // Fault ends the wait as a success too, matching the case below where it is the state
        // found at the start.
        return WaitForDeviceState(dcsManager, dcsHandle, transactionHandle, {kStateSwitchOnDisabled, kStateFault},
                                  errorInfo);
    case kStateFault:
    case kStateSwitchOnDisabled:
        return 1;
    // Not Ready to Switch On, and any other state not listed, returns 0 without a controlword
    // being sent.
    default:
        return 0;
    }
}

// Works out a time limit from the device's own settings, then polls the state every 10 ms until it
// is one of wantedStates. A failed reading ends the wait at once instead of being retried.
int CGatewayKMXtoKora4::WaitForDeviceState(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           uintptr_t transactionHandle, const std::vector<uint8_t>& wantedStates,
                                           CErrorInfo* errorInfo)
{
    uint32_t timeout = 0;
    if (!GetStateChangeTimeout(dcsManager, dcsHandle, transactionHandle, wantedStates, &timeout))
    {
        return 0;
    }
    // The state is taken as Not Ready to Switch On until the first reading.
    if (timeout == 0 || IsOneOf(kStateNotReadyToSwitchOn, wantedStates))
    {
        // The time limit is at least 5000 ms for a list with entries, so 0 means an empty list,
        // and there is nothing to wait for. A list that contains Not Ready to Switch On also
        // succeeds here without polling.
        return 1;
    }
    // The clock starts after the limit has been computed, so the object reads needed for that do
    // not use up the waiting time.
    const uint32_t start = CDvxClock::GetTickCount();
    for (;;)
    {
        uint8_t state = 0;
        if (!ReadDeviceState(dcsManager, dcsHandle, transactionHandle, &state, errorInfo))
        {
            return 0;
        }
        if (IsOneOf(state, wantedStates))
        {
            return 1;
        }
        // Tested after the state, so that a wanted state seen in the last reading still counts
        // even when the limit has passed.
        if (CDvxClock::TicksSince(start) >= timeout)
        {
            SetGatewayError(kErrorTimeout, errorInfo);
            return 0;
        }
        CDvxClock::Sleep(kStatePollInterval);
    }
}

// Gives the longest time among the wanted states, because any of them may be the one reached. A
// computed 1500 ms is raised to 5000 ms, while 7000 ms is kept.
int CGatewayKMXtoKora4::GetStateChangeTimeout(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                              uintptr_t transactionHandle, const std::vector<uint8_t>& wantedStates,
                                              uint32_t* milliseconds)
{
    uint32_t longest = 0;
    for (const uint8_t wanted : wantedStates)
    {
        uint8_t state = 0;
        // The state is read anew for each wanted state, so each transition starts from where the
        // device is at that moment. A failed read makes the whole call fail.
        if (!ReadDeviceState(dcsManager, dcsHandle, transactionHandle, &state, nullptr))
        {
            return 0;
        }
        // Starts at 0, a number for which GetTransitionTime adds no time, so the minimum applies.
        uint16_t transition = 0;
        GetCiA402Transition(state, wanted, &transition);
        uint32_t time = 0;
        if (!GetTransitionTime(dcsManager, dcsHandle, transactionHandle, transition, &time) ||
            time < kMinimumStateTimeout)
        {
            time = kMinimumStateTimeout;
        }
        longest = std::max(longest, time);
    }
    if (milliseconds != nullptr)
    {
        *milliseconds = longest;
    }
    return 1;
}

// Adds up the parts that a CiA 402 transition can take: ramp, delay and holding brake. A part that
// cannot be read counts as zero and the method still returns 1. For transition 9 with a ramp of
// 800 ms, a delay of 50 ms and a brake time of 100 ms the result is 950 ms.
int CGatewayKMXtoKora4::GetTransitionTime(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                          uintptr_t transactionHandle, uint16_t transition, uint32_t* milliseconds)
{
    uint32_t total = 0;
    // These are the transitions that leave Operation Enabled, where the motor may still have to be
    // brought to a stop.
    if (transition == 5 || transition == 8 || transition == 9 || transition == 11)
    {
        uint32_t stopTime = 0;
        if (GetStopTime(dcsManager, dcsHandle, transactionHandle, transition, &stopTime))
        {
            total += stopTime;
        }
        uint16_t delay = 0;
        // A delay of 0xFFFF is left out of the sum rather than added as 65535 ms.
        if (ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, 0x30E0, 3, &delay, nullptr) && delay != 0xFFFF)
        {
            total += delay;
        }
    }
    // Transition 12 has a brake time but no ramp, and 11 has a ramp but no brake time, which is
    // why this set differs from the one above.
    const bool brakeOff = transition == 5 || transition == 8 || transition == 9 || transition == 12;
    // The search for a brake output costs several object reads, so it is done just for transitions
    // with a brake time. Sub-index 1 holds the time for the brakeOff group, sub-index 2 the one
    // for transition 4.
    if ((brakeOff || transition == 4) && FindOutputFunction(dcsManager, dcsHandle, transactionHandle))
    {
        uint16_t brakeTime = 0;
        if (ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, 0x3158, brakeOff ? 1 : 2, &brakeTime,
                             nullptr))
        {
            total += brakeTime;
        }
    }
    if (milliseconds != nullptr)
    {
        *milliseconds = total;
    }
    return 1;
}

// Computes the ramp time as velocity over deceleration, if the option code of the transition asks
// for a ramp. A return of 0 means that no time is known, and the caller then adds nothing.
int CGatewayKMXtoKora4::GetStopTime(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                    uintptr_t transactionHandle, uint16_t transition, uint32_t* milliseconds)
{
    if (milliseconds != nullptr)
    {
        *milliseconds = 0;
    }
    // CiA 402 gives each way of stopping its own option code: 0x605C for Disable Operation, 0x605B
    // for Shutdown and 0x605A for Quick Stop.
    uint16_t optionCodeObject = 0;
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
    uint16_t optionCode = 0;
    // For option codes other than 1, 2 and 6 no ramp time is counted.
    if (!ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, optionCodeObject, 0, &optionCode, nullptr) ||
        (optionCode != 1 && optionCode != 2 && optionCode != 6))
    {
        return 0;
    }
    uint32_t deceleration = 0;
    uint32_t velocity = 0;
    // The result of this read is not kept; a deceleration still at its initial 0 is caught by the
    // check below.
    ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x6085, 0, &deceleration, nullptr);
    const int result = ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x30D3, 1, &velocity, nullptr);
    // Without a deceleration no ramp time can be computed.
    if (result == 0 || deceleration == 0)
    {
        return 0;
    }
    // The factor 1000 turns seconds into milliseconds: velocity 3000 and deceleration 10000 give
    // 300 ms.
    if (milliseconds != nullptr)
    {
        *milliseconds = (velocity * 1000u) / deceleration;
    }
    return 1;
}

// Goes through the function codes in object 0x3151, whose sub-index 0 holds the number of entries,
// and looks for the holding brake. False means either that no output has it or that the count
// could not be read.
bool CGatewayKMXtoKora4::FindOutputFunction(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                            uintptr_t transactionHandle)
{
    constexpr uint8_t kHoldingBrake = 0x18;
    uint8_t count = 0;
    if (!ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, 0x3151, 0, &count, nullptr))
    {
        return false;
    }
    // The counter is wider than the count on purpose: with 8 bits and a count of 255 it would wrap
    // to 0 and the loop would not end.
    for (uint16_t entry = 1; entry <= count; ++entry)
    {
        uint8_t function = 0;
        // An entry that cannot be read is passed over, so one bad entry does not hide a brake on a
        // later output.
        if (ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, 0x3151, static_cast<uint8_t>(entry), &function,
                            nullptr) &&
            function == kHoldingBrake)
        {
            return true;
        }
    }
    return false;
}

// --- Parameters and reset.

int CGatewayKMXtoKora4::StoreAllParameters(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    // Storing can take the device longer than an ordinary request, so the host waits up to 5000 ms
    // for this one answer.
    CTemporaryStackTimeout stackTimeout(dcsManager, dcsHandle, kParameterTimeout);
    return WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x1010, 1, kSignatureSave, errorInfo);
}

// The same write serves both kinds of restore; sub-index 4 is used for the factory variant and 1
// otherwise.
int CGatewayKMXtoKora4::RestoreDefaultParameters(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                 uintptr_t transactionHandle, bool factory, CErrorInfo* errorInfo)
{
    if (dcsManager == nullptr)
    {
        return 0;
    }
    // Both ends of the link get the longer time-out. The order of these two lines matters:
    // destruction runs backwards, so the device's object is written back while the host still has
    // its long time-out.
    CTemporaryStackTimeout stackTimeout(dcsManager, dcsHandle, kParameterTimeout);
    CTemporaryInterfaceTimeout interfaceTimeout(*this, dcsManager, dcsHandle, transactionHandle, kParameterTimeout);
    return WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x1011, factory ? 4 : 1, kSignatureLoad,
                             errorInfo);
}

// Sends the reset by NMT or by object 0x1F51, pauses, and decides from the error code whether the
// reset took place. With waitForReboot it then polls until the device answers again. The value of
// milliseconds serves as host time-out, device time-out and pause.
int CGatewayKMXtoKora4::ResetDevice(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                    uintptr_t transactionHandle, bool useNmt, bool waitForReboot,
                                    uint32_t milliseconds, CErrorInfo* errorInfo)
{
    if (dcsManager == nullptr)
    {
        return 0;
    }
    // Collects the error of the reset request, so that an expected missing answer can be dropped
    // before the caller sees it.
    CErrorInfo local;
    int result = 0;
    {
        // The inner scope makes both time-outs go back before the method returns its result, and
        // after the reboot wait if there is one.
        CTemporaryStackTimeout stackTimeout(dcsManager, dcsHandle, milliseconds);
        // The device's object holds 16 bits, so 70000 ms is written as 65535 instead of being cut
        // to 4464.
        CTemporaryInterfaceTimeout interfaceTimeout(*this, dcsManager, dcsHandle, transactionHandle,
                                                    static_cast<uint16_t>(std::min<uint32_t>(milliseconds, 0xFFFF)));
        if (useNmt)
        {
            // Node id 0 is the NMT address for all nodes of a CANopen network.
            result = DcsSendNmtService(dcsManager, dcsHandle, transactionHandle, 0, kNmtResetNode, &local);
        }
        else
        {
            // In the program control object 0x1F51 of CiA 302 the value 2 means reset program.
            const uint8_t reset = 2;
            result = WriteObject(dcsManager, dcsHandle, transactionHandle, 0x1F51, 1, &reset, sizeof(reset), &local);
        }
        // Gives the device time to go down. Polled at once, a device that has not yet reset could
        // still answer and pass for rebooted.
        CDvxClock::Sleep(milliseconds);
        // A device that resets before it answers leaves the request without an answer; any other
        // failure means that the reset may never have reached it.
        if (result != 0 || IsNoAnswer(local.GetErrorCode()))
        {
            // Without this the caller would get a time-out code together with a successful result.
            local = CErrorInfo();
            if (waitForReboot)
            {
                // Runs while the time-outs above are still changed, so that the device's old value
                // is written back after the device has had the chance to come up. The outcome of
                // the wait does not alter the result.
                WaitForDeviceReboot(command, dcsManager, dcsHandle, 0, nullptr);
            }
            result = 1;
        }
    }
    AssignErrorInfo(local, errorInfo);
    return result;
}

// Polls with a small read until the device answers or about 8 seconds have passed. What is read
// does not matter, just that an answer comes. On failure errorInfo holds the error of the last
// attempt.
int CGatewayKMXtoKora4::WaitForDeviceReboot(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                            uint32_t dcsHandle, uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    if (dcsManager == nullptr)
    {
        SetGatewayError(kErrorInternal, errorInfo);
        return 0;
    }
    CLayerParameterStack savedStack;
    // The stack kept here is set on m_readRegister again at the end. From this point the method
    // must leave through that code, so the loop uses break and not return.
    StripStationId(&savedStack);
    CStdStr stackName;
    dcsManager->GetProtocolStackName(dcsHandle, &stackName, nullptr);
    const bool canOpen = stackName == kStackCanOpen;
    const bool etherCat = stackName == kStackEtherCat;
    CErrorInfo local;
    int result = 0;
    const uint32_t start = CDvxClock::GetTickCount();
    for (;;)
    {
        // Errors of earlier attempts are expected while the device is down; clearing them keeps a
        // later success free of old codes.
        local = CErrorInfo();
        if (etherCat)
        {
            // An EtherCAT slave is polled through a register of its slave controller, which can be
            // read without the CoE mailbox that object access needs.
            std::array<uint8_t, 2> value{};
            uint16_t lengthRead = 0;
            result = DcsReadRegister(dcsManager, dcsHandle, transactionHandle, 0x0134, 2, value.data(), &lengthRead,
                                     &local);
        }
        else
        {
            // Object 0x1001, the error register, is mandatory in CANopen, which makes it a
            // suitable object to poll.
            uint8_t errorRegister = 0;
            result = DcsReadObject(dcsManager, dcsHandle, transactionHandle, 0x1001, 0, &errorRegister, 1, &local);
        }
        if (result != 0)
        {
            if (etherCat)
            {
                // Object access over CoE needs at least Pre-Operational, so the slave is requested
                // to go there as soon as it answers; a failure here does not change the result.
                DcsChangeEsmState(dcsManager, dcsHandle, transactionHandle, kEsmPreOperational, nullptr);
            }
            break;
        }
        uint8_t nodeId = 0;
        // If the node id cannot be found out, this round goes on without the NMT service.
        if (canOpen && GetNodeId(this, command, dcsManager, dcsHandle, nodeId, nullptr))
        {
            // NMT services are not confirmed, so a node that is still starting can miss one; each
            // failed poll therefore sends ten.
            for (int repeat = 0; repeat < kPreOperationalRepeats; ++repeat)
            {
                DcsSendNmtService(dcsManager, dcsHandle, transactionHandle, nodeId, kNmtEnterPreOperational, nullptr);
            }
        }
        // Measured before the pause and tested after it. An attempt that ended at 7999 ms is thus
        // followed by one more, and the whole wait can run past 8000 ms by that attempt and the
        // pauses.
        const uint32_t elapsed = CDvxClock::TicksSince(start);
        CDvxClock::Sleep(kRebootPollInterval);
        if (elapsed >= kRebootTimeout)
        {
            break;
        }
    }
    // The read register command is shared by later calls, so its layer parameters must not stay as
    // this wait left them.
    if (m_readRegister != nullptr)
    {
        m_readRegister->SetLayerParameterStack(savedStack);
    }
    AssignErrorInfo(local, errorInfo);
    return result;
}

// --- Interface settings.

int CGatewayKMXtoKora4::ReadInterfaceTimeout(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                             uintptr_t transactionHandle, uint16_t* value)
{
    CStdStr stackName;
    CStdStr interfaceName;
    uint16_t index = 0;
    // A handle without a serial time-out object gives 0 here, with no error code.
    // CTemporaryInterfaceTimeout relies on that to leave such handles alone.
    if (!GetNames(dcsManager, dcsHandle, &stackName, &interfaceName) ||
        !GetInterfaceTimeoutObject(stackName, interfaceName, &index))
    {
        return 0;
    }
    return ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, index, 0, value, nullptr);
}

// Finds the object in the same way as ReadInterfaceTimeout, so a value that was read goes back to
// the object it came from. A handle without such an object gives 0.
int CGatewayKMXtoKora4::WriteInterfaceTimeout(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                              uintptr_t transactionHandle, uint16_t value)
{
    CStdStr stackName;
    CStdStr interfaceName;
    uint16_t index = 0;
    if (!GetNames(dcsManager, dcsHandle, &stackName, &interfaceName) ||
        !GetInterfaceTimeoutObject(stackName, interfaceName, &index))
    {
        return 0;
    }
    return WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, index, 0, value, nullptr);
}

// Derives the device's serial time-out from the one the host uses for this handle, so it must be
// called again after the host's time-out changes.
int CGatewayKMXtoKora4::AdaptInterfaceTimeout(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                              uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    CStdStr stackName;
    CStdStr interfaceName;
    if (dcsManager == nullptr || !dcsManager->GetProtocolStackSettings(dcsHandle, &baudrate, &timeout, nullptr) ||
        !GetNames(dcsManager, dcsHandle, &stackName, &interfaceName))
    {
        return 0;
    }
    uint16_t index = 0;
    if (!GetInterfaceTimeoutObject(stackName, interfaceName, &index))
    {
        // With no serial time-out object there is nothing to adapt, and unlike in the read and
        // write methods this counts as success.
        return 1;
    }
    // 95 % of the host's time-out, so that the device gives up first; within the object's range.
    const double scaled = std::min(static_cast<double>(timeout) * 0.95, 65535.0);
    // The limit must be applied before the cast, since converting a double outside the 16-bit
    // range is undefined. 1000 ms gives 950, 70000 ms gives 65535, and 40 ms gives 38, which is
    // raised to the minimum of 50.
    const uint16_t value = std::max<uint16_t>(50, static_cast<uint16_t>(scaled));
    return WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, index, 0, value, errorInfo);
}

// Finds out which code table the device uses by writing the probe code and then the old code
// again. The return value says whether the test could be carried out; the answer itself is in
// writable. For a moment the device can hold a bit rate code that is not its own.
int CGatewayKMXtoKora4::TestBitRateObjectWritable(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                  uintptr_t transactionHandle, bool* writable, CErrorInfo* errorInfo)
{
    CErrorInfo local;
    uint16_t code = 0;
    // The present code must be known before anything is written, or it could not be put back.
    if (!ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kCanBitRateObject, 0, &code, &local))
    {
        AssignErrorInfo(local, errorInfo);
        return 0;
    }
    // A device that holds the probe code takes it; nothing needs to be written.
    bool accepted = code == kProbeCode;
    if (!accepted)
    {
        // A refusal is one of the two valid answers, so its error is kept apart and not reported.
        CErrorInfo probe;
        accepted =
            WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kCanBitRateObject, 0, kProbeCode, &probe) != 0;
        // The old code goes back whatever the probe gave: a probe whose answer was lost may have
        // changed the device all the same.
        if (!WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kCanBitRateObject, 0, code, &local))
        {
            // If the old code could not be put back the test counts as failed, whatever the probe
            // showed.
            AssignErrorInfo(local, errorInfo);
            return 0;
        }
    }
    if (writable != nullptr)
    {
        *writable = accepted;
    }
    AssignErrorInfo(local, errorInfo);
    return 1;
}

// Reads the code from the object that fits the connection and turns it into bits per second.
// Despite being a query it can write to the device, because CAN codes 5 and 6 need the probe.
int CGatewayKMXtoKora4::GetTransferRate(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle, uint32_t* bitRate, CErrorInfo* errorInfo)
{
    CStdStr stackName;
    CStdStr interfaceName;
    if (!GetNames(dcsManager, dcsHandle, &stackName, &interfaceName))
    {
        return 0;
    }
    uint32_t rate = 0;
    if (stackName == kStackCanOpen)
    {
        uint16_t code = 0;
        if (!ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kCanBitRateObject, 0, &code, errorInfo))
        {
            return 0;
        }
        // Enough for the codes on which both tables agree; it saves the probe and its writes.
        rate = CanBitRateFromCode(code);
        // Only codes 5 and 6 mean different rates in the two code tables.
        if (code == 5 || code == 6)
        {
            bool writable = false;
            if (!TestBitRateObjectWritable(dcsManager, dcsHandle, transactionHandle, &writable, errorInfo))
            {
                return 0;
            }
            // A device that refused the probe and holds code 5 runs at 50000 bit/s.
            rate = writable ? CanBitRateFromCode(code) : OlderCanBitRateFromCode(code);
        }
    }
    else if (interfaceName == kInterfaceRs232)
    {
        uint16_t code = 0;
        if (!ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kRs232BitRateObject, 0, &code, errorInfo))
        {
            return 0;
        }
        rate = Rs232BitRateFromCode(code);
    }
    else
    {
        // Other connections, such as USB or EtherCAT, have no transfer rate here; 0 is returned
        // without setting an error.
        return 0;
    }
    if (bitRate != nullptr)
    {
        *bitRate = rate;
    }
    return 1;
}

// Checks the rate against the table of the connection before writing, so that an unknown rate
// leaves the device unchanged.
int CGatewayKMXtoKora4::SetTransferRate(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle, uint32_t bitRate, CErrorInfo* errorInfo)
{
    CStdStr stackName;
    CStdStr interfaceName;
    if (!GetNames(dcsManager, dcsHandle, &stackName, &interfaceName))
    {
        return 0;
    }
    if (stackName == kStackCanOpen)
    {
        // A rate without a code would be written as code 0, 1 Mbit/s.
        if (std::find(kCanBitRates.begin(), kCanBitRates.end(), bitRate) == kCanBitRates.end())
        {
            SetGatewayError(kErrorBadParameter, errorInfo);
            return 0;
        }
        uint16_t code = CanBitRateToCode(bitRate);
        // Of the known rates just 50000 and 20000 are below this limit, and these are the ones
        // whose code depends on the table. The rest, 0xFFFFFFFF included, skip the probe.
        if (bitRate < 125000)
        {
            bool writable = false;
            if (!TestBitRateObjectWritable(dcsManager, dcsHandle, transactionHandle, &writable, errorInfo))
            {
                return 0;
            }
            // On a device with the older table 50000 becomes code 5 and 20000 code 6.
            code = writable ? CanBitRateToCode(bitRate) : OlderCanBitRateToCode(bitRate);
        }
        return WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kCanBitRateObject, 0, code, errorInfo);
    }
    if (interfaceName == kInterfaceRs232)
    {
        const auto found = std::find(kRs232BitRates.begin(), kRs232BitRates.end(), bitRate);
        if (found == kRs232BitRates.end())
        {
            SetGatewayError(kErrorBadParameter, errorInfo);
            return 0;
        }
        // The distance from the start of the table is the code, so 57600 gives 4.
        const auto code = static_cast<uint16_t>(found - kRs232BitRates.begin());
        return WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kRs232BitRateObject, 0, code, errorInfo);
    }
    return 0;
}

// --- EtherCAT slave information EEPROM.

int CGatewayKMXtoKora4::WriteSiiRegister(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                         uintptr_t transactionHandle, uint16_t address, uint16_t length,
                                         const void* data, CErrorInfo* errorInfo)
{
    uint16_t written = 0;
    if (!DcsWriteRegister(dcsManager, dcsHandle, transactionHandle, address, length, data, &written, errorInfo))
    {
        return 0;
    }
    // A transfer that succeeds but moves fewer bytes would leave a command or address incomplete,
    // so it is treated as a failure.
    if (written != length)
    {
        SetGatewayError(kErrorInternal, errorInfo);
        return 0;
    }
    return 1;
}

// Succeeds just when the full length arrived. After a failure the buffer may hold part of the
// data.
int CGatewayKMXtoKora4::ReadSiiRegister(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle, uint16_t address, uint16_t length, void* buffer,
                                        CErrorInfo* errorInfo)
{
    uint16_t lengthRead = 0;
    if (!DcsReadRegister(dcsManager, dcsHandle, transactionHandle, address, length, buffer, &lengthRead, errorInfo))
    {
        return 0;
    }
    if (lengthRead != length)
    {
        SetGatewayError(kErrorInternal, errorInfo);
        return 0;
    }
    return 1;
}

// Reads length bytes from a word address, up to four at a time. Each round clears the control
// register, writes command and address, waits until the controller is ready and fetches the data.
// After a failure the buffer may hold the chunks read so far.
int CGatewayKMXtoKora4::ReadSiiEeprom(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                      uintptr_t transactionHandle, uint32_t wordAddress, void* buffer, uint32_t length,
                                      CErrorInfo* errorInfo)
{
    // Zero bytes may be asked for without a buffer; the loop then does not run and the call
    // succeeds.
    if (buffer == nullptr && length != 0)
    {
        SetGatewayError(kErrorInternal, errorInfo);
        return 0;
    }
    auto* target = static_cast<uint8_t*>(buffer);
    uint32_t offset = 0;
    while (length != 0)
    {
        // Clearing the control register removes the command and error bits of an earlier access,
        // which would otherwise be taken for those of this one.
        const uint16_t clear = 0;
        if (!WriteSiiRegister(dcsManager, dcsHandle, transactionHandle, kSiiControl, sizeof(clear), &clear, errorInfo))
        {
            return 0;
        }
        // The offset counts bytes but the EEPROM is addressed in words: from word 0x40 with offset
        // 4 the next read is at word 0x42. The offset is even here because a chunk shorter than
        // four bytes can only be the last.
        const uint32_t address = wordAddress + offset / 2;
        // Two bytes of command for 0x0502 and four of address for 0x0504, lowest byte first. Sent
        // as one write, they make sure that the command never starts with an old address.
        const std::array<uint8_t, 6> readCommand = {
            static_cast<uint8_t>(kSiiReadCommand & 0xFF), static_cast<uint8_t>(kSiiReadCommand >> 8),
            static_cast<uint8_t>(address & 0xFF),         static_cast<uint8_t>((address >> 8) & 0xFF),
            static_cast<uint8_t>((address >> 16) & 0xFF), static_cast<uint8_t>(address >> 24)};
        if (!WriteSiiRegister(dcsManager, dcsHandle, transactionHandle, kSiiControl, readCommand.size(),
                              readCommand.data(), errorInfo))
        {
            return 0;
        }
        const uint32_t start = CDvxClock::GetTickCount();
        for (;;)
        {
            uint16_t status = 0;
            if (!ReadSiiRegister(dcsManager, dcsHandle, transactionHandle, kSiiControl, sizeof(status), &status,
                                 errorInfo))
            {
                return 0;
            }
            // Checked before the busy bits, so that a failed access is reported at once and not
            // after the time limit.
            if ((status & kSiiErrorBits) != 0)
            {
                SetGatewayError(kErrorInternal, errorInfo);
                return 0;
            }
            if ((status & kSiiBusyBits) == 0)
            {
                break;
            }
            // The limit of 100 ms applies to each chunk, not to the whole read.
            if (CDvxClock::TicksSince(start) > kSiiBusyTimeout)
            {
                SetGatewayError(kErrorInternal, errorInfo);
                return 0;
            }
            CDvxClock::Sleep(1);
        }
        // A length of 10 is read as 4, 4 and 2 bytes, at 0, 2 and 4 words from the start.
        const uint16_t chunk = static_cast<uint16_t>(std::min<uint32_t>(length, 4));
        if (!ReadSiiRegister(dcsManager, dcsHandle, transactionHandle, kSiiData, chunk, target + offset, errorInfo))
        {
            return 0;
        }
        offset += chunk;
        length -= chunk;
    }
    return 1;
}

// Walks the chain of categories from word 0x40, reading each header of type and size, until the
// type matches. The three address and size outputs must not be null and are set only on success.
// wordAddress is that of the header; the data starts two words later.
int CGatewayKMXtoKora4::FindSiiCategory(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle, uint16_t categoryType, uint32_t* wordAddress,
                                        uint32_t* sizeInWords, uint32_t* eepromBytes, CErrorInfo* errorInfo)
{
    uint16_t sizeCode = 0;
    if (!ReadSiiEeprom(dcsManager, dcsHandle, transactionHandle, kSiiSizeWord, &sizeCode, sizeof(sizeCode), errorInfo))
    {
        return 0;
    }
    // The size word holds the size in kilobits minus one, and a kilobit is 128 bytes: a value of
    // 15 means 2048 bytes.
    const uint32_t bytes = (static_cast<uint32_t>(sizeCode) + 1) * 128;
    uint32_t offset = 0;
    // Continues while a whole four-byte header still fits in the EEPROM. Since each step moves on
    // by at least two words, the walk ends even when the type is not present.
    while ((kSiiFirstCategory + offset) * 2 + 4 <= bytes)
    {
        std::array<uint16_t, 2> header{};
        if (!ReadSiiEeprom(dcsManager, dcsHandle, transactionHandle, kSiiFirstCategory + offset, header.data(), 4,
                           errorInfo))
        {
            return 0;
        }
        // The top bit is not compared, so a header of 0x800A is found as category 10.
        if ((header[0] & 0x7FFF) == categoryType)
        {
            *wordAddress = kSiiFirstCategory + offset;
            *sizeInWords = header[1];
            *eepromBytes = bytes;
            return 1;
        }
        // The size does not include the header's two words: a category of 16 words at word 0x40 is
        // followed by the next header at word 0x52.
        offset += static_cast<uint32_t>(header[1]) + 2;
    }
    if (errorInfo != nullptr)
    {
        errorInfo->SetError(kErrorSiiCategory);
    }
    return 0;
}

// Copies the data of a category without its header, at most length bytes. If the category is
// shorter, the rest of the buffer stays as it was and the caller is not told how much was copied.
int CGatewayKMXtoKora4::ReadSiiCategory(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                        uintptr_t transactionHandle, uint16_t categoryType, void* buffer,
                                        uint32_t length, CErrorInfo* errorInfo)
{
    if (buffer == nullptr || length == 0)
    {
        if (errorInfo != nullptr)
        {
            errorInfo->SetError(kErrorInternal);
        }
        return 0;
    }
    uint32_t wordAddress = 0;
    uint32_t sizeInWords = 0;
    uint32_t eepromBytes = 0;
    if (!FindSiiCategory(dcsManager, dcsHandle, transactionHandle, categoryType, &wordAddress, &sizeInWords,
                         &eepromBytes, errorInfo))
    {
        return 0;
    }
    length = std::min(length, sizeInWords * 2);
    // The size comes from the EEPROM's own contents; this keeps a category that claims to reach
    // past the end from being read. The 4 is the header in bytes.
    if (wordAddress * 2 + 4 + length > eepromBytes)
    {
        if (errorInfo != nullptr)
        {
            errorInfo->SetError(kErrorSiiCategory);
        }
        return 0;
    }
    return ReadSiiEeprom(dcsManager, dcsHandle, transactionHandle, wordAddress + 2, buffer, length, errorInfo);
}

// Loads the whole strings category and walks through it: a count byte, then for each string a
// length byte and its characters. Strings are numbered from 1. Number 0, or one above the count,
// returns 0 without setting an error.
int CGatewayKMXtoKora4::ReadSiiString(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                      uintptr_t transactionHandle, uint8_t stringNumber, CStdStr* text,
                                      CErrorInfo* errorInfo)
{
    uint32_t wordAddress = 0;
    uint32_t sizeInWords = 0;
    uint32_t eepromBytes = 0;
    if (!FindSiiCategory(dcsManager, dcsHandle, transactionHandle, kSiiStringsCategory, &wordAddress, &sizeInWords,
                         &eepromBytes, errorInfo))
    {
        return 0;
    }
    // An empty category has no count byte, and table[0] below would lie outside the vector.
    if (sizeInWords == 0)
    {
        if (errorInfo != nullptr)
        {
            errorInfo->SetError(kErrorSiiStringTable);
        }
        return 0;
    }
    std::vector<uint8_t> table(sizeInWords * 2);
    if (!ReadSiiCategory(dcsManager, dcsHandle, transactionHandle, kSiiStringsCategory, table.data(),
                         static_cast<uint32_t>(table.size()), errorInfo))
    {
        return 0;
    }
    const uint8_t count = table[0];
    size_t position = 1;
    for (uint16_t number = 1; number <= count && number <= stringNumber; ++number)
    {
        // Checks that the length byte and the characters it announces lie within the table before
        // either is used. In a table of 20 bytes, a length of 8 at position 12 would need 21 bytes
        // and is refused.
        if (position >= table.size() || position + 1 + table[position] > table.size())
        {
            if (errorInfo != nullptr)
            {
                errorInfo->SetError(kErrorSiiStringTable);
            }
            return 0;
        }
        const uint8_t length = table[position];
        if (number == stringNumber)
        {
            if (text != nullptr)
            {
                // The strings have no terminating zero, so the length has to be passed along.
                text->assign(reinterpret_cast<const char*>(table.data() + position + 1), length);
            }
            return 1;
        }
        position += 1 + length;
    }
    return 0;
}

// --- Sensor configuration.

int CGatewayKMXtoKora4::ReadMainSensorType(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           uintptr_t transactionHandle, uint16_t* sensorType)
{
    CErrorInfo local;
    uint32_t configuration = 0;
    if (!ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x3000, 2, &configuration, &local))
    {
        return 0;
    }
    // Bits 16 to 19 name the slot of the main sensor: 0x00030000 means slot 3.
    const auto slot = static_cast<uint8_t>((configuration >> 16) & 0x0F);
    return DecodeSensorType(dcsManager, dcsHandle, transactionHandle, slot, sensorType);
}

// Turns the sensor kind configured in a slot into the type code that ReadSensorResolution takes.
// Type 0 stands for no sensor and counts as success, while an unknown slot or kind returns 0 and
// leaves sensorType unchanged.
int CGatewayKMXtoKora4::DecodeSensorType(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                         uintptr_t transactionHandle, uint8_t slot, uint16_t* sensorType)
{
    CErrorInfo local;
    uint16_t type = 0;
    uint32_t slots = 0;
    switch (slot)
    {
    case 0:
        break;
    case 1:
    {
        if (!ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x3000, 1, &slots, &local))
        {
            return 0;
        }
        // Object 0x3000 sub-index 1 packs the kinds of the three slots, one byte each: slot 1 in
        // the lowest byte, slot 2 in the next, slot 3 in the third.
        const uint8_t kind = static_cast<uint8_t>(slots & 0xFF);
        if (kind == 1)
        {
            uint16_t polarity = 0;
            if (!ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, 0x3010, 2, &polarity, &local))
            {
                return 0;
            }
            // Bit 0 of the polarity splits this one kind into two types.
            type = (polarity & 1) != 0 ? 1 : 2;
        }
        else if (kind != 0)
        {
            return 0;
        }
        break;
    }
    case 2:
        // Slot 2 can hold several kinds, so it has a method of its own, which also sets
        // sensorType.
        return DecodeSensorTypeSlot2(dcsManager, dcsHandle, transactionHandle, sensorType);
    case 3:
    {
        if (!ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x3000, 1, &slots, &local))
        {
            return 0;
        }
        const uint8_t kind = static_cast<uint8_t>((slots >> 16) & 0xFF);
        if (kind == 0x10)
        {
            type = 3;
        }
        else if (kind != 0)
        {
            return 0;
        }
        break;
    }
    default:
        return 0;
    }
    if (sensorType != nullptr)
    {
        *sensorType = type;
    }
    return 1;
}

// Looks the kind up in a table and reads one bit of the object named there. A kind of 0x02, for
// example, leads to object 0x3011 sub-index 1 and gives type 8 when bit 0 is set and 9 when it is
// clear.
int CGatewayKMXtoKora4::DecodeSensorTypeSlot2(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                              uintptr_t transactionHandle, uint16_t* sensorType)
{
    // Per sensor kind of slot 2: the object whose bit 0 chooses between two type codes.
    struct SKind
    {
        uint16_t index;
        uint8_t subIndex;
        uint16_t typeWhenSet;
        uint16_t typeWhenClear;
    };
    // Ordered by kind, starting with kind 1; a new kind has to go at the end. In the last row the
    // set bit gives the higher code, unlike in the other two.
    constexpr std::array<SKind, 3> kKinds = {{{0x3020, 2, 6, 7}, {0x3011, 1, 8, 9}, {0x3012, 3, 5, 4}}};
    CErrorInfo local;
    uint32_t slots = 0;
    if (!ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x3000, 1, &slots, &local))
    {
        return 0;
    }
    const uint8_t kind = static_cast<uint8_t>((slots >> 8) & 0xFF);
    uint16_t type = 0;
    // Must come before the table access, since the kind is read from the device and can be up to
    // 255.
    if (kind > kKinds.size())
    {
        return 0;
    }
    if (kind != 0)
    {
        const SKind& entry = kKinds[kind - 1];
        uint16_t value = 0;
        if (!ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, entry.index, entry.subIndex, &value, &local))
        {
            return 0;
        }
        type = (value & 1) != 0 ? entry.typeWhenSet : entry.typeWhenClear;
    }
    if (sensorType != nullptr)
    {
        *sensorType = type;
    }
    return 1;
}

// Reads the resolution from the object that belongs to the sensor type and converts it to
// increments per turn. Type 0, no sensor, returns 0 like an unknown type.
int CGatewayKMXtoKora4::ReadSensorResolution(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                             uintptr_t transactionHandle, uint16_t sensorType,
                                             uint32_t* incrementsPerTurn)
{
    CErrorInfo local;
    uint32_t value = 0;
    uint32_t resolution = 0;
    switch (sensorType)
    {
    case 1:
    case 2:
    case 6:
    case 7:
        if (!ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, sensorType <= 2 ? 0x3010 : 0x3020, 1, &value,
                              &local))
        {
            return 0;
        }
        // Four increments are counted for each pulse, so 1024 pulses give 4096.
        resolution = value * 4;
        break;
    case 3:
    {
        uint8_t polePairs = 0;
        if (!ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, 0x3001, 3, &polePairs, &local))
        {
            return 0;
        }
        // Six steps for each pole pair: 4 pole pairs give 24 increments per turn.
        resolution = static_cast<uint32_t>(polePairs) * 6;
        break;
    }
    case 4:
    case 5:
    {
        if (!ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x3012, 2, &value, &local))
        {
            return 0;
        }
        // The second byte holds the number of bits for one turn: 0x0D00 means 13 bits, or 8192
        // increments.
        const uint32_t bits = (value >> 8) & 0xFF;
        // More than 31 bits of a turn cannot be told in 32 bits.
        if (bits > 31)
        {
            return 0;
        }
        resolution = static_cast<uint32_t>(std::pow(2.0, static_cast<double>(bits)));
        break;
    }
    case 8:
    case 9:
        if (!ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x3011, 2, &value, &local))
        {
            return 0;
        }
        // The upper 24 bits are a factor and the lowest five a power of two: 0x00040005 gives 1024
        // shifted by 5, which is 32768. The mask keeps the shift below 32, beyond which it would
        // be undefined.
        resolution = (value >> 8) << (value & 0x1F);
        break;
    default:
        return 0;
    }
    if (incrementsPerTurn != nullptr)
    {
        *incrementsPerTurn = resolution;
    }
    return 1;
}
