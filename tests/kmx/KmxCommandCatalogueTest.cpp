/*
 * Checks ten KMX command classes against constant tables that state, for each command, its id,
 * name, inputs and return values. Three parallel lists (EClass, kClasses and kSets) are joined by
 * index, and each row of kCatalogue points back into them through its class. Some tests hand the
 * tables to shared helpers in commandtest; the id test walks them itself and tries whole id ranges
 * on live command objects. The remaining tests pick single commands and look at what a table of
 * text can't show: the XML description, buffer lengths and the match with the CanOpen commands.
 * The tables are never written to and each test builds its own commands, so the tests don't depend
 * on their order.
 */
#include "core/command/Command_KMX_CanOpen.h"
#include "tests/core/catalogue/CatalogueTable.h"
#include "tests/kmx/KmxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using commandtest::Class;
using commandtest::DescribeInputs;
using commandtest::DescribeReturns;
using commandtest::SCatalogueRow;
using commandtest::SCommandClass;
using commandtest::SUnknownId;

// The values are array indexes: kClasses[kMotion] and kSets[kMotion] must both describe the motion
// class, so the three lists have to keep the same order and length. The enum is unscoped, so a
// value converts by itself to the plain int that a row's m_class is compared with.
enum EClass
{
    kConfiguration,
    kDataRecorder,
    kEtherCat,
    kFirmware,
    kInputsOutputs,
    kMotion,
    // Has the value 6 here although its rows come second in kCatalogue. That is harmless, because
    // rows are picked by their class and not by where they stand in the table.
    kOperationMode,
    kParameter,
    kScada,
    kGateway,
};

// Each entry gives the tests a name for messages, m_make to build a command of the class and
// m_init to load another id into an existing one. Loops run to std::size of this array and use the
// same index for kSets, so an entry added here without one there would read past the end of kSets.
const SCommandClass kClasses[] = {
    Class<CCommand_KMX_Configuration>("Configuration", Layer::Application),
    Class<CCommand_KMX_DataRecorder>("DataRecorder", Layer::Application),
    Class<CCommand_KMX_EtherCat>("EtherCat", Layer::Application),
    Class<CCommand_KMX_Firmware>("Firmware", Layer::Application),
    Class<CCommand_KMX_InputsOutputs>("InputsOutputs", Layer::Application),
    Class<CCommand_KMX_Motion>("Motion", Layer::Application),
    Class<CCommand_KMX_OperationMode>("OperationMode", Layer::Application),
    Class<CCommand_KMX_Parameter>("Parameter", Layer::Application),
    Class<CCommand_KMX_Scada>("Scada", Layer::Application),
    Class<CCommand_KMX_Gateway>("Gateway", Layer::Application),
};

// The set code of each class (the high 16 bits of its ids) and how many commands it defines.
struct SCommandSet
{
    // Shifted left by 16 and joined with a 16-bit number to form an id: set code 0xA and number
    // 0x0011 give 0xA0011, "GetCurrentMust".
    uint32_t m_setCode;
    // Stated apart from the rows, so that a command which disappears from both its class and
    // kCatalogue still makes the id test fail.
    size_t m_count;
};

// Same order as EClass; the codes aren't consecutive, so they can't be worked out from the index.
// The counts add up to 219. A new command needs its row in kCatalogue, a higher count here and a
// higher grand total at the end of the id test.
const SCommandSet kSets[] = {
    {0x2, 55}, {0x3, 26}, {0x6, 12}, {0x7, 4}, {0x8, 27}, {0x9, 8}, {0xA, 62}, {0xB, 7}, {0xC, 17}, {0xF, 1},
};

// Columns are class, id, name, inputs and return values. A parameter reads as position, name,
// type, then an optional "=" with its initial value, an optional "[n]" element count after the
// type, and flags such as "hidden readonly". Positions start again at 0 for the return values:
// 0x20082 has inputs 0 and 1 and return value 0. An empty string means that the command has no
// parameters on that side. Names may repeat, as "SetCurrentMust" does for 0xA0012 and 0xA001B, so
// a command is identified by its id.
const SCatalogueRow kCatalogue[] = {
    {kConfiguration, 0x20001, "SetPositionRegulatorGain", "0 P:UInt16=100, 1 I:UInt16=100, 2 D:UInt16=100", ""},
    {kConfiguration, 0x20002, "GetPositionRegulatorGain", "", "0 P:UInt16=100, 1 I:UInt16=100, 2 D:UInt16=100"},
    {kConfiguration, 0x20003, "SetPositionRegulatorFeedForward",
     "0 velocityFeedForward:UInt16, 1 accelerationFeedForward:UInt16", ""},
    {kConfiguration, 0x20004, "GetPositionRegulatorFeedForward",
     "", "0 velocityFeedForward:UInt16, 1 accelerationFeedForward:UInt16"},
    {kConfiguration, 0x20011, "SetVelocityRegulatorGain", "0 P:UInt16=100, 1 I:UInt16=100", ""},
    {kConfiguration, 0x20012, "GetVelocityRegulatorGain", "", "0 P:UInt16=100, 1 I:UInt16=100"},
    {kConfiguration, 0x20013, "SetVelocityRegulatorFeedForward",
     "0 velocityFeedForward:UInt16, 1 accelerationFeedForward:UInt16", ""},
    {kConfiguration, 0x20014, "GetVelocityRegulatorFeedForward",
     "", "0 velocityFeedForward:UInt16, 1 accelerationFeedForward:UInt16"},
    {kConfiguration, 0x20021, "SetCurrentRegulatorGain", "0 P:UInt16=100, 1 I:UInt16=100", ""},
    {kConfiguration, 0x20022, "GetCurrentRegulatorGain", "", "0 P:UInt16=100, 1 I:UInt16=100"},
    {kConfiguration, 0x20031, "SetMaxFollowingError", "0 MaxFollowingError:UInt32=2000", ""},
    {kConfiguration, 0x20032, "GetMaxFollowingError", "", "0 MaxFollowingError:UInt32=2000"},
    {kConfiguration, 0x20033, "SetMaxProfileVelocity", "0 MaxProfileVelocity:UInt32=25000", ""},
    {kConfiguration, 0x20034, "GetMaxProfileVelocity", "", "0 MaxProfileVelocity:UInt32=25000"},
    {kConfiguration, 0x20035, "SetMaxAcceleration", "0 MaxAcceleration:UInt32=4294967295", ""},
    {kConfiguration, 0x20036, "GetMaxAcceleration", "", "0 MaxAcceleration:UInt32=4294967295"},
    {kConfiguration, 0x20041, "SetVelocityUnits",
     "0 velocityDimensionIndex:UInt8=164, 1 velocityNotationIndex:Int8", ""},
    {kConfiguration, 0x20042, "GetVelocityUnits", "", "0 velocityDimension:UInt8=164, 1 velocityNotation:UInt8"},
    {kConfiguration, 0x20051, "SetMotorParameter",
     "0 motorType:UInt16=10, 1 continuousCurrent:UInt16=1, 2 peakCurrent:UInt16=1, 3 polePair:UInt8=1, "
     "4 thermalTimeConstant:UInt16=40", ""},
    {kConfiguration, 0x20052, "GetMotorParameter",
     "",
     "0 motorType:UInt16=10, 1 continuousCurrent:UInt16=1, 2 peakCurrent:UInt16=1, 3 polePair:UInt8=1, "
     "4 thermalTimeConstant:UInt16=40"},
    {kConfiguration, 0x20053, "SetMotorType", "0 motorType:UInt16=10", ""},
    {kConfiguration, 0x20054, "GetMotorType", "", "0 motorType:UInt16=10"},
    {kConfiguration, 0x20055, "SetDcMotorParameter",
     "0 nominalCurrent:UInt16=1, 1 maxOutputCurrent:UInt16=1, 2 thermalTimeConstant:UInt16=40", ""},
    {kConfiguration, 0x20056, "GetDcMotorParameter",
     "", "0 nominalCurrent:UInt16=1, 1 maxOutputCurrent:UInt16=1, 2 thermalTimeConstant:UInt16=40"},
    {kConfiguration, 0x20057, "SetEcMotorParameter",
     "0 nominalCurrent:UInt16=1, 1 maxOutputCurrent:UInt16=1, 2 thermalTimeConstant:UInt16=40, "
     "3 nbOfPolePairs:UInt8=1", ""},
    {kConfiguration, 0x20058, "GetEcMotorParameter",
     "",
     "0 nominalCurrent:UInt16=1, 1 maxOutputCurrent:UInt16=1, 2 thermalTimeConstant:UInt16=40, "
     "3 nbOfPolePairs:UInt8=1"},
    {kConfiguration, 0x20059, "SetDcMotorParameterEx",
     "0 nominalCurrent:UInt32=1, 1 maxOutputCurrent:UInt32=1, 2 thermalTimeConstant:UInt16=40", ""},
    {kConfiguration, 0x2005A, "GetDcMotorParameterEx",
     "", "0 nominalCurrent:UInt32=1, 1 maxOutputCurrent:UInt32=1, 2 thermalTimeConstant:UInt16=40"},
    {kConfiguration, 0x2005B, "SetEcMotorParameterEx",
     "0 nominalCurrent:UInt32=1, 1 maxOutputCurrent:UInt32=1, 2 thermalTimeConstant:UInt16=40, "
     "3 nbOfPolePairs:UInt8=1", ""},
    {kConfiguration, 0x2005C, "GetEcMotorParameterEx",
     "",
     "0 nominalCurrent:UInt32=1, 1 maxOutputCurrent:UInt32=1, 2 thermalTimeConstant:UInt16=40, "
     "3 nbOfPolePairs:UInt8=1"},
    {kConfiguration, 0x2005D, "GetNominalCurrentValue", "", "0 nominalCurrent:UInt32"},
    {kConfiguration, 0x20061, "SetEncoderParameter", "0 counts:UInt16=500, 1 positionSensorType:UInt16=1", ""},
    {kConfiguration, 0x20062, "GetEncoderParameter", "", "0 counts:UInt16=500, 1 positionSensorType:UInt16=1"},
    {kConfiguration, 0x20063, "SetSensorType", "0 sensorType:UInt16=1", ""},
    {kConfiguration, 0x20064, "GetSensorType", "", "0 sensorType:UInt16=1"},
    {kConfiguration, 0x20065, "SetIncEncoderParameter", "0 encoderResolution:UInt32=500, 1 invertedPolarity:Bool", ""},
    {kConfiguration, 0x20066, "GetIncEncoderParameter", "", "0 encoderResolution:UInt32=500, 1 invertedPolarity:Bool"},
    {kConfiguration, 0x20067, "SetHallSensorParameter", "0 invertedPolarity:Bool", ""},
    {kConfiguration, 0x20068, "GetHallSensorParameter", "", "0 invertedPolarity:Bool"},
    {kConfiguration, 0x20069, "SetSsiAbsEncoderParameter",
     "0 dataRate:UInt16=500, 1 nbOfMultiTurnDataBits:UInt16=12, 2 nbOfSingleTurnDataBits:UInt16=13, "
     "3 invertedPolarity:Bool", ""},
    {kConfiguration, 0x20070, "GetSsiAbsEncoderParameter",
     "",
     "0 dataRate:UInt16=500, 1 nbOfMultiTurnDataBits:UInt16=12, 2 nbOfSingleTurnDataBits:UInt16=13, "
     "3 invertedPolarity:Bool"},
    {kConfiguration, 0x20071, "GetMainSensorResolution", "", "0 incrementsPerTurn:UInt32"},
    {kConfiguration, 0x20072, "GetSsiAbsEncoderParameterEx",
     "",
     "0 dataRate:UInt16=500, 1 nbOfMultiTurnDataBits:UInt16=12, 2 nbOfSingleTurnDataBits:UInt16=13, "
     "3 nbOfSpecialDataBits:UInt16, 4 invertedPolarity:Bool, 5 timeout:UInt16=30, 6 powerupTime:UInt16=200"},
    {kConfiguration, 0x20073, "SetSsiAbsEncoderParameterEx",
     "0 dataRate:UInt16=500, 1 nbOfMultiTurnDataBits:UInt16=12, 2 nbOfSingleTurnDataBits:UInt16=13, "
     "3 nbOfSpecialDataBits:UInt16, 4 invertedPolarity:Bool, 5 timeout:UInt16=30, 6 powerupTime:UInt16=200", ""},
    {kConfiguration, 0x20074, "GetSsiAbsEncoderParameterEx2",
     "",
     "0 dataRate:UInt16=2000, 1 nbOfSpecialDataBitsLeading:UInt16, 2 nbOfMultiTurnDataBits:UInt16, "
     "3 nbOfMultiTurnPositionBits:UInt16, 4 nbOfSingleTurnDataBits:UInt16=12, "
     "5 nbOfSingleTurnPositionBits:UInt16=12, 6 nbOfSpecialDataBitsTrailing:UInt16, 7 invertedPolarity:Bool, "
     "8 timeout:UInt16=30, 9 powerupTime:UInt16=200, 10 checkFrame:Bool, 11 referenceReset:Bool"},
    {kConfiguration, 0x20075, "SetSsiAbsEncoderParameterEx2",
     "0 dataRate:UInt16=2000, 1 nbOfSpecialDataBitsLeading:UInt16, 2 nbOfMultiTurnDataBits:UInt16, "
     "3 nbOfMultiTurnPositionBits:UInt16, 4 nbOfSingleTurnDataBits:UInt16=12, "
     "5 nbOfSingleTurnPositionBits:UInt16=12, 6 nbOfSpecialDataBitsTrailing:UInt16, 7 invertedPolarity:Bool, "
     "8 timeout:UInt16=30, 9 powerupTime:UInt16=200, 10 checkFrame:Bool, 11 referenceReset:Bool", ""},
    {kConfiguration, 0x20076, "GetAuxiliarySensorResolution", "", "0 incrementsPerTurn:UInt32"},
    {kConfiguration, 0x20081, "SetControllerGain", "0 EController:UInt16=1, 1 EGain:UInt16=1, 2 Value:UInt64", ""},
    {kConfiguration, 0x20082, "GetControllerGain", "0 EController:UInt16=1, 1 EGain:UInt16=2", "0 Value:UInt64"},
    {kConfiguration, 0x20091, "GetDigitalEncoder1MeasureMethod", "", "0 method:UInt16"},
    {kConfiguration, 0x20092, "GetSsiAbsoluteEncoderMeasureMethod", "", "0 method:UInt16"},
    {kConfiguration, 0x20093, "GetDigitalEncoder2MeasureMethod", "", "0 method:UInt16"},
    {kConfiguration, 0x20094, "GetHallSensorMeasureMethod", "", "0 method:UInt16"},
    {kConfiguration, 0x20095, "GetIncrementalAbsoluteEncoderMeasureMethod", "", "0 method:UInt16"},
    {kConfiguration, 0x20096, "GetBissAbsoluteEncoderMeasureMethod", "", "0 method:UInt16"},
    {kOperationMode, 0xA0001, "SetOperationMode", "0 mode:Int8", ""},
    {kOperationMode, 0xA0002, "GetOperationMode", "", "0 mode:Int8"},
    {kOperationMode, 0xA0011, "GetCurrentMust", "", "0 currentMust:Int16"},
    {kOperationMode, 0xA0012, "SetCurrentMust", "0 currentMust:Int16", ""},
    {kOperationMode, 0xA0014, "ActivateAnalogCurrentSetpoint",
     "0 analogInputNumber:UInt16, 1 scaling:Float, 2 offset:Int16", ""},
    {kOperationMode, 0xA0015, "DeactivateAnalogCurrentSetpoint", "0 analogInputNumber:UInt16", ""},
    {kOperationMode, 0xA0016, "EnableAnalogCurrentSetpoint", "", ""},
    {kOperationMode, 0xA0017, "DisableAnalogCurrentSetpoint", "", ""},
    {kOperationMode, 0xA0018, "GetCurrentMustEx", "", "0 currentMust:Int32"},
    {kOperationMode, 0xA0019, "SetCurrentMustEx", "0 currentMust:Int32", ""},
    {kOperationMode, 0xA001B, "SetCurrentMust", "0 currentMust:UInt64, 1 nominalCurrent:UInt32", ""},
    {kOperationMode, 0xA001C, "SetCurrentOffsetValue", "0 currentOffsetValue:UInt64, 1 nominalCurrent:UInt32", ""},
    {kOperationMode, 0xA0021, "DoCurrentPulse", "", ""},
    {kOperationMode, 0xA0031, "GetVelocityMust", "", "0 velocityMust:Int32"},
    {kOperationMode, 0xA0032, "SetVelocityMust", "0 velocityMust:Int32", ""},
    {kOperationMode, 0xA0041, "ActivateAnalogVelocitySetpoint",
     "0 analogInputNumber:UInt16, 1 scaling:Float, 2 offset:Int32", ""},
    {kOperationMode, 0xA0042, "DeactivateAnalogVelocitySetpoint", "0 analogInputNumber:UInt16", ""},
    {kOperationMode, 0xA0043, "EnableAnalogVelocitySetpoint", "", ""},
    {kOperationMode, 0xA0044, "DisableAnalogVelocitySetpoint", "", ""},
    {kOperationMode, 0xA0051, "GetPositionMust", "", "0 positionMust:Int32"},
    {kOperationMode, 0xA0052, "SetPositionMust", "0 positionMust:Int32", ""},
    {kOperationMode, 0xA0061, "ActivateAnalogPositionSetpoint",
     "0 analogInputNumber:UInt16, 1 scaling:Float, 2 offset:Int32", ""},
    {kOperationMode, 0xA0062, "DeactivateAnalogPositionSetpoint", "0 analogInputNumber:UInt16", ""},
    {kOperationMode, 0xA0063, "EnableAnalogPositionSetpoint", "", ""},
    {kOperationMode, 0xA0064, "DisableAnalogPositionSetpoint", "", ""},
    {kOperationMode, 0xA0071, "InitCyclicSyncTorqueMode", "0 nominalCurrent:UInt16, 1 torqueConstant:UInt32", ""},
    {kOperationMode, 0xA0072, "SetTargetTorque", "0 targetCurrent:UInt16", ""},
    {kOperationMode, 0xA0073, "GetTargetTorque", "", "0 targetCurrent:UInt16"},
    {kOperationMode, 0xA0074, "GetTorqueIs", "", "0 currentIs:UInt16"},
    {kOperationMode, 0xA0081, "FindHome", "0 homingMethod:Int8", ""},
    {kOperationMode, 0xA0082, "GetHomingParameter",
     "",
     "0 homingAcceleration:UInt32, 1 speedSwitch:UInt32, 2 speedIndex:UInt32, 3 homeOffset:Int32, "
     "4 currentThreshold:UInt16, 5 homePosition:Int32"},
    {kOperationMode, 0xA0083, "SetHomingParameter",
     "0 homingAcceleration:UInt32, 1 speedSwitch:UInt32, 2 speedIndex:UInt32, 3 homeOffset:Int32, "
     "4 currentThreshold:UInt16, 5 homePosition:Int32", ""},
    {kOperationMode, 0xA0084, "StopHoming", "", ""},
    {kOperationMode, 0xA0085, "DefinePosition", "0 homePosition:Int32", ""},
    {kOperationMode, 0xA0086, "GetHomingState", "", "0 homingAttained:Bool, 1 homingError:Bool"},
    {kOperationMode, 0xA0091, "GetPositionProfile",
     "", "0 profileVelocity:UInt32=1000, 1 profileAcceleration:UInt32=10000, 2 profileDeceleration:UInt32=10000"},
    {kOperationMode, 0xA0092, "GetTargetPosition", "", "0 targetPosition:Int32"},
    {kOperationMode, 0xA0093, "HaltPositionMovement", "0 nodeID:UInt16 hidden readonly", ""},
    {kOperationMode, 0xA0094, "MoveToPosition",
     "0 targetPosition:Int32=1000, 1 absolute:Bool, 2 immediately:Bool=1", ""},
    {kOperationMode, 0xA0095, "SetPositionProfile",
     "0 profileVelocity:UInt32=1000, 1 profileAcceleration:UInt32=10000, 2 profileDeceleration:UInt32=10000", ""},
    {kOperationMode, 0xA0096, "EnablePositionWindow",
     "0 positionWindow:UInt32=4294967295, 1 positionWindowTime:UInt16", ""},
    {kOperationMode, 0xA0097, "DisablePositionWindow", "", ""},
    {kOperationMode, 0xA00A1, "GetTargetVelocity", "", "0 targetVelocity:Int32"},
    {kOperationMode, 0xA00A2, "GetVelocityProfile", "", "0 profileAcceleration:UInt32, 1 profileDeceleration:UInt32"},
    {kOperationMode, 0xA00A3, "HaltVelocityMovement", "", ""},
    {kOperationMode, 0xA00A4, "MoveWithVelocity", "0 targetVelocity:Int32", ""},
    {kOperationMode, 0xA00A5, "SetVelocityProfile", "0 profileAcceleration:UInt32, 1 profileDeceleration:UInt32", ""},
    {kOperationMode, 0xA00A6, "EnableVelocityWindow",
     "0 velocityWindow:UInt32=4294967295, 1 velocityWindowTime:UInt16", ""},
    {kOperationMode, 0xA00A7, "DisableVelocityWindow", "", ""},
    {kOperationMode, 0xA00B1, "SetIpmBufferParameter",
     "0 underflowWarningLimit:UInt16=4, 1 overflowWarningLimit:UInt16=60", ""},
    {kOperationMode, 0xA00B2, "GetIpmBufferParameter",
     "", "0 underflowWarningLimit:UInt16=4, 1 overflowWarningLimit:UInt16=60, 2 maxBufferSize:UInt32"},
    {kOperationMode, 0xA00B3, "ClearIpmBuffer", "", ""},
    {kOperationMode, 0xA00B4, "GetFreeIpmBufferSize", "", "0 bufferSize:UInt32"},
    {kOperationMode, 0xA00B5, "AddPvtValueToIpmBuffer", "0 position:UInt32, 1 velocity:UInt32, 2 time:UInt8", ""},
    {kOperationMode, 0xA00B6, "StartIpmTrajectory", "", ""},
    {kOperationMode, 0xA00B7, "StopIpmTrajectory", "", ""},
    {kOperationMode, 0xA00B8, "GetIpmStatus",
     "",
     "0 trajectoryRunning:Bool, 1 isUnderflowWarning:Bool, 2 isOverflowWarning:Bool, 3 isVelocityWarning:Bool, "
     "4 isAccelerationWarning:Bool, 5 isUnderflowError:Bool, 6 isOverflowError:Bool, 7 isVelocityError:Bool, "
     "8 isAccelerationError:Bool"},
    {kOperationMode, 0xA00C1, "SetMasterEncoderParameter",
     "0 scalingNumerator:UInt16=1, 1 scalingDenominator:UInt16=1, 2 polarity:UInt8, 3 maxVelocity:UInt32=25000, "
     "4 maxAcceleration:UInt32=4294967295", ""},
    {kOperationMode, 0xA00C2, "GetMasterEncoderParameter",
     "",
     "0 scalingNumerator:UInt16=1, 1 scalingDenominator:UInt16=1, 2 polarity:UInt8, 3 maxVelocity:UInt32=25000, "
     "4 maxAcceleration:UInt32=4294967295"},
    {kOperationMode, 0xA00D1, "SetStepDirectionParameter",
     "0 scalingNumerator:UInt16=1, 1 scalingDenominator:UInt16=1, 2 polarity:UInt8, 3 maxVelocity:UInt32=25000, "
     "4 maxAcceleration:UInt32=4294967295", ""},
    {kOperationMode, 0xA00D2, "GetStepDirectionParameter",
     "",
     "0 scalingNumerator:UInt16=1, 1 scalingDenominator:UInt16=1, 2 polarity:UInt8, 3 maxVelocity:UInt32=25000, "
     "4 maxAcceleration:UInt32=4294967295"},
    {kOperationMode, 0xA00E1, "DoTuning", "", ""},
    {kInputsOutputs, 0x80001, "DigitalInputConfiguration",
     "0 inputNb:UInt16, 1 configuration:UInt16, 2 mask:Bool, 3 polarity:Bool, 4 executionMask:Bool", ""},
    {kInputsOutputs, 0x80002, "DigitalOutputConfiguration",
     "0 outputNb:UInt16, 1 configuration:UInt16, 2 state:Bool, 3 mask:Bool, 4 polarity:Bool", ""},
    {kInputsOutputs, 0x80003, "AnalogInputConfiguration",
     "0 inputNb:UInt16, 1 configuration:UInt16, 2 executionMask:Bool", ""},
    {kInputsOutputs, 0x80004, "AnalogOutputConfiguration", "0 outputNb:UInt16, 1 configuration:UInt16", ""},
    {kInputsOutputs, 0x80005, "GetAllDigitalInputs", "", "0 inputs:UInt16"},
    {kInputsOutputs, 0x80006, "GetAllDigitalOutputs", "", "0 outputs:UInt16"},
    {kInputsOutputs, 0x80007, "GetAnalogInput", "0 number:UInt16", "0 analog:UInt16"},
    {kInputsOutputs, 0x80008, "GetAnalogInputVoltage", "0 number:UInt16", "0 voltageValue:Int32"},
    {kInputsOutputs, 0x80009, "GetAnalogInputState", "0 configuration:UInt16", "0 stateValue:Int32"},
    {kInputsOutputs, 0x8000A, "SetAllDigitalOutputs", "0 outputs:UInt16", ""},
    {kInputsOutputs, 0x8000B, "SetAnalogOutput", "0 number:UInt16, 1 outputValue:UInt16", ""},
    {kInputsOutputs, 0x8000C, "SetAnalogOutputVoltage", "0 number:UInt16, 1 voltageValue:Int32", ""},
    {kInputsOutputs, 0x8000D, "SetAnalogOutputState", "0 configuration:UInt16, 1 stateValue:Int32", ""},
    {kInputsOutputs, 0x80011, "SetPositionMarkerParameter",
     "0 number:UInt16, 1 positionMarkerEdgeType:UInt8, 2 positionMarkerMode:UInt8=1", ""},
    {kInputsOutputs, 0x80012, "GetPositionMarkerParameter",
     "", "0 positionMarkerEdgeType:UInt8, 1 positionMarkerMode:UInt8=1"},
    {kInputsOutputs, 0x80013, "ActivatePositionMarker", "0 number:UInt16, 1 polarity:Bool", ""},
    {kInputsOutputs, 0x80014, "DeactivatePositionMarker", "0 number:UInt16", ""},
    {kInputsOutputs, 0x80015, "ReadPositionMarkerCounter", "", "0 counter:UInt16"},
    {kInputsOutputs, 0x80016, "ReadPositionMarkerCapturedPosition",
     "0 counterIndex:UInt16", "0 capturedPosition:Int32"},
    {kInputsOutputs, 0x80017, "ResetPositionMarkerCounter", "", ""},
    {kInputsOutputs, 0x80021, "SetPositionCompareParameter",
     "0 operationalMode:UInt8, 1 intervalMode:UInt8, 2 directionDependency:UInt8, 3 intervalWidth:UInt16, "
     "4 intervalRepetitions:UInt16, 5 pulseWidth:UInt16", ""},
    {kInputsOutputs, 0x80022, "GetPositionCompareParameter",
     "",
     "0 operationalMode:UInt8, 1 intervalMode:UInt8, 2 directionDependency:UInt8, 3 intervalWidth:UInt16, "
     "4 intervalRepetitions:UInt16, 5 pulseWidth:UInt16"},
    {kInputsOutputs, 0x80023, "ActivatePositionCompare", "0 number:UInt16, 1 polarity:Bool", ""},
    {kInputsOutputs, 0x80024, "DeactivatePositionCompare", "0 number:UInt16", ""},
    {kInputsOutputs, 0x80025, "EnablePositionCompare", "", ""},
    {kInputsOutputs, 0x80026, "DisablePositionCompare", "", ""},
    {kInputsOutputs, 0x80027, "SetPositionCompareReferencePosition", "0 referencePosition:Int32", ""},
    {kMotion, 0x90001, "GetMovementState", "", "0 targetReached:Bool"},
    {kMotion, 0x90002, "GetCurrentIs", "", "0 currentIs:Int16"},
    {kMotion, 0x90003, "GetCurrentIsAveraged", "", "0 currentIsAveraged:Int16"},
    {kMotion, 0x90004, "GetPositionIs", "", "0 positionIs:Int32"},
    {kMotion, 0x90005, "GetVelocityIs", "", "0 velocityIs:Int32"},
    {kMotion, 0x90006, "GetVelocityIsAveraged", "", "0 velocityIsAveraged:Int32"},
    {kMotion, 0x90007, "GetCurrentIsEx", "", "0 currentIs:Int32"},
    {kMotion, 0x90008, "GetCurrentIsAveragedEx", "", "0 currentIsAveraged:Int32"},
    {kDataRecorder, 0x30001, "SetRecorderParameter", "0 samplingPeriod:UInt16=10, 1 nbOfPrecedingSamples:UInt16", ""},
    {kDataRecorder, 0x30002, "GetRecorderParameter", "", "0 samplingPeriod:UInt16=10, 1 nbOfPrecedingSamples:UInt16"},
    {kDataRecorder, 0x30003, "EnableTrigger", "0 triggerType:UInt8", ""},
    {kDataRecorder, 0x30004, "DisableAllTrigger", "", ""},
    {kDataRecorder, 0x30005, "ActivateChannel",
     "0 channelNumber:UInt8, 1 objectIndex:UInt16, 2 objectSubIndex:UInt8, 3 objectSize:UInt8", ""},
    {kDataRecorder, 0x30006, "DeactivateAllChannels", "", ""},
    {kDataRecorder, 0x30007, "ActiveChannel",
     "0 channelNumber:UInt8", "0 objectIndex:UInt16, 1 objectSubIndex:UInt8, 2 objectSize:UInt8"},
    {kDataRecorder, 0x30008, "GetVariable",
     "0 index:UInt16=1", "0 variableIndex:UInt16, 1 variableSubIndex:UInt16, 2 variableSize:UInt16"},
    {kDataRecorder, 0x30009, "GetMaxNumberOfSamples", "", "0 maxNbOfSamples:UInt16"},
    {kDataRecorder, 0x3000A, "GetNbOfRecordedSamples", "", "0 nbOfRecordedSamples:UInt16"},
    {kDataRecorder, 0x3000B, "SetNbOfPrecedingSamples", "0 precedingSamples:UInt16", ""},
    {kDataRecorder, 0x3000C, "GetNbOfPrecedingSamples", "", "0 precedingSamples:UInt16"},
    {kDataRecorder, 0x3000D, "GetNumberOfSamplingVariables", "", "0 samplingVariables:UInt16"},
    {kDataRecorder, 0x3000E, "GetSamplingPeriod", "", "0 period:UInt16"},
    {kDataRecorder, 0x30011, "StartRecorder", "", ""},
    {kDataRecorder, 0x30012, "StopRecorder", "", ""},
    {kDataRecorder, 0x30013, "ForceTrigger", "", ""},
    {kDataRecorder, 0x30014, "IsRecorderRunning", "", "0 running:Bool"},
    {kDataRecorder, 0x30015, "IsRecorderTriggered", "", "0 triggered:Bool"},
    {kDataRecorder, 0x30016, "GetRecorderStatus", "", "0 status:UInt16"},
    {kDataRecorder, 0x30017, "SetRecorderConfiguration", "0 configuration:UInt16", ""},
    {kDataRecorder, 0x30018, "GetRecorderConfiguration", "", "0 configuration:UInt16"},
    {kDataRecorder, 0x30021, "ReadChannelVectorSize", "", "0 vectorSize:UInt32=512"},
    {kDataRecorder, 0x30022, "ReadChannelDataVector",
     "0 channelNumber:UInt8, 1 vectorSize:UInt32", "0 dataVector:Void"},
    {kDataRecorder, 0x30023, "GetVectorStartOffset", "", "0 vectorStartOffset:UInt16"},
    {kDataRecorder, 0x30031, "ReadDataBuffer",
     "0 bufferSizeToRead:UInt32",
     "0 dataBuffer:Void, 1 bufferSizeRead:UInt32, 2 vectorStartOffset:UInt16, 3 maxNbOfSamples:UInt16, "
     "4 nbOfRecordedSamples:UInt16"},
    {kParameter, 0xB0001, "GetObject",
     "0 objectIndex:UInt16, 1 objectSubIndex:UInt8, 2 nbOfBytesToRead:UInt32", "0 data:Void, 1 nbOfBytesRead:UInt32"},
    {kParameter, 0xB0002, "SetObject",
     "0 objectIndex:UInt16, 1 objectSubIndex:UInt8, 2 data:Void, 3 nbOfBytesToWrite:UInt32",
     "0 nbOfBytesWritten:UInt32"},
    {kParameter, 0xB0011, "Store", "", ""},
    {kParameter, 0xB0012, "Restore", "", ""},
    {kParameter, 0xB0013, "RestoreFactory", "", ""},
    {kParameter, 0xB0021, "Store All", "", ""},
    {kParameter, 0xB0022, "Restore All", "", ""},
    {kEtherCat, 0x60001, "readEscRegister", "0 ado:UInt16, 1 length:UInt16", "0 lengthRead:UInt16, 1 data:Void"},
    {kEtherCat, 0x60002, "writeEscRegister", "0 ado:UInt16, 1 length:UInt16, 2 data:Void", "0 lengthWritten:UInt16"},
    {kEtherCat, 0x60011, "Init ESM",
     "0 vendorId:UInt32, 1 productCode:UInt32, 2 revisionNo:UInt32, 3 sm MBoxOut:UInt64, 4 sm MBoxIn:UInt64, "
     "5 sm Outputs:UInt64, 6 sm Inputs:UInt64, 7 fmmu 0:Void[16], 8 fmmu 1:Void[16], 9 eeprom BootStrap:UInt64",
     "0 errorCode:UInt32"},
    {kEtherCat, 0x60012, "Change ESM State", "0 state:UInt16", "0 errorCode:UInt32"},
    {kEtherCat, 0x60013, "readApplicationLayerStatus", "", "0 status:UInt16"},
    {kEtherCat, 0x60014, "readApplicationLayerStatusCode", "", "0 statusCode:UInt16"},
    {kEtherCat, 0x60015, "getEsmState", "", "0 state:UInt16, 1 errorCode:UInt32"},
    {kEtherCat, 0x60021, "readSoftwareVersion", "", "0 softwareVersion:UInt16"},
    {kEtherCat, 0x60022, "readHardwareVersion", "", "0 hardwareVersion:UInt16"},
    {kEtherCat, 0x60023, "readApplicationNumber", "", "0 applicationNumber:UInt16"},
    {kEtherCat, 0x60024, "readApplicationVersion", "", "0 applicationVersion:UInt16"},
    {kEtherCat, 0x60025, "readVendorId", "", "0 vendorId:UInt32"},
    {kFirmware, 0x70001, "GetBaseSectorVersion", "", "0 baseSectorVersion:UInt16"},
    {kFirmware, 0x70002, "GetSerialNumber", "", "0 serialNumber:UInt64"},
    {kFirmware, 0x70003, "ProgramHardwareInfos",
     "0 hardwareVersion:UInt16, 1 serialNumber:UInt64, 2 controlWord:UInt32", ""},
    {kFirmware, 0x70011, "Cleanup Communication", "0 cleanupCanPassive:Bool", ""},
    {kScada, 0xC0001, "SetBootupBehavior", "0 programControl:UInt16", ""},
    {kScada, 0xC0002, "GetBootupBehavior", "", "0 programControl:UInt16"},
    {kScada, 0xC0021, "ColdstartPlc", "", ""},
    {kScada, 0xC0022, "WarmstartPlc", "", ""},
    {kScada, 0xC0023, "HotstartPlc", "", ""},
    {kScada, 0xC0024, "StopPlc", "", ""},
    {kScada, 0xC0025, "GetPlcStatus", "", "0 isProgramRunning:Bool, 1 isProgramAvailable:Bool"},
    {kScada, 0xC0026, "ErasePlc", "", ""},
    {kScada, 0xC0030, "InitVariableTable", "0 length:UInt16, 1 projectPathName:Void", ""},
    {kScada, 0xC0031, "SetVariable",
     "0 nameLength:UInt32, 1 variableName:Void, 2 nbOfBytesToWrite:UInt32, 3 data:Void", "0 nbOfBytesWritten:UInt32"},
    {kScada, 0xC0032, "GetVariable",
     "0 nameLength:UInt32, 1 variableName:Void, 2 nbOfBytesToRead:UInt32", "0 nbOfBytesRead:UInt32, 1 data:Void"},
    {kScada, 0xC0040, "SetProcessInput",
     "0 processInputType:UInt16, 1 elementNumber:UInt8, 2 nbOfBytesToWrite:UInt32, 3 data:Void",
     "0 nbOfBytesWritten:UInt32"},
    {kScada, 0xC0041, "GetProcessOutput",
     "0 processOutputType:UInt16, 1 elementNumber:UInt8, 2 nbOfBytesToRead:UInt32",
     "0 nbOfBytesRead:UInt32, 1 data:Void"},
    {kScada, 0xC0042, "SetProcessInputBit",
     "0 processInputType:UInt16, 1 elementNumber:UInt8, 2 bitNumber:UInt8, 3 bitState:UInt8", ""},
    {kScada, 0xC0043, "GetProcessOutputBit",
     "0 processOutputType:UInt16, 1 elementNumber:UInt8, 2 bitNumber:UInt8", "0 bitState:UInt8"},
    {kScada, 0xC0050, "SetProcessInputImage", "0 selectionStart:UInt32, 1 selectionLength:UInt32, 2 data:Void", ""},
    {kScada, 0xC0051, "GetProcessOutputImage", "0 selectionStart:UInt32, 1 selectionLength:UInt32", "0 data:Void"},
    {kGateway, 0xF0002, "SetGatewaySetting", "0 CANBitRate:UInt32=1000000", ""},
};

// Spares the tests the cast from the general child node to an element. The reference points into
// the XML tree, so it can be used only as long as the tree keeps that child.
const CXXMLFile::CElement& Child(const CXXMLFile::CElement& element, size_t position)
{
    // The index is checked by at(), but the cast isn't: the child at this position must really be
    // an element, not another kind of node.
    return static_cast<const CXXMLFile::CElement&>(*element.GetChildren().at(position));
}
}

// Compares definitions row by row. Setter and getter have rows of their own and need not mirror
// each other: "EGain" starts at 1 in 0x20081 but at 2 in 0x20082, and the second value of 0x20041
// is Int8 where 0x20042 has UInt8. Don't derive one row from its partner when changing the table.
TEST(KmxCommandCatalogue, EveryCommandCarriesItsDefinition)
{
    commandtest::ExpectEveryRowsDefinition(kClasses, kCatalogue);
}

// Command objects can be loaded with a new id after construction, so nothing of the former
// definition may survive. Going from 0x20051 with five inputs to 0x20053 with one, a load that
// merely overwrote what it needs would leave inputs 1 to 4 of the old command behind.
TEST(KmxCommandCatalogue, InitCommandReplacesTheWholeDefinition)
{
    // A gateway set between two definitions is gone with the next one as well.
    kmxtest::CHandlingGateway gateway;
    // The gateway is a local passed by address, so it has to be declared before this call and
    // outlive it.
    commandtest::ExpectInitCommandReplacesTheWholeDefinition(kClasses, kCatalogue, &gateway);
}

// Proves both directions for each class: the ids in its rows are accepted, and no other number of
// its set code is. It does so by trying the full 16-bit range instead of samples, then the ids of
// the other classes, and finally compares the sum over the classes with the size of the whole
// catalogue.
TEST(KmxCommandCatalogue, EachClassKnowsExactlyTheIdsOfItsTable)
{
    // Adds up the ids the classes really accept, not the rows of the table, so the final check
    // also rests on the behaviour of the classes.
    size_t total = 0;
    // The index serves three purposes at once: entry of kClasses, entry of kSets and, converted to
    // int, the class value in the rows.
    for (size_t commandClass = 0; commandClass < std::size(kClasses); ++commandClass)
    {
        const SCommandClass& entry = kClasses[commandClass];
        const SCommandSet& set = kSets[commandClass];
        // The assertions below are the same source lines for all ten classes; this adds the class
        // name to a failure message so that it's clear which one failed.
        SCOPED_TRACE(entry.m_name);
        std::vector<uint32_t> expectedIds;
        // Selects rows by class value, so the rows of one class needn't stand together in
        // kCatalogue.
        for (const SCatalogueRow* expected : commandtest::RowsOf(kCatalogue, static_cast<int>(commandClass)))
        {
            expectedIds.push_back(expected->m_id);
        }
        // The ids found below come in rising order because the loop counts upwards, and vectors
        // compare element by element. Sorting the expected ids makes the comparison independent of
        // the row order. Duplicates are kept on purpose of the check: an id listed twice appears
        // twice here but once in the found list, and the test fails.
        std::sort(expectedIds.begin(), expectedIds.end());

        // Every number of the set code, and every id of the other sets.
        const std::unique_ptr<CCommandRoot> command = entry.m_make(0);
        // One command object is loaded again and again for this class, so a refused id must not
        // keep the next valid one from being accepted.
        std::vector<uint32_t> known;
        // Covers 65536 numbers, 0 and 0xFFFF included. The counter has to be wider than 16 bits: a
        // uint16_t would wrap from 0xFFFF to 0 and the condition would never become false.
        for (uint32_t number = 0; number <= 0xFFFF; ++number)
        {
            // The shift binds tighter than the bitwise or, so 0x2 << 16 | 0x0001 is 0x20001. The
            // return value alone tells whether the class knows the id.
            if (entry.m_init(*command, set.m_setCode << 16 | number))
            {
                known.push_back(set.m_setCode << 16 | number);
            }
        }
        // Comparing the whole lists shows missing and surplus ids in one failure, while the count
        // below is checked against a number that doesn't come from the rows.
        EXPECT_EQ(known, expectedIds);
        EXPECT_EQ(known.size(), set.m_count);
        for (const SCatalogueRow& other : kCatalogue)
        {
            // Rows of the class itself were dealt with by the range above and must be accepted, so
            // they're left out here.
            if (other.m_class != static_cast<int>(commandClass))
            {
                // Catches a class that looks just at the low 16 bits: number 0x0001 exists in
                // several sets, so 0x30001 would then pass as 0x20001. The id is printed in
                // hexadecimal to match the way the table writes it.
                EXPECT_FALSE(entry.m_init(*command, other.m_id)) << std::hex << other.m_id;
            }
        }
        // Taken after the checks on this class; since these don't abort the test, a class with a
        // wrong count also shifts the grand total and brings a second failure below.
        total += known.size();
    }
    // With the 55 commands of the five sets that the core defines, the catalogue has 274.
    EXPECT_EQ(total + 55, 274u);
    // The list of names from the test support must cover the same 274 commands, so it has to grow
    // together with the table.
    EXPECT_EQ(kmxtest::CatalogueNames().size(), 274u);
}

// Complements the exhaustive id test, which looks only at whether an id is refused. Here a chosen
// sample of refused ids is handed on to check what the command looks like afterwards.
TEST(KmxCommandCatalogue, UnknownIdsLeaveAnEmptyCommandOfLayer4)
{
    // Number 0 of a set, gaps inside a run (the sensors run from 0x20069 straight on to 0x20070),
    // numbers past a run's last one and ids of other sets.
    const SUnknownId unknown[] = {
        {kConfiguration, 0x20000}, {kConfiguration, 0x2006A},  {kConfiguration, 0x2006F},
        {kConfiguration, 0x20077}, {kConfiguration, 0x20097},  {kConfiguration, 0xA0001},
        {kOperationMode, 0xA0013}, {kOperationMode, 0xA001A},  {kOperationMode, 0xA00E2},
        {kOperationMode, 0x20001}, {kInputsOutputs, 0x8000E},  {kInputsOutputs, 0x80018},
        {kInputsOutputs, 0x80028}, {kMotion, 0x90000},         {kMotion, 0x90009},
        {kDataRecorder, 0x3000F},  {kDataRecorder, 0x30019},   {kDataRecorder, 0x30032},
        {kParameter, 0xB0003},     {kParameter, 0xB0023},      {kParameter, 0x10001},
        {kEtherCat, 0x60003},      {kEtherCat, 0x60016},       {kEtherCat, 0x60026},
        {kFirmware, 0x70004},      {kFirmware, 0x70012},       {kScada, 0xC0003},
        {kScada, 0xC0027},         {kScada, 0xC0033},          {kScada, 0xC0044},
        {kScada, 0xC0052},         {kScada, 0x30008},          {kGateway, 0xF0001},
        {kGateway, 0xF0003},
    };
    // The sample aims at the borders of the runs. For the configuration class, 0x2006A and 0x2006F
    // are the two ends of a gap, while 0x20077 and 0x20097 directly follow the last ids 0x20076
    // and 0x20096. An id listed here that later gets a command has to be removed from the sample
    // and added to kCatalogue.
    commandtest::ExpectUnknownIdsLeaveAnEmptyCommand(kClasses, kCatalogue, unknown);
}

// Follows initial values out of the definition by two routes, the XML description and the raw
// parameter data, and shows how the last argument of WriteCommandInfo decides whether hidden
// parameters appear.
TEST(KmxCommandCatalogue, DescriptionShowsInitialValuesAndOnlyVisibleParameters)
{
    // Constructing with the id is enough to load the definition and its initial values; no
    // parameter is set before the description is written.
    CCommand_KMX_Configuration gain(0x20001);
    CXXMLFile file;
    // The last argument 1 asks for visible parameters only; 0, used further down, asks for all of
    // them.
    CXXMLFile::CElement* element = gain.WriteCommandInfo(&file, file.GetRootElement(), 1);
    // An ASSERT ends the test here, since the next line dereferences the pointer. The same holds
    // for the later checks on returned elements and child counts.
    ASSERT_NE(element, nullptr);
    // Parameters don't hang directly below the command: its first child groups the inputs, and the
    // parameters are the children of that group.
    const CXXMLFile::CElement& info = Child(*element, 0);
    // "P", "I" and "D" start at 100, which a description writes in hexadecimal.
    ASSERT_EQ(info.GetChildren().size(), 3u);
    for (size_t position = 0; position < 3; ++position)
    {
        EXPECT_EQ(Child(info, position).GetName(), "Parameter");
        // 100 is 6 * 16 + 4, thus 0x64, and it's padded to four digits, which matches the two
        // bytes of a UInt16.
        EXPECT_EQ(Child(info, position).GetAttributes().at("Value"), "0x0064");
    }

    // The one input of "HaltPositionMovement" is hidden: a description of visible parameters
    // shows none, a full one shows it with its flags.
    CCommand_KMX_OperationMode halt(0xA0093);
    // Written below the same root as the previous description. The checks go through the returned
    // element instead of searching the file, so the earlier output doesn't disturb them.
    CXXMLFile::CElement* visibleOnly = halt.WriteCommandInfo(&file, file.GetRootElement(), 1);
    ASSERT_NE(visibleOnly, nullptr);
    // With its single input left out, the group around it is missing too; an empty group would be
    // counted as a child and fail here.
    EXPECT_TRUE(visibleOnly->GetChildren().empty());
    CXXMLFile::CElement* full = halt.WriteCommandInfo(&file, file.GetRootElement(), 0);
    ASSERT_NE(full, nullptr);
    // Exactly one child, the group of inputs: the command has no return values, and no second
    // group is written for them.
    ASSERT_EQ(full->GetChildren().size(), 1u);
    ASSERT_EQ(Child(*full, 0).GetChildren().size(), 1u);
    // The outer element is the command, its child 0 the group, and that group's child 0 the
    // parameter, hence the nested calls.
    EXPECT_EQ(Child(Child(*full, 0), 0).GetAttributes().at("Name"), "nodeID");

    // 0x20036 is "GetMaxAcceleration", whose return value has the initial value 4294967295, the
    // largest UInt32. A getter that was never executed therefore already reports this value.
    CCommand_KMX_Configuration maxAcceleration(0x20036);
    // Starts at 0, which differs from the expected value, so a call that returned true without
    // filling the buffer would be noticed.
    uint32_t value = 0;
    EXPECT_TRUE(maxAcceleration.GetReturnParameterData(0, &value, sizeof(value)));
    EXPECT_EQ(value, 0xFFFFFFFFu);
}

// Void parameters have no fixed length. The test separates two figures that are easily confused:
// the element count, which belongs to the definition, and the value length, which is 0 until data
// is written and then equals the number of bytes given.
TEST(KmxCommandCatalogue, BuffersStartEmptyAndTakeTheLengthWritten)
{
    CCommand_KMX_EtherCat initEsm(0x60011);
    // Inputs 7 and 8 are "fmmu 0" and "fmmu 1", the two declared as Void[16] in the table.
    for (int index : {7, 8})
    {
        const CParameter* fmmu = initEsm.GetParameterInfo()->FindParameter(index);
        ASSERT_NE(fmmu, nullptr);
        EXPECT_EQ(fmmu->GetElementCount(), 16u);
        // The 16 declared elements don't count as content: before the first write the value is 0
        // bytes long, not 16.
        EXPECT_EQ(fmmu->GetValueLength(), 0u);
    }
    // Shorter than the 16 declared elements and starting with a zero byte, so the length can come
    // neither from the declaration nor from a search for a terminator.
    const uint8_t bytes[] = {0x00, 0x10, 0x80};
    EXPECT_TRUE(initEsm.SetParameterData(7, bytes, sizeof(bytes)));
    EXPECT_EQ(initEsm.GetParameterLength(7), 3u);
    // Writing to input 7 must leave its neighbour of the same type untouched.
    EXPECT_EQ(initEsm.GetParameterLength(8), 0u);

    CCommand_KMX_DataRecorder dataVector(0x30022);
    // The same rule for a return value: "dataVector" is a Void without an element count and starts
    // at length 0.
    EXPECT_EQ(dataVector.GetReturnParameterLength(0), 0u);
    CCommand_KMX_Scada setVariable(0xC0031);
    // Inputs 1 and 3 are the Void ones, "variableName" and "data". Inputs 0 and 2 are UInt32
    // numbers and aren't part of this check.
    EXPECT_EQ(setVariable.GetParameterLength(1), 0u);
    EXPECT_EQ(setVariable.GetParameterLength(3), 0u);
}

// "GetObject" and "SetObject" exist in two classes under different ids, and their definitions have
// to stay equal. Changing a parameter in one class without the other fails here.
TEST(KmxCommandCatalogue, ParameterObjectCommandsHaveTheCanOpenParameters)
{
    // The pairs share the number and differ in the set code. The ids still can't be exchanged:
    // 0x10001 is among the ids that the parameter class must refuse.
    const std::pair<uint32_t, uint32_t> twins[] = {{0xB0001, 0x10001}, {0xB0002, 0x10002}};
    for (const auto& [parameterId, canOpenId] : twins)
    {
        CCommand_KMX_Parameter parameter(parameterId);
        CCommand_KMX_CanOpen canOpen(canOpenId);
        EXPECT_EQ(parameter.GetName(), canOpen.GetName());
        // Compares the text form of the parameters, the same notation as in kCatalogue, so a
        // failure shows which position, name, type or initial value differs.
        EXPECT_EQ(DescribeInputs(parameter), DescribeInputs(canOpen));
        EXPECT_EQ(DescribeReturns(parameter), DescribeReturns(canOpen));
    }
}
