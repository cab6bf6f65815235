// CCommandSet_KMX: one KMX command set of a command group, built from the set's row in the table
// of command sets: its display name, the commands it creates (in their order) and the form and
// order in which it describes them as XML. The set owns its commands and lends each the journal
// and gateway of its virtual device; it runs none of them.
#pragma once

#include "core/command/Command_KMX.h"
#include "core/xml/XXMLFile.h"
#include "kmx/CommandSetBase_KMX.h"

#include <cstddef>
#include <memory>
#include <vector>

// The command sets. The kind Topic_Set stands for the set class CCommandSetTopic_KMX_Set
// (ObjectDictionary_CanOpen for CCommandSetObjectDictionary_KMX_CanOpen), the Set being the KMX
// command set whose commands it holds.
enum class ECommandSet_KMX
{
    GeneralGateway_CanOpen,
    LayerSettingServices_CanOpen,
    ObjectDictionary_CanOpen,
    Regulation_Configuration,
    Motor_Configuration,
    Safety_Configuration,
    Sensors_Configuration,
    Units_Configuration,
    ControllerGain_Configuration,
    DataRecording_DataRecorder,
    Infos_Device,
    ErrorHistory_ErrorHandling,
    Reset_ErrorHandling,
    Safety_ErrorHandling,
    Application_EtherCat,
    Eeprom_EtherCat,
    Register_EtherCat,
    Download_Firmware,
    AnalogInputs_InputsOutputs,
    AnalogOutputs_InputsOutputs,
    DigitalInputs_InputsOutputs,
    DigitalOutputs_InputsOutputs,
    PositionMarker_InputsOutputs,
    PositionCompare_InputsOutputs,
    Info_Motion,
    CurrentMode_OperationMode,
    HomingMode_OperationMode,
    Initialisation_OperationMode,
    PositionMode_OperationMode,
    VelocityMode_OperationMode,
    ProfilePositionMode_OperationMode,
    ProfileVelocityMode_OperationMode,
    CurrentModeAnalog_OperationMode,
    InterpolatedPositionMode_OperationMode,
    MasterEncoderMode_OperationMode,
    PositionModeAnalog_OperationMode,
    StepDirectionMode_OperationMode,
    VelocityModeAnalog_OperationMode,
    CurrentPulseMode_OperationMode,
    CyclicSyncTorqueMode_OperationMode,
    TuningMode_OperationMode,
    Persistence_Parameter,
    Initialisation_Scada,
    ProcessImage_Scada,
    ProcessInputOutput_Scada,
    ProgramStatus_Scada,
    ProgramVariable_Scada,
    Configuration_Scanning,
    Identification_Scanning,
    Cia402_StateMachine,
    Zelto_StateMachine,
};

struct SCommandSetDefinition_KMX;

class CCommandSet_KMX : public CCommandSetBase_KMX
{
public:
    // The display name, then the set's commands, each made for its id in the set's order.
    explicit CCommandSet_KMX(ECommandSet_KMX kind);

    // Store the journal (null as well) or the gateway in every command of the set, or take the
    // journal away; InitGateway answers true.
    void SetJournal(CCommandJournal* journal) override;
    void ResetJournal() override;
    bool InitGateway(CGateway* gateway) override;

    // Describes the set under the parent: either a "CommandSet" element named by the display
    // name, holding a "Command" element for each described command, or those elements straight
    // in the parent. A command is described only when its gateway handles it, except the few
    // that the set always describes. Answers the element that received the commands; null for a
    // null file or parent, and for a set that describes nothing.
    CXXMLFile::CElement* WriteCommandSetInfo(CXXMLFile* file, CXXMLFile::CElement* parent);

    ECommandSet_KMX GetKind() const { return m_kind; }
    // The commands in the order of their creation.
    size_t GetCommandCount() const { return m_commands.size(); }
    const CCommand_KMX& GetCommand(size_t position) const { return *m_commands.at(position); }

private:
    ECommandSet_KMX m_kind;
    const SCommandSetDefinition_KMX& m_definition;
    std::vector<std::unique_ptr<CCommand_KMX>> m_commands;
};
