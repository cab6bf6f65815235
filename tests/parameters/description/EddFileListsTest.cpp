// The list readers of the application process, each case a small description read and linked
// whole: parameter list (merges, sub-index ranges, access, labels), units list, parameter groups,
// data types and the link pass.
#include "parameters/description/ParameterGroups.h"
#include "parameters/description/ParameterUnits.h"
#include "parameters/description/ParameterUnitsList.h"
#include "parameters/model/Labels.h"
#include "parameters/model/ParameterAllowedValues.h"
#include "parameters/model/ParameterArrayDataType.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/ParameterConfigurationSet.h"
#include "parameters/model/ParameterDataTypes.h"
#include "parameters/model/ParameterEnumDataType.h"
#include "parameters/model/ParameterMathFunction.h"
#include "parameters/model/ParameterSpinnerMode.h"
#include "parameters/model/ParameterStructDataType.h"
#include "parameters/model/ParameterUnit.h"
#include "parameters/model/StructuredParameterEntry.h"
#include "tests/parameters/description/XddLoad.h"

#include <gtest/gtest.h>

#include <functional>

using XddTest::Frame;
using XddTest::Parameter;
using XddTest::SLoad;

namespace
{
// One row of a test table. The text in applicationProcess is wrapped by Frame and loaded first,
// and check then runs on the finished load, so a check looks only at results and never starts the
// reading itself.
struct SListCase
{
    // Held as a bare pointer, so it must outlive the table. The string literals used in the tables
    // do.
    const char* name;
    std::string applicationProcess;
    std::function<void(SLoad&)> check;
};

// Runs the rows in order. The ASSERT in this loop returns from RunCases, so a text that cannot be
// read ends the whole table. An ASSERT inside a check returns only from that lambda, and the next
// row still runs.
void RunCases(const std::vector<SListCase>& cases)
{
    for (const SListCase& item : cases)
    {
        // Adds the row's name to every failure reported until the end of this round, also to those
        // raised inside the lambda. Without it a failure would give only a source line, not the
        // case.
        SCOPED_TRACE(item.name);
        // Each row gets its own load, so rows can reuse ids such as "G" or "Q" and indices such as
        // 0x3000 without meeting each other's entries.
        SLoad load(Frame(item.applicationProcess));
        // Only the read is required here. The link result is left to the rows, because some of
        // them expect linked to be false.
        ASSERT_TRUE(load.read);
        item.check(load);
    }
}

// Joins text and nothing more: the parameters go in as they are, without escaping. Sections that
// stand before the parameter list, such as units, data types or templates, are put in front of the
// result by the caller.
std::string List(const std::string& parameters)
{
    return "<parameterList>" + parameters + "</parameterList>";
}

// Finds the first structured entry of an index and passes over plain entries with the same index,
// which can stand before it: A1 at 0x3000 does in the merge case. Returns null if there is none,
// so callers assert before they use it. The dictionary keeps ownership, so the pointer must not
// outlive the load.
const CStructuredParameterEntry* Structured(SLoad& load, uint16_t index)
{
    for (const auto& entry : load.Dictionary().GetEntries())
    {
        // The class name has to be tested before the cast below, since static_cast checks nothing
        // at run time and a plain entry would be read as a structured one.
        if (entry->GetIndex() == index && CParameterEntryBase::IsClassName(entry.get(), "CStructuredParameterEntry"))
        {
            return static_cast<const CStructuredParameterEntry*>(entry.get());
        }
    }
    return nullptr;
}

// Counts entries at the top level of the dictionary only. Parameters merged below a structured
// entry do not add to it, so a complete merge shows as 1 however many sub-entries there are.
int CountIndex(SLoad& load, uint16_t index)
{
    int count = 0;
    for (const auto& entry : load.Dictionary().GetEntries())
    {
        count += entry->GetIndex() == index ? 1 : 0;
    }
    return count;
}
} // namespace

// Cases about index, merging and ranges use the short form of Parameter. Those about access,
// persistence or values pass the child elements themselves, because the result depends on exactly
// which of them are present.
TEST(EddFileParameterList, Cases)
{
    RunCases({
        {"0x1018 sub 0, 1 and 2 merge into one structured entry with the first one's identity",
         List(Parameter("Identity", "0x1018", "<subIndex>0</subIndex>") +
              Parameter("VendorId", "0x1018", "<subIndex>1</subIndex>") +
              Parameter("ProductCode", "0x1018", "<subIndex>2</subIndex>")),
         [](SLoad& load) {
             // Three parameters went in. A count of 3 would mean that no merge took place, and a
             // count of 2 that one of them was left beside the merged entry.
             ASSERT_EQ(CountIndex(load, 0x1018), 1);
             const CStructuredParameterEntry* identity = Structured(load, 0x1018);
             ASSERT_NE(identity, nullptr);
             EXPECT_EQ(identity->GetUniqueID(), "Identity");
             EXPECT_EQ(identity->GetLabels().FindLabel("en"), "Identity");
             // Sub-index 0 gives the structured entry its id and label and is not listed as a
             // sub-entry. Three parameters therefore leave two sub-entries, and the first of them
             // has sub-index 1.
             ASSERT_EQ(identity->GetSubEntries().size(), 2u);
             EXPECT_EQ(identity->GetSubEntries()[0]->GetSubIndex(), 1);
             EXPECT_EQ(identity->GetSubEntries()[1]->GetUniqueID(), "ProductCode");
         }},
        {"among other indices, a parameter joins the last entry of its own index, also one made by a merge",
         List(Parameter("A1", "0x3000", "<subIndex>1</subIndex>") + Parameter("B0", "0x3001", "<subIndex>0</subIndex>") +
              Parameter("A0", "0x3000", "<subIndex>0</subIndex>") + Parameter("C0", "0x3002", "<subIndex>0</subIndex>") +
              Parameter("A2", "0x3000", "<subIndex>2</subIndex>") + Parameter("B1", "0x3001", "<subIndex>1</subIndex>") +
              Parameter("A3", "0x3000", "<subIndex>3</subIndex>")),
         [](SLoad& load) {
             // A1 comes first and has sub-index 1, so it stays a plain entry. A0 with sub-index 0
             // then becomes the last entry of 0x3000, A2 merges with it, and A3 joins the merged
             // entry. That leaves A1 and the structured entry, two in all.
             ASSERT_EQ(CountIndex(load, 0x3000), 2) << "A1 stays beside the entry A0 lent its identity to";
             EXPECT_NE(load.Entry("A1"), nullptr);
             const CStructuredParameterEntry* a = Structured(load, 0x3000);
             ASSERT_NE(a, nullptr);
             EXPECT_EQ(a->GetUniqueID(), "A0");
             ASSERT_EQ(a->GetSubEntries().size(), 2u);
             EXPECT_EQ(a->GetSubEntries()[0]->GetUniqueID(), "A2");
             EXPECT_EQ(a->GetSubEntries()[1]->GetUniqueID(), "A3");
             // B1 comes long after B0, with entries of two other indices between them. The search
             // must therefore go by index and not just look at the entry added last.
             ASSERT_EQ(CountIndex(load, 0x3001), 1);
             ASSERT_NE(Structured(load, 0x3001), nullptr);
             EXPECT_EQ(Structured(load, 0x3001)->GetSubEntries().size(), 1u);
             EXPECT_EQ(CountIndex(load, 0x3002), 1);
             const auto& entries = load.Dictionary().GetEntries();
             // Seven parameters become four entries: A1, C0, the merged A0 with A2 and A3, and the
             // merged B0 with B1.
             ASSERT_EQ(entries.size(), 4u);
             // Before the merges the order is A1, B0, A0, C0. A2 takes A0 out of its place and
             // puts the structured entry at the end, then B1 does the same with B0, so A1 and C0
             // move up to positions 0 and 1.
             EXPECT_EQ(entries[0]->GetUniqueID(), "A1");
             EXPECT_EQ(entries[1]->GetUniqueID(), "C0") << "a merged entry moves to the end";
         }},
        {"sub-index 1 then 2 without a structured parameter stay two top-level entries",
         List(Parameter("A1", "0x2000", "<subIndex>1</subIndex>") + Parameter("A2", "0x2000", "<subIndex>2</subIndex>")),
         [](SLoad& load) { EXPECT_EQ(CountIndex(load, 0x2000), 2); }},
        {"a structured parameter takes the parameters of its index; a second one of that index is dropped",
         "<parameterList><structuredParameter uniqueID=\"Rec\"><index>0x2100</index><objectCode>RECORD</objectCode>"
         "</structuredParameter><structuredParameter uniqueID=\"Rec2\"><index>0x2100</index></structuredParameter>" +
             Parameter("R1", "0x2100", "<subIndex>1</subIndex>") + "</parameterList>",
         [](SLoad& load) {
             // Rec, Rec2 and R1 all name 0x2100. Rec is kept, Rec2 is dropped without failing the
             // read, and R1 goes below Rec, so one top-level entry is left.
             ASSERT_EQ(CountIndex(load, 0x2100), 1);
             const CStructuredParameterEntry* record = Structured(load, 0x2100);
             ASSERT_NE(record, nullptr);
             EXPECT_EQ(record->GetUniqueID(), "Rec");
             EXPECT_EQ(record->GetObjectType(), CStructuredParameterEntry::kRecord);
             // R1 has sub-index 1 and no parameter with sub-index 0 comes before it. The declared
             // structured parameter is enough for it to join, unlike two plain parameters with
             // sub-indices 1 and 2, which stay apart.
             EXPECT_EQ(record->GetSubEntries().size(), 1u);
         }},
        {"X with sub-indices 1 to 3 gives X, X_1, X_2 labelled [0], [1], [2]",
         List(Parameter("X", "0x2200", "<minSubIndex>1</minSubIndex><maxSubIndex>3</maxSubIndex>")),
         [](SLoad& load) {
             // The first entry of a range keeps the bare id, and the suffix starts with the second
             // one. References to X therefore still find an entry.
             const char* ids[] = {"X", "X_1", "X_2"};
             for (int k = 0; k < 3; ++k)
             {
                 const CParameterEntry* entry = load.Entry(ids[k]);
                 ASSERT_NE(entry, nullptr) << ids[k];
                 // Sub-indices start at minSubIndex, while suffix and label count from zero. For k
                 // = 2 the entry is X_2 with sub-index 3 and label "X [2]".
                 EXPECT_EQ(entry->GetSubIndex(), k + 1);
                 // The first entry also gets its bracket, "X [0]", although its id has no suffix.
                 EXPECT_EQ(entry->GetLabels().FindLabel("en"), "X [" + std::to_string(k) + "]");
             }
         }},
        {"maxSubIndex below minSubIndex adds nothing",
         List(Parameter("Bad", "0x2300", "<minSubIndex>3</minSubIndex><maxSubIndex>1</maxSubIndex>")),
         [](SLoad& load) { EXPECT_EQ(CountIndex(load, 0x2300), 0); }},
        {"a range ending at sub-index 255 ends there",
         List(Parameter("Top", "0x2400", "<minSubIndex>253</minSubIndex><maxSubIndex>0xFF</maxSubIndex>")),
         [](SLoad& load) {
             // 253, 254 and 255 give Top, Top_1 and Top_2. 255 is the largest value eight bits can
             // hold, so a loop with an eight-bit counter that runs while it is at most the maximum
             // would wrap to 0 and never end. The limits are also written in both decimal and
             // hexadecimal here.
             EXPECT_EQ(CountIndex(load, 0x2400), 3);
             ASSERT_NE(load.Entry("Top_2"), nullptr);
             EXPECT_EQ(load.Entry("Top_2")->GetSubIndex(), 255);
             // A fourth entry would mean that the range ran past its upper end.
             EXPECT_EQ(load.Entry("Top_3"), nullptr);
         }},
        {"only minSubIndex gives one entry at that sub-index",
         List(Parameter("Min", "0x2500", "<minSubIndex>7</minSubIndex>")),
         [](SLoad& load) {
             // Without a maximum the range is a single sub-index, so the entry keeps its bare id.
             ASSERT_NE(load.Entry("Min"), nullptr);
             EXPECT_EQ(load.Entry("Min")->GetSubIndex(), 7);
         }},
        {"persistent \"True\" is not persistent, \"true\" is",
         List(Parameter("P1", "0x2600", "<subIndex>0</subIndex>",
                        "<dataType><type>UINT</type></dataType><access>rw</access>", " persistent=\"True\"") +
              Parameter("P2", "0x2601", "<subIndex>0</subIndex>",
                        "<dataType><type>UINT</type></dataType><access>rw</access>", " persistent=\"true\"")),
         [](SLoad& load) {
             // The match is on the exact lower-case word. Any change that ignores case would turn
             // this 0 into 1.
             EXPECT_EQ(load.Entry("P1")->GetPersistent(), 0);
             EXPECT_EQ(load.Entry("P2")->GetPersistent(), 1);
         }},
        {"no access and no flagsIDRef: not added; a valid access ignores flagsIDRef",
         List(Parameter("NoAccess", "0x2700", "<subIndex>0</subIndex>", "<dataType><type>UINT</type></dataType>") +
              Parameter("Rw", "0x2701", "<subIndex>0</subIndex>",
                        "<dataType><type>UINT</type></dataType><access>rw</access>"
                        "<flagsIDRef uniqueIDRef=\"NoSuchFlags\"/>")),
         [](SLoad& load) {
             // The parameter is left out quietly: RunCases has already required the read to
             // succeed, so one unusable parameter does not stop the rest of the list.
             EXPECT_EQ(load.Entry("NoAccess"), nullptr);
             ASSERT_NE(load.Entry("Rw"), nullptr);
             // NoSuchFlags is defined nowhere, and an unresolved reference that counts makes the
             // link fail, as the cases for supports and data types show. A true result here means
             // that the flags reference was not followed once access was valid.
             EXPECT_TRUE(load.linked);
         }},
        {"an actual value wins over the default values, which are all kept",
         List(Parameter("Act", "0x2800", "<subIndex>0</subIndex>",
                        "<dataType><type>UINT</type></dataType><access>rw</access>"
                        "<defaultValue>5</defaultValue><defaultValue>6</defaultValue><actualValue>7</actualValue>")),
         [](SLoad& load) {
             CParameterEntry* entry = load.Entry("Act");
             ASSERT_NE(entry, nullptr);
             // The actual value takes nothing away from the defaults: 5 and 6 both stay in the
             // list, while the current value is 7.
             EXPECT_EQ(entry->DefaultValues().size(), 2u);
             int64_t number = 0;
             // The conversion result is asserted first, so that the comparison below never runs on
             // the zero set above.
             ASSERT_TRUE(entry->GetValue().GetInt64(&number));
             EXPECT_EQ(number, 7);
         }},
        {"the value comes from the first default without a conditional support; the others keep theirs",
         "<templateList><conditionalSupport uniqueID=\"WhileMode1\"><supportCase><condition>"
         "<paramIDRef uniqueIDRef=\"Mode\"/><operator type=\"equal\"><valueEntry><value>1</value></valueEntry>"
         "</operator></condition></supportCase></conditionalSupport></templateList>" +
             List(Parameter("Mode", "0x2A00", "<subIndex>0</subIndex>",
                            "<dataType><type>USINT</type></dataType><access>rw</access><defaultValue>0</defaultValue>") +
                  Parameter("Speed", "0x2A01", "<subIndex>0</subIndex>",
                            "<dataType><type>UINT</type></dataType><access>rw</access>"
                            "<defaultValue><conditionalSupportIDRef uniqueIDRef=\"WhileMode1\"/></defaultValue>"
                            "<defaultValue><conditionalSupport uniqueID=\"Always\"><supportCase/>"
                            "</conditionalSupport></defaultValue>"
                            "<defaultValue>6</defaultValue><defaultValue>9</defaultValue>")),
         [](SLoad& load) {
             EXPECT_TRUE(load.linked);
             CParameterEntry* speed = load.Entry("Speed");
             ASSERT_NE(speed, nullptr);
             int64_t number = 0;
             ASSERT_TRUE(speed->GetValue().GetInt64(&number));
             // The first two defaults carry a support and are passed over, even the second one,
             // whose support has no conditions and holds at any time. Of the two plain ones, 6
             // comes before 9 and gives the value.
             EXPECT_EQ(number, 6);
             const auto& defaults = speed->DefaultValues();
             // All four stay in document order, which the positions below and the search for the
             // active default depend on.
             ASSERT_EQ(defaults.size(), 4u);
             ASSERT_NE(defaults[0]->GetConditionalSupport(), nullptr) << "the template's copy";
             EXPECT_EQ(defaults[0]->GetConditionalSupport()->GetUniqueID(), "WhileMode1");
             ASSERT_NE(defaults[1]->GetConditionalSupport(), nullptr) << "the support in place";
             EXPECT_EQ(defaults[1]->GetConditionalSupport()->GetUniqueID(), "Always");
             EXPECT_EQ(defaults[2]->GetConditionalSupport(), nullptr);
             // Mode 0: the case without conditions holds; mode 1: the template's support holds.
             EXPECT_EQ(speed->FindActiveDefaultValue(), defaults[1].get());
             // Changes only the value of Mode and links nothing again, so the next call must
             // evaluate the conditions against the current value.
             ASSERT_TRUE(load.Entry("Mode")->SetValueFromDouble(1.0));
             // The support without conditions still holds at mode 1, so two conditional defaults
             // now apply. The earlier one in the list is taken.
             EXPECT_EQ(speed->FindActiveDefaultValue(), defaults[0].get());
         }},
        {"a default naming an unknown support fails the link pass",
         List(Parameter("Lost", "0x2A02", "<subIndex>0</subIndex>",
                        "<dataType><type>UINT</type></dataType><access>rw</access>"
                        "<defaultValue><conditionalSupportIDRef uniqueIDRef=\"Nowhere\"/></defaultValue>")),
         [](SLoad& load) {
             // The read succeeded and the entry exists. An unknown support shows up only when
             // references are resolved.
             EXPECT_FALSE(load.linked);
             ASSERT_NE(load.Entry("Lost"), nullptr);
             // The default with the unresolved support does not count as unconditional. With no
             // other default in the list, nothing is active.
             EXPECT_EQ(load.Entry("Lost")->FindActiveDefaultValue(), nullptr);
         }},
        {"a default value configuration read with its configuration gives the default",
         List(Parameter("Level", "0x2A03", "<subIndex>0</subIndex>",
                        "<dataType><type>UINT</type></dataType><access>rw</access><defaultValue>5</defaultValue>"
                        "<allowedValues uniqueID=\"LevelAllowed\"><valueConfiguration uniqueID=\"Outer\"><valueConfiguration uniqueID=\"Inner\">"
                        "<condition><paramIDRef uniqueIDRef=\"Level\"/><operator type=\"equal\"><valueEntry>"
                        "<value>1</value></valueEntry><valueEntry><value>2</value></valueEntry></operator></condition>"
                        "</valueConfiguration><defaultValueConfiguration uniqueID=\"Defaults\"><defaultCondition>"
                        "<paramIDRef uniqueIDRef=\"Level\"/><valueEntry><value>2</value></valueEntry>"
                        "</defaultCondition></defaultValueConfiguration></valueConfiguration></allowedValues>")),
         [](SLoad& load) {
             EXPECT_TRUE(load.linked);
             CParameterEntry* level = load.Entry("Level");
             ASSERT_NE(level, nullptr);
             ASSERT_EQ(level->AllowedValues().size(), 1u);
             // The outer valueConfiguration becomes the set, and the inner one becomes the single
             // configuration inside it.
             const auto& sets = level->AllowedValues()[0]->ConfigurationSets();
             ASSERT_EQ(sets.size(), 1u);
             ASSERT_EQ(sets[0]->Configurations().size(), 1u);
             // In the text the default configuration follows Inner as a sibling inside Outer, yet
             // it is reached through Inner. It belongs to the configuration read just before it,
             // so their order in the document matters.
             const auto& defaults = sets[0]->Configurations()[0]->DefaultConfiguration();
             ASSERT_NE(defaults, nullptr);
             EXPECT_EQ(defaults->GetUniqueID(), "Defaults");
             ASSERT_EQ(defaults->Conditions().size(), 1u);
             double number = 0.0;
             ASSERT_TRUE(level->GetDefaultScaledValue(&number, nullptr));
             // The exact comparison of doubles is sound here, since small whole numbers such as 2
             // have an exact representation.
             EXPECT_EQ(number, 2.0) << "the configuration's default, not the default value 5";
         }},
        {"labels in de, en and en-TT keep en; the degree sign stays UTF-8",
         List("<parameter uniqueID=\"Temp\"><index>0x2900</index><subIndex>0</subIndex>"
              "<label lang=\"de\">Temperatur</label><label lang=\"en\">Temperature \xC2\xB0"
              "C</label><label lang=\"en-TT\">tt</label><dataType><type>INT</type></dataType>"
              "<access>ro</access></parameter>"),
         [](SLoad& load) {
             const CLabels& labels = load.Entry("Temp")->GetLabels();
             // C2 B0 is the degree sign in UTF-8. The literal is split after it because a hex
             // escape takes in every hex digit that follows, and the C would be read as part of
             // the number.
             EXPECT_EQ(labels.FindLabel("en"), "Temperature \xC2\xB0"
                                               "C");
             // Looks into the label map itself, so the German label has to be absent after
             // loading. It stands before the English one in the text, which shows that the first
             // label does not win by its position.
             EXPECT_EQ(labels.GetLabels().count("de"), 0u);
             EXPECT_EQ(labels.GetLabels().count("en-TT"), 0u);
         }},
    });
}

TEST(EddFileUnitsList, Cases)
{
    // A valid quantity shared by three rows. In the rows where the group is refused it shows that
    // good content does not save the group: one wrong attribute on the group or on a sibling
    // quantity is enough to drop it all.
    const std::string quantity =
        "<unitPhysicalQuantity uniqueID=\"Q\" type=\"Velocity\"><unit uniqueID=\"U1\"><label lang=\"en\">rpm</label>"
        "<multiplier>0.001</multiplier><offset>0.5</offset></unit></unitPhysicalQuantity>";
    RunCases({
        {"decimal places come from \"0.001\" and \"0.5\"",
         "<unitsList><units uniqueID=\"G\" kindOfAccess=\"Axis\">" + quantity + "</units></unitsList>",
         [](SLoad& load) {
             const CParameterUnit* unit = load.process.GetUnits().FindUnit("U1");
             ASSERT_NE(unit, nullptr);
             // 0.001 has three digits after the point and 0.5 has one, so the expected 3 is the
             // larger of the two counts.
             EXPECT_EQ(unit->GetDecimalPlaces(), 3);
             EXPECT_DOUBLE_EQ(unit->GetMultiplier(), 0.001);
             EXPECT_DOUBLE_EQ(unit->GetOffset(), 0.5);
             EXPECT_EQ(load.process.GetUnits().Groups()[0]->GetKindOfAccess(), CParameterUnits::kAxis);
         }},
        {"kindOfAccess \"axis\" leaves the group out, the next group is read",
         "<unitsList><units uniqueID=\"G\" kindOfAccess=\"axis\">" + quantity +
             "</units><units uniqueID=\"H\" kindOfAccess=\"Controller\"/></unitsList>",
         [](SLoad& load) {
             // The spelling "axis" differs from the accepted "Axis" only in case, and its group
             // goes although it holds a valid unit. H has no content at all and is kept.
             ASSERT_EQ(load.process.GetUnits().Groups().size(), 1u);
             EXPECT_EQ(load.process.GetUnits().Groups()[0]->GetUniqueID(), "H");
         }},
        {"a quantity of type Speed leaves its whole group out",
         "<unitsList><units uniqueID=\"G\" kindOfAccess=\"Axis\"><unitPhysicalQuantity uniqueID=\"S\" type=\"Speed\"/>" +
             quantity + "</units></unitsList>",
         [](SLoad& load) { EXPECT_TRUE(load.process.GetUnits().Groups().empty()); }},
        {"a unit whose conditionalSupportIDRef lacks uniqueIDRef leaves its group out",
         "<unitsList><units uniqueID=\"G\" kindOfAccess=\"Axis\"><unitPhysicalQuantity uniqueID=\"Q\" "
         "type=\"Position\"><unit uniqueID=\"U\"><conditionalSupportIDRef/></unit></unitPhysicalQuantity></units>"
         "</unitsList>",
         [](SLoad& load) { EXPECT_TRUE(load.process.GetUnits().Groups().empty()); }},
    });
}

TEST(EddFileParameterGroups, Cases)
{
    RunCases({
        {"positions count paramIDRef and parameterRange children only: A 0, R 1, B 2",
         "<parameterGroupList><parameterGroup uniqueID=\"G\" kindOfAccess=\"Axis\"><paramIDRef uniqueIDRef=\"A\"/>"
         "<!-- between --><label lang=\"en\">g</label><parameterRange uniqueID=\"R\" startIndex=\"0x6000\" "
         "lastIndex=\"0x6FFF\"/><paramIDRef uniqueIDRef=\"B\"/></parameterGroup></parameterGroupList>",
         [](SLoad& load) {
             ASSERT_EQ(load.process.GetGroups().Groups().size(), 1u);
             const CParameterGroup& group = *load.process.GetGroups().Groups()[0];
             // Uses at(), which throws for an unknown id, so a missing member fails the test
             // instead of being added with position 0.
             EXPECT_EQ(group.GetMemberIdentifiers().at("A"), 0);
             // The comment and the label between A and B take no position. Counting every child
             // node would give B a 4 instead of 2.
             EXPECT_EQ(group.GetMemberIdentifiers().at("B"), 2);
             ASSERT_EQ(group.GetRanges().size(), 1u);
             // The range stores its position as the second part of the pair. It shares one counter
             // with the parameter references, so ranges and members can be put back into a single
             // order.
             EXPECT_EQ(group.GetRanges()[0].second, 1);
             // The text gives no sub-index limits, so the range covers all of them, from 0 to 255.
             EXPECT_EQ(group.GetRanges()[0].first->GetStartSubIndex(), 0);
             EXPECT_EQ(group.GetRanges()[0].first->GetLastSubIndex(), 255);
             EXPECT_EQ(group.GetRanges()[0].first->GetLastIndex(), 0x6FFF);
         }},
        {"kindOfAccess \"Tuning\" leaves the group out; \"fixed\" does not set the fixed order",
         "<parameterGroupList><parameterGroup uniqueID=\"T\" kindOfAccess=\"Tuning\"/><parameterGroup uniqueID=\"F\" "
         "kindOfAccess=\"Filter\" order=\"fixed\"><paramIDRef uniqueIDRef=\"A\"/><paramIDRef uniqueIDRef=\"A\"/>"
         "</parameterGroup></parameterGroupList>",
         [](SLoad& load) {
             ASSERT_EQ(load.process.GetGroups().Groups().size(), 1u);
             const CParameterGroup& group = *load.process.GetGroups().Groups()[0];
             EXPECT_EQ(group.GetUniqueID(), "F");
             // The unaccepted word in order costs only the flag, whereas an unaccepted
             // kindOfAccess costs the whole group.
             EXPECT_EQ(group.GetFixedOrder(), 0);
             // A is named twice, at positions 0 and 1. The map has one place for each id, and the
             // later position replaces the earlier one.
             EXPECT_EQ(group.GetMemberIdentifiers().at("A"), 1);
         }},
    });
}

TEST(EddFileDataTypes, Cases)
{
    RunCases({
        {"struct, array, enum in the document: each in its own list",
         "<dataTypeList><struct uniqueID=\"S\"><varDeclaration uniqueID=\"S.a\"><dataType><type>USINT</type></dataType>"
         "<spinnerMode value=\"factorWhenPressed\"/></varDeclaration><varDeclaration uniqueID=\"S.b\"><dataType>"
         "<type>USINT</type></dataType></varDeclaration></struct><array uniqueID=\"A\"><subrange><lowerLimit>1"
         "</lowerLimit><upperLimit>4</upperLimit></subrange><dataTypeIDRef uniqueIDRef=\"S\"/></array>"
         "<enum uniqueID=\"E\"><dataType><type>USINT</type></dataType><enumEntry uniqueID=\"E.off\"><value>0</value>"
         "</enumEntry></enum></dataTypeList>",
         [](SLoad& load) {
             CParameterDataTypes& types = load.process.GetDataTypes();
             ASSERT_EQ(types.GetArrays().size(), 1u);
             ASSERT_EQ(types.GetEnums().size(), 1u);
             ASSERT_EQ(types.GetStructs().size(), 1u);
             // The array names the struct defined before it in the list by reference; linked.
             ASSERT_NE(types.GetArrays()[0]->GetElementType(), nullptr);
             // 14 is the code of a struct, so the reference led to S itself and not to a basic
             // type of one of its members.
             EXPECT_EQ(types.GetArrays()[0]->GetElementType()->GetTypeCode(), 14);
             const auto& members = types.GetStructs()[0]->GetVariables();
             ASSERT_EQ(members.size(), 2u);
             ASSERT_NE(members[0]->GetSpinnerMode(), nullptr);
             // The word factorWhenPressed is stored as mode 3.
             EXPECT_EQ(members[0]->GetSpinnerMode()->GetMode(), 3);
             // S.b has no spinnerMode element. The mode read for S.a just before it must not carry
             // over.
             EXPECT_EQ(members[1]->GetSpinnerMode(), nullptr);
         }},
        {"an array without subrange is refused with a log line, not given the limits before it",
         "<dataTypeList><array uniqueID=\"A1\"><subrange><lowerLimit>1</lowerLimit><upperLimit>4</upperLimit>"
         "</subrange><dataType><type>USINT</type></dataType></array><array uniqueID=\"A2\"><dataType><type>USINT"
         "</type></dataType></array></dataTypeList>",
         [](SLoad& load) {
             // A1 has limits 1 to 4 and A2 has none. If the limits were kept between arrays, A2
             // would be accepted with those of A1 and the count would be 2.
             ASSERT_EQ(load.process.GetDataTypes().GetArrays().size(), 1u);
             EXPECT_EQ(load.process.GetDataTypes().GetArrays()[0]->GetUniqueID(), "A1");
             EXPECT_TRUE(load.Logged("array \"A2\": no subrange"));
         }},
        {"an enumEntry without value and a dataType size without unit leave their type out",
         "<dataTypeList><enum uniqueID=\"E\"><dataType><type>USINT</type></dataType><enumEntry uniqueID=\"E.x\"/>"
         "</enum><struct uniqueID=\"S\"><varDeclaration uniqueID=\"S.a\"><dataType><type>UDINT</type>"
         "<size>4</size></dataType></varDeclaration></struct></dataTypeList>",
         [](SLoad& load) {
             // A single incomplete part drops the type that contains it, here the enum for its
             // entry and the struct for its member. The read as a whole still succeeds.
             EXPECT_TRUE(load.process.GetDataTypes().GetEnums().empty());
             EXPECT_TRUE(load.process.GetDataTypes().GetStructs().empty());
         }},
    });
}

TEST(EddFileLink, Cases)
{
    // R stands after Q in this list, but the first row names R1 before Q. The expected order there
    // can therefore come only from the parameter and not from the units list.
    const std::string units =
        "<unitsList><units uniqueID=\"G\" kindOfAccess=\"Axis\"><unitPhysicalQuantity uniqueID=\"Q\" type=\"Position\">"
        "<unit uniqueID=\"Q1\"><label lang=\"en\">q1</label></unit><unit uniqueID=\"Q2\"><label lang=\"en\">q2</label>"
        "</unit><unit uniqueID=\"Q3\"><label lang=\"en\">q3</label></unit></unitPhysicalQuantity>"
        "<unitPhysicalQuantity uniqueID=\"R\" type=\"Current\"><unit uniqueID=\"R1\"><label lang=\"en\">r1</label>"
        "</unit></unitPhysicalQuantity></units></unitsList>";
    RunCases({
        {"a quantity's three units come after the in-place unit and the unitIDRef one",
         units + List(Parameter("P", "0x3000", "<subIndex>0</subIndex>",
                                "<dataType><type>DINT</type></dataType><access>rw</access>"
                                "<unit uniqueID=\"Own\"><label lang=\"en\">own</label></unit>"
                                "<unitIDRef uniqueIDRef=\"R1\"/><unitPhysicalQuantityIDRef uniqueIDRef=\"Q\"/>")),
         [](SLoad& load) {
             EXPECT_TRUE(load.linked);
             const auto& list = load.Entry("P")->Units();
             // One unit in place, one by reference and three from the quantity make five. The
             // length is asserted first because the loop below indexes up to 4.
             ASSERT_EQ(list.size(), 5u);
             const char* expected[] = {"Own", "R1", "Q1", "Q2", "Q3"};
             for (size_t k = 0; k < 5; ++k)
             {
                 EXPECT_EQ(list[k]->GetUniqueID(), expected[k]);
                 // Units reached by reference also name the entry as their owner, just like the
                 // one written inside it.
                 EXPECT_EQ(list[k]->GetOwner(), load.Entry("P"));
             }
         }},
        {"a plain-number math argument is typed FLOAT",
         List(Parameter("M", "0x3001", "<subIndex>0</subIndex>",
                        "<dataType><type>DINT</type></dataType><access>rw</access>"
                        "<allowedValues><range><minValue><mathFunction type=\"multiplication\"><argument><value>2"
                        "</value></argument><argument><value>3.5</value></argument></mathFunction></minValue>"
                        "</range></allowedValues>")),
         [](SLoad& load) {
             const auto& set = load.Entry("M")->AllowedValues();
             ASSERT_EQ(set.size(), 1u);
             // Follows the nesting of the text: the first range of the allowed values, then its
             // first minimum. The function hangs on that bound and not on the entry.
             const CParameterValue& bound = *set[0]->Ranges()[0]->Minimums()[0];
             ASSERT_NE(bound.GetMathFunction(), nullptr);
             const auto& arguments = bound.GetMathFunction()->GetArguments();
             ASSERT_EQ(arguments.size(), 2u);
             for (const auto& argument : arguments)
             {
                 ASSERT_NE(argument->GetDataType(), nullptr);
                 // 9 is the code of FLOAT. Both arguments get it, although "2" looks like a whole
                 // number and the entry itself is DINT.
                 EXPECT_EQ(argument->GetDataType()->GetTypeCode(), 9);
             }
         }},
        {"a dataTypeIDRef naming nothing leaves the entry untyped and the link false",
         List(Parameter("U", "0x3002", "<subIndex>0</subIndex>",
                        "<dataTypeIDRef uniqueIDRef=\"Nothing\"/><access>rw</access>")),
         [](SLoad& load) {
             EXPECT_FALSE(load.linked);
             // The entry stays in the dictionary after the failed link, so code that walks the
             // entries has to expect a null data type.
             EXPECT_EQ(load.Entry("U")->GetDataType(), nullptr);
         }},
        {"an entry and its default value take the enumeration its dataTypeIDRef names",
         "<dataTypeList><enum uniqueID=\"Onoff\"><dataType><type>USINT</type></dataType><enumEntry uniqueID=\"Off\">"
         "<value>0</value></enumEntry><enumEntry uniqueID=\"On\"><value>1</value></enumEntry></enum></dataTypeList>" +
             List(Parameter("D", "0x3003", "<subIndex>0</subIndex>",
                            "<dataTypeIDRef uniqueIDRef=\"Onoff\"/><access>rw</access><defaultValue>1</defaultValue>")),
         [](SLoad& load) {
             EXPECT_TRUE(load.linked);
             ASSERT_NE(load.Entry("D")->GetDataType(), nullptr);
             // 13 is the code of an enumeration. The entry shows the enum itself and not the USINT
             // it is based on.
             EXPECT_EQ(load.Entry("D")->GetDataType()->GetTypeCode(), 13);
             // The default's text holds only the number 1 and names no type, so its type has to
             // come from the entry during the link pass.
             ASSERT_NE(load.Entry("D")->DefaultValues()[0]->GetDataType(), nullptr);
             EXPECT_EQ(load.Entry("D")->DefaultValues()[0]->GetDataType()->GetTypeCode(), 13);
         }},
    });
}
