// TKoraDriveRows: the rows of the Kora and Kora2 drive tables for the drive gateway D of either
// family: the row makers and the rows both tables hold alike (the same id with the handler of the
// same name, or with the same objects of KoraDriveObjects.h). Each family joins its own rows to
// kShared.
#pragma once

#include "core/command/KmxCommandIds.h"
#include "family_gateways/kora2/Kora2CommandTable.h"
#include "family_gateways/kora2/KoraDriveObjects.h"

#include <cstdint>
#include <span>

namespace KoraDriveRows
{
using namespace KmxCommandId;
using namespace KoraDriveObjects;

// The gateway command that has no name in the KMX catalogue: the CAN bit rate of a serial gateway.
inline constexpr uint32_t kUnnamedGatewaySetting = 0xF0001;

// D must have each member named in kShared, itself or through a base, callable with a
// CCommandRoot& and a const SKora2Call&. As a template, the table is built only for a D that uses
// it, so a missing handler stops the build at that use. This also lets kShared call Objects and
// Handler in its own constant initializer, which a plain class could not do inside its body.
// FindKora2Row searches by halves, so a new row belongs at the place of its id: a misplaced one
// can make the search return null for an id that is in the table.
template <class D>
struct TKoraDriveRows
{
    using Row = SKora2Row<D>;

    // Makes a row that is served by moving objects instead of by a handler. The first written
    // object takes input firstInput and the later ones go on from there:
    // kSetPositionMarkerParameter passes 1, so 0x2074 sub-index 2 gets input 1, sub-index 3 gets
    // input 2, and input 0 goes to no object. With the default 0, kSetPositionProfile sends inputs
    // 0, 1 and 2 to 0x6081, 0x6083 and 0x6084. The span keeps only a pointer and a length, so the
    // list needs static storage, as those in KoraDriveObjects have; a local array would leave the
    // row pointing at dead memory.
    static constexpr Row Objects(uint32_t commandId, std::span<const SKora2Object> objects, uint8_t firstInput = 0)
    {
        // The braces fill SKora2Row by position: id, handler, objects, prelude, first input. If
        // its fields change order, this line and the one in Handler must change with them. The
        // null handler is what marks the row as an object row. The prelude is fixed because
        // reaching an object takes both a node id and the DCS manager. Without a manager the
        // command ends with 0x10000001 before the row runs, so a list of several writes, such as
        // the three of kPositionProfileWrites, is not begun at all.
        return {commandId, nullptr, objects, EKora2Prelude::NodeAndManager, firstInput};
    }
    // Takes the member as a template argument, so the row can store a plain function pointer and
    // carry no state. Several ids may share one method: Store serves the CanOpen, Parameter and
    // Scanning sets. The prelude tells the method what it may rely on. With the default, node id
    // and manager are both resolved. With Node, as for SetControllerGain, the method has to check
    // the manager itself. With None, as for SendCANFrame or SetGatewaySetting, nothing is resolved
    // beforehand, so the method must not count on the call for a node id or a route.
    template <auto Method>
    static constexpr Row Handler(uint32_t commandId, EKora2Prelude prelude = EKora2Prelude::NodeAndManager)
    {
        // The object list stays empty and firstInput keeps its default 0, so the method itself
        // deals with the inputs and returns of the command. Naming Kora2Handler with Method makes
        // the compiler check the member: it must accept the command and the call, and its result
        // must convert to int. Because Method is declared auto, an overloaded member cannot be
        // given as a bare &D::Name, since nothing tells the compiler which overload is meant. If
        // the member is virtual, the call still reaches the override of the actual gateway object.
        return {commandId, &Kora2Handler<D, Method>, {}, prelude};
    }

    // The shared rows in ascending id order, one block per command set.
    static constexpr Row kShared[] = {
        // Set 0x1 CanOpen
        Handler<&D::GetObject>(CanOpen::kGetObject),
        Handler<&D::SetObject>(CanOpen::kSetObject),
        Handler<&D::Restore>(CanOpen::kRestore),
        Handler<&D::Store>(CanOpen::kStore),
        Handler<&D::RequestCANFrame>(CanOpen::kRequestCANFrame, EKora2Prelude::None),
        Handler<&D::SendCANFrame>(CanOpen::kSendCANFrame, EKora2Prelude::None),
        Handler<&D::ReadCANFrame>(CanOpen::kReadCANFrame, EKora2Prelude::None),
        Handler<&D::SendNMTService>(CanOpen::kSendNMTService, EKora2Prelude::None),
        Handler<&D::SendLSSFrame>(CanOpen::kSendLSSFrame, EKora2Prelude::None),
        Handler<&D::ReadLSSFrame>(CanOpen::kReadLSSFrame, EKora2Prelude::None),
        // Set 0x2 Configuration
        Objects(Configuration::kSetPositionRegulatorGain, kPositionGainWrites),
        Objects(Configuration::kGetPositionRegulatorGain, kPositionGainReads),
        Objects(Configuration::kSetPositionRegulatorFeedForward, kPositionFeedForwardWrites),
        Objects(Configuration::kGetPositionRegulatorFeedForward, kPositionFeedForwardReads),
        Objects(Configuration::kSetVelocityRegulatorGain, kVelocityGainWrites),
        Objects(Configuration::kGetVelocityRegulatorGain, kVelocityGainReads),
        Objects(Configuration::kSetCurrentRegulatorGain, kCurrentGainWrites),
        Objects(Configuration::kGetCurrentRegulatorGain, kCurrentGainReads),
        Objects(Configuration::kSetMaxFollowingError, kMaxFollowingErrorWrite),
        Objects(Configuration::kGetMaxFollowingError, kMaxFollowingErrorRead),
        Objects(Configuration::kSetMaxProfileVelocity, kMaxProfileVelocityWrite),
        Objects(Configuration::kGetMaxProfileVelocity, kMaxProfileVelocityRead),
        Objects(Configuration::kSetMotorParameter, kMotorWrites),
        Objects(Configuration::kGetMotorParameter, kMotorReads),
        Objects(Configuration::kSetMotorType, kMotorTypeWrite),
        Objects(Configuration::kGetMotorType, kMotorTypeRead),
        Objects(Configuration::kSetDcMotorParameter, kDcMotorWrites),
        Objects(Configuration::kGetDcMotorParameter, kDcMotorReads),
        Objects(Configuration::kSetEcMotorParameter, kEcMotorWrites),
        Objects(Configuration::kGetEcMotorParameter, kEcMotorReads),
        Handler<&D::SetDcMotorParameterEx>(Configuration::kSetDcMotorParameterEx, EKora2Prelude::Node),
        Objects(Configuration::kGetDcMotorParameterEx, kDcMotorReads),
        Handler<&D::SetEcMotorParameterEx>(Configuration::kSetEcMotorParameterEx, EKora2Prelude::Node),
        Objects(Configuration::kGetEcMotorParameterEx, kEcMotorReads),
        Objects(Configuration::kSetEncoderParameter, kEncoderWrites),
        Objects(Configuration::kGetEncoderParameter, kEncoderReads),
        Objects(Configuration::kGetSensorType, kSensorTypeRead),
        Handler<&D::SetIncEncoderParameter>(Configuration::kSetIncEncoderParameter),
        Objects(Configuration::kGetIncEncoderParameter, kIncEncoderReads),
        Handler<&D::SetHallSensorParameter>(Configuration::kSetHallSensorParameter),
        Objects(Configuration::kGetHallSensorParameter, kHallSensorRead),
        Handler<&D::SetControllerGain>(Configuration::kSetControllerGain, EKora2Prelude::Node),
        Handler<&D::GetControllerGain>(Configuration::kGetControllerGain, EKora2Prelude::Node),
        // Set 0x4 Device
        Objects(Device::kGetVersion, kVersionReads),
        Objects(Device::kGetDeviceType, kDeviceTypeRead),
        // Set 0x5 ErrorHandling
        Handler<&D::ResetDeviceHandler>(ErrorHandling::kResetDevice),
        Handler<&D::WaitForRebootHandler>(ErrorHandling::kWaitForReboot),
        Objects(ErrorHandling::kClearDeviceErrors, kFaultReset),
        Objects(ErrorHandling::kGetNbOfDeviceErrors, kNbOfDeviceErrorsRead),
        Handler<&D::GetDeviceErrorCode>(ErrorHandling::kGetDeviceErrorCode),
        Handler<&D::SetDisableState>(ErrorHandling::kGotoSafeState),
        // Set 0x7 Firmware
        Objects(Firmware::kGetBaseSectorVersion, kBaseSectorVersionRead),
        Handler<&D::GetSerialNumber>(Firmware::kGetSerialNumber),
        // Set 0x8 InputsOutputs
        Handler<&D::DigitalInputConfiguration>(InputsOutputs::kDigitalInputConfiguration),
        Handler<&D::DigitalOutputConfiguration>(InputsOutputs::kDigitalOutputConfiguration),
        Objects(InputsOutputs::kGetAllDigitalInputs, kDigitalInputsRead),
        Objects(InputsOutputs::kGetAllDigitalOutputs, kDigitalOutputsRead),
        Handler<&D::GetAnalogInput>(InputsOutputs::kGetAnalogInput),
        Handler<&D::GetAnalogInputVoltage>(InputsOutputs::kGetAnalogInputVoltage),
        Objects(InputsOutputs::kSetAllDigitalOutputs, kDigitalOutputsWrite),
        Objects(InputsOutputs::kSetPositionMarkerParameter, kPositionMarkerParameterWrites, 1),
        Objects(InputsOutputs::kGetPositionMarkerParameter, kPositionMarkerParameterReads),
        Handler<&D::ActivatePositionMarker>(InputsOutputs::kActivatePositionMarker),
        Handler<&D::DeactivatePositionMarker>(InputsOutputs::kDeactivatePositionMarker),
        Objects(InputsOutputs::kReadPositionMarkerCounter, kPositionMarkerCounterRead),
        Handler<&D::ReadPositionMarkerCapturedPosition>(InputsOutputs::kReadPositionMarkerCapturedPosition),
        Objects(InputsOutputs::kResetPositionMarkerCounter, kResetPositionMarkerCounter),
        // Set 0x9 movement readings
        Objects(Motion::kGetMovementState, kMovementStateRead),
        Objects(Motion::kGetCurrentIs, kCurrentIsRead),
        Objects(Motion::kGetCurrentIsAveraged, kCurrentIsAveragedRead),
        Objects(Motion::kGetPositionIs, kPositionIsRead),
        Objects(Motion::kGetVelocityIs, kVelocityIsRead),
        Objects(Motion::kGetVelocityIsAveraged, kVelocityIsAveragedRead),
        Objects(Motion::kGetCurrentIsEx, kCurrentIsRead),
        Objects(Motion::kGetCurrentIsAveragedEx, kCurrentIsAveragedRead),
        // Set 0xA OperationMode
        Objects(OperationMode::kGetOperationMode, kOperationModeDisplayRead),
        Objects(OperationMode::kGetCurrentMust, kCurrentMustRead),
        Objects(OperationMode::kGetCurrentMustEx, kCurrentMustExRead),
        Handler<&D::SetCurrentMustEx>(OperationMode::kSetCurrentMustEx, EKora2Prelude::Node),
        Objects(OperationMode::kGetVelocityMust, kVelocityMustRead),
        Objects(OperationMode::kGetPositionMust, kPositionMustRead),
        Handler<&D::FindHome>(OperationMode::kFindHome),
        Objects(OperationMode::kGetHomingState, kHomingStateRead),
        Objects(OperationMode::kGetPositionProfile, kPositionProfileReads),
        Objects(OperationMode::kGetTargetPosition, kTargetPositionRead),
        Objects(OperationMode::kHaltPositionMovement, kHalt),
        Handler<&D::MoveToPosition>(OperationMode::kMoveToPosition),
        Objects(OperationMode::kSetPositionProfile, kPositionProfileWrites),
        Objects(OperationMode::kEnablePositionWindow, kPositionWindowWrites),
        Objects(OperationMode::kDisablePositionWindow, kNoPositionWindow),
        Objects(OperationMode::kGetTargetVelocity, kTargetVelocityRead),
        Objects(OperationMode::kGetVelocityProfile, kVelocityProfileReads),
        Objects(OperationMode::kHaltVelocityMovement, kHalt),
        Objects(OperationMode::kSetVelocityProfile, kVelocityProfileWrites),
        // Set 0xB Parameter
        Handler<&D::Store>(Parameter::kStore),
        Handler<&D::Restore>(Parameter::kRestore),
        // Set 0xD Scanning
        Objects(Scanning::kReadVendorId, kVendorIdRead),
        Objects(Scanning::kReadDeviceType, kDeviceTypeRead),
        Handler<&D::ReadDeviceName>(Scanning::kReadDeviceName),
        Objects(Scanning::kReadProductCode, kProductCodeRead),
        Objects(Scanning::kReadRevisionNumber, kRevisionNumberRead),
        Objects(Scanning::kReadSerialNumber, kIdentitySerialNumberRead),
        Objects(Scanning::kReadNodeId, kNodeIdRead),
        Handler<&D::WriteNodeId>(Scanning::kWriteNodeId, EKora2Prelude::Node),
        Handler<&D::ReadTransferRateHandler>(Scanning::kReadTransferRate),
        Handler<&D::WriteTransferRateHandler>(Scanning::kWriteTransferRate),
        Handler<&D::Store>(Scanning::kStore),
        Handler<&D::ScanningResetDevice>(Scanning::kResetDevice),
        Handler<&D::WaitForRebootHandler>(Scanning::kWaitForReboot),
        // Set 0xE StateMachine
        Handler<&D::GetFaultState>(StateMachine::kGetFaultState),
        Handler<&D::GetDisableState>(StateMachine::kGetDisableState),
        Handler<&D::SetDisableState>(StateMachine::kSetDisableState),
        Handler<&D::GetEnableState>(StateMachine::kGetEnableState),
        Handler<&D::SetEnableState>(StateMachine::kSetEnableState),
        Handler<&D::GetQuickStopState>(StateMachine::kGetQuickStopState),
        Handler<&D::SetQuickStopState>(StateMachine::kSetQuickStopState),
        // Set 0xF Gateway
        Handler<&D::GetGatewaySetting>(kUnnamedGatewaySetting, EKora2Prelude::None),
        Handler<&D::SetGatewaySetting>(Gateway::kSetGatewaySetting, EKora2Prelude::None),
    };
};
}
