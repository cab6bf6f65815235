// The identification and communication settings of the Kora4 drive gateway: identity values,
// device name, node id, station address, transfer rate, reset, the identify function, the
// firmware set's serial number and cleanup, and the CAN bit rate of a gateway device.
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/CommandRoot.h"
#include "core/command/ParameterBase.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "core/platform/DvxClock.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/kora4/Kora4Objects.h"
#include "protocol/Command_PS_CANopen.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kErrorCanInErrorPassive = 0x8120;

constexpr const char* kEtherCat = "EtherCAT-CoE";
constexpr const char* kCanOpen = "CANopen";
constexpr const char* kZeltoRs232 = "ZELTO_RS232";
constexpr const char* kZeltoSerialV2 = "ZELTO SERIAL V2";

using CanOpenObject::kIdentity;
using Kora4Object::kCanBitRate;
constexpr uint16_t kIdentifyObject = 0x2EC0;
constexpr uint8_t kIdentifySubIndex = 8;
constexpr uint16_t kStationAddressRegister = 0x0010;

constexpr uint32_t kObjectIdentifyMinimumRevision = 0x01700000;
constexpr uint32_t kLssIdentifyMinimumRevision = 0x01600000;

constexpr uint8_t kIdentifyAny = 1;
constexpr uint8_t kIdentifyLss = 2;
constexpr uint8_t kIdentifyObjectMode = 3;
constexpr uint8_t kIdentifyBoth = 4;

constexpr uint16_t kNmtStop = 0x02;
constexpr uint16_t kNmtEnterPreOperational = 0x80;
constexpr uint16_t kNmtResetCommunication = 0x82;
constexpr uint8_t kLssSwitchStateGlobal = 0x04;
constexpr uint8_t kLssSwitchSelectiveVendorId = 0x40;
constexpr uint8_t kLssSwitchSelectiveAnswer = 0x44;
constexpr uint32_t kLssAnswerDelayMilliseconds = 200;

constexpr uint32_t kResetPauseMilliseconds = 100;
constexpr uint32_t kGatewayResetMilliseconds = 2000;

constexpr uint32_t kDeviceNameLength = 256;
constexpr uint32_t kExpeditedLength = 4;
constexpr uint32_t kSiiGeneralCategory = 30;
constexpr uint32_t kSiiGeneralCategoryLength = 32;

// The interface time-out the device should keep for a protocol-stack time-out: 95 % of it, at
// least 50 ms, at most what the 16-bit object holds.
uint16_t DeviceInterfaceTimeout(uint32_t protocolStackTimeout)
{
    const auto scaled = static_cast<uint32_t>(protocolStackTimeout * 0.95);
    return static_cast<uint16_t>(std::clamp<uint32_t>(scaled, 50, 0xFFFF));
}
}

int CGatewayDriveToKora4::ReadIdentityValue(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                            uint32_t dcsHandle, uintptr_t transactionHandle, uint8_t subIndex,
                                            uint32_t siiWord)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint32_t value = 0;
    const int ok =
        IsProtocolStack(dcsManager, dcsHandle, kEtherCat)
            ? ReadSiiEeprom(dcsManager, dcsHandle, transactionHandle, siiWord, &value, sizeof(value), &errorInfo)
            : ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, kIdentity, subIndex, &value,
                               &errorInfo);
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &value, sizeof(value));
    return ok;
}

int CGatewayDriveToKora4::ReadProductCode(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return ReadIdentityValue(command, dcsManager, dcsHandle, transactionHandle, 2, 10);
}

int CGatewayDriveToKora4::ReadRevisionNumber(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                             uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return ReadIdentityValue(command, dcsManager, dcsHandle, transactionHandle, 3, 12);
}

int CGatewayDriveToKora4::ReadSerialNumber(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return ReadIdentityValue(command, dcsManager, dcsHandle, transactionHandle, 4, 14);
}

int CGatewayDriveToKora4::ReadDeviceType(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint32_t deviceType = 0;
    // An EtherCAT slave gives its device type nowhere: the command fails without a code.
    const int ok = !IsProtocolStack(dcsManager, dcsHandle, kEtherCat) &&
                   ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x1000, 0, &deviceType, &errorInfo);
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &deviceType, sizeof(deviceType));
    return ok;
}

int CGatewayDriveToKora4::ReadDeviceName(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    CStdStr name;
    int ok = 0;
    if (IsProtocolStack(dcsManager, dcsHandle, kEtherCat))
    {
        uint8_t general[kSiiGeneralCategoryLength] = {};
        ok = ReadSiiCategory(dcsManager, dcsHandle, transactionHandle, kSiiGeneralCategory, general, sizeof(general),
                             &errorInfo) &&
             ReadSiiString(dcsManager, dcsHandle, transactionHandle, general[2], &name, &errorInfo);
    }
    else
    {
        // The name is read the segmented way first; a device that refuses that gets the
        // expedited read of 4 bytes.
        char buffer[kDeviceNameLength + 1] = {};
        uint32_t bytesRead = 0;
        ok = ReadObject(dcsManager, dcsHandle, transactionHandle, 0x1008, 0, buffer, kDeviceNameLength, &bytesRead,
                        &errorInfo) &&
             bytesRead <= kDeviceNameLength;
        if (!ok)
        {
            std::memset(buffer, 0, sizeof(buffer));
            ok = ReadObject(dcsManager, dcsHandle, transactionHandle, 0x1008, 0, buffer, kExpeditedLength, &bytesRead,
                            &errorInfo) &&
                 bytesRead <= kExpeditedLength;
        }
        if (ok)
        {
            name.assign(buffer, strnlen(buffer, bytesRead));
        }
    }
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, name.data(), static_cast<uint32_t>(name.size()));
    return ok;
}

int CGatewayDriveToKora4::ReadStationId(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint16_t stationId = 0;
    uint16_t lengthRead = 0;
    const int ok = RequireManager(dcsManager, &errorInfo) &&
                   DcsReadRegister(dcsManager, dcsHandle, transactionHandle, kStationAddressRegister,
                                   sizeof(stationId), &stationId, &lengthRead, &errorInfo);
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &stationId, sizeof(stationId));
    return ok;
}

int CGatewayDriveToKora4::WriteStationId(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto stationId = InputValue<uint16_t>(*command, 0);
    uint16_t lengthWritten = 0;
    const int ok = RequireManager(dcsManager, &errorInfo) &&
                   DcsWriteRegister(dcsManager, dcsHandle, transactionHandle, kStationAddressRegister,
                                    sizeof(stationId), &stationId, &lengthWritten, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::ReadTransferRate(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint32_t transferRate = 0;
    const int ok = GetTransferRate(dcsManager, dcsHandle, transactionHandle, &transferRate, &errorInfo);
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &transferRate, sizeof(transferRate));
    return ok;
}

int CGatewayDriveToKora4::WriteTransferRate(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                            uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const uint32_t transferRate = InputValue<uint32_t>(*command, 0);
    const int ok = SetTransferRate(dcsManager, dcsHandle, transactionHandle, transferRate, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::ScanningResetDevice(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                              uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const bool broadcast = InputValue<uint32_t>(*command, 0) != 0;
    const bool waitForReboot = InputValue<uint32_t>(*command, 1) != 0;
    const int ok = ResetDevice(command, dcsManager, dcsHandle, transactionHandle, broadcast, waitForReboot,
                               kResetPauseMilliseconds, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

bool CGatewayDriveToKora4::CheckFirmwareVersionAtLeast(uint32_t revisionNumber, CErrorInfo* errorInfo) const
{
    if (revisionNumber >= kObjectIdentifyMinimumRevision)
    {
        return true;
    }
    SetGatewayError(ErrorCode::kFunctionNotSupported, errorInfo);
    return false;
}

bool CGatewayDriveToKora4::IsLssIdentifySupported(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                  uint32_t revisionNumber, CErrorInfo* errorInfo) const
{
    if (!RequireManager(dcsManager, errorInfo))
    {
        return false;
    }
    if (IsProtocolStack(dcsManager, dcsHandle, kCanOpen) && revisionNumber >= kLssIdentifyMinimumRevision)
    {
        return true;
    }
    SetGatewayError(ErrorCode::kFunctionNotSupported, errorInfo);
    return false;
}

bool CGatewayDriveToKora4::StartLssIdentify(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                            uintptr_t transactionHandle, const uint32_t identity[4],
                                            uint16_t timeout, CErrorInfo* errorInfo)
{
    // Stopped nodes answer LSS but send no other traffic meanwhile; the outcome does not matter.
    DcsSendNmtService(dcsManager, dcsHandle, transactionHandle, 0, kNmtStop, errorInfo);
    if (!FlushLssFrames(dcsManager, dcsHandle, transactionHandle, errorInfo))
    {
        return false;
    }
    for (uint8_t part = 0; part < 4; ++part)
    {
        uint8_t frame[8] = {static_cast<uint8_t>(kLssSwitchSelectiveVendorId + part)};
        for (int byte = 0; byte < 4; ++byte)
        {
            frame[1 + byte] = static_cast<uint8_t>(identity[part] >> (8 * byte));
        }
        if (!DcsSendLssFrame(dcsManager, dcsHandle, transactionHandle, frame, sizeof(frame), errorInfo))
        {
            return false;
        }
    }
    CDvxClock::Sleep(kLssAnswerDelayMilliseconds);
    uint8_t answer[8] = {};
    return DcsReadLssFrame(dcsManager, dcsHandle, transactionHandle, timeout, answer, errorInfo) &&
           answer[0] == kLssSwitchSelectiveAnswer;
}

bool CGatewayDriveToKora4::LssLeaveConfiguration(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                 uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    const uint8_t frame[8] = {kLssSwitchStateGlobal, 0};
    return DcsSendLssFrame(dcsManager, dcsHandle, transactionHandle, frame, sizeof(frame), errorInfo) &&
           DcsSendNmtService(dcsManager, dcsHandle, transactionHandle, 0, kNmtEnterPreOperational, errorInfo);
}

int CGatewayDriveToKora4::IsIdentifySupported(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                              uint32_t dcsHandle, uintptr_t)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto mode = InputValue<uint8_t>(*command, 0);
    const uint32_t revisionNumber = InputValue<uint32_t>(*command, 1);
    // The checks' refusals are the answer, not an error of the command.
    CErrorInfo checkErrorInfo;
    uint8_t supported = 0;
    int ok = 1;
    switch (mode)
    {
    case kIdentifyAny:
        supported = CheckFirmwareVersionAtLeast(revisionNumber, &checkErrorInfo) ||
                    IsLssIdentifySupported(dcsManager, dcsHandle, revisionNumber, &checkErrorInfo);
        break;
    case kIdentifyLss:
        supported = IsLssIdentifySupported(dcsManager, dcsHandle, revisionNumber, &checkErrorInfo);
        break;
    case kIdentifyObjectMode:
        supported = CheckFirmwareVersionAtLeast(revisionNumber, &checkErrorInfo);
        break;
    default:
        ok = 0;
        SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
        break;
    }
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &supported, sizeof(supported));
    return ok;
}

int CGatewayDriveToKora4::StartIdentify(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto mode = InputValue<uint8_t>(*command, 0);
    const uint32_t identity[4] = {InputValue<uint32_t>(*command, 1), InputValue<uint32_t>(*command, 2),
                                  InputValue<uint32_t>(*command, 3), InputValue<uint32_t>(*command, 4)};
    const uint32_t revisionNumber = identity[2];
    const auto timeout = InputValue<uint16_t>(*command, 5);
    int ok = 0;
    if (mode == kIdentifyAny || mode == kIdentifyLss || mode == kIdentifyObjectMode)
    {
        const bool byObject = mode != kIdentifyLss && CheckFirmwareVersionAtLeast(revisionNumber, &errorInfo);
        if (byObject)
        {
            ok = WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, kIdentifyObject, kIdentifySubIndex, 1,
                                  &errorInfo);
        }
        else if (mode != kIdentifyObjectMode)
        {
            ok = IsLssIdentifySupported(dcsManager, dcsHandle, revisionNumber, &errorInfo) &&
                 StartLssIdentify(dcsManager, dcsHandle, transactionHandle, identity, timeout, &errorInfo);
        }
    }
    else
    {
        SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::StopIdentify(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                       uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto mode = InputValue<uint8_t>(*command, 0);
    const uint32_t revisionNumber = InputValue<uint32_t>(*command, 2);
    int ok = 0;
    if (mode >= kIdentifyAny && mode <= kIdentifyBoth)
    {
        bool objectWritten = false;
        if (mode != kIdentifyLss && CheckFirmwareVersionAtLeast(revisionNumber, &errorInfo))
        {
            objectWritten = WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, kIdentifyObject,
                                             kIdentifySubIndex, 0, &errorInfo) != 0;
            ok = objectWritten;
        }
        // The LSS way: mode 2 always, mode 1 when the object way is not there, mode 4 when the
        // object write did not succeed.
        const bool tryLss = mode == kIdentifyLss || (mode == kIdentifyAny && revisionNumber < kObjectIdentifyMinimumRevision) ||
                            (mode == kIdentifyBoth && !objectWritten);
        if (tryLss && IsLssIdentifySupported(dcsManager, dcsHandle, revisionNumber, &errorInfo))
        {
            ok = LssLeaveConfiguration(dcsManager, dcsHandle, transactionHandle, &errorInfo);
        }
    }
    else
    {
        SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::IsIdentifying(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto mode = InputValue<uint8_t>(*command, 0);
    const auto timeout = InputValue<uint16_t>(*command, 5);
    uint32_t identifying = 0;
    int ok = 0;
    if (mode == kIdentifyAny || mode == kIdentifyBoth || mode == kIdentifyObjectMode)
    {
        // The time-out of the handle follows the caller's for this one read; settings that cannot
        // be read are left alone rather than written back as zeros.
        uint32_t baudRate = 0;
        uint32_t savedTimeout = 0;
        const bool settingsRead = dcsManager != nullptr &&
                                  dcsManager->GetProtocolStackSettings(dcsHandle, &baudRate, &savedTimeout, nullptr);
        if (settingsRead)
        {
            dcsManager->SetProtocolStackSettings(dcsHandle, baudRate, timeout, true, nullptr);
        }
        uint8_t value = 0;
        ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, kIdentifyObject, kIdentifySubIndex, &value,
                        &errorInfo);
        identifying = value == 1 ? 1 : 0;
        ok = mode == kIdentifyObjectMode || errorInfo.GetErrorCode() == 0;
        if (settingsRead)
        {
            dcsManager->SetProtocolStackSettings(dcsHandle, baudRate, savedTimeout, true, nullptr);
        }
    }
    else
    {
        SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &identifying, sizeof(identifying));
    return ok;
}

int CGatewayDriveToKora4::GetSerialNumber(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint64_t serialNumber = 0;
    uint32_t bytesRead = 0;
    const int ok = ReadObject(dcsManager, dcsHandle, transactionHandle, 0x2100, 1, &serialNumber,
                              sizeof(serialNumber), &bytesRead, &errorInfo);
    if (ok && bytesRead != sizeof(serialNumber))
    {
        SetGatewayError(ErrorCode::kBadDataSizeReceived, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &serialNumber, sizeof(serialNumber));
    return ok;
}

int CGatewayDriveToKora4::CleanupCommunication(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                               uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const uint32_t cleanupCanPassive = InputValue<uint32_t>(*command, 0);
    int ok = 0;
    if (!RequireManager(dcsManager, &errorInfo))
    {
        // Nothing to clean up without the layer below.
    }
    else if (!IsReachedThroughGateway(dcsManager, dcsHandle))
    {
        CCommand_PS_CANopen cleanup(CCommand_PS_CANopen::kCleanupCommunication);
        cleanup.SetParameterData(0, &cleanupCanPassive, sizeof(cleanupCanPassive));
        ok = dcsManager->ExecuteCommand(&cleanup, dcsHandle, transactionHandle);
        cleanup.GetErrorInfo(&errorInfo);
    }
    else
    {
        uint8_t savedNodeId = 0;
        if (SwitchNodeIdToGateway(dcsManager, dcsHandle, savedNodeId))
        {
            if (cleanupCanPassive != 0)
            {
                // What the gateway device answers here does not decide the command.
                CErrorInfo scratch;
                uint8_t gatewayNodeId = 0;
                dcsManager->GetLayerParameter(Layer::Device, dcsHandle, "NodeId", &gatewayNodeId, 1, nullptr);
                if (gatewayNodeId != 255)
                {
                    DcsSendNmtService(dcsManager, dcsHandle, transactionHandle, gatewayNodeId,
                                      kNmtResetCommunication, &scratch);
                }
                uint8_t count = 0;
                bool passive = false;
                if (ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, 0x1003, 0, &count, &scratch))
                {
                    for (uint16_t sub = 1; sub <= count && !passive; ++sub)
                    {
                        uint32_t entry = 0;
                        passive = ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x1003,
                                                   static_cast<uint8_t>(sub), &entry, &scratch) &&
                                  entry == kErrorCanInErrorPassive;
                    }
                }
                if (passive)
                {
                    ResetFault(dcsManager, dcsHandle);
                }
            }
            RestoreNodeId(dcsManager, dcsHandle, savedNodeId);
            ok = 1;
        }
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::GetGatewaySetting(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                            uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t code = 0;
    const int ok = ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, kCanBitRate, 0, &code, &errorInfo);
    command->SetResult(ok, &errorInfo);
    const uint32_t bitRate = ok ? CanBitRateFromCode(code) : 0;
    command->SetReturnParameterData(0, &bitRate, sizeof(bitRate));
    return ok;
}

int CGatewayDriveToKora4::SetGatewaySetting(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                            uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const uint32_t bitRate = InputValue<uint32_t>(*command, 0);
    const uint16_t code = CanBitRateToCode(bitRate);
    int ok = 0;
    if (!IsProtocolStack(dcsManager, dcsHandle, kZeltoRs232) && !IsProtocolStack(dcsManager, dcsHandle, kZeltoSerialV2))
    {
        SetGatewayError(ErrorCode::kFunctionNotSupported, &errorInfo);
    }
    else if (CanBitRateFromCode(code) != bitRate)
    {
        // A rate without a code of its own would be written as another rate.
        SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
    }
    else
    {
        bool changed = false;
        uint8_t currentCode = 0;
        ok = ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, kCanBitRate, 0, &currentCode, &errorInfo);
        if (ok && currentCode != code)
        {
            ok = WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, kCanBitRate, 0,
                                  static_cast<uint8_t>(code), &errorInfo);
            changed = true;
        }
        if (ok)
        {
            uint32_t baudRate = 0;
            uint32_t timeout = 0;
            const uint16_t wanted = dcsManager->GetProtocolStackSettings(dcsHandle, &baudRate, &timeout, nullptr)
                                        ? DeviceInterfaceTimeout(timeout)
                                        : 0;
            uint16_t current = 0;
            ok = ReadInterfaceTimeout(dcsManager, dcsHandle, transactionHandle, &current);
            if (ok && current != wanted)
            {
                ok = AdaptInterfaceTimeout(dcsManager, dcsHandle, transactionHandle, &errorInfo);
                changed = true;
            }
        }
        if (ok && changed)
        {
            ok = StoreAllParameters(dcsManager, dcsHandle, transactionHandle, &errorInfo) &&
                 ResetDevice(command, dcsManager, dcsHandle, transactionHandle, false, true,
                             kGatewayResetMilliseconds, &errorInfo);
        }
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}
