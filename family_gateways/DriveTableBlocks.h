// TDriveTableBlocks: the rows that the drive command tables of several families serve alike, in
// blocks by command set, for a family's table row (TRow, as TDriveTableRows takes it). A family's
// table joins the blocks its drive serves with its own rows (TDriveTableRows::Join).
#pragma once

#include "core/command/KmxCommandIds.h"
#include "family_gateways/DriveObjectLists.h"
#include "family_gateways/DriveTableRows.h"

#include <type_traits>

// Constant arrays of table rows, each pairing a command id with the object list it reads or
// writes. T makes the rows and L supplies the lists, for the element type of the row's objects
// with const removed, so the row type needs an objects member that has an element_type. A getter
// and setter often share one list, as with kPositionGain, but homing parameters and the operation
// mode read from another list than they write. Rows here need not be sorted, because Join sorts
// the joined table. An id present twice among the joined blocks and a family's own rows makes
// IsStrictlyAscending false, and FindRow relies on that order.
template <class TRow>
struct TDriveTableBlocks
{
    using T = TDriveTableRows<TRow>;
    using L = TDriveObjectLists<std::remove_const_t<typename decltype(TRow::objects)::element_type>>;

    // Regulator gains and feed-forward, limits, motor and position sensor.
    static constexpr TRow kConfiguration[] = {
        T::Writes(KmxCommandId::Configuration::kSetPositionRegulatorGain, L::kPositionGain),
        T::Reads(KmxCommandId::Configuration::kGetPositionRegulatorGain, L::kPositionGain),
        T::Writes(KmxCommandId::Configuration::kSetPositionRegulatorFeedForward, L::kPositionFeedForward),
        T::Reads(KmxCommandId::Configuration::kGetPositionRegulatorFeedForward, L::kPositionFeedForward),
        T::Writes(KmxCommandId::Configuration::kSetVelocityRegulatorGain, L::kVelocityGain),
        T::Reads(KmxCommandId::Configuration::kGetVelocityRegulatorGain, L::kVelocityGain),
        T::Writes(KmxCommandId::Configuration::kSetVelocityRegulatorFeedForward, L::kVelocityFeedForward),
        T::Reads(KmxCommandId::Configuration::kGetVelocityRegulatorFeedForward, L::kVelocityFeedForward),
        T::Writes(KmxCommandId::Configuration::kSetCurrentRegulatorGain, L::kCurrentGain),
        T::Reads(KmxCommandId::Configuration::kGetCurrentRegulatorGain, L::kCurrentGain),
        T::Writes(KmxCommandId::Configuration::kSetMaxFollowingError, L::kMaxFollowingError),
        T::Reads(KmxCommandId::Configuration::kGetMaxFollowingError, L::kMaxFollowingError),
        T::Writes(KmxCommandId::Configuration::kSetMaxProfileVelocity, L::kMaxProfileVelocity),
        T::Reads(KmxCommandId::Configuration::kGetMaxProfileVelocity, L::kMaxProfileVelocity),
        T::Writes(KmxCommandId::Configuration::kSetMaxAcceleration, L::kMaxAcceleration),
        T::Reads(KmxCommandId::Configuration::kGetMaxAcceleration, L::kMaxAcceleration),
        T::Writes(KmxCommandId::Configuration::kSetMotorParameter, L::kMotor),
        T::Reads(KmxCommandId::Configuration::kGetMotorParameter, L::kMotor),
        T::Writes(KmxCommandId::Configuration::kSetMotorType, L::kMotorType),
        T::Reads(KmxCommandId::Configuration::kGetMotorType, L::kMotorType),
        T::Writes(KmxCommandId::Configuration::kSetDcMotorParameter, L::kDcMotor),
        T::Reads(KmxCommandId::Configuration::kGetDcMotorParameter, L::kDcMotor),
        T::Writes(KmxCommandId::Configuration::kSetEcMotorParameter, L::kEcMotor),
        T::Reads(KmxCommandId::Configuration::kGetEcMotorParameter, L::kEcMotor),
        T::Writes(KmxCommandId::Configuration::kSetEncoderParameter, L::kEncoder),
        T::Reads(KmxCommandId::Configuration::kGetEncoderParameter, L::kEncoder),
        T::Writes(KmxCommandId::Configuration::kSetSensorType, L::kSensorType),
        T::Reads(KmxCommandId::Configuration::kGetSensorType, L::kSensorType),
        T::Reads(KmxCommandId::Configuration::kGetIncEncoderParameter, L::kIncEncoder),
        T::Reads(KmxCommandId::Configuration::kGetHallSensorParameter, L::kHallSensor),
    };

    // Device type, the clearing of the device errors and the base sector version.
    static constexpr TRow kDevice[] = {
        T::Reads(KmxCommandId::Device::kGetDeviceType, L::kDeviceType),
        T::Writes(KmxCommandId::ErrorHandling::kClearDeviceErrors, L::kFaultReset),
        T::Reads(KmxCommandId::Firmware::kGetBaseSectorVersion, L::kBaseSectorVersion),
    };

    // All digital inputs and outputs.
    static constexpr TRow kDigitalInputsOutputs[] = {
        T::Reads(KmxCommandId::InputsOutputs::kGetAllDigitalInputs, L::kDigitalInputs),
        T::Reads(KmxCommandId::InputsOutputs::kGetAllDigitalOutputs, L::kDigitalOutputs),
        T::Writes(KmxCommandId::InputsOutputs::kSetAllDigitalOutputs, L::kDigitalOutputs),
    };

    // The position marker's parameter and counter.
    static constexpr TRow kPositionMarker[] = {
        T::Reads(KmxCommandId::InputsOutputs::kGetPositionMarkerParameter, L::kPositionMarkerParameter),
        T::Reads(KmxCommandId::InputsOutputs::kReadPositionMarkerCounter, L::kPositionMarkerCounter),
        T::Writes(KmxCommandId::InputsOutputs::kResetPositionMarkerCounter, L::kResetPositionMarkerCounter),
    };

    // The actual values.
    static constexpr TRow kMotion[] = {
        T::Reads(KmxCommandId::Motion::kGetMovementState, L::kMovementState),
        T::Reads(KmxCommandId::Motion::kGetCurrentIs, L::kCurrentIs),
        T::Reads(KmxCommandId::Motion::kGetPositionIs, L::kPositionIs),
        T::Reads(KmxCommandId::Motion::kGetVelocityIs, L::kVelocityIs),
    };

    // The operation mode, written and read back from its display.
    static constexpr TRow kOperationMode[] = {
        T::Writes(KmxCommandId::OperationMode::kSetOperationMode, L::kOperationMode),
        T::Reads(KmxCommandId::OperationMode::kGetOperationMode, L::kOperationModeDisplay),
    };

    // The current, velocity and position set-points.
    static constexpr TRow kSetPoints[] = {
        T::Reads(KmxCommandId::OperationMode::kGetCurrentMust, L::kCurrentMust),
        T::Writes(KmxCommandId::OperationMode::kSetCurrentMust, L::kCurrentMust),
        T::Reads(KmxCommandId::OperationMode::kGetVelocityMust, L::kVelocityMust),
        T::Writes(KmxCommandId::OperationMode::kSetVelocityMust, L::kVelocityMust),
        T::Reads(KmxCommandId::OperationMode::kGetPositionMust, L::kPositionMust),
        T::Writes(KmxCommandId::OperationMode::kSetPositionMust, L::kPositionMust),
    };

    // Homing: its start and stop, its parameters and the home position.
    static constexpr TRow kHoming[] = {
        T::Writes(KmxCommandId::OperationMode::kFindHome, L::kFindHome),
        T::Reads(KmxCommandId::OperationMode::kGetHomingParameter, L::kHomingParameterReads),
        T::Writes(KmxCommandId::OperationMode::kSetHomingParameter, L::kHomingParameterWrites),
        T::Writes(KmxCommandId::OperationMode::kStopHoming, L::kStopHoming),
        T::Writes(KmxCommandId::OperationMode::kDefinePosition, L::kHomePosition),
    };

    // The position and velocity profiles, their targets, halts and the move with a velocity.
    static constexpr TRow kProfiles[] = {
        T::Reads(KmxCommandId::OperationMode::kGetPositionProfile, L::kPositionProfile),
        T::Reads(KmxCommandId::OperationMode::kGetTargetPosition, L::kTargetPosition),
        T::Writes(KmxCommandId::OperationMode::kHaltPositionMovement, L::kHalt),
        T::Writes(KmxCommandId::OperationMode::kSetPositionProfile, L::kPositionProfile),
        T::Reads(KmxCommandId::OperationMode::kGetTargetVelocity, L::kTargetVelocity),
        T::Reads(KmxCommandId::OperationMode::kGetVelocityProfile, L::kVelocityProfile),
        T::Writes(KmxCommandId::OperationMode::kHaltVelocityMovement, L::kHalt),
        T::Writes(KmxCommandId::OperationMode::kMoveWithVelocity, L::kMoveWithVelocity),
        T::Writes(KmxCommandId::OperationMode::kSetVelocityProfile, L::kVelocityProfile),
    };

    // The position and velocity windows, on and off.
    static constexpr TRow kWindows[] = {
        T::Writes(KmxCommandId::OperationMode::kEnablePositionWindow, L::kPositionWindow),
        T::Writes(KmxCommandId::OperationMode::kDisablePositionWindow, L::kNoPositionWindow),
        T::Writes(KmxCommandId::OperationMode::kEnableVelocityWindow, L::kVelocityWindow),
        T::Writes(KmxCommandId::OperationMode::kDisableVelocityWindow, L::kNoVelocityWindow),
    };

    // Drive 2 without a handler: the position compare's reference position, the interpolated
    // position buffer and trajectory, and the master-encoder and step/direction input.
    static constexpr TRow kDrive2[] = {
        T::Writes(KmxCommandId::InputsOutputs::kSetPositionCompareReferencePosition, L::kReferencePosition),
        T::Writes(KmxCommandId::OperationMode::kSetIpmBufferParameter, L::kIpmBufferLimits),
        T::Reads(KmxCommandId::OperationMode::kGetIpmBufferParameter, L::kIpmBufferParameter),
        T::Writes(KmxCommandId::OperationMode::kClearIpmBuffer, L::kClearIpmBuffer),
        T::Reads(KmxCommandId::OperationMode::kGetFreeIpmBufferSize, L::kFreeIpmBufferSize),
        T::Writes(KmxCommandId::OperationMode::kStartIpmTrajectory, L::kStartIpmTrajectory),
        T::Writes(KmxCommandId::OperationMode::kStopIpmTrajectory, L::kStopIpmTrajectory),
        T::Writes(KmxCommandId::OperationMode::kSetMasterEncoderParameter, L::kScaledInput),
        T::Reads(KmxCommandId::OperationMode::kGetMasterEncoderParameter, L::kScaledInput),
        T::Writes(KmxCommandId::OperationMode::kSetStepDirectionParameter, L::kScaledInput),
        T::Reads(KmxCommandId::OperationMode::kGetStepDirectionParameter, L::kScaledInput),
    };
};
