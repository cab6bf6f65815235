// Entries and structured entries stored and loaded, cut archives, and deep copies.
#include "parameters/model/ParameterSpinnerMode.h"
#include "parameters/model/StructuredParameterEntry.h"
#include "tests/parameters/model/ParameterFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ParameterFixture;

namespace
{
// Checks that parameter entries survive a trip through an archive and through CopyFrom with
// nothing lost or shared. RichEntry builds the common subject, with every optional list filled, so
// a field that is skipped or misplaced shows up. StoredTwice then stores it, loads the bytes into
// a fresh entry and stores that again, and the tests look at the reloaded fields and at the raw
// bytes. The same bytes are also cut short or altered to show that a failed load throws and leaves
// an empty entry.
const CParameterSimpleDataType kUdint = ParameterTest::Simple("UDINT");

// An entry with something in every list: restrictions, units with a configuration, allowed
// values with a range, a configuration set and a support, defaults, user levels.
std::unique_ptr<CParameterEntry> RichEntry()
{
    // Entry sets only the index, so the subindex 3 that the tests look for comes from the
    // SetObjectAddress call that follows.
    auto entry = Entry("Rich", 0x2100, kUdint, "42", 4);
    entry->SetObjectAddress(0x2100, 3);
    entry->AddFieldbusRestriction(CParameterFieldbus("EtherCAT", "NotAvailable"));
    // The two restrictions differ in their second text: "NotAvailable" must read back as 1 and the
    // empty one as 0. Their order matters too, since the tests address them by position.
    entry->AddFieldbusRestriction(CParameterFieldbus("CANopen", ""));
    entry->AddUnit(*Unit("Milli", "0.001", {{"Mode", "1"}}));
    CParameterAllowedValues allowed;
    std::vector<std::unique_ptr<CParameterCondition>> conditions;
    conditions.push_back(Condition("Mode", "equal", {"1", "2"}));
    const auto support = Support("WhileMode", std::move(conditions));
    allowed.SetAttributes("RichAllowed", "", support.get(), "");
    auto range = std::make_unique<CParameterRange>();
    range->Minimums().push_back(std::make_unique<CParameterValue>(Typed(kUdint, "1")));
    range->Maximums().push_back(std::make_unique<CParameterValue>(Typed(kUdint, "99")));
    allowed.Ranges().push_back(std::move(range));
    CParameterConfigurationSet set;
    set.Configurations().push_back(Configuration(Condition("Mode", "equal", {"0"}), "Rich", {"1"}, "1"));
    allowed.AddConfigurationSet(set);
    allowed.UserLevelIDRefs() = {"USR_Service"};
    entry->AddAllowedValues(allowed);
    entry->AddDefaultValue(Literal("7"));
    entry->UserLevels() = {"USR_Service", "USR_Internal"};
    return entry;
}

// Equal bytes show that loading loses nothing that storing writes. A field that storing leaves out
// would still pass, which is why callers also check fields one by one. The first archive is
// returned for checks on its layout.
template <class TEntry>
std::vector<uint8_t> StoredTwice(TEntry& entry, TEntry& reloaded)
{
    const std::vector<uint8_t> bytes = ParameterTest::Stored(entry);
    ParameterTest::Load(reloaded, bytes);
    EXPECT_EQ(ParameterTest::Stored(reloaded), bytes) << "a loaded entry stores the same bytes";
    return bytes;
}
}

TEST(ParameterEntryArchive, EntriesKeepTheirFieldsOwnersAndRestrictionOrder)
{
    const auto entry = RichEntry();
    CParameterEntry reloaded;
    const std::vector<uint8_t> bytes = StoredTwice(*entry, reloaded);

    EXPECT_EQ(reloaded.GetUniqueID(), "Rich");
    EXPECT_EQ(reloaded.GetSubIndex(), 3);
    EXPECT_EQ(reloaded.GetObjFlags(), -1);
    EXPECT_EQ(reloaded.GetSpinnerMode(), nullptr) << "an absent spinner mode stays absent";
    ASSERT_EQ(reloaded.GetFieldbusRestrictions().size(), 2u);
    EXPECT_EQ(reloaded.GetFieldbusRestrictions()[0].GetType(), "EtherCAT");
    EXPECT_EQ(reloaded.GetFieldbusRestrictions()[0].IsNotAvailable(), 1);
    EXPECT_EQ(reloaded.GetFieldbusRestrictions()[1].GetType(), "CANopen");
    EXPECT_EQ(reloaded.GetFieldbusRestrictions()[1].IsNotAvailable(), 0);
    ASSERT_EQ(reloaded.Units().size(), 1u);
    // The owner must be the reloaded entry itself; a unit still pointing at the source would
    // dangle once that entry is gone.
    EXPECT_EQ(reloaded.Units()[0]->GetOwner(), &reloaded);
    ASSERT_EQ(reloaded.AllowedValues().size(), 1u);
    EXPECT_EQ(reloaded.AllowedValues()[0]->GetOwner(), &reloaded);
    EXPECT_EQ(ParameterTest::Bytes(reloaded.GetValue()), (std::vector<uint8_t>{42, 0, 0, 0}));

    // The restriction count is pointer-sized (64 bits): it stands before the first record's flag
    // and one-byte text prefix.
    const std::vector<uint8_t> name = {'E', 't', 'h', 'e', 'r', 'C', 'A', 'T'};
    // Searching for the text avoids a fixed offset that would shift whenever an earlier field
    // changes length.
    const auto found = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(found, bytes.end());
    const size_t position = static_cast<size_t>(found - bytes.begin());
    // Going back 13 bytes spans the count (8), the flag (4) and the text prefix (1), so the count
    // occupies position - 13 up to position - 5. The check keeps the iterators from running before
    // the start of the buffer.
    ASSERT_GE(position, 13u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + position - 13, bytes.begin() + position - 5),
              (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0}));

    // The first round trip covered an entry without a spinner mode; this one covers the branch
    // where it is present. The delta of 3 is the third argument of SetMode.
    CParameterSpinnerMode spinner;
    spinner.SetMode("factor", 0.5, 3, 2);
    entry->SetSpinnerMode(&spinner);
    CParameterEntry withSpinner;
    StoredTwice(*entry, withSpinner);
    ASSERT_NE(withSpinner.GetSpinnerMode(), nullptr);
    EXPECT_EQ(withSpinner.GetSpinnerMode()->GetDelta(), 3);
}

TEST(ParameterEntryArchive, CutArchivesThrowAndLeaveTheEntryReset)
{
    const auto entry = RichEntry();
    const std::vector<uint8_t> bytes = ParameterTest::Stored(*entry);
    // Runs over each proper prefix, from the empty archive to one lacking just its last byte. The
    // full length is left out because that load succeeds.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        CParameterEntry reloaded;
        // A fresh entry already has an empty ID, so without this text the check below could not
        // tell a reset entry from an untouched one.
        reloaded.SetUniqueID("Before");
        const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(ParameterTest::Load(reloaded, head), CArchiveException) << cut;
        EXPECT_TRUE(reloaded.GetUniqueID().empty()) << cut;
        // Must hold for late cuts as well, where the units had already been read before the data
        // ran out.
        EXPECT_TRUE(reloaded.Units().empty() && reloaded.AllowedValues().empty()) << cut;
    }
}

TEST(ParameterEntryArchive, StructuredEntriesKeepTheirSubEntries)
{
    CStructuredParameterEntry record;
    record.SetAttributes("Record", 0x3000, ParameterTest::English("Record"), "RECORD");
    for (uint8_t subIndex = 0; subIndex < 2; ++subIndex)
    {
        auto subEntry = RichEntry();
        // RichEntry gives every entry the same address, so each one is moved to 0x3000 with
        // subindex 0 or 1; otherwise FindByIndex could not tell them apart.
        subEntry->SetObjectAddress(0x3000, subIndex);
        record.AddSubEntry(std::move(subEntry));
    }
    CStructuredParameterEntry reloaded;
    StoredTwice(record, reloaded);
    EXPECT_EQ(reloaded.GetObjectType(), CStructuredParameterEntry::kRecord);
    ASSERT_EQ(reloaded.GetEntryCount(), 2);
    const auto* second = static_cast<CParameterEntry*>(reloaded.FindByIndex(0x3000, 1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetObjFlags(), -1);
    EXPECT_EQ(second->GetFieldbusRestrictions().size(), 2u);

    // A sub-entry record of another class cannot be read past.
    std::vector<uint8_t> bytes = ParameterTest::Stored(record);
    const std::vector<uint8_t> name = {'C', 'P', 'a', 'r', 'a', 'm', 'e', 't', 'e', 'r', 'E', 'n', 't', 'r', 'y'};
    // The search cannot stop inside "CStructuredParameterEntry", where a "d" precedes
    // "ParameterEntry". Replacing one letter keeps the length, so the class name is the only thing
    // wrong with the archive.
    const auto found = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(found, bytes.end());
    *found = 'X';
    CStructuredParameterEntry refused;
    EXPECT_THROW(ParameterTest::Load(refused, bytes), CArchiveException);
    // The sub-entry that failed to load must not be left behind half read.
    EXPECT_EQ(refused.GetEntryCount(), 0);
}

TEST(ParameterEntryArchive, CopiesAreDeepAndCarryNoObserversOrDependents)
{
    // Declared before the source, so the observer outlives the entry that it is advised on.
    CCountingObserver observer;
    const auto source = RichEntry();
    source->Advise(&observer);
    CParameterConditionalSupport watcher;
    watcher.Watch(*source);

    CParameterEntry copy;
    copy.CopyFrom(*source);
    EXPECT_TRUE(copy.GetDependents().empty());
    EXPECT_EQ(copy.Units()[0]->GetOwner(), &copy);
    EXPECT_EQ(copy.AllowedValues()[0]->GetOwner(), &copy);
    // Changes the copy and then reads the source: if the two shared a configuration or a range
    // list, the source would show the change.
    copy.Units()[0]->GetConfiguration()->SetActive(1);
    copy.AllowedValues()[0]->Ranges().clear();
    EXPECT_EQ(source->Units()[0]->GetConfiguration()->IsActive(), 0);
    EXPECT_EQ(source->AllowedValues()[0]->Ranges().size(), 1u);
    // Differs from the stored 42, so the write is a real change and a copied observer would have
    // counted it.
    const uint8_t bytes[4] = {1, 0, 0, 0};
    ASSERT_TRUE(copy.SetValueData(bytes, 4));
    EXPECT_EQ(observer.valueChanges, 0) << "the copy has no observers";
    EXPECT_EQ(ParameterTest::Bytes(source->GetValue()), (std::vector<uint8_t>{42, 0, 0, 0}));

    // Copying onto itself must not clear the entry before reading from it.
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.GetUniqueID(), "Rich");

    // A changed value tells the observer; the same bytes again update dependents only.
    const uint8_t same[4] = {42, 0, 0, 0};
    // The call succeeds although nothing changes, so its result means accepted, not changed.
    ASSERT_TRUE(source->SetValueData(same, 4));
    EXPECT_EQ(observer.valueChanges, 0);
    source->Unadvise(&observer);
}
