/*
 * Answers drive commands for a multi-axis device by reading and writing its objects through the
 * gateway. Where an axis is concerned, a handler resolves the axis number and moves the object
 * index to that axis before touching the object. The steps stand in && chains, so the first
 * failure stops the later writes; Finish then records the outcome in the command, and return
 * values follow. The handlers hold no data between commands, but the diagnosis history lives in
 * the gateway: the counting handlers refresh it from the device and the error-code handlers search
 * that copy, so a count has to run first.
 */
#include "family_gateways/soriv/SorivDriveHandlers.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "core/platform/DvxClock.h"
#include "family_gateways/soriv/GatewayDriveToSoriv.h"

#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace
{
using G = CGatewayKMXtoKora3;
using H = CKora3DriveHandlers;
using CiA402Object::kControlword;
using CiA402Object::kStatusword;

constexpr uint8_t kWholeDeviceSelector = 1;
constexpr uint16_t kIdentity = 0x1018;
constexpr uint8_t kProductCode = 2;
constexpr uint8_t kRevisionNumber = 3;
constexpr uint16_t kDeviceType = 0x1000;
constexpr uint16_t kSerialNumber = 0x2100;
constexpr uint32_t kSerialNumberSize = 8;
constexpr uint16_t kHardwareInfo = 0x2EF0;
constexpr uint8_t kHardwareInfoControl = 1;
constexpr uint8_t kHardwareInfoVersion = 5;
constexpr uint8_t kHardwareInfoSerial = 6;
constexpr uint16_t kDiagnosisHistory = 0x10F3;
constexpr uint8_t kNewestAcknowledged = 3;
constexpr uint16_t kEsmPreOperational = 2;
constexpr uint16_t kHomingMethod = 0x6098;
constexpr uint16_t kTargetPosition = 0x607A;
constexpr uint16_t kNominalCurrent = 0x3001;
constexpr uint8_t kNominalCurrentSub = 1;
constexpr uint16_t kTargetTorque = 0x6071;
constexpr uint16_t kTorqueActual = 0x6077;
constexpr uint32_t kControlwordPause = 2;
constexpr uint16_t kFaultReset = 0x0080;
constexpr uint16_t kHaltBit = 0x0100;
// Bit 12 of the statusword, with which the drive answers the new-set-point bit (bit 4) of the
// controlword.
constexpr uint16_t kSetPointAcknowledge = 0x1000;
constexpr uint32_t kSetPointTimeout = 5000;

// The cast is unchecked: the gateway passed to these handlers must really be a
// CGatewayDriveToSoriv, otherwise the behaviour is undefined.
CGatewayDriveToSoriv& Soriv(G& gateway)
{
    return static_cast<CGatewayDriveToSoriv&>(gateway);
}

// The object of the command's axis as GetAxisObjectIndex maps it, with the error of the lookup.
bool AxisObject(G& gateway, const CCommandRoot& command, uint16_t index, uint16_t* mapped, CErrorInfo* errorInfo)
{
    // For axis 2 the controlword 0x6040 becomes 0x6840 and 0x3001 becomes 0x3301; for axis 1 both
    // stay. When the axis can't be resolved the mapping isn't tried and mapped keeps its old
    // value.
    uint16_t axis = 0;
    return Soriv(gateway).GetAxisId(&command, &axis, errorInfo) &&
           Soriv(gateway).MapAxisObject(axis, index, mapped, errorInfo);
}

// Writes sub-index 0 with the given size in bytes, which is 1, 2 or 4 depending on the caller. The
// index must already be mapped to the axis.
int WriteWord(G& gateway, const SDcsRoute& route, uint16_t index, uint32_t size, uint32_t value, CErrorInfo* errorInfo)
{
    return gateway.WriteValue(route, index, 0, size, value, errorInfo);
}

// Records the outcome and hands ok back, so that a handler can end with it. Handlers with return
// values set them after this call, on failure too.
int Finish(CCommandRoot& command, int ok, const CErrorInfo& errorInfo)
{
    command.SetResult(ok, &errorInfo);
    return ok;
}

// Controlwords first and then second to the axis, kControlwordPause ms apart.
int WriteControlwordPair(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint16_t first, uint16_t second,
                         CErrorInfo* errorInfo)
{
    // The two writes make an edge on one bit: 0 then 0x80 raises the fault-reset bit 7, 0x0F then
    // 0x1F raises bit 4. The axis is looked up from the command here, so the command or the
    // gateway setting must supply an AxisId.
    uint16_t controlword = 0;
    if (!AxisObject(gateway, command, kControlword, &controlword, errorInfo) ||
        !WriteWord(gateway, route, controlword, 2, first, errorInfo))
    {
        return 0;
    }
    // The edge exists only if the drive sees the first value, so the second one doesn't follow at
    // once.
    CDvxClock::Sleep(kControlwordPause);
    return WriteWord(gateway, route, controlword, 2, second, errorInfo);
}

// Shared end of the whole-device and per-axis variants. The call blocks while the gateway polls
// the status, which can take up to kParameterTimeout.
int RunParameters(G& gateway, CCommandRoot& command, const SDcsRoute& route, bool store, uint8_t selector,
                  CErrorInfo& errorInfo)
{
    auto& soriv = Soriv(gateway);
    const int ok = store ? soriv.StoreParameters(route, selector, &errorInfo)
                         : soriv.RestoreDefaultParameters(route, selector, &errorInfo);
    return Finish(command, ok, errorInfo);
}

// The instance whose messages a Controller or Axis command asks for.
bool InstanceOf(G& gateway, const CCommandRoot& command, bool perAxis, uint16_t* instance, CErrorInfo* errorInfo)
{
    *instance = 1;
    // The whole-device variant takes instance 1 without looking for an AxisId, so it can't fail
    // here.
    if (!perAxis)
    {
        return true;
    }
    if (!Soriv(gateway).GetAxisId(&command, instance, errorInfo))
    {
        return false;
    }
    // Instances are counted in a byte: a larger axis would count another axis' messages.
    if (*instance > 0xFF)
    {
        // Axis 257, for example, would be cut to instance 1.
        gateway.SetGatewayError(ErrorCode::kBadParameter, errorInfo);
        return false;
    }
    return true;
}

// The axis state, then the answer of the test on it as the command's flag.
template <class TTest>
int AnswerState(G& gateway, CCommandRoot& command, const SDcsRoute& route, TTest test)
{
    // The test receives the decoded state of the axis, not the raw statusword. The flag is also 0
    // when the axis or its state can't be read, so a caller has to look at the result to tell "not
    // in this state" from "not known".
    CErrorInfo errorInfo;
    uint16_t axis = 0;
    uint8_t state = 0;
    const int ok = Soriv(gateway).GetAxisId(&command, &axis, &errorInfo) &&
                   Soriv(gateway).ReadAxisDeviceState(route, axis, &state, &errorInfo);
    Finish(command, ok, errorInfo);
    H::SetReturn(command, 0, ok && test(state) ? 1 : 0);
    return ok;
}

// The half of 0x1018 sub that a version word is made of over a stack other than EtherCAT.
int ReadVersionWord(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint32_t siiWord, uint8_t subIndex,
                    bool highHalf)
{
    // On EtherCAT the word is read straight from the SII and needs no cutting. Elsewhere the
    // 32-bit identity value is read and halved: 0x12345678 gives 0x1234 with highHalf and 0x5678
    // without. A failed read returns 0.
    CErrorInfo errorInfo;
    uint32_t value = 0;
    int ok = 0;
    if (G::IsEtherCat(route))
    {
        ok = gateway.ReadSiiEeprom(route, siiWord, &value, 2, &errorInfo);
    }
    else
    {
        ok = gateway.ReadValue(route, kIdentity, subIndex, 4, &value, &errorInfo);
        value = highHalf ? value >> 16 : value & 0xFFFF;
    }
    Finish(command, ok, errorInfo);
    H::SetReturn(command, 0, ok ? value : 0);
    return ok;
}

// The current of the torque object (target or actual) of the axis.
int ReadTorqueAsCurrent(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint16_t torqueObject)
{
    // Both objects are 16-bit signed values delivered in a uint32_t, so they are cast back to
    // int16_t before the calculation. A raw torque of 0xFE0C is -500; with a nominal current of
    // 3000 that gives -500 * 3000 / 1000 = -1500.
    CErrorInfo errorInfo;
    uint16_t torqueIndex = 0;
    uint16_t nominalIndex = 0;
    uint32_t torque = 0;
    uint32_t nominal = 0;
    const int ok = AxisObject(gateway, command, torqueObject, &torqueIndex, &errorInfo) &&
                   AxisObject(gateway, command, kNominalCurrent, &nominalIndex, &errorInfo) &&
                   gateway.ReadValue(route, torqueIndex, 0, 2, &torque, &errorInfo) &&
                   gateway.ReadValue(route, nominalIndex, kNominalCurrentSub, 2, &nominal, &errorInfo);
    Finish(command, ok, errorInfo);
    const int16_t current = ok ? CSorivDriveHandlers::CurrentOfTorque(static_cast<int16_t>(torque),
                                                                      static_cast<int16_t>(nominal))
                               : int16_t{0};
    // The step through uint16_t keeps a negative current within the low 16 bits: -1500 is returned
    // as 0xFA24, without sign extension above it.
    H::SetReturn(command, 0, static_cast<uint16_t>(current));
    return ok;
}

// Reads the statusword until bit 12 is as wanted; 0x1000000B after kSetPointTimeout ms.
int WaitForAcknowledge(G& gateway, const SDcsRoute& route, uint16_t statusword, bool set, CErrorInfo* errorInfo)
{
    // The statusword index must already be mapped to the axis. A failed read ends the wait at once
    // with the error of that read.
    const uint32_t start = CDvxClock::GetTickCount();
    for (;;)
    {
        uint32_t value = 0;
        if (!gateway.ReadValue(route, statusword, 0, 2, &value, errorInfo))
        {
            return 0;
        }
        if (((value & kSetPointAcknowledge) != 0) == set)
        {
            return 1;
        }
        // The time is checked after the value, so the statusword is read at least once and an
        // answer seen by a late read still counts.
        if (CDvxClock::TicksSince(start) > kSetPointTimeout)
        {
            gateway.SetGatewayError(ErrorCode::kTimeout, errorInfo);
            return 0;
        }
        CDvxClock::Sleep(0);
    }
}
}

// The size comes from the command and fixes the length of the returned data; return value 1 tells
// how many bytes the read reported.
int CSorivDriveHandlers::GetCompleteObject(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    const auto index = static_cast<uint16_t>(H::Input(command, 0));
    const auto size = static_cast<uint32_t>(H::Input(command, 1));
    CErrorInfo errorInfo;
    std::vector<uint8_t> buffer;
    uint32_t bytesRead = 0;
    int ok = 0;
    try
    {
        // The buffer is zeroed first, so bytes the read doesn't fill go back as 0. The allocation
        // stands inside the try because its size is an input: a failure becomes an error of the
        // command instead of an exception leaving the handler.
        buffer.assign(size, 0);
        ok = gateway.ReadObject(route, index, 0, buffer.data(), size, &bytesRead, &errorInfo, true);
    }
    catch (const std::bad_alloc&)
    {
        gateway.SetGatewayError(ErrorCode::kInternal, &errorInfo);
    }
    Finish(command, ok, errorInfo);
    // After a failed allocation the buffer is empty, so no data and a count of 0 are returned.
    command.SetReturnParameterData(0, buffer.data(), static_cast<uint32_t>(buffer.size()));
    H::SetReturn(command, 1, bytesRead);
    return ok;
}

int CSorivDriveHandlers::Store(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return StoreAt(gateway, command, route, true, kWholeDeviceSelector);
}

int CSorivDriveHandlers::Restore(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return StoreAt(gateway, command, route, false, kWholeDeviceSelector);
}

int CSorivDriveHandlers::StoreAt(G& gateway, CCommandRoot& command, const SDcsRoute& route, bool store,
                                 uint8_t selector)
{
    // Without a DCS manager the handler returns 0 before any device access and leaves the result
    // in the command as it was.
    if (route.dcsManager == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    return RunParameters(gateway, command, route, store, selector, errorInfo);
}

int CSorivDriveHandlers::StoreAtAxis(G& gateway, CCommandRoot& command, const SDcsRoute& route, bool store)
{
    if (route.dcsManager == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint16_t axis = 0;
    if (!Soriv(gateway).GetAxisId(&command, &axis, &errorInfo))
    {
        return Finish(command, 0, errorInfo);
    }
    // The selector of an axis is its number plus 5: axis 1 uses 6 and axis 2 uses 7, while
    // selector 1 stands for the whole device.
    return RunParameters(gateway, command, route, store, static_cast<uint8_t>(axis + 5), errorInfo);
}

int CSorivDriveHandlers::CountInstanceMessages(G& gateway, CCommandRoot& command, const SDcsRoute& route,
                                               uint16_t codeBase, bool perAxis)
{
    CErrorInfo errorInfo;
    auto& soriv = Soriv(gateway);
    uint16_t instance = 0;
    // The history is read first and stays in the gateway, where GetInstanceErrorCode later
    // searches it. The instance is resolved after that, so a missing AxisId shows up once the
    // history has been refreshed.
    const int ok =
        soriv.ReadDiagnosisHistory(route, &errorInfo) && InstanceOf(gateway, command, perAxis, &instance, &errorInfo);
    Finish(command, ok, errorInfo);
    H::SetReturn(command, 0,
                 ok ? soriv.GetDiagnosisHistory().CountMessagesWithCode(codeBase, static_cast<uint8_t>(instance)) : 0);
    return ok;
}

// Works on the history the gateway already holds and leaves the route unused. The numbers
// therefore refer to the messages of the latest read, normally the one made by
// CountInstanceMessages with the same code base and instance.
int CSorivDriveHandlers::GetInstanceErrorCode(G& gateway, CCommandRoot& command, const SDcsRoute&, uint16_t codeBase,
                                              bool perAxis)
{
    CErrorInfo errorInfo;
    uint16_t instance = 0;
    uint64_t value = 0;
    uint16_t word = 0;
    const auto number = static_cast<uint8_t>(H::Input(command, 0));
    if (!InstanceOf(gateway, command, perAxis, &instance, &errorInfo))
    {
        Finish(command, 0, errorInfo);
        H::SetReturn(command, 0, 0);
        return 0;
    }
    // A number without a message of the instance fails without an error code.
    const int ok = Soriv(gateway).GetDiagnosisHistory().FindMessageWithCode(
        number, codeBase, static_cast<uint8_t>(instance), value, word);
    Finish(command, ok, errorInfo);
    // The error code sits in bits 16 to 31 of the message value: 0x12345678 gives 0x1234.
    H::SetReturn(command, 0, ok ? (value >> 16) & 0xFFFF : 0);
    return ok;
}

// Clears the faults of one axis, or with perAxis false those of the device as a whole, where the
// history is acknowledged as well and axis 1 is the one checked for a fault.
int CSorivDriveHandlers::ClearInstanceErrors(G& gateway, CCommandRoot& command, const SDcsRoute& route, bool perAxis)
{
    CErrorInfo errorInfo;
    auto& soriv = Soriv(gateway);
    // Here the missing manager is reported as an internal error in the command, unlike in StoreAt
    // and ResetDevice.
    if (route.dcsManager == nullptr)
    {
        gateway.SetGatewayError(ErrorCode::kInternal, &errorInfo);
        return Finish(command, 0, errorInfo);
    }
    uint16_t axis = 1;
    uint16_t controlword = 0;
    uint8_t state = 0;
    const uint8_t acknowledged = 0;
    // 0x10F3 isn't mapped to an axis, so writing it concerns the history of the whole device; a
    // per-axis command skips it. The state is read last, so that it is the state after the
    // acknowledgement that decides on the reset.
    int ok = InstanceOf(gateway, command, perAxis, &axis, &errorInfo) &&
             soriv.MapAxisObject(axis, kControlword, &controlword, &errorInfo) &&
             (perAxis || gateway.DcsWriteObject(route, kDiagnosisHistory, kNewestAcknowledged, &acknowledged,
                                                sizeof(acknowledged), &errorInfo)) &&
             soriv.ReadAxisDeviceState(route, axis, &state, &errorInfo);
    // The mask leaves out bit 5, which CiA 402 doesn't define in the fault state, so 0x08 and 0x28
    // both count as a fault. An axis without a fault needs no reset and the command succeeds.
    if (ok && (state & 0x4F) == G::kStateFault)
    {
        // The drive resets a fault on the rising edge of bit 7, hence the 0 first.
        // WriteControlwordPair isn't used because it would look up an AxisId, which a whole-device
        // command need not have.
        ok = WriteWord(gateway, route, controlword, 2, 0, &errorInfo) &&
             WriteWord(gateway, route, controlword, 2, kFaultReset, &errorInfo);
    }
    return Finish(command, ok, errorInfo);
}

// Cuts two 32-bit identity values into four words. A product code of 0x12345678 gives 0x1234 as
// return value 0 and 0x5678 as return value 2; the revision fills 1 and 3 in the same way. When
// only the revision can't be read, the product code words are still returned beside the failed
// result.
int CSorivDriveHandlers::GetVersion(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint32_t productCode = 0;
    uint32_t revision = 0;
    const int ok = gateway.ReadValue(route, kIdentity, kProductCode, 4, &productCode, &errorInfo) &&
                   gateway.ReadValue(route, kIdentity, kRevisionNumber, 4, &revision, &errorInfo);
    Finish(command, ok, errorInfo);
    H::SetReturn(command, 0, productCode >> 16);
    H::SetReturn(command, 1, revision >> 16);
    H::SetReturn(command, 2, productCode & 0xFFFF);
    H::SetReturn(command, 3, revision & 0xFFFF);
    return ok;
}

int CSorivDriveHandlers::GetDeviceType(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint32_t deviceType = 0;
    const int ok = gateway.ReadValue(route, kDeviceType, 0, 4, &deviceType, &errorInfo);
    Finish(command, ok, errorInfo);
    H::SetReturn(command, 0, deviceType);
    return ok;
}

int CSorivDriveHandlers::GetSerialNumber(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint64_t serialNumber = 0;
    uint32_t bytesRead = 0;
    int ok = gateway.ReadObject(route, kSerialNumber, 0, &serialNumber, kSerialNumberSize, &bytesRead, &errorInfo);
    // A shorter answer would leave zero bytes in the number and pass for a valid serial number, so
    // anything other than 8 bytes fails.
    if (ok && bytesRead != kSerialNumberSize)
    {
        gateway.SetGatewayError(ErrorCode::kBadDataSizeReceived, &errorInfo);
        ok = 0;
    }
    Finish(command, ok, errorInfo);
    H::SetReturn(command, 0, ok ? serialNumber : 0);
    return ok;
}

int CSorivDriveHandlers::ProgramHardwareInfos(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const auto hardwareVersion = static_cast<uint16_t>(H::Input(command, 0));
    const uint64_t serialNumber = H::Input(command, 1);
    const auto controlWord = static_cast<uint32_t>(H::Input(command, 2));
    uint32_t written = 0;
    int ok = gateway.DcsWriteObject(route, kHardwareInfo, kHardwareInfoVersion, &hardwareVersion,
                                    sizeof(hardwareVersion), &errorInfo) &&
             gateway.WriteObjectAnySize(route, kHardwareInfo, kHardwareInfoSerial, &serialNumber,
                                        sizeof(serialNumber), &written, &errorInfo);
    // A partly written serial number counts as a failure and also keeps the control word from
    // being sent.
    if (ok && written != sizeof(serialNumber))
    {
        gateway.SetGatewayError(ErrorCode::kBadDataSizeReceived, &errorInfo);
        ok = 0;
    }
    // The control word goes last, so it reaches the device only after both the version and the
    // serial number have been written.
    ok = ok && gateway.DcsWriteObject(route, kHardwareInfo, kHardwareInfoControl, &controlWord, sizeof(controlWord),
                                      &errorInfo);
    return Finish(command, ok, errorInfo);
}

// Input 0 decides whether the command waits for the reboot, input 1 is the time-out passed along
// for it. As in StoreAt, a route without a manager returns 0 and leaves the command's result
// alone.
int CSorivDriveHandlers::ResetDevice(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    if (route.dcsManager == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const bool waitForReboot = H::Input(command, 0) != 0;
    const auto rebootTimeout = static_cast<uint32_t>(H::Input(command, 1));
    const int ok = gateway.ResetDevice(route, waitForReboot, &errorInfo, rebootTimeout);
    return Finish(command, ok, errorInfo);
}

int CSorivDriveHandlers::WaitForReboot(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    const int ok = gateway.WaitForDeviceReboot(route, &errorInfo, static_cast<uint32_t>(H::Input(command, 0)));
    return Finish(command, ok, errorInfo);
}

// Acknowledges the history of the device and then resets the fault of the command's axis, if it
// has one. Unlike ClearInstanceErrors it needs an AxisId and keeps the pause between the two
// controlwords.
int CSorivDriveHandlers::ClearDeviceErrors(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    auto& soriv = Soriv(gateway);
    uint16_t axis = 0;
    uint16_t controlword = 0;
    uint8_t state = 0;
    const uint8_t acknowledged = 0;
    // The controlword index found here isn't used for a write, since WriteControlwordPair maps it
    // again. The mapping serves as a check: an axis that can't be mapped fails before the history
    // is changed.
    int ok = soriv.GetAxisId(&command, &axis, &errorInfo) &&
             soriv.MapAxisObject(axis, kControlword, &controlword, &errorInfo) &&
             gateway.DcsWriteObject(route, kDiagnosisHistory, kNewestAcknowledged, &acknowledged,
                                    sizeof(acknowledged), &errorInfo) &&
             soriv.ReadAxisDeviceState(route, axis, &state, &errorInfo);
    if (ok && (state & 0x4F) == G::kStateFault)
    {
        ok = WriteControlwordPair(gateway, command, route, 0, kFaultReset, &errorInfo);
    }
    return Finish(command, ok, errorInfo);
}

// Reads the history from the device anew. GetDeviceErrorCode then answers from that copy, so this
// count comes before the codes are asked for.
int CSorivDriveHandlers::GetNbOfDeviceErrors(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    auto& soriv = Soriv(gateway);
    const int ok = soriv.ReadDiagnosisHistory(route, &errorInfo);
    Finish(command, ok, errorInfo);
    H::SetReturn(command, 0, ok ? soriv.GetDiagnosisHistory().GetNbOfErrors() : 0);
    return ok;
}

int CSorivDriveHandlers::GetDeviceErrorCode(G& gateway, CCommandRoot& command, const SDcsRoute&)
{
    uint64_t value = 0;
    uint16_t word = 0;
    const int ok =
        Soriv(gateway).GetDiagnosisHistory().GetMessage(static_cast<uint8_t>(H::Input(command, 0)), value, word);
    // A number without a message fails without an error code.
    Finish(command, ok, CErrorInfo());
    H::SetReturn(command, 0, ok ? (value >> 16) & 0xFFFF : 0);
    return ok;
}

int CSorivDriveHandlers::GotoSafeState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    auto& soriv = Soriv(gateway);
    uint16_t axis = 0;
    // In pre-operational EtherCAT exchanges no process data, so a cyclic controlword can't
    // overwrite the disable that follows. The ESM state belongs to the whole device, so the other
    // axes lose their process data too, although one axis alone is disabled. Other stacks skip
    // this step.
    const int ok = soriv.GetAxisId(&command, &axis, &errorInfo) &&
                   (!G::IsEtherCat(route) || gateway.DcsChangeEsmState(route, kEsmPreOperational, &errorInfo)) &&
                   soriv.SetAxisDisableState(route, axis, &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CSorivDriveHandlers::GetFaultState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return AnswerState(gateway, command, route, [](uint8_t state) { return (state & 0x4F) == G::kStateFault; });
}

int CSorivDriveHandlers::GetDisableState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return AnswerState(gateway, command, route,
                       [](uint8_t state) { return (state & 0x4F) == G::kStateSwitchOnDisabled; });
}

int CSorivDriveHandlers::GetEnableState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    // Compared without the mask 0x4F, because bit 5 is what separates operation enabled (0x27)
    // from quick stop active (0x07).
    return AnswerState(gateway, command, route, [](uint8_t state) { return state == G::kStateOperationEnabled; });
}

int CSorivDriveHandlers::GetQuickStopState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return AnswerState(gateway, command, route, [](uint8_t state) { return state == G::kStateQuickStopActive; });
}

int CSorivDriveHandlers::ClearFault(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint16_t axis = 0;
    uint8_t state = 0;
    // Unlike ClearDeviceErrors this leaves the diagnosis history alone.
    int ok = Soriv(gateway).GetAxisId(&command, &axis, &errorInfo) &&
             Soriv(gateway).ReadAxisDeviceState(route, axis, &state, &errorInfo);
    // Only a drive in fault is reset; any other state fails without an error code.
    ok = ok && (state & 0x4F) == G::kStateFault &&
         WriteControlwordPair(gateway, command, route, 0, kFaultReset, &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CSorivDriveHandlers::SetDisableState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint16_t axis = 0;
    const int ok = Soriv(gateway).GetAxisId(&command, &axis, &errorInfo) &&
                   Soriv(gateway).SetAxisDisableState(route, axis, &errorInfo);
    return Finish(command, ok, errorInfo);
}

// Takes the axis to operation enabled from wherever CiA 402 allows it. From 0x40 the path is
// controlword 0x06, wait for 0x21, controlword 0x0F, wait for 0x27; from 0x07, 0x21 and 0x23 it
// starts with 0x0F. An axis already at 0x27 succeeds without a write.
int CSorivDriveHandlers::SetEnableState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    auto& soriv = Soriv(gateway);
    uint16_t axis = 0;
    uint16_t controlword = 0;
    uint8_t state = 0;
    int ok = soriv.GetAxisId(&command, &axis, &errorInfo) &&
             soriv.MapAxisObject(axis, kControlword, &controlword, &errorInfo) &&
             soriv.ReadAxisDeviceState(route, axis, &state, &errorInfo);
    if (ok && state == G::kStateSwitchOnDisabled)
    {
        // The shutdown command has to be confirmed before 0x0F is sent, since a drive in switch on
        // disabled doesn't accept enable operation directly.
        ok = WriteWord(gateway, route, controlword, 2, 0x06, &errorInfo) &&
             soriv.WaitForAxisDeviceState(route, axis, G::kStateReadyToSwitchOn, &errorInfo);
        // Carries the confirmed state into the next block without another read. If the wait
        // failed, ok is 0 and that block is skipped.
        state = G::kStateReadyToSwitchOn;
    }
    if (ok && state != G::kStateOperationEnabled)
    {
        const bool enables = state == G::kStateQuickStopActive || state == G::kStateReadyToSwitchOn ||
                             state == G::kStateSwitchedOn;
        // 0x00, 0x08 and 0x0F fail without an error code.
        ok = enables && WriteWord(gateway, route, controlword, 2, 0x0F, &errorInfo) &&
             soriv.WaitForAxisDeviceState(route, axis, G::kStateOperationEnabled, &errorInfo);
    }
    return Finish(command, ok, errorInfo);
}

int CSorivDriveHandlers::SetQuickStopState(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    auto& soriv = Soriv(gateway);
    uint16_t axis = 0;
    uint16_t controlword = 0;
    uint8_t state = 0;
    int ok = soriv.GetAxisId(&command, &axis, &errorInfo) &&
             soriv.MapAxisObject(axis, kControlword, &controlword, &errorInfo) &&
             soriv.ReadAxisDeviceState(route, axis, &state, &errorInfo);
    // The bits of 0x27 must all be set, so an axis that isn't enabled has nothing to stop and the
    // command succeeds without a write.
    if (ok && (state & G::kStateOperationEnabled) == G::kStateOperationEnabled)
    {
        // The quick-stop bit 2 is active low: 0x02 clears it and keeps the voltage bit 1. The
        // handler doesn't wait for the drive to react; GetQuickStopState shows whether it did.
        ok = WriteWord(gateway, route, controlword, 2, 0x02, &errorInfo);
    }
    return Finish(command, ok, errorInfo);
}

int CSorivDriveHandlers::FindHome(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint16_t method = 0;
    // CiA 402 defines 0x6098 as a single signed byte, hence the size 1. The method is written
    // before 0x1F raises bit 4, which starts homing in homing mode; the handler doesn't select
    // that mode itself. It returns after the start and doesn't wait for the end of the homing run.
    const int ok = AxisObject(gateway, command, kHomingMethod, &method, &errorInfo) &&
                   WriteWord(gateway, route, method, 1, static_cast<uint32_t>(H::Input(command, 0)), &errorInfo) &&
                   WriteControlwordPair(gateway, command, route, 0x0F, 0x1F, &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CSorivDriveHandlers::MoveToPosition(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // A negative target travels as its two's complement: -1000 becomes 0xFFFFFC18.
    const auto target = static_cast<uint32_t>(H::Input(command, 0));
    const bool absolute = H::Input(command, 1) != 0;
    const bool immediately = H::Input(command, 2) != 0;
    uint16_t targetIndex = 0;
    uint16_t controlword = 0;
    uint16_t statusword = 0;
    uint32_t current = 0;
    uint32_t start = 0;
    // The start words are 0x0F (enabled) plus bit 4 for the new set-point, bit 5 for changing to
    // it immediately and bit 6 for a relative target. A relative move that waits for the running
    // one is 0x0F + 0x10 + 0x40 = 0x5F.
    if (absolute)
    {
        start = immediately ? 0x3F : 0x1F;
    }
    else
    {
        start = immediately ? 0x7F : 0x5F;
    }
    // Runs the set-point handshake of CiA 402: target first, bit 4 low, wait for bit 12 low, bit 4
    // high, wait for bit 12 high. Without the first wait an acknowledgement left from the previous
    // move would pass for the answer to this one. None of the start words contains bit 8, so a
    // halt is kept while bit 4 is cleared and released with the start. Success means that the
    // drive took the set-point, not that it reached the target.
    const int ok =
        AxisObject(gateway, command, kTargetPosition, &targetIndex, &errorInfo) &&
        AxisObject(gateway, command, kControlword, &controlword, &errorInfo) &&
        AxisObject(gateway, command, kStatusword, &statusword, &errorInfo) &&
        WriteWord(gateway, route, targetIndex, 4, target, &errorInfo) &&
        gateway.ReadValue(route, controlword, 0, 2, &current, &errorInfo) &&
        // Clears the new-set-point bit, keeping a halt the drive holds.
        WriteWord(gateway, route, controlword, 2, (current & kHaltBit) != 0 ? 0x10F : 0x0F, &errorInfo) &&
        WaitForAcknowledge(gateway, route, statusword, false, &errorInfo) &&
        WriteWord(gateway, route, controlword, 2, start, &errorInfo) &&
        WaitForAcknowledge(gateway, route, statusword, true, &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CSorivDriveHandlers::ReadSoftwareVersion(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    // The SII stores the product code in words 0x0A and 0x0B and the revision in 0x0C and 0x0D,
    // low word first. The high half of the revision is thus word 0x0D, the same value that
    // GetVersion gives as return value 1.
    return ReadVersionWord(gateway, command, route, 0x0D, kRevisionNumber, true);
}

int CSorivDriveHandlers::ReadHardwareVersion(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ReadVersionWord(gateway, command, route, 0x0B, kProductCode, true);
}

int CSorivDriveHandlers::ReadApplicationNumber(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ReadVersionWord(gateway, command, route, 0x0A, kProductCode, false);
}

int CSorivDriveHandlers::ReadApplicationVersion(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ReadVersionWord(gateway, command, route, 0x0C, kRevisionNumber, false);
}

// Converts a current to thousandths of the nominal one. One extra digit is computed and 5 added to
// it, which rounds positive values: 2 of 3 gives 20000 / 3 = 6666, then 6671 / 10 = 667. The
// product stays within 32 bits for any int16_t current, but the result can exceed 16 bits, so it
// is returned as int32_t and the caller checks the range.
int32_t CSorivDriveHandlers::TorqueOfCurrent(int16_t current, int16_t nominal)
{
    // Keeps a nominal current of 0 from being divided by; a negative one gives 0 as well.
    if (nominal <= 0)
    {
        return 0;
    }
    return ((static_cast<int32_t>(current) * 10000) / nominal + 5) / 10;
}

int16_t CSorivDriveHandlers::CurrentOfTorque(int16_t torque, int16_t nominal)
{
    // The reverse of TorqueOfCurrent, cutting toward zero: 667 with a nominal of 3 gives 2001 /
    // 1000 = 2. The product of two int16_t values fits in 32 bits.
    return static_cast<int16_t>((static_cast<int32_t>(torque) * nominal) / 1000);
}

int CSorivDriveHandlers::SetTargetTorque(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint16_t nominalIndex = 0;
    uint16_t torqueIndex = 0;
    uint32_t nominal = 0;
    // The nominal current is read from the axis for each command, so a changed setting takes
    // effect with the next one.
    int ok = AxisObject(gateway, command, kNominalCurrent, &nominalIndex, &errorInfo) &&
             AxisObject(gateway, command, kTargetTorque, &torqueIndex, &errorInfo) &&
             gateway.ReadValue(route, nominalIndex, kNominalCurrentSub, 2, &nominal, &errorInfo);
    if (ok)
    {
        const int32_t torque = TorqueOfCurrent(static_cast<int16_t>(H::Input(command, 0)),
                                               static_cast<int16_t>(nominal));
        // Cut to 16 bits a torque outside Int16 would turn the other way.
        if (torque < std::numeric_limits<int16_t>::min() || torque > std::numeric_limits<int16_t>::max())
        {
            // A current of 20000 with a nominal of 500 gives 40000, which as a 16-bit value would
            // read -25536. Such a request fails and the torque object isn't written.
            gateway.SetGatewayError(ErrorCode::kSdoValueRangeExceeded, &errorInfo);
            ok = 0;
        }
        else
        {
            // Through uint16_t a negative torque keeps its 16-bit pattern: -500 is written as
            // 0xFE0C.
            ok = WriteWord(gateway, route, torqueIndex, 2, static_cast<uint16_t>(torque), &errorInfo);
        }
    }
    return Finish(command, ok, errorInfo);
}

int CSorivDriveHandlers::GetTargetTorque(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ReadTorqueAsCurrent(gateway, command, route, kTargetTorque);
}

int CSorivDriveHandlers::GetTorqueIs(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    return ReadTorqueAsCurrent(gateway, command, route, kTorqueActual);
}

int CSorivDriveHandlers::DoCurrentPulse(G& gateway, CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // Sends the same edge on bit 4 as FindHome. What the bit starts depends on the operation mode
    // of the axis, which has to be set beforehand because this handler doesn't touch it. The
    // command ends with the second write.
    const int ok = WriteControlwordPair(gateway, command, route, 0x0F, 0x1F, &errorInfo);
    return Finish(command, ok, errorInfo);
}
