// The drive configuration commands of CGatewayDriveToKora4 that take more than moving objects:
// the motor type with the axis configuration, the controller gains and the velocity unit (the
// limits and the motor data are rows of the dispatch table).
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "family_gateways/kora4/ControllerGainsKora4.h"
#include "family_gateways/kora4/Kora4Objects.h"

#include <cstdint>

namespace
{
using CiA402Object::kMotorType;
using Kora4Object::kAxisConfiguration;
using CiA402Object::kVelocityUnit;

constexpr uint16_t kMotorTypeDc = 1;
constexpr uint16_t kMotorTypeSinusoidal = 10;
constexpr uint16_t kMotorTypeTrapezoidal = 11;
// Slot 3 of 0x3000 sub 1 holds the Hall sensors of a brushless motor.
constexpr uint32_t kHallSensorSlotValue = 0x00100000;
constexpr uint32_t kHallSensorSlotMask = 0x00FF0000;

// The only velocity unit: revolutions (0xB4) per minute (0x47).
constexpr uint8_t kVelocityDimensionRpm = 0xA4;
constexpr uint32_t kVelocityUnitRpm = 0x00B44700;
constexpr uint32_t kVelocityUnitMask = 0x00FFFF00;

constexpr int kGainTypeUInt32 = 7;
constexpr int kGainTypeUInt16 = 6;

// The object of a controller's gain with its size: 4 bytes for a UInt32 gain, 2 for a UInt16
// one. Gains of another type are not written or read (false with what the lookup recorded, if
// anything).
bool FindGainObject(uint16_t controller, uint16_t gain, uint16_t* index, uint8_t* subIndex, uint8_t* size,
                    CErrorInfo* errorInfo)
{
    uint16_t gainSubIndex = 0;
    int type = 0;
    if (!CControllerGainsKora4::GetGainObject(controller, gain, index, &gainSubIndex, &type, errorInfo))
    {
        return false;
    }
    *subIndex = static_cast<uint8_t>(gainSubIndex);
    *size = type == kGainTypeUInt32 ? 4 : type == kGainTypeUInt16 ? 2 : 0;
    return *size != 0;
}

// The low byte of the axis configuration 0x3000 sub 3 per motor type; false for another type.
bool AxisConfigurationOfMotorType(uint16_t motorType, uint32_t* axisConfiguration)
{
    switch (motorType)
    {
    case kMotorTypeDc:
        *axisConfiguration = 0x00;
        return true;
    case kMotorTypeSinusoidal:
        *axisConfiguration = 0x31;
        return true;
    case kMotorTypeTrapezoidal:
        *axisConfiguration = 0x30;
        return true;
    default:
        return false;
    }
}
}

int CGatewayDriveToKora4::SetMotorType(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                       uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto motorType = InputValue<uint16_t>(*command, 0);
    // The type is checked before anything is written, and a motor type the drive refused ends
    // the command: the axis configuration is only adapted to a type the drive holds.
    uint32_t axisConfiguration = 0;
    int ok = AxisConfigurationOfMotorType(motorType, &axisConfiguration) ? 1 : 0;
    if (!ok)
    {
        SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
    }
    if (ok)
    {
        ok = WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kMotorType, 0, motorType, &errorInfo);
    }
    if (ok)
    {
        if (motorType != kMotorTypeDc)
        {
            // Brushless motors have their Hall sensors in slot 3; the outcome of this change
            // does not decide the command.
            ModifyObjectBitsUInt32(dcsManager, dcsHandle, transactionHandle, kAxisConfiguration, 1,
                                   kHallSensorSlotValue, kHallSensorSlotMask, &errorInfo);
        }
        ok = ModifyObjectBitsUInt32(dcsManager, dcsHandle, transactionHandle, kAxisConfiguration, 3,
                                    axisConfiguration, 0x000000FF, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::SetControllerGain(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                            uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint16_t index = 0;
    uint8_t subIndex = 0;
    uint8_t size = 0;
    const int ok = FindGainObject(InputValue<uint16_t>(*command, 0), InputValue<uint16_t>(*command, 1), &index,
                                  &subIndex, &size, &errorInfo) &&
                   WriteObjectValue(dcsManager, dcsHandle, transactionHandle, index, subIndex, size,
                                    static_cast<uint32_t>(InputValue<uint64_t>(*command, 2)), &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::GetControllerGain(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                            uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint16_t index = 0;
    uint8_t subIndex = 0;
    uint8_t size = 0;
    uint32_t read = 0;
    const int ok = FindGainObject(InputValue<uint16_t>(*command, 0), InputValue<uint16_t>(*command, 1), &index,
                                  &subIndex, &size, &errorInfo) &&
                   ReadObjectValue(dcsManager, dcsHandle, transactionHandle, index, subIndex, size, &read,
                                   &errorInfo);
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, static_cast<uint64_t>(read));
    return ok;
}

int CGatewayDriveToKora4::SetVelocityUnits(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto dimension = InputValue<uint8_t>(*command, 0);
    const auto notation = InputValue<uint8_t>(*command, 1);
    int ok = 0;
    if (dimension != kVelocityDimensionRpm)
    {
        SetGatewayError(ErrorCode::kConfigurationNotSupported, &errorInfo);
    }
    else
    {
        ok = WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, kVelocityUnit, 0,
                               (static_cast<uint32_t>(notation) << 24) | kVelocityUnitRpm, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::GetVelocityUnits(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint32_t unit = 0;
    int ok = ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, kVelocityUnit, 0, &unit, &errorInfo);
    const auto notation = static_cast<uint8_t>(unit >> 24);
    uint8_t dimension = 0;
    if (ok && (unit & kVelocityUnitMask) == kVelocityUnitRpm)
    {
        dimension = kVelocityDimensionRpm;
    }
    else
    {
        ok = 0;
        SetGatewayError(ErrorCode::kConfigurationNotSupported, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &dimension, sizeof(dimension));
    command->SetReturnParameterData(1, &notation, sizeof(notation));
    return ok;
}
