// The cases of ranges, conditions, value configurations, units, access, flags and entries, each
// as a table where one serves.
#include "parameters/model/ParameterFlags.h"
#include "parameters/model/PropagationDepth.h"
#include "parameters/model/StructuredParameterEntry.h"
#include "tests/parameters/model/ParameterFixture.h"

#include <gtest/gtest.h>

using namespace ParameterFixture;

namespace
{
const CParameterSimpleDataType kReal = ParameterTest::Simple("FLOAT");
const CParameterSimpleDataType kUsint = ParameterTest::Simple("USINT");
const CParameterSimpleDataType kUdint = ParameterTest::Simple("UDINT");

// Makes a bound on the heap, since a range holds its minimums and maximums as unique pointers.
std::unique_ptr<CParameterValue> Bound(const CParameterDataType& type, const char* text)
{
    return std::make_unique<CParameterValue>(Typed(type, text));
}

// A condition on the parameter "Level": it equals one of the values.
std::unique_ptr<CParameterCondition> LevelEquals(const std::vector<const char*>& values)
{
    auto condition = Condition("Level", "equal", {});
    for (const char* text : values)
    {
        // Values within one condition are alternatives: with "1" and "2" it holds for either.
        // Demanding two things at once takes two conditions.
        condition->AddValue("equal", Literal(text));
    }
    return condition;
}

// Gives the entry the one configuration as its allowed values and a copy of it to the dictionary,
// whose references are then resolved; false when they are not.
bool AddWithConfiguration(CParameterDictionary& dictionary, CParameterEntry& entry,
                          std::unique_ptr<CParameterConfiguration> configuration)
{
    CParameterConfigurationSet set;
    set.Configurations().push_back(std::move(configuration));
    CParameterAllowedValues allowed;
    allowed.AddConfigurationSet(set);
    entry.AddAllowedValues(allowed);
    // The dictionary keeps a copy, so the allowed values must be added before this call. Later
    // changes to the local entry do not reach the dictionary, which is why the tests look the
    // entry up again.
    dictionary.AddEntryCopy(&entry);
    // Comes last because a reference can be bound only to an entry already present; callers add
    // the other parameters that their conditions name beforehand.
    return dictionary.ResolveAllReferences();
}
}

// Bounds are stored values; the unit's factor scales them before they snap onto its grid.
TEST(ParameterRange, TheTightestBoundsSnapToTheUnitGrid)
{
    struct SCase
    {
        std::vector<const char*> minimums;
        std::vector<const char*> maximums;
        double factor;
        double minimum;
        double maximum;
    };
    // The highest minimum and the lowest maximum win: 10 and 20 give 20, 100 and 50 give 50. The
    // grid step equals the factor, and the two ends snap in opposite directions, so a minimum may
    // end above its maximum as in the second case.
    const SCase cases[] = {
        {{"10", "20"}, {"100", "50"}, 1.0, 20.0, 50.0},
        {{"2.4"}, {"2.4"}, 0.5, 1.5, 1.0},            // scaled 1.2 snaps up to 1.5 and down to 1.0
        {{"1006"}, {"1006"}, 0.001, 1.006, 1.006},    // a whole quotient is not moved by rounding noise
        {{"-3", ""}, {"3"}, 1.0, -3.0, 3.0},          // an unreadable bound (no bytes) is skipped
    };
    for (const SCase& c : cases)
    {
        CParameterRange range;
        for (const char* text : c.minimums)
        {
            // An empty text stands for a value with neither type nor bytes, which is different
            // from parsing an empty text as a FLOAT.
            range.Minimums().push_back(*text != '\0' ? Bound(kReal, text) : std::make_unique<CParameterValue>());
        }
        for (const char* text : c.maximums)
        {
            range.Maximums().push_back(Bound(kReal, text));
        }
        double minimum = 0.0;
        double maximum = 0.0;
        ASSERT_TRUE(range.GetLimits(c.factor, 0.0, &minimum, &maximum)) << c.minimums.front();
        // A tolerance is needed because results such as 1006 * 0.001 have no exact binary form.
        EXPECT_NEAR(minimum, c.minimum, 1e-12) << c.minimums.front();
        EXPECT_NEAR(maximum, c.maximum, 1e-12) << c.maximums.front();
    }
    CParameterRange empty;
    double minimum = 0.0;
    double maximum = 0.0;
    // Without any bounds there are no limits to report, and the call says so by returning false.
    EXPECT_FALSE(empty.GetLimits(1.0, 0.0, &minimum, &maximum));
}

TEST(ParameterRange, TheEntryRoundsItsRangeToTheUnitsDecimalPlaces)
{
    // 1006 * 0.001 is 1.006. Two decimal places round it to 1.01, while "0" leaves 1.006 as it is
    // instead of rounding it to 1.
    for (const auto& [decimals, expected] : {std::pair{"2", 1.01}, std::pair{"0", 1.006}})
    {
        auto entry = Entry("E", 0x2000, kUdint, "0");
        CParameterAllowedValues allowed;
        auto range = std::make_unique<CParameterRange>();
        range->Minimums().push_back(Bound(kUdint, "0"));
        range->Maximums().push_back(Bound(kUdint, "1006"));
        allowed.Ranges().push_back(std::move(range));
        entry->AddAllowedValues(allowed);
        entry->AddUnit(*Unit("U", "0.001", {}, decimals));
        // Called for its effect and not for its result: it settles on the unit by which GetRange
        // scales the stored bounds.
        entry->FindActiveUnit();
        double minimum = 0.0;
        double maximum = 0.0;
        ASSERT_TRUE(entry->GetRange(&minimum, &maximum));
        EXPECT_NEAR(maximum, expected, 1e-12) << decimals;
    }
}

TEST(ParameterCondition, OperatorsPairsAndSupports)
{
    auto target = Entry("T", 0x2000, kReal, "3.0");
    struct SCase
    {
        const char* operatorText;
        std::vector<const char*> values;
        bool holds;
    };
    // The target holds 3 and stands on the left, so "greater" with 2 asks whether 3 > 2. One match
    // is enough for "equal". The text "x" gives no readable number and counts as unequal to 3. The
    // capitalised "Equal" is no operator, so AddValue refuses it and the condition does not hold.
    const SCase cases[] = {
        {"equal", {"1", "3"}, true},    {"equal", {"1", "2"}, false},     {"greater", {"2"}, true},
        {"greaterEqual", {"3"}, true},  {"less", {"3"}, false},           {"lessEqual", {"3"}, true},
        {"unequal", {"3"}, false},      {"unequal", {"x"}, true},         {"Equal", {"3"}, false},
    };
    for (const SCase& c : cases)
    {
        auto condition = Condition("T", c.operatorText, {});
        for (const char* text : c.values)
        {
            condition->AddValue(c.operatorText, Typed(kReal, text));
        }
        // Binds the reference directly, without a dictionary. The condition does not own the
        // entry, so the entry must outlive the evaluation.
        condition->GetReference().SetTarget(target.get());
        EXPECT_EQ(condition->Evaluate(), c.holds) << c.operatorText << " " << c.values.front();
    }
    EXPECT_FALSE(CParameterCondition().AddValue("Equal", Literal("1"))) << "operators compare with case";

    // "inRange" asks the referenced parameter's allowed values, not its current value.
    const CParameterSimpleDataType boolean = ParameterTest::Simple("BOOLEAN");
    auto flag = Entry("F", 0x2001, boolean, "0");
    // F holds 0 throughout, yet 1 is accepted because a BOOLEAN allows both 0 and 1; 5 is outside.
    for (const auto& [text, holds] : {std::pair{"1", true}, std::pair{"0", true}, std::pair{"5", false}})
    {
        auto condition = Condition("F", "inRange", {});
        condition->AddValue("inRange", Typed(kReal, text));
        condition->GetReference().SetTarget(flag.get());
        EXPECT_EQ(condition->Evaluate(), holds) << text;
    }

    CParameterConditionalSupport none;
    EXPECT_EQ(none.Evaluate(), 0) << "no case never holds";
    none.Cases().push_back(std::make_unique<CParameterConditionalSupportCase>());
    EXPECT_EQ(none.Evaluate(), 1) << "a case without conditions holds";
    // Cloned after Evaluate has returned 1, since the copy is asked for its answer without being
    // evaluated itself.
    std::unique_ptr<CParameterConditionalSupport> copy(none.Clone());
    EXPECT_EQ(copy->IsSupported(), 1) << "a copy keeps the cached answer";
}

TEST(ParameterConfiguration, SelfConditionsIntersectAndOthersGate)
{
    // The entries of the enumeration supply the values 1 to 4, from which the conditions then
    // select.
    const CParameterEnumDataType levels =
        Enumeration("Levels", "USINT", {{"One", "1"}, {"Two", "2"}, {"Three", "3"}, {"Four", "4"}});
    struct SCase
    {
        const char* name;
        std::vector<std::vector<const char*>> selfConditions;
        const char* gateValue;  // the other parameter must equal it (empty: no gate)
        // One nested configuration each, with one self-condition of those values (none: no
        // condition, so it allows nothing).
        std::vector<std::vector<const char*>> nested;
        std::vector<double> allowed;
    };
    // The sets {1, 2, 3} and {2, 3, 4} share 2 and 3. Other holds 0, so a gate asking for 0 is
    // open and one asking for 7 is closed. The nested sets {1} and {2} unite to {1, 2}, of which
    // the own set {1, 3} leaves 1.
    const SCase cases[] = {
        {"two self-conditions", {{"1", "2", "3"}, {"2", "3", "4"}}, "", {}, {2.0, 3.0}},
        {"a gate that holds", {{"1", "2"}}, "0", {}, {1.0, 2.0}},
        {"a gate that does not hold", {{"1", "2"}}, "7", {}, {}},
        {"nested configurations unite", {}, "", {{"1"}, {"2"}}, {1.0, 2.0}},
        {"the own values intersect the nested ones", {{"1", "3"}}, "", {{"1"}, {"2"}}, {1.0}},
        {"nested ones that allow nothing keep the own values", {{"1", "3"}}, "", {{}}, {1.0, 3.0}},
        {"a gate that does not hold visits no nested one", {}, "7", {{"1"}}, {}},
    };
    for (const SCase& c : cases)
    {
        CParameterDictionary dictionary;
        // The entry is a temporary that ends with this statement, which works because the
        // dictionary copies it.
        dictionary.AddEntryCopy(Entry("Other", 0x2001, kUsint, "0").get());
        auto level = Entry("Level", 0x2000, levels, "1");
        auto configuration = std::make_unique<CParameterConfiguration>();
        if (*c.gateValue != '\0')
        {
            configuration->Conditions().push_back(Condition("Other", "equal", {c.gateValue}));
        }
        for (const auto& values : c.selfConditions)
        {
            // The condition refers to Level and belongs to Level's own configuration. That makes
            // it a self-condition, which selects values, whereas the one on Other above decides
            // whether the configuration counts at all.
            configuration->Conditions().push_back(LevelEquals(values));
        }
        for (const auto& values : c.nested)
        {
            auto nested = std::make_unique<CParameterConfiguration>();
            // An empty inner list still adds a nested configuration, one without conditions; an
            // empty outer list adds none. The two cases lead to different expectations.
            if (!values.empty())
            {
                nested->Conditions().push_back(LevelEquals(values));
            }
            configuration->Nested().push_back(std::move(nested));
        }
        ASSERT_TRUE(AddWithConfiguration(dictionary, *level, std::move(configuration))) << c.name;
        std::vector<double> values;
        // The call succeeds even where the expected list is empty: true with no values means that
        // nothing is allowed, not that there is no list to give.
        EXPECT_TRUE(dictionary.FindParameterEntry("Level")->GetAllowedValues(&values)) << c.name;
        EXPECT_EQ(values, c.allowed) << c.name;
    }
}

// A configuration's self-conditions say which values it allows, not when it is in force: its
// default configuration is found while the parameter holds a value it does not allow, which is
// when the default is wanted. Its other conditions gate the search.
TEST(ParameterConfiguration, TheDefaultConfigurationIsGatedByTheOtherConditionsOnly)
{
    struct SCase
    {
        const char* name;
        const char* gateValue;            // Other must equal it
        bool ownSelfCondition;            // the configuration also allows Level 1 and 2 itself
        bool nestedGateHolds;             // the nested configuration's own gate on Other
        const char* found;                // uniqueID of the default configuration found, "" for none
    };
    // Other holds 0. "Inner" is expected in none of the cases: while the outer gate is open the
    // outer default is found, whether the nested gate holds or not, and with the outer gate closed
    // nothing is found.
    const SCase cases[] = {
        {"the gate holds", "0", false, true, "Outer"},
        {"the gate holds and Level 5 is outside the own values", "0", true, true, "Outer"},
        {"the gate does not hold", "7", true, true, ""},
        {"a nested gate that does not hold still finds the outer default", "0", false, false, "Outer"},
    };
    for (const SCase& c : cases)
    {
        CParameterDictionary dictionary;
        dictionary.AddEntryCopy(Entry("Other", 0x2001, kUsint, "0").get());
        // The 5 lies outside the values 1 and 2 of both the own and the nested self-condition, so
        // neither would hold if it were treated as a gate.
        auto level = Entry("Level", 0x2000, kUsint, "5");
        auto configuration = std::make_unique<CParameterConfiguration>();
        configuration->Conditions().push_back(Condition("Other", "equal", {c.gateValue}));
        if (c.ownSelfCondition)
        {
            configuration->Conditions().push_back(LevelEquals({"1", "2"}));
        }
        auto nested = std::make_unique<CParameterConfiguration>();
        nested->Conditions().push_back(Condition("Other", "equal", {c.nestedGateHolds ? "0" : "9"}));
        nested->Conditions().push_back(LevelEquals({"1", "2"}));
        nested->DefaultConfiguration() = std::make_unique<CParameterDefaultConfiguration>();
        nested->DefaultConfiguration()->SetUniqueID("Inner");
        configuration->Nested().push_back(std::move(nested));
        configuration->DefaultConfiguration() = std::make_unique<CParameterDefaultConfiguration>();
        configuration->DefaultConfiguration()->SetUniqueID("Outer");
        // This is what applying the default does: it sets Level to 2, the number checked at the
        // end.
        configuration->DefaultConfiguration()->Conditions().push_back(DefaultCondition("Level", "2"));
        ASSERT_TRUE(AddWithConfiguration(dictionary, *level, std::move(configuration))) << c.name;
        CParameterEntry* entry = dictionary.FindParameterEntry("Level");
        const CParameterDefaultConfiguration* found = entry->AllowedValues().front()->FindDefaultConfiguration(*entry);
        // A null result is turned into an empty text, so the case without a default fits the same
        // comparison.
        EXPECT_EQ(found != nullptr ? found->GetUniqueID() : CStdStr(), c.found) << c.name;
        // Coercing is tried only where a default is expected, because the check relies on that
        // default supplying the new value.
        if (*c.found != '\0')
        {
            // The value is not allowed: coercing it applies the default configuration found.
            EXPECT_TRUE(entry->CoerceToAllowedValues()) << c.name;
            double number = 0.0;
            ASSERT_TRUE(entry->GetValue().GetDouble(&number));
            EXPECT_EQ(number, 2.0) << c.name;
        }
    }
}

TEST(ParameterConfiguration, ADefaultConditionReadsInTheTargetsUnit)
{
    auto target = Entry("T", 0x2000, kUdint, "0");
    target->AddUnit(*Unit("Milli", "0.001"));
    target->FindActiveUnit();
    auto condition = DefaultCondition("T", "1500");
    // Gives the text "1500" a type so that it can be read as a number.
    condition->GetValue()->SetDataType(&kUdint);
    double number = 0.0;
    // A typed value is not enough: the scale comes from the unit of the referenced entry, and the
    // reference has no target yet.
    EXPECT_FALSE(condition->GetDefaultScaledValue(&number)) << "unresolved";
    condition->GetReference().SetTarget(target.get());
    ASSERT_TRUE(condition->GetDefaultScaledValue(&number));
    // 1500 in steps of 0.001 is 1.5.
    EXPECT_DOUBLE_EQ(number, 1.5);
}

TEST(ParameterUnit, AttributesTypesAndApplicability)
{
    struct SCase
    {
        const char* multiplier;
        const char* decimals;
        const char* offset;
        int32_t places;
    };
    // Given decimals take precedence: 0.001 alone means three places, but with "1" it means one.
    // Without them the offset counts too, so -273.15 asks for two places even though the
    // multiplier is 1.
    for (const SCase& c : {SCase{"0.001", "", "0", 3}, SCase{"0.001", "1", "0", 1}, SCase{"1", "", "-273.15", 2}})
    {
        const auto unit = Unit("U", c.multiplier, {}, c.decimals, c.offset);
        EXPECT_EQ(unit->GetDecimalPlaces(), c.places) << c.multiplier << " " << c.decimals << " " << c.offset;
    }
    CParameterUnit memberUnit;
    memberUnit.SetAttributes("M", "Low", CLabels(), "1", "", "0", "0", nullptr, "");
    EXPECT_EQ(memberUnit.Applies(1), 0) << "a member's unit never applies to the whole value";
    EXPECT_EQ(Unit("U", "1")->Applies(1), 1);

    CParameterPhysicalQuantity quantity;
    // One object serves all the texts, so "Voltage" also shows that a refused text resets the code
    // to 0 instead of keeping the 4 from "Velocity".
    for (const auto& [text, code] : {std::pair{"Velocity", 4}, std::pair{"Voltage", 0}, std::pair{"position", 0}})
    {
        EXPECT_EQ(quantity.SetType(text), code != 0 ? 1 : 0) << text;
        EXPECT_EQ(quantity.GetType(), code) << text;
    }

    // A copy owns its configuration.
    const auto source = Unit("U", "1", {{"Mode", "1"}});
    std::unique_ptr<CParameterUnit> copy(source->Clone());
    // Activates the configuration of the copy; if the two shared one, the source would turn active
    // as well.
    copy->GetConfiguration()->SetActive(1);
    EXPECT_EQ(source->GetConfiguration()->IsActive(), 0);
}

// A unit change converts the stored value by the exact ratio of the multipliers, rounded to
// nearest. Rounding the ratio to the decimal places first would turn the first case into 0, and
// truncating the product the second into 2.
TEST(ParameterUnit, AUnitChangeConvertsByTheExactRatio)
{
    struct SCase
    {
        const char* oldMultiplier;
        const char* oldDecimals;
        const char* newMultiplier;
        const char* newOffset;
        const char* value;
        double converted;
    };
    // 1234 * 0.1 / 10 is 12.34 and is stored as 12. 2500 * 1 / 1000 is 2.5 and is stored as 3, so
    // a half goes up here.
    const SCase cases[] = {
        {"0.1", "", "10", "0", "1234", 12.0},
        {"1", "3", "1000", "0", "2500", 3.0},
        {"1", "", "2", "5", "2500", 2500.0},  // different offsets: nothing is converted
    };
    for (const SCase& c : cases)
    {
        CParameterDictionary dictionary;
        dictionary.AddEntryCopy(Entry("Sel", 0x2000, kUsint, "0").get());
        auto value = Entry("V", 0x2001, kUdint, c.value);
        // Each unit is tied to a value of Sel, Old to 0 and New to 1, so a change of Sel is what
        // switches the unit of V.
        value->AddUnit(*Unit("Old", c.oldMultiplier, {{"Sel", "0"}}, c.oldDecimals));
        value->AddUnit(*Unit("New", c.newMultiplier, {{"Sel", "1"}}, "", c.newOffset));
        dictionary.AddEntryCopy(value.get());
        ASSERT_TRUE(dictionary.ResolveAllReferences());
        CParameterEntry* converted = dictionary.FindParameterEntry("V");
        // Has to come before Sel changes: it confirms that Old is the unit the conversion starts
        // from.
        ASSERT_EQ(converted->FindActiveUnit()->GetUniqueID(), "Old");
        // This is the only trigger. Nothing below asks V to convert, so the new raw value is the
        // result of the change spreading to the entries whose units depend on Sel.
        dictionary.FindParameterEntry("Sel")->SetValueFromDouble(1.0);
        EXPECT_EQ(converted->FindActiveUnit()->GetUniqueID(), "New");
        double raw = 0.0;
        ASSERT_TRUE(converted->GetValue().GetDouble(&raw));
        EXPECT_EQ(raw, c.converted) << c.oldMultiplier << " -> " << c.newMultiplier;
        for (const auto& unit : converted->Units())
        {
            // No unit may still be marked as changed once the value has been converted.
            EXPECT_EQ(unit->IsChanged(), 0);
        }
    }
}

TEST(ParameterFlags, AccessTextsRestrictionsAndPdoMapping)
{
    struct SAccessCase
    {
        const char* access;
        const char* read;
        const char* write;
        const char* text;
    };
    // A restriction leaves the access in place when it is empty or includes PreOP, and removes it
    // otherwise. So "rw" with reading in PreOP and writing in SafeOP_OP is left with "read", and
    // "ro" with reading in OP has no access. "const" stays const whatever the restrictions, and
    // the unknown text "RW" ends up as "read".
    const SAccessCase accessCases[] = {
        {"rw", "PreOP", "SafeOP_OP", "read"}, {"ro", "OP", "", "noAccess"}, {"ro", "PreOP_OP", "", "read"},
        {"wo", "", "", "write"},              {"const", "OP", "OP", "const"}, {"rw", "SafeOP", "", "write"},
        {"RW", "", "", "read"},
    };
    for (const SAccessCase& c : accessCases)
    {
        CParameterFlags flags;
        flags.SetAccess(c.access, c.read, c.write);
        CStdStr text;
        ASSERT_TRUE(flags.GetAccessText(&text));
        EXPECT_EQ(text, c.text) << c.access << " " << c.read << " " << c.write;
    }
    CParameterAccess access;
    // Access texts compare with case: "RW" is refused and gives kind 0, while "rw" and "readWrite"
    // are two spellings of kind 4.
    for (const auto& [text, kind] : {std::pair{"RW", 0}, std::pair{"rw", 4}, std::pair{"readWrite", 4},
                                     std::pair{"const", 1}, std::pair{"noAccess", 5}})
    {
        EXPECT_EQ(access.SetFromText(text), kind != 0 ? 1 : 0) << text;
        EXPECT_EQ(access.GetKind(), kind) << text;
    }

    // Here case does not matter but the order of the letters does: "RT" gives 4 and "Tr" gives 3.
    // Even an empty text counts as a mapping that was given, namely none.
    for (const auto& [text, kind] : {std::pair{"RT", 4}, std::pair{"Tr", 3}, std::pair{"", 0}, std::pair{"t", 1}})
    {
        CParameterFlags flags;
        flags.SetPdoMapping(text);
        EXPECT_EQ(flags.GetPdoMapping(), kind) << text;
        EXPECT_EQ(flags.IsPdoMappingGiven(), 1) << text;
    }
    // The candidate is the part between two underscores that contains "PDO", searched from the end.
    struct SDeriveCase
    {
        const char* uniqueID;
        int32_t kind;
        int32_t given;
    };
    // A part such as RPDO or an id without "PDO" settles the mapping as 0 and marks it as given.
    // The plain "RXPDO" does contain "PDO" but has no underscore to set a part off, so the mapping
    // stays not given.
    const SDeriveCase deriveCases[] = {
        {"Flags_TXPDO", 1, 1},  {"Flags_RXPDO", 2, 1},       {"Flags_RTXPDO", 4, 1}, {"Flags_TRXPDO", 3, 1},
        {"Flags_RPDO", 0, 1},   {"Flags_rxpdo", 0, 1},       {"NoMapping", 0, 1},    {"RXPDO", 0, 0},
        {"A_RXPDO_Extra", 2, 1},
    };
    for (const SDeriveCase& c : deriveCases)
    {
        CParameterFlags flags;
        flags.SetUniqueID(c.uniqueID);
        flags.DerivePdoMapping();
        EXPECT_EQ(flags.GetPdoMapping(), c.kind) << c.uniqueID;
        EXPECT_EQ(flags.IsPdoMappingGiven(), c.given) << c.uniqueID;
    }

    CParameterFlags fieldbus;
    fieldbus.AddFieldbus("EtherCAT", "notavailable");
    fieldbus.AddFieldbus("CANopen", "Restricted");
    EXPECT_EQ(fieldbus.GetFieldbusRestrictions()[0].IsNotAvailable(), 1);
    EXPECT_EQ(fieldbus.GetFieldbusRestrictions()[1].IsNotAvailable(), 0);
}

TEST(ParameterEntry, AttributesFlagsAndTheReservedTest)
{
    // Only the exact text "true" makes an entry persistent; "True" and "1" do not.
    for (const auto& [text, persistent] : {std::pair{"true", 1}, std::pair{"True", 0}, std::pair{"1", 0}})
    {
        CParameterEntry entry;
        SParameterEntryAttributes attributes;
        attributes.persistent = text;
        entry.SetAttributes(attributes);
        EXPECT_EQ(entry.GetPersistent(), persistent) << text;
        // Object flags that no attribute has set read as -1, which keeps them apart from flags
        // given as 0.
        EXPECT_EQ(entry.GetObjFlags(), -1);
    }
    struct SLevelCase
    {
        std::vector<CStdStr> levels;
        int reserved;
    };
    // An entry is reserved when USR_Internal, spelled exactly so, is its single level. A second
    // level opens it to others, and an entry without levels is not reserved either.
    for (const SLevelCase& c : {SLevelCase{{"USR_Internal"}, 1}, SLevelCase{{"usr_internal"}, 0},
                                SLevelCase{{"USR_Internal", "USR_Service"}, 0}, SLevelCase{{}, 0}})
    {
        CParameterEntry entry;
        entry.UserLevels() = c.levels;
        EXPECT_EQ(entry.IsReserved(), c.reserved) << c.levels.size();
    }

    CParameterEntry entry;
    entry.SetUniqueID("Speed");
    // Class names compare without case, unlike the unique ids in the next two checks.
    EXPECT_TRUE(CParameterEntryBase::IsClassName(&entry, "cPARAMETERentry"));
    EXPECT_EQ(entry.FindByUniqueId("speed"), nullptr);
    EXPECT_EQ(entry.FindByUniqueId("Speed"), &entry);

    CParameterFlags flags;
    flags.SetUniqueID("Flags_RXPDO");
    flags.SetAccess("rw", "", "OP");
    flags.SetBackupFlags("1", "0", "1", "2");
    // No mapping text was given, so the kind is derived from the id, and Flags_RXPDO yields 2. The
    // outcome is also kept in the flags object, as the last check shows.
    ASSERT_TRUE(entry.SetFlags(flags));
    EXPECT_EQ(entry.GetAccess(), 2) << "read only while the write is restricted to OP";
    EXPECT_EQ(entry.GetPdoMapping(), 2);
    EXPECT_EQ(entry.GetPersistent(), 1);
    EXPECT_EQ(entry.GetCtoParameter(), 1);
    EXPECT_EQ(flags.IsPdoMappingGiven(), 1) << "the template keeps the derived kind";
}

TEST(ParameterEntry, RawDataAccessAndAllowedValuesOfSimpleTypes)
{
    struct SCase
    {
        int32_t access;
        uint32_t count;
        bool copied;
    };
    // Kinds 1 (const) and 4 (readWrite) can be read; 5 (noAccess), 3 and 0 are refused. The count
    // must equal the four bytes of a UDINT, so asking for 3 fails even with full access.
    for (const SCase& c : {SCase{3, 4, false}, SCase{1, 4, true}, SCase{4, 4, true}, SCase{4, 3, false},
                           SCase{5, 4, false}, SCase{0, 4, false}})
    {
        auto entry = Entry("E", 0x2000, kUdint, "0x01020304", c.access);
        // 0xEE is not among the bytes of 0x01020304, so an untouched buffer can be told from a
        // filled one. A successful copy starts with 0x04, as the lowest byte comes first.
        std::vector<uint8_t> buffer(c.count, 0xEE);
        EXPECT_EQ(entry->CopyValueData(buffer.data(), c.count) != 0, c.copied) << c.access << " " << c.count;
        EXPECT_EQ(buffer.front(), c.copied ? 0x04 : 0xEE) << "nothing is copied on refusal";
    }
    const CParameterSimpleDataType boolean = ParameterTest::Simple("BOOLEAN");
    std::vector<double> values;
    EXPECT_TRUE(Entry("B", 0x2000, boolean, "0")->GetAllowedValues(&values));
    EXPECT_EQ(values, (std::vector<double>{0.0, 1.0}));
    // A UINT without allowed values has no list to offer, whereas the BOOLEAN type by itself
    // supplies 0 and 1.
    EXPECT_FALSE(Entry("U", 0x2000, ParameterTest::Simple("UINT"), "0")->GetAllowedValues(&values));
    // Starts at -1 so that the expected 0 must have been written by the call; the entry's own
    // value 9 must not appear either.
    double number = -1.0;
    EXPECT_TRUE(Entry("U", 0x2000, ParameterTest::Simple("UINT"), "9")->GetDefaultScaledValue(&number, nullptr));
    EXPECT_EQ(number, 0.0) << "the range minimum without defaults";

    // A structure of 8 bits spans 0..255 in the unit; one of 72 bits has no range.
    const CParameterStructDataType byteWide =
        ParameterTest::Structure({{"Low", ParameterTest::Simple("BIT4")}, {"High", ParameterTest::Simple("BIT4")}});
    auto packed = Entry("P", 0x2000, byteWide, "0");
    double minimum = 0.0;
    double maximum = 0.0;
    ASSERT_TRUE(packed->GetRange(&minimum, &maximum));
    EXPECT_EQ(maximum, 255.0);
    const CParameterSimpleDataType lint = ParameterTest::Simple("LINT");
    // A LINT of 64 bits and a USINT of 8 make up the 72.
    const CParameterStructDataType wide = ParameterTest::Structure({{"a", lint}, {"b", kUsint}});
    EXPECT_FALSE(Entry("W", 0x2000, wide, "0")->GetRange(&minimum, &maximum));
}

// A store that fails leaves the value as it was, bytes included (not its text parsed again).
TEST(ParameterEntry, AFailedStoreLeavesTheValueAsItWas)
{
    auto entry = Entry("E", 0x2000, kUsint, "7");
    const uint8_t nine = 9;
    // The stored byte now differs from the text "7" the entry was made with, so a failed store
    // that parsed the text again would leave 7 where the check expects 9.
    ASSERT_TRUE(entry->SetValueData(&nine, 1));
    const CParameterSimpleDataType text = ParameterTest::Simple("STRING", "byte", 8);
    EXPECT_FALSE(entry->SetValue(Typed(text, "hello")));
    EXPECT_EQ(ParameterTest::Bytes(entry->GetValue()), std::vector<uint8_t>{9});
    EXPECT_FALSE(entry->SetValueData(&nine, 2)) << "a count other than the value's";

    // AssignValue also checks the allowed values and puts a refused value back.
    CParameterAllowedValues allowed;
    auto range = std::make_unique<CParameterRange>();
    range->Minimums().push_back(Bound(kUsint, "0"));
    range->Maximums().push_back(Bound(kUsint, "10"));
    allowed.Ranges().push_back(std::move(range));
    entry->AddAllowedValues(allowed);
    // 20 is above the maximum of 10, so the earlier 9 must return. The assignment of 10 below
    // succeeds because the bounds themselves belong to the range.
    EXPECT_FALSE(entry->AssignValue(Typed(kUsint, "20")));
    EXPECT_EQ(ParameterTest::Bytes(entry->GetValue()), std::vector<uint8_t>{9});
    EXPECT_TRUE(entry->AssignValue(Typed(kUsint, "10")));
    EXPECT_EQ(ParameterTest::Bytes(entry->GetValue()), std::vector<uint8_t>{10});
}

TEST(ParameterEntry, RawReadsFollowReferencesAndStopAtCycles)
{
    auto a = Entry("A", 0x2000, kUdint, "0", 2);
    auto b = Entry("B", 0x2001, kUdint, "0", 2);
    auto c = Entry("C", 0x2002, kUdint, "0x11223344", 2);
    // Makes the first entry's value follow the second one, replacing any literal it held.
    // Multiplier 1 and offset 0 pass the number on unchanged.
    auto pointAt = [](CParameterEntry& from, CParameterEntry& to) {
        CParameterReference reference;
        reference.SetIds(to.GetUniqueID(), "");
        from.GetValue().SetValueEntry("", "", &reference, nullptr, "1", "0");
        // The target is set on the reference held by the value, since the local one ends with this
        // call.
        from.GetValue().GetReference()->SetTarget(&to);
    };
    pointAt(*a, *b);
    pointAt(*b, *c);
    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    // A leads to B and B to C, so the four bytes returned are those of C, beginning with 0x44.
    ASSERT_TRUE(a->GetValueData(&bytes, &count));
    EXPECT_EQ(count, 4u);
    uint8_t buffer[4] = {};
    ASSERT_TRUE(a->CopyValueData(buffer, 4));
    EXPECT_EQ(buffer[0], 0x44);
    // Closes the ring by replacing C's literal with a reference to A. No entry holds bytes of its
    // own any more, so both reads have to give up instead of going round.
    pointAt(*c, *a);
    EXPECT_FALSE(a->GetValueData(&bytes, &count));
    EXPECT_FALSE(a->CopyValueData(buffer, 4));
}

TEST(StructuredParameterEntry, ObjectTypesReservedSubEntriesAndDeepClones)
{
    CStructuredParameterEntry structured;
    // The texts must match exactly, including case and trailing blanks. The entry is reused, so
    // "Record" also shows that an unknown text resets the type to 0.
    for (const auto& [text, type] : {std::pair{"ARRAY", 1}, std::pair{"RECORD", 2}, std::pair{"Record", 0},
                                     std::pair{"ARRAY ", 0}})
    {
        structured.SetAttributes("S", 0x3000, CLabels(), text);
        EXPECT_EQ(structured.GetObjectType(), type) << text;
    }
    // Without sub-entries there is nothing to make the entry reserved and nothing to add up, so
    // the size is 0.
    EXPECT_EQ(structured.IsReserved(), 0);
    EXPECT_EQ(structured.GetDataSize(SizeUnit::kBytes), 0u);
    EXPECT_EQ(structured.IsVisible(), 0);
    CParameterFilter passAll;
    // An entry that has not been bound counts as hidden; binding it to a filter without settings
    // makes it visible.
    structured.Bind(&passAll, nullptr);
    EXPECT_EQ(structured.IsVisible(), 1);

    for (uint8_t subIndex = 0; subIndex < 2; ++subIndex)
    {
        auto subEntry = Entry(subIndex == 0 ? "S0" : "S1", 0x3000, kUdint, "5");
        // Both sub-entries share the index and differ in the sub-index, which is how the clone's
        // second one is found below.
        subEntry->SetObjectAddress(0x3000, subIndex);
        subEntry->UserLevels() = {"USR_Internal"};
        structured.AddSubEntry(std::move(subEntry));
    }
    // Every sub-entry is internal, so the whole is reserved. Its size is the sum of two UDINTs of
    // 4 bytes.
    EXPECT_EQ(structured.IsReserved(), 1);
    EXPECT_EQ(structured.GetDataSize(SizeUnit::kBytes), 8u);
    // The search does not answer with the structured entry itself, although its id is "S".
    EXPECT_EQ(structured.FindByUniqueId("S"), nullptr);
    std::unique_ptr<CParameterEntryBase> clone(structured.Clone());
    auto* clonedSub = static_cast<CParameterEntry*>(clone->FindByIndex(0x3000, 1));
    // Opening one sub-entry is enough to end the reserved state of the whole clone, while the
    // other stays internal.
    clonedSub->UserLevels().clear();
    EXPECT_EQ(clone->IsReserved(), 0);
    EXPECT_EQ(structured.IsReserved(), 1) << "the clone's sub-entries are its own";
}

// Two ranges that lean on each other (each minimum is the other's value plus one) would push
// each other up without end; the propagation stops at its bounded depth, logs once, and leaves
// values that are readable and in order.
TEST(ParameterPropagation, MutuallyDependentRangesStopAtABoundedDepth)
{
    CParameterDictionary dictionary;
    for (const auto& [name, other, index] : {std::tuple{"A", "B", 0x2000}, std::tuple{"B", "A", 0x2001}})
    {
        auto entry = Entry(name, static_cast<uint16_t>(index), kUdint, "0");
        CParameterAllowedValues allowed;
        auto range = std::make_unique<CParameterRange>();
        CParameterReference reference;
        reference.SetIds(other, "");
        auto minimum = std::make_unique<CParameterValue>();
        // Multiplier 1 and offset 1 turn the reference into the other parameter's value plus one.
        minimum->SetValueEntry("", "", &reference, nullptr, "1", "1");
        range->Minimums().push_back(std::move(minimum));
        // Far above the start value, to leave room for the climb, so that the depth bound and not
        // this maximum ends it.
        range->Maximums().push_back(Bound(kUdint, "1000000"));
        allowed.Ranges().push_back(std::move(range));
        entry->AddAllowedValues(allowed);
        dictionary.AddEntryCopy(entry.get());
    }
    ASSERT_TRUE(dictionary.ResolveAllReferences());
    // The counter belongs to the class and may already have counted stops elsewhere, so the check
    // compares the increase.
    const int stopsBefore = CPropagationDepth::GetStopCount();
    CParameterEntry* a = dictionary.FindParameterEntry("A");
    CParameterEntry* b = dictionary.FindParameterEntry("B");
    // Setting A to 5 raises B's minimum to 6 and so B itself, which raises A's minimum to 7, and
    // so on, one up per step. The call still succeeds when the propagation is cut short.
    ASSERT_TRUE(a->SetValueFromDouble(5.0));
    EXPECT_EQ(CPropagationDepth::GetStopCount(), stopsBefore + 1);
    double first = 0.0;
    double second = 0.0;
    ASSERT_TRUE(a->GetValue().GetDouble(&first));
    ASSERT_TRUE(b->GetValue().GetDouble(&second));
    // Each step adds one, so the climb from 5 is limited by the number of steps; the doubled depth
    // leaves some slack for how they are counted.
    EXPECT_LE(first, 5.0 + 2 * CPropagationDepth::kMaxDepth);
    EXPECT_LE(second, 5.0 + 2 * CPropagationDepth::kMaxDepth);
    // B started at 0, so a value above 5 shows that the change of A did reach it before the stop.
    EXPECT_GT(second, 5.0);
}
