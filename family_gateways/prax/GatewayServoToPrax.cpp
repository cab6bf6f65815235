/*
 * Turns each served command into reads and writes of the device's objects by looking up its id in
 * a fixed table of handlers. ProcessCommand takes the gateway lock, finds the row, settles the
 * node id and the device manager as far as that row needs them, and calls the handler. The handler
 * reaches the device through the family base and leaves the result, the error info and the return
 * values in the command. Handlers share no state of their own: route, node id and error info are
 * passed in for one call, and the lock is held until the handler has returned.
 */
#include "family_gateways/prax/GatewayServoToPrax.h"

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "core/layer/LayerManagerCast.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/ObjectAccessRoad.h"
#include "interface/UsbDeviceIdList.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{
constexpr const char* kClassName = "CGatewayServoToPrax";
constexpr const char* kProducerName = "GatewayServoToPrax";

// These are whole control words, not bits merged into the present value: WriteWord replaces all 16
// bits. Writing 4 or 8 therefore also leaves bit 0, the enable bit, at 0.
constexpr uint16_t kControlEnable = 1;
constexpr uint16_t kControlStop = 4;
constexpr uint16_t kControlClearErrors = 8;
constexpr uint16_t kControlNone = 0;
// Sub-indexes of 0x2005. Both restores send the same "load" word, so the sub-index alone decides
// which one the device carries out.
constexpr uint8_t kRestoreSub = 2;
constexpr uint8_t kRestoreFactorySub = 3;

constexpr uint16_t kDeviceName = 0x5000;
constexpr uint32_t kDeviceNameLength = 256;
// Four bytes is the longest read that goes expedited. The fallback in ReadDeviceName depends on
// this staying at 4 or below.
constexpr uint32_t kShortNameLength = 4;
constexpr uint16_t kSerialNumber = 0x5001;
constexpr uint32_t kSerialNumberLength = 8;
constexpr uint16_t kVersions = 0x5002;
constexpr uint8_t kSoftwareVersion = 1;
constexpr uint8_t kHardwareVersion = 2;
constexpr uint8_t kApplicationNumber = 3;
constexpr uint8_t kApplicationVersion = 4;

using G = CGatewayServoToPrax;
using Handler = int (*)(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId,
                        CErrorInfo& errorInfo);

// Copies as many bytes as the return parameter holds, at most the 8 of the value. This relies on a
// little-endian host: for a 2-byte return, 0x00020192 is stored as 92 01, its low half. A return
// longer than 8 bytes must not read past the local value.
void SetReturn(CCommandRoot& command, int index, uint64_t value)
{
    command.SetReturnParameterData(index, &value,
                                   std::min<uint32_t>(command.GetReturnParameterLength(index), sizeof(value)));
}

// Reads the status word and answers whether the bits are set (false after a failed read).
int StatusTest(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId, CErrorInfo& errorInfo,
               bool (*test)(uint16_t status))
{
    uint16_t status = 0;
    const int ok = gateway.ReadWord(route, nodeId, G::kStatusWord, 0, &status, &errorInfo);
    command.SetResult(ok, &errorInfo);
    // The test runs only after a good read. Without that guard a failed read would leave status 0,
    // and the stopping test, which looks for a cleared bit, would answer 1.
    SetReturn(command, 0, ok && test(status) ? 1 : 0);
    return ok;
}

// Common ending of the handlers that have no return value to fill in.
int Done(CCommandRoot& command, int ok, CErrorInfo& errorInfo)
{
    command.SetResult(ok, &errorInfo);
    return ok;
}

// Two version words, the first in the high half.
int ReadVersionPair(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId,
                    CErrorInfo& errorInfo, uint8_t high, uint8_t low)
{
    uint16_t highWord = 0;
    uint16_t lowWord = 0;
    // The second read is skipped when the first fails, so the error info stays that of the read
    // that failed.
    const int ok = gateway.ReadWord(route, nodeId, kVersions, high, &highWord, &errorInfo) &&
                   gateway.ReadWord(route, nodeId, kVersions, low, &lowWord, &errorInfo);
    command.SetResult(ok, &errorInfo);
    // High word 0x6012 and low word 0x0003 give 0x60120003. The cast comes before the shift so
    // that the shift is done unsigned in 32 bits. A word that was not read counts as 0.
    SetReturn(command, 0, (static_cast<uint32_t>(highWord) << 16) | lowWord);
    return ok;
}

// The 8 bytes of the serial number; another count fails with 0x10000001.
int ReadSerialNumber(G& gateway, const SDcsRoute& route, uint8_t nodeId, uint64_t* serialNumber,
                     CErrorInfo& errorInfo)
{
    std::array<uint8_t, kSerialNumberLength> bytes{};
    uint32_t bytesRead = 0;
    int ok = gateway.ReadObject(route, nodeId, kSerialNumber, 0, bytes.data(), kSerialNumberLength, &bytesRead,
                                &errorInfo);
    // A read can succeed with fewer bytes than asked for. The missing ones would stay 0 and yield
    // a plausible but wrong number, so the count must match exactly.
    if (ok && bytesRead != kSerialNumberLength)
    {
        gateway.SetGatewayError(ErrorCode::kInternal, &errorInfo);
        ok = 0;
    }
    *serialNumber = 0;
    // The first byte is the least significant: 78 56 34 12 and four zero bytes give 0x12345678.
    // Each byte is widened to 64 bits before shifting, because shifts of 32 and more are undefined
    // on an int. After a failure the loop does not run and the number stays 0.
    for (size_t position = 0; ok && position < bytes.size(); ++position)
    {
        *serialNumber |= static_cast<uint64_t>(bytes[position]) << (8 * position);
    }
    return ok;
}

int GetVersion(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId, CErrorInfo& errorInfo)
{
    // In the order of the returns: hardware, software, application number and version.
    constexpr std::array<uint8_t, 4> kSubs = {kHardwareVersion, kSoftwareVersion, kApplicationNumber,
                                             kApplicationVersion};
    std::array<uint16_t, 4> words{};
    int ok = 1;
    // Stops at the first failed read, which keeps its error info. The words after it stay 0, yet
    // all four returns are still filled below.
    for (size_t position = 0; ok && position < kSubs.size(); ++position)
    {
        ok = gateway.ReadWord(route, nodeId, kVersions, kSubs[position], &words[position], &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    for (size_t position = 0; position < words.size(); ++position)
    {
        SetReturn(command, static_cast<int>(position), words[position]);
    }
    return ok;
}

// Can block for up to about 8 seconds, and the gateway stays locked for that time.
int WaitForReboot(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId, CErrorInfo& errorInfo)
{
    return Done(command, gateway.WaitForReboot(route, nodeId, &errorInfo), errorInfo);
}

int ClearDeviceErrors(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId,
                      CErrorInfo& errorInfo)
{
    return Done(command, gateway.WriteWord(route, nodeId, G::kControlWord, 0, kControlClearErrors, &errorInfo),
                errorInfo);
}

// Serves both the safe-state and the set-disable-state command. A servo in fault counts as success
// here, without a write.
int DisableServo(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId, CErrorInfo& errorInfo)
{
    return Done(command, gateway.DisableServo(route, nodeId, &errorInfo), errorInfo);
}

int GetSerialNumber(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId,
                    CErrorInfo& errorInfo)
{
    uint64_t serialNumber = 0;
    const int ok = ReadSerialNumber(gateway, route, nodeId, &serialNumber, errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, serialNumber);
    return ok;
}

int ReadSerialNumberLow(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId,
                        CErrorInfo& errorInfo)
{
    uint64_t serialNumber = 0;
    const int ok = ReadSerialNumber(gateway, route, nodeId, &serialNumber, errorInfo);
    command.SetResult(ok, &errorInfo);
    // Keeps the low 32 bits, whatever the length of the return: 0x0000000112345678 is answered as
    // 0x12345678. GetSerialNumber hands out the full 64 bits.
    SetReturn(command, 0, serialNumber & 0xFFFFFFFF);
    return ok;
}

// The frame's error info is not used here; the shared road gets the command itself and a reader
// bound to this route and node.
int GetObject(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId, CErrorInfo&)
{
    return CObjectAccessRoad::GetObject(gateway, command, CObjectAccessRoad::ReadObjectOf(gateway, route, nodeId));
}

int SetObject(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId, CErrorInfo&)
{
    return CObjectAccessRoad::SetObject(
        gateway, command,
        [&](uint16_t index, uint8_t subIndex, const uint8_t* data, uint32_t length, uint32_t* bytesWritten,
            CErrorInfo* errorInfo) {
            // Route and node id are captured by reference and belong to the caller's frame, so
            // this function must not be kept beyond the SetObject call.
            return gateway.WriteObject(route, nodeId, index, subIndex, data, length, bytesWritten, errorInfo);
        });
}

int Store(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId, CErrorInfo& errorInfo)
{
    return Done(command, gateway.StoreParameters(route, nodeId, &errorInfo), errorInfo);
}

// Fails with 0x10000020 and writes nothing while the servo is enabled, so the servo has to be
// disabled first.
int Restore(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId, CErrorInfo& errorInfo)
{
    return Done(command, gateway.WriteParameterWord(route, nodeId, kRestoreSub, G::kSignatureLoad, &errorInfo),
                errorInfo);
}

int RestoreFactory(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId,
                   CErrorInfo& errorInfo)
{
    return Done(command,
                gateway.WriteParameterWord(route, nodeId, kRestoreFactorySub, G::kSignatureLoad, &errorInfo),
                errorInfo);
}

// Answers from a constant. It must not touch the route, whose manager may be null for rows marked
// None.
int ReadVendorId(G&, CCommandRoot& command, const SDcsRoute&, uint8_t, CErrorInfo& errorInfo)
{
    command.SetResult(1, &errorInfo);
    SetReturn(command, 0, kMakerUsbVendorId);
    return 1;
}

int ReadDeviceType(G&, CCommandRoot& command, const SDcsRoute&, uint8_t, CErrorInfo& errorInfo)
{
    command.SetResult(1, &errorInfo);
    SetReturn(command, 0, G::kDeviceType);
    return 1;
}

int ReadDeviceName(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId,
                   CErrorInfo& errorInfo)
{
    std::array<char, kDeviceNameLength> buffer{};
    uint32_t bytesRead = 0;
    // Asking for 256 bytes makes this a segmented read, which the base refuses while the gateway's
    // mode is not 0. The count is checked because it later bounds the search for the name's end.
    int ok = gateway.ReadObject(route, nodeId, kDeviceName, 0, buffer.data(), kDeviceNameLength, &bytesRead,
                                &errorInfo) &&
             bytesRead <= kDeviceNameLength;
    if (!ok)
    {
        // The failed long read may have left part of a name behind, so the buffer is cleared
        // before the expedited attempt. That one also works in a mode where segmented reads are
        // refused.
        buffer.fill(0);
        ok = gateway.ReadObject(route, nodeId, kDeviceName, 0, buffer.data(), kShortNameLength, &bytesRead,
                                &errorInfo) &&
             bytesRead <= kShortNameLength;
    }
    // The name ends at its first zero byte, and never beyond the bytes read.
    CStdStr name;
    if (ok)
    {
        // A 4-byte answer may fill its space without a terminator: "PRAX" gives length 4, while
        // "AB" followed by two zero bytes gives 2.
        name.assign(buffer.data(), strnlen(buffer.data(), bytesRead));
    }
    command.SetResult(ok, &errorInfo);
    command.SetReturnParameterData(0, name.data(), static_cast<uint32_t>(name.size()));
    return ok;
}

// Hardware version in the high half, application number in the low half.
int ReadProductCode(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId,
                    CErrorInfo& errorInfo)
{
    return ReadVersionPair(gateway, command, route, nodeId, errorInfo, kHardwareVersion, kApplicationNumber);
}

// Software version in the high half, application version in the low half.
int ReadRevisionNumber(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId,
                       CErrorInfo& errorInfo)
{
    return ReadVersionPair(gateway, command, route, nodeId, errorInfo, kSoftwareVersion, kApplicationVersion);
}

// Looks at one bit only, not at the masked state. A status of 0x1200 thus answers 1 both here and
// in GetEnableState, while SetEnableState refuses it as ambiguous.
int GetFaultState(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId, CErrorInfo& errorInfo)
{
    return StatusTest(gateway, command, route, nodeId, errorInfo,
                      [](uint16_t status) { return (status & G::kServoFault) != 0; });
}

int ClearFault(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId, CErrorInfo& errorInfo)
{
    // Writing 0 first makes bit 3 go from 0 to 1 even if the control word already held 8. Keep the
    // order; the second write is skipped when the first fails.
    const int ok = gateway.WriteWord(route, nodeId, G::kControlWord, 0, kControlNone, &errorInfo) &&
                   gateway.WriteWord(route, nodeId, G::kControlWord, 0, kControlClearErrors, &errorInfo);
    return Done(command, ok, errorInfo);
}

int GetDisableState(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId,
                    CErrorInfo& errorInfo)
{
    return StatusTest(gateway, command, route, nodeId, errorInfo,
                      [](uint16_t status) { return (status & G::kServoDisabled) != 0; });
}

int GetEnableState(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId,
                   CErrorInfo& errorInfo)
{
    return StatusTest(gateway, command, route, nodeId, errorInfo,
                      [](uint16_t status) { return (status & G::kServoEnabled) != 0; });
}

int SetEnableState(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId,
                   CErrorInfo& errorInfo)
{
    uint16_t status = 0;
    int ok = gateway.ReadWord(route, nodeId, G::kStatusWord, 0, &status, &errorInfo);
    if (ok)
    {
        // The mask removes the unrelated status bits: 0x0137 becomes 0x0100, disabled. With two
        // state bits set, as in 0x1100, no case matches and nothing is written.
        switch (status & G::kServoStateMask)
        {
        case G::kServoDisabled:
            // Success means the device has reported the enabled state, not merely accepted the
            // write; the wait gives up after 2000 ms.
            ok = gateway.WriteWord(route, nodeId, G::kControlWord, 0, kControlEnable, &errorInfo) &&
                 gateway.WaitForServoState(route, nodeId, G::kServoEnabled, &errorInfo);
            break;
        // Already enabled: success without writing the control word again.
        case G::kServoEnabled:
            break;
        default:
            // Fault, no state bit or several: no way to enabled.
            ok = 0;
            break;
        }
    }
    return Done(command, ok, errorInfo);
}

// The status word assigns no bit to stopping. A servo that is not enabled is stopped: that is
// the state the stop command leaves, and the one in which SetStoppingState has nothing to do.
int GetStoppingState(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId,
                     CErrorInfo& errorInfo)
{
    return StatusTest(gateway, command, route, nodeId, errorInfo,
                      [](uint16_t status) { return (status & G::kServoEnabled) == 0; });
}

int SetStoppingState(G& gateway, CCommandRoot& command, const SDcsRoute& route, uint8_t nodeId,
                     CErrorInfo& errorInfo)
{
    uint16_t status = 0;
    // The stop word is sent only to an enabled servo, and never after a failed read. Unlike
    // SetEnableState, this does not wait: success means the write went through, and
    // GetStoppingState tells when the servo has left the enabled state.
    const int ok = gateway.ReadWord(route, nodeId, G::kStatusWord, 0, &status, &errorInfo) &&
                   ((status & G::kServoEnabled) == 0 ||
                    gateway.WriteWord(route, nodeId, G::kControlWord, 0, kControlStop, &errorInfo));
    return Done(command, ok, errorInfo);
}

// How a row's command meets the frame: with a node id and a device, or with neither (the two
// constant answers), or, for the parameter words, not at all without a device.
enum class EFrame : uint8_t
{
    Device,
    None,
    // Differs from Device only when the manager is missing: the command then stays Idle instead of
    // failing with 0x10000001.
    DeviceOnly,
};

struct SRow
{
    uint32_t commandId;
    Handler handler;
    // The default lets a row leave out its frame; a handler that works without a device must say
    // so.
    EFrame frame = EFrame::Device;
};

using namespace KmxCommandId;

// An id may appear only once, since the first match wins, but one handler may serve several ids. A
// new handler has to put the result into the command itself, because ProcessCommand does so only
// when it cannot call one.
constexpr SRow kRows[] = {
    {Device::kGetVersion, GetVersion},
    {ErrorHandling::kWaitForReboot, WaitForReboot},
    {ErrorHandling::kClearDeviceErrors, ClearDeviceErrors},
    {ErrorHandling::kGotoSafeState, DisableServo},
    {Firmware::kGetSerialNumber, GetSerialNumber},
    {Parameter::kGetObject, GetObject},
    {Parameter::kSetObject, SetObject},
    {Parameter::kStore, Store, EFrame::DeviceOnly},
    {Parameter::kRestore, Restore, EFrame::DeviceOnly},
    {Parameter::kRestoreFactory, RestoreFactory, EFrame::DeviceOnly},
    {Scanning::kReadVendorId, ReadVendorId, EFrame::None},
    {Scanning::kReadDeviceType, ReadDeviceType, EFrame::None},
    {Scanning::kReadDeviceName, ReadDeviceName},
    {Scanning::kReadProductCode, ReadProductCode},
    {Scanning::kReadRevisionNumber, ReadRevisionNumber},
    {Scanning::kReadSerialNumber, ReadSerialNumberLow},
    {Scanning::kStore, Store, EFrame::DeviceOnly},
    {Scanning::kWaitForReboot, WaitForReboot},
    {StateMachine::kGetFaultState, GetFaultState},
    {StateMachine::kClearFault, ClearFault},
    {StateMachine::kGetDisableState, GetDisableState},
    {StateMachine::kSetDisableState, DisableServo},
    {StateMachine::kGetEnableState, GetEnableState},
    {StateMachine::kSetEnableState, SetEnableState},
    {StateMachine::kGetStoppingState, GetStoppingState},
    {StateMachine::kSetStoppingState, SetStoppingState},
};

// Null for an id that is not served. The pointer leads into the constant table and stays valid for
// the whole run.
const SRow* FindRow(uint32_t commandId)
{
    const auto found = std::find_if(std::begin(kRows), std::end(kRows),
                                    [&](const SRow& row) { return row.commandId == commandId; });
    return found != std::end(kRows) ? found : nullptr;
}
}

CGatewayServoToPrax::CGatewayServoToPrax()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayServoToPrax::Clone() const
{
    return CloneAs<CGatewayServoToPrax>();
}

bool CGatewayServoToPrax::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

size_t CGatewayServoToPrax::CommandCount()
{
    return std::size(kRows);
}

int CGatewayServoToPrax::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                        uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    // Null is ruled out before the lock is tried. Leaving here owes neither a closing trace line
    // nor an unlock; after this point there is no early return, so that both are reached.
    if (command == nullptr || !Lock(command))
    {
        return 0;
    }
    auto* dcsManager = LayerManagerCast<CDeviceCommandSetManager>(lowerLayer);
    // Read once, so that the opening and closing trace lines go by the same flag whatever the
    // handler does to the command.
    const int traceFlag = command->GetTraceFlag();
    TraceCommandBegin(command, traceFlag, kClassName);
    int result = 0;
    const SRow* row = FindRow(command->GetCommandId());
    // Without a device the parameter words are not offered: the command stays Idle.
    if (row != nullptr && !(row->frame == EFrame::DeviceOnly && dcsManager == nullptr))
    {
        // The manager in the route may still be null here; only the None rows run in that case.
        const SDcsRoute route{dcsManager, lowerLayerHandle, transactionHandle};
        CErrorInfo errorInfo;
        uint8_t nodeId = 0;
        if (row->frame == EFrame::None)
        {
            // Taken before the node id is looked up, so the constant answers work without a
            // "NodeId" setting.
            result = row->handler(*this, *command, route, nodeId, errorInfo);
        }
        else if (!GetNodeId(this, command, lowerLayer, lowerLayerHandle, nodeId, &errorInfo))
        {
            // No handler runs on this path, so the failure is put into the command here.
            command->SetResult(0, &errorInfo);
        }
        else if (dcsManager == nullptr)
        {
            // Reached only once the node id is known: a command lacking both node id and manager
            // reports the node id error.
            SetGatewayError(ErrorCode::kInternal, &errorInfo);
            command->SetResult(0, &errorInfo);
        }
        else
        {
            result = row->handler(*this, *command, route, nodeId, errorInfo);
        }
    }
    TraceCommandEnd(command, traceFlag, kClassName);
    Unlock(command);
    // 0 stands for a failed command as well as for one that is not served; the command's own state
    // tells them apart.
    return result;
}
