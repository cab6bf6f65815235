// The KMX command sets as a table: per set its display name, the form of its description, the
// groups whose own construction creates it, its commands in the order of creation (with their
// names) and the ids it describes, in the order of description, with those it describes whether
// the gateway handles them or not.
#pragma once

#include "kmx/CommandSet_KMX.h"
#include "tests/kmx/KmxTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace kmxtest
{
// The form decides what WriteCommandSetInfo must return and where the command lines are expected.
// ExpectedSetOutline tests only for kOwnElement, because the rows marked kNotDescribed list no
// described ids and so give an empty text.
enum EForm
{
    // The set adds a "CommandSet" element under the parent and returns it, with its commands one
    // level deeper. The element is expected even if no command passes the gateway's check.
    kOwnElement,
    // The commands become direct children of the parent, and the parent itself is returned. If no
    // command is handled, the parent stays empty.
    kIntoParent,
    // The set writes nothing and returns null, even when file, parent and gateway are all given.
    kNotDescribed,
};

// The groups, as bits.
enum EGroupBit : unsigned
{
    // Each group has a bit of its own, so a row can join several with | and a single & tells
    // whether one is present: kDrive | kPlc is 1 + 32 = 33, and 33 & kPlc2 is 0.
    kDrive = 1u << 0,
    // The numbered groups are separate bits, not levels that include the lower ones. A row marked
    // kDrive2 has the value 2 and says nothing about kDrive; no row of the table combines two of
    // the three drive bits.
    kDrive2 = 1u << 1,
    kDrive3 = 1u << 2,
    kController = 1u << 3,
    kAxis = 1u << 4,
    kPlc = 1u << 5,
    kPlc2 = 1u << 6,
    // The bits are used without gaps up to 128, so a further group would take 1u << 8.
    kServo = 1u << 7,
};

// Pairs an id with the name the created command must report. The id is what identifies a command,
// since names repeat: "Store" belongs to 0x10004, 0xB0011 and 0xD0023.
struct SCommandName
{
    uint32_t m_id;
    // Compared letter for letter with GetName(), so spaces and lower case count, as in "Init ESM"
    // and "readVendorId".
    const char* m_name;
};

// An aggregate that the table fills by position. Moving or inserting a member shifts the meaning
// of the values in every row, so the rows have to change with it.
struct SExpectedSet
{
    // The key of the row. Each kind appears once in the table, which matters because ExpectedSet
    // returns the first match.
    ECommandSet_KMX m_kind;
    // Serves both as the expected GetDisplayName() and as the text after "CommandSet" in the
    // outline. It is not unique: "Scanning" names two sets.
    const char* m_displayName;
    EForm m_form;
    // An OR of EGroupBit values, held as plain unsigned because a combination such as 33 is not
    // itself an enumerator.
    unsigned m_builtBy;
    // The order matters, since the creation test compares position by position. The same id may
    // stand in several rows, as 0xE0002 does in both state machine sets.
    std::vector<SCommandName> m_commands;
    // May leave out commands the set holds: "Error Reset" creates 0x50001 and 0x50002 but
    // describes only the first. Each id must be in CatalogueNames(), because CommandLine takes the
    // name from there and not from m_commands.
    std::vector<uint32_t> m_described;
    // Must be a subset of m_described without repeats, since the description test subtracts the
    // two sizes to get the number of commands offered to the gateway. Only "Object Dictionary"
    // fills it, with 0x10004 and 0x10003.
    std::vector<uint32_t> m_describedWithoutCheck;
};

// The table is built on the first call and lives until the program ends, so callers may keep
// references to its rows. It is const, so one test cannot change what another one sees.
inline const std::vector<SExpectedSet>& ExpectedSets()
{
    using enum ECommandSet_KMX;
    // A row reads as kind, display name, form, groups, created commands, described ids, unchecked
    // ids. In "CAN Commands" the created list starts with 0x10013, which the described list omits,
    // and the described list puts 0x10012 before 0x10011. The two orders are independent, so
    // neither list can be derived from the other.
    static const std::vector<SExpectedSet> sets = {
        {GeneralGateway_CanOpen, "CAN Commands", kOwnElement, kDrive | kPlc,
         {{0x10013, "ReadCANFrame"}, {0x10011, "RequestCANFrame"}, {0x10012, "SendCANFrame"},
          {0x10014, "SendNMTService"}},
         {0x10012, 0x10011, 0x10014}, {}},
        {LayerSettingServices_CanOpen, "LayerSettingServices", kNotDescribed, kDrive | kPlc,
         {{0x10022, "ReadLSSFrame"}, {0x10021, "SendLSSFrame"}},
         {}, {}},
        {ObjectDictionary_CanOpen, "Object Dictionary", kOwnElement, kDrive | kController | kAxis | kPlc,
         {{0x10001, "GetObject"}, {0x10002, "SetObject"}, {0x10004, "Store"}, {0x10003, "Restore"}},
         {0x10001, 0x10002, 0x10004, 0x10003}, {0x10004, 0x10003}},
        {Regulation_Configuration, "Regulation", kOwnElement, kDrive,
         {{0x20022, "GetCurrentRegulatorGain"}, {0x20002, "GetPositionRegulatorGain"},
          {0x20012, "GetVelocityRegulatorGain"}, {0x20014, "GetVelocityRegulatorFeedForward"},
          {0x20082, "GetControllerGain"}, {0x20021, "SetCurrentRegulatorGain"}, {0x20001, "SetPositionRegulatorGain"},
          {0x20011, "SetVelocityRegulatorGain"}, {0x20013, "SetVelocityRegulatorFeedForward"},
          {0x20081, "SetControllerGain"}},
         {0x20082, 0x20081, 0x20022, 0x20002, 0x20012, 0x20014, 0x20021, 0x20001, 0x20011, 0x20013}, {}},
        {Motor_Configuration, "Motor", kOwnElement, kDrive,
         {{0x20051, "SetMotorParameter"}, {0x20052, "GetMotorParameter"}, {0x20053, "SetMotorType"},
          {0x20054, "GetMotorType"}, {0x20055, "SetDcMotorParameter"}, {0x20056, "GetDcMotorParameter"},
          {0x20057, "SetEcMotorParameter"}, {0x20058, "GetEcMotorParameter"}, {0x20059, "SetDcMotorParameterEx"},
          {0x2005A, "GetDcMotorParameterEx"}, {0x2005B, "SetEcMotorParameterEx"}, {0x2005C, "GetEcMotorParameterEx"}},
         {0x20052, 0x20051, 0x20054, 0x20053, 0x20056, 0x2005A, 0x20055, 0x20059, 0x20058, 0x2005C, 0x20057, 0x2005B},
         {}},
        {Safety_Configuration, "Limits", kOwnElement, kDrive,
         {{0x20032, "GetMaxFollowingError"}, {0x20031, "SetMaxFollowingError"}, {0x20034, "GetMaxProfileVelocity"},
          {0x20033, "SetMaxProfileVelocity"}, {0x20036, "GetMaxAcceleration"}, {0x20035, "SetMaxAcceleration"}},
         {0x20032, 0x20031, 0x20034, 0x20033, 0x20036, 0x20035}, {}},
        {Sensors_Configuration, "Sensor", kOwnElement, kDrive,
         {{0x20062, "GetEncoderParameter"}, {0x20061, "SetEncoderParameter"}, {0x20064, "GetSensorType"},
          {0x20063, "SetSensorType"}, {0x20066, "GetIncEncoderParameter"}, {0x20065, "SetIncEncoderParameter"},
          {0x20068, "GetHallSensorParameter"}, {0x20067, "SetHallSensorParameter"},
          {0x20070, "GetSsiAbsEncoderParameter"}, {0x20069, "SetSsiAbsEncoderParameter"},
          {0x20072, "GetSsiAbsEncoderParameterEx"}, {0x20073, "SetSsiAbsEncoderParameterEx"},
          {0x20074, "GetSsiAbsEncoderParameterEx2"}, {0x20075, "SetSsiAbsEncoderParameterEx2"}},
         {0x20062, 0x20061, 0x20064, 0x20063, 0x20066, 0x20065, 0x20068, 0x20067, 0x20070, 0x20069, 0x20072, 0x20073,
          0x20074, 0x20075}, {}},
        {Units_Configuration, "Units", kOwnElement, kDrive2,
         {{0x20042, "GetVelocityUnits"}, {0x20041, "SetVelocityUnits"}},
         {0x20042, 0x20041}, {}},
        {ControllerGain_Configuration, "Regulation", kOwnElement, kDrive3,
         {{0x20082, "GetControllerGain"}, {0x20081, "SetControllerGain"}},
         {0x20082, 0x20081}, {}},
        {DataRecording_DataRecorder, "Data Recording", kOwnElement, kDrive2,
         {{0x30002, "GetRecorderParameter"}, {0x30001, "SetRecorderParameter"}, {0x30003, "EnableTrigger"},
          {0x30004, "DisableAllTrigger"}, {0x30005, "ActivateChannel"}, {0x30006, "DeactivateAllChannels"},
          {0x30011, "StartRecorder"}, {0x30012, "StopRecorder"}, {0x30013, "ForceTrigger"},
          {0x30014, "IsRecorderRunning"}, {0x30015, "IsRecorderTriggered"}, {0x30021, "ReadChannelVectorSize"},
          {0x30031, "ReadDataBuffer"}},
         {0x30002, 0x30001, 0x30003, 0x30004, 0x30005, 0x30006, 0x30011, 0x30012, 0x30013, 0x30014, 0x30015, 0x30021,
          0x30031}, {}},
        {Infos_Device, "Version", kOwnElement, kDrive | kAxis | kPlc | kServo,
         {{0x40001, "GetVersion"}, {0x40002, "GetDeviceType"}},
         {0x40001, 0x40002}, {}},
        {ErrorHistory_ErrorHandling, "Error History", kIntoParent, kDrive | kController | kAxis | kPlc | kServo,
         {{0x50011, "ClearDeviceErrors"}, {0x50012, "GetNbOfDeviceErrors"}, {0x50013, "GetDeviceErrorCode"}},
         {0x50011, 0x50012, 0x50013}, {}},
        {Reset_ErrorHandling, "Error Reset", kIntoParent, kDrive | kController | kPlc | kServo,
         {{0x50001, "ResetDevice"}, {0x50002, "WaitForReboot"}},
         {0x50001}, {}},
        {Safety_ErrorHandling, "Error Safety", kOwnElement, kDrive | kController | kAxis | kPlc | kServo,
         {{0x50021, "GotoSafeState"}},
         {0x50021}, {}},
        {Application_EtherCat, "EtherCAT", kNotDescribed, kDrive3,
         {{0x60011, "Init ESM"}, {0x60012, "Change ESM State"}, {0x60013, "readApplicationLayerStatus"},
          {0x60014, "readApplicationLayerStatusCode"}},
         {}, {}},
        {Eeprom_EtherCat, "EtherCAT", kNotDescribed, kDrive3,
         {{0x60025, "readVendorId"}, {0x60021, "readSoftwareVersion"}, {0x60022, "readHardwareVersion"},
          {0x60023, "readApplicationNumber"}, {0x60024, "readApplicationVersion"}},
         {}, {}},
        {Register_EtherCat, "EtherCAT", kNotDescribed, kDrive3,
         {{0x60001, "readEscRegister"}, {0x60002, "writeEscRegister"}},
         {}, {}},
        {Download_Firmware, "Firmware", kOwnElement, kController | kPlc2 | kServo,
         {{0x70001, "GetBaseSectorVersion"}, {0x70002, "GetSerialNumber"}, {0x70003, "ProgramHardwareInfos"}},
         {0x70001, 0x70002, 0x70003}, {}},
        {AnalogInputs_InputsOutputs, "Analog Inputs", kIntoParent, kDrive | kPlc2,
         {{0x80003, "AnalogInputConfiguration"}, {0x80007, "GetAnalogInput"}, {0x80008, "GetAnalogInputVoltage"}},
         {0x80003, 0x80007, 0x80008}, {}},
        {AnalogOutputs_InputsOutputs, "Analog Outputs", kIntoParent, kDrive | kPlc2,
         {{0x80004, "AnalogOutputConfiguration"}, {0x8000B, "SetAnalogOutput"}, {0x8000C, "SetAnalogOutputVoltage"},
          {0x8000D, "SetAnalogOutputState"}},
         {0x80004, 0x8000B, 0x8000C, 0x8000D}, {}},
        {DigitalInputs_InputsOutputs, "Digital Inputs", kIntoParent, kDrive | kPlc2,
         {{0x80001, "DigitalInputConfiguration"}, {0x80005, "GetAllDigitalInputs"}},
         {0x80001, 0x80005}, {}},
        {DigitalOutputs_InputsOutputs, "Digital Outputs", kIntoParent, kDrive | kPlc2,
         {{0x80002, "DigitalOutputConfiguration"}, {0x80006, "GetAllDigitalOutputs"},
          {0x8000A, "SetAllDigitalOutputs"}},
         {0x80002, 0x80006, 0x8000A}, {}},
        {PositionMarker_InputsOutputs, "Position Marker", kOwnElement, kDrive,
         {{0x80011, "SetPositionMarkerParameter"}, {0x80012, "GetPositionMarkerParameter"},
          {0x80013, "ActivatePositionMarker"}, {0x80014, "DeactivatePositionMarker"},
          {0x80015, "ReadPositionMarkerCounter"}, {0x80016, "ReadPositionMarkerCapturedPosition"},
          {0x80017, "ResetPositionMarkerCounter"}},
         {0x80012, 0x80011, 0x80013, 0x80014, 0x80015, 0x80016, 0x80017}, {}},
        {PositionCompare_InputsOutputs, "Position Compare", kOwnElement, kDrive2,
         {{0x80021, "SetPositionCompareParameter"}, {0x80022, "GetPositionCompareParameter"},
          {0x80023, "ActivatePositionCompare"}, {0x80024, "DeactivatePositionCompare"},
          {0x80025, "EnablePositionCompare"}, {0x80026, "DisablePositionCompare"},
          {0x80027, "SetPositionCompareReferencePosition"}},
         {0x80022, 0x80021, 0x80027, 0x80023, 0x80024, 0x80025, 0x80026}, {}},
        {Info_Motion, "Motion Info", kOwnElement, kDrive | kAxis,
         {{0x90001, "GetMovementState"}, {0x90004, "GetPositionIs"}, {0x90002, "GetCurrentIs"},
          {0x90007, "GetCurrentIsEx"}, {0x90005, "GetVelocityIs"}, {0x90003, "GetCurrentIsAveraged"},
          {0x90008, "GetCurrentIsAveragedEx"}, {0x90006, "GetVelocityIsAveraged"}},
         {0x90001, 0x90002, 0x90007, 0x90003, 0x90008, 0x90004, 0x90005, 0x90006}, {}},
        {CurrentMode_OperationMode, "Current Mode", kIntoParent, kDrive | kAxis,
         {{0xA0011, "GetCurrentMust"}, {0xA0012, "SetCurrentMust"}, {0xA0018, "GetCurrentMustEx"},
          {0xA0019, "SetCurrentMustEx"}},
         {0xA0011, 0xA0018, 0xA0012, 0xA0019}, {}},
        {HomingMode_OperationMode, "Homing Mode", kOwnElement, kDrive | kAxis,
         {{0xA0081, "FindHome"}, {0xA0082, "GetHomingParameter"}, {0xA0083, "SetHomingParameter"},
          {0xA0084, "StopHoming"}, {0xA0085, "DefinePosition"}, {0xA0086, "GetHomingState"}},
         {0xA0082, 0xA0083, 0xA0081, 0xA0084, 0xA0085, 0xA0086}, {}},
        {Initialisation_OperationMode, "Operation Mode", kOwnElement, kDrive,
         {{0xA0002, "GetOperationMode"}, {0xA0001, "SetOperationMode"}},
         {0xA0002, 0xA0001}, {}},
        {PositionMode_OperationMode, "Position Mode", kIntoParent, kDrive | kAxis,
         {{0xA0051, "GetPositionMust"}, {0xA0052, "SetPositionMust"}},
         {0xA0051, 0xA0052}, {}},
        {VelocityMode_OperationMode, "Velocity Mode", kIntoParent, kDrive | kAxis,
         {{0xA0031, "GetVelocityMust"}, {0xA0032, "SetVelocityMust"}},
         {0xA0031, 0xA0032}, {}},
        {ProfilePositionMode_OperationMode, "Profile Position Mode", kOwnElement, kDrive | kAxis,
         {{0xA0091, "GetPositionProfile"}, {0xA0092, "GetTargetPosition"}, {0xA0093, "HaltPositionMovement"},
          {0xA0094, "MoveToPosition"}, {0xA0095, "SetPositionProfile"}, {0xA0096, "EnablePositionWindow"},
          {0xA0097, "DisablePositionWindow"}},
         {0xA0091, 0xA0095, 0xA0092, 0xA0094, 0xA0093, 0xA0096, 0xA0097}, {}},
        {ProfileVelocityMode_OperationMode, "Profile Velocity Mode", kOwnElement, kDrive | kAxis,
         {{0xA00A1, "GetTargetVelocity"}, {0xA00A2, "GetVelocityProfile"}, {0xA00A3, "HaltVelocityMovement"},
          {0xA00A4, "MoveWithVelocity"}, {0xA00A5, "SetVelocityProfile"}, {0xA00A6, "EnableVelocityWindow"},
          {0xA00A7, "DisableVelocityWindow"}},
         {0xA00A2, 0xA00A5, 0xA00A1, 0xA00A4, 0xA00A3, 0xA00A6, 0xA00A7}, {}},
        {CurrentModeAnalog_OperationMode, "Current Mode", kIntoParent, kDrive2,
         {{0xA0014, "ActivateAnalogCurrentSetpoint"}, {0xA0015, "DeactivateAnalogCurrentSetpoint"},
          {0xA0016, "EnableAnalogCurrentSetpoint"}, {0xA0017, "DisableAnalogCurrentSetpoint"}},
         {0xA0014, 0xA0015, 0xA0016, 0xA0017}, {}},
        {InterpolatedPositionMode_OperationMode, "Interpolated Position Mode", kOwnElement, kDrive2,
         {{0xA00B1, "SetIpmBufferParameter"}, {0xA00B2, "GetIpmBufferParameter"}, {0xA00B3, "ClearIpmBuffer"},
          {0xA00B4, "GetFreeIpmBufferSize"}, {0xA00B5, "AddPvtValueToIpmBuffer"}, {0xA00B6, "StartIpmTrajectory"},
          {0xA00B7, "StopIpmTrajectory"}, {0xA00B8, "GetIpmStatus"}},
         {0xA00B2, 0xA00B1, 0xA00B4, 0xA00B8, 0xA00B3, 0xA00B5, 0xA00B6, 0xA00B7}, {}},
        {MasterEncoderMode_OperationMode, "Master Encoder Mode", kOwnElement, kDrive2,
         {{0xA00C2, "GetMasterEncoderParameter"}, {0xA00C1, "SetMasterEncoderParameter"}},
         {0xA00C2, 0xA00C1}, {}},
        {PositionModeAnalog_OperationMode, "Position Mode", kIntoParent, kDrive2,
         {{0xA0061, "ActivateAnalogPositionSetpoint"}, {0xA0062, "DeactivateAnalogPositionSetpoint"},
          {0xA0063, "EnableAnalogPositionSetpoint"}, {0xA0064, "DisableAnalogPositionSetpoint"}},
         {0xA0061, 0xA0062, 0xA0063, 0xA0064}, {}},
        {StepDirectionMode_OperationMode, "Step Direction Mode", kOwnElement, kDrive2,
         {{0xA00D2, "GetStepDirectionParameter"}, {0xA00D1, "SetStepDirectionParameter"}},
         {0xA00D2, 0xA00D1}, {}},
        {VelocityModeAnalog_OperationMode, "Velocity Mode", kIntoParent, kDrive2,
         {{0xA0041, "ActivateAnalogVelocitySetpoint"}, {0xA0042, "DeactivateAnalogVelocitySetpoint"},
          {0xA0043, "EnableAnalogVelocitySetpoint"}, {0xA0044, "DisableAnalogVelocitySetpoint"}},
         {0xA0041, 0xA0042, 0xA0043, 0xA0044}, {}},
        {CurrentPulseMode_OperationMode, "Current Pulse Mode", kNotDescribed, kDrive3,
         {{0xA0021, "DoCurrentPulse"}},
         {}, {}},
        {CyclicSyncTorqueMode_OperationMode, "Cyclic Sync Torque Mode", kNotDescribed, kDrive3,
         {{0xA0071, "InitCyclicSyncTorqueMode"}, {0xA0073, "GetTargetTorque"}, {0xA0072, "SetTargetTorque"},
          {0xA0074, "GetTorqueIs"}},
         {}, {}},
        {TuningMode_OperationMode, "Tuning Mode", kNotDescribed, kDrive3,
         {{0xA00E1, "DoTuning"}},
         {}, {}},
        {Persistence_Parameter, "Parameter", kOwnElement, kDrive2 | kController | kAxis | kPlc2 | kServo,
         {{0xB0011, "Store"}, {0xB0012, "Restore"}, {0xB0013, "RestoreFactory"}, {0xB0021, "Store All"},
          {0xB0022, "Restore All"}},
         {0xB0011, 0xB0012, 0xB0013, 0xB0021, 0xB0022}, {}},
        {Initialisation_Scada, "Initialisation", kNotDescribed, kPlc2,
         {{0xC0002, "GetBootupBehavior"}, {0xC0001, "SetBootupBehavior"}},
         {}, {}},
        {ProcessImage_Scada, "Process Image Access", kNotDescribed, kPlc2,
         {{0xC0051, "GetProcessOutputImage"}, {0xC0050, "SetProcessInputImage"}},
         {}, {}},
        {ProcessInputOutput_Scada, "Process Input Output Access", kNotDescribed, kPlc2,
         {{0xC0041, "GetProcessOutput"}, {0xC0040, "SetProcessInput"}, {0xC0043, "GetProcessOutputBit"},
          {0xC0042, "SetProcessInputBit"}},
         {}, {}},
        {ProgramStatus_Scada, "Program Status", kNotDescribed, kPlc2,
         {{0xC0025, "GetPlcStatus"}, {0xC0021, "ColdstartPlc"}, {0xC0022, "WarmstartPlc"}, {0xC0023, "HotstartPlc"},
          {0xC0024, "StopPlc"}},
         {}, {}},
        {ProgramVariable_Scada, "Program Variable Access", kNotDescribed, kPlc2,
         {{0xC0030, "InitVariableTable"}, {0xC0032, "GetVariable"}, {0xC0031, "SetVariable"}},
         {}, {}},
        {Configuration_Scanning, "Scanning", kOwnElement, kDrive | kController | kPlc | kServo,
         {{0xD0011, "ReadNodeId"}, {0xD0012, "WriteNodeId"}, {0xD0013, "ReadStationId"}, {0xD0014, "WriteStationId"},
          {0xD0021, "ReadTransferRate"}, {0xD0022, "WriteTransferRate"}, {0xD0023, "Store"}, {0xD0024, "ResetDevice"},
          {0xD0025, "WaitForReboot"}},
         {0xD0011, 0xD0012, 0xD0013, 0xD0014, 0xD0021, 0xD0022, 0xD0023, 0xD0024, 0xD0025}, {}},
        {Identification_Scanning, "Scanning", kOwnElement, kDrive | kController | kPlc | kServo,
         {{0xD0001, "ReadVendorId"}, {0xD0002, "ReadDeviceType"}, {0xD0003, "ReadDeviceName"},
          {0xD0004, "ReadProductCode"}, {0xD0005, "ReadRevisionNumber"}, {0xD0006, "ReadSerialNumber"},
          {0xD0032, "StartIdentify"}, {0xD0033, "StopIdentify"}},
         {0xD0001, 0xD0002, 0xD0003, 0xD0004, 0xD0005, 0xD0006, 0xD0032, 0xD0033}, {}},
        {Cia402_StateMachine, "State Machine", kOwnElement, kDrive | kAxis,
         {{0xE0002, "ClearFault"}, {0xE0005, "GetDisableState"}, {0xE0007, "GetEnableState"},
          {0xE0001, "GetFaultState"}, {0xE0009, "GetQuickStopState"}, {0xE0006, "SetDisableState"},
          {0xE0008, "SetEnableState"}, {0xE000A, "SetQuickStopState"}},
         {0xE0001, 0xE0002, 0xE0007, 0xE0008, 0xE0005, 0xE0006, 0xE0009, 0xE000A}, {}},
        {Zelto_StateMachine, "State Machine Zelto", kOwnElement, kServo,
         {{0xE0002, "ClearFault"}, {0xE0005, "GetDisableState"}, {0xE0007, "GetEnableState"},
          {0xE0001, "GetFaultState"}, {0xE0011, "GetStoppingState"}, {0xE0006, "SetDisableState"},
          {0xE0008, "SetEnableState"}, {0xE0012, "SetStoppingState"}},
         {0xE0001, 0xE0002, 0xE0007, 0xE0008, 0xE0005, 0xE0006, 0xE0011, 0xE0012}, {}},
    };
    return sets;
}

// Searches the table from the front for one kind. The reference points into the static table and
// so stays valid after the call.
inline const SExpectedSet& ExpectedSet(ECommandSet_KMX kind)
{
    for (const SExpectedSet& set : ExpectedSets())
    {
        if (set.m_kind == kind)
        {
            return set;
        }
    }
    // Reached only for a kind without a row. The thrown value is a const char*, so a handler for
    // std::exception does not catch it.
    throw "no such set";
}

// The outline line of a "Command" element at the given depth (see Outline).
inline std::string CommandLine(uint32_t commandId, int depth)
{
    // The longest result is a space, "0x", eight digits and the terminating zero, 12 characters in
    // all, so 16 are enough for any 32-bit id.
    char hex[16];
    // The cast makes the argument match %X, which expects an unsigned int. Digits come out in
    // upper case and without padding, so 0xA001B gives " 0xA001B".
    std::snprintf(hex, sizeof(hex), " 0x%X", static_cast<unsigned>(commandId));
    // Two spaces per level: id 0x10012 at depth 2 gives four spaces, then "Command SendCANFrame
    // 0x10012" and a line break. The depth must not be negative, since it becomes a string length.
    // The lookup with at() does not add a missing id but fails on it.
    return std::string(2 * depth, ' ') + "Command " + CatalogueNames().at(commandId) + hex + "\n";
}

// The outline of what a set writes into a container at the given depth when its commands hold a
// gateway that handles the ids the filter accepts (no filter: the commands hold no gateway).
inline std::string ExpectedSetOutline(const SExpectedSet& expected, const std::function<bool(uint32_t)>& handles,
                                      int depth)
{
    std::string text;
    // For a set that writes into its parent the commands stay at the depth passed in; only an own
    // element moves them down.
    int commandDepth = depth;
    if (expected.m_form == kOwnElement)
    {
        // The heading does not depend on the filter. With "handles none", "Regulation" still
        // yields its "CommandSet" line and nothing below it.
        text += std::string(2 * depth, ' ') + "CommandSet " + expected.m_displayName + "\n";
        commandDepth = depth + 1;
    }
    // Going through m_described rather than m_commands gives the lines the order of description
    // and leaves out commands that are held but not described.
    for (uint32_t commandId : expected.m_described)
    {
        const auto& unchecked = expected.m_describedWithoutCheck;
        // The unchecked list is looked at first, so its ids appear whatever the filter says. The
        // null test must come before the call, because calling an empty std::function throws. For
        // "Object Dictionary" and even ids, 0x10001 is dropped, 0x10002 and 0x10004 pass the
        // filter, and 0x10003 stays because it is unchecked.
        if (std::find(unchecked.begin(), unchecked.end(), commandId) != unchecked.end() ||
            (handles != nullptr && handles(commandId)))
        {
            text += CommandLine(commandId, commandDepth);
        }
    }
    // Empty when a set writes into its parent and no id passes, as for "Error Reset" with even
    // ids, where 0x50001 is odd. The caller then expects the bare parent line.
    return text;
}

// The gateways the description tests use: their name and which ids they handle (no filter: the
// commands hold no gateway).
struct SHandling
{
    // Appears only in the failure trace, so that a mismatch shows which gateway was in use.
    const char* m_name;
    // The same filter drives the gateway under test and ExpectedSetOutline, which keeps both sides
    // in step. An empty function means that no gateway is attached, which differs from one that
    // refuses everything: in that case the commands are still offered.
    std::function<bool(uint32_t)> m_handles;
};

// Each entry is run against every described set, so one more entry adds a whole pass over the
// table.
inline const std::vector<SHandling>& Handlings()
{
    // "no gateway" and "handles none" lead to the same outline but to different offer counts. The
    // even filter shows that commands are chosen one by one: of the gain pair, 0x20082 is written
    // and 0x20081 is not.
    static const std::vector<SHandling> handlings = {
        {"no gateway", nullptr},
        {"handles all", [](uint32_t) { return true; }},
        {"handles none", [](uint32_t) { return false; }},
        {"handles even ids", [](uint32_t id) { return id % 2 == 0; }},
    };
    return handlings;
}
} // namespace kmxtest
