/*
 * Builds the "Standard" groups from two lists each: the constructor adds the command sets that the
 * group holds, and WriteCommandGroupInfo passes a layout to WriteLayout, which sets the categories
 * and the order of the XML description. The lists are independent: a held set missing from the
 * layout still gets journal and gateway but is not described, and a kind in the layout that is not
 * held would be skipped. A derived group runs its base's constructor first, so its own sets follow
 * the inherited ones, while its layout is complete in itself and takes over nothing from the
 * base's.
 */
#include "kmx/CommandGroupStandard_KMX.h"

namespace
{
using enum ECommandSet_KMX;

// WriteLayout writes this into the "Name" attribute of the "CommandGroup" element, so the groups
// cannot be told apart by that attribute.
constexpr const char* kStandard = "Standard";
}

// DRIVE

CCommandGroupStandard_KMX_Drive::CCommandGroupStandard_KMX_Drive()
{
    SetName(kStandard);
    // These 27 sets are also the first 27 of DRIVE 2 and DRIVE 3, whose constructors append to
    // them. A change here therefore changes those groups as well and shifts the positions that
    // GetCommandSet takes.
    AddCommandSets({
        GeneralGateway_CanOpen,
        LayerSettingServices_CanOpen,
        ObjectDictionary_CanOpen,
        Regulation_Configuration,
        Motor_Configuration,
        Safety_Configuration,
        Sensors_Configuration,
        Infos_Device,
        ErrorHistory_ErrorHandling,
        Reset_ErrorHandling,
        Safety_ErrorHandling,
        AnalogInputs_InputsOutputs,
        AnalogOutputs_InputsOutputs,
        DigitalInputs_InputsOutputs,
        DigitalOutputs_InputsOutputs,
        PositionMarker_InputsOutputs,
        Info_Motion,
        CurrentMode_OperationMode,
        HomingMode_OperationMode,
        Initialisation_OperationMode,
        PositionMode_OperationMode,
        ProfilePositionMode_OperationMode,
        ProfileVelocityMode_OperationMode,
        VelocityMode_OperationMode,
        Cia402_StateMachine,
        Configuration_Scanning,
        Identification_Scanning,
    });
}

CXXMLFile::CElement* CCommandGroupStandard_KMX_Drive::WriteCommandGroupInfo(CXXMLFile* file,
                                                                          CXXMLFile::CElement* parent)
{
    // Lists 23 of the 27 sets. LayerSettingServices_CanOpen, Safety_ErrorHandling and the two
    // Scanning sets are held but not described. The first must stay out as long as its form is
    // NotDescribed, because its null answer would make the whole description fail. Items with a
    // null category write straight into the group element and serve to keep the wanted order
    // between the categories.
    static constexpr SLayoutItem kLayout[] = {
        {"Configuration", {Safety_Configuration, Motor_Configuration, Sensors_Configuration, Regulation_Configuration}},
        {nullptr,
         {ProfilePositionMode_OperationMode, HomingMode_OperationMode, PositionMode_OperationMode,
          ProfileVelocityMode_OperationMode, VelocityMode_OperationMode, CurrentMode_OperationMode, Info_Motion}},
        {"Inputs and Outputs",
         {DigitalInputs_InputsOutputs, DigitalOutputs_InputsOutputs, AnalogInputs_InputsOutputs,
          AnalogOutputs_InputsOutputs, PositionMarker_InputsOutputs}},
        {"State Machine", {Cia402_StateMachine, Initialisation_OperationMode}},
        {nullptr, {GeneralGateway_CanOpen, ObjectDictionary_CanOpen}},
        {"Error Handling", {Reset_ErrorHandling, ErrorHistory_ErrorHandling}},
        {nullptr, {Infos_Device}},
    };
    return WriteLayout(file, parent, kLayout);
}

// DRIVE 2

CCommandGroupStandard_KMX_Drive2::CCommandGroupStandard_KMX_Drive2()
{
    SetName(kStandard);
    // The sets of DRIVE are already in place when this runs, so these ten bring the group to 37,
    // and Units_Configuration gets position 27, counted from 0.
    AddCommandSets({
        Units_Configuration,
        DataRecording_DataRecorder,
        PositionCompare_InputsOutputs,
        CurrentModeAnalog_OperationMode,
        InterpolatedPositionMode_OperationMode,
        MasterEncoderMode_OperationMode,
        PositionModeAnalog_OperationMode,
        StepDirectionMode_OperationMode,
        VelocityModeAnalog_OperationMode,
        Persistence_Parameter,
    });
}

// Hides the method of the base class instead of overriding it, since it is not virtual: a call
// through a pointer to CCommandGroupStandard_KMX_Drive writes the DRIVE layout even for an object
// of this class.
CXXMLFile::CElement* CCommandGroupStandard_KMX_Drive2::WriteCommandGroupInfo(CXXMLFile* file,
                                                                           CXXMLFile::CElement* parent)
{
    // Describes 32 of the 37 sets; Persistence_Parameter stays out along with the four that DRIVE
    // leaves out. The categories "Position Mode", "Velocity Mode" and "Current Mode" each pair a
    // plain set with its analog one. Both have the form IntoParent, so their commands stand side
    // by side in the one category element.
    static constexpr SLayoutItem kLayout[] = {
        {"Configuration",
         {Units_Configuration, Safety_Configuration, Motor_Configuration, Sensors_Configuration,
          Regulation_Configuration}},
        {nullptr,
         {Initialisation_OperationMode, ProfilePositionMode_OperationMode, HomingMode_OperationMode,
          InterpolatedPositionMode_OperationMode}},
        {"Position Mode", {PositionMode_OperationMode, PositionModeAnalog_OperationMode}},
        {nullptr,
         {MasterEncoderMode_OperationMode, StepDirectionMode_OperationMode, ProfileVelocityMode_OperationMode}},
        {"Velocity Mode", {VelocityMode_OperationMode, VelocityModeAnalog_OperationMode}},
        {"Current Mode", {CurrentMode_OperationMode, CurrentModeAnalog_OperationMode}},
        {nullptr, {Info_Motion}},
        {"Inputs and Outputs",
         {DigitalInputs_InputsOutputs, DigitalOutputs_InputsOutputs, AnalogInputs_InputsOutputs,
          AnalogOutputs_InputsOutputs, PositionCompare_InputsOutputs, PositionMarker_InputsOutputs}},
        {nullptr, {Cia402_StateMachine, GeneralGateway_CanOpen, ObjectDictionary_CanOpen}},
        {"Error Handling", {Reset_ErrorHandling, ErrorHistory_ErrorHandling}},
        {nullptr, {Infos_Device, DataRecording_DataRecorder}},
    };
    return WriteLayout(file, parent, kLayout);
}

// DRIVE 3

CCommandGroupStandard_KMX_Drive3::CCommandGroupStandard_KMX_Drive3()
{
    SetName(kStandard);
    // Seven more sets bring the group to 44. Of these only ControllerGain_Configuration has a form
    // that can be described; the other six are NotDescribed and must not enter the layout.
    AddCommandSets({
        ControllerGain_Configuration,
        Application_EtherCat,
        Eeprom_EtherCat,
        Register_EtherCat,
        CurrentPulseMode_OperationMode,
        CyclicSyncTorqueMode_OperationMode,
        TuningMode_OperationMode,
    });
}

CXXMLFile::CElement* CCommandGroupStandard_KMX_Drive3::WriteCommandGroupInfo(CXXMLFile* file,
                                                                           CXXMLFile::CElement* parent)
{
    // Describes 21 of the 44 sets; the inherited position, velocity and current modes, among
    // others, are held but not shown. ControllerGain_Configuration takes the place that
    // Regulation_Configuration has in DRIVE 2. Both carry the display name "Regulation", so
    // listing both would give two "CommandSet" elements of the same name.
    static constexpr SLayoutItem kLayout[] = {
        {"Configuration",
         {Motor_Configuration, Sensors_Configuration, Safety_Configuration, Units_Configuration,
          ControllerGain_Configuration}},
        {nullptr,
         {Initialisation_OperationMode, ProfilePositionMode_OperationMode, HomingMode_OperationMode,
          ProfileVelocityMode_OperationMode, Info_Motion}},
        {"Inputs and Outputs",
         {DigitalInputs_InputsOutputs, DigitalOutputs_InputsOutputs, AnalogInputs_InputsOutputs,
          AnalogOutputs_InputsOutputs}},
        {nullptr, {Cia402_StateMachine, GeneralGateway_CanOpen, ObjectDictionary_CanOpen}},
        {"Error Handling", {Reset_ErrorHandling, ErrorHistory_ErrorHandling}},
        {nullptr, {Infos_Device, DataRecording_DataRecorder}},
    };
    return WriteLayout(file, parent, kLayout);
}

// CONTROLLER

CCommandGroupStandard_KMX_Controller::CCommandGroupStandard_KMX_Controller()
{
    SetName(kStandard);
    AddCommandSets({
        ObjectDictionary_CanOpen,
        ErrorHistory_ErrorHandling,
        Reset_ErrorHandling,
        Safety_ErrorHandling,
        Download_Firmware,
        Persistence_Parameter,
        Configuration_Scanning,
        Identification_Scanning,
    });
}

CXXMLFile::CElement* CCommandGroupStandard_KMX_Controller::WriteCommandGroupInfo(CXXMLFile* file,
                                                                               CXXMLFile::CElement* parent)
{
    // Describes all eight sets in an order of its own, with Identification_Scanning ahead of
    // Configuration_Scanning. With a single item, a failing set ends the walk and nothing is
    // appended after it.
    static constexpr SLayoutItem kLayout[] = {
        {nullptr,
         {ObjectDictionary_CanOpen, ErrorHistory_ErrorHandling, Reset_ErrorHandling, Safety_ErrorHandling,
          Download_Firmware, Persistence_Parameter, Identification_Scanning, Configuration_Scanning}},
    };
    return WriteLayout(file, parent, kLayout);
}

// AXIS

CCommandGroupStandard_KMX_Axis::CCommandGroupStandard_KMX_Axis()
{
    SetName(kStandard);
    // Holds neither Reset_ErrorHandling nor Initialisation_OperationMode, so the group has no
    // command to reset the device or to get and set the operation mode.
    AddCommandSets({
        ObjectDictionary_CanOpen,
        Infos_Device,
        ErrorHistory_ErrorHandling,
        Safety_ErrorHandling,
        Info_Motion,
        Persistence_Parameter,
        CurrentMode_OperationMode,
        HomingMode_OperationMode,
        PositionMode_OperationMode,
        ProfilePositionMode_OperationMode,
        ProfileVelocityMode_OperationMode,
        VelocityMode_OperationMode,
        Cia402_StateMachine,
    });
}

CXXMLFile::CElement* CCommandGroupStandard_KMX_Axis::WriteCommandGroupInfo(CXXMLFile* file,
                                                                         CXXMLFile::CElement* parent)
{
    // Describes all 13 sets. Without a category, the sets of the form IntoParent (error history,
    // position, current and velocity mode) put their commands directly into the "CommandGroup"
    // element, between the "CommandSet" elements of the others.
    static constexpr SLayoutItem kLayout[] = {
        {nullptr,
         {ObjectDictionary_CanOpen, Infos_Device, ErrorHistory_ErrorHandling, Safety_ErrorHandling,
          Persistence_Parameter, PositionMode_OperationMode, CurrentMode_OperationMode, VelocityMode_OperationMode,
          Info_Motion, HomingMode_OperationMode, ProfilePositionMode_OperationMode,
          ProfileVelocityMode_OperationMode, Cia402_StateMachine}},
    };
    return WriteLayout(file, parent, kLayout);
}

// PLC

CCommandGroupStandard_KMX_Plc::CCommandGroupStandard_KMX_Plc()
{
    SetName(kStandard);
    // PLC 2 inherits these nine sets as its first nine.
    AddCommandSets({
        GeneralGateway_CanOpen,
        LayerSettingServices_CanOpen,
        ObjectDictionary_CanOpen,
        Infos_Device,
        ErrorHistory_ErrorHandling,
        Reset_ErrorHandling,
        Safety_ErrorHandling,
        Configuration_Scanning,
        Identification_Scanning,
    });
}

CXXMLFile::CElement* CCommandGroupStandard_KMX_Plc::WriteCommandGroupInfo(CXXMLFile* file,
                                                                        CXXMLFile::CElement* parent)
{
    // The layer setting services and the two Scanning sets are held but not described.
    static constexpr SLayoutItem kLayout[] = {
        {nullptr,
         {GeneralGateway_CanOpen, ObjectDictionary_CanOpen, ErrorHistory_ErrorHandling, Reset_ErrorHandling,
          Safety_ErrorHandling, Infos_Device}},
    };
    return WriteLayout(file, parent, kLayout);
}

// PLC 2

CCommandGroupStandard_KMX_Plc2::CCommandGroupStandard_KMX_Plc2()
{
    SetName(kStandard);
    // Brings the group to 20 sets. The five Scada sets are NotDescribed and have to stay out of
    // the layout.
    AddCommandSets({
        Download_Firmware,
        AnalogInputs_InputsOutputs,
        AnalogOutputs_InputsOutputs,
        DigitalInputs_InputsOutputs,
        DigitalOutputs_InputsOutputs,
        Persistence_Parameter,
        Initialisation_Scada,
        ProcessImage_Scada,
        ProcessInputOutput_Scada,
        ProgramStatus_Scada,
        ProgramVariable_Scada,
    });
}

CXXMLFile::CElement* CCommandGroupStandard_KMX_Plc2::WriteCommandGroupInfo(CXXMLFile* file,
                                                                         CXXMLFile::CElement* parent)
{
    // The five kinds listed here all come from the PLC constructor; the eleven sets that this
    // class adds get journal and gateway but do not appear in the description.
    // Safety_ErrorHandling, which PLC describes, is left out as well.
    static constexpr SLayoutItem kLayout[] = {
        {nullptr, {GeneralGateway_CanOpen, ObjectDictionary_CanOpen}},
        {"Error Handling", {Reset_ErrorHandling, ErrorHistory_ErrorHandling}},
        {nullptr, {Infos_Device}},
    };
    return WriteLayout(file, parent, kLayout);
}

// SERVO

CCommandGroupStandard_KMX_Servo::CCommandGroupStandard_KMX_Servo()
{
    SetName(kStandard);
    // The state machine is Zelto_StateMachine, which has a stopping state where
    // Cia402_StateMachine has a quick stop state.
    AddCommandSets({
        Infos_Device,
        ErrorHistory_ErrorHandling,
        Reset_ErrorHandling,
        Safety_ErrorHandling,
        Download_Firmware,
        Persistence_Parameter,
        Configuration_Scanning,
        Identification_Scanning,
        Zelto_StateMachine,
    });
}

CXXMLFile::CElement* CCommandGroupStandard_KMX_Servo::WriteCommandGroupInfo(CXXMLFile* file,
                                                                          CXXMLFile::CElement* parent)
{
    // Describes all nine sets, again without categories, so the commands of the error history and
    // error reset sets land directly in the group element.
    static constexpr SLayoutItem kLayout[] = {
        {nullptr,
         {Infos_Device, ErrorHistory_ErrorHandling, Reset_ErrorHandling, Safety_ErrorHandling, Download_Firmware,
          Persistence_Parameter, Identification_Scanning, Configuration_Scanning, Zelto_StateMachine}},
    };
    return WriteLayout(file, parent, kLayout);
}
