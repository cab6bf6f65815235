/*
 * Turns a kind of command set into command objects and into an XML description, both driven by one
 * constant table. The constructor takes the row at the index of the kind and creates one command
 * per id, choosing the command class by the high word of the id. The journal and gateway passes
 * walk these commands in creation order, while WriteCommandSetInfo follows the row's list of
 * places, which may order them differently or leave some out. As a command may be written only if
 * its gateway handles it, InitGateway belongs before the description. A check at compile time ties
 * the table's indexes and places together.
 */
#include "kmx/CommandSet_KMX.h"

#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/Command_KMX_Device.h"
#include "core/command/Command_KMX_ErrorHandling.h"
#include "core/command/Command_KMX_Scanning.h"
#include "core/command/Command_KMX_StateMachine.h"
#include "core/command/KmxCommandIds.h"
#include "kmx/Command_KMX_Configuration.h"
#include "kmx/Command_KMX_DataRecorder.h"
#include "kmx/Command_KMX_EtherCat.h"
#include "kmx/Command_KMX_Firmware.h"
#include "kmx/Command_KMX_InputsOutputs.h"
#include "kmx/Command_KMX_Motion.h"
#include "kmx/Command_KMX_OperationMode.h"
#include "kmx/Command_KMX_Parameter.h"
#include "kmx/Command_KMX_Scada.h"

#include <cstdint>
#include <initializer_list>
#include <iterator>

// How a set describes itself: a "CommandSet" element of its own, its commands straight into the
// element its group passes, or not at all (no group describes the set).
enum class ECommandSetForm_KMX
{
    // The element carries the display name and remains, empty, even if none of the set's commands
    // is written.
    OwnElement,
    // The display name is not written, and neighbouring sets run together: digital and analog
    // inputs and outputs share the one "Inputs and Outputs" element of a group.
    IntoParent,
    // WriteCommandSetInfo answers null for such a set, which WriteLayout takes as a failure, so
    // its kind must be kept out of the group layouts.
    NotDescribed,
};

// One row of the table: the commands that a set creates and the way it describes them. The
// initializer lists only refer to their elements; they stay valid because the rows are constants
// of static storage duration, so a row built from temporary lists must not outlive them.
struct SCommandSetDefinition_KMX
{
    // Repeats the index of the row, which lets IsConsistent notice a row that is out of order.
    ECommandSet_KMX kind;
    // Reaches the XML only with the form OwnElement. Rows may share a name, as the two "Scanning"
    // rows and the three "EtherCAT" rows do.
    const char* displayName;
    // The command ids in the order of creation.
    std::initializer_list<uint32_t> commands;
    // Bound to the description list: NotDescribed requires an empty list, the other two forms
    // require at least one place.
    ECommandSetForm_KMX form;
    // The described commands, by their place in the creation order counted from 1, in the order
    // of description; a command that is missing here is held but never described.
    std::initializer_list<int> description;
    // Places of the commands that are described whether the gateway handles them or not.
    std::initializer_list<int> describedWithoutCheck = {};
};

namespace
{
using enum ECommandSet_KMX;
using enum ECommandSetForm_KMX;
using namespace KmxCommandId;

// Each kind needs a row, in the order of ECommandSet_KMX, because the constructor uses the kind as
// index. Places count from 1, so inserting or moving a command id means renumbering the lists
// behind it. In GeneralGateway_CanOpen, {3, 2, 4} describes kSendCANFrame, kRequestCANFrame and
// kSendNMTService in that order, while kReadCANFrame at place 1 is created but not described. The
// second list of ObjectDictionary_CanOpen, {3, 4}, exempts kStore and kRestore from the question
// whether the gateway handles them.
constexpr SCommandSetDefinition_KMX kCommandSets[] = {
    // CanOpen
    {GeneralGateway_CanOpen,
     "CAN Commands",
     {CanOpen::kReadCANFrame, CanOpen::kRequestCANFrame, CanOpen::kSendCANFrame, CanOpen::kSendNMTService},
     OwnElement,
     {3, 2, 4}},
    {LayerSettingServices_CanOpen,
     "LayerSettingServices",
     {CanOpen::kReadLSSFrame, CanOpen::kSendLSSFrame},
     NotDescribed,
     {}},
    {ObjectDictionary_CanOpen,
     "Object Dictionary",
     {CanOpen::kGetObject, CanOpen::kSetObject, CanOpen::kStore, CanOpen::kRestore},
     OwnElement,
     {1, 2, 3, 4},
     {3, 4}},
    // Configuration
    {Regulation_Configuration,
     "Regulation",
     {Configuration::kGetCurrentRegulatorGain, Configuration::kGetPositionRegulatorGain,
      Configuration::kGetVelocityRegulatorGain, Configuration::kGetVelocityRegulatorFeedForward,
      Configuration::kGetControllerGain, Configuration::kSetCurrentRegulatorGain,
      Configuration::kSetPositionRegulatorGain, Configuration::kSetVelocityRegulatorGain,
      Configuration::kSetVelocityRegulatorFeedForward, Configuration::kSetControllerGain},
     OwnElement,
     {5, 10, 1, 2, 3, 4, 6, 7, 8, 9}},
    {Motor_Configuration,
     "Motor",
     {Configuration::kSetMotorParameter, Configuration::kGetMotorParameter, Configuration::kSetMotorType,
      Configuration::kGetMotorType, Configuration::kSetDcMotorParameter, Configuration::kGetDcMotorParameter,
      Configuration::kSetEcMotorParameter, Configuration::kGetEcMotorParameter, Configuration::kSetDcMotorParameterEx,
      Configuration::kGetDcMotorParameterEx, Configuration::kSetEcMotorParameterEx,
      Configuration::kGetEcMotorParameterEx},
     OwnElement,
     {2, 1, 4, 3, 6, 10, 5, 9, 8, 12, 7, 11}},
    {Safety_Configuration,
     "Limits",
     {Configuration::kGetMaxFollowingError, Configuration::kSetMaxFollowingError, Configuration::kGetMaxProfileVelocity,
      Configuration::kSetMaxProfileVelocity, Configuration::kGetMaxAcceleration, Configuration::kSetMaxAcceleration},
     OwnElement,
     {1, 2, 3, 4, 5, 6}},
    {Sensors_Configuration,
     "Sensor",
     {Configuration::kGetEncoderParameter, Configuration::kSetEncoderParameter, Configuration::kGetSensorType,
      Configuration::kSetSensorType, Configuration::kGetIncEncoderParameter, Configuration::kSetIncEncoderParameter,
      Configuration::kGetHallSensorParameter, Configuration::kSetHallSensorParameter,
      Configuration::kGetSsiAbsEncoderParameter, Configuration::kSetSsiAbsEncoderParameter,
      Configuration::kGetSsiAbsEncoderParameterEx, Configuration::kSetSsiAbsEncoderParameterEx,
      Configuration::kGetSsiAbsEncoderParameterEx2, Configuration::kSetSsiAbsEncoderParameterEx2},
     OwnElement,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    {Units_Configuration,
     "Units",
     {Configuration::kGetVelocityUnits, Configuration::kSetVelocityUnits},
     OwnElement,
     {1, 2}},
    {ControllerGain_Configuration,
     "Regulation",
     {Configuration::kGetControllerGain, Configuration::kSetControllerGain},
     OwnElement,
     {1, 2}},
    // DataRecorder
    {DataRecording_DataRecorder,
     "Data Recording",
     {DataRecorder::kGetRecorderParameter, DataRecorder::kSetRecorderParameter, DataRecorder::kEnableTrigger,
      DataRecorder::kDisableAllTrigger, DataRecorder::kActivateChannel, DataRecorder::kDeactivateAllChannels,
      DataRecorder::kStartRecorder, DataRecorder::kStopRecorder, DataRecorder::kForceTrigger,
      DataRecorder::kIsRecorderRunning, DataRecorder::kIsRecorderTriggered, DataRecorder::kReadChannelVectorSize,
      DataRecorder::kReadDataBuffer},
     OwnElement,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    // Device
    {Infos_Device, "Version", {Device::kGetVersion, Device::kGetDeviceType}, OwnElement, {1, 2}},
    // ErrorHandling
    {ErrorHistory_ErrorHandling,
     "Error History",
     {ErrorHandling::kClearDeviceErrors, ErrorHandling::kGetNbOfDeviceErrors, ErrorHandling::kGetDeviceErrorCode},
     IntoParent,
     {1, 2, 3}},
    {Reset_ErrorHandling, "Error Reset", {ErrorHandling::kResetDevice, ErrorHandling::kWaitForReboot}, IntoParent, {1}},
    {Safety_ErrorHandling, "Error Safety", {ErrorHandling::kGotoSafeState}, OwnElement, {1}},
    // EtherCat
    {Application_EtherCat,
     "EtherCAT",
     {EtherCat::kInitESM, EtherCat::kChangeESMState, EtherCat::kReadApplicationLayerStatus,
      EtherCat::kReadApplicationLayerStatusCode},
     NotDescribed,
     {}},
    {Eeprom_EtherCat,
     "EtherCAT",
     {EtherCat::kReadVendorId, EtherCat::kReadSoftwareVersion, EtherCat::kReadHardwareVersion,
      EtherCat::kReadApplicationNumber, EtherCat::kReadApplicationVersion},
     NotDescribed,
     {}},
    {Register_EtherCat, "EtherCAT", {EtherCat::kReadEscRegister, EtherCat::kWriteEscRegister}, NotDescribed, {}},
    // Firmware
    {Download_Firmware,
     "Firmware",
     {Firmware::kGetBaseSectorVersion, Firmware::kGetSerialNumber, Firmware::kProgramHardwareInfos},
     OwnElement,
     {1, 2, 3}},
    // InputsOutputs
    {AnalogInputs_InputsOutputs,
     "Analog Inputs",
     {InputsOutputs::kAnalogInputConfiguration, InputsOutputs::kGetAnalogInput, InputsOutputs::kGetAnalogInputVoltage},
     IntoParent,
     {1, 2, 3}},
    {AnalogOutputs_InputsOutputs,
     "Analog Outputs",
     {InputsOutputs::kAnalogOutputConfiguration, InputsOutputs::kSetAnalogOutput,
      InputsOutputs::kSetAnalogOutputVoltage, InputsOutputs::kSetAnalogOutputState},
     IntoParent,
     {1, 2, 3, 4}},
    {DigitalInputs_InputsOutputs,
     "Digital Inputs",
     {InputsOutputs::kDigitalInputConfiguration, InputsOutputs::kGetAllDigitalInputs},
     IntoParent,
     {1, 2}},
    {DigitalOutputs_InputsOutputs,
     "Digital Outputs",
     {InputsOutputs::kDigitalOutputConfiguration, InputsOutputs::kGetAllDigitalOutputs,
      InputsOutputs::kSetAllDigitalOutputs},
     IntoParent,
     {1, 2, 3}},
    {PositionMarker_InputsOutputs,
     "Position Marker",
     {InputsOutputs::kSetPositionMarkerParameter, InputsOutputs::kGetPositionMarkerParameter,
      InputsOutputs::kActivatePositionMarker, InputsOutputs::kDeactivatePositionMarker,
      InputsOutputs::kReadPositionMarkerCounter, InputsOutputs::kReadPositionMarkerCapturedPosition,
      InputsOutputs::kResetPositionMarkerCounter},
     OwnElement,
     {2, 1, 3, 4, 5, 6, 7}},
    {PositionCompare_InputsOutputs,
     "Position Compare",
     {InputsOutputs::kSetPositionCompareParameter, InputsOutputs::kGetPositionCompareParameter,
      InputsOutputs::kActivatePositionCompare, InputsOutputs::kDeactivatePositionCompare,
      InputsOutputs::kEnablePositionCompare, InputsOutputs::kDisablePositionCompare,
      InputsOutputs::kSetPositionCompareReferencePosition},
     OwnElement,
     {2, 1, 7, 3, 4, 5, 6}},
    // Motion
    {Info_Motion,
     "Motion Info",
     {Motion::kGetMovementState, Motion::kGetPositionIs, Motion::kGetCurrentIs, Motion::kGetCurrentIsEx,
      Motion::kGetVelocityIs, Motion::kGetCurrentIsAveraged, Motion::kGetCurrentIsAveragedEx,
      Motion::kGetVelocityIsAveraged},
     OwnElement,
     {1, 3, 4, 6, 7, 2, 5, 8}},
    // OperationMode
    {CurrentMode_OperationMode,
     "Current Mode",
     {OperationMode::kGetCurrentMust, OperationMode::kSetCurrentMust, OperationMode::kGetCurrentMustEx,
      OperationMode::kSetCurrentMustEx},
     IntoParent,
     {1, 3, 2, 4}},
    {HomingMode_OperationMode,
     "Homing Mode",
     {OperationMode::kFindHome, OperationMode::kGetHomingParameter, OperationMode::kSetHomingParameter,
      OperationMode::kStopHoming, OperationMode::kDefinePosition, OperationMode::kGetHomingState},
     OwnElement,
     {2, 3, 1, 4, 5, 6}},
    {Initialisation_OperationMode,
     "Operation Mode",
     {OperationMode::kGetOperationMode, OperationMode::kSetOperationMode},
     OwnElement,
     {1, 2}},
    {PositionMode_OperationMode,
     "Position Mode",
     {OperationMode::kGetPositionMust, OperationMode::kSetPositionMust},
     IntoParent,
     {1, 2}},
    {VelocityMode_OperationMode,
     "Velocity Mode",
     {OperationMode::kGetVelocityMust, OperationMode::kSetVelocityMust},
     IntoParent,
     {1, 2}},
    {ProfilePositionMode_OperationMode,
     "Profile Position Mode",
     {OperationMode::kGetPositionProfile, OperationMode::kGetTargetPosition, OperationMode::kHaltPositionMovement,
      OperationMode::kMoveToPosition, OperationMode::kSetPositionProfile, OperationMode::kEnablePositionWindow,
      OperationMode::kDisablePositionWindow},
     OwnElement,
     {1, 5, 2, 4, 3, 6, 7}},
    {ProfileVelocityMode_OperationMode,
     "Profile Velocity Mode",
     {OperationMode::kGetTargetVelocity, OperationMode::kGetVelocityProfile, OperationMode::kHaltVelocityMovement,
      OperationMode::kMoveWithVelocity, OperationMode::kSetVelocityProfile, OperationMode::kEnableVelocityWindow,
      OperationMode::kDisableVelocityWindow},
     OwnElement,
     {2, 5, 1, 4, 3, 6, 7}},
    {CurrentModeAnalog_OperationMode,
     "Current Mode",
     {OperationMode::kActivateAnalogCurrentSetpoint, OperationMode::kDeactivateAnalogCurrentSetpoint,
      OperationMode::kEnableAnalogCurrentSetpoint, OperationMode::kDisableAnalogCurrentSetpoint},
     IntoParent,
     {1, 2, 3, 4}},
    {InterpolatedPositionMode_OperationMode,
     "Interpolated Position Mode",
     {OperationMode::kSetIpmBufferParameter, OperationMode::kGetIpmBufferParameter, OperationMode::kClearIpmBuffer,
      OperationMode::kGetFreeIpmBufferSize, OperationMode::kAddPvtValueToIpmBuffer, OperationMode::kStartIpmTrajectory,
      OperationMode::kStopIpmTrajectory, OperationMode::kGetIpmStatus},
     OwnElement,
     {2, 1, 4, 8, 3, 5, 6, 7}},
    {MasterEncoderMode_OperationMode,
     "Master Encoder Mode",
     {OperationMode::kGetMasterEncoderParameter, OperationMode::kSetMasterEncoderParameter},
     OwnElement,
     {1, 2}},
    {PositionModeAnalog_OperationMode,
     "Position Mode",
     {OperationMode::kActivateAnalogPositionSetpoint, OperationMode::kDeactivateAnalogPositionSetpoint,
      OperationMode::kEnableAnalogPositionSetpoint, OperationMode::kDisableAnalogPositionSetpoint},
     IntoParent,
     {1, 2, 3, 4}},
    {StepDirectionMode_OperationMode,
     "Step Direction Mode",
     {OperationMode::kGetStepDirectionParameter, OperationMode::kSetStepDirectionParameter},
     OwnElement,
     {1, 2}},
    {VelocityModeAnalog_OperationMode,
     "Velocity Mode",
     {OperationMode::kActivateAnalogVelocitySetpoint, OperationMode::kDeactivateAnalogVelocitySetpoint,
      OperationMode::kEnableAnalogVelocitySetpoint, OperationMode::kDisableAnalogVelocitySetpoint},
     IntoParent,
     {1, 2, 3, 4}},
    {CurrentPulseMode_OperationMode, "Current Pulse Mode", {OperationMode::kDoCurrentPulse}, NotDescribed, {}},
    {CyclicSyncTorqueMode_OperationMode,
     "Cyclic Sync Torque Mode",
     {OperationMode::kInitCyclicSyncTorqueMode, OperationMode::kGetTargetTorque, OperationMode::kSetTargetTorque,
      OperationMode::kGetTorqueIs},
     NotDescribed,
     {}},
    {TuningMode_OperationMode, "Tuning Mode", {OperationMode::kDoTuning}, NotDescribed, {}},
    // Parameter
    {Persistence_Parameter,
     "Parameter",
     {Parameter::kStore, Parameter::kRestore, Parameter::kRestoreFactory, Parameter::kStoreAll, Parameter::kRestoreAll},
     OwnElement,
     {1, 2, 3, 4, 5}},
    // Scada
    {Initialisation_Scada, "Initialisation", {Scada::kGetBootupBehavior, Scada::kSetBootupBehavior}, NotDescribed, {}},
    {ProcessImage_Scada,
     "Process Image Access",
     {Scada::kGetProcessOutputImage, Scada::kSetProcessInputImage},
     NotDescribed,
     {}},
    {ProcessInputOutput_Scada,
     "Process Input Output Access",
     {Scada::kGetProcessOutput, Scada::kSetProcessInput, Scada::kGetProcessOutputBit, Scada::kSetProcessInputBit},
     NotDescribed,
     {}},
    {ProgramStatus_Scada,
     "Program Status",
     {Scada::kGetPlcStatus, Scada::kColdstartPlc, Scada::kWarmstartPlc, Scada::kHotstartPlc, Scada::kStopPlc},
     NotDescribed,
     {}},
    {ProgramVariable_Scada,
     "Program Variable Access",
     {Scada::kInitVariableTable, Scada::kGetVariable, Scada::kSetVariable},
     NotDescribed,
     {}},
    // Scanning
    {Configuration_Scanning,
     "Scanning",
     {Scanning::kReadNodeId, Scanning::kWriteNodeId, Scanning::kReadStationId, Scanning::kWriteStationId,
      Scanning::kReadTransferRate, Scanning::kWriteTransferRate, Scanning::kStore, Scanning::kResetDevice,
      Scanning::kWaitForReboot},
     OwnElement,
     {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {Identification_Scanning,
     "Scanning",
     {Scanning::kReadVendorId, Scanning::kReadDeviceType, Scanning::kReadDeviceName, Scanning::kReadProductCode,
      Scanning::kReadRevisionNumber, Scanning::kReadSerialNumber, Scanning::kStartIdentify, Scanning::kStopIdentify},
     OwnElement,
     {1, 2, 3, 4, 5, 6, 7, 8}},
    // StateMachine: both sets describe fault state, clear fault, the enable pair, the disable
    // pair and then their last pair (quick stop or stopping state).
    {Cia402_StateMachine,
     "State Machine",
     {StateMachine::kClearFault, StateMachine::kGetDisableState, StateMachine::kGetEnableState,
      StateMachine::kGetFaultState, StateMachine::kGetQuickStopState, StateMachine::kSetDisableState,
      StateMachine::kSetEnableState, StateMachine::kSetQuickStopState},
     OwnElement,
     {4, 1, 3, 7, 2, 6, 5, 8}},
    {Zelto_StateMachine,
     "State Machine Zelto",
     {StateMachine::kClearFault, StateMachine::kGetDisableState, StateMachine::kGetEnableState,
      StateMachine::kGetFaultState, StateMachine::kGetStoppingState, StateMachine::kSetDisableState,
      StateMachine::kSetEnableState, StateMachine::kSetStoppingState},
     OwnElement,
     {4, 1, 3, 7, 2, 6, 5, 8}},
};

// Gives the command classes one common function signature, so that plain function pointers in a
// table can select the class at run time. A class used here needs a constructor that takes the id,
// and its pointer must convert to one to CCommand_KMX.
template <class TCommand>
std::unique_ptr<CCommand_KMX> MakeCommand(uint32_t commandId)
{
    return std::make_unique<TCommand>(commandId);
}

// The command class of each KMX command set, by the set code in the high word of the id. The
// Gateway set 0xF has no place: no command set holds its command.
using MakeCommandFunction = std::unique_ptr<CCommand_KMX> (*)(uint32_t commandId);
// The position of an entry is its set code, so a new class must go in at the place of its code. An
// id of the form 0x000Annnn gives 10 and with it CCommand_KMX_OperationMode. The null at place 0
// keeps the codes unshifted; the 15 entries serve the codes 1 to 14.
constexpr MakeCommandFunction kCommandClasses[] = {
    nullptr,
    MakeCommand<CCommand_KMX_CanOpen>,
    MakeCommand<CCommand_KMX_Configuration>,
    MakeCommand<CCommand_KMX_DataRecorder>,
    MakeCommand<CCommand_KMX_Device>,
    MakeCommand<CCommand_KMX_ErrorHandling>,
    MakeCommand<CCommand_KMX_EtherCat>,
    MakeCommand<CCommand_KMX_Firmware>,
    MakeCommand<CCommand_KMX_InputsOutputs>,
    MakeCommand<CCommand_KMX_Motion>,
    MakeCommand<CCommand_KMX_OperationMode>,
    MakeCommand<CCommand_KMX_Parameter>,
    MakeCommand<CCommand_KMX_Scada>,
    MakeCommand<CCommand_KMX_Scanning>,
    MakeCommand<CCommand_KMX_StateMachine>,
};

// The table is indexed by kind, every id has a command class, the commands of one set belong to
// one KMX command set and every place in a description names a command of the set.
constexpr bool IsConsistent()
{
    for (size_t row = 0; row < std::size(kCommandSets); ++row)
    {
        const SCommandSetDefinition_KMX& definition = kCommandSets[row];
        // A row out of order would give a kind the commands of another one. An empty id list has
        // to be turned away at this point, because the next step reads the first id.
        if (static_cast<size_t>(definition.kind) != row || definition.commands.size() == 0)
        {
            return false;
        }
        // The shift drops the low 16 bits: 0x00050002 becomes 5. The code of the first id stands
        // for the whole set.
        const uint32_t setCode = *definition.commands.begin() >> 16;
        // Keeps the constructor's lookup off the null entry and within the table: 1 to 14 pass, 0
        // and 15 do not.
        if (setCode == 0 || setCode >= std::size(kCommandClasses))
        {
            return false;
        }
        for (uint32_t commandId : definition.commands)
        {
            // Being equal to the first code also carries the range test over to the remaining ids,
            // which the constructor looks up one by one.
            if (commandId >> 16 != setCode)
            {
                return false;
            }
        }
        // Both lists hold places of the same numbering, so one loop serves them. An empty list
        // passes, which is the default for describedWithoutCheck.
        for (const auto& places : {definition.description, definition.describedWithoutCheck})
        {
            for (int place : places)
            {
                // Limits a place to 1 up to the number of commands, so that place minus 1 is a
                // valid index into m_commands; with four commands, 1 to 4 pass. The test for less
                // than 1 comes first, so the cast sees positive values only. A repeated place is
                // not rejected and would describe its command twice.
                if (place < 1 || static_cast<size_t>(place) > definition.commands.size())
                {
                    return false;
                }
            }
        }
        // Fails the row when just one side is true. An OwnElement row without places would yield
        // nothing but an empty element, and the places of a NotDescribed row would go unused.
        if ((definition.form == NotDescribed) != (definition.description.size() == 0))
        {
            return false;
        }
    }
    return true;
}
// A wrong row stops the build here; the constructor and WriteCommandSetInfo index with the table's
// values and do not test them again.
static_assert(IsConsistent(), "the table of command sets is inconsistent");

// Expects the place counted from 1, not the index into m_commands. For ObjectDictionary_CanOpen
// place 3 answers true and place 1 false; a row without exemptions answers false for each place.
bool IsDescribedWithoutCheck(const SCommandSetDefinition_KMX& definition, int place)
{
    for (int unchecked : definition.describedWithoutCheck)
    {
        if (unchecked == place)
        {
            return true;
        }
    }
    return false;
}
}

// The kind must be an enumerator that has a row in kCommandSets, since its value is used as the
// index as it is. The commands are complete once the constructor is done, but they have been
// handed neither journal nor gateway by then.
CCommandSet_KMX::CCommandSet_KMX(ECommandSet_KMX kind)
    : m_kind(kind), m_definition(kCommandSets[static_cast<size_t>(kind)])
{
    m_displayName = m_definition.displayName;
    m_commands.reserve(m_definition.commands.size());
    for (uint32_t commandId : m_definition.commands)
    {
        // Appending in the order of the ids makes place n the element n - 1, which
        // WriteCommandSetInfo relies on; sorting or removing commands later would make the
        // descriptions pick wrong ones. The function pointer is not null, because IsConsistent
        // admits no id with the code 0.
        m_commands.push_back(kCommandClasses[commandId >> 16](commandId));
    }
}

// Ownership of the journal stays with the caller, as only the raw pointer is handed on. Null is a
// regular argument here: ResetJournal uses it to withdraw the journal.
void CCommandSet_KMX::SetJournal(CCommandJournal* journal)
{
    for (const auto& command : m_commands)
    {
        command->SetJournal(journal);
    }
}

void CCommandSet_KMX::ResetJournal()
{
    // Since SetJournal is virtual in the base class, an override in a derived class would be
    // reached by the reset too.
    SetJournal(nullptr);
}

// Hands the gateway to each command without asking whether it handles that command; this question
// comes up when the set is described.
bool CCommandSet_KMX::InitGateway(CGateway* gateway)
{
    for (const auto& command : m_commands)
    {
        command->SetGateway(gateway);
    }
    // The base class answers false, so this answer is what lets CCommandGroupBase_KMX::InitGateway
    // go on to the next set. It does not depend on the gateway and is the same for null.
    return true;
}

// Answers the element that received the commands: the new "CommandSet" element for OwnElement, the
// parent itself for IntoParent. WriteLayout only compares the answer with null, so null has to be
// kept for a set that could not be described at all.
CXXMLFile::CElement* CCommandSet_KMX::WriteCommandSetInfo(CXXMLFile* file, CXXMLFile::CElement* parent)
{
    // Refusing before the first append leaves the parent as it was.
    if (file == nullptr || parent == nullptr || m_definition.form == NotDescribed)
    {
        return nullptr;
    }
    CXXMLFile::CElement* container = parent;
    // With IntoParent the container stays the parent and must not be named here, as that would
    // replace the name and the "Name" attribute which the group has already given it.
    if (m_definition.form == OwnElement)
    {
        container = CXXMLFile::CElement::AddChildElement(parent);
        if (container == nullptr)
        {
            return nullptr;
        }
        container->SetName("CommandSet");
        container->SetAttribute("Name", m_displayName);
    }
    // A command that is not written (its gateway does not handle it) leaves no element; the
    // next one is written all the same.
    for (int place : m_definition.description)
    {
        // 1 makes the writing depend on the gateway, 0 lifts that condition. For
        // ObjectDictionary_CanOpen, places 1 and 2 get 1, places 3 and 4 get 0.
        const int check = IsDescribedWithoutCheck(m_definition, place) ? 0 : 1;
        // Place 3, the first one of GeneralGateway_CanOpen, becomes index 2 and so kSendCANFrame.
        // Nothing is made of an answer here, so a command that is left out does not fail the set.
        m_commands[static_cast<size_t>(place - 1)]->WriteCommandInfoIfSupported(file, container, check);
    }
    // Not null even if no command was written, so a set whose commands the gateway does not handle
    // does not stop the description of the group.
    return container;
}
