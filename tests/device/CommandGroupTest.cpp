/*
 * Checks the command groups of the device families against one table of expected sets, command ids
 * and command classes. Groups() holds for each family a factory and its expectations; the tests
 * build fresh groups from it and compare them by position, first in memory and then in the XML
 * that WriteCommandInfo produces. Further tests cover parameter descriptions, missing arguments
 * and empty groups, and how a gateway and a journal are handed down to the commands. A set may
 * hold more commands than it lists, and the tests keep the two counts apart.
 */
#include "core/command/CommandJournal.h"
#include "core/gateway/Gateway.h"
#include "device/CommandGroupStandard_DCS.h"
#include "device/Command_DCS_Brel.h"
#include "device/Command_DCS_Dekt.h"
#include "device/Command_DCS_Kora.h"
#include "device/Command_DCS_Kora2.h"
#include "device/Command_DCS_Lumo.h"
#include "device/Command_DCS_Lumo2.h"
#include "device/Command_DCS_Prax.h"
#include "device/Command_DCS_Soriv.h"
#include "support/XmlLint.h"
#include "tests/support/NullJournal.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{
// The four Kora2 sets, as the Kora2, Kora3, Kora4, Torv and Vinto devices give them to their group.
void AddKora2Sets(CCommandGroupStandard_DCS& group)
{
    // The order is part of the expectation: the tests compare sets by position, so it must match
    // kKora2Sets. The group takes ownership of each set.
    group.AddCommandSet(std::make_unique<CCommandSetObjectDictionary_DCS_Kora2>());
    group.AddCommandSet(std::make_unique<CCommandSetNetworkManagement_DCS_Kora2>());
    group.AddCommandSet(std::make_unique<CCommandSetGeneralGateway_DCS_Kora2>());
    group.AddCommandSet(std::make_unique<CCommandSetLayerSettingServices_DCS_Kora2>());
}

// For groups that start without these sets and get them from outside. Returning the base type
// gives the factories of the table one common signature.
template <class TGroup>
std::unique_ptr<CCommandGroupStandard_DCS> WithKora2Sets()
{
    auto group = std::make_unique<TGroup>();
    AddKora2Sets(*group);
    return group;
}

// For groups that are given a single set from outside.
template <class TGroup, class TSet>
std::unique_ptr<CCommandGroupStandard_DCS> WithSet()
{
    auto group = std::make_unique<TGroup>();
    group->AddCommandSet(std::make_unique<TSet>());
    return group;
}

// For groups whose constructor already adds their sets; a set added here would come on top of them
// and break the expected count.
template <class TGroup>
std::unique_ptr<CCommandGroupStandard_DCS> SelfBuilt()
{
    return std::make_unique<TGroup>();
}

// Expected content of one set. The set holds its listed commands first and the held-only ones
// after them, and just the listed ones appear in the command info. Both lists are in the order of
// the set, not sorted.
struct SExpectedSet
{
    const char* m_name;
    std::vector<uint32_t> m_listedIds;
    std::vector<uint32_t> m_heldOnlyIds;
};

// Expected content of one family's group. The factory lets each test build its own group, so
// nothing set on one group carries over to another test. The type_info is kept by reference
// because it cannot be copied; the object behind typeid lives until the program ends.
struct SExpectedGroup
{
    const char* m_family;
    std::function<std::unique_ptr<CCommandGroupStandard_DCS>()> m_make;
    const std::type_info& m_commandClass;
    std::vector<SExpectedSet> m_sets;
};

// Shared by the five families built from the Kora2 sets. Note that 0x20014 stands before 0x20013,
// as the set holds them.
const std::vector<SExpectedSet> kKora2Sets = {
    {"Object Dictionary", {0x20010, 0x20011, 0x20012, 0x20014, 0x20013, 0x20015, 0x20016}, {}},
    {"NetworkManagement", {0x2000E}, {}},
    {"CAN Commands", {0x20020, 0x20021, 0x20022}, {}},
    {"LayerSettingServices", {0x20030, 0x20031}, {}},
};

const std::vector<SExpectedGroup>& Groups()
{
    // Built on the first call, which comes from a test body, so kKora2Sets is already initialised
    // when it is copied in. The id order is not the same everywhere: Brel and Dekt have 13 before
    // 14 at the end of the id, the other families 14 before 13. Dekt also numbers its network and
    // CAN commands differently, with 0x70020 where Lumo has 0x1000E.
    static const std::vector<SExpectedGroup> groups = {
        {"Kora",
         SelfBuilt<CCommandGroupStandard_DCS_Kora>,
         typeid(CCommand_DCS_Kora),
         {{"Object Dictionary", {0x10, 0x11, 0x12, 0x14, 0x13, 0x15, 0x16}, {0x0A, 0x0B, 0x0C, 0x0D}},
          {"NetworkManagement", {0x0E}, {}},
          {"CAN Commands", {0x20, 0x21, 0x22}, {}},
          {"LayerSettingServices", {0x30, 0x31}, {}}}},
        {"Kora2", WithKora2Sets<CCommandGroupStandard_DCS_Kora2>, typeid(CCommand_DCS_Kora2), kKora2Sets},
        {"Kora3", WithKora2Sets<CCommandGroupStandard_DCS_Kora3>, typeid(CCommand_DCS_Kora2), kKora2Sets},
        {"Kora4", WithKora2Sets<CCommandGroupStandard_DCS_Kora4>, typeid(CCommand_DCS_Kora2), kKora2Sets},
        {"Torv", WithKora2Sets<CCommandGroupStandard_DCS_Torv>, typeid(CCommand_DCS_Kora2), kKora2Sets},
        {"Vinto", WithKora2Sets<CCommandGroupStandard_DCS_Vinto>, typeid(CCommand_DCS_Kora2), kKora2Sets},
        {"Lumo",
         SelfBuilt<CCommandGroupStandard_DCS_Lumo>,
         typeid(CCommand_DCS_Lumo),
         {{"Object Dictionary", {0x10010, 0x10011, 0x10012, 0x10014, 0x10013, 0x10015, 0x10016}, {}},
          {"NetworkManagement", {0x1000E}, {}},
          {"CAN Commands", {0x10020, 0x10021, 0x10022}, {}},
          {"LayerSettingServices", {0x10030, 0x10031}, {}},
          {"Device Control", {0x10040, 0x10041, 0x10042}, {}}}},
        {"Lumo2",
         SelfBuilt<CCommandGroupStandard_DCS_Lumo2>,
         typeid(CCommand_DCS_Lumo2),
         {{"Object Dictionary", {0x30010, 0x30011, 0x30012, 0x30014, 0x30013, 0x30015, 0x30016}, {}},
          {"NetworkManagement", {0x3000E}, {}},
          {"CAN Commands", {0x30020, 0x30021, 0x30022}, {}},
          {"LayerSettingServices", {0x30030, 0x30031}, {}}}},
        {"Prax",
         WithSet<CCommandGroupStandard_DCS_Prax, CCommandSetObjectDictionary_DCS_Prax>,
         typeid(CCommand_DCS_Prax),
         {{"Object Dictionary", {0x40010, 0x40011, 0x40012, 0x40014, 0x40013, 0x40015, 0x40016}, {}}}},
        {"Soriv",
         WithSet<CCommandGroupStandard_DCS_Soriv, CCommandSetObjectDictionary_DCS_Soriv>,
         typeid(CCommand_DCS_Soriv),
         {{"Object Dictionary", {0x60010, 0x60011, 0x60012, 0x60014, 0x60013, 0x60015, 0x60016}, {}}}},
        {"Brel",
         WithSet<CCommandGroupStandard_DCS_Brel, CCommandSetObjectDictionary_DCS_Brel>,
         typeid(CCommand_DCS_Brel),
         {{"Object Dictionary", {0x90010, 0x90011, 0x90012, 0x90013, 0x90014, 0x90015, 0x90016}, {}}}},
        {"Dekt",
         SelfBuilt<CCommandGroupStandard_DCS_Dekt>,
         typeid(CCommand_DCS_Dekt),
         {{"Object Dictionary", {0x70010, 0x70011, 0x70012, 0x70013, 0x70014, 0x70015, 0x70016}, {}},
          {"NetworkManagement", {0x70020}, {}},
          {"CAN Commands", {0x70030, 0x70031, 0x70032}, {}}}},
    };
    return groups;
}

const CXXMLFile::CElement* Child(const CXXMLFile::CElement& parent, size_t position)
{
    // at() throws when there is no child at the position, which fails the test instead of reading
    // past the end. The cast is unchecked and relies on the children being CElement objects. The
    // pointer is borrowed and lasts as long as the parent keeps the child.
    return static_cast<const CXXMLFile::CElement*>(parent.GetChildren().at(position).get());
}

std::string Attribute(const CXXMLFile::CElement& element, const char* name)
{
    const auto found = element.GetAttributes().find(name);
    return found == element.GetAttributes().end() ? "<none>" : std::string(found->second);
}

// Every command of every set of the group.
std::vector<CCommand_DCS*> AllCommands(const CCommandGroupStandard_DCS& group)
{
    // Goes by the commands held, so those that a set does not list are included. The pointers are
    // borrowed from the group and must not outlive it.
    std::vector<CCommand_DCS*> commands;
    for (const auto& commandSet : group.GetCommandSets())
    {
        for (const auto& command : commandSet->GetCommands())
        {
            commands.push_back(command.get());
        }
    }
    return commands;
}
}

TEST(DcsCommandGroup, EveryFamilyHoldsItsSetsAndCommands)
{
    for (const SExpectedGroup& expected : Groups())
    {
        SCOPED_TRACE(expected.m_family);
        const std::unique_ptr<CCommandGroupStandard_DCS> group = expected.m_make();
        EXPECT_EQ(group->GetName(), "Standard");
        const auto& sets = group->GetCommandSets();
        // An assertion and not an expectation, since the loop below uses one index for both lists.
        ASSERT_EQ(sets.size(), expected.m_sets.size());
        for (size_t s = 0; s < sets.size(); ++s)
        {
            const SExpectedSet& expectedSet = expected.m_sets[s];
            SCOPED_TRACE(expectedSet.m_name);
            EXPECT_EQ(sets[s]->GetName(), expectedSet.m_name);
            ASSERT_EQ(sets[s]->GetListedCount(), expectedSet.m_listedIds.size());
            // Listed ids first, then the held-only ones, as the set stores them. For the first
            // Kora set that gives 7 listed and 11 held, with 0x0A at position 7.
            std::vector<uint32_t> ids = expectedSet.m_listedIds;
            ids.insert(ids.end(), expectedSet.m_heldOnlyIds.begin(), expectedSet.m_heldOnlyIds.end());
            ASSERT_EQ(sets[s]->GetCommands().size(), ids.size());
            for (size_t c = 0; c < ids.size(); ++c)
            {
                const CCommand_DCS& command = *sets[s]->GetCommands()[c];
                EXPECT_EQ(command.GetCommandId(), ids[c]);
                EXPECT_FALSE(command.GetName().empty());
                // Applied to a reference, typeid gives the class of the actual object. The match
                // is exact: a class derived from the expected one would fail too.
                EXPECT_EQ(typeid(command), expected.m_commandClass);
            }
        }
    }
}

TEST(DcsCommandGroup, CommandInfoListsTheListedCommandsAndPassesXmlLint)
{
    // Skips the whole test, including the checks of the structure that do not need the tool.
    if (!xmltest::HaveXmlLint())
    {
        GTEST_SKIP() << "xmllint is not installed";
    }
    for (const SExpectedGroup& expected : Groups())
    {
        SCOPED_TRACE(expected.m_family);
        const std::unique_ptr<CCommandGroupStandard_DCS> group = expected.m_make();
        CXXMLFile file;
        // The group is written below a CommandInfo element of its own, so the printed file has
        // that as its outer element.
        CXXMLFile::CElement* info = CXXMLFile::CElement::AddChildElement(file.GetRootElement());
        ASSERT_NE(info, nullptr);
        info->SetName("CommandInfo");
        const CXXMLFile::CElement* groupElement = group->WriteCommandInfo(&file, info);
        ASSERT_NE(groupElement, nullptr);
        EXPECT_EQ(groupElement->GetName(), "CommandGroup");
        EXPECT_EQ(Attribute(*groupElement, "Name"), "Standard");
        ASSERT_EQ(groupElement->GetChildren().size(), expected.m_sets.size());
        for (size_t s = 0; s < expected.m_sets.size(); ++s)
        {
            const CXXMLFile::CElement& setElement = *Child(*groupElement, s);
            EXPECT_EQ(setElement.GetName(), "CommandSet");
            EXPECT_EQ(Attribute(setElement, "Name"), expected.m_sets[s].m_name);
            // Only the listed ids are expected here. The first Kora set must therefore write 7
            // elements although it holds 11 commands.
            const std::vector<uint32_t>& ids = expected.m_sets[s].m_listedIds;
            ASSERT_EQ(setElement.GetChildren().size(), ids.size());
            for (size_t c = 0; c < ids.size(); ++c)
            {
                const CXXMLFile::CElement& command = *Child(setElement, c);
                EXPECT_EQ(command.GetName(), "Command");
                // The id is written in decimal: 0x20010 must appear as "131088".
                EXPECT_EQ(Attribute(command, "CommandId"), std::to_string(ids[c]));
                EXPECT_EQ(Attribute(command, "Layer"), "Device Layer");
            }
        }
        CStdStr text;
        ASSERT_TRUE(file.WriteText(&text));
        // Element names and attributes were checked in memory; this adds that the printed text is
        // XML which another parser accepts. On failure the text itself is shown.
        EXPECT_EQ(xmltest::RunXmlLint(text), 0) << text;
    }
}

TEST(DcsCommandGroup, DektCommandInfoDescribesHiddenParametersToo)
{
    CCommandGroupStandard_DCS_Dekt group;
    CXXMLFile file;
    const CXXMLFile::CElement* groupElement = group.WriteCommandInfo(&file, file.GetRootElement());
    ASSERT_NE(groupElement, nullptr);
    // ReadObject: its three inputs, the hidden "dataSize" marked so, and its two returns.
    const CXXMLFile::CElement& readObject = *Child(*Child(*groupElement, 0), 0);
    EXPECT_EQ(Attribute(readObject, "Name"), "ReadObject");
    ASSERT_EQ(readObject.GetChildren().size(), 1u);
    const CXXMLFile::CElement& parameters = *Child(readObject, 0);
    ASSERT_EQ(parameters.GetChildren().size(), 5u);
    const CXXMLFile::CElement& dataSize = *Child(parameters, 2);
    EXPECT_EQ(dataSize.GetName(), "Parameter");
    EXPECT_EQ(Attribute(dataSize, "Name"), "dataSize");
    // A hidden parameter is marked, not left out. Leaving it out would move the returns forward
    // and make the count 4 instead of 5.
    EXPECT_EQ(Attribute(dataSize, "Visible"), "False");
    EXPECT_EQ(Attribute(dataSize, "Editable"), "False");
    EXPECT_EQ(Child(parameters, 4)->GetName(), "ReturnParameter");
}

TEST(DcsCommandGroup, CommandInfoNeedsFileAndParent)
{
    CCommandGroupStandard_DCS_Kora group;
    CXXMLFile file;
    // Group and set each check both arguments themselves, so a set may also be called directly,
    // without its group.
    EXPECT_EQ(group.WriteCommandInfo(nullptr, file.GetRootElement()), nullptr);
    EXPECT_EQ(group.WriteCommandInfo(&file, nullptr), nullptr);
    EXPECT_EQ(group.GetCommandSets().front()->WriteCommandInfo(nullptr, file.GetRootElement()), nullptr);
    EXPECT_EQ(group.GetCommandSets().front()->WriteCommandInfo(&file, nullptr), nullptr);
    // A refused call must not leave a half-written element behind. This has to come before the
    // empty group below, which writes into the same root.
    EXPECT_TRUE(file.GetRootElement()->GetChildren().empty());

    // A group without sets describes an empty group.
    CCommandGroupStandard_DCS_Brel empty;
    const CXXMLFile::CElement* element = empty.WriteCommandInfo(&file, file.GetRootElement());
    // An empty group still gets its element, so null means that an argument was missing and not
    // that there was nothing to describe.
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->GetChildren().empty());
}

TEST(DcsCommandGroup, GatewayAndJournalReachEveryCommandHeld)
{
    // The Kora group: its object dictionary set also holds commands it does not list.
    CCommandGroupStandard_DCS_Kora group;
    const std::vector<CCommand_DCS*> commands = AllCommands(group);
    // 7 listed and 4 held-only commands of the object dictionary, then 1, 3 and 2 of the other
    // sets. The count makes sure that the loops below do not pass over a list that is too short.
    ASSERT_EQ(commands.size(), 17u);

    CGateway gateway;
    CNullJournal journal;
    EXPECT_TRUE(group.SetGateway(&gateway));
    group.SetJournal(&journal);
    for (const CCommand_DCS* command : commands)
    {
        EXPECT_EQ(command->GetGateway(), &gateway);
        EXPECT_EQ(command->GetJournal(), &journal);
    }
    // Null is a valid argument that detaches the gateway, and it reports success as well. The
    // group is declared before the gateway and the journal and so is destroyed after them; once
    // detached, its commands no longer point to either.
    EXPECT_TRUE(group.SetGateway(nullptr));
    group.ResetJournal();
    for (const CCommand_DCS* command : commands)
    {
        EXPECT_EQ(command->GetGateway(), nullptr);
        EXPECT_EQ(command->GetJournal(), nullptr);
    }

    // A group without sets accepts a gateway; the bare bases do nothing.
    CCommandGroupStandard_DCS_Prax empty;
    // With no set to pass the gateway to, there is none that could refuse it, so the result is
    // true.
    EXPECT_TRUE(empty.SetGateway(&gateway));
    CCommandGroupBase_DCS groupBase;
    EXPECT_TRUE(groupBase.SetGateway(&gateway));
    CCommandSetBase_DCS setBase;
    // Unlike the base group, the base set reports false: it has not taken the gateway.
    EXPECT_FALSE(setBase.SetGateway(&gateway));
}
