// The drive configuration commands of CGatewayDriveToKora4: limits, motor type and motor data,
// controller gains and the velocity unit, and the table-driven transfers between a command's
// parameters and device objects that several handler groups share.
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/CommandRoot.h"
#include "family_gateways/kora4/ControllerGainsKora4.h"

#include <array>
#include <cstdint>
#include <vector>

namespace
{
using Transfer = CGatewayDriveToKora4::SObjectTransfer;

constexpr uint32_t kErrorBadParameter = 0x1000000C;
constexpr uint32_t kErrorConfigurationNotSupported = 0x51000009;
constexpr uint32_t kErrorObjectDoesNotExist = 0x06020000;

constexpr uint16_t kMotorData = 0x3001;
constexpr uint16_t kMotorType = 0x6402;
constexpr uint16_t kAxisConfiguration = 0x3000;
constexpr uint16_t kVelocityUnit = 0x60A9;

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

// The three limits.
constexpr std::array kMaxFollowingError = {Transfer{0x6065, 0, 4, 4}};
constexpr std::array kMaxProfileVelocity = {Transfer{0x607F, 0, 4, 4}};
constexpr std::array kMaxAcceleration = {Transfer{0x60C5, 0, 4, 4}};

// Motor data: nominal current, output current limit, thermal time constant and, for brushless
// motors, the pole pairs. The short forms carry the currents in 16 bits, the Ex forms in 32.
constexpr std::array kDcMotor = {Transfer{kMotorData, 1, 4, 2}, Transfer{kMotorData, 2, 4, 2},
                                 Transfer{kMotorData, 4, 2, 2}};
constexpr std::array kDcMotorEx = {Transfer{kMotorData, 1, 4, 4}, Transfer{kMotorData, 2, 4, 4},
                                   Transfer{kMotorData, 4, 2, 2}};
constexpr std::array kEcMotor = {Transfer{kMotorData, 1, 4, 2}, Transfer{kMotorData, 2, 4, 2},
                                 Transfer{kMotorData, 4, 2, 2}, Transfer{kMotorData, 3, 1, 1}};
constexpr std::array kEcMotorEx = {Transfer{kMotorData, 1, 4, 4}, Transfer{kMotorData, 2, 4, 4},
                                   Transfer{kMotorData, 4, 2, 2}, Transfer{kMotorData, 3, 1, 1}};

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

int CGatewayDriveToKora4::WriteObjectsFromInputs(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                 uint32_t dcsHandle, uintptr_t transactionHandle,
                                                 std::span<const SObjectTransfer> rows, bool resetStatus)
{
    if (command == nullptr)
    {
        return 0;
    }
    if (resetStatus)
    {
        command->ResetStatus();
    }
    CErrorInfo errorInfo;
    int ok = 1;
    for (size_t position = 0; ok && position < rows.size(); ++position)
    {
        const SObjectTransfer& row = rows[position];
        uint32_t value = row.value;
        if (row.parameterSize != 0)
        {
            value = 0;
            command->GetParameterData(static_cast<int>(position), &value, row.parameterSize);
        }
        ok = WriteObjectValue(dcsManager, dcsHandle, transactionHandle, row.index, row.subIndex, row.objectSize,
                              value, &errorInfo);
        if (!ok && row.optional && errorInfo.GetErrorCode() == kErrorObjectDoesNotExist)
        {
            errorInfo = CErrorInfo();
            ok = 1;
        }
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::ReadObjectsToReturns(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                               uint32_t dcsHandle, uintptr_t transactionHandle,
                                               std::span<const SObjectTransfer> rows, bool resetStatus)
{
    if (command == nullptr)
    {
        return 0;
    }
    if (resetStatus)
    {
        command->ResetStatus();
    }
    CErrorInfo errorInfo;
    std::vector<uint32_t> values(rows.size(), 0);
    int ok = 1;
    for (size_t position = 0; ok && position < rows.size(); ++position)
    {
        const SObjectTransfer& row = rows[position];
        ok = ReadObjectValue(dcsManager, dcsHandle, transactionHandle, row.index, row.subIndex, row.objectSize,
                             &values[position], &errorInfo);
        if (!ok && row.optional && errorInfo.GetErrorCode() == kErrorObjectDoesNotExist)
        {
            errorInfo = CErrorInfo();
            values[position] = 0;
            ok = 1;
        }
    }
    command->SetResult(ok, &errorInfo);
    for (size_t position = 0; position < rows.size(); ++position)
    {
        command->SetReturnParameterData(static_cast<int>(position), &values[position], rows[position].parameterSize);
    }
    return ok;
}

int CGatewayDriveToKora4::SetMaxFollowingError(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                               uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return WriteObjectsFromInputs(command, dcsManager, dcsHandle, transactionHandle, kMaxFollowingError, false);
}

int CGatewayDriveToKora4::SetMaxProfileVelocity(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return WriteObjectsFromInputs(command, dcsManager, dcsHandle, transactionHandle, kMaxProfileVelocity, false);
}

int CGatewayDriveToKora4::SetMaxAcceleration(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                             uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return WriteObjectsFromInputs(command, dcsManager, dcsHandle, transactionHandle, kMaxAcceleration, false);
}

int CGatewayDriveToKora4::SetDcMotorParameter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                              uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return WriteObjectsFromInputs(command, dcsManager, dcsHandle, transactionHandle, kDcMotor, false);
}

int CGatewayDriveToKora4::GetDcMotorParameter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                              uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return ReadObjectsToReturns(command, dcsManager, dcsHandle, transactionHandle, kDcMotor, false);
}

int CGatewayDriveToKora4::SetDcMotorParameterEx(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return WriteObjectsFromInputs(command, dcsManager, dcsHandle, transactionHandle, kDcMotorEx, false);
}

int CGatewayDriveToKora4::GetDcMotorParameterEx(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return ReadObjectsToReturns(command, dcsManager, dcsHandle, transactionHandle, kDcMotorEx, false);
}

int CGatewayDriveToKora4::SetEcMotorParameter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                              uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return WriteObjectsFromInputs(command, dcsManager, dcsHandle, transactionHandle, kEcMotor, false);
}

int CGatewayDriveToKora4::GetEcMotorParameter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                              uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return ReadObjectsToReturns(command, dcsManager, dcsHandle, transactionHandle, kEcMotor, false);
}

int CGatewayDriveToKora4::SetEcMotorParameterEx(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return WriteObjectsFromInputs(command, dcsManager, dcsHandle, transactionHandle, kEcMotorEx, false);
}

int CGatewayDriveToKora4::GetEcMotorParameterEx(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return ReadObjectsToReturns(command, dcsManager, dcsHandle, transactionHandle, kEcMotorEx, false);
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
        SetGatewayError(kErrorBadParameter, &errorInfo);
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
    const auto controller = InputValue<uint16_t>(*command, 0);
    const auto gain = InputValue<uint16_t>(*command, 1);
    const auto value = InputValue<uint64_t>(*command, 2);
    uint16_t index = 0;
    uint16_t subIndex = 0;
    int type = 0;
    int ok = 0;
    if (CControllerGainsKora4::GetGainObject(controller, gain, &index, &subIndex, &type, &errorInfo))
    {
        if (type == kGainTypeUInt32)
        {
            ok = WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, index, static_cast<uint8_t>(subIndex),
                                   static_cast<uint32_t>(value), &errorInfo);
        }
        else if (type == kGainTypeUInt16)
        {
            ok = WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, index, static_cast<uint8_t>(subIndex),
                                   static_cast<uint16_t>(value), &errorInfo);
        }
    }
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
    const auto controller = InputValue<uint16_t>(*command, 0);
    const auto gain = InputValue<uint16_t>(*command, 1);
    uint16_t index = 0;
    uint16_t subIndex = 0;
    int type = 0;
    uint32_t read = 0;
    int ok = 0;
    if (CControllerGainsKora4::GetGainObject(controller, gain, &index, &subIndex, &type, &errorInfo) &&
        (type == kGainTypeUInt32 || type == kGainTypeUInt16))
    {
        ok = ReadObjectValue(dcsManager, dcsHandle, transactionHandle, index, static_cast<uint8_t>(subIndex),
                             type == kGainTypeUInt32 ? 4 : 2, &read, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    const uint64_t value = read;
    command->SetReturnParameterData(0, &value, sizeof(value));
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
        SetGatewayError(kErrorConfigurationNotSupported, &errorInfo);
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
        SetGatewayError(kErrorConfigurationNotSupported, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &dimension, sizeof(dimension));
    command->SetReturnParameterData(1, &notation, sizeof(notation));
    return ok;
}
