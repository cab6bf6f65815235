/*
 * Runs the device's commands from one constant table sorted by command id. DispatchCommand finds
 * the row while holding the gateway lock, and RunRow then either calls the row's handler or moves
 * the row's objects itself. A handler typically resolves a node address or network id, passes the
 * request to an inherited service, and stores the result and error in the command before any
 * return values. These handlers keep nothing between commands; the variable table belongs to the
 * PLC handlers alone. A new command needs a row in id order and a matching change to the asserted
 * row count.
 */
#include "family_gateways/lumo/GatewayPlcToLumo2.h"

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "core/layer/LayerManagerBase.h"
#include "core/layer/LayerManagerCast.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/ObjectAccessRoad.h"
#include "family_gateways/lumo/LumoCommandData.h"
#include "family_gateways/lumo/LumoObjects.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <vector>

namespace
{
constexpr const char* kProducerName = "CGatewayPlcToLumo2";
// The SDO abort code of a value that does not fit its object.
constexpr uint32_t kLssFrameSize = 8;

using namespace LumoCommandData;
using G = CGatewayPlcToLumo2;
using Row = CGatewayPlcToLumo2::SRow;
using Object = CGatewayKMXtoLumo::SObject;
using LumoObjects::Constant;

// Builds a row without a handler; the null handler is what makes RunRow read the listed objects
// and return them in list order. The span refers to the array and does not copy it, so the array
// has to live as long as the table, as the namespace-scope constants do.
constexpr Row Reads(uint32_t commandId, std::span<const Object> objects)
{
    return {commandId, nullptr, CGatewayKMXtoLumo::EDirection::Read, objects};
}
// The write counterpart: RunRow takes one command input per object, in list order, except for
// objects that carry a constant.
constexpr Row Writes(uint32_t commandId, std::span<const Object> objects)
{
    return {commandId, nullptr, CGatewayKMXtoLumo::EDirection::Write, objects};
}

// The versions come as hardware, software, application number and application version.
constexpr Object kVersion[] = {{0x2003, 2, 2}, {0x2003, 1, 2}, {0x2003, 3, 2}, {0x2003, 4, 2}};
// Shared by the Device and the Scanning read of the device type, so a change here reaches both
// commands.
constexpr Object kDeviceType[] = {{0x1000, 0, 4}};
// In CANopen, writing 0 to sub-index 0 of the error history 0x1003 empties it. The value is fixed
// in the object, so the command needs no input.
constexpr Object kClearDeviceErrors[] = {Constant(0x1003, 0, 1, 0)};
// Sub-index 0 of the same history holds the number of entries; GetDeviceErrorCode reads the
// entries themselves.
constexpr Object kNbOfDeviceErrors[] = {{0x1003, 0, 1}};
constexpr Object kBaseSectorVersion[] = {{0x2003, 5, 2}};
// Eight bytes wide, so RunRow has to collect values in 64 bits. The scanning serial number is
// another object, the four-byte 0x1018 sub 4.
constexpr Object kSerialNumber[] = {{0x200B, 0, 8}};
// Sub 1 is the word with all inputs; subs 2 to 4 of the same object are the mask words that
// DigitalInputConfiguration edits.
constexpr Object kDigitalInputs[] = {{0x2071, 1, 2}};
// Serves both reading and writing all outputs. DigitalOutputConfiguration edits this same word as
// the first of its masks.
constexpr Object kDigitalOutputs[] = {{0x2078, 1, 2}};
// One list serves both directions: the set row fills it from input 0, and the get row hands it
// back as return value 0.
constexpr Object kBootupBehavior[] = {{0x2F51, 0, 2}};
// 0x1018 is the CANopen identity object, whose subs 1 to 4 are vendor id, product code, revision
// and serial number, four bytes each.
constexpr Object kVendorId[] = {{0x1018, 1, 4}};
constexpr Object kProductCode[] = {{0x1018, 2, 4}};
constexpr Object kRevisionNumber[] = {{0x1018, 3, 4}};
constexpr Object kIdentitySerialNumber[] = {{0x1018, 4, 4}};
// WriteNodeId writes the same one-byte object, but through a handler, because it has to check the
// range first.
constexpr Object kNodeId[] = {{0x2000, 0, 1}};

using namespace KmxCommandId;

// Ids from different sets may share a handler: Store serves three of them. ResetDeviceHandler
// serves two ids with different input layouts and looks at the id to tell them apart.
constexpr Row kRows[] = {
    // Set 0x1 CanOpen
    {CanOpen::kGetObject, &G::GetObject},
    {CanOpen::kSetObject, &G::SetObject},
    {CanOpen::kRestore, &G::Restore},
    {CanOpen::kStore, &G::Store},
    {CanOpen::kRestoreFactory, &G::RestoreFactory},
    {CanOpen::kRequestCANFrame, &G::RequestCanFrame},
    {CanOpen::kSendCANFrame, &G::SendCanFrame},
    {CanOpen::kReadCANFrame, &G::ReadCanFrame},
    {CanOpen::kSendNMTService, &G::SendNMTService},
    {CanOpen::kSendLSSFrame, &G::SendLSSFrame},
    {CanOpen::kReadLSSFrame, &G::ReadLssFrame},
    // Set 0x4 Device
    Reads(Device::kGetVersion, kVersion),
    Reads(Device::kGetDeviceType, kDeviceType),
    // Set 0x5 ErrorHandling
    {ErrorHandling::kResetDevice, &G::ResetDeviceHandler},
    {ErrorHandling::kWaitForReboot, &G::WaitForRebootHandler},
    Writes(ErrorHandling::kClearDeviceErrors, kClearDeviceErrors),
    Reads(ErrorHandling::kGetNbOfDeviceErrors, kNbOfDeviceErrors),
    {ErrorHandling::kGetDeviceErrorCode, &G::GetDeviceErrorCode},
    {ErrorHandling::kGotoSafeState, &G::GotoSafeState},
    // Set 0x7 Firmware
    Reads(Firmware::kGetBaseSectorVersion, kBaseSectorVersion),
    Reads(Firmware::kGetSerialNumber, kSerialNumber),
    // Set 0x8 InputsOutputs
    {InputsOutputs::kDigitalInputConfiguration, &G::DigitalInputConfiguration},
    {InputsOutputs::kDigitalOutputConfiguration, &G::DigitalOutputConfiguration},
    {InputsOutputs::kAnalogInputConfiguration, &G::AnalogInputConfiguration},
    Reads(InputsOutputs::kGetAllDigitalInputs, kDigitalInputs),
    Reads(InputsOutputs::kGetAllDigitalOutputs, kDigitalOutputs),
    {InputsOutputs::kGetAnalogInput, &G::GetAnalogInput},
    Writes(InputsOutputs::kSetAllDigitalOutputs, kDigitalOutputs),
    {InputsOutputs::kSetAnalogOutput, &G::SetAnalogOutput},
    // Set 0xB Parameter
    {Parameter::kStore, &G::Store},
    {Parameter::kRestore, &G::Restore},
    {Parameter::kRestoreFactory, &G::RestoreFactory},
    // Set 0xC PLC
    Writes(Scada::kSetBootupBehavior, kBootupBehavior),
    Reads(Scada::kGetBootupBehavior, kBootupBehavior),
    {Scada::kColdstartPlc, &G::ColdstartPlc},
    {Scada::kWarmstartPlc, &G::WarmstartPlc},
    {Scada::kHotstartPlc, &G::HotstartPlc},
    {Scada::kStopPlc, &G::StopPlc},
    {Scada::kGetPlcStatus, &G::GetPlcStatus},
    {Scada::kErasePlc, &G::ErasePlc},
    {Scada::kInitVariableTable, &G::InitVariableTable},
    {Scada::kSetVariable, &G::SetVariable},
    {Scada::kGetVariable, &G::GetVariable},
    {Scada::kSetProcessInput, &G::SetProcessInput},
    {Scada::kGetProcessOutput, &G::GetProcessOutput},
    {Scada::kSetProcessInputBit, &G::SetProcessInputBit},
    {Scada::kGetProcessOutputBit, &G::GetProcessOutputBit},
    {Scada::kSetProcessInputImage, &G::SetProcessInputImage},
    {Scada::kGetProcessOutputImage, &G::GetProcessOutputImage},
    // Set 0xD Scanning
    Reads(Scanning::kReadVendorId, kVendorId),
    Reads(Scanning::kReadDeviceType, kDeviceType),
    {Scanning::kReadDeviceName, &G::ReadDeviceName},
    Reads(Scanning::kReadProductCode, kProductCode),
    Reads(Scanning::kReadRevisionNumber, kRevisionNumber),
    Reads(Scanning::kReadSerialNumber, kIdentitySerialNumber),
    Reads(Scanning::kReadNodeId, kNodeId),
    {Scanning::kWriteNodeId, &G::WriteNodeId},
    {Scanning::kReadTransferRate, &G::ReadTransferRateHandler},
    {Scanning::kWriteTransferRate, &G::WriteTransferRateHandler},
    {Scanning::kStore, &G::Store},
    {Scanning::kResetDevice, &G::ResetDeviceHandler},
    {Scanning::kWaitForReboot, &G::WaitForRebootHandler},
};

// The binary search in DispatchCommand relies on this order: a misplaced row could make a listed
// id look unknown, and the second of two equal ids would not be reached.
static_assert(LumoObjects::IsStrictlyAscending<Row>(kRows), "the table must be in ascending id order without repeats");
// Catches a row added or dropped by accident; a deliberate change has to update the number as
// well.
static_assert(std::size(kRows) == 62, "the Lumo2 PLC table serves 62 ids");

}

CGatewayPlcToLumo2::CGatewayPlcToLumo2()
{
    // While the base constructor runs, a virtual call does not reach this class's overrides, so
    // the name is stamped here, once the base is built.
    StampProducer(kProducerName);
}

CGatewayPlcToLumo2::~CGatewayPlcToLumo2() = default;

std::unique_ptr<CGateway> CGatewayPlcToLumo2::Clone() const
{
    // A failed allocation gives a null pointer and no exception, so the caller has to test the
    // result.
    return std::unique_ptr<CGateway>(new (std::nothrow) CGatewayPlcToLumo2());
}

bool CGatewayPlcToLumo2::InitErrorHandling()
{
    // Stamps the same name as the constructor and passes on whether that succeeded.
    return StampProducer(kProducerName);
}

std::span<const CGatewayPlcToLumo2::SRow> CGatewayPlcToLumo2::Rows()
{
    // The span views static data, so it stays valid after the call and needs no gateway object.
    return kRows;
}

bool CGatewayPlcToLumo2::AcceptDcsCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                          CDeviceCommandSetManager** dcsManager) const
{
    // The short circuit keeps a null command away from IsAccepted. On this path dcsManager stays
    // as the caller left it, so it may be used only after a true result.
    if (command == nullptr || !IsAccepted(command, lowerLayer))
    {
        return false;
    }
    *dcsManager = LayerManagerCast<CDeviceCommandSetManager>(lowerLayer);
    // Having no layer is acceptable, but a layer of another kind fails the cast and the command is
    // refused.
    return lowerLayer == nullptr || *dcsManager != nullptr;
}

int CGatewayPlcToLumo2::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    // Leaves without Unlock because no lock is held here, and without storing a result in the
    // command.
    if (command == nullptr || !Lock(command))
    {
        return 0;
    }
    int result = 0;
    const Row* end = std::end(kRows);
    // Finds the first row whose id is not below the requested one. For an id that falls in a gap
    // this is the next larger row, and beyond the last id it is end. Both tests below are
    // therefore needed, the one against end first, because end must not be dereferenced.
    const Row* row = std::lower_bound(std::begin(kRows), end, command->GetCommandId(),
                                      [](const Row& entry, uint32_t id) { return entry.commandId < id; });
    if (row != end && row->commandId == command->GetCommandId())
    {
        // The route is a temporary that lives until RunRow returns, so a handler must not keep a
        // reference to it.
        result = RunRow(*row, *command, SDcsRoute{dcsManager, dcsHandle, transactionHandle});
    }
    // Also reached when no row matched, so the lock is given back in both cases.
    Unlock(command);
    return result;
}

int CGatewayPlcToLumo2::RunRow(const SRow& row, CCommandRoot& command, const SDcsRoute& route)
{
    // A handler stores its own result and return values, so nothing below applies to it.
    if (row.handler != nullptr)
    {
        return (this->*row.handler)(command, route);
    }
    const bool reading = row.direction == CGatewayKMXtoLumo::EDirection::Read;
    CErrorInfo errorInfo;
    // Starts at zero, so objects after a failed read are returned as 0. If the third of the four
    // versions fails, the first two are still returned and the fourth is 0.
    std::vector<uint64_t> values(row.objects.size(), 0);
    SLumo2Node node;
    int ok = GetNodeAddress(command, route, &node, &errorInfo) ? 1 : 0;
    int input = 0;
    // The first failure ends the loop. Objects written before it keep their new values, as nothing
    // is rolled back.
    for (size_t position = 0; ok && position < row.objects.size(); ++position)
    {
        const Object& object = row.objects[position];
        if (reading)
        {
            ok = ReadValue(route, node, object.index, object.subIndex, object.size, &values[position], &errorInfo);
        }
        else
        {
            // The input counter advances only for objects without a constant: in a list of one
            // constant and two plain objects, the plain ones would take inputs 0 and 1. The value
            // is 32 bits wide, so a write row can fill at most a four-byte object.
            const uint32_t value = object.constant ? object.value : static_cast<uint32_t>(Input(command, input++));
            ok = WriteValue(route, node, object.index, object.subIndex, object.size, value, &errorInfo);
        }
    }
    command.SetResult(ok, &errorInfo);
    // Return values follow the list order, not the sub-index: for the versions, return value 0
    // comes from sub 2 and return value 1 from sub 1. A write row sets none.
    for (size_t position = 0; reading && position < row.objects.size(); ++position)
    {
        SetReturn(command, static_cast<int>(position), values[position]);
    }
    return ok;
}

// --- Object access, store and restore.

int CGatewayPlcToLumo2::GetObject(CCommandRoot& command, const SDcsRoute& route)
{
    // The transfer is handed over as a callback that resolves the node address itself, so an
    // address failure is reported through the same errorInfo as a failed read. It captures by
    // reference and must not outlive this call.
    return CObjectAccessRoad::GetObject(
        *this, command,
        [&](uint16_t index, uint8_t subIndex, std::vector<uint8_t>& buffer, uint32_t* bytesRead,
            CErrorInfo* errorInfo) {
            SLumo2Node node;
            return GetNodeAddress(command, route, &node, errorInfo) &&
                   ReadObject(route, node, index, subIndex, buffer, bytesRead, errorInfo);
        });
}

int CGatewayPlcToLumo2::SetObject(CCommandRoot& command, const SDcsRoute& route)
{
    // Arranged like GetObject: the address is resolved inside the callback, and the write is
    // skipped when that fails.
    return CObjectAccessRoad::SetObject(
        *this, command,
        [&](uint16_t index, uint8_t subIndex, const uint8_t* data, uint32_t length, uint32_t* bytesWritten,
            CErrorInfo* errorInfo) {
            SLumo2Node node;
            return GetNodeAddress(command, route, &node, errorInfo) &&
                   WriteObject(route, node, index, subIndex, data, length, bytesWritten, errorInfo);
        });
}

int CGatewayPlcToLumo2::Store(CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    SLumo2Node node;
    // The short circuit skips the store when no address was found, so errorInfo still holds the
    // address error.
    const int ok = GetNodeAddress(command, route, &node, &errorInfo) && StoreParameters(route, node, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayPlcToLumo2::Restore(CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    SLumo2Node node;
    // The false argument is the only difference from RestoreFactory, which passes true.
    const int ok =
        GetNodeAddress(command, route, &node, &errorInfo) && RestoreParameters(route, node, false, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayPlcToLumo2::RestoreFactory(CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    SLumo2Node node;
    const int ok =
        GetNodeAddress(command, route, &node, &errorInfo) && RestoreParameters(route, node, true, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

// --- CAN network: the network id alone.

int CGatewayPlcToLumo2::RequestCanFrame(CCommandRoot& command, const SDcsRoute& route)
{
    // A raw CAN frame is addressed by its COB-ID, so the CAN, NMT and LSS handlers resolve only a
    // network id and no node address.
    const auto cobId = static_cast<uint16_t>(Input(command, 0));
    const auto length = static_cast<uint16_t>(Input(command, 1));
    CErrorInfo errorInfo;
    // Sized before the call, which receives only a pointer and the length. The buffer is returned
    // after a failure too, so the caller must go by the result and not by the presence of bytes.
    std::vector<uint8_t> data(length, 0);
    uint16_t networkId = 0;
    const int ok = GetRemoteNetworkId(command, route, &networkId) &&
                   DcsRequestCANFrame(route, networkId, cobId, length, data.data(), &errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturnBytes(command, 0, data);
    return ok;
}

int CGatewayPlcToLumo2::SendCanFrame(CCommandRoot& command, const SDcsRoute& route)
{
    const auto cobId = static_cast<uint16_t>(Input(command, 0));
    const auto length = static_cast<uint16_t>(Input(command, 1));
    // The payload follows the COB-ID and the length, so it starts at input 2.
    const std::vector<uint8_t> data = InputBytes(command, 2, length);
    CErrorInfo errorInfo;
    uint16_t networkId = 0;
    const int ok = GetRemoteNetworkId(command, route, &networkId) &&
                   DcsSendCANFrame(route, networkId, cobId, length, data.data(), &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayPlcToLumo2::ReadCanFrame(CCommandRoot& command, const SDcsRoute& route)
{
    const auto cobId = static_cast<uint16_t>(Input(command, 0));
    const auto length = static_cast<uint16_t>(Input(command, 1));
    // This extra input is what sets the command apart from RequestCanFrame; the buffer is handled
    // the same way.
    const auto timeout = static_cast<uint32_t>(Input(command, 2));
    CErrorInfo errorInfo;
    std::vector<uint8_t> data(length, 0);
    uint16_t networkId = 0;
    const int ok = GetRemoteNetworkId(command, route, &networkId) &&
                   DcsReadCANFrame(route, networkId, cobId, length, data.data(), timeout, &errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturnBytes(command, 0, data);
    return ok;
}

int CGatewayPlcToLumo2::SendNMTService(CCommandRoot& command, const SDcsRoute& route)
{
    // Both inputs stay at 64 bits until the range check. Narrowed first, 0x101 would become 1 and
    // pass.
    const uint64_t nodeIdentifier = Input(command, 0);
    const uint64_t commandSpecifier = Input(command, 1);
    CErrorInfo errorInfo;
    uint16_t networkId = 0;
    int ok = GetRemoteNetworkId(command, route, &networkId) ? 1 : 0;
    // The device command carries one byte of each: a wider value would reach another node.
    if (ok && (nodeIdentifier > 0xFF || commandSpecifier > 0xFF))
    {
        SetGatewayError(ErrorCode::kSdoValueRangeExceeded, &errorInfo);
        ok = 0;
    }
    ok = ok && DcsSendNMTService(route, networkId, static_cast<uint8_t>(nodeIdentifier),
                                 static_cast<uint8_t>(commandSpecifier), &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayPlcToLumo2::SendLSSFrame(CCommandRoot& command, const SDcsRoute& route)
{
    // An LSS frame has eight bytes: a parameter of 12 bytes is cut to 8, while one of 5 is sent
    // with length 5.
    const uint32_t length = std::min(command.GetParameterLength(0), kLssFrameSize);
    const std::vector<uint8_t> frame = InputBytes(command, 0, length);
    CErrorInfo errorInfo;
    uint16_t networkId = 0;
    const int ok = GetRemoteNetworkId(command, route, &networkId) &&
                   DcsSendLSSFrame(route, networkId, frame.data(), length, &errorInfo);
    command.SetResult(ok, &errorInfo);
    // The error code is also handed back as return value 0, where 0 stands for success.
    SetReturn(command, 0, ok ? 0 : errorInfo.GetErrorCode());
    return ok;
}

int CGatewayPlcToLumo2::ReadLssFrame(CCommandRoot& command, const SDcsRoute& route)
{
    const auto timeout = static_cast<uint16_t>(Input(command, 0));
    CErrorInfo errorInfo;
    // DcsReadLSSFrame is given no length, so the buffer must have room for a whole frame
    // beforehand.
    std::vector<uint8_t> frame(kLssFrameSize, 0);
    uint16_t networkId = 0;
    const int ok = GetRemoteNetworkId(command, route, &networkId) &&
                   DcsReadLSSFrame(route, networkId, timeout, frame.data(), &errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, ok ? 0 : errorInfo.GetErrorCode());
    // Return value 0 is taken by the error code, so the frame comes second. It is returned at full
    // size even after a failure.
    SetReturnBytes(command, 1, frame);
    return ok;
}

// --- Device, errors, identity and scanning.

int CGatewayPlcToLumo2::ResetDeviceHandler(CCommandRoot& command, const SDcsRoute& route)
{
    // The scanning ResetDevice carries "broadcast" before "waitForReboot".
    const int waitInput = (command.GetCommandId() >> 16) == 0xD ? 1 : 0;
    // The upper half of the id is the command set: set 0xD takes the flag from input 1, set 0x5
    // from input 0. With a fixed input 0, a scanning reset would take its broadcast flag for the
    // wait flag.
    const bool wait = Input(command, waitInput) != 0;
    CErrorInfo errorInfo;
    SLumo2Node node;
    const int ok = GetNodeAddress(command, route, &node, &errorInfo) && ResetDevice(route, node, wait, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayPlcToLumo2::WaitForRebootHandler(CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    SLumo2Node node;
    const int ok = GetNodeAddress(command, route, &node, &errorInfo) && WaitForReboot(route, node, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayPlcToLumo2::GetDeviceErrorCode(CCommandRoot& command, const SDcsRoute& route)
{
    // The input is used directly as the sub-index of the error history, where CANopen keeps the
    // newest error at sub 1 and older ones above it.
    const auto subIndex = static_cast<uint8_t>(Input(command, 0));
    CErrorInfo errorInfo;
    uint64_t value = 0;
    SLumo2Node node;
    const int ok = GetNodeAddress(command, route, &node, &errorInfo) &&
                   ReadValue(route, node, 0x1003, subIndex, 4, &value, &errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, value);
    return ok;
}

int CGatewayPlcToLumo2::GotoSafeState(CCommandRoot& command, const SDcsRoute&)
{
    CErrorInfo none;
    command.SetResult(1, &none);
    return 1;
}

int CGatewayPlcToLumo2::ReadDeviceName(CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    CStdStr text;
    SLumo2Node node;
    const int ok =
        GetNodeAddress(command, route, &node, &errorInfo) && ReadDeviceNameObject(route, node, &text, &errorInfo);
    command.SetResult(ok, &errorInfo);
    // The bytes go out without a terminating zero, so their count marks the end of the name. If no
    // address was found, the text is still empty.
    SetReturnBytes(command, 0, std::vector<uint8_t>(text.begin(), text.end()));
    return ok;
}

int CGatewayPlcToLumo2::WriteNodeId(CCommandRoot& command, const SDcsRoute& route)
{
    const uint64_t nodeId = Input(command, 0);
    CErrorInfo errorInfo;
    SLumo2Node node;
    int ok = GetNodeAddress(command, route, &node, &errorInfo) ? 1 : 0;
    // Tested before the value is narrowed to the one-byte object, where 0x105 would end up as 5.
    // An address error takes precedence, since the test runs only after a resolved address.
    if (ok && nodeId > 0xFF)
    {
        SetGatewayError(ErrorCode::kSdoValueRangeExceeded, &errorInfo);
        ok = 0;
    }
    ok = ok && WriteValue(route, node, 0x2000, 0, 1, static_cast<uint32_t>(nodeId), &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayPlcToLumo2::ReadTransferRateHandler(CCommandRoot& command, const SDcsRoute& route)
{
    CErrorInfo errorInfo;
    // Returned as 0 when the address cannot be resolved, so the result has to be checked before
    // the rate is used.
    uint32_t rate = 0;
    SLumo2Node node;
    const int ok =
        GetNodeAddress(command, route, &node, &errorInfo) && ReadTransferRate(route, node, &rate, &errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, rate);
    return ok;
}

int CGatewayPlcToLumo2::WriteTransferRateHandler(CCommandRoot& command, const SDcsRoute& route)
{
    const auto rate = static_cast<uint32_t>(Input(command, 0));
    CErrorInfo errorInfo;
    SLumo2Node node;
    const int ok =
        GetNodeAddress(command, route, &node, &errorInfo) && WriteTransferRate(route, node, rate, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}

// --- Inputs and outputs.

int CGatewayPlcToLumo2::ConfigureChannel(CCommandRoot& command, const SDcsRoute& route, uint16_t configurationIndex,
                                         std::span<const std::pair<uint16_t, uint8_t>> maskWords)
{
    // The channel only selects the sub-index that receives the configuration; the bit in the mask
    // words is chosen by the configuration number.
    const auto channel = static_cast<uint8_t>(Input(command, 0));
    const auto configuration = static_cast<uint16_t>(Input(command, 1));
    CErrorInfo errorInfo;
    SLumo2Node node;
    int ok = GetNodeAddress(command, route, &node, &errorInfo) &&
             WriteValue(route, node, configurationIndex, channel, 2, configuration, &errorInfo);
    // Each pass reads a word, changes at most one bit and writes it back, so the other bits keep
    // the values just read. A failure stops the loop but does not undo the configuration or the
    // earlier words.
    for (size_t flag = 0; ok && flag < maskWords.size(); ++flag)
    {
        const auto [index, subIndex] = maskWords[flag];
        uint64_t word = 0;
        ok = ReadValue(route, node, index, subIndex, 2, &word, &errorInfo);
        // A mask word has 16 bits, so a configuration of 16 or more has no bit in it, and the word
        // is written back as it was read.
        if (ok && configuration < 16)
        {
            const uint64_t bit = uint64_t{1} << configuration;
            // The flags start at input 2. Configuration 3 gives the bit 0x0008: a set flag turns
            // 0x0001 into 0x0009, and a cleared flag turns 0x0009 back into 0x0001.
            word = Input(command, 2 + static_cast<int>(flag)) != 0 ? (word | bit) : (word & ~bit);
        }
        ok = ok && WriteValue(route, node, index, subIndex, 2, static_cast<uint32_t>(word), &errorInfo);
    }
    command.SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayPlcToLumo2::DigitalInputConfiguration(CCommandRoot& command, const SDcsRoute& route)
{
    // The three words take their flags from inputs 2, 3 and 4 in this order, so reordering the
    // list would swap the inputs.
    static constexpr std::pair<uint16_t, uint8_t> kMasks[] = {{0x2071, 2}, {0x2071, 3}, {0x2071, 4}};
    return ConfigureChannel(command, route, 0x2070, kMasks);
}

int CGatewayPlcToLumo2::DigitalOutputConfiguration(CCommandRoot& command, const SDcsRoute& route)
{
    // The first mask is the word SetAllDigitalOutputs writes, so the flag in input 2 changes that
    // word too.
    static constexpr std::pair<uint16_t, uint8_t> kMasks[] = {{0x2078, 1}, {0x2078, 2}, {0x2078, 3}};
    return ConfigureChannel(command, route, 0x2079, kMasks);
}

int CGatewayPlcToLumo2::AnalogInputConfiguration(CCommandRoot& command, const SDcsRoute& route)
{
    // With a single mask word, only input 2 is read as a flag.
    static constexpr std::pair<uint16_t, uint8_t> kMasks[] = {{0x207D, 0}};
    return ConfigureChannel(command, route, 0x207B, kMasks);
}

int CGatewayPlcToLumo2::GetAnalogInput(CCommandRoot& command, const SDcsRoute& route)
{
    // The number serves as the sub-index, so analog input 2 is read from 0x207C sub 2.
    const auto number = static_cast<uint8_t>(Input(command, 0));
    CErrorInfo errorInfo;
    uint64_t value = 0;
    SLumo2Node node;
    const int ok = GetNodeAddress(command, route, &node, &errorInfo) &&
                   ReadValue(route, node, 0x207C, number, 2, &value, &errorInfo);
    command.SetResult(ok, &errorInfo);
    SetReturn(command, 0, value);
    return ok;
}

int CGatewayPlcToLumo2::SetAnalogOutput(CCommandRoot& command, const SDcsRoute& route)
{
    const auto value = static_cast<uint32_t>(Input(command, 1));
    CErrorInfo errorInfo;
    SLumo2Node node;
    const int ok = GetNodeAddress(command, route, &node, &errorInfo) &&
                   WriteValue(route, node, 0x207E, 0, 2, value, &errorInfo);
    command.SetResult(ok, &errorInfo);
    return ok;
}
