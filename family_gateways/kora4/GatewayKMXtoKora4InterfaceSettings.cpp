// The interface settings of the Kora4 family base: the device's interface time-outs and the
// transfer rates of its CAN and RS232 interfaces.
#include "family_gateways/kora4/GatewayKMXtoKora4.h"

#include "core/error/ErrorCodes.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/kora4/Kora4Objects.h"

#include <algorithm>
#include <array>

namespace
{
using Kora4Object::kCanBitRate;
constexpr uint16_t kRs232BitRateObject = 0x2002;
// Written to the CAN bit rate object to tell the two code tables apart: a device that takes it
// uses the newer table, one that refuses it uses kOlderCanBitRateCodes.
constexpr uint16_t kProbeCode = 7;

constexpr const char* kStackCanOpen = "CANopen";
constexpr const char* kStackSerialV1 = "ZELTO_RS232";
constexpr const char* kStackSerialV2 = "ZELTO SERIAL V2";
constexpr const char* kInterfaceRs232 = "RS232";
constexpr const char* kInterfaceUsb = "USB";

// The position is the device's code, so the order must stay as it is: 38400 at index 3 is code 3.
// Both directions of the RS232 conversion rely on this.
constexpr std::array<uint32_t, 6> kRs232BitRates = {9600, 14400, 19200, 38400, 57600, 115200};
// Serves only as the set of rates that SetTransferRate accepts. Unlike the RS232 table, positions
// are not codes: 0xFFFFFFFF stands at index 7, but its code in the older table is 9.
constexpr std::array<uint32_t, 8> kCanBitRates = {1000000, 800000, 500000, 250000, 125000, 50000, 20000, 0xFFFFFFFF};

// The code table of devices that refuse code 7.
constexpr std::array<SCanBitRateCode, 8> kOlderCanBitRateCodes = {{{0, 1000000},
                                                                   {1, 800000},
                                                                   {2, 500000},
                                                                   {3, 250000},
                                                                   {4, 125000},
                                                                   {5, 50000},
                                                                   {6, 20000},
                                                                   {9, 0xFFFFFFFF}}};

// Covers just the two rates that SetTransferRate looks up after a refused probe. Any other rate
// falls to code 0, which is 1 Mbit/s, so a caller must filter the rates first.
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

// Codes past the end of the table read as the last rate: code 3 gives 38400, code 6 or higher
// gives 115200.
uint32_t Rs232BitRateFromCode(uint16_t code)
{
    return code < kRs232BitRates.size() ? kRs232BitRates[code] : kRs232BitRates.back();
}

// False when the manager is null or either name cannot be read; the error detail is dropped, so
// callers learn only that it failed.
bool GetNames(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, CStdStr* stackName, CStdStr* interfaceName)
{
    return dcsManager != nullptr && dcsManager->GetProtocolStackName(dcsHandle, stackName, nullptr) &&
           dcsManager->GetInterfaceName(dcsHandle, interfaceName, nullptr);
}

// The device's time-out object of the host's serial interface, when the handle uses one.
bool GetInterfaceTimeoutObject(const CStdStr& stackName, const CStdStr& interfaceName, uint16_t* index)
{
    // The time-out objects apply to the two serial stacks alone; with CANopen the result is false
    // whatever the interface is.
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

// The time-out object of the handle's serial interface, from the handle's stack and interface.
bool FindInterfaceTimeoutObject(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uint16_t* index)
{
    CStdStr stackName;
    CStdStr interfaceName;
    // False covers both a failed name query and a connection without a time-out object.
    // AdaptInterfaceTimeout has to separate the two cases and therefore doesn't use this helper.
    return GetNames(dcsManager, dcsHandle, &stackName, &interfaceName) &&
           GetInterfaceTimeoutObject(stackName, interfaceName, index);
}
}

// Returns 0 without accessing the device when the connection has no time-out object.
int CGatewayKMXtoKora4::ReadInterfaceTimeout(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                             uintptr_t transactionHandle, uint16_t* value)
{
    uint16_t index = 0;
    return FindInterfaceTimeoutObject(dcsManager, dcsHandle, &index) &&
           ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, index, 0, value, nullptr) != 0;
}

int CGatewayKMXtoKora4::WriteInterfaceTimeout(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                              uintptr_t transactionHandle, uint16_t value)
{
    uint16_t index = 0;
    return FindInterfaceTimeoutObject(dcsManager, dcsHandle, &index) &&
           WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, index, 0, value, nullptr) != 0;
}

// Derives the device's time-out from the one set for the host's protocol stack and writes it to
// the object that matches the interface.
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
        // A connection without a time-out object has nothing to adapt, which counts as success,
        // not as an error.
        return 1;
    }
    // 95 % of the host's time-out, so that the device gives up first; within the object's range.
    const double scaled = std::min(static_cast<double>(timeout) * 0.95, 65535.0);
    // The upper limit is applied before the cast, since converting a double beyond the uint16_t
    // range is undefined. A host time-out of 1000 gives 950, 40 gives 38 and is raised to 50, and
    // 100000 is held at 65535.
    const uint16_t value = std::max<uint16_t>(50, static_cast<uint16_t>(scaled));
    return WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, index, 0, value, errorInfo);
}

// Finds out by a trial write which code table the device uses. The return value tells whether the
// test itself could be completed; the device's answer goes to writable. A refused probe is thus a
// success with writable false.
int CGatewayKMXtoKora4::TestBitRateObjectWritable(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                  uintptr_t transactionHandle, bool* writable, CErrorInfo* errorInfo)
{
    CErrorInfo local;
    uint16_t code = 0;
    // The current code must be known before the probe, because it is what gets written back
    // afterwards.
    if (!ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kCanBitRate, 0, &code, &local))
    {
        AssignErrorInfo(local, errorInfo);
        return 0;
    }
    // A device that holds the probe code takes it; nothing needs to be written.
    bool accepted = code == kProbeCode;
    if (!accepted)
    {
        // Kept apart from local so that a refused probe, an expected outcome, isn't reported to
        // the caller as an error.
        CErrorInfo probe;
        accepted =
            WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kCanBitRate, 0, kProbeCode, &probe) != 0;
        // The old code goes back whatever the probe gave: a probe whose answer was lost may have
        // changed the device all the same.
        if (!WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kCanBitRate, 0, code, &local))
        {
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

// The stack name decides first, then the interface: CANopen reads the CAN object, another stack on
// RS232 reads the RS232 object, and anything else, such as a serial stack over USB, returns 0.
// Though a getter, it may write to the device for a moment through the probe.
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
        if (!ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kCanBitRate, 0, &code, errorInfo))
        {
            return 0;
        }
        rate = CanBitRateFromCode(code);
        // Only codes 5 and 6 mean different rates in the two code tables.
        if (code == 5 || code == 6)
        {
            bool writable = false;
            if (!TestBitRateObjectWritable(dcsManager, dcsHandle, transactionHandle, &writable, errorInfo))
            {
                return 0;
            }
            // A device that refused the probe reads by the older table: code 5 is 50000 and code 6
            // is 20000.
            rate = writable ? CanBitRateFromCode(code) : CanBitRateFromCode(kOlderCanBitRateCodes, code);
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
        return 0;
    }
    if (bitRate != nullptr)
    {
        *bitRate = rate;
    }
    return 1;
}

// Chooses the object in the same way as GetTransferRate, and rejects a rate outside the tables
// before anything is written.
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
            SetGatewayError(ErrorCode::kBadParameter, errorInfo);
            return 0;
        }
        uint16_t code = CanBitRateToCode(bitRate);
        // After the check above, only 50000 and 20000 get here, the rates whose codes depend on
        // the device. 0xFFFFFFFF is larger and skips the probe.
        if (bitRate < 125000)
        {
            bool writable = false;
            if (!TestBitRateObjectWritable(dcsManager, dcsHandle, transactionHandle, &writable, errorInfo))
            {
                return 0;
            }
            code = writable ? CanBitRateToCode(bitRate) : OlderCanBitRateToCode(bitRate);
        }
        // Has to follow the probe, which ends by restoring the old code and would otherwise undo
        // the new one.
        return WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kCanBitRate, 0, code, errorInfo);
    }
    if (interfaceName == kInterfaceRs232)
    {
        const auto found = std::find(kRs232BitRates.begin(), kRs232BitRates.end(), bitRate);
        if (found == kRs232BitRates.end())
        {
            SetGatewayError(ErrorCode::kBadParameter, errorInfo);
            return 0;
        }
        // The distance from the start of the table is the code: 9600 gives 0, 115200 gives 5.
        const auto code = static_cast<uint16_t>(found - kRs232BitRates.begin());
        return WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kRs232BitRateObject, 0, code, errorInfo);
    }
    return 0;
}
