/*
 * Checks the order in which download rules write CANopen PDO mappings and sync manager
 * assignments: the count at sub-index 0 is set to 0, the entries follow in file order, and the
 * file's count comes last. In most tests the entries go through the fixture's device, whose walk
 * writes unclaimed objects plainly and leaves claimed ones to the rules, while a recorder notes
 * each write the device sees, refused ones included. Other tests call a rule's collect and execute
 * methods directly. Reading the recorded writes also empties the record, so each read covers what
 * was sent since the one before.
 */
#include "core/error/ErrorCodes.h"
#include "exportimport/engine/exceptions/EtherCATSyncManagerException.h"
#include "exportimport/engine/exceptions/PdoParameterException.h"
#include "exportimport/engine/exceptions/SorivEtherCATSyncManagerException.h"
#include "exportimport/engine/exceptions/SorivPdoParameterException.h"
#include "parameters/model/ParameterEntry.h"
#include "tests/exportimport/engine/exceptions/RuleFixture.h"
#include "tests/parameters/model/ParameterTestTypes.h"

using namespace ruletest;

namespace
{
// Empty on purpose: it gives the tests the rule fixture under their own suite name. The claims
// test below needs no device and uses plain TEST, so it has a different suite name, as GoogleTest
// rejects a suite that mixes fixture classes.
class PdoParameterExceptionTest : public RuleTest
{
};

// The cases sit on both sides of each range edge, so a limit that is off by one fails here: 0x15FF
// is refused and 0x1600 claimed, 0x17FF claimed and 0x1800 refused.
TEST(PdoParameterExceptionClaims, EachMemberClaimsItsObjectsWhateverTheSubIndex)
{
    struct SCase
    {
        uint16_t index;
        bool pdo;
        bool syncManager;
    };
    const SCase cases[] = {
        {0x1400, false, false}, {0x15FF, false, false}, {0x1600, true, false},  {0x17FF, true, false},
        {0x1800, false, false}, {0x19FF, false, false}, {0x1A00, true, false},  {0x1BFF, true, false},
        {0x1C00, false, false}, {0x1C11, false, false}, {0x1C12, false, true},  {0x1C13, false, true},
        {0x1C14, false, false},
    };
    CPdoParameterException pdo;
    CEtherCATSyncManagerException syncManager;
    for (const SCase& test : cases)
    {
        // Claiming goes by index alone: the count, an ordinary entry and a high sub-index must
        // give the same answer.
        for (uint8_t subIndex : {0, 1, 0xFE})
        {
            const auto entry = MakeObjectEntry(test.index, subIndex, DataTypeUInt32);
            // The result is compared with 0 first, so that any non-zero answer counts as a claim.
            // The index is streamed in hex to match the table.
            EXPECT_EQ(pdo.CollectObject(entry.get()) != 0, test.pdo) << std::hex << test.index;
            EXPECT_EQ(syncManager.CollectObject(entry.get()) != 0, test.syncManager) << std::hex << test.index;
        }
    }
    // Null is refused, and the counts below prove that it was not collected either.
    EXPECT_FALSE(pdo.CollectObject(nullptr));
    // Four claimed mapping indices times three sub-indices give 12; two sync manager indices times
    // three give 6.
    EXPECT_EQ(pdo.GetCount(), 12u);
    EXPECT_EQ(syncManager.GetCount(), 6u);
    // Entries are grouped by index in the order claimed, so the 12 entries form 4 objects and
    // position 1 is 0x17FF with its 3 sub-indices.
    ASSERT_EQ(pdo.GetMappingObjects().size(), 4u);
    EXPECT_EQ(pdo.GetMappingObjects()[1]->GetIndex(), 0x17FF);
    EXPECT_EQ(pdo.GetMappingObjects()[1]->GetEntries().size(), 3u);
    pdo.Reset();
    EXPECT_EQ(pdo.GetCount(), 0u);
    EXPECT_TRUE(pdo.GetMappingObjects().empty());
}

// Seven entries lead to nine writes, since each of the two mappings is cleared once more than the
// file asks. Progress counts entries, not writes: step k reports k * 1000 / 7 rounded down, so
// 142, 285 and so on up to 1000, and a closing 1000 follows.
TEST_F(PdoParameterExceptionTest, MappingsAreWrittenCountZeroEntriesInFileOrderThenTheCount)
{
    AddRule<CPdoParameterException>();
    const auto count = MakeObjectEntry(0x1600, 0, DataTypeUInt8, {3});
    const auto third = MakeObjectEntry(0x1600, 3, DataTypeUInt32, LittleEndian(0x60410010, 4));
    const auto first = MakeObjectEntry(0x1600, 1, DataTypeUInt32, LittleEndian(0x60400010, 4));
    const auto communication = MakeObjectEntry(0x1800, 1, DataTypeUInt32, LittleEndian(0x181, 4));
    const auto second = MakeObjectEntry(0x1600, 2, DataTypeUInt32, LittleEndian(0x60600008, 4));
    const auto transmitEntry = MakeObjectEntry(0x1A00, 1, DataTypeUInt32, LittleEndian(0x60410010, 4));
    const auto transmitCount = MakeObjectEntry(0x1A00, 0, DataTypeUInt8, {1});
    // The list order is the file order. Entry 3 stands before 1 and 2 to show that the rule does
    // not sort by sub-index, and 0x1800 stands amid the mapping to show that it is written first
    // all the same.
    EXPECT_TRUE(Download({count.get(), third.get(), first.get(), communication.get(), second.get(),
                          transmitEntry.get(), transmitCount.get()}));
    const std::vector<SWrite> expected = {
        // The PDO communication parameter is no mapping: the walk writes it before every rule.
        Write(0x1800, 1, 0x181, 4),
        Write(0x1600, 0, 0, 1),
        Write(0x1600, 3, 0x60410010, 4),
        Write(0x1600, 1, 0x60400010, 4),
        Write(0x1600, 2, 0x60600008, 4),
        Write(0x1600, 0, 3, 1),
        // A count listed after its entries is still written last.
        Write(0x1A00, 0, 0, 1),
        Write(0x1A00, 1, 0x60410010, 4),
        Write(0x1A00, 0, 1, 1),
    };
    EXPECT_EQ(TakeWrites(), expected);
    // One step per entry of the file; clearing a count takes none.
    EXPECT_EQ(m_progress.m_perMille, (std::vector<unsigned>{142, 285, 428, 571, 714, 857, 1000, 1000}));
    EXPECT_TRUE(ErrorObjects().empty());
    // The claims are forgotten after the download.
    EXPECT_EQ(m_device.GetParameterExceptions()[0]->GetCount(), 0u);
    // An empty file would still send writes if a claim from the first download had stayed in the
    // rule.
    EXPECT_TRUE(Download({}));
    EXPECT_TRUE(TakeWrites().empty());
}

// A count of 0 names no entries: alone it is the whole mapping.
TEST_F(PdoParameterExceptionTest, CountOfZeroAloneIsClearedThenSetWithOneProgressStep)
{
    AddRule<CPdoParameterException>();
    const auto count = MakeObjectEntry(0x1A03, 0, DataTypeUInt8, {0});
    EXPECT_TRUE(Download({count.get()}));
    // The two writes look alike but differ in purpose: the first clears the count, the second sets
    // the file's value, which here is 0 too.
    EXPECT_EQ(TakeWrites(), (std::vector<SWrite>{Write(0x1A03, 0, 0, 1), Write(0x1A03, 0, 0, 1)}));
    // One entry gives 1 * 1000 / 1 = 1000 at its only step, then the closing 1000.
    EXPECT_EQ(m_progress.m_perMille, (std::vector<unsigned>{1000, 1000}));
}

// A mapping the file gives no value for at all is left as it is, as any object without a value.
TEST_F(PdoParameterExceptionTest, MappingWithoutValuesInTheFileIsNotTouched)
{
    AddRule<CPdoParameterException>();
    const auto count = MakeObjectEntry(0x1600, 0, DataTypeUInt8, {});
    const auto entry = MakeObjectEntry(0x1600, 1, DataTypeUInt32, {});
    // Success matters here: a count without a value is an error only when entries of the same
    // mapping do have values, as the CountWithoutValue case below shows.
    EXPECT_TRUE(Download({count.get(), entry.get()}));
    EXPECT_TRUE(TakeWrites().empty());
    EXPECT_TRUE(ErrorObjects().empty());
}

// One way for mapping 0x1600 to fail, with the writes, report and device count expected from it.
struct SFailureCase
{
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique in the table.
    const char* name;
    // The device refuses this object; index 0xFFFF: none.
    uint16_t refusedIndex;
    // Not used when refusedIndex is 0xFFFF.
    uint8_t refusedSubIndex;
    // What the file holds of 0x1600: its count 3 (with a value or none, or not at all) and of
    // its entries 3, 1 and 2 the second one or not.
    enum class ECount
    {
        kGiven,
        kWithoutValue,
        kAbsent,
    } count;
    // Not looked at for kAbsent, where the second entry is always in the file.
    bool second;
    // All writes sent to the device in order, the refused one included, as it is recorded too.
    std::vector<SWrite> writes;
    std::vector<std::pair<uint16_t, uint8_t>> errors;
    // The count the device holds for 0x1600 afterwards (7 before).
    std::vector<uint8_t> deviceCount;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// failures then show the case's name rather than its raw bytes.
void PrintTo(const SFailureCase& test, std::ostream* stream)
{
    *stream << test.name;
}

class PdoMappingFailureTest : public RuleTest, public ::testing::WithParamInterface<SFailureCase>
{
};

using ECount = SFailureCase::ECount;
// The other mapping, 0x1601, is written whole in every case.
const std::vector<SWrite> kOtherMapping = {Write(0x1601, 0, 0, 1), Write(0x1601, 1, 9, 4), Write(0x1601, 0, 1, 1)};

// Takes the first list by value, so appending to it leaves the caller's list unchanged and
// kOtherMapping can be reused by several cases.
std::vector<SWrite> Then(std::vector<SWrite> first, const std::vector<SWrite>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Must stay below kOtherMapping: both are initialised at run time in the order they are defined,
// and the cases copy from it.
const SFailureCase kFailureCases[] = {
    {"RefusedCount", 0x1600, 0, ECount::kGiven, true, Then({Write(0x1600, 0, 0, 1)}, kOtherMapping), {{0x1600, 0}},
     {7}},
    // The entries after the refused one and the count are not written: the device keeps 0.
    {"RefusedEntry",
     0x1600,
     1,
     ECount::kGiven,
     true,
     Then({Write(0x1600, 0, 0, 1), Write(0x1600, 3, 3, 4), Write(0x1600, 1, 1, 4)}, kOtherMapping),
     {{0x1600, 1}},
     {0}},
    // A mapping is cleared only when the file holds its count and every entry the count names;
    // otherwise nothing of it is written and the report names it.
    {"NoCountInTheFile", 0xFFFF, 0, ECount::kAbsent, true, kOtherMapping, {{0x1600, 0}}, {7}},
    {"CountWithoutValue", 0xFFFF, 0, ECount::kWithoutValue, true, kOtherMapping, {{0x1600, 0}}, {7}},
    {"EntryMissing", 0xFFFF, 0, ECount::kGiven, false, kOtherMapping, {{0x1600, 0}}, {7}},
};

TEST_P(PdoMappingFailureTest, FailureLeavesItsMappingAndTheOthersAreStillWritten)
{
    AddRule<CPdoParameterException>();
    const SFailureCase& test = GetParam();
    // 7 is neither the cleared value 0 nor the file's 3, so the final check can tell an untouched
    // count from a cleared or a written one.
    m_model.SetObject(0x1600, 0, {7});
    if (test.refusedIndex != 0xFFFF)
    {
        m_model.RefuseWrites(test.refusedIndex, test.refusedSubIndex);
    }
    const auto count = MakeObjectEntry(0x1600, 0, DataTypeUInt8,
                                       test.count == ECount::kGiven ? std::vector<uint8_t>{3} : std::vector<uint8_t>{});
    const auto third = MakeObjectEntry(0x1600, 3, DataTypeUInt32, LittleEndian(3, 4));
    const auto first = MakeObjectEntry(0x1600, 1, DataTypeUInt32, LittleEndian(1, 4));
    const auto second = MakeObjectEntry(0x1600, 2, DataTypeUInt32, LittleEndian(2, 4));
    const auto otherCount = MakeObjectEntry(0x1601, 0, DataTypeUInt8, {1});
    const auto otherEntry = MakeObjectEntry(0x1601, 1, DataTypeUInt32, LittleEndian(9, 4));
    // An absent count is left out of the list, while a count without a value is passed as an entry
    // with no data. The order 3, 1, 2 makes a refusal of entry 1 come after entry 3 was written
    // and before entry 2.
    const int result =
        test.count == ECount::kAbsent
            ? Download({third.get(), first.get(), second.get(), otherCount.get(), otherEntry.get()})
        : test.second ? Download({count.get(), third.get(), first.get(), second.get(), otherCount.get(), otherEntry.get()})
                      : Download({count.get(), third.get(), first.get(), otherCount.get(), otherEntry.get()});
    // One failed mapping fails the whole download, even though 0x1601 is written in full.
    EXPECT_FALSE(result);
    EXPECT_EQ(TakeWrites(), test.writes);
    EXPECT_EQ(ErrorObjects(), test.errors);
    // The device's refusal gives its code; what the file lacks is its content's fault.
    const CParameterExportImportObjectError* error = FirstError();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errorCode,
              test.refusedIndex != 0xFFFF ? CObjectDeviceModel::kRefusedCode : ErrorCode::kBadFileContent);
    ASSERT_NE(m_model.FindObject(0x1600, 0), nullptr);
    EXPECT_EQ(*m_model.FindObject(0x1600, 0), test.deviceCount);
}

INSTANTIATE_TEST_SUITE_P(PdoParameterExceptionTest, PdoMappingFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<SFailureCase>& info) { return info.param.name; });

// It is the clearing write that the device refuses, so the report shows 0x00, the value sent, and
// not the file's count of 1.
TEST_F(PdoParameterExceptionTest, RefusedCountIsReportedWithTheValueZero)
{
    AddRule<CPdoParameterException>();
    m_model.RefuseWrites(0x1A00, 0);
    const auto count = MakeObjectEntry(0x1A00, 0, DataTypeUInt8, {1});
    const auto entry = MakeObjectEntry(0x1A00, 1, DataTypeUInt32, LittleEndian(5, 4));
    EXPECT_FALSE(Download({count.get(), entry.get()}));
    const CParameterExportImportObjectError* error = FirstError();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind, 1);
    EXPECT_EQ(error->value, "0x00");
    EXPECT_EQ(error->errorCode, CObjectDeviceModel::kRefusedCode);
}

TEST_F(PdoParameterExceptionTest, StopBetweenTwoMappingsLeavesTheLaterOneUntouched)
{
    AddRule<CPdoParameterException>();
    // The hook runs after the device has handled the write, so entry 1 still arrives before the
    // flag drops.
    m_model.m_onWrite = [this](uint16_t index, uint8_t subIndex) {
        if (index == 0x1600 && subIndex == 1)
        {
            m_runFlag = 0;
        }
    };
    const auto count = MakeObjectEntry(0x1600, 0, DataTypeUInt8, {2});
    const auto first = MakeObjectEntry(0x1600, 1, DataTypeUInt32, LittleEndian(1, 4));
    const auto second = MakeObjectEntry(0x1600, 2, DataTypeUInt32, LittleEndian(2, 4));
    const auto otherCount = MakeObjectEntry(0x1A00, 0, DataTypeUInt8, {0});
    // The writes made succeeded; the stop alone does not fail the rule.
    EXPECT_TRUE(Download({count.get(), first.get(), second.get(), otherCount.get()}));
    // The stop already takes effect inside 0x1600: entry 2 and the final count are not sent, so
    // the last count sent is the clearing 0. Nothing of 0x1A00 is sent.
    EXPECT_EQ(TakeWrites(), (std::vector<SWrite>{Write(0x1600, 0, 0, 1), Write(0x1600, 1, 1, 4)}));
    // The progress still reaches the end of the rule's entries.
    ASSERT_FALSE(m_progress.m_perMille.empty());
    // Entries skipped by the stop are still counted, so the progress does not hang short of its
    // end.
    EXPECT_EQ(m_progress.m_perMille.back(), 1000u);
}

// Only the sync manager rule is installed, so the 0x1A00 count is unclaimed: it is written once,
// without clearing, and ahead of 0x1C13 although the file lists it last.
TEST_F(PdoParameterExceptionTest, SyncManagerAssignmentsFollowTheSameOrder)
{
    AddRule<CEtherCATSyncManagerException>();
    const auto second = MakeObjectEntry(0x1C13, 2, DataTypeUInt16, LittleEndian(0x1A01, 2));
    const auto count = MakeObjectEntry(0x1C13, 0, DataTypeUInt8, {2});
    const auto first = MakeObjectEntry(0x1C13, 1, DataTypeUInt16, LittleEndian(0x1A00, 2));
    const auto mapping = MakeObjectEntry(0x1A00, 0, DataTypeUInt8, {1});
    EXPECT_TRUE(Download({second.get(), count.get(), first.get(), mapping.get()}));
    EXPECT_EQ(TakeWrites(), (std::vector<SWrite>{Write(0x1A00, 0, 1, 1), Write(0x1C13, 0, 0, 1),
                                                 Write(0x1C13, 2, 0x1A01, 2), Write(0x1C13, 1, 0x1A00, 2),
                                                 Write(0x1C13, 0, 2, 1)}));
}

TEST_F(PdoParameterExceptionTest, PlainCanopenDeviceWritesMappingsPlainlyUntilItsRulesAreMade)
{
    const auto count = MakeObjectEntry(0x1600, 0, DataTypeUInt8, {1});
    const auto entry = MakeObjectEntry(0x1600, 1, DataTypeUInt32, LittleEndian(5, 4));
    EXPECT_TRUE(Download({count.get(), entry.get()}));
    // With no rules the walk keeps the file order, count before entry and no clearing.
    EXPECT_EQ(TakeWrites(), (std::vector<SWrite>{Write(0x1600, 0, 1, 1), Write(0x1600, 1, 5, 4)}));
    // From here the same file on the same device takes the ordered path, which shows that the
    // rules alone make the difference.
    EXPECT_TRUE(m_device.CreateParameterExceptions());
    ASSERT_EQ(m_device.GetParameterExceptions().size(), 1u);
    EXPECT_TRUE(Download({count.get(), entry.get()}));
    EXPECT_EQ(TakeWrites(), (std::vector<SWrite>{Write(0x1600, 0, 0, 1), Write(0x1600, 1, 5, 4),
                                                 Write(0x1600, 0, 1, 1)}));
}

// A parameter of a parameter dictionary with the value of the type.
std::unique_ptr<CParameterEntry> MakeParameter(uint16_t index, uint8_t subIndex, const CParameterDataType& type,
                                               const char* value)
{
    auto entry = std::make_unique<CParameterEntry>();
    SParameterEntryAttributes attributes;
    attributes.index = index;
    attributes.subIndex = subIndex;
    attributes.dataType = &type;
    attributes.access = 0;
    entry->SetAttributes(attributes);
    entry->GetValue().SetValueEntry(value, "", nullptr, nullptr, "1", "0");
    entry->GetValue().SetDataType(&type);
    return entry;
}

TEST_F(PdoParameterExceptionTest, ParameterDictionaryMembersWriteTheSameOrderAndClaimTheirObjects)
{
    // The parameters are given the addresses of these types, so the types are declared first and
    // thus destroyed last.
    const CParameterSimpleDataType byte = ParameterTest::Simple("USINT");
    const CParameterSimpleDataType word = ParameterTest::Simple("UINT");
    const CParameterSimpleDataType doubleWord = ParameterTest::Simple("UDINT");
    CSorivPdoParameterException pdo;
    CSorivEtherCATSyncManagerException syncManager;
    // Both rules are cast to the base class because the braced list needs a single element type.
    // They do not belong to the device here, so the test connects them to the wrapper and the
    // report itself.
    for (CParameterException* rule : {static_cast<CParameterException*>(&pdo),
                                      static_cast<CParameterException*>(&syncManager)})
    {
        rule->SetCommunication(&m_wrapper);
        rule->SetReportHandling(&m_report);
    }
    const auto count = MakeParameter(0x1A00, 0, byte, "2");
    // Values are given as decimal text: 1617166368 is 0x60640020, 1614872592 is 0x60410010 and
    // 6656 is 0x1A00, as the expected writes show.
    const auto second = MakeParameter(0x1A00, 2, doubleWord, "1617166368");
    const auto first = MakeParameter(0x1A00, 1, doubleWord, "1614872592");
    const auto assignmentCount = MakeParameter(0x1C13, 0, byte, "1");
    const auto assignment = MakeParameter(0x1C13, 1, word, "6656");
    const auto other = MakeParameter(0x1800, 1, doubleWord, "385");
    for (CParameterEntry* entry : {count.get(), second.get(), first.get()})
    {
        EXPECT_TRUE(pdo.CollectParameter(entry));
        EXPECT_FALSE(syncManager.CollectParameter(entry));
    }
    for (CParameterEntry* entry : {assignmentCount.get(), assignment.get()})
    {
        EXPECT_FALSE(pdo.CollectParameter(entry));
        EXPECT_TRUE(syncManager.CollectParameter(entry));
    }
    EXPECT_FALSE(pdo.CollectParameter(other.get()));
    EXPECT_FALSE(syncManager.CollectParameter(other.get()));
    // Refusing the assignment entry makes the second rule stop after its clearing write and that
    // entry, so its count is not written.
    m_model.RefuseWrites(0x1C13, 1);
    // Both rules advance the same position: 3 mapping parameters plus 2 assignment parameters give
    // 5, the unwritten count included. Clearing adds nothing.
    uint32_t position = 0;
    EXPECT_TRUE(pdo.Execute(nullptr, position, m_runFlag));
    EXPECT_FALSE(syncManager.Execute(nullptr, position, m_runFlag));
    EXPECT_EQ(position, 5u);
    EXPECT_EQ(TakeWrites(), (std::vector<SWrite>{Write(0x1A00, 0, 0, 1), Write(0x1A00, 2, 0x60640020, 4),
                                                 Write(0x1A00, 1, 0x60410010, 4), Write(0x1A00, 0, 2, 1),
                                                 Write(0x1C13, 0, 0, 1), Write(0x1C13, 1, 0x1A00, 2)}));
    EXPECT_EQ(ErrorObjects(), (std::vector<std::pair<uint16_t, uint8_t>>{{0x1C13, 1}}));
    // The file's parameter keeps its value; only the copy written first was cleared.
    EXPECT_EQ(count->GetValue().GetDataSize(), 1u);
    EXPECT_EQ(count->GetValue().GetData()[0], 2);
}
} // namespace

namespace
{
// Running the rule directly skips the device's download, so no total is set on the job. The rule
// must still make its three writes (clear, entry, count) and leave the progress callback alone.
TEST_F(PdoParameterExceptionTest, RuleRunWithoutAProgressTotalReportsNoProgress)
{
    CPdoParameterException rule;
    rule.SetCommunication(&m_wrapper);
    const auto count = MakeObjectEntry(0x1600, 0, DataTypeUInt8, {1});
    const auto entry = MakeObjectEntry(0x1600, 1, DataTypeUInt32, LittleEndian(5, 4));
    rule.CollectObject(count.get());
    rule.CollectObject(entry.get());
    uint32_t position = 0;
    EXPECT_TRUE(rule.Execute(&m_job, position, m_runFlag));
    EXPECT_EQ(TakeWrites().size(), 3u);
    EXPECT_TRUE(m_progress.m_perMille.empty());
}
} // namespace
