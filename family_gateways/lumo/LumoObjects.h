// The object lists and rows that both Lumo command tables share, and the helpers that make table rows.
#pragma once

#include "core/command/KmxCommandIds.h"
#include "core/od/CiA402Objects.h"
#include "family_gateways/DriveTableRows.h"
#include "family_gateways/lumo/GatewayKMXtoLumo.h"

#include <cstdint>
#include <iterator>
#include <span>

namespace LumoObjects
{
using Object = CGatewayKMXtoLumo::SObject;
using Row = CGatewayKMXtoLumo::SRow;

constexpr Row Reads(uint32_t commandId, std::span<const Object> objects)
{
    return {commandId, nullptr, CGatewayKMXtoLumo::EDirection::Read, objects};
}
constexpr Row Writes(uint32_t commandId, std::span<const Object> objects)
{
    return {commandId, nullptr, CGatewayKMXtoLumo::EDirection::Write, objects};
}
constexpr Object Constant(uint16_t index, uint8_t subIndex, uint8_t size, uint32_t value)
{
    return {index, subIndex, size, -1, true, value};
}
// Whether a table's ids ascend without repeats.
template <class TRow = Row>
constexpr bool IsStrictlyAscending(std::span<const TRow> rows)
{
    return TDriveTableRows<TRow>::IsStrictlyAscending(rows);
}

// The versions come as hardware, software, application number and application version.
inline constexpr Object kVersion[] = {{0x5003, 2, 2}, {0x5003, 1, 2}, {0x5003, 3, 2}, {0x5003, 4, 2}};
inline constexpr Object kDeviceType[] = {{0x1000, 0, 4}};
inline constexpr Object kNbOfDeviceErrors[] = {{0x1003, 0, 1}};
inline constexpr Object kFaultReset[] = {Constant(CiA402Object::kControlword, 0, 2, 0x0080)};

// The ids the drive and the PLC table serve alike; each table joins them with its own rows.
inline constexpr Row kSharedRows[] = {
    // Set 0x1 CanOpen
    {KmxCommandId::CanOpen::kGetObject, &CGatewayKMXtoLumo::GetObject},
    {KmxCommandId::CanOpen::kSetObject, &CGatewayKMXtoLumo::SetObject},
    {KmxCommandId::CanOpen::kRestore, &CGatewayKMXtoLumo::Restore},
    {KmxCommandId::CanOpen::kStore, &CGatewayKMXtoLumo::Store},
    {KmxCommandId::CanOpen::kRequestCANFrame, &CGatewayKMXtoLumo::RequestCanFrame},
    {KmxCommandId::CanOpen::kSendCANFrame, &CGatewayKMXtoLumo::SendCanFrame},
    {KmxCommandId::CanOpen::kReadCANFrame, &CGatewayKMXtoLumo::ReadCanFrame},
    {KmxCommandId::CanOpen::kSendNMTService, &CGatewayKMXtoLumo::SendNMTService},
    {KmxCommandId::CanOpen::kSendLSSFrame, &CGatewayKMXtoLumo::SendLSSFrame},
    {KmxCommandId::CanOpen::kReadLSSFrame, &CGatewayKMXtoLumo::ReadLssFrame},
    // Set 0x4 Device
    Reads(KmxCommandId::Device::kGetVersion, kVersion),
    Reads(KmxCommandId::Device::kGetDeviceType, kDeviceType),
    // Set 0x5 ErrorHandling
    {KmxCommandId::ErrorHandling::kResetDevice, &CGatewayKMXtoLumo::ResetDeviceHandler},
    {KmxCommandId::ErrorHandling::kWaitForReboot, &CGatewayKMXtoLumo::WaitForRebootHandler},
    Reads(KmxCommandId::ErrorHandling::kGetNbOfDeviceErrors, kNbOfDeviceErrors),
    // Set 0xB Parameter
    {KmxCommandId::Parameter::kStore, &CGatewayKMXtoLumo::Store},
    {KmxCommandId::Parameter::kRestore, &CGatewayKMXtoLumo::Restore},
    // Set 0xE StateMachine
    Writes(KmxCommandId::StateMachine::kClearFault, kFaultReset),
    {KmxCommandId::StateMachine::kSetDisableState, &CGatewayKMXtoLumo::SetDisableStateHandler},
    {KmxCommandId::StateMachine::kSetEnableState, &CGatewayKMXtoLumo::SetEnableStateHandler},
};
}
