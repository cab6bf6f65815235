/*
 * Checks the command group classes against hand-written tables: which sets a group holds and in
 * what order, how gateway and journal reach the commands, and what XML description it writes. The
 * tables sit at the top as lists of set kinds and are gathered by Groups() into one row per group
 * class, with functions that create the group and call its writer. Most tests loop over these rows
 * and build fresh groups, so a new group class is covered once it has a row and a set count.
 * Expected descriptions are compared as indented text outlines, put together from the row's layout
 * and the per-set expectations of the support code.
 */
#include "core/command/CommandJournal.h"
#include "kmx/CommandGroupStandard_KMX.h"
#include "support/XmlLint.h"
#include "tests/kmx/KmxExpectedSets.h"
#include "tests/kmx/KmxTestSupport.h"
#include "tests/support/NullJournal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using enum ECommandSet_KMX;
using kmxtest::SExpectedSet;

using Kinds = std::vector<ECommandSet_KMX>;

// The base list is taken by value, so the append works on a copy and the shared constant passed in
// stays as it was.
Kinds Joined(Kinds base, const Kinds& own)
{
    base.insert(base.end(), own.begin(), own.end());
    return base;
}

// The members of each group class in declaration order (a derived group's own behind its
// base's).
const Kinds kDriveMembers = {
    GeneralGateway_CanOpen, LayerSettingServices_CanOpen, ObjectDictionary_CanOpen, Regulation_Configuration,
    Motor_Configuration, Safety_Configuration, Sensors_Configuration, Infos_Device, ErrorHistory_ErrorHandling,
    Reset_ErrorHandling, Safety_ErrorHandling, AnalogInputs_InputsOutputs, AnalogOutputs_InputsOutputs,
    DigitalInputs_InputsOutputs, DigitalOutputs_InputsOutputs, PositionMarker_InputsOutputs, Info_Motion,
    CurrentMode_OperationMode, HomingMode_OperationMode, Initialisation_OperationMode, PositionMode_OperationMode,
    ProfilePositionMode_OperationMode, ProfileVelocityMode_OperationMode, VelocityMode_OperationMode,
    Cia402_StateMachine, Configuration_Scanning, Identification_Scanning};
// Built from the list above it, so the definitions must keep this order: namespace-level objects
// of one file are initialised from top to bottom, and a base list defined later would still be
// empty here. The result has 27 + 10 = 37 kinds.
const Kinds kDrive2Members = Joined(
    kDriveMembers, {Units_Configuration, DataRecording_DataRecorder, PositionCompare_InputsOutputs,
                    CurrentModeAnalog_OperationMode, InterpolatedPositionMode_OperationMode,
                    MasterEncoderMode_OperationMode, PositionModeAnalog_OperationMode,
                    StepDirectionMode_OperationMode, VelocityModeAnalog_OperationMode, Persistence_Parameter});
// Extends the second drive list, not the first, so it carries both earlier levels: 37 + 7 = 44
// kinds.
const Kinds kDrive3Members =
    Joined(kDrive2Members, {ControllerGain_Configuration, Application_EtherCat, Eeprom_EtherCat, Register_EtherCat,
                            CurrentPulseMode_OperationMode, CyclicSyncTorqueMode_OperationMode,
                            TuningMode_OperationMode});
const Kinds kControllerMembers = {ObjectDictionary_CanOpen, ErrorHistory_ErrorHandling, Reset_ErrorHandling,
                                  Safety_ErrorHandling,     Download_Firmware,          Persistence_Parameter,
                                  Configuration_Scanning,   Identification_Scanning};
const Kinds kAxisMembers = {ObjectDictionary_CanOpen,          Infos_Device,
                            ErrorHistory_ErrorHandling,        Safety_ErrorHandling,
                            Info_Motion,                       Persistence_Parameter,
                            CurrentMode_OperationMode,         HomingMode_OperationMode,
                            PositionMode_OperationMode,        ProfilePositionMode_OperationMode,
                            ProfileVelocityMode_OperationMode, VelocityMode_OperationMode,
                            Cia402_StateMachine};
const Kinds kPlcMembers = {GeneralGateway_CanOpen,     LayerSettingServices_CanOpen, ObjectDictionary_CanOpen,
                           Infos_Device,               ErrorHistory_ErrorHandling,   Reset_ErrorHandling,
                           Safety_ErrorHandling,       Configuration_Scanning,       Identification_Scanning};
// Kept apart from the joined list because it is used twice: once for the members of PLC 2 and once
// for its left-out sets, since none of these eleven kinds appears in that group's description.
const Kinds kPlc2Own = {Download_Firmware,           AnalogInputs_InputsOutputs, AnalogOutputs_InputsOutputs,
                        DigitalInputs_InputsOutputs, DigitalOutputs_InputsOutputs, Persistence_Parameter,
                        Initialisation_Scada,        ProcessImage_Scada,          ProcessInputOutput_Scada,
                        ProgramStatus_Scada,         ProgramVariable_Scada};
const Kinds kPlc2Members = Joined(kPlcMembers, kPlc2Own);
const Kinds kServoMembers = {Infos_Device,          ErrorHistory_ErrorHandling, Reset_ErrorHandling,
                             Safety_ErrorHandling,  Download_Firmware,          Persistence_Parameter,
                             Configuration_Scanning, Identification_Scanning,   Zelto_StateMachine};

// One item of a description: the sets of a category, or (without one) sets at group level.
struct SLayoutItem
{
    // Null means that the sets stand directly under the group element. Otherwise this is the
    // heading text of the category that encloses them.
    const char* m_category;
    // The order counts, because the outline is compared as text. It is the order of the
    // description and may differ from the member order.
    Kinds m_sets;
};

// One row of the table: how to create a group, how to call its writer, and what to expect of both.
// The layout and the left-out kinds together must give the member list exactly, which a test below
// checks.
struct SExpectedGroup
{
    // Label for traces and for lookup by exact match in the edge case test. The group itself
    // reports "Standard" as its name, whichever row it comes from.
    const char* m_name;
    // A single flag for this group, in the same bit set that the per-set expectations use to say
    // which groups build a set.
    unsigned m_bit;
    std::function<std::unique_ptr<CCommandGroupBase_KMX>()> m_make;
    // Takes the group by base reference so that all rows share one signature. The group passed in
    // must come from m_make of the same row, because the function casts it down to that row's
    // class without a check.
    std::function<CXXMLFile::CElement*(CCommandGroupBase_KMX&, CXXMLFile*, CXXMLFile::CElement*)> m_write;
    Kinds m_members;
    std::vector<SLayoutItem> m_layout;
    // Members that must not show up in the description. They are listed explicitly so that a set
    // missing from the layout by mistake is noticed instead of being taken as intended.
    Kinds m_notDescribed;
};

// Ties a row to its class: the template argument is used both for creating the group and for the
// downcast in the writer, so the two can't drift apart. The name is stored as a bare pointer, so
// it must outlive the table, as a string literal does.
template <class TGroup>
SExpectedGroup Group(const char* name, unsigned bit, Kinds members, std::vector<SLayoutItem> layout,
                     Kinds notDescribed)
{
    return {name,
            bit,
            [] { return std::make_unique<TGroup>(); },
            [](CCommandGroupBase_KMX& group, CXXMLFile* file, CXXMLFile::CElement* parent) {
                return static_cast<TGroup&>(group).WriteCommandGroupInfo(file, parent);
            },
            std::move(members),
            std::move(layout),
            std::move(notDescribed)};
}

// The table is built on the first call and then shared. Row order matters to the member order
// test, which pairs rows with its counts by index.
const std::vector<SExpectedGroup>& Groups()
{
    static const std::vector<SExpectedGroup> groups = {
        Group<CCommandGroupStandard_KMX_Drive>(
            "DRIVE", kmxtest::kDrive, kDriveMembers,
            {
                {"Configuration", {Safety_Configuration, Motor_Configuration, Sensors_Configuration,
                                   Regulation_Configuration}},
                {nullptr, {ProfilePositionMode_OperationMode, HomingMode_OperationMode, PositionMode_OperationMode,
                           ProfileVelocityMode_OperationMode, VelocityMode_OperationMode, CurrentMode_OperationMode,
                           Info_Motion}},
                {"Inputs and Outputs", {DigitalInputs_InputsOutputs, DigitalOutputs_InputsOutputs,
                                        AnalogInputs_InputsOutputs, AnalogOutputs_InputsOutputs,
                                        PositionMarker_InputsOutputs}},
                {"State Machine", {Cia402_StateMachine, Initialisation_OperationMode}},
                {nullptr, {GeneralGateway_CanOpen, ObjectDictionary_CanOpen}},
                {"Error Handling", {Reset_ErrorHandling, ErrorHistory_ErrorHandling}},
                {nullptr, {Infos_Device}},
            },
            {LayerSettingServices_CanOpen, Safety_ErrorHandling, Configuration_Scanning, Identification_Scanning}),
        Group<CCommandGroupStandard_KMX_Drive2>(
            "DRIVE 2", kmxtest::kDrive2, kDrive2Members,
            {
                {"Configuration", {Units_Configuration, Safety_Configuration, Motor_Configuration,
                                   Sensors_Configuration, Regulation_Configuration}},
                {nullptr, {Initialisation_OperationMode, ProfilePositionMode_OperationMode, HomingMode_OperationMode,
                           InterpolatedPositionMode_OperationMode}},
                {"Position Mode", {PositionMode_OperationMode, PositionModeAnalog_OperationMode}},
                {nullptr, {MasterEncoderMode_OperationMode, StepDirectionMode_OperationMode,
                           ProfileVelocityMode_OperationMode}},
                {"Velocity Mode", {VelocityMode_OperationMode, VelocityModeAnalog_OperationMode}},
                {"Current Mode", {CurrentMode_OperationMode, CurrentModeAnalog_OperationMode}},
                {nullptr, {Info_Motion}},
                {"Inputs and Outputs", {DigitalInputs_InputsOutputs, DigitalOutputs_InputsOutputs,
                                        AnalogInputs_InputsOutputs, AnalogOutputs_InputsOutputs,
                                        PositionCompare_InputsOutputs, PositionMarker_InputsOutputs}},
                {nullptr, {Cia402_StateMachine, GeneralGateway_CanOpen, ObjectDictionary_CanOpen}},
                {"Error Handling", {Reset_ErrorHandling, ErrorHistory_ErrorHandling}},
                {nullptr, {Infos_Device, DataRecording_DataRecorder}},
            },
            {LayerSettingServices_CanOpen, Safety_ErrorHandling, Configuration_Scanning, Identification_Scanning,
             Persistence_Parameter}),
        Group<CCommandGroupStandard_KMX_Drive3>(
            "DRIVE 3", kmxtest::kDrive3, kDrive3Members,
            {
                {"Configuration", {Motor_Configuration, Sensors_Configuration, Safety_Configuration,
                                   Units_Configuration, ControllerGain_Configuration}},
                {nullptr, {Initialisation_OperationMode, ProfilePositionMode_OperationMode, HomingMode_OperationMode,
                           ProfileVelocityMode_OperationMode, Info_Motion}},
                {"Inputs and Outputs", {DigitalInputs_InputsOutputs, DigitalOutputs_InputsOutputs,
                                        AnalogInputs_InputsOutputs, AnalogOutputs_InputsOutputs}},
                {nullptr, {Cia402_StateMachine, GeneralGateway_CanOpen, ObjectDictionary_CanOpen}},
                {"Error Handling", {Reset_ErrorHandling, ErrorHistory_ErrorHandling}},
                {nullptr, {Infos_Device, DataRecording_DataRecorder}},
            },
            {LayerSettingServices_CanOpen, Regulation_Configuration, Safety_ErrorHandling,
             PositionMarker_InputsOutputs, PositionCompare_InputsOutputs, CurrentMode_OperationMode,
             PositionMode_OperationMode, VelocityMode_OperationMode, CurrentModeAnalog_OperationMode,
             PositionModeAnalog_OperationMode, VelocityModeAnalog_OperationMode,
             InterpolatedPositionMode_OperationMode, MasterEncoderMode_OperationMode, StepDirectionMode_OperationMode,
             Persistence_Parameter, Configuration_Scanning, Identification_Scanning, Application_EtherCat,
             Eeprom_EtherCat, Register_EtherCat, CurrentPulseMode_OperationMode, CyclicSyncTorqueMode_OperationMode,
             TuningMode_OperationMode}),
        Group<CCommandGroupStandard_KMX_Controller>(
            "CONTROLLER", kmxtest::kController, kControllerMembers,
            {{nullptr, {ObjectDictionary_CanOpen, ErrorHistory_ErrorHandling, Reset_ErrorHandling,
                        Safety_ErrorHandling, Download_Firmware, Persistence_Parameter, Identification_Scanning,
                        Configuration_Scanning}}},
            {}),
        Group<CCommandGroupStandard_KMX_Axis>(
            "AXIS", kmxtest::kAxis, kAxisMembers,
            {{nullptr, {ObjectDictionary_CanOpen, Infos_Device, ErrorHistory_ErrorHandling, Safety_ErrorHandling,
                        Persistence_Parameter, PositionMode_OperationMode, CurrentMode_OperationMode,
                        VelocityMode_OperationMode, Info_Motion, HomingMode_OperationMode,
                        ProfilePositionMode_OperationMode, ProfileVelocityMode_OperationMode,
                        Cia402_StateMachine}}},
            {}),
        Group<CCommandGroupStandard_KMX_Plc>(
            "PLC", kmxtest::kPlc, kPlcMembers,
            {{nullptr, {GeneralGateway_CanOpen, ObjectDictionary_CanOpen, ErrorHistory_ErrorHandling,
                        Reset_ErrorHandling, Safety_ErrorHandling, Infos_Device}}},
            {LayerSettingServices_CanOpen, Configuration_Scanning, Identification_Scanning}),
        Group<CCommandGroupStandard_KMX_Plc2>(
            "PLC 2", kmxtest::kPlc2, kPlc2Members,
            {
                {nullptr, {GeneralGateway_CanOpen, ObjectDictionary_CanOpen}},
                {"Error Handling", {Reset_ErrorHandling, ErrorHistory_ErrorHandling}},
                {nullptr, {Infos_Device}},
            },
            Joined({LayerSettingServices_CanOpen, Safety_ErrorHandling, Configuration_Scanning,
                    Identification_Scanning},
                   kPlc2Own)),
        Group<CCommandGroupStandard_KMX_Servo>(
            "SERVO", kmxtest::kServo, kServoMembers,
            {{nullptr, {Infos_Device, ErrorHistory_ErrorHandling, Reset_ErrorHandling, Safety_ErrorHandling,
                        Download_Firmware, Persistence_Parameter, Identification_Scanning, Configuration_Scanning,
                        Zelto_StateMachine}}},
            {}),
    };
    return groups;
}

// Builds the text that the written description should give for a row. The handles function is
// passed on to the per-set outline along with the depth; it may be empty, for the case without a
// gateway.
std::string ExpectedGroupOutline(const SExpectedGroup& group, const std::function<bool(uint32_t)>& handles)
{
    std::string text = "CommandGroup Standard\n";
    for (const SLayoutItem& item : group.m_layout)
    {
        // Sets at group level are one step below the group line. Under a category they move one
        // step further in, so the same set is expected at depth 1 in one group and at depth 2 in
        // another. Info_Motion, for instance, is at depth 1, while Motor_Configuration is at depth
        // 2 in the drive groups.
        int depth = 1;
        if (item.m_category != nullptr)
        {
            text += std::string("  CommandGroupSets ") + item.m_category + "\n";
            depth = 2;
        }
        for (ECommandSet_KMX kind : item.m_sets)
        {
            text += kmxtest::ExpectedSetOutline(kmxtest::ExpectedSet(kind), handles, depth);
        }
    }
    return text;
}

// Visits commands set by set in stored order. The visitor is copied in, so one that counts or
// collects must capture its state by reference. A group without sets leads to no call at all, so a
// caller that relies on checks made in the visitor has to make sure that it ran.
template <class TVisit>
void ForEachCommand(const CCommandGroupBase_KMX& group, TVisit visit)
{
    for (size_t set = 0; set < group.GetCommandSetCount(); ++set)
    {
        for (size_t position = 0; position < group.GetCommandSet(set).GetCommandCount(); ++position)
        {
            visit(group.GetCommandSet(set).GetCommand(position));
        }
    }
}
}

TEST(KmxCommandGroup, EveryGroupHoldsItsSetsInMemberOrder)
{
    // Written out as numbers instead of taken from the lists, so that a kind dropped from both a
    // class and its list still fails. They follow the row order of Groups(): a derived group adds
    // to its base, as in 27, 37 and 44 for the drives or 9 and 20 for the PLCs.
    const size_t counts[] = {27, 37, 44, 8, 13, 9, 20, 9};
    ASSERT_EQ(Groups().size(), std::size(counts));
    for (size_t index = 0; index < Groups().size(); ++index)
    {
        const SExpectedGroup& expected = Groups()[index];
        SCOPED_TRACE(expected.m_name);
        const std::unique_ptr<CCommandGroupBase_KMX> group = expected.m_make();
        EXPECT_EQ(group->GetName(), "Standard");
        // These two size checks have to be assertions: the loop below indexes the expected list by
        // the group's positions, and unequal sizes would read past its end.
        ASSERT_EQ(group->GetCommandSetCount(), counts[index]);
        ASSERT_EQ(expected.m_members.size(), counts[index]);
        for (size_t position = 0; position < group->GetCommandSetCount(); ++position)
        {
            EXPECT_EQ(group->GetCommandSet(position).GetKind(), expected.m_members[position]) << position;
        }
    }
}

// Looks at membership from the side of the set: for each known set, the groups that hold it must
// be those that build it plus the ones derived from them. It catches a set that turns up in a
// group where it doesn't belong.
TEST(KmxCommandGroup, SetsAreInTheGroupsThatBuildThemAndTheirDerivedOnes)
{
    std::vector<std::unique_ptr<CCommandGroupBase_KMX>> groups;
    for (const SExpectedGroup& expected : Groups())
    {
        groups.push_back(expected.m_make());
    }
    for (const SExpectedSet& set : kmxtest::ExpectedSets())
    {
        unsigned expectedBits = set.m_builtBy;
        // The three steps must run in this order, since each tests bits that the one before may
        // have added. A set built by DRIVE first gains the DRIVE 2 bit, and that bit then brings
        // in DRIVE 3. A set built by DRIVE 2 gains only DRIVE 3.
        if ((expectedBits & kmxtest::kDrive) != 0)
        {
            expectedBits |= kmxtest::kDrive2;
        }
        if ((expectedBits & kmxtest::kDrive2) != 0)
        {
            expectedBits |= kmxtest::kDrive3;
        }
        if ((expectedBits & kmxtest::kPlc) != 0)
        {
            expectedBits |= kmxtest::kPlc2;
        }
        unsigned holders = 0;
        for (size_t index = 0; index < groups.size(); ++index)
        {
            for (size_t position = 0; position < groups[index]->GetCommandSetCount(); ++position)
            {
                if (groups[index]->GetCommandSet(position).GetKind() == set.m_kind)
                {
                    // Setting a bit twice changes nothing, so a set held twice by a group isn't
                    // noticed here. The comparison of sizes and positions in the member order test
                    // covers that.
                    holders |= Groups()[index].m_bit;
                }
            }
        }
        EXPECT_EQ(holders, expectedBits) << set.m_displayName;
    }
}

// Checks the table against itself without creating a group, so a failure here points to the
// expectations and not to the classes.
TEST(KmxCommandGroup, LayoutAndLeftOutSetsCoverEveryMemberOnce)
{
    for (const SExpectedGroup& expected : Groups())
    {
        SCOPED_TRACE(expected.m_name);
        // A multiset keeps duplicates, which a plain set would hide: a kind both laid out and left
        // out counts twice here but once among the members, so the comparison fails. For DRIVE, 23
        // laid out and 4 left out give the 27 members.
        std::multiset<ECommandSet_KMX> covered(expected.m_notDescribed.begin(), expected.m_notDescribed.end());
        for (const SLayoutItem& item : expected.m_layout)
        {
            for (ECommandSet_KMX kind : item.m_sets)
            {
                covered.insert(kind);
                // A set placed in a layout needs a form that can be described. The reverse isn't
                // required, as being left out is a matter of the group: Regulation_Configuration
                // is described in DRIVE but left out in DRIVE 3.
                EXPECT_NE(kmxtest::ExpectedSet(kind).m_form, kmxtest::kNotDescribed);
            }
        }
        EXPECT_EQ(covered, std::multiset<ECommandSet_KMX>(expected.m_members.begin(), expected.m_members.end()));
    }
}

// Follows one group through a sequence of states, where each step builds on the one before:
// nothing set, gateway and journal set, gateway replaced, journal removed. After each step all
// commands are asked for both pointers, so a pass that skips a set or disturbs the other pointer
// shows up.
TEST(KmxCommandGroup, PassesReachEveryCommandOfEverySet)
{
    kmxtest::CHandlingGateway first;
    kmxtest::CHandlingGateway second;
    CNullJournal journal;
    for (const SExpectedGroup& expected : Groups())
    {
        SCOPED_TRACE(expected.m_name);
        const std::unique_ptr<CCommandGroupBase_KMX> group = expected.m_make();
        auto expectEvery = [&group](CGateway* gateway, CCommandJournal* commandJournal) {
            size_t commands = 0;
            ForEachCommand(*group, [&](const CCommand_KMX& command) {
                ++commands;
                EXPECT_EQ(command.GetGateway(), gateway);
                EXPECT_EQ(command.GetJournal(), commandJournal);
            });
            // Without this, a group with no commands would pass all the checks above, because none
            // of them would run.
            EXPECT_GT(commands, 0u);
        };
        expectEvery(nullptr, nullptr);
        EXPECT_TRUE(group->InitGateway(&first));
        group->SetJournal(&journal);
        expectEvery(&first, &journal);
        EXPECT_TRUE(group->InitGateway(&second));
        // Replacing the gateway must leave the journal in place, and the commands must not keep
        // the first gateway.
        expectEvery(&second, &journal);
        group->ResetJournal();
        // Only the journal goes back to null; the second gateway has to stay.
        expectEvery(&second, nullptr);
    }

    // The bare base has no sets: its passes change nothing and InitGateway answers true.
    CCommandGroupBase_KMX base;
    EXPECT_TRUE(base.InitGateway(&first));
    EXPECT_EQ(base.GetName(), "");
    EXPECT_EQ(base.GetCommandSetCount(), 0u);
}

// Runs each gateway behaviour against each group, with a new group and file per pair so that
// nothing carries over from the previous one.
TEST(KmxCommandGroup, DescriptionFollowsTheLayoutOfTheGroup)
{
    for (const kmxtest::SHandling& handling : kmxtest::Handlings())
    {
        for (const SExpectedGroup& expected : Groups())
        {
            SCOPED_TRACE(testing::Message() << handling.m_name << ", " << expected.m_name);
            const std::unique_ptr<CCommandGroupBase_KMX> group = expected.m_make();
            kmxtest::CHandlingGateway gateway(handling.m_handles);
            // A handling without a function stands for a group that never got a gateway. The
            // gateway object still exists in that case but isn't attached, so the description is
            // written from commands whose gateway is null.
            if (handling.m_handles != nullptr)
            {
                group->InitGateway(&gateway);
            }
            CXXMLFile file;
            CXXMLFile::CElement* info = CXXMLFile::CElement::AddChildElement(file.GetRootElement());
            info->SetName("CommandInfo");
            CXXMLFile::CElement* element = expected.m_write(*group, &file, info);
            ASSERT_NE(element, nullptr);
            // The writer must add exactly one element under the given parent and return that same
            // element, not a detached one or a copy.
            ASSERT_EQ(info->GetChildren().size(), 1u);
            EXPECT_EQ(element, info->GetChildren().front().get());
            EXPECT_EQ(kmxtest::Outline(*element), ExpectedGroupOutline(expected, handling.m_handles));
            // Writing a description must only read the commands. A status other than idle or a
            // stored error would mean that a command was run or altered on the way.
            ForEachCommand(*group, [](const CCommand_KMX& command) {
                EXPECT_EQ(command.GetStatus(), CommandStatus::Idle);
                EXPECT_EQ(command.GetResultErrorInfo(), nullptr);
            });

            // The check against the external tool is skipped when the tool isn't present, and also
            // for the case without a gateway. The outline comparison above runs in either case.
            if (handling.m_handles != nullptr && xmltest::HaveXmlLint())
            {
                CStdStr text;
                ASSERT_TRUE(file.WriteText(&text));
                EXPECT_EQ(xmltest::RunXmlLint(text), 0);
            }
        }
    }
}

TEST(KmxCommandGroup, DescriptionEdgeCases)
{
    kmxtest::CHandlingGateway gateway;
    // Returns the outline as a string because the element belongs to the local file and is gone
    // once the lambda returns. An unknown name gives an empty string, so a mistyped group fails
    // the searches that expect a match.
    auto describe = [&gateway](const char* name) {
        for (const SExpectedGroup& expected : Groups())
        {
            if (std::string(expected.m_name) == name)
            {
                const std::unique_ptr<CCommandGroupBase_KMX> group = expected.m_make();
                group->InitGateway(&gateway);
                CXXMLFile file;
                CXXMLFile::CElement* element = expected.m_write(*group, &file, file.GetRootElement());
                return element == nullptr ? std::string() : kmxtest::Outline(*element);
            }
        }
        return std::string();
    };

    // DRIVE 2: the "Position Mode" category holds the commands of both position mode sets with
    // no "CommandSet" between them; Master Encoder Mode and Step Direction Mode follow it at group
    // level.
    EXPECT_NE(describe("DRIVE 2")
                  .find("  CommandGroupSets Position Mode\n"
                        "    Command GetPositionMust 0xA0051\n"
                        "    Command SetPositionMust 0xA0052\n"
                        "    Command ActivateAnalogPositionSetpoint 0xA0061\n"
                        "    Command DeactivateAnalogPositionSetpoint 0xA0062\n"
                        "    Command EnableAnalogPositionSetpoint 0xA0063\n"
                        "    Command DisableAnalogPositionSetpoint 0xA0064\n"
                        "  CommandSet Master Encoder Mode\n"),
              std::string::npos);

    // CONTROLLER: two "Scanning" sets, identification first.
    const std::string controller = describe("CONTROLLER");
    // Both sets have the same heading, so each search includes the first command below it to tell
    // them apart.
    const size_t identification = controller.find("  CommandSet Scanning\n    Command ReadVendorId");
    const size_t network = controller.find("  CommandSet Scanning\n    Command ReadNodeId");
    // Both positions must be known before they are compared: npos is the largest value of its
    // type, so a missing network set would otherwise count as coming later and pass.
    ASSERT_NE(identification, std::string::npos);
    ASSERT_NE(network, std::string::npos);
    EXPECT_LT(identification, network);

    // PLC 2 lists none of the PLC program, process image or variable commands, and of the reset
    // set only "ResetDevice".
    const std::string plc2 = describe("PLC 2");
    // The leading space ties the match to the start of a command id, so a C further along in an id
    // doesn't count. An empty outline would pass this search and the last one, but not the search
    // for "ResetDevice" between them.
    EXPECT_EQ(plc2.find(" 0xC"), std::string::npos);
    EXPECT_NE(plc2.find("Command ResetDevice 0x50001"), std::string::npos);
    EXPECT_EQ(plc2.find("WaitForReboot"), std::string::npos);
}

// Leaves out one argument at a time. The parent is checked after both calls, so a writer that adds
// its element first and only then finds the file missing would fail, even if it returned null.
TEST(KmxCommandGroup, NothingIsWrittenWithoutFileOrParent)
{
    for (const SExpectedGroup& expected : Groups())
    {
        const std::unique_ptr<CCommandGroupBase_KMX> group = expected.m_make();
        CXXMLFile file;
        CXXMLFile::CElement* parent = CXXMLFile::CElement::AddChildElement(file.GetRootElement());
        EXPECT_EQ(expected.m_write(*group, nullptr, parent), nullptr) << expected.m_name;
        EXPECT_EQ(expected.m_write(*group, &file, nullptr), nullptr) << expected.m_name;
        EXPECT_TRUE(parent->GetChildren().empty());
    }
}
