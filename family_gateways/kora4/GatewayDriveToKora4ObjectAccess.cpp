// The object access of the Kora4 drive gateway: GetObject and SetObject of any length, store and
// restore of the parameters, raw CAN frames, NMT and LSS, the Device set, the vendor id and the
// interface time-out of a CAN gateway device.
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "device/DeviceCommandSetManager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace
{
constexpr uint32_t kLssFrameSize = 8;
constexpr uint32_t kRestoreResetMilliseconds = 2000;
constexpr uint32_t kVendorIdSiiWord = 8;
// The first buffer of an object read, and the factor it grows by while the device fills it.
constexpr uint32_t kFirstReadCapacity = 64 * 1024;
constexpr uint32_t kReadGrowth = 8;

// A zero-filled buffer of the size a host or device asked for; false when it cannot be had.
bool AllocateBuffer(std::vector<uint8_t>& buffer, uint32_t size)
{
    try
    {
        buffer.assign(size, 0);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    catch (const std::length_error&)
    {
        return false;
    }
}

uint32_t GetLayerByte(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, const char* name)
{
    uint8_t value = 0;
    if (dcsManager == nullptr || !dcsManager->GetLayerParameter(Layer::Device, dcsHandle, name, &value, 1, nullptr))
    {
        return 0;
    }
    return value;
}
}

int CGatewayDriveToKora4::GetObject(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                    uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto index = InputValue<uint16_t>(*command, 0);
    const auto subIndex = InputValue<uint8_t>(*command, 1);
    const uint32_t length = InputValue<uint32_t>(*command, 2);
    std::vector<uint8_t> buffer;
    uint32_t bytesRead = 0;
    int ok = 0;
    // The host's count is only an upper bound: the buffer starts small and grows only while the
    // device fills it, so a count of 4 GiB for a 4-byte object allocates no more than a step.
    uint32_t capacity = std::min(length, kFirstReadCapacity);
    for (;;)
    {
        if (!AllocateBuffer(buffer, capacity))
        {
            SetGatewayError(ErrorCode::kInternal, &errorInfo);
            ok = 0;
            break;
        }
        errorInfo = CErrorInfo();
        ok = ReadObject(dcsManager, dcsHandle, transactionHandle, index, subIndex, buffer.data(), capacity,
                        &bytesRead, &errorInfo);
        if (!ok || bytesRead < capacity || capacity == length)
        {
            break;
        }
        // Full: the object may hold more; it is read again into a larger buffer.
        capacity = capacity > length / kReadGrowth ? length : capacity * kReadGrowth;
    }
    command->SetResult(ok, &errorInfo);
    // The buffer read into: as many bytes as asked for when that fits the first step, zeros beyond
    // what arrived; the export fills the rest of a larger count with zeros.
    command->SetReturnParameterData(0, buffer.data(), static_cast<uint32_t>(buffer.size()));
    command->SetReturnParameterData(1, &bytesRead, sizeof(bytesRead));
    return ok;
}

int CGatewayDriveToKora4::SetObject(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                    uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto index = InputValue<uint16_t>(*command, 0);
    const auto subIndex = InputValue<uint8_t>(*command, 1);
    const uint32_t length = InputValue<uint32_t>(*command, 3);
    std::vector<uint8_t> data;
    uint32_t bytesWritten = 0;
    int ok = 0;
    if (AllocateBuffer(data, length))
    {
        command->GetParameterData(2, data.data(), length);
        ok = WriteObjectAnySize(dcsManager, dcsHandle, transactionHandle, index, subIndex, data.data(), length,
                                &bytesWritten, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &bytesWritten, sizeof(bytesWritten));
    return ok;
}

int CGatewayDriveToKora4::Store(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const int ok = StoreAllParameters(dcsManager, dcsHandle, transactionHandle, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::RestoreAndReset(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle, bool factory)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const int ok = RestoreDefaultParameters(dcsManager, dcsHandle, transactionHandle, factory, &errorInfo) &&
                   ResetDevice(command, dcsManager, dcsHandle, transactionHandle, false, true,
                               kRestoreResetMilliseconds, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::Restore(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                  uintptr_t transactionHandle)
{
    return RestoreAndReset(command, dcsManager, dcsHandle, transactionHandle, false);
}

int CGatewayDriveToKora4::RestoreFactory(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return RestoreAndReset(command, dcsManager, dcsHandle, transactionHandle, true);
}

int CGatewayDriveToKora4::TransferCanFrame(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle, ECanFrame kind)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto cobId = InputValue<uint16_t>(*command, 0);
    const auto length = InputValue<uint16_t>(*command, 1);
    std::vector<uint8_t> data;
    int ok = 0;
    if (!AllocateBuffer(data, length))
    {
        SetGatewayError(ErrorCode::kInternal, &errorInfo);
    }
    else if (RequireManager(dcsManager, &errorInfo))
    {
        switch (kind)
        {
        case ECanFrame::Request:
            ok = DcsRequestCanFrame(dcsManager, dcsHandle, transactionHandle, cobId, length, data.data(), &errorInfo);
            break;
        case ECanFrame::Send:
            command->GetParameterData(2, data.data(), length);
            ok = DcsSendCanFrame(dcsManager, dcsHandle, transactionHandle, cobId, length, data.data(), &errorInfo);
            break;
        case ECanFrame::Read:
            ok = DcsReadCanFrame(dcsManager, dcsHandle, transactionHandle, cobId, length, data.data(),
                                 InputValue<uint32_t>(*command, 2), &errorInfo);
            break;
        }
    }
    command->SetResult(ok, &errorInfo);
    if (kind != ECanFrame::Send)
    {
        command->SetReturnParameterData(0, data.data(), static_cast<uint32_t>(data.size()));
    }
    return ok;
}

int CGatewayDriveToKora4::RequestCANFrame(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return TransferCanFrame(command, dcsManager, dcsHandle, transactionHandle, ECanFrame::Request);
}

int CGatewayDriveToKora4::SendCANFrame(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                       uintptr_t transactionHandle)
{
    return TransferCanFrame(command, dcsManager, dcsHandle, transactionHandle, ECanFrame::Send);
}

int CGatewayDriveToKora4::ReadCANFrame(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                       uintptr_t transactionHandle)
{
    return TransferCanFrame(command, dcsManager, dcsHandle, transactionHandle, ECanFrame::Read);
}

int CGatewayDriveToKora4::SendNMTService(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto nodeId = InputValue<uint16_t>(*command, 0);
    const auto commandSpecifier = InputValue<uint16_t>(*command, 1);
    const int ok = RequireManager(dcsManager, &errorInfo) &&
                   DcsSendNmtService(dcsManager, dcsHandle, transactionHandle, nodeId, commandSpecifier, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::SendLSSFrame(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                       uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t frame[kLssFrameSize] = {};
    const uint32_t length = std::min(kLssFrameSize, command->GetParameterLength(0));
    if (length != 0)
    {
        command->GetParameterData(0, frame, length);
    }
    const int ok = RequireManager(dcsManager, &errorInfo) &&
                   DcsSendLssFrame(dcsManager, dcsHandle, transactionHandle, frame, length, &errorInfo);
    command->SetResult(ok, &errorInfo);
    const uint32_t errorCode = ok ? 0 : errorInfo.GetErrorCode();
    command->SetReturnParameterData(0, &errorCode, sizeof(errorCode));
    return ok;
}

int CGatewayDriveToKora4::ReadLSSFrame(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                       uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto timeout = InputValue<uint16_t>(*command, 0);
    uint8_t frame[kLssFrameSize] = {};
    int ok = RequireManager(dcsManager, &errorInfo) &&
             DcsReadLssFrame(dcsManager, dcsHandle, transactionHandle, timeout, frame, &errorInfo);
    if (!ok)
    {
        std::memset(frame, 0, sizeof(frame));
    }
    command->SetResult(ok, &errorInfo);
    const uint32_t errorCode = ok ? 0 : errorInfo.GetErrorCode();
    command->SetReturnParameterData(0, &errorCode, sizeof(errorCode));
    command->SetReturnParameterData(1, frame, sizeof(frame));
    return ok;
}

int CGatewayDriveToKora4::GetVersion(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                     uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint32_t hardwareWord = 0;
    uint32_t softwareWord = 0;
    const int ok =
        ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, CanOpenObject::kIdentity, 2, &hardwareWord, &errorInfo) &&
        ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, CanOpenObject::kIdentity, 3, &softwareWord, &errorInfo);
    command->SetResult(ok, &errorInfo);
    const uint16_t versions[4] = {
        static_cast<uint16_t>(hardwareWord >> 16),
        static_cast<uint16_t>(softwareWord >> 16),
        static_cast<uint16_t>(hardwareWord & 0xFFFF),
        static_cast<uint16_t>(softwareWord & 0xFFFF),
    };
    for (int index = 0; index < 4; ++index)
    {
        command->SetReturnParameterData(index, &versions[index], sizeof(uint16_t));
    }
    return ok;
}

int CGatewayDriveToKora4::ReadVendorId(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                       uintptr_t transactionHandle)
{
    return ReadIdentityValue(command, dcsManager, dcsHandle, transactionHandle, 1, kVendorIdSiiWord);
}

bool CGatewayDriveToKora4::IsReachedThroughGateway(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle) const
{
    const uint32_t gatewayNodeId = GetLayerByte(dcsManager, dcsHandle, "GatewayNodeId");
    const uint32_t nodeId = GetLayerByte(dcsManager, dcsHandle, "NodeId");
    return gatewayNodeId != 0 && nodeId != 0 && gatewayNodeId != nodeId;
}

bool CGatewayDriveToKora4::SwitchNodeIdToGateway(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                 uint8_t& savedNodeId) const
{
    if (dcsManager == nullptr)
    {
        return false;
    }
    const auto gatewayNodeId = static_cast<uint8_t>(GetLayerByte(dcsManager, dcsHandle, "GatewayNodeId"));
    savedNodeId = static_cast<uint8_t>(GetLayerByte(dcsManager, dcsHandle, "NodeId"));
    return dcsManager->SetLayerParameter(Layer::Device, dcsHandle, "NodeId", &gatewayNodeId, 1, nullptr);
}

bool CGatewayDriveToKora4::RestoreNodeId(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                         uint8_t savedNodeId) const
{
    return dcsManager != nullptr &&
           dcsManager->SetLayerParameter(Layer::Device, dcsHandle, "NodeId", &savedNodeId, 1, nullptr);
}

int CGatewayDriveToKora4::WriteIfDifferent(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           uintptr_t transactionHandle, uint32_t value)
{
    if (!IsReachedThroughGateway(dcsManager, dcsHandle))
    {
        return 1;
    }
    uint8_t savedNodeId = 0;
    if (!SwitchNodeIdToGateway(dcsManager, dcsHandle, savedNodeId))
    {
        return 0;
    }
    // The object holds 16 bits; a longer time-out is given as the longest it can hold rather
    // than cut to its low bits.
    const auto timeout = static_cast<uint16_t>(std::min<uint32_t>(value, 0xFFFF));
    uint16_t current = 0;
    int ok = ReadInterfaceTimeout(dcsManager, dcsHandle, transactionHandle, &current);
    if (ok)
    {
        m_lastComparedValue = current;
        if (current != timeout)
        {
            ok = WriteInterfaceTimeout(dcsManager, dcsHandle, transactionHandle, timeout);
        }
    }
    RestoreNodeId(dcsManager, dcsHandle, savedNodeId);
    return ok;
}
