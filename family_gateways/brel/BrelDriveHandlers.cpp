// The parameter, frame, reset, interface, state machine and operation-mode handlers of the Brel
// drive table.
#include "family_gateways/brel/BrelDriveHandlers.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
// Passed to ResetDevice by the plain reset and by both restores; only the scanning reset uses the
// shorter value below.
constexpr uint32_t kResetSettle = 2000;
constexpr uint32_t kScanningResetSettle = 100;

// Whole controlword values, not single bits: each write replaces all the command bits at once. In
// CiA 402 the quick stop bit is active low, so 0x0002 requests the stop by leaving bit 2 clear.
constexpr uint16_t kControlwordDisableVoltage = 0x0000;
constexpr uint16_t kControlwordQuickStop = 0x0002;
constexpr uint16_t kControlwordShutdown = 0x0006;
constexpr uint16_t kControlwordEnableOperation = 0x000F;
constexpr uint16_t kControlwordFaultReset = 0x0080;
// The same value as the fault reset bit, but in the statusword, where bit 7 reports a warning.
constexpr uint16_t kStatuswordWarning = 0x0080;
constexpr uint16_t kStatuswordRemote = 0x0200;

constexpr uint16_t kModesOfOperation = 0x6060;
constexpr uint16_t kTargetTorque = 0x6071;
constexpr uint16_t kTorqueOffset = 0x60B2;
constexpr uint16_t kTargetVelocity = 0x60FF;

using G = CBrelDriveHandlers::G;
using T = CTorvDriveHandlers;

// Short names that let the free functions below use the class's helpers. The auto* form binds only
// to plain function pointers, so both must stay static and not overloaded.
constexpr auto* Brel = &CBrelDriveHandlers::Brel;
constexpr auto* Finish = &CBrelDriveHandlers::Finish;

int WriteControlword(G& gateway, const SDcsRoute& route, uint16_t value, CErrorInfo* errorInfo)
{
    return gateway.WriteObjectUInt16(route, CiA402Object::kControlword, 0, value, errorInfo);
}

// Restores the defaults first and resets the device only if that succeeded. Both restore handlers
// share it and differ only in the factory flag.
int RestoreAndReset(G& gateway, CCommandRoot& command, const SDcsRoute& route, bool factory)
{
    CErrorInfo errorInfo;
    const int ok = Brel(gateway).RestoreDefaultParameters(route, factory, &errorInfo) &&
                   Brel(gateway).ResetDevice(route, &command, false, true, kResetSettle, &errorInfo);
    return Finish(command, ok, errorInfo);
}

// The enable sequence: from switch on disabled through ready to switch on, from the states next
// to operation enabled straight on.
int EnableOperation(CGatewayKMXtoBrel& gateway, const SDcsRoute& route, CErrorInfo* errorInfo)
{
    uint8_t state = 0;
    int ok = gateway.ReadDeviceState(route, &state, errorInfo);
    if (ok)
    {
        switch (state)
        {
        case G::kStateOperationEnabled:
            return 1;
        case G::kStateSwitchOnDisabled:
            // CiA 402 has no direct way from switch on disabled to operation enabled, so shutdown
            // is sent first and the state awaited before the enable command below goes out.
            ok = WriteControlword(gateway, route, kControlwordShutdown, errorInfo) &&
                 gateway.WaitForDeviceStates(route, {G::kStateReadyToSwitchOn}, errorInfo);
            break;
        case G::kStateQuickStopActive:
        case G::kStateReadyToSwitchOn:
        case G::kStateSwitchedOn:
            break;
        default:
            // States outside the cases above, such as a fault, are not left from here: no
            // controlword is written and the call fails.
            ok = 0;
            break;
        }
    }
    // Quick stop active is accepted as an end state as well, so success does not prove that the
    // drive is in operation enabled.
    ok = ok && WriteControlword(gateway, route, kControlwordEnableOperation, errorInfo) &&
         gateway.WaitForDeviceStates(route, {G::kStateOperationEnabled, G::kStateQuickStopActive}, errorInfo);
    // An unsuitable state fails without any error set, so a general one is filled in. An error
    // already reported by a read, write or wait is kept.
    if (!ok && errorInfo != nullptr && errorInfo->GetErrorCode() == ErrorCode::kNoError)
    {
        gateway.SetGatewayError(ErrorCode::kCommandFailed, errorInfo);
    }
    return ok;
}

// Quick stop from operation enabled; any other state needs none.
int QuickStop(CGatewayKMXtoBrel& gateway, const SDcsRoute& route, CErrorInfo* errorInfo)
{
    uint8_t state = 0;
    if (!gateway.ReadDeviceState(route, &state, errorInfo))
    {
        return 0;
    }
    // The state matches when all bits of operation enabled are set. Otherwise the left side is
    // true, nothing is written and the call succeeds.
    return (state & G::kStateOperationEnabled) != G::kStateOperationEnabled ||
           WriteControlword(gateway, route, kControlwordQuickStop, errorInfo);
}

// The per-mille value in the 16 bits of a torque object; 0x06090030 "value range exceeded", and
// nothing written, for one that does not fit.
int WriteTorque(G& gateway, const SDcsRoute& route, uint16_t index, double perMille, CErrorInfo* errorInfo)
{
    // Tested before the cast because converting a double outside the int16_t range is undefined.
    // The negated form also rejects a NaN, for which both comparisons are false. 32767 passes,
    // 32768 does not.
    if (!(perMille >= std::numeric_limits<int16_t>::min() && perMille <= std::numeric_limits<int16_t>::max()))
    {
        gateway.SetGatewayError(ErrorCode::kSdoValueRangeExceeded, errorInfo);
        return 0;
    }
    // Goes through the signed type so that a negative value keeps its two's complement bits: -247
    // is written as 0xFF09.
    const auto value = static_cast<int16_t>(perMille);
    return gateway.WriteObjectUInt16(route, index, 0, static_cast<uint16_t>(value), errorInfo);
}
}

// Stores the result and error info in the command and hands ok back, so a handler can end with it.
// Handlers with return values call it first and then set those.
int CBrelDriveHandlers::Finish(CCommandRoot& command, int ok, CErrorInfo& errorInfo)
{
    command.SetResult(ok, &errorInfo);
    return ok;
}

// Folds the drive's states into the numbers that GetDeviceState returns and SetDeviceState
// accepts. A fault reaction still running already counts as a fault, and an unknown state gives 0.
uint32_t CBrelDriveHandlers::DeviceStateNumber(uint8_t state)
{
    switch (state)
    {
    case G::kStateNotReadyToSwitchOn:
    case G::kStateReadyToSwitchOn:
    case G::kStateSwitchedOn:
    case G::kStateSwitchOnDisabled:
        return kDeviceStateDisabled;
    case G::kStateOperationEnabled:
        return kDeviceStateEnabled;
    case G::kStateQuickStopActive:
        return kDeviceStateQuickStop;
    case G::kStateFault:
    case G::kStateFaultReactionActive:
        return kDeviceStateFault;
    default:
        return 0;
    }
}

// --- Object access, parameters and frames.

int CBrelDriveHandlers::Restore(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return RestoreAndReset(gateway, command, route, false);
}

int CBrelDriveHandlers::RestoreFactory(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return RestoreAndReset(gateway, command, route, true);
}

int CBrelDriveHandlers::SendCANFrame(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    const auto cobId = static_cast<uint16_t>(T::Input(command, 0));
    const auto length = static_cast<uint16_t>(T::Input(command, 1));
    CErrorInfo errorInfo;
    // A shorter data parameter leaves zeros.
    std::vector<uint8_t> data(length, 0);
    // Copies no more than the parameter holds and no more than the buffer takes: with length 8 and
    // 3 bytes given, bytes 3 to 7 stay 0.
    command.GetParameterData(2, data.data(), std::min<uint32_t>(length, command.GetParameterLength(2)));
    const int ok = Brel(gateway).DcsSendCANFrame(route, cobId, length, data.data(), &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CBrelDriveHandlers::ReadCANFrame(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    const auto cobId = static_cast<uint16_t>(T::Input(command, 0));
    const auto length = static_cast<uint16_t>(T::Input(command, 1));
    const auto timeout = static_cast<uint32_t>(T::Input(command, 2));
    CErrorInfo errorInfo;
    std::vector<uint8_t> data(length, 0);
    const int ok = Brel(gateway).DcsReadCANFrame(route, cobId, length, data.data(), timeout, &errorInfo);
    Finish(command, ok, errorInfo);
    // Returned on failure too, at the full requested length; the buffer starts as zeros, so its
    // content is defined even if no frame was stored in it.
    command.SetReturnParameterData(0, data.data(), length);
    return ok;
}

int CBrelDriveHandlers::SendNMTService(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok = Brel(gateway).DcsSendNMTService(route, static_cast<uint16_t>(T::Input(command, 0)),
                                                   static_cast<uint16_t>(T::Input(command, 1)), &errorInfo);
    return Finish(command, ok, errorInfo);
}

// --- Device, reset and interface.

int CBrelDriveHandlers::ResetDevice(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // The third argument is fixed to false here and the fourth comes from input 0, whereas
    // ResetDeviceScanning takes them from inputs 0 and 1. Keep the two input layouts apart when
    // changing either.
    const int ok =
        Brel(gateway).ResetDevice(route, &command, false, T::Input(command, 0) != 0, kResetSettle, &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CBrelDriveHandlers::ResetDeviceScanning(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok = Brel(gateway).ResetDevice(route, &command, T::Input(command, 0) != 0, T::Input(command, 1) != 0,
                                             kScanningResetSettle, &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CBrelDriveHandlers::WaitForReboot(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok = Brel(gateway).WaitForReboot(route, &command, &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CBrelDriveHandlers::ReadTransferRate(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint32_t bitRate = 0;
    const int ok = Brel(gateway).ReadTransferRate(route, &bitRate, &errorInfo);
    Finish(command, ok, errorInfo);
    // Set on failure as well; the rate starts at 0, so the command never returns an undefined
    // value.
    T::SetReturn(command, 0, bitRate);
    return ok;
}

int CBrelDriveHandlers::WriteTransferRate(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok = Brel(gateway).WriteTransferRate(route, static_cast<uint32_t>(T::Input(command, 0)), &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CBrelDriveHandlers::IsDeviceDisabled(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    // Leaves before the command is touched: without a manager neither a result nor a return value
    // is set.
    if (route.dcsManager == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t state = 0;
    const int ok = gateway.ReadDeviceState(route, &state, &errorInfo);
    const uint32_t number = DeviceStateNumber(state);
    Finish(command, ok, errorInfo);
    // Disabled means anything but enabled or quick stop, so a drive in fault gives 1. A failed
    // read gives 1 too, and only the command's result tells the two apart.
    T::SetReturn(command, 0, !ok || (number != kDeviceStateEnabled && number != kDeviceStateQuickStop) ? 1 : 0);
    return ok;
}

int CBrelDriveHandlers::IsDeviceNmtPreoperational(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    if (route.dcsManager == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint16_t statusword = 0;
    const int ok = gateway.ReadUInt16(route, CiA402Object::kStatusword, 0, &statusword, &errorInfo);
    Finish(command, ok, errorInfo);
    // Derived from the statusword alone: 1 when the remote bit 0x0200 is clear, and also when the
    // read failed. A statusword of 0x0237 gives 0, 0x0037 gives 1.
    T::SetReturn(command, 0, !ok || (statusword & kStatuswordRemote) == 0 ? 1 : 0);
    return ok;
}

// --- State machine.

int CBrelDriveHandlers::ClearFault(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint16_t statusword = 0;
    int ok = gateway.ReadUInt16(route, CiA402Object::kStatusword, 0, &statusword, &errorInfo);
    if (ok && (G::DecodeState(statusword) & 0x4F) == G::kStateFault)
    {
        // CiA 402 resets a fault on the rising edge of controlword bit 7. Writing 0x0000 first
        // makes sure the bit is low, otherwise a bit left set from an earlier reset would give no
        // edge.
        ok = WriteControlword(gateway, route, kControlwordDisableVoltage, &errorInfo) &&
             WriteControlword(gateway, route, kControlwordFaultReset, &errorInfo);
    }
    else if (ok && (statusword & kStatuswordWarning) != 0)
    {
        // A warning can be present while the drive is running, so only the reset bit is changed
        // here; writing the whole controlword as above would take the voltage off the drive.
        ok = gateway.ModifyBitsUInt16(route, CiA402Object::kControlword, 0, kControlwordFaultReset, true, &errorInfo);
    }
    return Finish(command, ok, errorInfo);
}

int CBrelDriveHandlers::GetDeviceState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint8_t state = 0;
    const int ok = gateway.ReadDeviceState(route, &state, &errorInfo);
    Finish(command, ok, errorInfo);
    // Unlike the yes/no queries above, a failed read sets no return value, so a caller must check
    // the result first.
    if (ok)
    {
        T::SetReturn(command, 0, DeviceStateNumber(state));
    }
    return ok;
}

int CBrelDriveHandlers::SetDeviceState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    int ok = 0;
    // Only the low 32 bits of the input select the state.
    switch (T::Input(command, 0) & 0xFFFFFFFF)
    {
    case kDeviceStateDisabled:
        ok = gateway.SetDisableState(route, &errorInfo);
        break;
    case kDeviceStateEnabled:
        ok = EnableOperation(Brel(gateway), route, &errorInfo);
        break;
    case kDeviceStateQuickStop:
        ok = QuickStop(Brel(gateway), route, &errorInfo);
        break;
    // Any other number, fault included, cannot be requested: the command fails with the error info
    // left as constructed and nothing is written to the drive.
    default:
        break;
    }
    return Finish(command, ok, errorInfo);
}

int CBrelDriveHandlers::SetEnableState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok = EnableOperation(Brel(gateway), route, &errorInfo);
    return Finish(command, ok, errorInfo);
}

// --- Operation modes.

int CBrelDriveHandlers::SetOperationMode(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    // Only the low byte counts, so the signed modes -1, -2 and -3 arrive as 0xFF, 0xFE and 0xFD.
    // Values not listed below are written unchanged.
    auto mode = static_cast<uint8_t>(T::Input(command, 0));
    // The modes below 0 are the device's own 8, 9 and 10.
    switch (mode)
    {
    case 0xFF:
        mode = 8;
        break;
    case 0xFE:
        mode = 9;
        break;
    case 0xFD:
        mode = 10;
        break;
    default:
        break;
    }
    CErrorInfo errorInfo;
    const int ok = gateway.WriteObjectUInt8(route, kModesOfOperation, 0, mode, &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CBrelDriveHandlers::SetCurrentMust(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    // The low 32 bits are taken as a signed number, so 0xFFFFFFFF means -1.
    const auto currentMust = static_cast<int32_t>(static_cast<uint32_t>(T::Input(command, 0)));
    const auto nominalCurrent = static_cast<uint32_t>(T::Input(command, 1));
    double perMille = 0;
    // With a nominal current of 0 the division is skipped and a target torque of 0 is written;
    // SetCurrentOffsetValue fails in that case instead.
    if (nominalCurrent != 0)
    {
        // Works in tenths of a per mille to round half away from zero. 1234 of 5000 gives 2468
        // tenths, then (2468 + 5) / 10 = 247.3, cut to 247. For -1234 the 5 is subtracted, which
        // gives -247.
        const double tenths = static_cast<double>(currentMust) * 10000.0 / nominalCurrent;
        perMille = std::trunc((currentMust >= 0 ? tenths + 5 : tenths - 5) / 10);
    }
    CErrorInfo errorInfo;
    const int ok = WriteTorque(gateway, route, kTargetTorque, perMille, &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CBrelDriveHandlers::SetCurrentOffsetValue(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    const auto offset = static_cast<int64_t>(T::Input(command, 0));
    const auto nominalCurrent = static_cast<uint32_t>(T::Input(command, 1));
    CErrorInfo errorInfo;
    int ok = 0;
    // Without a nominal current there is no ratio to form, so the command fails, writes nothing
    // and carries no error code from here.
    if (nominalCurrent != 0)
    {
        // Cuts toward zero and does not round, unlike SetCurrentMust: 1234 of 5000 is 246.8 per
        // mille and is written as 246.
        const double perMille = std::trunc(static_cast<double>(offset) / nominalCurrent * 1000.0);
        ok = WriteTorque(gateway, route, kTorqueOffset, perMille, &errorInfo);
    }
    return Finish(command, ok, errorInfo);
}

int CBrelDriveHandlers::MoveWithVelocity(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint8_t state = 0;
    // The chain stops at the first failure, and the target velocity is written before any
    // controlword, so the drive is not enabled with an old target. In quick stop active the enable
    // command is sent twice, in other states once; no state is awaited afterwards, so success only
    // means that the accesses worked.
    const int ok =
        gateway.WriteObjectUInt32(route, kTargetVelocity, 0, static_cast<uint32_t>(T::Input(command, 0)),
                                  &errorInfo) &&
        gateway.ReadDeviceState(route, &state, &errorInfo) &&
        (state != G::kStateQuickStopActive ||
         WriteControlword(gateway, route, kControlwordEnableOperation, &errorInfo)) &&
        WriteControlword(gateway, route, kControlwordEnableOperation, &errorInfo);
    return Finish(command, ok, errorInfo);
}
