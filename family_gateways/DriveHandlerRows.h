// TDriveHandlerRows: the rows that the drive tables of the Kora3 and Torv families give to a
// handler of their own family under the same name (THandlers, whose handlers fit TRow's handler
// and take a THandlers::G): object access and parameters, the position sensor words, reset and
// errors, the configuration of inputs and outputs and the position marker, the release of an
// analog set-point, the device name and disabling. The activation of an analog set-point runs on
// the family's analog input function object; the move to a position and the rest of the state
// machine go to the CiA 402 handlers both families share. Table joins them with a family's other
// rows.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "family_gateways/DcsRoute.h"
#include "family_gateways/DriveStateMachine.h"
#include "family_gateways/DriveTableBlocks.h"
#include "family_gateways/DriveTableRows.h"

#include <cstddef>
#include <cstdint>

template <class TRow, class THandlers>
struct TDriveHandlerRows
{
    using SM = TDriveStateMachine<typename THandlers::G, THandlers>;

    // The activation of analog set-point function TFunction into set-point object TSetpoint (with
    // an offset of TOffsetSize bytes) through the family's analog input function object
    // (THandlers::kAnalogInputFunction).
    template <uint16_t TFunction, uint16_t TSetpoint, uint32_t TOffsetSize>
    static int ActivateAnalog(typename THandlers::G& gateway, CCommandRoot& command, const SDcsRoute& route)
    {
        return THandlers::ActivateAnalogSetpoint(gateway, command, route, THandlers::kAnalogInputFunction, TFunction,
                                                 TSetpoint, TOffsetSize);
    }
    // The current, velocity and position set-points: their function codes and objects.
    static constexpr uint16_t kCurrentFunction = 0;
    static constexpr uint16_t kVelocityFunction = 1;
    static constexpr uint16_t kPositionFunction = 2;
    static constexpr uint16_t kCurrentSetpoint = 0x2301;
    static constexpr uint16_t kVelocitySetpoint = 0x2302;
    static constexpr uint16_t kPositionSetpoint = 0x2303;
    static constexpr TRow kRows[] = {
        {KmxCommandId::CanOpen::kGetObject, &THandlers::GetObject},
        {KmxCommandId::CanOpen::kSetObject, &THandlers::SetObject},
        {KmxCommandId::CanOpen::kRestore, &THandlers::Restore},
        {KmxCommandId::CanOpen::kStore, &THandlers::Store},
        {KmxCommandId::CanOpen::kRestoreFactory, &THandlers::RestoreFactory},
        {KmxCommandId::Configuration::kSetIncEncoderParameter, &THandlers::SetIncEncoderParameter},
        {KmxCommandId::Configuration::kSetHallSensorParameter, &THandlers::SetHallSensorParameter},
        {KmxCommandId::Configuration::kSetSsiAbsEncoderParameter, &THandlers::SetSsiAbsEncoderParameter},
        {KmxCommandId::Configuration::kGetSsiAbsEncoderParameter, &THandlers::GetSsiAbsEncoderParameter},
        {KmxCommandId::ErrorHandling::kResetDevice, &THandlers::ResetDevice},
        {KmxCommandId::ErrorHandling::kWaitForReboot, &THandlers::WaitForReboot},
        {KmxCommandId::ErrorHandling::kGetDeviceErrorCode, &THandlers::GetDeviceErrorCode},
        {KmxCommandId::ErrorHandling::kGotoSafeState, &THandlers::SetDisableState},
        {KmxCommandId::InputsOutputs::kDigitalInputConfiguration, &THandlers::DigitalInputConfiguration},
        {KmxCommandId::InputsOutputs::kDigitalOutputConfiguration, &THandlers::DigitalOutputConfiguration},
        {KmxCommandId::InputsOutputs::kGetAnalogInput, &THandlers::GetAnalogInput},
        {KmxCommandId::InputsOutputs::kActivatePositionMarker, &THandlers::ActivatePositionMarker},
        {KmxCommandId::InputsOutputs::kDeactivatePositionMarker, &THandlers::DeactivatePositionMarker},
        {KmxCommandId::InputsOutputs::kReadPositionMarkerCapturedPosition,
         &THandlers::ReadPositionMarkerCapturedPosition},
        {KmxCommandId::OperationMode::kActivateAnalogCurrentSetpoint,
         &ActivateAnalog<kCurrentFunction, kCurrentSetpoint, 2>},
        {KmxCommandId::OperationMode::kDeactivateAnalogCurrentSetpoint, &THandlers::DeactivateAnalogSetpoint},
        {KmxCommandId::OperationMode::kActivateAnalogVelocitySetpoint,
         &ActivateAnalog<kVelocityFunction, kVelocitySetpoint, 4>},
        {KmxCommandId::OperationMode::kDeactivateAnalogVelocitySetpoint, &THandlers::DeactivateAnalogSetpoint},
        {KmxCommandId::OperationMode::kActivateAnalogPositionSetpoint,
         &ActivateAnalog<kPositionFunction, kPositionSetpoint, 4>},
        {KmxCommandId::OperationMode::kDeactivateAnalogPositionSetpoint, &THandlers::DeactivateAnalogSetpoint},
        {KmxCommandId::OperationMode::kMoveToPosition, &SM::MoveToPosition},
        {KmxCommandId::Scanning::kReadDeviceName, &THandlers::ReadDeviceName},
        {KmxCommandId::StateMachine::kGetFaultState, &SM::GetFaultState},
        {KmxCommandId::StateMachine::kGetDisableState, &SM::GetDisableState},
        {KmxCommandId::StateMachine::kSetDisableState, &THandlers::SetDisableState},
        {KmxCommandId::StateMachine::kGetEnableState, &SM::GetEnableState},
        {KmxCommandId::StateMachine::kSetEnableState, &SM::SetEnableState},
        {KmxCommandId::StateMachine::kGetQuickStopState, &SM::GetQuickStopState},
        {KmxCommandId::StateMachine::kSetQuickStopState, &SM::SetQuickStopState},
    };

    // The drive table of a family: its own rows, these rows and the blocks of the shared drive
    // rows that both families serve, in ascending id order.
    template <size_t TOwnRows>
    static constexpr auto Table(const TRow (&ownRows)[TOwnRows])
    {
        using B = TDriveTableBlocks<TRow>;
        return TDriveTableRows<TRow>::Join(ownRows, kRows, B::kConfiguration, B::kDevice, B::kDigitalInputsOutputs,
                                           B::kPositionMarker, B::kMotion, B::kOperationMode, B::kSetPoints,
                                           B::kHoming, B::kProfiles, B::kWindows);
    }
};
