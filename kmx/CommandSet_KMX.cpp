#include "kmx/CommandSet_KMX.h"

#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/Command_KMX_Device.h"
#include "core/command/Command_KMX_ErrorHandling.h"
#include "core/command/Command_KMX_Scanning.h"
#include "core/command/Command_KMX_StateMachine.h"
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
    OwnElement,
    IntoParent,
    NotDescribed,
};

struct SCommandSetDefinition_KMX
{
    ECommandSet_KMX kind;
    const char* displayName;
    // The command ids in the order of creation.
    std::initializer_list<uint32_t> commands;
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

constexpr SCommandSetDefinition_KMX kCommandSets[] = {
    // CanOpen
    {GeneralGateway_CanOpen, "CAN Commands", {0x10013, 0x10011, 0x10012, 0x10014}, OwnElement, {3, 2, 4}},
    {LayerSettingServices_CanOpen, "LayerSettingServices", {0x10022, 0x10021}, NotDescribed, {}},
    {ObjectDictionary_CanOpen, "Object Dictionary", {0x10001, 0x10002, 0x10004, 0x10003}, OwnElement, {1, 2, 3, 4},
     {3, 4}},
    // Configuration
    {Regulation_Configuration,
     "Regulation",
     {0x20022, 0x20002, 0x20012, 0x20014, 0x20082, 0x20021, 0x20001, 0x20011, 0x20013, 0x20081},
     OwnElement,
     {5, 10, 1, 2, 3, 4, 6, 7, 8, 9}},
    {Motor_Configuration,
     "Motor",
     {0x20051, 0x20052, 0x20053, 0x20054, 0x20055, 0x20056, 0x20057, 0x20058, 0x20059, 0x2005A, 0x2005B, 0x2005C},
     OwnElement,
     {2, 1, 4, 3, 6, 10, 5, 9, 8, 12, 7, 11}},
    {Safety_Configuration, "Limits", {0x20032, 0x20031, 0x20034, 0x20033, 0x20036, 0x20035}, OwnElement,
     {1, 2, 3, 4, 5, 6}},
    {Sensors_Configuration,
     "Sensor",
     {0x20062, 0x20061, 0x20064, 0x20063, 0x20066, 0x20065, 0x20068, 0x20067, 0x20070, 0x20069, 0x20072, 0x20073,
      0x20074, 0x20075},
     OwnElement,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    {Units_Configuration, "Units", {0x20042, 0x20041}, OwnElement, {1, 2}},
    {ControllerGain_Configuration, "Regulation", {0x20082, 0x20081}, OwnElement, {1, 2}},
    // DataRecorder
    {DataRecording_DataRecorder,
     "Data Recording",
     {0x30002, 0x30001, 0x30003, 0x30004, 0x30005, 0x30006, 0x30011, 0x30012, 0x30013, 0x30014, 0x30015, 0x30021,
      0x30031},
     OwnElement,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    // Device
    {Infos_Device, "Version", {0x40001, 0x40002}, OwnElement, {1, 2}},
    // ErrorHandling
    {ErrorHistory_ErrorHandling, "Error History", {0x50011, 0x50012, 0x50013}, IntoParent, {1, 2, 3}},
    {Reset_ErrorHandling, "Error Reset", {0x50001, 0x50002}, IntoParent, {1}},
    {Safety_ErrorHandling, "Error Safety", {0x50021}, OwnElement, {1}},
    // EtherCat
    {Application_EtherCat, "EtherCAT", {0x60011, 0x60012, 0x60013, 0x60014}, NotDescribed, {}},
    {Eeprom_EtherCat, "EtherCAT", {0x60025, 0x60021, 0x60022, 0x60023, 0x60024}, NotDescribed, {}},
    {Register_EtherCat, "EtherCAT", {0x60001, 0x60002}, NotDescribed, {}},
    // Firmware
    {Download_Firmware, "Firmware", {0x70001, 0x70002, 0x70003}, OwnElement, {1, 2, 3}},
    // InputsOutputs
    {AnalogInputs_InputsOutputs, "Analog Inputs", {0x80003, 0x80007, 0x80008}, IntoParent, {1, 2, 3}},
    {AnalogOutputs_InputsOutputs, "Analog Outputs", {0x80004, 0x8000B, 0x8000C, 0x8000D}, IntoParent, {1, 2, 3, 4}},
    {DigitalInputs_InputsOutputs, "Digital Inputs", {0x80001, 0x80005}, IntoParent, {1, 2}},
    {DigitalOutputs_InputsOutputs, "Digital Outputs", {0x80002, 0x80006, 0x8000A}, IntoParent, {1, 2, 3}},
    {PositionMarker_InputsOutputs, "Position Marker", {0x80011, 0x80012, 0x80013, 0x80014, 0x80015, 0x80016, 0x80017},
     OwnElement, {2, 1, 3, 4, 5, 6, 7}},
    {PositionCompare_InputsOutputs, "Position Compare",
     {0x80021, 0x80022, 0x80023, 0x80024, 0x80025, 0x80026, 0x80027}, OwnElement, {2, 1, 7, 3, 4, 5, 6}},
    // Motion
    {Info_Motion, "Motion Info", {0x90001, 0x90004, 0x90002, 0x90007, 0x90005, 0x90003, 0x90008, 0x90006},
     OwnElement, {1, 3, 4, 6, 7, 2, 5, 8}},
    // OperationMode
    {CurrentMode_OperationMode, "Current Mode", {0xA0011, 0xA0012, 0xA0018, 0xA0019}, IntoParent, {1, 3, 2, 4}},
    {HomingMode_OperationMode, "Homing Mode", {0xA0081, 0xA0082, 0xA0083, 0xA0084, 0xA0085, 0xA0086}, OwnElement,
     {2, 3, 1, 4, 5, 6}},
    {Initialisation_OperationMode, "Operation Mode", {0xA0002, 0xA0001}, OwnElement, {1, 2}},
    {PositionMode_OperationMode, "Position Mode", {0xA0051, 0xA0052}, IntoParent, {1, 2}},
    {VelocityMode_OperationMode, "Velocity Mode", {0xA0031, 0xA0032}, IntoParent, {1, 2}},
    {ProfilePositionMode_OperationMode, "Profile Position Mode",
     {0xA0091, 0xA0092, 0xA0093, 0xA0094, 0xA0095, 0xA0096, 0xA0097}, OwnElement, {1, 5, 2, 4, 3, 6, 7}},
    {ProfileVelocityMode_OperationMode, "Profile Velocity Mode",
     {0xA00A1, 0xA00A2, 0xA00A3, 0xA00A4, 0xA00A5, 0xA00A6, 0xA00A7}, OwnElement, {2, 5, 1, 4, 3, 6, 7}},
    {CurrentModeAnalog_OperationMode, "Current Mode", {0xA0014, 0xA0015, 0xA0016, 0xA0017}, IntoParent,
     {1, 2, 3, 4}},
    {InterpolatedPositionMode_OperationMode, "Interpolated Position Mode",
     {0xA00B1, 0xA00B2, 0xA00B3, 0xA00B4, 0xA00B5, 0xA00B6, 0xA00B7, 0xA00B8}, OwnElement, {2, 1, 4, 8, 3, 5, 6, 7}},
    {MasterEncoderMode_OperationMode, "Master Encoder Mode", {0xA00C2, 0xA00C1}, OwnElement, {1, 2}},
    {PositionModeAnalog_OperationMode, "Position Mode", {0xA0061, 0xA0062, 0xA0063, 0xA0064}, IntoParent,
     {1, 2, 3, 4}},
    {StepDirectionMode_OperationMode, "Step Direction Mode", {0xA00D2, 0xA00D1}, OwnElement, {1, 2}},
    {VelocityModeAnalog_OperationMode, "Velocity Mode", {0xA0041, 0xA0042, 0xA0043, 0xA0044}, IntoParent,
     {1, 2, 3, 4}},
    {CurrentPulseMode_OperationMode, "Current Pulse Mode", {0xA0021}, NotDescribed, {}},
    {CyclicSyncTorqueMode_OperationMode, "Cyclic Sync Torque Mode", {0xA0071, 0xA0073, 0xA0072, 0xA0074},
     NotDescribed, {}},
    {TuningMode_OperationMode, "Tuning Mode", {0xA00E1}, NotDescribed, {}},
    // Parameter
    {Persistence_Parameter, "Parameter", {0xB0011, 0xB0012, 0xB0013, 0xB0021, 0xB0022}, OwnElement,
     {1, 2, 3, 4, 5}},
    // Scada
    {Initialisation_Scada, "Initialisation", {0xC0002, 0xC0001}, NotDescribed, {}},
    {ProcessImage_Scada, "Process Image Access", {0xC0051, 0xC0050}, NotDescribed, {}},
    {ProcessInputOutput_Scada, "Process Input Output Access", {0xC0041, 0xC0040, 0xC0043, 0xC0042}, NotDescribed,
     {}},
    {ProgramStatus_Scada, "Program Status", {0xC0025, 0xC0021, 0xC0022, 0xC0023, 0xC0024}, NotDescribed, {}},
    {ProgramVariable_Scada, "Program Variable Access", {0xC0030, 0xC0032, 0xC0031}, NotDescribed, {}},
    // Scanning
    {Configuration_Scanning,
     "Scanning",
     {0xD0011, 0xD0012, 0xD0013, 0xD0014, 0xD0021, 0xD0022, 0xD0023, 0xD0024, 0xD0025},
     OwnElement,
     {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {Identification_Scanning, "Scanning", {0xD0001, 0xD0002, 0xD0003, 0xD0004, 0xD0005, 0xD0006, 0xD0032, 0xD0033},
     OwnElement, {1, 2, 3, 4, 5, 6, 7, 8}},
    // StateMachine: both sets describe fault state, clear fault, the enable pair, the disable
    // pair and then their last pair (quick stop or stopping state).
    {Cia402_StateMachine, "State Machine", {0xE0002, 0xE0005, 0xE0007, 0xE0001, 0xE0009, 0xE0006, 0xE0008, 0xE000A},
     OwnElement, {4, 1, 3, 7, 2, 6, 5, 8}},
    {Zelto_StateMachine, "State Machine Zelto",
     {0xE0002, 0xE0005, 0xE0007, 0xE0001, 0xE0011, 0xE0006, 0xE0008, 0xE0012}, OwnElement, {4, 1, 3, 7, 2, 6, 5, 8}},
};

template <class TCommand>
std::unique_ptr<CCommand_KMX> MakeCommand(uint32_t commandId)
{
    return std::make_unique<TCommand>(commandId);
}

// The command class of each KMX command set, by the set code in the high word of the id. The
// Gateway set 0xF has no place: no command set holds its command.
using MakeCommandFunction = std::unique_ptr<CCommand_KMX> (*)(uint32_t commandId);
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
        if (static_cast<size_t>(definition.kind) != row || definition.commands.size() == 0)
        {
            return false;
        }
        const uint32_t setCode = *definition.commands.begin() >> 16;
        if (setCode == 0 || setCode >= std::size(kCommandClasses))
        {
            return false;
        }
        for (uint32_t commandId : definition.commands)
        {
            if (commandId >> 16 != setCode)
            {
                return false;
            }
        }
        for (const auto& places : {definition.description, definition.describedWithoutCheck})
        {
            for (int place : places)
            {
                if (place < 1 || static_cast<size_t>(place) > definition.commands.size())
                {
                    return false;
                }
            }
        }
        if ((definition.form == NotDescribed) != (definition.description.size() == 0))
        {
            return false;
        }
    }
    return true;
}
static_assert(IsConsistent(), "the table of command sets is inconsistent");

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

CCommandSet_KMX::CCommandSet_KMX(ECommandSet_KMX kind)
    : m_kind(kind), m_definition(kCommandSets[static_cast<size_t>(kind)])
{
    m_displayName = m_definition.displayName;
    m_commands.reserve(m_definition.commands.size());
    for (uint32_t commandId : m_definition.commands)
    {
        m_commands.push_back(kCommandClasses[commandId >> 16](commandId));
    }
}

void CCommandSet_KMX::SetJournal(CCommandJournal* journal)
{
    for (const auto& command : m_commands)
    {
        command->SetJournal(journal);
    }
}

void CCommandSet_KMX::ResetJournal()
{
    SetJournal(nullptr);
}

bool CCommandSet_KMX::InitGateway(CGateway* gateway)
{
    for (const auto& command : m_commands)
    {
        command->SetGateway(gateway);
    }
    return true;
}

CXXMLFile::CElement* CCommandSet_KMX::WriteCommandSetInfo(CXXMLFile* file, CXXMLFile::CElement* parent)
{
    if (file == nullptr || parent == nullptr || m_definition.form == NotDescribed)
    {
        return nullptr;
    }
    CXXMLFile::CElement* container = parent;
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
        const int check = IsDescribedWithoutCheck(m_definition, place) ? 0 : 1;
        m_commands[static_cast<size_t>(place - 1)]->WriteCommandInfoIfSupported(file, container, check);
    }
    return container;
}
