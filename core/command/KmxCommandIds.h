// The ids of the KMX commands, one namespace per command set (the set is the id's upper
// digits), each constant named after its command. The catalogues, the command groups and the
// gateways' dispatch tables name the ids from here.
#pragma once

#include <cstdint>

namespace KmxCommandId
{
namespace CanOpen
{
// An id is the set number shifted left by 16 bits plus the number of the command in the set:
// 0x10011 is set 0x1, command 0x11. The names kGetObject, kSetObject, kStore, kRestore and
// kRestoreFactory also exist in Parameter with other values, so code that opens both namespaces
// must qualify them.
constexpr uint32_t kGetObject = 0x10001;
constexpr uint32_t kSetObject = 0x10002;
constexpr uint32_t kRestore = 0x10003;
constexpr uint32_t kStore = 0x10004;
constexpr uint32_t kRestoreFactory = 0x10005;
constexpr uint32_t kLoad = 0x10006;
constexpr uint32_t kStoreAs = 0x10007;
// Numbering restarts at 0x11 for the CAN frame commands and at 0x21 for the LSS ones; the ids
// within a set are therefore not contiguous and cannot serve as array indexes.
constexpr uint32_t kRequestCANFrame = 0x10011;
constexpr uint32_t kSendCANFrame = 0x10012;
constexpr uint32_t kReadCANFrame = 0x10013;
constexpr uint32_t kSendNMTService = 0x10014;
constexpr uint32_t kSendLSSFrame = 0x10021;
constexpr uint32_t kReadLSSFrame = 0x10022;
// Has a number range of its own, away from kGetObject at 0x10001.
constexpr uint32_t kGetCompleteObject = 0x10031;
}

namespace Configuration
{
// Up to 0x2005C each setter has an odd number and its getter the next even one, for example
// 0x20001 and 0x20002. Later ids break this pattern, so a getter's id must not be computed from
// its setter's.
constexpr uint32_t kSetPositionRegulatorGain = 0x20001;
constexpr uint32_t kGetPositionRegulatorGain = 0x20002;
constexpr uint32_t kSetPositionRegulatorFeedForward = 0x20003;
constexpr uint32_t kGetPositionRegulatorFeedForward = 0x20004;
constexpr uint32_t kSetVelocityRegulatorGain = 0x20011;
constexpr uint32_t kGetVelocityRegulatorGain = 0x20012;
constexpr uint32_t kSetVelocityRegulatorFeedForward = 0x20013;
constexpr uint32_t kGetVelocityRegulatorFeedForward = 0x20014;
constexpr uint32_t kSetCurrentRegulatorGain = 0x20021;
constexpr uint32_t kGetCurrentRegulatorGain = 0x20022;
constexpr uint32_t kSetMaxFollowingError = 0x20031;
constexpr uint32_t kGetMaxFollowingError = 0x20032;
constexpr uint32_t kSetMaxProfileVelocity = 0x20033;
constexpr uint32_t kGetMaxProfileVelocity = 0x20034;
constexpr uint32_t kSetMaxAcceleration = 0x20035;
constexpr uint32_t kGetMaxAcceleration = 0x20036;
constexpr uint32_t kSetVelocityUnits = 0x20041;
constexpr uint32_t kGetVelocityUnits = 0x20042;
constexpr uint32_t kSetMotorParameter = 0x20051;
constexpr uint32_t kGetMotorParameter = 0x20052;
constexpr uint32_t kSetMotorType = 0x20053;
constexpr uint32_t kGetMotorType = 0x20054;
constexpr uint32_t kSetDcMotorParameter = 0x20055;
constexpr uint32_t kGetDcMotorParameter = 0x20056;
constexpr uint32_t kSetEcMotorParameter = 0x20057;
constexpr uint32_t kGetEcMotorParameter = 0x20058;
constexpr uint32_t kSetDcMotorParameterEx = 0x20059;
constexpr uint32_t kGetDcMotorParameterEx = 0x2005A;
constexpr uint32_t kSetEcMotorParameterEx = 0x2005B;
constexpr uint32_t kGetEcMotorParameterEx = 0x2005C;
// A getter without a setter, on an odd number where the pairs before it have their setter.
constexpr uint32_t kGetNominalCurrentValue = 0x2005D;
constexpr uint32_t kSetEncoderParameter = 0x20061;
constexpr uint32_t kGetEncoderParameter = 0x20062;
constexpr uint32_t kSetSensorType = 0x20063;
constexpr uint32_t kGetSensorType = 0x20064;
constexpr uint32_t kSetIncEncoderParameter = 0x20065;
constexpr uint32_t kGetIncEncoderParameter = 0x20066;
constexpr uint32_t kSetHallSensorParameter = 0x20067;
constexpr uint32_t kGetHallSensorParameter = 0x20068;
constexpr uint32_t kSetSsiAbsEncoderParameter = 0x20069;
// The numbers are hexadecimal, so this getter is 7 above its setter at 0x20069, not 1.
constexpr uint32_t kGetSsiAbsEncoderParameter = 0x20070;
constexpr uint32_t kGetMainSensorResolution = 0x20071;
// For the two extended variants the order turns round: the getter comes first (0x20072, 0x20074)
// and the setter follows (0x20073, 0x20075).
constexpr uint32_t kGetSsiAbsEncoderParameterEx = 0x20072;
constexpr uint32_t kSetSsiAbsEncoderParameterEx = 0x20073;
constexpr uint32_t kGetSsiAbsEncoderParameterEx2 = 0x20074;
constexpr uint32_t kSetSsiAbsEncoderParameterEx2 = 0x20075;
constexpr uint32_t kGetAuxiliarySensorResolution = 0x20076;
constexpr uint32_t kSetControllerGain = 0x20081;
constexpr uint32_t kGetControllerGain = 0x20082;
// The measure method ids from 0x20091 to 0x20096 are all getters.
constexpr uint32_t kGetDigitalEncoder1MeasureMethod = 0x20091;
constexpr uint32_t kGetSsiAbsoluteEncoderMeasureMethod = 0x20092;
constexpr uint32_t kGetDigitalEncoder2MeasureMethod = 0x20093;
constexpr uint32_t kGetHallSensorMeasureMethod = 0x20094;
constexpr uint32_t kGetIncrementalAbsoluteEncoderMeasureMethod = 0x20095;
constexpr uint32_t kGetBissAbsoluteEncoderMeasureMethod = 0x20096;
}

namespace DataRecorder
{
constexpr uint32_t kSetRecorderParameter = 0x30001;
constexpr uint32_t kGetRecorderParameter = 0x30002;
constexpr uint32_t kEnableTrigger = 0x30003;
constexpr uint32_t kDisableAllTrigger = 0x30004;
// Easily confused with kActiveChannel (0x30007), which is a different id. The counterpart,
// kDeactivateAllChannels, names all channels and not a single one.
constexpr uint32_t kActivateChannel = 0x30005;
constexpr uint32_t kDeactivateAllChannels = 0x30006;
constexpr uint32_t kActiveChannel = 0x30007;
// Scada has a kGetVariable too, with the value 0xC0032; which one an unqualified name means
// depends on the namespace opened.
constexpr uint32_t kGetVariable = 0x30008;
constexpr uint32_t kGetMaxNumberOfSamples = 0x30009;
// Counting goes on in hexadecimal after 0x30009, so this is the tenth id of its range, and the
// range runs up to 0x3000E.
constexpr uint32_t kGetNbOfRecordedSamples = 0x3000A;
constexpr uint32_t kSetNbOfPrecedingSamples = 0x3000B;
constexpr uint32_t kGetNbOfPrecedingSamples = 0x3000C;
constexpr uint32_t kGetNumberOfSamplingVariables = 0x3000D;
constexpr uint32_t kGetSamplingPeriod = 0x3000E;
// The recorder control range runs from 0x30011 to 0x30018. The configuration pair sits here at its
// end, while the similar parameter pair opens the set at 0x30001.
constexpr uint32_t kStartRecorder = 0x30011;
constexpr uint32_t kStopRecorder = 0x30012;
constexpr uint32_t kForceTrigger = 0x30013;
constexpr uint32_t kIsRecorderRunning = 0x30014;
constexpr uint32_t kIsRecorderTriggered = 0x30015;
constexpr uint32_t kGetRecorderStatus = 0x30016;
constexpr uint32_t kSetRecorderConfiguration = 0x30017;
constexpr uint32_t kGetRecorderConfiguration = 0x30018;
// The size and the data of a channel vector are separate commands with separate ids;
// kReadDataBuffer has its own range at 0x30031.
constexpr uint32_t kReadChannelVectorSize = 0x30021;
constexpr uint32_t kReadChannelDataVector = 0x30022;
constexpr uint32_t kGetVectorStartOffset = 0x30023;
constexpr uint32_t kReadDataBuffer = 0x30031;
}

namespace Device
{
// Both ids have a row in the Device catalogue; an id added here is unknown to that group until it
// gets a row as well.
constexpr uint32_t kGetVersion = 0x40001;
constexpr uint32_t kGetDeviceType = 0x40002;
}

namespace ErrorHandling
{
// kResetDevice and kWaitForReboot exist in Scanning too, as 0xD0024 and 0xD0025, and are not
// interchangeable: these two take a rebootTimeout, whereas the Scanning reset takes a broadcast
// flag and its wait takes no argument.
constexpr uint32_t kResetDevice = 0x50001;
constexpr uint32_t kWaitForReboot = 0x50002;
constexpr uint32_t kClearDeviceErrors = 0x50011;
constexpr uint32_t kGetNbOfDeviceErrors = 0x50012;
constexpr uint32_t kGetDeviceErrorCode = 0x50013;
constexpr uint32_t kGotoSafeState = 0x50021;
}

namespace EtherCat
{
constexpr uint32_t kReadEscRegister = 0x60001;
constexpr uint32_t kWriteEscRegister = 0x60002;
// The state machine ids start at 0x60011 and the version and identity reads at 0x60021, each range
// leaving numbers free behind it.
constexpr uint32_t kInitESM = 0x60011;
constexpr uint32_t kChangeESMState = 0x60012;
constexpr uint32_t kReadApplicationLayerStatus = 0x60013;
constexpr uint32_t kReadApplicationLayerStatusCode = 0x60014;
constexpr uint32_t kGetEsmState = 0x60015;
constexpr uint32_t kReadSoftwareVersion = 0x60021;
constexpr uint32_t kReadHardwareVersion = 0x60022;
constexpr uint32_t kReadApplicationNumber = 0x60023;
constexpr uint32_t kReadApplicationVersion = 0x60024;
// The same name stands for 0xD0001 in Scanning, so the set must be clear wherever this constant is
// used.
constexpr uint32_t kReadVendorId = 0x60025;
}

namespace Firmware
{
constexpr uint32_t kGetBaseSectorVersion = 0x70001;
constexpr uint32_t kGetSerialNumber = 0x70002;
constexpr uint32_t kProgramHardwareInfos = 0x70003;
// Starts a range of its own, apart from the three ids that deal with versions, serial number and
// hardware data.
constexpr uint32_t kCleanupCommunication = 0x70011;
}

namespace InputsOutputs
{
// The four configuration ids carry neither Set nor Get in their names, unlike nearly all the value
// ids that follow.
constexpr uint32_t kDigitalInputConfiguration = 0x80001;
constexpr uint32_t kDigitalOutputConfiguration = 0x80002;
constexpr uint32_t kAnalogInputConfiguration = 0x80003;
constexpr uint32_t kAnalogOutputConfiguration = 0x80004;
constexpr uint32_t kGetAllDigitalInputs = 0x80005;
constexpr uint32_t kGetAllDigitalOutputs = 0x80006;
constexpr uint32_t kGetAnalogInput = 0x80007;
constexpr uint32_t kGetAnalogInputVoltage = 0x80008;
constexpr uint32_t kGetAnalogInputState = 0x80009;
// The setters follow the getters as a block, so the partner is at no fixed distance: the digital
// outputs are read with 0x80006 and set with 0x8000A.
constexpr uint32_t kSetAllDigitalOutputs = 0x8000A;
constexpr uint32_t kSetAnalogOutput = 0x8000B;
constexpr uint32_t kSetAnalogOutputVoltage = 0x8000C;
constexpr uint32_t kSetAnalogOutputState = 0x8000D;
constexpr uint32_t kSetPositionMarkerParameter = 0x80011;
constexpr uint32_t kGetPositionMarkerParameter = 0x80012;
// Position markers have only an activate and deactivate pair; position compare has a separate
// enable and disable pair besides (0x80025, 0x80026).
constexpr uint32_t kActivatePositionMarker = 0x80013;
constexpr uint32_t kDeactivatePositionMarker = 0x80014;
constexpr uint32_t kReadPositionMarkerCounter = 0x80015;
constexpr uint32_t kReadPositionMarkerCapturedPosition = 0x80016;
constexpr uint32_t kResetPositionMarkerCounter = 0x80017;
constexpr uint32_t kSetPositionCompareParameter = 0x80021;
constexpr uint32_t kGetPositionCompareParameter = 0x80022;
constexpr uint32_t kActivatePositionCompare = 0x80023;
constexpr uint32_t kDeactivatePositionCompare = 0x80024;
constexpr uint32_t kEnablePositionCompare = 0x80025;
constexpr uint32_t kDisablePositionCompare = 0x80026;
constexpr uint32_t kSetPositionCompareReferencePosition = 0x80027;
}

namespace Motion
{
constexpr uint32_t kGetMovementState = 0x90001;
constexpr uint32_t kGetCurrentIs = 0x90002;
constexpr uint32_t kGetCurrentIsAveraged = 0x90003;
constexpr uint32_t kGetPositionIs = 0x90004;
constexpr uint32_t kGetVelocityIs = 0x90005;
constexpr uint32_t kGetVelocityIsAveraged = 0x90006;
// The Ex variants were given numbers behind the plain ones, each 5 above its partner: 0x90002 and
// 0x90007, 0x90003 and 0x90008.
constexpr uint32_t kGetCurrentIsEx = 0x90007;
constexpr uint32_t kGetCurrentIsAveragedEx = 0x90008;
}

namespace OperationMode
{
// The largest set. Its ranges follow the modes, with the second-lowest hexadecimal digit changing
// from one range to the next.
constexpr uint32_t kSetOperationMode = 0xA0001;
constexpr uint32_t kGetOperationMode = 0xA0002;
// Here the getter comes before the setter, the reverse of the operation mode pair just above; the
// velocity and position setpoints follow this order too.
constexpr uint32_t kGetCurrentMust = 0xA0011;
constexpr uint32_t kSetCurrentMust = 0xA0012;
// Activate, deactivate, enable and disable are four different ids. The same four recur in this
// order for velocity from 0xA0041 and for position from 0xA0061, but the current ones start at
// 0xA0014 and so end in other digits.
constexpr uint32_t kActivateAnalogCurrentSetpoint = 0xA0014;
constexpr uint32_t kDeactivateAnalogCurrentSetpoint = 0xA0015;
constexpr uint32_t kEnableAnalogCurrentSetpoint = 0xA0016;
constexpr uint32_t kDisableAnalogCurrentSetpoint = 0xA0017;
constexpr uint32_t kGetCurrentMustEx = 0xA0018;
constexpr uint32_t kSetCurrentMustEx = 0xA0019;
// The number before this one, 0xA001A, is not assigned, so the run from 0xA0014 to 0xA001C has a
// hole.
constexpr uint32_t kSetCurrentMustWithNominalCurrent = 0xA001B;
constexpr uint32_t kSetCurrentOffsetValue = 0xA001C;
constexpr uint32_t kDoCurrentPulse = 0xA0021;
constexpr uint32_t kGetVelocityMust = 0xA0031;
constexpr uint32_t kSetVelocityMust = 0xA0032;
constexpr uint32_t kActivateAnalogVelocitySetpoint = 0xA0041;
constexpr uint32_t kDeactivateAnalogVelocitySetpoint = 0xA0042;
constexpr uint32_t kEnableAnalogVelocitySetpoint = 0xA0043;
constexpr uint32_t kDisableAnalogVelocitySetpoint = 0xA0044;
constexpr uint32_t kGetPositionMust = 0xA0051;
constexpr uint32_t kSetPositionMust = 0xA0052;
constexpr uint32_t kActivateAnalogPositionSetpoint = 0xA0061;
constexpr uint32_t kDeactivateAnalogPositionSetpoint = 0xA0062;
constexpr uint32_t kEnableAnalogPositionSetpoint = 0xA0063;
constexpr uint32_t kDisableAnalogPositionSetpoint = 0xA0064;
constexpr uint32_t kInitCyclicSyncTorqueMode = 0xA0071;
constexpr uint32_t kSetTargetTorque = 0xA0072;
constexpr uint32_t kGetTargetTorque = 0xA0073;
constexpr uint32_t kGetTorqueIs = 0xA0074;
constexpr uint32_t kFindHome = 0xA0081;
constexpr uint32_t kGetHomingParameter = 0xA0082;
constexpr uint32_t kSetHomingParameter = 0xA0083;
constexpr uint32_t kStopHoming = 0xA0084;
constexpr uint32_t kDefinePosition = 0xA0085;
constexpr uint32_t kGetHomingState = 0xA0086;
// The profile getter and setter lie apart, at 0xA0091 and 0xA0095, with the movement commands
// between them; the velocity profile does the same with 0xA00A2 and 0xA00A5.
constexpr uint32_t kGetPositionProfile = 0xA0091;
constexpr uint32_t kGetTargetPosition = 0xA0092;
constexpr uint32_t kHaltPositionMovement = 0xA0093;
constexpr uint32_t kMoveToPosition = 0xA0094;
constexpr uint32_t kSetPositionProfile = 0xA0095;
constexpr uint32_t kEnablePositionWindow = 0xA0096;
constexpr uint32_t kDisablePositionWindow = 0xA0097;
// The second A belongs to the command number: shifting right by 16 bits gives set 0xA and the low
// 16 bits give 0x00A1.
constexpr uint32_t kGetTargetVelocity = 0xA00A1;
constexpr uint32_t kGetVelocityProfile = 0xA00A2;
constexpr uint32_t kHaltVelocityMovement = 0xA00A3;
constexpr uint32_t kMoveWithVelocity = 0xA00A4;
constexpr uint32_t kSetVelocityProfile = 0xA00A5;
constexpr uint32_t kEnableVelocityWindow = 0xA00A6;
constexpr uint32_t kDisableVelocityWindow = 0xA00A7;
constexpr uint32_t kSetIpmBufferParameter = 0xA00B1;
constexpr uint32_t kGetIpmBufferParameter = 0xA00B2;
constexpr uint32_t kClearIpmBuffer = 0xA00B3;
constexpr uint32_t kGetFreeIpmBufferSize = 0xA00B4;
constexpr uint32_t kAddPvtValueToIpmBuffer = 0xA00B5;
constexpr uint32_t kStartIpmTrajectory = 0xA00B6;
constexpr uint32_t kStopIpmTrajectory = 0xA00B7;
constexpr uint32_t kGetIpmStatus = 0xA00B8;
constexpr uint32_t kSetMasterEncoderParameter = 0xA00C1;
constexpr uint32_t kGetMasterEncoderParameter = 0xA00C2;
constexpr uint32_t kSetStepDirectionParameter = 0xA00D1;
constexpr uint32_t kGetStepDirectionParameter = 0xA00D2;
constexpr uint32_t kDoTuning = 0xA00E1;
}

namespace Parameter
{
// Shares five names with CanOpen but not their numbering: kStore is 0xB0011 here and 0x10004
// there, and store precedes restore here.
constexpr uint32_t kGetObject = 0xB0001;
constexpr uint32_t kSetObject = 0xB0002;
constexpr uint32_t kStore = 0xB0011;
constexpr uint32_t kRestore = 0xB0012;
constexpr uint32_t kRestoreFactory = 0xB0013;
// The All variants have their own range and are distinct ids, not a flag on kStore and kRestore.
constexpr uint32_t kStoreAll = 0xB0021;
constexpr uint32_t kRestoreAll = 0xB0022;
}

namespace Scada
{
constexpr uint32_t kSetBootupBehavior = 0xC0001;
constexpr uint32_t kGetBootupBehavior = 0xC0002;
// The three kinds of start have one id each, so the choice between cold, warm and hot is made by
// the id.
constexpr uint32_t kColdstartPlc = 0xC0021;
constexpr uint32_t kWarmstartPlc = 0xC0022;
constexpr uint32_t kHotstartPlc = 0xC0023;
constexpr uint32_t kStopPlc = 0xC0024;
constexpr uint32_t kGetPlcStatus = 0xC0025;
constexpr uint32_t kErasePlc = 0xC0026;
// From here the ranges begin at digit 0 (0xC0030, 0xC0040, 0xC0050), while the two ranges above
// begin at 1.
constexpr uint32_t kInitVariableTable = 0xC0030;
constexpr uint32_t kSetVariable = 0xC0031;
constexpr uint32_t kGetVariable = 0xC0032;
// Process data goes one way per direction: inputs are only set and outputs only read, as a value,
// a bit or an image.
constexpr uint32_t kSetProcessInput = 0xC0040;
constexpr uint32_t kGetProcessOutput = 0xC0041;
constexpr uint32_t kSetProcessInputBit = 0xC0042;
constexpr uint32_t kGetProcessOutputBit = 0xC0043;
constexpr uint32_t kSetProcessInputImage = 0xC0050;
constexpr uint32_t kGetProcessOutputImage = 0xC0051;
}

namespace Scanning
{
// The numbers follow the order of the first six catalogue rows, but the rows after them are
// arranged differently, so a row must be found by its id and not by position.
constexpr uint32_t kReadVendorId = 0xD0001;
constexpr uint32_t kReadDeviceType = 0xD0002;
constexpr uint32_t kReadDeviceName = 0xD0003;
constexpr uint32_t kReadProductCode = 0xD0004;
constexpr uint32_t kReadRevisionNumber = 0xD0005;
constexpr uint32_t kReadSerialNumber = 0xD0006;
constexpr uint32_t kReadNodeId = 0xD0011;
constexpr uint32_t kWriteNodeId = 0xD0012;
constexpr uint32_t kReadStationId = 0xD0013;
constexpr uint32_t kWriteStationId = 0xD0014;
constexpr uint32_t kReadTransferRate = 0xD0021;
constexpr uint32_t kWriteTransferRate = 0xD0022;
// The third kStore, next to 0x10004 and 0xB0011; in this set it takes no arguments and returns
// nothing.
constexpr uint32_t kStore = 0xD0023;
constexpr uint32_t kResetDevice = 0xD0024;
constexpr uint32_t kWaitForReboot = 0xD0025;
constexpr uint32_t kIsIdentifySupported = 0xD0031;
constexpr uint32_t kStartIdentify = 0xD0032;
constexpr uint32_t kStopIdentify = 0xD0033;
constexpr uint32_t kIsIdentifying = 0xD0034;
constexpr uint32_t kIsDeviceDisabled = 0xD0041;
constexpr uint32_t kIsDeviceNmtPreoperational = 0xD0042;
}

namespace StateMachine
{
// In this set odd numbers read a state and even numbers change one, as the catalogue rows show:
// the odd ids have a return value, the even ids have none.
constexpr uint32_t kGetFaultState = 0xE0001;
constexpr uint32_t kClearFault = 0xE0002;
constexpr uint32_t kGetDeviceState = 0xE0003;
constexpr uint32_t kSetDeviceState = 0xE0004;
constexpr uint32_t kGetDisableState = 0xE0005;
constexpr uint32_t kSetDisableState = 0xE0006;
constexpr uint32_t kGetEnableState = 0xE0007;
constexpr uint32_t kSetEnableState = 0xE0008;
constexpr uint32_t kGetQuickStopState = 0xE0009;
constexpr uint32_t kSetQuickStopState = 0xE000A;
// The jump from 0xE000A to 0xE0011 keeps that odd and even split intact.
constexpr uint32_t kGetStoppingState = 0xE0011;
constexpr uint32_t kSetStoppingState = 0xE0012;
}

namespace Gateway
{
// The only id of its set, numbered 2 where the other sets begin with 1.
constexpr uint32_t kSetGatewaySetting = 0xF0002;
}
}
