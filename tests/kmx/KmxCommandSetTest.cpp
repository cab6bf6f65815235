/*
 * Checks CCommandSet_KMX against the table returned by ExpectedSets(): which commands a set
 * creates and in which order, how gateway and journal spread to them, and what XML a set writes
 * about itself. Most tests loop over the table, build a fresh set from a row's m_kind and compare
 * it with the rest of the row. The description tests attach a CHandlingGateway first, call
 * WriteCommandSetInfo and compare an indented text outline of the element tree. A change to a set
 * therefore has to be matched in the table, and in the few literals kept here.
 */
#include "core/command/CommandJournal.h"
#include "kmx/CommandSetBase_KMX.h"
#include "kmx/CommandSet_KMX.h"
#include "support/XmlLint.h"
#include "tests/kmx/KmxExpectedSets.h"
#include "tests/kmx/KmxTestSupport.h"
#include "tests/support/NullJournal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace
{
using kmxtest::ExpectedSets;
using kmxtest::SExpectedSet;
using kmxtest::SHandling;

// Describing a set must only ask about its commands, not run them, so afterwards each one still
// has to be Idle and without result error info.
void ExpectAllIdle(const CCommandSet_KMX& set)
{
    for (size_t position = 0; position < set.GetCommandCount(); ++position)
    {
        EXPECT_EQ(set.GetCommand(position).GetStatus(), CommandStatus::Idle);
        EXPECT_EQ(set.GetCommand(position).GetResultErrorInfo(), nullptr);
    }
}
}

TEST(KmxCommandSet, EverySetCreatesItsCommandsInOrder)
{
    // The fixed count keeps the loops from passing on a shortened table. Adding or removing a row
    // means changing this number too.
    ASSERT_EQ(ExpectedSets().size(), 51u);
    for (const SExpectedSet& expected : ExpectedSets())
    {
        // Display names repeat, for example three sets are called "EtherCAT", so the trace narrows
        // a failure down but does not always identify the kind.
        SCOPED_TRACE(expected.m_displayName);
        const CCommandSet_KMX set(expected.m_kind);
        EXPECT_EQ(set.GetKind(), expected.m_kind);
        EXPECT_EQ(set.GetDisplayName(), expected.m_displayName);
        // This is an ASSERT because the loop below indexes m_commands with the set's own count. A
        // longer set would read past the end of the row.
        ASSERT_EQ(set.GetCommandCount(), expected.m_commands.size());
        for (size_t position = 0; position < set.GetCommandCount(); ++position)
        {
            const CCommand_KMX& command = set.GetCommand(position);
            EXPECT_EQ(command.GetCommandId(), expected.m_commands[position].m_id);
            EXPECT_EQ(command.GetName(), expected.m_commands[position].m_name);
            EXPECT_EQ(command.GetLayer(), Layer::Application);
            // A new set starts unconnected: its commands have neither gateway nor journal until
            // InitGateway and SetJournal are called.
            EXPECT_EQ(command.GetGateway(), nullptr);
            EXPECT_EQ(command.GetJournal(), nullptr);
        }
    }
}

TEST(KmxCommandSet, IdsHeldByNoSetCompleteTheCatalogue)
{
    // The commands that exist in their classes but that no set creates.
    std::set<uint32_t> heldByNoSet = {0x10005, 0x10006, 0x10007, 0x10031, 0x20003, 0x20004, 0x2005D, 0x20071,
                                      0x20076, 0x30016, 0x30017, 0x30018, 0x30022, 0x30023, 0x60015, 0x70011,
                                      0x80009, 0xA001B, 0xA001C, 0xB0001, 0xB0002, 0xC0026, 0xD0031, 0xD0034,
                                      0xD0041, 0xD0042, 0xE0003, 0xE0004, 0xF0002};
    // Both ends are included, so this adds six ids, and the next loop adds eight, 0x30007 to
    // 0x3000E.
    for (uint32_t commandId = 0x20091; commandId <= 0x20096; ++commandId)
    {
        heldByNoSet.insert(commandId);
    }
    for (uint32_t commandId = 0x30007; commandId <= 0x3000E; ++commandId)
    {
        heldByNoSet.insert(commandId);
    }
    // Being a std::set, this merges ids that two command sets share, such as 0x20082, which both
    // "Regulation" sets hold.
    std::set<uint32_t> held;
    for (const SExpectedSet& expected : ExpectedSets())
    {
        for (const kmxtest::SCommandName& command : expected.m_commands)
        {
            held.insert(command.m_id);
            // The two groups must not overlap. A command that gains a set has to leave the
            // heldByNoSet list.
            EXPECT_EQ(heldByNoSet.count(command.m_id), 0u) << std::hex << command.m_id;
        }
    }
    std::set<uint32_t> all = held;
    all.insert(heldByNoSet.begin(), heldByNoSet.end());
    std::set<uint32_t> catalogue;
    for (const auto& [commandId, name] : kmxtest::CatalogueNames())
    {
        catalogue.insert(commandId);
    }
    // Equality works in both directions: a catalogue id found in neither group fails, and so does
    // a listed id that the catalogue lacks.
    EXPECT_EQ(all, catalogue);
}

TEST(KmxCommandSet, JournalAndGatewayReachEveryCommand)
{
    // Two gateways are needed to show that a second InitGateway replaces the first. They and the
    // journal are declared outside the loop so that they outlive the sets given their addresses.
    kmxtest::CHandlingGateway first;
    kmxtest::CHandlingGateway second;
    CNullJournal journal;
    for (const SExpectedSet& expected : ExpectedSets())
    {
        SCOPED_TRACE(expected.m_displayName);
        CCommandSet_KMX set(expected.m_kind);
        auto expectEvery = [&set](CGateway* gateway, CCommandJournal* commandJournal) {
            for (size_t position = 0; position < set.GetCommandCount(); ++position)
            {
                EXPECT_EQ(set.GetCommand(position).GetGateway(), gateway);
                EXPECT_EQ(set.GetCommand(position).GetJournal(), commandJournal);
            }
        };
        EXPECT_TRUE(set.InitGateway(&first));
        set.SetJournal(&journal);
        expectEvery(&first, &journal);
        EXPECT_TRUE(set.InitGateway(&second));
        // The journal is cleared in two ways, here by ResetJournal and below by
        // SetJournal(nullptr). It is set again in between so that the second way has something to
        // clear.
        set.ResetJournal();
        expectEvery(&second, nullptr);
        set.SetJournal(&journal);
        set.SetJournal(nullptr);
        EXPECT_TRUE(set.InitGateway(nullptr));
        expectEvery(nullptr, nullptr);
    }

    // The base holds no commands and refuses a gateway.
    CCommandSetBase_KMX base;
    EXPECT_FALSE(base.InitGateway(&first));
    EXPECT_EQ(base.GetDisplayName(), "");
}

TEST(KmxCommandSet, DescriptionListsTheCommandsTheGatewayHandles)
{
    // Every set is described into a "Parent" element with each kind of gateway; a set writes its
    // own "CommandSet" element or its commands straight into the parent, in the order of its
    // description, the unchecked ones in any case.
    for (const SHandling& handling : kmxtest::Handlings())
    {
        for (const SExpectedSet& expected : ExpectedSets())
        {
            if (expected.m_form == kmxtest::kNotDescribed)
            {
                continue;
            }
            SCOPED_TRACE(testing::Message() << handling.m_name << ", " << expected.m_displayName);
            CCommandSet_KMX set(expected.m_kind);
            kmxtest::CHandlingGateway gateway(handling.m_handles);
            // Without a filter the gateway is built but not attached, so the commands are
            // described while holding none.
            if (handling.m_handles != nullptr)
            {
                set.InitGateway(&gateway);
            }
            CXXMLFile file;
            CXXMLFile::CElement* parent = CXXMLFile::CElement::AddChildElement(file.GetRootElement());
            parent->SetName("Parent");
            CXXMLFile::CElement* answer = set.WriteCommandSetInfo(&file, parent);
            ASSERT_NE(answer, nullptr);
            if (expected.m_form == kmxtest::kOwnElement)
            {
                // The parent is new for each set, so the set's own element must be its first
                // child. The check for emptiness comes first because front() on an empty container
                // is undefined.
                ASSERT_FALSE(parent->GetChildren().empty());
                EXPECT_EQ(answer, parent->GetChildren().front().get());
            }
            else
            {
                EXPECT_EQ(answer, parent);
            }
            // The parent's line stands at depth 0, so the set's lines are expected from depth 1,
            // indented by two spaces.
            EXPECT_EQ(kmxtest::Outline(*parent), "Parent\n" + kmxtest::ExpectedSetOutline(expected, handling.m_handles, 1));
            ExpectAllIdle(set);
            // This has to hold for "no gateway" as well, where the gateway is never attached, so
            // the flag must also be true when nothing was probed.
            EXPECT_TRUE(gateway.m_probedWithoutLowerLayer);
            // Only the commands described with the check are offered to the gateway.
            if (handling.m_handles != nullptr)
            {
                // The number offered does not depend on the gateway's answers. "Object Dictionary"
                // describes four commands, two of them unchecked, so 4 - 2 = 2 are offered even
                // when none is handled.
                EXPECT_EQ(static_cast<size_t>(gateway.m_offered),
                          expected.m_described.size() - expected.m_describedWithoutCheck.size());
            }
        }
    }
}

TEST(KmxCommandSet, DescriptionsAreWellFormedXml)
{
    if (!xmltest::HaveXmlLint())
    {
        GTEST_SKIP() << "xmllint is not installed";
    }
    kmxtest::CHandlingGateway gateway;
    // All sets write into one parent, so the linter sees a single document holding every
    // description.
    CXXMLFile file;
    CXXMLFile::CElement* parent = CXXMLFile::CElement::AddChildElement(file.GetRootElement());
    parent->SetName("CommandInfo");
    for (const SExpectedSet& expected : ExpectedSets())
    {
        CCommandSet_KMX set(expected.m_kind);
        set.InitGateway(&gateway);
        set.WriteCommandSetInfo(&file, parent);
    }
    CStdStr text;
    ASSERT_TRUE(file.WriteText(&text));
    // An empty document could be well formed too, so one known command name is looked for before
    // linting.
    EXPECT_NE(text.find("Name=\"Store All\""), CStdStr::npos);
    EXPECT_EQ(xmltest::RunXmlLint(text), 0);
}

TEST(KmxCommandSet, NothingIsWrittenWithoutFileOrParentOrForASetThatIsNotDescribed)
{
    CXXMLFile file;
    CXXMLFile::CElement* parent = CXXMLFile::CElement::AddChildElement(file.GetRootElement());
    // This set would write its unchecked commands even without a gateway, so a null answer here
    // comes from the missing argument alone.
    CCommandSet_KMX objectDictionary(ECommandSet_KMX::ObjectDictionary_CanOpen);
    EXPECT_EQ(objectDictionary.WriteCommandSetInfo(nullptr, parent), nullptr);
    EXPECT_EQ(objectDictionary.WriteCommandSetInfo(&file, nullptr), nullptr);
    EXPECT_TRUE(parent->GetChildren().empty());

    for (const SExpectedSet& expected : ExpectedSets())
    {
        if (expected.m_form == kmxtest::kNotDescribed)
        {
            CCommandSet_KMX set(expected.m_kind);
            kmxtest::CHandlingGateway gateway;
            set.InitGateway(&gateway);
            EXPECT_EQ(set.WriteCommandSetInfo(&file, parent), nullptr) << expected.m_displayName;
            // A set without a description must not even ask the gateway about its commands.
            EXPECT_EQ(gateway.m_offered, 0);
        }
    }
    EXPECT_TRUE(parent->GetChildren().empty());
}

TEST(KmxCommandSet, DescriptionOrderDiffersFromCreationOrder)
{
    // "CAN Commands" holds "ReadCANFrame" and never describes it; "Regulation" starts with the
    // controller gain pair although it creates them fifth and tenth; "Error Reset" writes one
    // command and no element of its own.
    kmxtest::CHandlingGateway gateway;
    struct SCase
    {
        ECommandSet_KMX m_kind;
        const char* m_outline;
    };
    // These outlines are written out by hand instead of being built by ExpectedSetOutline, so they
    // also guard against a mistake shared by the table and that helper.
    const SCase cases[] = {
        {ECommandSet_KMX::GeneralGateway_CanOpen,
         "P\n  CommandSet CAN Commands\n    Command SendCANFrame 0x10012\n    Command RequestCANFrame 0x10011\n"
         "    Command SendNMTService 0x10014\n"},
        {ECommandSet_KMX::Reset_ErrorHandling, "P\n  Command ResetDevice 0x50001\n"},
        {ECommandSet_KMX::ControllerGain_Configuration,
         "P\n  CommandSet Regulation\n    Command GetControllerGain 0x20082\n    Command SetControllerGain 0x20081\n"},
    };
    for (const SCase& entry : cases)
    {
        CCommandSet_KMX set(entry.m_kind);
        set.InitGateway(&gateway);
        CXXMLFile file;
        CXXMLFile::CElement* parent = CXXMLFile::CElement::AddChildElement(file.GetRootElement());
        parent->SetName("P");
        set.WriteCommandSetInfo(&file, parent);
        EXPECT_EQ(kmxtest::Outline(*parent), entry.m_outline);
    }
    CCommandSet_KMX regulation(ECommandSet_KMX::Regulation_Configuration);
    regulation.InitGateway(&gateway);
    CXXMLFile file;
    // The root element serves directly as parent here, and the returned pointer is the set's own
    // element, whose children are the commands.
    const CXXMLFile::CElement* element = regulation.WriteCommandSetInfo(&file, file.GetRootElement());
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->GetChildren().size(), 10u);
    const auto* first = static_cast<const CXXMLFile::CElement*>(element->GetChildren()[0].get());
    const auto* second = static_cast<const CXXMLFile::CElement*>(element->GetChildren()[1].get());
    EXPECT_EQ(first->GetAttributes().at("Name"), "GetControllerGain");
    EXPECT_EQ(second->GetAttributes().at("Name"), "SetControllerGain");
    EXPECT_EQ(first->GetAttributes().at("Status"), "Idle");
    EXPECT_EQ(first->GetAttributes().at("Layer"), "Application Layer");
    // The attribute holds the id in decimal, 131202 for 0x20082, whereas the outline shows it in
    // hexadecimal.
    EXPECT_EQ(first->GetAttributes().at("CommandId"), std::to_string(0x20082));
}
