/*
 * Answers the commands of a Kora4 drive by moving values between command parameters and device
 * objects. ProcessCommand obtains the device command set manager and passes it to DispatchCommand,
 * which offers the command to the shared handlers and gives them the table lookup as a callback. A
 * table row either names a handler method or lists objects, which TransferObjects reads or writes
 * through ReadObjectValue and WriteObjectValue at the width each entry states. Several rows share
 * one object list, so a change to a list reaches every command that uses it.
 */
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "core/command/ParameterBase.h"
#include "core/error/ErrorCodes.h"
#include "core/layer/LayerManagerBase.h"
#include "core/od/CiA402Objects.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/DriveTableRows.h"
#include "family_gateways/kora4/Kora4DriveRows.h"
#include "family_gateways/kora4/Kora4Objects.h"

#include <new>

namespace
{
constexpr const char* kClassName = "CGatewayDriveToKora4";
constexpr const char* kProducerName = "GatewayDriveToKora4";
// The constructor creates this many channels, so gateways derived from this class start with four
// as well.
constexpr uint16_t kRecorderChannelCount = 4;
// The pause of the scanning reset before the reboot is awaited.
constexpr uint32_t kScanningResetPause = 100;

// Highest main sensor type that GetSensorType passes on: 9 is still returned, 10 is answered with
// an error.
constexpr uint16_t kMaxMainSensorType = 9;

using Row = CGatewayDriveToKora4::SDispatchRow;
using Transfer = CGatewayDriveToKora4::SObjectTransfer;
using Direction = CGatewayDriveToKora4::ETransfer;
using G = CGatewayDriveToKora4;

// Builds a row without a handler; the null pointer is what marks it as answered by its object
// list. The row holds only a span, so the list must outlive the table, which the namespace-scope
// arrays below do.
constexpr Row Reads(uint32_t commandId, std::span<const Transfer> objects, bool resetStatus = false)
{
    return {commandId, nullptr, Direction::ReadToReturns, objects, resetStatus};
}
// Counterpart of Reads for the other direction. An entry whose parameter size is 0 takes nothing
// from the command and writes its own constant instead, as the halt and recorder control lists do.
constexpr Row Writes(uint32_t commandId, std::span<const Transfer> objects, bool resetStatus = false)
{
    return {commandId, nullptr, Direction::WriteFromInputs, objects, resetStatus};
}

using CiA402Object::kControlword;
using CiA402Object::kStatusword;
using Kora4Object::kMotorData;
using Kora4Object::kRecorderControl;
using Kora4Object::kRecorderSettings;
using Kora4Object::kRecorderTrigger;
// Bit 0 is clear in this value, and the start list sets it with its second write. It fits the
// 2-byte control word, so WriteObjectValue cuts nothing off.
constexpr uint32_t kRecorderStop = 0xFFFE;

// The objects of the commands that the dispatcher answers without a handler of their own. A
// list serves every command that moves the same objects, in either direction.

// Configuration: the three limits, the motor type and the Hall sensor polarity (bit 0).
constexpr Transfer kMaxFollowingError[] = {{0x6065, 0, 4, 4}};
// The first four fields of an entry are object index, sub-index, object size and command parameter
// size, both sizes in bytes. Here a 4-byte object travels as a 4-byte parameter.
constexpr Transfer kMaxProfileVelocity[] = {{0x607F, 0, 4, 4}};
constexpr Transfer kMaxAcceleration[] = {{0x60C5, 0, 4, 4}};
// Used for reading only; setting the motor type goes through the handler SetMotorType.
constexpr Transfer kMotorType[] = {{0x6402, 0, 2, 2}};
// The last three fields are the constant to write, the mark for an object that may be absent, and
// the bit to pick out. A reading of 0x0005 has bit 0 set and answers 1 in a 4-byte Bool. Only the
// Get command uses this list: setting has its own handler, because the other bits of the object
// must be kept.
constexpr Transfer kHallSensorPolarity[] = {{0x301A, 1, 2, 4, 0, false, 0}};
// Motor data: nominal current, output current limit, thermal time constant and, for brushless
// motors, the pole pairs. The short forms carry the currents in 16 bits, the Ex forms in 32.
constexpr Transfer kDcMotor[] = {{kMotorData, 1, 4, 2}, {kMotorData, 2, 4, 2}, {kMotorData, 4, 2, 2}};
// Same objects as the short form, with room for larger currents: a raw value of 70000 fits here
// but not in 16 bits, which end at 65535.
constexpr Transfer kDcMotorEx[] = {{kMotorData, 1, 4, 4}, {kMotorData, 2, 4, 4}, {kMotorData, 4, 2, 2}};
constexpr Transfer kEcMotor[] = {{kMotorData, 1, 4, 2}, {kMotorData, 2, 4, 2}, {kMotorData, 4, 2, 2},
                                 {kMotorData, 3, 1, 1}};
// The pole pairs stand last although their sub-index is 3. The entries follow the order of the
// command's parameters, so sorting them by sub-index would mix up the values.
constexpr Transfer kEcMotorEx[] = {{kMotorData, 1, 4, 4}, {kMotorData, 2, 4, 4}, {kMotorData, 4, 2, 2},
                                   {kMotorData, 3, 1, 1}};

// Data recorder: settings, counts and status; the control word starts (after a stop), stops and
// forces the trigger.
constexpr Transfer kMaxNumberOfSamples[] = {{kRecorderSettings, 2, 2, 2}};
// Reads the same object as the maximum number of samples; only the size of the answer differs, 4
// bytes instead of 2.
constexpr Transfer kChannelVectorSize[] = {{kRecorderSettings, 2, 2, 4}};
constexpr Transfer kNbOfRecordedSamples[] = {{0x31E5, 1, 2, 2}};
// Serves both the Set and the Get command, so both directions stay on the same object and width.
constexpr Transfer kNbOfPrecedingSamples[] = {{kRecorderTrigger, 6, 2, 2}};
constexpr Transfer kRecorderStatus[] = {{kRecorderControl, 2, 2, 2}};
// The running (bit 0) and triggered (bit 1) bits of the status as 4-byte Bools.
constexpr Transfer kRecorderRunning[] = {{kRecorderControl, 2, 2, 4, 0, false, 0}};
// A status of 0x0002 answers 1 here and 0 for running; 0x0003 answers 1 for both.
constexpr Transfer kRecorderTriggered[] = {{kRecorderControl, 2, 2, 4, 0, false, 1}};
// Both entries write the same object, so their order matters: reversed, the stop value would be
// the last one written and the recorder would not be left started.
constexpr Transfer kStartRecorder[] = {{kRecorderControl, 1, 2, 0, kRecorderStop}, {kRecorderControl, 1, 2, 0, 1}};
constexpr Transfer kStopRecorder[] = {{kRecorderControl, 1, 2, 0, kRecorderStop}};
constexpr Transfer kForceTrigger[] = {{kRecorderControl, 1, 2, 0, 3}};

// Motion: target reached (statusword bit 10), currents, position and velocities.
constexpr Transfer kMovementState[] = {{kStatusword, 0, 2, 4, 0, false, 10}};
// The object has 4 bytes but the answer only 2, so a raw current outside the 16-bit range needs
// the Ex command, which reads the same object and returns all 4 bytes.
constexpr Transfer kCurrentIs[] = {{0x30D1, 2, 4, 2}};
constexpr Transfer kCurrentIsAveraged[] = {{0x30D1, 1, 4, 2}};
constexpr Transfer kPositionIs[] = {{0x6064, 0, 4, 4}};
constexpr Transfer kVelocityIs[] = {{0x606C, 0, 4, 4}};
constexpr Transfer kVelocityIsAveraged[] = {{0x30D3, 1, 4, 4}};
// Differs from the short form only in the parameter size; index and sub-index must stay the same
// in both.
constexpr Transfer kCurrentIsEx[] = {{0x30D1, 2, 4, 4}};
constexpr Transfer kCurrentIsAveragedEx[] = {{0x30D1, 1, 4, 4}};

// Operation modes: the mode shown, the set-points, profiles, the position window (0xFFFFFFFF
// switches it off), halts and homing. The homing parameters are the acceleration, the speeds of
// the switch and the zero search, the home offset, the current threshold (absent on some drives)
// and the home position.
constexpr Transfer kOperationModeDisplay[] = {{0x6061, 0, 1, 1}};
// Serves three commands: reading and writing the velocity set-point and reading the target
// velocity all use 0x60FF.
constexpr Transfer kVelocityMust[] = {{0x60FF, 0, 4, 4}};
// Likewise shared by the position set-point commands and the target position query, which
// therefore give the same answer.
constexpr Transfer kPositionMust[] = {{0x607A, 0, 4, 4}};
constexpr Transfer kPositionProfile[] = {{0x6081, 0, 4, 4}, {0x6083, 0, 4, 4}, {0x6084, 0, 4, 4}};
// These two objects, profile acceleration and deceleration, also belong to the position profile.
// Setting a velocity profile therefore changes the ramps of later position moves too, and the
// other way round.
constexpr Transfer kVelocityProfile[] = {{0x6083, 0, 4, 4}, {0x6084, 0, 4, 4}};
constexpr Transfer kPositionWindow[] = {{0x6067, 0, 4, 4}, {0x6068, 0, 2, 2}};
// Both entries are constants, so the command needs no inputs. The window time is overwritten with
// 0 as well, so enabling the window again has to supply both values, as kPositionWindow does.
constexpr Transfer kNoPositionWindow[] = {{0x6067, 0, 4, 0, 0xFFFFFFFF}, {0x6068, 0, 2, 0, 0}};
// 0x010F is the halt bit 8 on top of 0x000F, which keeps the drive enabled while it stops.
// Position and velocity halts share this list.
constexpr Transfer kHalt[] = {{kControlword, 0, 2, 0, 0x010F}};
// As the halt value, plus bit 4, the homing start bit: 0x0100 + 0x0010 + 0x000F = 0x011F.
constexpr Transfer kStopHoming[] = {{kControlword, 0, 2, 0, 0x011F}};
constexpr Transfer kHomingParameter[] = {
    {0x609A, 0, 4, 4}, {0x6099, 1, 4, 4}, {0x6099, 2, 4, 4}, {0x30B1, 0, 4, 4}, {0x30B2, 0, 2, 2, 0, true},
    {0x30B0, 0, 4, 4},
};
// The same object as the last homing parameter, so defining a position and setting the homing
// parameters overwrite each other's home position.
constexpr Transfer kHomePosition[] = {{0x30B0, 0, 4, 4}};

using namespace KmxCommandId;

// Every KMX id the gateway serves beside the shared handlers' (CKora4DriveHandlers), in ascending id
// order, one block per command set. A row names its handler, or (without one) the objects that
// answer the command.
constexpr Row kDispatchTable[] = {
    // Set 0x1 CanOpen
    // Set 0x2 Configuration
    Writes(Configuration::kSetMaxFollowingError, kMaxFollowingError),
    Reads(Configuration::kGetMaxFollowingError, kMaxFollowingError),
    Writes(Configuration::kSetMaxProfileVelocity, kMaxProfileVelocity),
    Reads(Configuration::kGetMaxProfileVelocity, kMaxProfileVelocity),
    Writes(Configuration::kSetMaxAcceleration, kMaxAcceleration),
    Reads(Configuration::kGetMaxAcceleration, kMaxAcceleration),
    {Configuration::kSetVelocityUnits, &G::SetVelocityUnits},
    {Configuration::kGetVelocityUnits, &G::GetVelocityUnits},
    {Configuration::kSetMotorType, &G::SetMotorType},
    Reads(Configuration::kGetMotorType, kMotorType),
    Writes(Configuration::kSetDcMotorParameter, kDcMotor),
    Reads(Configuration::kGetDcMotorParameter, kDcMotor),
    Writes(Configuration::kSetEcMotorParameter, kEcMotor),
    Reads(Configuration::kGetEcMotorParameter, kEcMotor),
    Writes(Configuration::kSetDcMotorParameterEx, kDcMotorEx),
    Reads(Configuration::kGetDcMotorParameterEx, kDcMotorEx),
    Writes(Configuration::kSetEcMotorParameterEx, kEcMotorEx),
    Reads(Configuration::kGetEcMotorParameterEx, kEcMotorEx),
    {Configuration::kSetSensorType, &G::SetSensorType},
    {Configuration::kGetSensorType, &G::GetSensorType},
    {Configuration::kSetIncEncoderParameter, &G::SetIncEncoderParameter},
    {Configuration::kGetIncEncoderParameter, &G::GetIncEncoderParameter},
    {Configuration::kSetHallSensorParameter, &G::SetHallSensorParameter},
    Reads(Configuration::kGetHallSensorParameter, kHallSensorPolarity),
    {Configuration::kSetSsiAbsEncoderParameter, &G::RunWith<G, &G::WriteSsiAbsEncoder, false>},
    {Configuration::kGetSsiAbsEncoderParameter, &G::RunWith<G, &G::ReadSsiAbsEncoder, 0>},
    {Configuration::kGetMainSensorResolution, &G::GetMainSensorResolution},
    {Configuration::kGetSsiAbsEncoderParameterEx, &G::RunWith<G, &G::ReadSsiAbsEncoder, 1>},
    {Configuration::kSetSsiAbsEncoderParameterEx, &G::RunWith<G, &G::WriteSsiAbsEncoder, true>},
    {Configuration::kGetSsiAbsEncoderParameterEx2, &G::RunWith<G, &G::ReadSsiAbsEncoder, 2>},
    {Configuration::kSetSsiAbsEncoderParameterEx2, &G::SetSsiAbsEncoderParameterEx2},
    {Configuration::kGetAuxiliarySensorResolution, &G::GetAuxiliarySensorResolution},
    {Configuration::kSetControllerGain, &G::SetControllerGain},
    {Configuration::kGetControllerGain, &G::GetControllerGain},
    // Set 0x3 DataRecorder
    {DataRecorder::kSetRecorderParameter, &G::SetRecorderParameter},
    {DataRecorder::kGetRecorderParameter, &G::GetRecorderParameter},
    {DataRecorder::kEnableTrigger, &G::EnableTrigger},
    {DataRecorder::kDisableAllTrigger, &G::DisableAllTrigger},
    {DataRecorder::kActivateChannel, &G::ActivateChannel},
    {DataRecorder::kDeactivateAllChannels, &G::RunWith<G, &G::ClearRecorderChannels, Kora4Object::kRecorderChannelVariables>},
    {DataRecorder::kActiveChannel, &G::ActiveChannel},
    {DataRecorder::kGetVariable, &G::GetVariable},
    Reads(DataRecorder::kGetMaxNumberOfSamples, kMaxNumberOfSamples),
    Reads(DataRecorder::kGetNbOfRecordedSamples, kNbOfRecordedSamples),
    Writes(DataRecorder::kSetNbOfPrecedingSamples, kNbOfPrecedingSamples),
    Reads(DataRecorder::kGetNbOfPrecedingSamples, kNbOfPrecedingSamples),
    {DataRecorder::kGetSamplingPeriod, &G::GetSamplingPeriod},
    Writes(DataRecorder::kStartRecorder, kStartRecorder),
    Writes(DataRecorder::kStopRecorder, kStopRecorder),
    Writes(DataRecorder::kForceTrigger, kForceTrigger),
    Reads(DataRecorder::kIsRecorderRunning, kRecorderRunning),
    Reads(DataRecorder::kIsRecorderTriggered, kRecorderTriggered),
    Reads(DataRecorder::kGetRecorderStatus, kRecorderStatus),
    {DataRecorder::kSetRecorderConfiguration, &G::SetRecorderConfiguration},
    Reads(DataRecorder::kReadChannelVectorSize, kChannelVectorSize),
    {DataRecorder::kReadDataBuffer, &G::ReadDataBuffer},
    // Set 0x5 ErrorHandling
    {ErrorHandling::kClearDeviceErrors, &G::ClearDeviceErrors},
    {ErrorHandling::kGotoSafeState, &G::GotoSafeState},
    // Set 0x7 Firmware
    {Firmware::kCleanupCommunication, &G::CleanupCommunication},
    // Set 0x8 InputsOutputs
    {InputsOutputs::kDigitalInputConfiguration, &G::DigitalInputConfiguration},
    {InputsOutputs::kDigitalOutputConfiguration, &G::DigitalOutputConfiguration},
    {InputsOutputs::kAnalogInputConfiguration, &G::AnalogInputConfiguration},
    {InputsOutputs::kAnalogOutputConfiguration, &G::AnalogOutputConfiguration},
    {InputsOutputs::kGetAllDigitalInputs, &G::GetAllDigitalInputs},
    {InputsOutputs::kGetAllDigitalOutputs, &G::GetAllDigitalOutputs},
    {InputsOutputs::kGetAnalogInput, &G::RunWith<G, &G::ReadAnalogInput, false>},
    {InputsOutputs::kGetAnalogInputVoltage, &G::RunWith<G, &G::ReadAnalogInput, true>},
    {InputsOutputs::kGetAnalogInputState, &G::GetAnalogInputState},
    {InputsOutputs::kSetAllDigitalOutputs, &G::SetAllDigitalOutputs},
    {InputsOutputs::kSetAnalogOutput, &G::SetAnalogOutput},
    {InputsOutputs::kSetAnalogOutputVoltage, &G::SetAnalogOutputVoltage},
    {InputsOutputs::kSetAnalogOutputState, &G::SetAnalogOutputState},
    {InputsOutputs::kSetPositionMarkerParameter, &G::SetPositionMarkerParameter},
    {InputsOutputs::kGetPositionMarkerParameter, &G::GetPositionMarkerParameter},
    {InputsOutputs::kActivatePositionMarker, &G::ActivatePositionMarker},
    {InputsOutputs::kDeactivatePositionMarker, &G::DeactivatePositionMarker},
    {InputsOutputs::kReadPositionMarkerCounter, &G::ReadPositionMarkerCounter},
    {InputsOutputs::kReadPositionMarkerCapturedPosition, &G::ReadPositionMarkerCapturedPosition},
    {InputsOutputs::kResetPositionMarkerCounter, &G::ResetPositionMarkerCounter},
    // Set 0x9 Motion
    Reads(Motion::kGetMovementState, kMovementState),
    Reads(Motion::kGetCurrentIs, kCurrentIs),
    Reads(Motion::kGetCurrentIsAveraged, kCurrentIsAveraged),
    Reads(Motion::kGetPositionIs, kPositionIs),
    Reads(Motion::kGetVelocityIs, kVelocityIs),
    Reads(Motion::kGetVelocityIsAveraged, kVelocityIsAveraged),
    Reads(Motion::kGetCurrentIsEx, kCurrentIsEx),
    Reads(Motion::kGetCurrentIsAveragedEx, kCurrentIsAveragedEx),
    // Set 0xA OperationMode
    {OperationMode::kSetOperationMode, &G::SetOperationMode},
    Reads(OperationMode::kGetOperationMode, kOperationModeDisplay),
    {OperationMode::kGetCurrentMust, &G::GetCurrentMust},
    {OperationMode::kSetCurrentMust, &G::SetCurrentMust},
    {OperationMode::kActivateAnalogCurrentSetpoint, &G::ActivateAnalogCurrentSetpoint},
    {OperationMode::kDeactivateAnalogCurrentSetpoint, &G::DeactivateAnalogSetpoint},
    {OperationMode::kGetCurrentMustEx, &G::GetCurrentMustEx},
    {OperationMode::kSetCurrentMustEx, &G::SetCurrentMustEx},
    Reads(OperationMode::kGetVelocityMust, kVelocityMust),
    Writes(OperationMode::kSetVelocityMust, kVelocityMust),
    {OperationMode::kActivateAnalogVelocitySetpoint, &G::ActivateAnalogVelocitySetpoint},
    {OperationMode::kDeactivateAnalogVelocitySetpoint, &G::DeactivateAnalogSetpoint},
    Reads(OperationMode::kGetPositionMust, kPositionMust),
    Writes(OperationMode::kSetPositionMust, kPositionMust),
    {OperationMode::kFindHome, &G::FindHome},
    Reads(OperationMode::kGetHomingParameter, kHomingParameter),
    Writes(OperationMode::kSetHomingParameter, kHomingParameter, true),
    Writes(OperationMode::kStopHoming, kStopHoming),
    Writes(OperationMode::kDefinePosition, kHomePosition, true),
    {OperationMode::kGetHomingState, &G::GetHomingState},
    Reads(OperationMode::kGetPositionProfile, kPositionProfile, true),
    Reads(OperationMode::kGetTargetPosition, kPositionMust),
    Writes(OperationMode::kHaltPositionMovement, kHalt),
    {OperationMode::kMoveToPosition, &G::MoveToPosition},
    Writes(OperationMode::kSetPositionProfile, kPositionProfile, true),
    Writes(OperationMode::kEnablePositionWindow, kPositionWindow, true),
    Writes(OperationMode::kDisablePositionWindow, kNoPositionWindow, true),
    Reads(OperationMode::kGetTargetVelocity, kVelocityMust),
    Reads(OperationMode::kGetVelocityProfile, kVelocityProfile),
    Writes(OperationMode::kHaltVelocityMovement, kHalt),
    {OperationMode::kMoveWithVelocity, &G::MoveWithVelocity},
    Writes(OperationMode::kSetVelocityProfile, kVelocityProfile),
    // Set 0xB Parameter
    // Set 0xD Scanning
    {Scanning::kReadVendorId, &G::ReadVendorId},
    {Scanning::kResetDevice, &G::RunWith<G, &G::ScanningReset, kScanningResetPause>},
    // Set 0xE StateMachine
    {StateMachine::kGetFaultState, &G::RunWith<G, &G::AnswerStateTest, G::EStateQuery::Fault>},
    {StateMachine::kClearFault, &G::ClearDeviceErrors},
    {StateMachine::kSetDisableState, &G::GotoSafeState},
    {StateMachine::kGetEnableState, &G::RunWith<G, &G::AnswerStateTest, G::EStateQuery::Enabled>},
    {StateMachine::kSetEnableState, &G::SetEnableState},
    {StateMachine::kGetQuickStopState, &G::RunWith<G, &G::AnswerStateTest, G::EStateQuery::QuickStop>},
    {StateMachine::kSetQuickStopState, &G::SetQuickStopState},
};

using Table = TDriveTableRows<Row>;
// Runs at compile time. A new row therefore belongs at the place its numeric id demands, even
// where that separates a Set command from its Get.
static_assert(Table::IsStrictlyAscending(kDispatchTable),
              "the dispatch table must be in ascending id order without repeats");

}

CGatewayDriveToKora4::CGatewayDriveToKora4()
{
    // The base class is complete at this point. A derived gateway's constructor runs after this
    // one and can put its own producer name over the one stamped here.
    CreateRecorderChannels(kRecorderChannelCount);
    StampProducer(kProducerName);
}

CGatewayDriveToKora4::~CGatewayDriveToKora4() = default;

// A derived gateway has to override this with its own class, as the Drive 2 gateway does;
// inheriting it would yield a plain Drive gateway as the copy.
std::unique_ptr<CGateway> CGatewayDriveToKora4::Clone() const
{
    return CloneAs<CGatewayDriveToKora4>();
}

bool CGatewayDriveToKora4::InitErrorHandling()
{
    // Repeats the constructor's stamp, so error handling can be set up again under the same name.
    // Derived levels override this to keep theirs.
    return StampProducer(kProducerName);
}

int CGatewayDriveToKora4::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                         uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    // The lower layer arrives as a general layer manager; ProcessOnDcs turns it into the command
    // set manager that the handlers need. The lower layer's handle is passed on unchanged as the
    // handle for that manager.
    return ProcessOnDcs(command, lowerLayer, kClassName, [&](CDeviceCommandSetManager* dcsManager) {
        return DispatchCommand(command, dcsManager, lowerLayerHandle, transactionHandle);
    });
}

int CGatewayDriveToKora4::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                          uint32_t dcsHandle, uintptr_t transactionHandle)
{
    // The shared handlers decide whether the table is consulted, since the lookup is only a
    // callback to them. The callback captures by reference and is valid only during this call.
    // Passing *this lets a row's member function run on this gateway.
    return m_sharedHandlers.Dispatch(command, dcsManager, dcsHandle, transactionHandle, [&] {
        return RunTableRow(*this, kDispatchTable, command, dcsManager, dcsHandle, transactionHandle);
    });
}

// Carries out a row that has no handler. The row's direction selects one of the two callbacks, and
// each callback reaches the device at the entry's object size. For example, reading the DC motor
// data makes two 4-byte reads and one 2-byte read, whichever size the command's current parameters
// have.
int CGatewayDriveToKora4::TransferObjects(const SDispatchRow& row, CCommandRoot* command,
                                          CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                          uintptr_t transactionHandle)
{
    // Tested first because both the status reset and the transfer below dereference the command.
    if (command == nullptr)
    {
        return 0;
    }
    // Done before the transfer, so that it cannot wipe what the transfer records in the command.
    // Among the rows that ask for it are those of the homing parameters, the position profile and
    // the position window.
    if (row.resetStatus)
    {
        command->ResetStatus();
    }
    return TransferObjectList(
        *command, row.objects, row.direction == ETransfer::ReadToReturns, 1, CErrorInfo(),
        [&](const SObjectTransfer& object, uint32_t* value, CErrorInfo* errorInfo) {
            return ReadObjectValue(dcsManager, dcsHandle, transactionHandle, object.index, object.subIndex,
                                   object.objectSize, value, errorInfo);
        },
        [&](const SObjectTransfer& object, uint32_t value, CErrorInfo* errorInfo) {
            return WriteObjectValue(dcsManager, dcsHandle, transactionHandle, object.index, object.subIndex,
                                    object.objectSize, value, errorInfo);
        });
}

// Reads the main sensor type and lets through 0 to 9. A larger value, such as 10, turns a
// successful read into a failure with kSensorConfigurationUnknown.
int CGatewayDriveToKora4::GetSensorType(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint16_t sensorType = 0;
    int ok = ReadMainSensorType(dcsManager, dcsHandle, transactionHandle, &sensorType);
    // A failed read answers type 0, but so does a device that really reports 0. Callers must
    // therefore look at the result and not at the type alone.
    if (!ok)
    {
        sensorType = 0;
    }
    else if (sensorType > kMaxMainSensorType)
    {
        sensorType = 0;
        ok = 0;
        SetGatewayError(ErrorCode::kSensorConfigurationUnknown, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    // Set on failure too, so the caller finds a defined 0 in the return parameter and not an
    // unknown type.
    command->SetReturnParameterData(0, &sensorType, sizeof(sensorType));
    return ok;
}

// Changes only the polarity bit. A plain Writes row would replace the whole 16-bit object and lose
// its other settings.
int CGatewayDriveToKora4::SetHallSensorParameter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                 uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto invertedPolarity = InputValue<uint16_t>(*command, 0);
    // The mask 0x0001 limits the change to bit 0, the same bit that the Get command picks out
    // through kHallSensorPolarity.
    const int ok = ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, 0x301A, 1, invertedPolarity,
                                          0x0001, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Reads an object of 1, 2 or 4 bytes into a 32-bit value, which must not be null. Narrow values
// are widened without sign: an operation mode of -1 in the 1-byte object 0x6061 arrives as
// 0x000000FF and is the same byte again once returned in a 1-byte parameter.
int CGatewayDriveToKora4::ReadObjectValue(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                          uintptr_t transactionHandle, uint16_t index, uint8_t subIndex, uint8_t size,
                                          uint32_t* value, CErrorInfo* errorInfo)
{
    *value = 0;
    switch (size)
    {
    // The narrow readers need a variable of their own width, so the byte is read into a local and
    // then widened. Starting at 0 keeps the output defined if the read fails without storing
    // anything.
    case 1:
    {
        uint8_t byte = 0;
        const int ok = ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, index, subIndex, &byte, errorInfo);
        *value = byte;
        return ok;
    }
    case 2:
    {
        uint16_t word = 0;
        const int ok = ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, index, subIndex, &word, errorInfo);
        *value = word;
        return ok;
    }
    // The widths match, so the reader fills the caller's variable directly.
    case 4:
        return ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, index, subIndex, value, errorInfo);
    // A size such as 3 is a mistake in an object list, not a device failure: the device is not
    // accessed, the value stays 0 and the error is kInternal.
    default:
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
}

// Counterpart of ReadObjectValue. The value has to fit the object size, since higher bits are
// dropped without an error: 0x0001000A written to a 2-byte object sends 0x000A. Negative numbers
// survive this as long as they fit, because their low bytes are kept.
int CGatewayDriveToKora4::WriteObjectValue(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           uintptr_t transactionHandle, uint16_t index, uint8_t subIndex,
                                           uint8_t size, uint32_t value, CErrorInfo* errorInfo)
{
    switch (size)
    {
    case 1:
        return WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, index, subIndex,
                                static_cast<uint8_t>(value), errorInfo);
    case 2:
        return WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, index, subIndex,
                                 static_cast<uint16_t>(value), errorInfo);
    case 4:
        return WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, index, subIndex, value, errorInfo);
    // Nothing is written for any other size; the caller gets 0 and kInternal, as when reading.
    default:
        SetGatewayError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
}

// Guard for code about to use the manager: on false the error is already filled in, and the caller
// only has to stop and report it.
bool CGatewayDriveToKora4::RequireManager(const CDeviceCommandSetManager* dcsManager, CErrorInfo* errorInfo) const
{
    if (dcsManager != nullptr)
    {
        return true;
    }
    SetGatewayError(ErrorCode::kInternal, errorInfo);
    return false;
}

// False can mean another stack, a missing manager or a failed name query, so it does not prove
// that a different stack is in use. The query's own error is not handed on.
bool CGatewayDriveToKora4::IsProtocolStack(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           const char* stackName)
{
    CStdStr name;
    // The order of the tests matters: the manager is checked before it is called, and the name is
    // compared only after the query has succeeded.
    return dcsManager != nullptr && dcsManager->GetProtocolStackName(dcsHandle, &name, nullptr) && name == stackName;
}
