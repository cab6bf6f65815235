// The handlers of the Lumo Drive and PLC command tables, members of the family base.
#include "family_gateways/lumo/GatewayKMXtoLumo.h"

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "core/gateway/Gateway.h"
#include "core/layer/LayerManagerBase.h"
#include "core/layer/LayerManagerCast.h"
#include "core/od/CiA402Objects.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/ObjectAccessRoad.h"
#include "family_gateways/lumo/LumoCommandData.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
using namespace LumoCommandData;

// The SDO abort code of a value that does not fit its object.
constexpr uint32_t kLssFrameSize = 8;
// The first read of the device name asks for this many bytes. The buffer gets one more, so a zero
// byte still follows a name that fills the whole room.
constexpr uint32_t kDeviceNameRoom = 256;
// Four bytes are the most an expedited SDO transfer can carry, so the second attempt at the name
// needs no segments.
constexpr uint32_t kExpeditedName = 4;

}

// The node is looked up first because the port may be derived from it. Without a node the lookup
// fails at once and the port is left alone. Without a port, a gateway with m_portFromNode set
// takes port 0 for node 0 and port 1 for any other node, so node 5 gives port 1. Handlers must not
// start a transfer after false, and the error info then holds the reason to report.
bool CGatewayKMXtoLumo::ResolveAddress(CCommandRoot& command, const SDcsRoute& route, uint8_t* port, uint8_t* node,
                                       CErrorInfo* errorInfo)
{
    if (!GetNodeId(this, &command, route.dcsManager, route.dcsHandle, *node, errorInfo))
    {
        return false;
    }
    if (GetPortNumber(this, &command, route.dcsManager, route.dcsHandle, *port, errorInfo))
    {
        return true;
    }
    if (!m_portFromNode)
    {
        return false;
    }
    // The address is now complete, so the error of the failed port lookup is wiped. Otherwise a
    // handler would pass it to SetResult together with a success.
    if (errorInfo != nullptr)
    {
        errorInfo->Assign(CErrorInfo());
    }
    *port = *node == 0 ? 0 : 1;
    return true;
}

// There is no fallback from node to port here. A command that names no port fails even where
// ResolveAddress would have derived one.
bool CGatewayKMXtoLumo::ResolvePort(CCommandRoot& command, const SDcsRoute& route, uint8_t* port,
                                    CErrorInfo* errorInfo)
{
    return GetPortNumber(this, &command, route.dcsManager, route.dcsHandle, *port, errorInfo);
}

// The binary search needs rows in ascending id order; an unsorted table would make existing ids
// unfindable. The returned pointer refers to the caller's table and lives as long as that does.
const CGatewayKMXtoLumo::SRow* CGatewayKMXtoLumo::FindRow(std::span<const SRow> rows, uint32_t commandId)
{
    // lower_bound stops at the first id that is not smaller, so equality has to be checked
    // afterwards. With ids 10, 20 and 30, a search for 15 lands on 20 and gives null.
    const auto row = std::lower_bound(rows.begin(), rows.end(), commandId,
                                      [](const SRow& entry, uint32_t id) { return entry.commandId < id; });
    return row != rows.end() && row->commandId == commandId ? &*row : nullptr;
}

// The refusals at the top return 0 before any tracing or locking, so Begin and End as well as Lock
// and Unlock stay paired on the way down. An id without a row also gives 0, and no result is set
// on the command here.
int CGatewayKMXtoLumo::ProcessWithTable(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                        uint32_t lowerLayerHandle, uintptr_t transactionHandle,
                                        const char* className, std::span<const SRow> rows)
{
    if (command == nullptr || !IsAccepted(command, lowerLayer))
    {
        return 0;
    }
    auto* dcsManager = LayerManagerCast<CDeviceCommandSetManager>(lowerLayer);
    // A layer of the wrong type is refused, but a null layer goes on with a null manager in the
    // route. Handlers therefore have to cope with a route that has no manager.
    if (lowerLayer != nullptr && dcsManager == nullptr)
    {
        return 0;
    }
    // The flag is read once, so both trace calls get the same value even if the command changes
    // while it runs.
    const int traceFlag = command->GetTraceFlag();
    TraceCommandBegin(command, traceFlag, className);
    int result = 0;
    if (Lock(command))
    {
        if (const SRow* row = FindRow(rows, command->GetCommandId()))
        {
            result = RunRow(*row, *command, SDcsRoute{dcsManager, lowerLayerHandle, transactionHandle});
        }
        Unlock(command);
    }
    TraceCommandEnd(command, traceFlag, className);
    return result;
}

// A row has either a handler, which then does everything including SetResult, or a list of objects
// that are read or written in table order. The first failure that is not forgiven ends the list.
// Writes already made are not undone.
int CGatewayKMXtoLumo::RunRow(const SRow& row, CCommandRoot& command, const SDcsRoute& route)
{
    if (row.handler != nullptr)
    {
        return (this->*row.handler)(command, route);
    }
    const bool reading = row.direction == EDirection::Read;
    CErrorInfo errorInfo;
    std::vector<uint32_t> values(row.objects.size(), 0);
    uint8_t port = 0;
    uint8_t node = 0;
    int ok = ResolveAddress(command, route, &port, &node, &errorInfo) ? 1 : 0;
    // Counts only the objects that take their value from the command. For a row of constant,
    // parameter, constant, parameter, the second object gets input 0 and the fourth gets input 1.
    int input = 0;
    for (size_t position = 0; ok && position < row.objects.size(); ++position)
    {
        const SObject& object = row.objects[position];
        if (reading)
        {
            ok = ReadValue(route, port, node, object.index, object.subIndex, object.size, &values[position],
                           &errorInfo);
        }
        else
        {
            const uint32_t value =
                object.constant ? object.value : static_cast<uint32_t>(Input(command, input++));
            ok = WriteValue(route, port, node, object.index, object.subIndex, object.size, value, &errorInfo);
        }
        // A tolerated code of 0 means that no error is forgiven by code. An optional object is
        // forgiven whatever its error is.
        const bool tolerated = object.tolerated != 0 && errorInfo.GetErrorCode() == object.tolerated;
        if (!ok && (object.optional || tolerated))
        {
            // A forgiven failure counts as a read of 0, and the list goes on. The error is cleared
            // because the same error info is handed to SetResult after the loop.
            errorInfo = CErrorInfo();
            values[position] = 0;
            ok = 1;
        }
    }
    command.SetResult(ok, &errorInfo);
    // Return positions match object positions, so objects that were not reached after a failure
    // still fill their slot with 0. Write rows set no return values.
    for (size_t position = 0; reading && position < row.objects.size(); ++position)
    {
        const SObject& object = row.objects[position];
        // A bit number of 0 or more picks a single bit, a negative one returns the whole value.
        // With 0x0250 read, bit 4 gives 1 and bit 5 gives 0.
        SetReturn(command, static_cast<int>(position),
                  object.bit >= 0 ? (values[position] >> object.bit) & 1U : values[position]);
    }
    return ok;
}

// --- Object access and parameters.

int CGatewayKMXtoLumo::GetObject(CCommandRoot& command, const SDcsRoute& route)
{
    // The buffer's size sets how many bytes are asked for. A failed address lookup ends the
    // callback before any transfer, with its error in the error info. The callback holds
    // references to the command and the route, so it must not be kept beyond this call.
    return CObjectAccessRoad::GetObject(
        *this, command,
        [&](uint16_t index, uint8_t subIndex, std::vector<uint8_t>& buffer, uint32_t* bytesRead,
            CErrorInfo* errorInfo) {
            uint8_t port = 0;
            uint8_t node = 0;
            return ResolveAddress(command, route, &port, &node, errorInfo) &&
                   ReadObject(route, port, node, index, subIndex, buffer.data(), static_cast<uint32_t>(buffer.size()),
                              bytesRead, errorInfo);
        });
}

int CGatewayKMXtoLumo::SetObject(CCommandRoot& command, const SDcsRoute& route)
{
    return CObjectAccessRoad::SetObject(
        *this, command,
        [&](uint16_t index, uint8_t subIndex, const uint8_t* data, uint32_t length, uint32_t* bytesWritten,
            CErrorInfo* errorInfo) {
            uint8_t port = 0;
            uint8_t node = 0;
            return ResolveAddress(command, route, &port, &node, errorInfo) &&
                   WriteObject(route, port, node, index, subIndex, data, length, bytesWritten, errorInfo);
        });
}

// Common frame for actions that need nothing but an address. The action runs only after the
// address is found, and whichever step fails supplies the error set on the command. A new action
// must have the parameters route, port, node and error info to be passed here.
int CGatewayKMXtoLumo::RunOnNode(CCommandRoot& command, const SDcsRoute& route, NodeAction action)
{
    CErrorInfo errorInfo;
    uint8_t port = 0;
    uint8_t node = 0;
    const int ok = ResolveAddress(command, route, &port, &node, &errorInfo) &&
                   (this->*action)(route, port, node, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayKMXtoLumo::Store(CCommandRoot& command, const SDcsRoute& route)
{
    return RunOnNode(command, route, &CGatewayKMXtoLumo::StoreParameters);
}

int CGatewayKMXtoLumo::Restore(CCommandRoot& command, const SDcsRoute& route)
{
    return RunOnNode(command, route, &CGatewayKMXtoLumo::RestoreDefaultParameters);
}

// --- CAN, NMT and LSS, addressed by port only.

int CGatewayKMXtoLumo::RequestCanFrame(CCommandRoot& command, const SDcsRoute& route)
{
    const auto cobId = static_cast<uint16_t>(Input(command, 0));
    const auto length = static_cast<uint16_t>(Input(command, 1));
    CErrorInfo errorInfo;
    // Sized from the declared length before the transfer, because the wrapper is given only a
    // pointer and that length.
    std::vector<uint8_t> data(length, 0);
    uint8_t port = 0;
    const int ok = ResolvePort(command, route, &port, &errorInfo) &&
                   DcsRequestCANFrame(route, port, cobId, length, data.data(), &errorInfo);
    command.SetResult(ok, &errorInfo);
    // The bytes are returned on failure too. When the port lookup fails they are all zero, so a
    // caller has to look at the result before using them.
    SetReturnBytes(command, 0, data);
    return ok;
}

int CGatewayKMXtoLumo::SendCanFrame(CCommandRoot& command, const SDcsRoute& route)
{
    const auto cobId = static_cast<uint16_t>(Input(command, 0));
    const auto length = static_cast<uint16_t>(Input(command, 1));
    // The length from input 1, not the size of the data parameter, decides how many bytes are
    // taken from input 2, and the same length goes to the wrapper.
    const std::vector<uint8_t> data = InputBytes(command, 2, length);
    CErrorInfo errorInfo;
    uint8_t port = 0;
    const int ok = ResolvePort(command, route, &port, &errorInfo) &&
                   DcsSendCANFrame(route, port, cobId, length, data.data(), &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayKMXtoLumo::ReadCanFrame(CCommandRoot& command, const SDcsRoute& route)
{
    const auto cobId = static_cast<uint16_t>(Input(command, 0));
    const auto length = static_cast<uint16_t>(Input(command, 1));
    // Kept at 32 bits, while the time-out of ReadLssFrame is narrowed to 16.
    const auto timeout = static_cast<uint32_t>(Input(command, 2));
    CErrorInfo errorInfo;
    std::vector<uint8_t> data(length, 0);
    uint8_t port = 0;
    const int ok = ResolvePort(command, route, &port, &errorInfo) &&
                   DcsReadCANFrame(route, port, cobId, length, data.data(), timeout, &errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturnBytes(command, 0, data);
    return ok;
}

// The node here is payload from input 0, not the command's address. Only the port is resolved, so
// the service can name a node other than the one in the layer parameters.
int CGatewayKMXtoLumo::SendNMTService(CCommandRoot& command, const SDcsRoute& route)
{
    const auto nodeIdentifier = static_cast<uint16_t>(Input(command, 0));
    const auto commandSpecifier = static_cast<uint16_t>(Input(command, 1));
    CErrorInfo errorInfo;
    uint8_t port = 0;
    const int ok = ResolvePort(command, route, &port, &errorInfo) &&
                   DcsSendNMTService(route, port, nodeIdentifier, commandSpecifier, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayKMXtoLumo::SendLSSFrame(CCommandRoot& command, const SDcsRoute& route)
{
    // A longer parameter is cut to the frame size and a shorter one keeps its length: 12 bytes
    // send the first 8, 3 bytes send 3.
    const uint32_t length = std::min(command.GetParameterLength(0), kLssFrameSize);
    const std::vector<uint8_t> frame = InputBytes(command, 0, length);
    CErrorInfo errorInfo;
    uint8_t port = 0;
    const int ok = ResolvePort(command, route, &port, &errorInfo) &&
                   DcsSendLSSFrame(route, port, frame.data(), length, &errorInfo);
    command.SetResult(ok, &errorInfo);
    // The LSS handlers report the error code as a return value as well as in the result, with 0
    // for success.
    SetReturn(command, 0, ok ? 0 : errorInfo.GetErrorCode());
    return ok;
}

int CGatewayKMXtoLumo::ReadLssFrame(CCommandRoot& command, const SDcsRoute& route)
{
    const auto timeout = static_cast<uint16_t>(Input(command, 0));
    CErrorInfo errorInfo;
    // The wrapper is given no length, so the buffer must always have room for a full frame.
    std::vector<uint8_t> frame(kLssFrameSize, 0);
    uint8_t port = 0;
    const int ok = ResolvePort(command, route, &port, &errorInfo) &&
                   DcsReadLSSFrame(route, port, timeout, frame.data(), &errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, ok ? 0 : errorInfo.GetErrorCode());
    SetReturnBytes(command, 1, frame);
    return ok;
}

// --- Device, errors and identity.

int CGatewayKMXtoLumo::ResetDeviceHandler(CCommandRoot& command, const SDcsRoute& route)
{
    // The scanning ResetDevice carries "broadcast" before "waitForReboot".
    const int waitInput = (command.GetCommandId() >> 16) == 0xD ? 1 : 0;
    // The upper 16 bits of the id hold its command set. An id of 0x000D0001 shifts to 0xD, so the
    // flag is input 1; for other sets it is input 0.
    const bool wait = Input(command, waitInput) != 0;
    CErrorInfo errorInfo;
    uint8_t port = 0;
    uint8_t node = 0;
    const int ok = ResolveAddress(command, route, &port, &node, &errorInfo) &&
                   ResetDevice(route, port, node, wait, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayKMXtoLumo::WaitForRebootHandler(CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint8_t port = 0;
    uint8_t node = 0;
    int ok = ResolveAddress(command, route, &port, &node, &errorInfo) ? 1 : 0;
    // Checked after the address, so a command without a node reports the lookup's error and not
    // this one.
    if (ok && route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, &errorInfo);
        ok = 0;
    }
    ok = ok && WaitForReboot(route, port, node, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

// The entry number plus the offset becomes the sub-index, narrowed to 8 bits. The return value is
// set in either case and is 0 when no address was found.
int CGatewayKMXtoLumo::ReadErrorEntry(CCommandRoot& command, const SDcsRoute& route, uint32_t offset)
{
    const auto subIndex = static_cast<uint8_t>(Input(command, 0) + offset);
    CErrorInfo errorInfo;
    uint32_t value = 0;
    uint8_t port = 0;
    uint8_t node = 0;
    const int ok = ResolveAddress(command, route, &port, &node, &errorInfo) &&
                   ReadValue(route, port, node, CanOpenObject::kErrorField, subIndex, 4, &value, &errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, value);
    return ok;
}

int CGatewayKMXtoLumo::GetDeviceErrorCode(CCommandRoot& command, const SDcsRoute& route)
{
    return ReadErrorEntry(command, route, 0);
}

int CGatewayKMXtoLumo::GetDeviceErrorCodeAfterFirst(CCommandRoot& command, const SDcsRoute& route)
{
    // Sub-index 0 of the CANopen error field holds the number of entries, so the offset lets entry
    // 0 read sub-index 1, the newest error, and entry 1 read sub-index 2.
    return ReadErrorEntry(command, route, 1);
}

// No object is read or written. The lookup's outcome goes into an error info of its own that is
// dropped, so the command ends with 1 and an empty error even when no node is found. Success here
// says nothing about the state of the device.
int CGatewayKMXtoLumo::GotoSafeStateWithoutTransfer(CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo lookup;
    uint8_t port = 0;
    uint8_t node = 0;
    ResolveAddress(command, route, &port, &node, &lookup);
    CErrorInfo none;
    command.SetResult(1, &none);
    return 1;
}

// The name is tried as one long read and, if that fails, as a read of four bytes, which yields at
// most the first four characters.
int CGatewayKMXtoLumo::ReadDeviceName(CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    std::vector<uint8_t> text(kDeviceNameRoom + 1, 0);
    uint32_t count = 0;
    uint8_t port = 0;
    uint8_t node = 0;
    int ok = ResolveAddress(command, route, &port, &node, &errorInfo) ? 1 : 0;
    if (ok)
    {
        ok = ReadObject(route, port, node, 0x1008, 0, text.data(), kDeviceNameRoom, &count, &errorInfo);
        if (!ok)
        {
            // Drops whatever the failed long read left behind, so old bytes cannot end up in the
            // short name.
            text.assign(kExpeditedName + 1, 0);
            ok = ReadObject(route, port, node, 0x1008, 0, text.data(), kExpeditedName, &count, &errorInfo);
        }
    }
    // The text ends at its first zero byte and never runs past what was read.
    const auto end = std::find(text.begin(), text.begin() + (ok ? count : 0), 0);
    command.SetResult(ok, &errorInfo);
    // After a failure the searched range is empty and so is the returned text. With the bytes 41
    // 42 00 43 and a count of 4, the first two are returned.
    SetReturnBytes(command, 0, std::vector<uint8_t>(text.begin(), end));
    return ok;
}

int CGatewayKMXtoLumo::WriteNodeId(CCommandRoot& command, const SDcsRoute& route)
{
    // Kept at full width until the range check. Narrowed to a byte first, 0x101 would pass as node
    // 1.
    const uint64_t nodeId = Input(command, 0);
    CErrorInfo errorInfo;
    uint8_t port = 0;
    uint8_t node = 0;
    int ok = ResolveAddress(command, route, &port, &node, &errorInfo) ? 1 : 0;
    // 255 still passes and 256 is refused before anything is sent. A failed address lookup takes
    // precedence over this error.
    if (ok && nodeId > 0xFF)
    {
        SetGatewayError(ErrorCode::kSdoValueRangeExceeded, &errorInfo);
        ok = 0;
    }
    ok = ok && WriteValue(route, port, node, 0x5000, 0, 1, static_cast<uint32_t>(nodeId), &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

// --- State machine.

int CGatewayKMXtoLumo::SetDisableStateHandler(CCommandRoot& command, const SDcsRoute& route)
{
    return RunOnNode(command, route, &CGatewayKMXtoLumo::SetDisableState);
}

int CGatewayKMXtoLumo::SetEnableStateHandler(CCommandRoot& command, const SDcsRoute& route)
{
    return RunOnNode(command, route, &CGatewayKMXtoLumo::SetEnableState);
}

// Reads the state once and compares only the bits in the mask. The wanted value must have no bits
// outside the mask, or the comparison can never match.
int CGatewayKMXtoLumo::ReportState(CCommandRoot& command, const SDcsRoute& route, uint8_t mask, uint8_t wanted)
{
    CErrorInfo errorInfo;
    uint8_t state = 0;
    uint8_t port = 0;
    uint8_t node = 0;
    const int ok = ResolveAddress(command, route, &port, &node, &errorInfo) &&
                   ReadDeviceState(route, port, node, &state, &errorInfo);
    command.SetResult(ok, &errorInfo);
    // A failed read also returns 0, the same as a device in another state; only the result tells
    // the two apart.
    SetReturn(command, 0, ok && (state & mask) == wanted ? 1 : 0);
    return ok;
}

int CGatewayKMXtoLumo::GetFaultState(CCommandRoot& command, const SDcsRoute& route)
{
    // Mask 0x4F leaves out bits 4, 5 and 7, so 0x18 and 0x38 both compare as 0x08.
    return ReportState(command, route, 0x4F, CGatewayKMXtoTorvFamily::kStateFault);
}

int CGatewayKMXtoLumo::GetDisableState(CCommandRoot& command, const SDcsRoute& route)
{
    return ReportState(command, route, 0x4F, CGatewayKMXtoTorvFamily::kStateSwitchOnDisabled);
}

int CGatewayKMXtoLumo::GetEnableState(CCommandRoot& command, const SDcsRoute& route)
{
    // Mask 0xFF compares the whole state byte, so a difference in any bit gives 0.
    return ReportState(command, route, 0xFF, CGatewayKMXtoTorvFamily::kStateOperationEnabled);
}

int CGatewayKMXtoLumo::GetQuickStopState(CCommandRoot& command, const SDcsRoute& route)
{
    return ReportState(command, route, 0xFF, CGatewayKMXtoTorvFamily::kStateQuickStopActive);
}

int CGatewayKMXtoLumo::SetQuickStopState(CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    uint8_t state = 0;
    uint8_t port = 0;
    uint8_t node = 0;
    int ok = ResolveAddress(command, route, &port, &node, &errorInfo) &&
             ReadDeviceState(route, port, node, &state, &errorInfo);
    // Bits 0, 1, 2 and 5 must all be set, which in CiA 402 means an enabled drive. State 0x37
    // passes, 0x07 does not. In any other state nothing is written and the command still succeeds.
    if (ok && (state & 0x27) == 0x27)
    {
        ok = WriteValue(route, port, node, CiA402Object::kControlword, 0, 2, 0x0002, &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayKMXtoLumo::MoveToPosition(CCommandRoot& command, const SDcsRoute& route)
{
    const auto target = static_cast<uint32_t>(Input(command, 0));
    const bool absolute = Input(command, 1) != 0;
    const bool immediately = Input(command, 2) != 0;
    // Every variant contains 0x1F, the enable bits plus bit 4 for a new set-point. Bit 5 (0x20)
    // starts the move at once and bit 6 (0x40) makes it relative, so relative and immediate gives
    // 0x1F + 0x20 + 0x40 = 0x7F.
    const uint32_t controlword = absolute ? (immediately ? 0x003F : 0x001F) : (immediately ? 0x007F : 0x005F);
    CErrorInfo errorInfo;
    uint8_t port = 0;
    uint8_t node = 0;
    // The target must be written before the controlword, because the new set-point bit makes the
    // drive take over the target it holds at that moment.
    const int ok = ResolveAddress(command, route, &port, &node, &errorInfo) &&
                   WriteValue(route, port, node, CiA402Object::kTargetPosition, 0, 4, target, &errorInfo) &&
                   WriteValue(route, port, node, CiA402Object::kControlword, 0, 2, controlword, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

// --- Inputs and outputs.

int CGatewayKMXtoLumo::ConfigureMaskBits(CCommandRoot& command, const SDcsRoute& route, uint16_t configurationIndex,
                                         uint16_t maskIndex, uint8_t firstMaskSub)
{
    // The channel is the sub-index of the configuration object. The configuration is both the
    // value written there and the number of the bit changed in the three mask words.
    const auto channel = static_cast<uint8_t>(Input(command, 0));
    const auto configuration = static_cast<uint16_t>(Input(command, 1));
    CErrorInfo errorInfo;
    uint8_t port = 0;
    uint8_t node = 0;
    int ok = ResolveAddress(command, route, &port, &node, &errorInfo) &&
             WriteValue(route, port, node, configurationIndex, channel, 2, configuration, &errorInfo);
    // Inputs 2, 3 and 4 each steer one mask word at consecutive sub-indexes. Each word is read
    // first so that the bits of other configurations survive. A failure stops the loop and leaves
    // the earlier writes in place.
    for (int flag = 0; ok && flag < 3; ++flag)
    {
        const auto subIndex = static_cast<uint8_t>(firstMaskSub + flag);
        uint32_t word = 0;
        ok = ReadValue(route, port, node, maskIndex, subIndex, 2, &word, &errorInfo);
        // The mask words have 16 bits, so a configuration from 16 up has no bit in them and the
        // word is written back as read.
        if (ok && configuration < 16)
        {
            const uint32_t bit = 1U << configuration;
            // With configuration 3 the bit is 0x0008: word 0x0011 becomes 0x0019 for a nonzero
            // input, and 0x0019 goes back to 0x0011 for zero.
            word = Input(command, 2 + flag) != 0 ? (word | bit) : (word & ~bit);
        }
        ok = ok && WriteValue(route, port, node, maskIndex, subIndex, 2, word, &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayKMXtoLumo::DigitalInputConfiguration(CCommandRoot& command, const SDcsRoute& route)
{
    // The masks of the inputs are at sub-indexes 2 to 4, those of the outputs at 1 to 3.
    return ConfigureMaskBits(command, route, 0x2070, 0x2071, 2);
}

int CGatewayKMXtoLumo::DigitalOutputConfiguration(CCommandRoot& command, const SDcsRoute& route)
{
    return ConfigureMaskBits(command, route, 0x2079, 0x2078, 1);
}

int CGatewayKMXtoLumo::GetAnalogInput(CCommandRoot& command, const SDcsRoute& route)
{
    const auto number = static_cast<uint8_t>(Input(command, 0));
    CErrorInfo errorInfo;
    uint32_t value = 0;
    uint8_t port = 0;
    uint8_t node = 0;
    // The input number is used unchanged as the sub-index, with no range check here.
    const int ok = ResolveAddress(command, route, &port, &node, &errorInfo) &&
                   ReadValue(route, port, node, 0x207C, number, 2, &value, &errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, value);
    return ok;
}
