/*
 * Turns drive commands into object accesses on a Dekt device, mostly by data instead of code.
 * ProcessCommand obtains the command set manager, DispatchCommand offers the command to the shared
 * Kora4 handlers together with a callback into the dispatch table, and a table row names either a
 * handler method or a list of objects. TransferObjects works through such a list, after settling
 * which axis the row addresses; ObjectIndex then moves each index to that axis. The object lists
 * and the table are constant, so a simple command is added by a list and a row, without a new
 * method.
 */
#include "family_gateways/dekt/GatewayDriveToDekt.h"

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "core/layer/LayerManagerBase.h"
#include "core/od/CiA402Objects.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/DriveTableRows.h"
#include "family_gateways/kora4/Kora4DriveRows.h"


namespace
{
constexpr const char* kClassName = "CGatewayDriveToDekt";
constexpr const char* kProducerName = "GatewayDriveToDekt";
// The constructor creates this many recorder channels in the gateway.
constexpr uint16_t kRecorderChannelCount = 20;
// Handed to ClearRecorderChannels as a template argument by the kDeactivateAllChannels row, so it
// has to remain a compile-time constant.
constexpr uint16_t kRecorderChannelVariables = 0x2700;
// The pause of the scanning reset before the reboot is awaited.
constexpr uint32_t kScanningResetPause = 2000;

using G = CGatewayDriveToDekt;
using Row = G::SRow;
using Object = G::SObject;
using Address = G::EAddress;
using Axis = G::EAxis;
using Direction = G::ETransfer;

// Builds a row without a handler method: the null pointer leaves the work to the object list. The
// span only refers to the list, which is why the lists are arrays at namespace scope that live as
// long as the table.
constexpr Row Reads(uint32_t commandId, std::span<const Object> objects, Axis axis)
{
    return {commandId, nullptr, Direction::ReadToReturns, objects, axis};
}
// The counterpart of Reads for the other direction. One list can serve both, as kMaxAcceleration
// does for its set and get commands, so changing an entry changes both commands.
constexpr Row Writes(uint32_t commandId, std::span<const Object> objects, Axis axis)
{
    return {commandId, nullptr, Direction::WriteFromInputs, objects, axis};
}

// Device objects exist once, so ObjectIndex leaves their index alone. Recorder lists that name no
// address rely on the default of the field.
constexpr Address kDevice = Address::Device;
// For the standardised drive objects in the 0x6000 range, whose axis shift differs in kind from
// that of the device's own objects; see ObjectIndex.
constexpr Address kCiA402 = Address::CiA402Axis;
constexpr Address kAxisObject = Address::DeviceAxis;
// The indices here are those of axis 0. An entry marked kAxisObject is shifted by 48 per axis, so
// the motor data of axis 1 is at 0x4025 + 0x30 = 0x4055.
constexpr uint16_t kMotorData = 0x4025;
constexpr uint16_t kHoming = 0x400F;
constexpr uint16_t kActualValues = 0x4024;
constexpr uint16_t kRecorderSettings = 0x2701;
constexpr uint16_t kRecorderTrigger = 0x2702;
constexpr uint16_t kRecorderControl = 0x2704;
// The first of the two writes that start the recorder and the only one that stops it. The object
// takes 2 bytes, which the value fits.
constexpr uint32_t kRecorderStop = 0xFFFE;

// Limits and motor: the nominal current, the maximal output current, the thermal time constant
// and, for brushless motors, the pole pairs. The short forms carry the currents in 16 bits.
constexpr Object kMaxFollowingError[] = {{0x6065, 0, 4, 4, kCiA402}};
constexpr Object kMaxProfileVelocity[] = {{0x607F, 0, 4, 4, kCiA402}};
constexpr Object kMaxAcceleration[] = {{0x60C5, 0, 4, 4, kCiA402}};
// Used for reading only; setting the motor type goes through the method SetMotorType.
constexpr Object kMotorType[] = {{0x6402, 0, 2, 2, kCiA402}};
// In each entry the third number is the size of the object and the fourth the size of the
// command's parameter. Both currents are 4-byte objects with 2-byte parameters here, so a current
// of 70000 units exceeds the 65535 this form can carry and needs the Ex form. The entries follow
// the order of the command's parameters.
constexpr Object kDcMotor[] = {{kMotorData, 3, 4, 2, kAxisObject}, {kMotorData, 4, 4, 2, kAxisObject},
                               {kMotorData, 6, 2, 2, kAxisObject}};
// The DC list with the pole pairs appended as the last parameter. They are a single byte on both
// sides, sub 5, although they come after sub 6.
constexpr Object kEcMotor[] = {{kMotorData, 3, 4, 2, kAxisObject}, {kMotorData, 4, 4, 2, kAxisObject},
                               {kMotorData, 6, 2, 2, kAxisObject}, {kMotorData, 5, 1, 1, kAxisObject}};
// The same objects as kDcMotor, with 4-byte parameters for the two currents so that nothing is
// narrowed. The time constant stays at 2 bytes.
constexpr Object kDcMotorEx[] = {{kMotorData, 3, 4, 4, kAxisObject}, {kMotorData, 4, 4, 4, kAxisObject},
                                 {kMotorData, 6, 2, 2, kAxisObject}};
// Must keep the same objects and order as kEcMotor; only the parameter size of the currents
// differs.
constexpr Object kEcMotorEx[] = {{kMotorData, 3, 4, 4, kAxisObject}, {kMotorData, 4, 4, 4, kAxisObject},
                                 {kMotorData, 6, 2, 2, kAxisObject}, {kMotorData, 5, 1, 1, kAxisObject}};

// Data recorder (one per device, no axis).
constexpr Object kMaxNumberOfSamples[] = {{kRecorderSettings, 4, 2, 2}};
// Reads the same object as kMaxNumberOfSamples, but hands the 2-byte value out as a 4-byte return.
constexpr Object kChannelVectorSize[] = {{kRecorderSettings, 4, 2, 4}};
constexpr Object kNbOfRecordedSamples[] = {{0x2705, 1, 2, 2}};
// Shared by the set and the get command for the preceding samples.
constexpr Object kNbOfPrecedingSamples[] = {{kRecorderTrigger, 6, 2, 2}};
// Delivers the whole status word, of which the next two lists each take one bit.
constexpr Object kRecorderStatus[] = {{kRecorderControl, 2, 2, 2}};
// The last field selects a bit of the status word, here bit 0. A status of 0x0001 means running
// but not triggered, 0x0003 means both.
constexpr Object kRecorderRunning[] = {{kRecorderControl, 2, 2, 4, kDevice, 0, false, 0}};
// Bit 1 of the same word that kRecorderRunning reads; each command performs its own read, so two
// answers may come from different moments.
constexpr Object kRecorderTriggered[] = {{kRecorderControl, 2, 2, 4, kDevice, 0, false, 1}};
// A parameter size of 0 marks a constant: the value in the entry is written and nothing is taken
// from the command. The order matters, since the stop value has to go out before the 1 that starts
// the recorder.
constexpr Object kStartRecorder[] = {{kRecorderControl, 1, 2, 0, kDevice, kRecorderStop},
                                     {kRecorderControl, 1, 2, 0, kDevice, 1}};
constexpr Object kStopRecorder[] = {{kRecorderControl, 1, 2, 0, kDevice, kRecorderStop}};
// Writes 3, which is the start value 1 with bit 1 added, to the same control object as start and
// stop.
constexpr Object kForceTrigger[] = {{kRecorderControl, 1, 2, 0, kDevice, 3}};

// Actual values of the axis.
constexpr Object kMovementState[] = {{CiA402Object::kStatusword, 0, 2, 4, kCiA402, 0, false, 10}};
// The object has 4 bytes and the return 2, so this form holds only currents that fit 16 bits;
// kCurrentIsEx returns the full value of the same object.
constexpr Object kCurrentIs[] = {{kActualValues, 1, 4, 2, kAxisObject}};
constexpr Object kCurrentIsAveraged[] = {{kActualValues, 2, 4, 2, kAxisObject}};
constexpr Object kPositionIs[] = {{0x6064, 0, 4, 4, kCiA402}};
constexpr Object kVelocityIs[] = {{0x606C, 0, 4, 4, kCiA402}};
// Unlike the momentary velocity in 0x606C, the averaged one is a device object, so its index takes
// the device's axis shift and not the CiA 402 one.
constexpr Object kVelocityIsAveraged[] = {{0x4003, 2, 4, 4, kAxisObject}};
constexpr Object kCurrentIsEx[] = {{kActualValues, 1, 4, 4, kAxisObject}};
constexpr Object kCurrentIsAveragedEx[] = {{kActualValues, 2, 4, 4, kAxisObject}};

// Operation modes: the mode shown, set-points, profiles, the position window (0xFFFFFFFF switches
// it off), halts, and the homing parameters (acceleration, the two speeds, the home offset, the
// current threshold that some devices lack, the home position).
constexpr Object kOperationModeDisplay[] = {{0x6061, 0, 1, 1, kCiA402}};
// Serves the set-point commands and also kGetTargetVelocity. The rows differ in axis handling:
// reading requires the axis setting, while writing falls back to axis 0.
constexpr Object kVelocityMust[] = {{0x60FF, 0, 4, 4, kCiA402}};
// Also read by kGetTargetPosition, so the position set-point and the target position are the same
// object, 0x607A.
constexpr Object kPositionMust[] = {{0x607A, 0, 4, 4, kCiA402}};
// Profile velocity, acceleration and deceleration, in the order of the command's parameters.
constexpr Object kPositionProfile[] = {{0x6081, 0, 4, 4, kCiA402}, {0x6083, 0, 4, 4, kCiA402},
                                       {0x6084, 0, 4, 4, kCiA402}};
// The position profile without 0x6081, since in velocity mode the speed comes from the target
// velocity.
constexpr Object kVelocityProfile[] = {{0x6083, 0, 4, 4, kCiA402}, {0x6084, 0, 4, 4, kCiA402}};
// The window itself has 4 bytes, the time the position must stay inside it 2 bytes.
constexpr Object kPositionWindow[] = {{0x6067, 0, 4, 4, kCiA402}, {0x6068, 0, 2, 2, kCiA402}};
// Both values are constants, so the command supplies nothing. The window time is cleared too,
// which means that enabling the window again has to provide both values, as kPositionWindow does.
constexpr Object kNoPositionWindow[] = {{0x6067, 0, 4, 0, kCiA402, 0xFFFFFFFF}, {0x6068, 0, 2, 0, kCiA402, 0}};
// Bits 0 to 3 (0x000F) keep the drive enabled and bit 8 (0x0100) requests the halt, so the axis
// stops under control instead of losing power.
constexpr Object kHalt[] = {{CiA402Object::kControlword, 0, 2, 0, kCiA402, 0x010F}};
// As kHalt, with bit 4 (0x0010) kept set. In homing mode that bit is the start bit of the homing
// operation.
constexpr Object kStopHoming[] = {{CiA402Object::kControlword, 0, 2, 0, kCiA402, 0x011F}};
// The 0x6099 entries are sub 1, the speed towards the switch, and sub 2, the speed towards the
// zero position. The true in the sub 4 entry marks the one object that may be missing on a device.
constexpr Object kHomingParameter[] = {
    {0x609A, 0, 4, 4, kCiA402},         {0x6099, 1, 4, 4, kCiA402},
    {0x6099, 2, 4, 4, kCiA402},         {kHoming, 3, 4, 4, kAxisObject},
    {kHoming, 4, 2, 2, kAxisObject, 0, true}, {kHoming, 2, 4, 4, kAxisObject},
};
// The same object as the last entry of kHomingParameter, so defining the position also changes the
// home position that the homing parameters report.
constexpr Object kHomePosition[] = {{kHoming, 2, 4, 4, kAxisObject}};

using namespace KmxCommandId;

// The family's own ids in ascending order; the shared ones are CKora4DriveHandlers'. Commands
// that address an axis fail without "AxisId" (Required) or work on axis 0 (Optional).
constexpr Row kDispatchTable[] = {
    // Set 0x1 CanOpen
    // Set 0x2 Configuration
    Writes(Configuration::kSetMaxFollowingError, kMaxFollowingError, Axis::Required),
    Reads(Configuration::kGetMaxFollowingError, kMaxFollowingError, Axis::Required),
    Writes(Configuration::kSetMaxProfileVelocity, kMaxProfileVelocity, Axis::Required),
    Reads(Configuration::kGetMaxProfileVelocity, kMaxProfileVelocity, Axis::Required),
    Writes(Configuration::kSetMaxAcceleration, kMaxAcceleration, Axis::Required),
    Reads(Configuration::kGetMaxAcceleration, kMaxAcceleration, Axis::Required),
    {Configuration::kSetVelocityUnits, &G::SetVelocityUnits},
    {Configuration::kGetVelocityUnits, &G::GetVelocityUnits},
    {Configuration::kSetMotorType, &G::SetMotorType},
    Reads(Configuration::kGetMotorType, kMotorType, Axis::Required),
    Writes(Configuration::kSetDcMotorParameter, kDcMotor, Axis::Required),
    Reads(Configuration::kGetDcMotorParameter, kDcMotor, Axis::Required),
    Writes(Configuration::kSetEcMotorParameter, kEcMotor, Axis::Required),
    Reads(Configuration::kGetEcMotorParameter, kEcMotor, Axis::Required),
    Writes(Configuration::kSetDcMotorParameterEx, kDcMotorEx, Axis::Required),
    Reads(Configuration::kGetDcMotorParameterEx, kDcMotorEx, Axis::Required),
    Writes(Configuration::kSetEcMotorParameterEx, kEcMotorEx, Axis::Required),
    Reads(Configuration::kGetEcMotorParameterEx, kEcMotorEx, Axis::Required),
    {Configuration::kSetSensorType, &G::SetSensorType},
    {Configuration::kGetSensorType, &G::GetSensorType},
    {Configuration::kSetIncEncoderParameter, &G::SetIncEncoderParameter},
    {Configuration::kGetIncEncoderParameter, &G::GetIncEncoderParameter},
    {Configuration::kSetHallSensorParameter, &G::SetHallSensorParameter},
    {Configuration::kGetHallSensorParameter, &G::GetHallSensorParameter},
    {Configuration::kSetSsiAbsEncoderParameter, &G::RunWith<G, &G::WriteSsiEncoder, 0>},
    {Configuration::kGetSsiAbsEncoderParameter, &G::RunWith<G, &G::ReadSsiEncoder, 0>},
    {Configuration::kGetMainSensorResolution, &G::GetMainSensorResolution},
    {Configuration::kGetSsiAbsEncoderParameterEx, &G::RunWith<G, &G::ReadSsiEncoder, 1>},
    {Configuration::kSetSsiAbsEncoderParameterEx, &G::RunWith<G, &G::WriteSsiEncoder, 1>},
    {Configuration::kGetSsiAbsEncoderParameterEx2, &G::RunWith<G, &G::ReadSsiEncoder, 2>},
    {Configuration::kSetSsiAbsEncoderParameterEx2, &G::RunWith<G, &G::WriteSsiEncoder, 2>},
    {Configuration::kGetAuxiliarySensorResolution, &G::GetAuxiliarySensorResolution},
    {Configuration::kSetControllerGain, &G::SetControllerGain},
    {Configuration::kGetControllerGain, &G::GetControllerGain},
    // Set 0x3 DataRecorder
    {DataRecorder::kSetRecorderParameter, &G::SetRecorderParameter},
    {DataRecorder::kGetRecorderParameter, &G::GetRecorderParameter},
    {DataRecorder::kEnableTrigger, &G::EnableTrigger},
    {DataRecorder::kDisableAllTrigger, &G::DisableAllTrigger},
    {DataRecorder::kActivateChannel, &G::ActivateChannel},
    {DataRecorder::kDeactivateAllChannels, &G::RunWith<G, &G::ClearRecorderChannels, kRecorderChannelVariables>},
    {DataRecorder::kActiveChannel, &G::ActiveChannel},
    {DataRecorder::kGetVariable, &G::GetVariable},
    Reads(DataRecorder::kGetMaxNumberOfSamples, kMaxNumberOfSamples, Axis::None),
    Reads(DataRecorder::kGetNbOfRecordedSamples, kNbOfRecordedSamples, Axis::None),
    Writes(DataRecorder::kSetNbOfPrecedingSamples, kNbOfPrecedingSamples, Axis::None),
    Reads(DataRecorder::kGetNbOfPrecedingSamples, kNbOfPrecedingSamples, Axis::None),
    {DataRecorder::kGetSamplingPeriod, &G::GetSamplingPeriod},
    Writes(DataRecorder::kStartRecorder, kStartRecorder, Axis::None),
    Writes(DataRecorder::kStopRecorder, kStopRecorder, Axis::None),
    Writes(DataRecorder::kForceTrigger, kForceTrigger, Axis::None),
    Reads(DataRecorder::kIsRecorderRunning, kRecorderRunning, Axis::None),
    Reads(DataRecorder::kIsRecorderTriggered, kRecorderTriggered, Axis::None),
    Reads(DataRecorder::kGetRecorderStatus, kRecorderStatus, Axis::None),
    {DataRecorder::kSetRecorderConfiguration, &G::SetRecorderConfiguration},
    Reads(DataRecorder::kReadChannelVectorSize, kChannelVectorSize, Axis::None),
    {DataRecorder::kReadDataBuffer, &G::ReadDataBuffer},
    // Set 0x5 ErrorHandling
    {ErrorHandling::kClearDeviceErrors, &G::ClearFault},
    {ErrorHandling::kGotoSafeState, &G::SetDisableState},
    // Set 0x7 Firmware
    {Firmware::kCleanupCommunication, &G::CleanupCommunication},
    // Set 0x8 InputsOutputs
    {InputsOutputs::kDigitalInputConfiguration, &G::DigitalInputConfiguration},
    {InputsOutputs::kDigitalOutputConfiguration, &G::DigitalOutputConfiguration},
    {InputsOutputs::kAnalogInputConfiguration, &G::Refuse},
    {InputsOutputs::kGetAllDigitalInputs, &G::GetAllDigitalInputs},
    {InputsOutputs::kGetAllDigitalOutputs, &G::GetAllDigitalOutputs},
    {InputsOutputs::kGetAnalogInput, &G::RunWith<G, &G::ReadAnalogInput, false>},
    {InputsOutputs::kGetAnalogInputVoltage, &G::RunWith<G, &G::ReadAnalogInput, true>},
    {InputsOutputs::kGetAnalogInputState, &G::GetAnalogInputState},
    {InputsOutputs::kSetAllDigitalOutputs, &G::SetAllDigitalOutputs},
    {InputsOutputs::kSetPositionMarkerParameter, &G::SetPositionMarkerParameter},
    {InputsOutputs::kGetPositionMarkerParameter, &G::GetPositionMarkerParameter},
    {InputsOutputs::kActivatePositionMarker, &G::ActivatePositionMarker},
    {InputsOutputs::kDeactivatePositionMarker, &G::DeactivatePositionMarker},
    {InputsOutputs::kReadPositionMarkerCounter, &G::ReadPositionMarkerCounter},
    {InputsOutputs::kReadPositionMarkerCapturedPosition, &G::ReadPositionMarkerCapturedPosition},
    {InputsOutputs::kResetPositionMarkerCounter, &G::ResetPositionMarkerCounter},
    // Set 0x9 Motion
    Reads(Motion::kGetMovementState, kMovementState, Axis::Optional),
    Reads(Motion::kGetCurrentIs, kCurrentIs, Axis::Required),
    Reads(Motion::kGetCurrentIsAveraged, kCurrentIsAveraged, Axis::Required),
    Reads(Motion::kGetPositionIs, kPositionIs, Axis::Required),
    Reads(Motion::kGetVelocityIs, kVelocityIs, Axis::Required),
    Reads(Motion::kGetVelocityIsAveraged, kVelocityIsAveraged, Axis::Required),
    Reads(Motion::kGetCurrentIsEx, kCurrentIsEx, Axis::Required),
    Reads(Motion::kGetCurrentIsAveragedEx, kCurrentIsAveragedEx, Axis::Required),
    // Set 0xA OperationMode
    {OperationMode::kSetOperationMode, &G::SetOperationMode},
    Reads(OperationMode::kGetOperationMode, kOperationModeDisplay, Axis::Optional),
    {OperationMode::kGetCurrentMust, &G::RunWith<G, &G::ReadCurrentMust, false>},
    {OperationMode::kSetCurrentMust, &G::SetCurrentMust},
    {OperationMode::kActivateAnalogCurrentSetpoint, &G::Refuse},
    {OperationMode::kDeactivateAnalogCurrentSetpoint, &G::Refuse},
    {OperationMode::kGetCurrentMustEx, &G::RunWith<G, &G::ReadCurrentMust, true>},
    {OperationMode::kSetCurrentMustEx, &G::SetCurrentMust},
    Reads(OperationMode::kGetVelocityMust, kVelocityMust, Axis::Required),
    Writes(OperationMode::kSetVelocityMust, kVelocityMust, Axis::Optional),
    {OperationMode::kActivateAnalogVelocitySetpoint, &G::Refuse},
    {OperationMode::kDeactivateAnalogVelocitySetpoint, &G::Refuse},
    Reads(OperationMode::kGetPositionMust, kPositionMust, Axis::Required),
    Writes(OperationMode::kSetPositionMust, kPositionMust, Axis::Optional),
    {OperationMode::kFindHome, &G::FindHome},
    Reads(OperationMode::kGetHomingParameter, kHomingParameter, Axis::Optional),
    Writes(OperationMode::kSetHomingParameter, kHomingParameter, Axis::Optional),
    Writes(OperationMode::kStopHoming, kStopHoming, Axis::Required),
    Writes(OperationMode::kDefinePosition, kHomePosition, Axis::Optional),
    {OperationMode::kGetHomingState, &G::GetHomingState},
    Reads(OperationMode::kGetPositionProfile, kPositionProfile, Axis::Required),
    Reads(OperationMode::kGetTargetPosition, kPositionMust, Axis::Required),
    Writes(OperationMode::kHaltPositionMovement, kHalt, Axis::Required),
    {OperationMode::kMoveToPosition, &G::MoveToPosition},
    Writes(OperationMode::kSetPositionProfile, kPositionProfile, Axis::Optional),
    Writes(OperationMode::kEnablePositionWindow, kPositionWindow, Axis::Optional),
    Writes(OperationMode::kDisablePositionWindow, kNoPositionWindow, Axis::Optional),
    Reads(OperationMode::kGetTargetVelocity, kVelocityMust, Axis::Required),
    Reads(OperationMode::kGetVelocityProfile, kVelocityProfile, Axis::Optional),
    Writes(OperationMode::kHaltVelocityMovement, kHalt, Axis::Required),
    {OperationMode::kMoveWithVelocity, &G::MoveWithVelocity},
    Writes(OperationMode::kSetVelocityProfile, kVelocityProfile, Axis::Optional),
    // Set 0xB Parameter
    // Set 0xD Scanning
    {Scanning::kReadVendorId, &G::ReadVendorId},
    {Scanning::kResetDevice, &G::RunWith<G, &G::ScanningReset, kScanningResetPause>},
    // Set 0xE StateMachine
    {StateMachine::kGetFaultState, &G::RunWith<G, &G::AnswerStateTest, G::EStateQuery::Fault>},
    {StateMachine::kClearFault, &G::ClearFault},
    {StateMachine::kGetDeviceState, &G::GetDeviceState},
    {StateMachine::kSetDeviceState, &G::SetDeviceState},
    {StateMachine::kSetDisableState, &G::SetDisableState},
    {StateMachine::kGetEnableState, &G::RunWith<G, &G::AnswerStateTest, G::EStateQuery::Enabled>},
    {StateMachine::kSetEnableState, &G::SetEnableState},
    {StateMachine::kGetQuickStopState, &G::RunWith<G, &G::AnswerStateTest, G::EStateQuery::QuickStop>},
    {StateMachine::kSetQuickStopState, &G::SetQuickStopState},
};

using Table = TDriveTableRows<Row>;
// Checked during the build, so a new row has to be inserted at the place of its id. A repeated id
// would leave two rows competing for one command.
static_assert(Table::IsStrictlyAscending(kDispatchTable),
              "the dispatch table must be in ascending id order without repeats");

// Gives the index to access for a list entry on the given axis. For axis 1, a DeviceAxis entry
// 0x4025 becomes 0x4055, while a Device entry such as 0x2704 stays 0x2704 whatever the axis. The
// sub-index is the same on every axis and is not touched here.
uint16_t ObjectIndex(const Object& object, uint8_t axis)
{
    switch (object.address)
    {
    case Address::CiA402Axis:
        return CGatewayKMXtoDekt::AxisCiA402Index(object.index, axis);
    case Address::DeviceAxis:
        return CGatewayKMXtoDekt::AxisIndex(object.index, axis);
    // Leaves the switch for the unchanged index below.
    case Address::Device:
        break;
    }
    return object.index;
}
}

// The channels are created before the producer is stamped. The stamp is made directly, not through
// InitErrorHandling, because a virtual call in a constructor would not reach an override of a
// derived gateway.
CGatewayDriveToDekt::CGatewayDriveToDekt()
{
    CreateRecorderChannels(kRecorderChannelCount);
    StampProducer(kProducerName);
}

CGatewayDriveToDekt::~CGatewayDriveToDekt() = default;

// Names the concrete class, so each derived gateway needs its own override; otherwise its copy
// would be a plain CGatewayDriveToDekt.
std::unique_ptr<CGateway> CGatewayDriveToDekt::Clone() const
{
    return CloneAs<CGatewayDriveToDekt>();
}

// Sets the producer again under the name the constructor used. Derived gateways override it to
// keep their own name in the errors they report.
bool CGatewayDriveToDekt::InitErrorHandling()
{
    return StampProducer(kProducerName);
}

// ProcessOnDcs checks the command and the layer below and supplies the command set manager to the
// callback. The handle of the lower layer is passed on as the manager's handle.
int CGatewayDriveToDekt::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                        uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    return ProcessOnDcs(command, lowerLayer, kClassName, [&](CDeviceCommandSetManager* dcsManager) {
        return DispatchCommand(command, dcsManager, lowerLayerHandle, transactionHandle);
    });
}

// Connects the shared Kora4 handlers with the Dekt table. The ids in the table are those the
// family treats in its own way; an id that both sides know would depend on the order inside
// Dispatch, so keep the two sets apart.
int CGatewayDriveToDekt::DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    return m_sharedHandlers.Dispatch(command, dcsManager, dcsHandle, transactionHandle, [&] {
        // The table is reached only through this callback. The gateway itself is passed because
        // the rows hold pointers to its member functions.
        return RunTableRow(*this, kDispatchTable, command, dcsManager, dcsHandle, transactionHandle);
    });
}

// The lenient way to find the axis, for rows marked Optional.
uint8_t CGatewayDriveToDekt::AxisOrFirst(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle) const
{
    uint8_t axis = 0;
    // The result is ignored and no error is collected, so a handle without "AxisId" works on axis
    // 0 instead of failing.
    GetAxisId(command, dcsManager, dcsHandle, &axis, nullptr);
    return axis;
}

// Runs a row made by Reads or Writes. The row's axis rule is applied first, then the list is
// transferred through two callbacks that know the axis and the device access. For
// kSetDcMotorParameter on axis 1, the entries go to 0x4055 subs 3, 4 and 6.
int CGatewayDriveToDekt::TransferObjects(const SRow& row, CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle)
{
    // Has to come first, as the command is dereferenced for the transfer below.
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t axis = 0;
    // Only a Required row can fail here, and its error is kept for the command. For None and
    // Optional rows the condition is true without a call to GetAxisId.
    const int ok = row.axis != EAxis::Required || GetAxisId(command, dcsManager, dcsHandle, &axis, &errorInfo);
    if (row.axis == EAxis::Optional)
    {
        // Done outside the check above so that a failed lookup leaves neither ok nor errorInfo
        // changed. A row marked None keeps axis 0, which has no effect on device objects.
        axis = AxisOrFirst(command, dcsManager, dcsHandle);
    }
    // Receives the outcome of the axis check and its error along with the list, so the command
    // gets its answer in one place whether or not the axis was found.
    return TransferObjectList(
        *command, row.objects, row.direction == ETransfer::ReadToReturns, ok, errorInfo,
        [&](const SObject& object, uint32_t* value, CErrorInfo* accessError) {
            // Reads with the size of the object, not of the parameter; the two differ in lists
            // such as kCurrentIs, with 4 and 2 bytes.
            return ReadValue(dcsManager, dcsHandle, transactionHandle, ObjectIndex(object, axis), object.subIndex,
                             object.objectSize, value, accessError);
        },
        [&](const SObject& object, uint32_t value, CErrorInfo* accessError) {
            // The value is either the command's input or the constant of the entry, and is written
            // with the object's own size, for example 2 bytes for 0x010F in kHalt.
            return WriteValue(dcsManager, dcsHandle, transactionHandle, ObjectIndex(object, axis), object.subIndex,
                              object.objectSize, value, accessError);
        });
}

// Answers commands that the table lists without carrying them out: the analog input configuration
// and switching analog current or velocity set-points on and off. The device is not accessed,
// hence the unnamed parameters.
int CGatewayDriveToDekt::Refuse(CCommandRoot* command, CDeviceCommandSetManager*, uint32_t, uintptr_t)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // Stores result 0 with an error info to which nothing has been added.
    command->SetResult(0, &errorInfo);
    return 0;
}
