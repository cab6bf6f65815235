// The object access, store and restore, CAN, NMT and LSS, firmware and gateway handlers of the
// Kora2 drive table, and WriteIfDifferent.
#include "family_gateways/kora2/GatewayDriveToKora2.h"

#include "core/command/CommandRoot.h"
#include "core/command/LayerParameterStack.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/ObjectAccessRoad.h"
#include "family_gateways/kora4/GatewayKMXtoKora4.h"
#include "family_gateways/torv/TorvDriveHandlers.h"

#include <algorithm>
#include <array>
#include <vector>

namespace
{
constexpr uint16_t kRestoreParameters = 0x1011;
constexpr uint8_t kRestoreDefault = 1;
constexpr uint8_t kRestoreFactory = 4;
// The characters "load" in little-endian byte order, the signature CiA 301 requires before 0x1011
// restores anything.
constexpr uint32_t kSignatureLoad = 0x64616F6C;
// Used both for the host's protocol stack and for the device's own time-out object, so it has to
// fit into 16 bits.
constexpr uint32_t kRestoreTimeout = 5000;
constexpr uint16_t kOwnNodeId = 0x2000;
constexpr uint16_t kCanBitRate = 0x2001;
constexpr uint32_t kLssFrameLength = 8;

using H = CTorvDriveHandlers;

// SetGatewaySetting accepts these stacks alone; with another stack it reports the function as not
// supported.
bool IsSerialStack(const CStdStr& stack)
{
    return stack == "ZELTO_RS232" || stack == "ZELTO SERIAL V2";
}

// The bytes of a Void input, cut or filled with zeros to length.
std::vector<uint8_t> InputBytes(const CCommandRoot& command, int index, uint32_t length)
{
    std::vector<uint8_t> bytes(length, 0);
    // An empty vector may hand out a null data pointer, so a zero length skips the copy.
    if (length != 0)
    {
        command.GetParameterData(index, bytes.data(), std::min(length, command.GetParameterLength(index)));
    }
    return bytes;
}
}

int CGatewayDriveToKora2::SetObject(CCommandRoot& command, const SKora2Call& call)
{
    // The road gets the write as a callback with the route and node already bound, so the object
    // goes out through WriteObject, which picks the expedited or segmented transfer.
    return CObjectAccessRoad::SetObject(
        *this, command,
        [&](uint16_t index, uint8_t subIndex, const uint8_t* data, uint32_t length, uint32_t* bytesWritten,
            CErrorInfo* errorInfo) {
            return WriteObject(call.route, call.nodeId, index, subIndex, data, length, bytesWritten, errorInfo);
        });
}

// Writes the load signature to 0x1011 while the host's and the device's time-outs are raised to
// 5000, then puts the host's settings back whatever the write returned. The subIndex selects which
// parameters are restored.
int CGatewayDriveToKora2::RestoreParameters(CCommandRoot& command, const SKora2Call& call, uint8_t subIndex,
                                            bool restoreDeviceTimeout)
{
    CErrorInfo errorInfo;
    CDeviceCommandSetManager& manager = *call.route.dcsManager;
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    // Settings that cannot be read cannot be put back: the command fails before any change.
    if (!manager.GetProtocolStackSettings(call.route.dcsHandle, &baudrate, &timeout, &errorInfo))
    {
        return Finish(command, 0, errorInfo);
    }
    uint16_t deviceTimeout = 0;
    // The read also fails when the connection has no time-out object, that is without a serial
    // stack over RS232 or USB. The device's time-out is then left alone, before and after the
    // restore.
    const bool deviceTimeoutRead = ReadDeviceTimeout(call.route, call.nodeId, &deviceTimeout) != 0;
    manager.SetProtocolStackSettings(call.route.dcsHandle, baudrate, kRestoreTimeout, true, nullptr);
    if (deviceTimeoutRead)
    {
        WriteDeviceTimeout(call.route, call.nodeId, static_cast<uint16_t>(kRestoreTimeout));
    }
    const uint32_t signature = kSignatureLoad;
    const int ok =
        DcsWriteObject(call.route, call.nodeId, kRestoreParameters, subIndex, &signature, sizeof(signature), &errorInfo);
    manager.SetProtocolStackSettings(call.route.dcsHandle, baudrate, timeout, true, nullptr);
    // Needs the value read above: without it there is nothing to put back. RestoreFactory passes
    // false, so the earlier time-out is not written over what the drive holds after a factory
    // restore.
    if (deviceTimeoutRead && restoreDeviceTimeout)
    {
        WriteDeviceTimeout(call.route, call.nodeId, deviceTimeout);
    }
    return Finish(command, ok, errorInfo);
}

int CGatewayDriveToKora2::Restore(CCommandRoot& command, const SKora2Call& call)
{
    return RestoreParameters(command, call, kRestoreDefault, true);
}

int CGatewayDriveToKora2::RestoreFactory(CCommandRoot& command, const SKora2Call& call)
{
    return RestoreParameters(command, call, kRestoreFactory, false);
}

// Sends the input in its own length up to 8 bytes; a longer one is cut. The error code goes out as
// a return value too, with 0 for success.
int CGatewayDriveToKora2::SendLSSFrame(CCommandRoot& command, const SKora2Call& call)
{
    const uint32_t length = std::min(command.GetParameterLength(0), kLssFrameLength);
    const std::vector<uint8_t> frame = InputBytes(command, 0, length);
    CErrorInfo errorInfo;
    const int ok = DcsSendLSSFrame(call.route, frame.data(), length, &errorInfo);
    return Finish(command, ok, errorInfo, {ok ? 0U : errorInfo.GetErrorCode()});
}

// Return 0 is the error code and return 1 the frame. Both are set on failure as well, so the
// caller finds 8 bytes in either case.
int CGatewayDriveToKora2::ReadLSSFrame(CCommandRoot& command, const SKora2Call& call)
{
    const auto timeout = static_cast<uint16_t>(H::Input(command, 0));
    std::array<uint8_t, kLssFrameLength> frame{};
    CErrorInfo errorInfo;
    const int ok = DcsReadLSSFrame(call.route, timeout, frame.data(), &errorInfo);
    if (!ok)
    {
        // Clears whatever a failed read may have left, so that no partial frame is returned.
        frame.fill(0);
    }
    Finish(command, ok, errorInfo, {ok ? 0U : errorInfo.GetErrorCode()});
    command.SetReturnParameterData(1, frame.data(), kLssFrameLength);
    return ok;
}

int CGatewayDriveToKora2::GetGatewaySetting(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    uint64_t code = 0;
    int ok = 0;
    if (call.route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, &errorInfo);
    }
    else
    {
        // Node 0 addresses the gateway itself; SetGatewaySetting asks the same node for the
        // gateway's own node id.
        ok = ReadValue(call.route, 0, kCanBitRate, 0, 2, &code, &errorInfo);
    }
    return Finish(command, ok, errorInfo, {ok ? CanBitRateFromCode(static_cast<uint16_t>(code)) : 0U});
}

// Changes the gateway's CAN bit rate in a fixed order: write the code, adapt the device time-out,
// store, reset. Storing has to come before the reset, because the reset would otherwise bring back
// the old stored rate.
int CGatewayDriveToKora2::SetGatewaySetting(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    if (call.route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, &errorInfo);
        return Finish(command, 0, errorInfo);
    }
    CStdStr stack;
    if (!call.route.dcsManager->GetProtocolStackName(call.route.dcsHandle, &stack, nullptr))
    {
        return 0;
    }
    if (!IsSerialStack(stack))
    {
        SetGatewayError(ErrorCode::kFunctionNotSupported, &errorInfo);
        return Finish(command, 0, errorInfo);
    }
    const auto bitRate = static_cast<uint32_t>(H::Input(command, 0));
    // Code 0 is the valid code of 1000000 and also the result for a rate without a code, so the
    // check below has to look at the rate too.
    const uint16_t code = CanBitRateToCode(bitRate);
    // A rate without a code would set the CAN network to 1 Mbit/s, store it and reset the gateway.
    if (code == 0 && bitRate != 1000000)
    {
        SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
        return Finish(command, 0, errorInfo);
    }
    uint64_t gatewayNode = 0;
    uint64_t current = 0;
    // The real node id is needed because ResetDevice sends an NMT service, in which node 0 would
    // address the whole network.
    int ok = ReadValue(call.route, 0, kOwnNodeId, 0, 1, &gatewayNode, &errorInfo);
    const auto node = static_cast<uint8_t>(gatewayNode);
    ok = ok && ReadValue(call.route, node, kCanBitRate, 0, 2, &current, &errorInfo);
    const bool changed = current != code;
    // Each step runs after the success of those before it. With an unchanged rate the write and
    // the reset are skipped, but the time-out is still adapted and stored.
    ok = ok && (!changed || WriteObjectUInt16(call.route, node, kCanBitRate, 0, code, &errorInfo));
    ok = ok && AdaptDeviceTimeout(call.route, &errorInfo);
    ok = ok && StoreParameters(call.route, node, &errorInfo);
    ok = ok && (!changed || CGatewayKMXtoKoraFamily::ResetDevice(call.route, node, true, &errorInfo));
    return Finish(command, ok, errorInfo);
}

// Brings the gateway's device time-out to value and writes it when it differs. It returns 1
// without any access when there is no manager, a node id is missing or 0, or the gateway is itself
// the addressed node. It returns 0 when the lock, the read or the write fails.
int CGatewayDriveToKora2::WriteIfDifferent(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           uintptr_t transactionHandle, uint32_t value)
{
    if (dcsManager == nullptr)
    {
        return 1;
    }
    uint8_t gatewayNode = 0;
    uint8_t node = 0;
    if (!dcsManager->GetLayerParameter(Layer::Device, dcsHandle, "GatewayNodeId", &gatewayNode, 1, nullptr) ||
        !dcsManager->GetLayerParameter(Layer::Device, dcsHandle, "NodeId", &node, 1, nullptr) || gatewayNode == 0 ||
        node == 0 || gatewayNode == node)
    {
        return 1;
    }
    // The Kora2 commands carry the gateway node themselves, so the handle's "NodeId", which other
    // users of the handle go by, stays as it is. The caller's thread takes the gateway lock like a
    // command of its own, so that no command of another owner runs on the pre-built commands
    // meanwhile.
    CCommandRoot owner;
    owner.SetLayerParameterStack(CLayerParameterStack());
    if (!Lock(&owner))
    {
        return 0;
    }
    const SDcsRoute route{dcsManager, dcsHandle, transactionHandle};
    uint16_t deviceTimeout = 0;
    int ok = ReadDeviceTimeout(route, gatewayNode, &deviceTimeout);
    if (ok)
    {
        // Keeps the time-out found on the device before the write, not the new value.
        m_deviceTimeoutCell = deviceTimeout;
        ok = deviceTimeout == value || WriteDeviceTimeout(route, gatewayNode, static_cast<uint16_t>(value));
    }
    // Reached after a failed read or write too, so the lock taken above is released on each path.
    Unlock(&owner);
    return ok;
}
