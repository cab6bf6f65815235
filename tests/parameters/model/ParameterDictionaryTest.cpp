// The fixture dictionary end to end, lookups, iteration, filters, copies and the lifetimes of the
// links between entries.
#include "parameters/model/StructuredParameterEntry.h"
#include "tests/parameters/model/ParameterFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace ParameterFixture;

namespace
{
// A failed query is recorded without ending the test, and the empty list returned then fails the
// caller's comparison as well.
std::vector<double> AllowedValuesOf(const CParameterEntry& entry)
{
    std::vector<double> values;
    EXPECT_TRUE(entry.GetAllowedValues(&values));
    return values;
}

// The active unit is looked up on each call, so the answer follows the current mode. When no unit
// applies the result is "none", which lets a comparison fail with a readable text instead of
// dereferencing null.
CStdStr UnitOf(CParameterEntry& entry)
{
    const CParameterUnit* unit = entry.FindActiveUnit();
    return unit != nullptr ? unit->GetUniqueID() : CStdStr("none");
}

// Returns the IDs in the order of the visit, so that callers can check both the selection and the
// sequence. A position without a current entry is skipped.
std::vector<CStdStr> Visited(const CParameterDictionary& dictionary)
{
    std::vector<CStdStr> names;
    const auto iterator = dictionary.CreateIterator();
    for (iterator->First(); !iterator->IsDone(); iterator->Next())
    {
        if (CParameterEntry* entry = iterator->Current())
        {
            names.push_back(entry->GetUniqueID());
        }
    }
    return names;
}

// A RECORD of two sub-entries at 0x3000.
std::unique_ptr<CStructuredParameterEntry> Record()
{
    const CParameterSimpleDataType usint = ParameterTest::Simple("USINT");
    auto record = std::make_unique<CStructuredParameterEntry>();
    record->SetAttributes("Record", 0x3000, CLabels(), "RECORD");
    for (uint8_t subIndex = 0; subIndex < 2; ++subIndex)
    {
        auto subEntry = Entry(subIndex == 0 ? "RecordCount" : "RecordValue", 0x3000, usint, "1");
        // Both sub-entries share index 0x3000 and differ only in the subindex, 0 for the count and
        // 1 for the value. The address has to be set before the move, after which this pointer is
        // empty.
        subEntry->SetObjectAddress(0x3000, subIndex);
        record->AddSubEntry(std::move(subEntry));
    }
    return record;
}
}

// One write to the mode has to carry through to everything that depends on it: the support of the
// brake, the active unit and allowed values of the gain, the gain's own value, and the mirror that
// reads the gain. The test goes from mode 0 to 1 and back, so that both directions are covered.
TEST(ParameterDictionary, TheModeReachesSupportsAllowedValuesDefaultsAndUnits)
{
    CCountingObserver observer;  // outlives the entries, which tell it when they go
    CParameterDictionary dictionary;
    BuildDictionary(dictionary);
    ASSERT_TRUE(dictionary.ResolveAllReferences());
    CParameterEntry* mode = dictionary.FindParameterEntry("Mode");
    CParameterEntry* gain = dictionary.FindParameterEntry("Gain");
    CParameterEntry* brake = dictionary.FindParameterEntry("Brake");
    CParameterEntry* mirror = dictionary.FindParameterEntry("Mirror");
    ASSERT_TRUE(mode && gain && brake && mirror);

    // Mode 0: micrometres shown as millimetres with three places, 2000 and 4000 allowed.
    EXPECT_EQ(UnitOf(*gain), "Micrometre");
    // With three decimal places the raw 2000 and 4000 read as 2.0 and 4.0, which is what the
    // allowed values return: they are scaled values, not raw ones.
    EXPECT_EQ(gain->FindActiveUnit()->GetDecimalPlaces(), 3);
    EXPECT_EQ(AllowedValuesOf(*gain), (std::vector<double>{2.0, 4.0}));
    EXPECT_EQ(brake->GetConditionalSupport()->Evaluate(), 0);
    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    // The mirror delivers the gain's value as four bytes, lowest first: 0xD0, 0x07 is 0x07D0, or
    // 2000.
    ASSERT_TRUE(mirror->GetValueData(&bytes, &count));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + count), (std::vector<uint8_t>{0xD0, 0x07, 0, 0}));

    // The count is kept so that the second resolve can be compared with it; duplicate
    // registrations would make each change of the mode be handled more than once.
    const size_t modeDependents = mode->GetDependents().size();
    EXPECT_EQ(modeDependents, 4u) << "the gain's allowed values, its two units and the brake's support";
    EXPECT_TRUE(dictionary.ResolveAllReferences());
    EXPECT_EQ(mode->GetDependents().size(), modeDependents) << "a second resolve registers nothing twice";

    // The observer is attached only now, so its counters start with the mode change and not with
    // the building or resolving of the dictionary.
    gain->Advise(&observer);
    ASSERT_TRUE(mode->SetValueFromDouble(1.0));

    EXPECT_EQ(brake->GetConditionalSupport()->IsSupported(), 1);
    EXPECT_EQ(UnitOf(*gain), "Millimetre");
    // The scaled list looks the same as in mode 0, although the raw scale has changed: 4.0 stood
    // for raw 4000 before and stands for raw 4 now.
    EXPECT_EQ(AllowedValuesOf(*gain), (std::vector<double>{2.0, 4.0}));
    // 2000 is no longer allowed: the default configuration of mode 1 gives 4; the unit change
    // converts the stored value once (4 um -> 0 mm) and conforms it to the default again.
    double raw = 0.0;
    ASSERT_TRUE(gain->GetValue().GetDouble(&raw));
    EXPECT_EQ(raw, 4.0);
    // After the write returns, each unit's change mark must be cleared again, otherwise a later
    // refresh would take an already handled change for a new one.
    for (const auto& unit : gain->Units())
    {
        EXPECT_EQ(unit->IsChanged(), 0) << unit->GetUniqueID();
    }
    // A unit change from the allowed values (and once more for each change of the gain, whose
    // self-conditions it watches), then OnValueChanged and OnUnitChanged after each of the two
    // unit refreshes.
    EXPECT_GE(observer.unitChanges, 3);
    EXPECT_GE(observer.valueChanges, 3);
    // The bytes are fetched again after the change; the pointer from the earlier call must not be
    // relied on once the value has moved on.
    ASSERT_TRUE(mirror->GetValueData(&bytes, &count));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + count), (std::vector<uint8_t>{4, 0, 0, 0}));

    // Back to mode 0: the micrometres apply again and the gain takes mode 0's default.
    ASSERT_TRUE(mode->SetValueFromDouble(0.0));
    EXPECT_EQ(UnitOf(*gain), "Micrometre");
    ASSERT_TRUE(gain->GetValue().GetDouble(&raw));
    EXPECT_EQ(raw, 2000.0);
    EXPECT_EQ(brake->GetConditionalSupport()->IsSupported(), 0);
}

TEST(ParameterDictionary, LookupsByUniqueIdAndIndexDescendIntoStructuredEntries)
{
    CParameterDictionary dictionary;
    BuildDictionary(dictionary);
    // The record is a temporary that is destroyed at the end of this statement, so what the
    // lookups below find has to be the dictionary's own copy.
    dictionary.AddEntryCopy(Record().get());

    CParameterEntryBase* record = dictionary.FindEntryByUniqueId("Record");
    ASSERT_NE(record, nullptr);
    // Class names are compared without regard to case, unlike the unique IDs checked at the end of
    // this test.
    EXPECT_TRUE(CParameterEntryBase::IsClassName(record, "cstructuredparameterentry"));
    // The record is known by its ID, but it is not a plain parameter entry, so the typed lookup
    // returns null for it while still finding its sub-entries.
    EXPECT_EQ(dictionary.FindParameterEntry("Record"), nullptr);
    EXPECT_EQ(dictionary.FindParameterEntry("RecordValue")->GetSubIndex(), 1);
    // Subindex 0 of a structured entry leads to its first sub-entry, not to the record itself. An
    // index that exists with a subindex that doesn't, as with 0x2004 and 1, finds nothing.
    EXPECT_EQ(dictionary.FindEntryByIndex(0x3000, 0), dictionary.FindParameterEntry("RecordCount"));
    EXPECT_EQ(dictionary.FindEntryByIndex(0x2004, 0)->GetUniqueID(), "Brake");
    EXPECT_EQ(dictionary.FindEntryByIndex(0x2004, 1), nullptr);
    EXPECT_EQ(dictionary.FindParameterEntry("brake"), nullptr) << "uniqueIDs compare with case";
}

TEST(ParameterDictionary, TheIteratorWalksVisibleEntriesAndTheFilterSelects)
{
    CParameterDictionary dictionary;
    BuildDictionary(dictionary);
    dictionary.AddEntryCopy(Record().get());
    // Entries come in the order they were added. The record does not appear itself; its two
    // sub-entries stand in its place.
    const std::vector<CStdStr> all = {"Mode", "UnitSel", "Gain", "Flags", "Brake", "Mirror", "RecordCount", "RecordValue"};
    EXPECT_EQ(Visited(dictionary), all);

    // Naming a single sub-entry hides all other entries from the iterator, but the record around
    // it stays visible because one of its sub-entries is selected.
    dictionary.GetFilter().AddParameter("RecordValue", 0x3000, 1);
    EXPECT_EQ(Visited(dictionary), std::vector<CStdStr>{"RecordValue"});
    EXPECT_TRUE(dictionary.FindEntryByUniqueId("Record")->IsVisible());
    dictionary.GetFilter().Clear();
    EXPECT_TRUE(Visited(dictionary).empty()) << "a cleared filter still selects, now nothing";
    EXPECT_FALSE(dictionary.FindEntryByUniqueId("Record")->IsVisible());

    // The list cursor visits every top-level entry, structured ones included, without a test.
    const auto cursor = dictionary.CreateEntryListIterator();
    int count = 0;
    for (cursor->First(); !cursor->IsDone(); cursor->Next())
    {
        ++count;
    }
    // Six fixture entries and the record make 7, where the visible walk gave 8 by listing the two
    // sub-entries instead of the record. The emptied filter is still in force here and doesn't
    // affect this cursor.
    EXPECT_EQ(count, 7);
}

TEST(ParameterDictionary, FieldbusRestrictionsHideEntriesOnTheSelectedFieldbus)
{
    CParameterDictionary dictionary;
    const CParameterSimpleDataType usint = ParameterTest::Simple("USINT");
    auto hidden = Entry("Hidden", 0x2100, usint, "0");
    hidden->AddFieldbusRestriction(CParameterFieldbus("EtherCAT", "notavailable"));
    auto shown = Entry("Shown", 0x2101, usint, "0");
    shown->AddFieldbusRestriction(CParameterFieldbus("EtherCAT", "Available"));
    dictionary.AddEntryCopy(hidden.get());
    dictionary.AddEntryCopy(shown.get());
    // Without a selected fieldbus the restrictions have no effect. They count only while their own
    // fieldbus is selected, which is why CANopen, named by neither entry, brings the hidden one
    // back.
    EXPECT_EQ(Visited(dictionary).size(), 2u);
    dictionary.SetFieldbus("EtherCAT");
    EXPECT_EQ(Visited(dictionary), std::vector<CStdStr>{"Shown"});
    dictionary.SetFieldbus("CANopen");
    EXPECT_EQ(Visited(dictionary).size(), 2u);
}

TEST(ParameterDictionary, CopiesAreDeepResolvedAgainAndCarryNoFilter)
{
    CCountingObserver observer;
    CParameterDictionary source;
    BuildDictionary(source);
    source.ResolveAllReferences();
    // The filter would leave only the mode visible in the source, so six visited entries in the
    // copy can only mean that it was not taken over.
    source.GetFilter().AddIndex(0x2000, 0);
    source.FindParameterEntry("Gain")->Advise(&observer);

    CParameterDictionary copy;
    copy.CopyFrom(source);
    EXPECT_EQ(Visited(copy).size(), 6u) << "the copy does not carry the filter";
    CParameterEntry* copiedMode = copy.FindParameterEntry("Mode");
    CParameterEntry* copiedGain = copy.FindParameterEntry("Gain");
    // The copy was never told to resolve, so its links must have been set up by CopyFrom. The
    // source keeps its own four, showing that the copy's dependents did not register there.
    EXPECT_EQ(copiedMode->GetDependents().size(), 4u);
    EXPECT_EQ(source.FindParameterEntry("Mode")->GetDependents().size(), 4u);
    for (CParameterDependencies* dependent : copiedMode->GetDependents())
    {
        for (CParameterEntry* watched : dependent->GetWatchedEntries())
        {
            // Comparing addresses matters here: a link still pointing into the source would have
            // the same unique ID but belong to another object, and would dangle once the source is
            // gone.
            EXPECT_EQ(copy.FindParameterEntry(watched->GetUniqueID()), watched) << "watches into the copy";
        }
    }

    // Changing the copy leaves the source alone; no observer came along.
    copiedMode->SetValueFromDouble(1.0);
    EXPECT_EQ(UnitOf(*copiedGain), "Millimetre");
    // The observer was attached to the source's gain, so any count above 0 would mean that the
    // copy had inherited it.
    EXPECT_EQ(observer.valueChanges + observer.unitChanges, 0);
    EXPECT_EQ(UnitOf(*source.FindParameterEntry("Gain")), "Micrometre");

    // Copying onto itself must leave everything in place. If the entries were cleared first there
    // would be nothing left to copy, and the earlier pointer to the mode would dangle.
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.GetEntries().size(), 6u);
    EXPECT_EQ(copy.FindParameterEntry("Mode"), copiedMode);
}

TEST(ParameterDictionary, AnUnresolvedReferenceFailsItsEntryButTheOthersResolve)
{
    CParameterDictionary dictionary;
    const CParameterSimpleDataType usint = ParameterTest::Simple("USINT");
    std::vector<std::unique_ptr<CParameterCondition>> conditions;
    conditions.push_back(Condition("Missing", "equal", {"1"}));
    const auto support = Support("OnMissing", std::move(conditions));
    // The orphan is added ahead of the fixture entries, so a resolve that stopped at the first
    // failure would never reach them, and the mode would not have its four dependents.
    dictionary.AddEntryCopy(Entry("Orphan", 0x2200, usint, "0", 4, support.get()).get());
    BuildDictionary(dictionary);
    EXPECT_FALSE(dictionary.ResolveAllReferences());
    EXPECT_EQ(dictionary.FindParameterEntry("Mode")->GetDependents().size(), 4u);
}

TEST(ParameterDictionary, ResolvingFindsTheFirstEntryOfAUniqueIdAsTheLookupDoes)
{
    // "RecordValue" is a sub-entry of the record and, later, a top-level entry too; the lookup finds
    // the sub-entry, and so must every reference resolved in one pass, from any entry.
    const CParameterSimpleDataType usint = ParameterTest::Simple("USINT");
    // Adds an entry whose conditional support watches the given targets, one condition for each.
    // The targets are only names at this point and may be added to the dictionary later; the links
    // arise in ResolveAllReferences.
    auto addWatcher = [&](CParameterDictionary& dictionary, const char* uniqueID, uint16_t index,
                          std::initializer_list<const char*> watched) {
        std::vector<std::unique_ptr<CParameterCondition>> conditions;
        for (const char* target : watched)
        {
            conditions.push_back(Condition(target, "equal", {"1"}));
        }
        const auto support = Support((std::string(uniqueID) + "Watch").c_str(), std::move(conditions));
        dictionary.AddEntryCopy(Entry(uniqueID, index, usint, "0", 4, support.get()).get());
    };
    CParameterDictionary dictionary;
    // The watchers stand on both sides of the two entries named "RecordValue": "Early" has to find
    // a target added after it, "Late" one added before it.
    addWatcher(dictionary, "Early", 0x2300, {"RecordValue"});
    dictionary.AddEntryCopy(Record().get());
    dictionary.AddEntryCopy(Entry("RecordValue", 0x2301, usint, "0").get());
    addWatcher(dictionary, "Late", 0x2302, {"RecordValue", "Early"});

    ASSERT_TRUE(dictionary.ResolveAllReferences());
    CParameterEntry* subEntry = dictionary.FindParameterEntry("RecordValue");
    ASSERT_NE(subEntry, nullptr);
    EXPECT_EQ(subEntry->GetSubIndex(), 1);
    // The two dependents are the supports of "Early" and "Late", both linked to the sub-entry.
    EXPECT_EQ(subEntry->GetDependents().size(), 2u);
    const auto& entries = dictionary.GetEntries();
    // Position 2 holds the top-level "RecordValue", after "Early" and the record. It is a plain
    // entry, which makes the cast valid, and nothing may be linked to it.
    EXPECT_TRUE(static_cast<CParameterEntry*>(entries[2].get())->GetDependents().empty());
    EXPECT_EQ(dictionary.FindParameterEntry("Early")->GetDependents().size(), 1u);

    // After the pass the lookups see entries added since, and a second pass indexes them too.
    dictionary.AddEntryCopy(Entry("Added", 0x2303, usint, "0").get());
    EXPECT_NE(dictionary.FindEntryByUniqueId("Added"), nullptr);
    addWatcher(dictionary, "Watcher", 0x2304, {"Added"});
    EXPECT_TRUE(dictionary.ResolveAllReferences());
    EXPECT_EQ(dictionary.FindParameterEntry("Added")->GetDependents().size(), 1u);
}

TEST(ParameterDictionary, DyingObjectsLeaveNoLinkBehind)
{
    const CParameterSimpleDataType usint = ParameterTest::Simple("USINT");
    auto first = Entry("First", 0x2300, usint, "1");
    auto second = Entry("Second", 0x2301, usint, "2");

    // An allowed-values set registered with two entries.
    auto allowed = std::make_unique<CParameterAllowedValues>();
    allowed->Watch(*first);
    allowed->Watch(*second);
    // Watching the same entry again adds no second link, so the count below stays at 1 and one
    // removal is enough when the set dies.
    allowed->Watch(*first);
    EXPECT_EQ(first->GetDependents().size(), 1u);
    // The set unregisters itself from both entries; a link left behind would be followed the next
    // time one of them changes.
    allowed.reset();
    EXPECT_TRUE(first->GetDependents().empty());
    EXPECT_TRUE(second->GetDependents().empty());

    // An entry that dies leaves the supports watching it and the references naming it.
    CParameterConditionalSupport support;
    support.Watch(*first);
    CParameterValue pointing;
    CParameterReference reference;
    reference.SetIds("First", "");
    pointing.SetValueEntry("", "", &reference, nullptr, "1", "0");
    // The target is set on the reference held by the value, not on the local one, which only
    // served to pass in the ID.
    pointing.GetReference()->SetTarget(first.get());
    first.reset();
    EXPECT_TRUE(support.GetWatchedEntries().empty());
    EXPECT_EQ(pointing.GetReference()->GetTarget(), nullptr);
    double number = 0.0;
    // With its target gone the value has no number to give, so the read fails instead of returning
    // an old one.
    EXPECT_FALSE(pointing.GetDouble(&number));

    // A structure member watched by a support dies with its entry.
    const CParameterStructDataType pair =
        ParameterTest::Structure({{"Low", ParameterTest::Simple("BIT4")}, {"High", ParameterTest::Simple("BIT4")}});
    auto structured = Entry("Pair", 0x2302, pair, "0x21");
    CParameterConditionalSupport memberSupport;
    // The support holds a link to a member owned by the entry, so the entry's end has to remove
    // that link too.
    memberSupport.WatchMember(*structured->FindStructMember("High"));
    EXPECT_EQ(memberSupport.GetWatchedMembers().size(), 1u);
    structured.reset();
    EXPECT_TRUE(memberSupport.GetWatchedMembers().empty());
}

TEST(ParameterDictionary, StructureMembersReadWriteAndTellTheirObservers)
{
    CCountingObserver observer;
    CParameterDictionary dictionary;
    BuildDictionary(dictionary);
    CParameterEntry* flags = dictionary.FindParameterEntry("Flags");
    ASSERT_EQ(flags->GetStructMemberCount(), 2);
    double low = 0.0;
    double high = 0.0;
    // Both members share one byte: "Low" is its lower four bits and "High" the upper four, so 1
    // and 2 correspond to 0x21.
    ASSERT_TRUE(flags->GetMemberDouble("Low", &low));
    ASSERT_TRUE(flags->GetMemberDouble("High", &high));
    EXPECT_EQ(low, 1.0);
    EXPECT_EQ(high, 2.0);
    double minimum = -1.0;
    double maximum = -1.0;
    ASSERT_TRUE(flags->GetMemberRange("High", &minimum, &maximum));
    EXPECT_EQ(maximum, 15.0);

    flags->Advise(&observer);
    // A single Advise on the entry also reaches each of its two members.
    EXPECT_EQ(observer.memberAdvised, 2);
    // Four bits hold at most 15. The refused write must not notify anyone either, as the counters
    // below expect exactly one change from the write that follows.
    EXPECT_FALSE(flags->SetMemberFromDouble("High", 16.0)) << "outside four bits";
    ASSERT_TRUE(flags->SetMemberFromDouble("High", 9.0));
    // Only the upper half changes, from 0x21 to 0x91; writing one member must preserve the bits of
    // its neighbour.
    EXPECT_EQ(ParameterTest::Bytes(flags->GetValue()), std::vector<uint8_t>{0x91});
    EXPECT_EQ(observer.valueChanges, 1);
    EXPECT_EQ(observer.memberChanges, 1);
    EXPECT_FALSE(flags->SetMemberFromDouble("Missing", 1.0));
    flags->Unadvise(&observer);
}

// The default in force is the first whose conditional support is absent or holds, asked anew each
// time; the texts and numbers of the default follow it.
TEST(ParameterDictionary, TheDefaultInForceFollowsTheSupportsOfTheDefaults)
{
    const CParameterSimpleDataType usint = ParameterTest::Simple("USINT");
    const CParameterSimpleDataType uint = ParameterTest::Simple("UINT");
    const CParameterSimpleDataType boolean = ParameterTest::Simple("BOOLEAN");
    // Builds a default that applies only while the mode equals the given number. The support is a
    // temporary destroyed at the end of its statement, so the value can't depend on that object
    // afterwards.
    auto whileMode = [&](const char* modeValue, const char* text) {
        std::vector<std::unique_ptr<CParameterCondition>> conditions;
        conditions.push_back(Condition("Mode", "equal", {modeValue}));
        CParameterValue value = Literal(text);
        value.SetConditionalSupport(Support((CStdStr("WhileMode") + modeValue).c_str(), std::move(conditions)).get());
        return value;
    };
    CParameterDictionary dictionary;
    dictionary.AddEntryCopy(Entry("Mode", 0x2000, usint, "0").get());
    auto speed = Entry("Speed", 0x2001, uint, "0");
    speed->AddDefaultValue(whileMode("1", "10"));
    speed->AddDefaultValue(whileMode("2", "20"));
    speed->AddDefaultValue(Literal("30"));
    // This default is never reached: "30" before it has no condition and therefore ends the
    // search. Conditional defaults have to precede the unconditional one for the same reason.
    speed->AddDefaultValue(Literal("40"));
    dictionary.AddEntryCopy(speed.get());
    // Only supported defaults: none is in force outside mode 1, though 0 and 1 are allowed.
    auto brake = Entry("Brake", 0x2002, boolean, "0");
    brake->AddDefaultValue(whileMode("1", "1"));
    dictionary.AddEntryCopy(brake.get());
    ASSERT_TRUE(dictionary.ResolveAllReferences());
    CParameterEntry* mode = dictionary.FindParameterEntry("Mode");
    CParameterEntry* speedEntry = dictionary.FindParameterEntry("Speed");
    CParameterEntry* brakeEntry = dictionary.FindParameterEntry("Brake");

    struct SCase
    {
        double mode;
        const char* speedDefault;
        bool brakeHasDefault;
    };
    // In mode 2 the first default fails and the second holds, giving 20; modes 0 and 3 meet
    // neither condition and fall through to 30. The brake has no unconditional default, so it has
    // one in mode 1 only.
    for (const SCase& c : {SCase{0, "30", false}, SCase{1, "10", true}, SCase{2, "20", false}, SCase{3, "30", false}})
    {
        ASSERT_TRUE(mode->SetValueFromDouble(c.mode));
        const CParameterValue* active = speedEntry->FindActiveDefaultValue();
        ASSERT_NE(active, nullptr) << c.mode;
        EXPECT_EQ(active->GetValueText(), c.speedDefault) << c.mode;
        CStdStr text;
        EXPECT_TRUE(speedEntry->GetDefaultValueText(&text, nullptr, ParameterFormat::kDecimal)) << c.mode;
        EXPECT_EQ(text, c.speedDefault) << c.mode;
        double number = 0.0;
        EXPECT_TRUE(speedEntry->GetDefaultScaledValue(&number, nullptr)) << c.mode;
        EXPECT_EQ(number, std::stod(c.speedDefault)) << c.mode;

        EXPECT_EQ(brakeEntry->FindActiveDefaultValue() != nullptr, c.brakeHasDefault) << c.mode;
        // The marker shows that a failed query leaves the caller's text alone, rather than
        // clearing it or filling in a fallback.
        text = "untouched";
        EXPECT_EQ(brakeEntry->GetDefaultValueText(&text, nullptr, ParameterFormat::kDecimal) != 0, c.brakeHasDefault)
            << c.mode;
        EXPECT_EQ(text, c.brakeHasDefault ? "1" : "untouched") << c.mode;
    }
}
