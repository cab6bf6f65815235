// The handlers of the Kora drive table that the Kora2 table does not share: object writes that
// must move every byte, restore, the LSS services that do not reach the bus, controller gains,
// reset and reboot wait, transfer rates, homing with an optional home-position object, the move
// without a set-point handshake and the gateway settings of a serial-to-CAN Kora.
#include "family_gateways/kora/GatewayDriveToKora.h"

#include "core/od/CiA402Objects.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/ObjectAccessRoad.h"
#include "family_gateways/kora/ControllerGainsKora.h"
#include "family_gateways/kora4/GatewayKMXtoKora4.h"
#include "family_gateways/torv/TorvDriveHandlers.h"

#include <array>
#include <vector>

namespace
{
using H = CTorvDriveHandlers;
using CiA402Object::kControlword;

constexpr uint16_t kRestoreParameters = 0x1011;
// The CiA 301 signature "load": sent low byte first it is 6C 6F 61 64, the letters l, o, a, d.
constexpr uint32_t kSignatureLoad = 0x64616F6C;
constexpr uint32_t kRestoreTimeout = 1000;
constexpr uint16_t kCanBitRate = 0x2001;
// Kept out of the two homing lists because its errors are judged differently: only a missing
// object is forgiven, and another failure fails the command.
constexpr uint16_t kHomePosition = 0x2081;
constexpr uint16_t kTargetPosition = 0x607A;
constexpr uint32_t kLssFrameLength = 8;
// CanBitRateToCode answers 0 for this rate and also for a rate it has no code for, so a code of 0
// has to be checked against the rate itself.
constexpr uint32_t kRateWithCodeZero = 1000000;
constexpr const char* kSerialStack = "ZELTO_RS232";

// The homing acceleration, the speeds of the switch and the index search, the home offset, the
// current threshold (whose read may fail without failing the command) and the home position.
constexpr SKora2Object kHomingParameterReads[] = {
    Kora2Read(0x609A, 0, 4), Kora2Read(0x6099, 1, 4), Kora2Read(0x6099, 2, 4), Kora2Read(0x607C, 0, 4),
    {.index = 0x2080, .subIndex = 0, .size = 2, .optional = true}};
// The order is that of the command's inputs: WriteHomePosition gives entry n the input n, so
// moving an entry would send values to the wrong objects.
constexpr SKora2Object kHomingParameterWrites[] = {Kora2Write(0x609A, 0, 4), Kora2Write(0x6099, 1, 4),
                                                   Kora2Write(0x6099, 2, 4), Kora2Write(0x607C, 0, 4),
                                                   Kora2Write(0x2080, 0, 2)};

// Bit 4 new set-point, bit 5 change set immediately, bit 6 relative.
uint16_t MoveControlword(bool absolute, bool immediately)
{
    // 0x001F holds bit 4 and the enable bits 0 to 3. An absolute move that waits its turn gives
    // 0x001F, an absolute immediate one 0x003F, a relative waiting one 0x005F and a relative
    // immediate one 0x007F.
    return static_cast<uint16_t>(0x001F | (immediately ? 0x0020 : 0) | (absolute ? 0 : 0x0040));
}

bool IsMissingObject(const CErrorInfo& errorInfo)
{
    return errorInfo.GetErrorCode() == ErrorCode::kKoraObjectDoesNotExist;
}
}

int CGatewayDriveToKora::SetObject(CCommandRoot& command, const SKora2Call& call)
{
    return CObjectAccessRoad::SetObject(
        *this, command,
        [&](uint16_t index, uint8_t subIndex, const uint8_t* data, uint32_t length, uint32_t* bytesWritten,
            CErrorInfo* errorInfo) {
            // A write can report success and still have moved fewer bytes, say 2 of 4, so the
            // result and the count are both tested. The count is read after each successful write,
            // so bytesWritten must point to a counter.
            const int ok = WriteObject(call.route, call.nodeId, index, subIndex, data, length, bytesWritten, errorInfo);
            // A write the device took only in part has not set the object.
            if (ok && *bytesWritten != length)
            {
                SetGatewayError(ErrorCode::kInternal, errorInfo);
                return 0;
            }
            return ok;
        });
}

int CGatewayDriveToKora::Restore(CCommandRoot& command, const SKora2Call& call)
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
    // Only the time-out changes; the baud rate just read is passed back as it was. The null error
    // pointer keeps errorInfo for the restore write alone.
    manager.SetProtocolStackSettings(call.route.dcsHandle, baudrate, kRestoreTimeout, true, nullptr);
    const int ok = WriteValue(call.route, call.nodeId, kRestoreParameters, 1, sizeof(kSignatureLoad), kSignatureLoad,
                              &errorInfo);
    // Runs whether or not the write succeeded, since ok is not looked at before Finish; otherwise
    // a failed restore would leave the stack at 1000 ms.
    manager.SetProtocolStackSettings(call.route.dcsHandle, baudrate, timeout, true, nullptr);
    return Finish(command, ok, errorInfo);
}

int CGatewayDriveToKora::SendLSSFrame(CCommandRoot& command, const SKora2Call&)
{
    CErrorInfo errorInfo;
    SetGatewayError(ErrorCode::kFunctionNotSupported, &errorInfo);
    return Finish(command, 0, errorInfo, {0});
}

int CGatewayDriveToKora::ReadLSSFrame(CCommandRoot& command, const SKora2Call&)
{
    CErrorInfo errorInfo;
    SetGatewayError(ErrorCode::kFunctionNotSupported, &errorInfo);
    // Finish sets the result and return value 0; the frame follows as return value 1, eight zero
    // bytes, so the caller finds a buffer of full length even though the command failed.
    Finish(command, 0, errorInfo, {0});
    const std::array<uint8_t, kLssFrameLength> frame{};
    command.SetReturnParameterData(1, frame.data(), kLssFrameLength);
    return 0;
}

int CGatewayDriveToKora::SetControllerGain(CCommandRoot& command, const SKora2Call& call)
{
    const CControllerGainsKora gains;
    CControllerGainsKora::SGainObject object;
    CErrorInfo errorInfo;
    // Inputs 0 and 1 choose the object and input 2 is the gain. The write runs only after a
    // successful lookup, so a refused pair such as controller 10 with gain 10 ends with the
    // lookup's error and without a write to the device.
    int ok = gains.GetGainObject(static_cast<uint16_t>(H::Input(command, 0)),
                                 static_cast<uint16_t>(H::Input(command, 1)), &object, &errorInfo);
    ok = ok && WriteObjectUInt16(call.route, call.nodeId, object.index, object.subIndex,
                                 static_cast<uint16_t>(H::Input(command, 2)), &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CGatewayDriveToKora::GetControllerGain(CCommandRoot& command, const SKora2Call& call)
{
    const CControllerGainsKora gains;
    CControllerGainsKora::SGainObject object;
    CErrorInfo errorInfo;
    uint64_t value = 0;
    // The object is used only once the lookup has succeeded; after a refused pair there is no
    // read, and the command returns the initial value 0.
    const int ok = gains.GetGainObject(static_cast<uint16_t>(H::Input(command, 0)),
                                       static_cast<uint16_t>(H::Input(command, 1)), &object, &errorInfo) &&
                   ReadValue(call.route, call.nodeId, object.index, object.subIndex,
                             CControllerGainsKora::kGainSize, &value, &errorInfo);
    return Finish(command, ok, errorInfo, {value});
}

int CGatewayDriveToKora::SetDisableState(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    // The class name is needed: this handler has the same name and hides the family's function, so
    // an unqualified call with these three arguments would not compile.
    const int ok = CGatewayKMXtoKoraFamily::SetDisableState(call.route, call.nodeId, &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CGatewayDriveToKora::GetHomingParameter(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    // One slot for each listed read and a last one for the home position. All start at 0, so reads
    // that are never reached return 0.
    std::array<uint64_t, std::size(kHomingParameterReads) + 1> values{};
    int ok = 1;
    for (size_t position = 0; ok && position < std::size(kHomingParameterReads); ++position)
    {
        const SKora2Object& object = kHomingParameterReads[position];
        ok = ReadValue(call.route, call.nodeId, object.index, object.subIndex, object.size, &values[position],
                       &errorInfo);
        // For an optional object, here 0x2080, any read error is forgiven. The error is cleared as
        // well, because errorInfo goes out with the result and would otherwise accompany a
        // success.
        if (!ok && object.optional)
        {
            errorInfo = CErrorInfo();
            ok = 1;
        }
    }
    if (ok)
    {
        ok = ReadValue(call.route, call.nodeId, kHomePosition, 0, 4, &values.back(), &errorInfo);
        // A drive without the home-position object has its home at 0.
        if (!ok && IsMissingObject(errorInfo))
        {
            errorInfo = CErrorInfo();
            ok = 1;
        }
    }
    // The values are returned on failure too. If 0x6099 sub 2 (position 2) fails, positions 0 and
    // 1 carry what was read and positions 3 to 5 stay 0.
    command.SetResult(ok, &errorInfo);
    for (size_t position = 0; position < values.size(); ++position)
    {
        H::SetReturn(command, static_cast<int>(position), values[position]);
    }
    return ok;
}

// Writes the listed objects from the first inputs and the home position from the input after them.
// With the five homing objects that is input 5; with the empty list of DefinePosition it is input
// 0.
int CGatewayDriveToKora::WriteHomePosition(CCommandRoot& command, const SKora2Call& call,
                                           std::span<const SKora2Object> writes)
{
    CErrorInfo errorInfo;
    int ok = 1;
    int input = 0;
    for (const SKora2Object& object : writes)
    {
        // After a failure the short circuit skips the remaining writes and also stops input from
        // advancing. That does no harm, as the home position is written only while ok holds, and
        // then input equals the length of the list.
        ok = ok && WriteValue(call.route, call.nodeId, object.index, object.subIndex, object.size,
                              H::Input(command, input++), &errorInfo);
    }
    if (ok)
    {
        ok = WriteValue(call.route, call.nodeId, kHomePosition, 0, 4, H::Input(command, input), &errorInfo);
        if (!ok && IsMissingObject(errorInfo))
        {
            errorInfo = CErrorInfo();
            ok = 1;
        }
    }
    return Finish(command, ok, errorInfo);
}

int CGatewayDriveToKora::SetHomingParameter(CCommandRoot& command, const SKora2Call& call)
{
    return WriteHomePosition(command, call, kHomingParameterWrites);
}

int CGatewayDriveToKora::DefinePosition(CCommandRoot& command, const SKora2Call& call)
{
    return WriteHomePosition(command, call, {});
}

int CGatewayDriveToKora::MoveToPosition(CCommandRoot& command, const SKora2Call& call)
{
    const uint64_t target = H::Input(command, 0);
    const bool absolute = H::Input(command, 1) != 0;
    const bool immediately = H::Input(command, 2) != 0;
    CErrorInfo errorInfo;
    // The target has to be in the drive before bit 4 of the controlword announces it. If the
    // target write fails, no controlword follows, so the drive is not started towards an earlier
    // target.
    const int ok = WriteValue(call.route, call.nodeId, kTargetPosition, 0, 4, target, &errorInfo, true) &&
                   WriteObjectUInt16(call.route, call.nodeId, kControlword, 0, MoveControlword(absolute, immediately),
                                     &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CGatewayDriveToKora::GetGatewaySetting(CCommandRoot& command, const SKora2Call& call)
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
        // Node 0 instead of call.nodeId: the setting belongs to the gateway device on the serial
        // port, not to a node behind it.
        ok = ReadValue(call.route, 0, kCanBitRate, 0, 2, &code, &errorInfo);
    }
    // The rate is returned even when the command fails. Without a manager code is still 0 and the
    // answer is the rate belonging to code 0, so the value counts only together with a successful
    // result.
    return Finish(command, ok, errorInfo, {CanBitRateFromCode(static_cast<uint16_t>(code))});
}

int CGatewayDriveToKora::SetGatewaySetting(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    CStdStr stack;
    // The manager is tested first because the next operand calls it. A stack name that cannot be
    // read is refused like a wrong one, and its own error is dropped in favour of the one set
    // here.
    if (call.route.dcsManager == nullptr ||
        !call.route.dcsManager->GetProtocolStackName(call.route.dcsHandle, &stack, nullptr) || stack != kSerialStack)
    {
        SetGatewayError(ErrorCode::kFunctionNotSupported, &errorInfo);
        return Finish(command, 0, errorInfo);
    }
    const auto bitRate = static_cast<uint32_t>(H::Input(command, 0));
    const uint16_t code = CanBitRateToCode(bitRate);
    // A rate without a code would set the CAN network to 1 Mbit/s, store it and reset the gateway.
    if (code == 0 && bitRate != kRateWithCodeZero)
    {
        SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
        return Finish(command, 0, errorInfo);
    }
    // Both settings must be written before the store, and the store must succeed before the reset,
    // because the device restarts from its stored parameters. The first failure ends the chain: if
    // the store fails, no reset is sent.
    const int ok = WriteObjectUInt16(call.route, 0, kCanBitRate, 0, code, &errorInfo) &&
                   AdaptDeviceTimeout(call.route, &errorInfo) && StoreParameters(call.route, 0, &errorInfo) &&
                   CGatewayKMXtoKoraFamily::ResetDevice(call.route, 0, true, &errorInfo);
    return Finish(command, ok, errorInfo);
}
