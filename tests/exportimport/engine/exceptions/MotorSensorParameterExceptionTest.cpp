/*
 * Checks the rules that collect motor and sensor settings from a parameter file and write them to
 * a drive in an order of their own. A test offers entries to a rule, runs it against the bench's
 * device model, and compares the recorded writes with the expected list, along with the errors and
 * progress positions where they matter. Five of the rules work in four phases: provisional axis
 * words in 0x3000, setup objects, the file's axis words, then the rest. A rule needs Attach()
 * before it can write, and TakeWrites() empties the record, so consecutive runs can be checked
 * separately.
 */
#include "core/error/ErrorCodes.h"
#include "exportimport/engine/exceptions/BlockCommutationParameterException.h"
#include "exportimport/engine/exceptions/BrelMotorSensorParameterException.h"
#include "exportimport/engine/exceptions/Kora2RegAndSensorConfigurationException.h"
#include "exportimport/engine/exceptions/Kora4MotorSensorParameterException.h"
#include "exportimport/engine/exceptions/SorivMotorSensorParameterException.h"
#include "exportimport/engine/exceptions/TorvMotorSensorParameterException.h"
#include "exportimport/engine/exceptions/VintoMotorSensorParameterException.h"
#include "tests/core/platform/RecordingMessageService.h"
#include "tests/exportimport/engine/exceptions/DownloadRuleBench.h"
#include "tests/parameters/model/ParameterFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

using namespace rulebench;

namespace
{
// An object's address only. It has no comparison operator, so code that looks for a particular
// object compares both fields.
struct SObject
{
    uint16_t index;
    uint8_t subIndex;
};

// The file value of an object in these tests is its address, so that each write shows which it is.
uint32_t FileValue(SObject object)
{
    // The sub-index fills the low byte, so two different addresses cannot give the same value:
    // 0x6410 sub 3 becomes 0x641003. Axis word 2 becomes 0x300002, which differs from the
    // placeholders 1, 5 and 0x00050011, so a placeholder write can't pass for a file write.
    return uint32_t{object.index} << 8 | object.subIndex;
}

std::vector<SWrite> FileWrites(std::initializer_list<SObject> objects)
{
    // Relies on the defaults of SWrite for the two remaining arguments, a size of 4 bytes and an
    // accepted write. Tests that need another size or a refusal set these themselves.
    std::vector<SWrite> writes;
    for (SObject object : objects)
    {
        writes.emplace_back(object.index, object.subIndex, FileValue(object));
    }
    return writes;
}

std::vector<SWrite> Joined(std::initializer_list<std::vector<SWrite>> parts)
{
    // Keeps the phases in the order given and drops no duplicates, because an axis word
    // legitimately appears once as a placeholder and once with the file's value.
    std::vector<SWrite> joined;
    for (const auto& part : parts)
    {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

// Positions start + 1 to start + steps, then the final one.
std::vector<unsigned> Steps(unsigned start, unsigned steps, unsigned final)
{
    std::vector<unsigned> positions;
    for (unsigned step = 1; step <= steps; ++step)
    {
        positions.push_back(start + step);
    }
    // The final position is independent of the steps and may lie below the last one: Steps(100,
    // 20, 117) gives 101 to 120 and then 117.
    positions.push_back(final);
    return positions;
}

constexpr SObject kAxis1{0x3000, 1}, kAxis2{0x3000, 2}, kAxis3{0x3000, 3};

// Every object that one of the four-phase members claims, and some that none does, in the order
// the file offers them.
constexpr SObject kOffered[] = {
    {0x609A, 0}, {0x60B1, 0}, {0x6099, 2}, {0x6099, 1}, {0x6085, 0}, {0x6084, 0}, {0x6083, 0}, {0x6081, 0},
    {0x6080, 0}, {0x607F, 0}, {0x60C5, 0}, {0x6402, 0}, {0x3241, 5}, {0x3241, 1}, {0x3241, 3}, {0x3241, 2},
    {0x3241, 4}, {0x30E0, 1}, {0x3020, 1}, {0x3010, 1}, {0x3001, 3}, kAxis3,       kAxis2,       kAxis1,
    {0x3000, 0}, {0x3000, 4}, {0x3001, 1}, {0x6086, 0}, {0x3241, 6}, {0x6099, 0},
};

// Inherits the bench so that a test body can use Attach(), RunRule() and m_model directly. Tests
// with case tables that must not see the device state or errors of an earlier case create a
// CDownloadRuleBench of their own inside the loop.
class MotorSensorParameterExceptionTest : public ::testing::Test, protected CDownloadRuleBench
{
protected:
    // Not zero, so that a rule which set the position instead of adding to the caller's value
    // would fail.
    static constexpr uint32_t kStart = 100;

    // Offers every object of kOffered with its file value; 0x3000 sub 2 gets the default text.
    void OfferAll(CParameterException& rule, const char* defaultText = "0x5")
    {
        for (SObject object : kOffered)
        {
            CObjectEntry* entry =
                Entry(object.index, object.subIndex, DataTypeUInt32, LittleEndian(FileValue(object), 4));
            if (object.index == kAxis2.index && object.subIndex == kAxis2.subIndex)
            {
                // Set before the entry is offered. Of the four rules run with this text, Brel is
                // the one whose second placeholder follows it: "0x5" leads to a write of 5, which
                // also shows that hexadecimal text converts.
                entry->m_defaultValue = defaultText;
            }
            // The result is ignored on purpose, since some offered objects belong to no rule. The
            // test for the four-phase order checks the number claimed through GetCount() instead.
            rule.CollectObject(entry);
        }
    }
};

// Offers the same objects to four rules and expects each to pick out its own and write them in its
// own order. As kOffered lists them in a different order, a rule that simply wrote in order of
// collection would fail.
TEST_F(MotorSensorParameterExceptionTest, FourPhaseMembersWriteTheirObjectsInTheirOrder)
{
    // The last phase that Torv and Vinto share. Kora4 has 0x30E0 sub 1 in addition, and Brel
    // leaves out 0x6081, both 0x6099 entries, 0x60B1 and 0x609A.
    const auto kTorvLast = FileWrites({{0x6080, 0}, {0x607F, 0}, {0x6081, 0}, {0x6099, 1}, {0x6099, 2}, {0x60B1, 0},
                                       {0x60C5, 0}, {0x6083, 0}, {0x6084, 0}, {0x6085, 0}, {0x609A, 0}});
    const auto kFileWords = FileWrites({kAxis1, kAxis2, kAxis3});
    struct SCase
    {
        const char* name;
        std::function<std::unique_ptr<CParameterException>()> make;
        std::vector<SWrite> writes;
        uint32_t claims;
        // Steps taken before the final position (Vinto runs past it).
        unsigned steps;
    };
    // Claims count objects, not writes. Torv writes 3 + 3 + 3 + 11 = 20 times, but the axis words
    // occur twice, which leaves 17 claims and 17 steps, so its placeholders take no step. Vinto
    // has no placeholder values: it writes the file's axis words in both phases and steps each
    // time, hence 20 steps for 17 claims. Kora4 writes 19 different objects yet claims 24, so five
    // of its claims advance the position without a write.
    const SCase cases[] = {
        {"Kora4", [] { return std::make_unique<CKora4MotorSensorParameterException>(); },
         Joined({{{0x3000, 1, 0}, {0x3000, 2, 1}, {0x3000, 3, 0}},
                 FileWrites({{0x3001, 3}, {0x3010, 1}, {0x3020, 1}, {0x6402, 0}}),
                 kFileWords,
                 FileWrites({{0x6080, 0}, {0x607F, 0}, {0x6081, 0}, {0x6099, 1}, {0x6099, 2}, {0x30E0, 1},
                             {0x60B1, 0}, {0x60C5, 0}, {0x6083, 0}, {0x6084, 0}, {0x6085, 0}, {0x609A, 0}})}),
         24, 24},
        {"Torv", [] { return std::make_unique<CTorvMotorSensorParameterException>(); },
         Joined({{{0x3000, 1, 0xF0000000}, {0x3000, 2, 0x00050011}, {0x3000, 3, 0x50}},
                 FileWrites({{0x3001, 3}, {0x3010, 1}, {0x6402, 0}}), kFileWords, kTorvLast}),
         17, 17},
        {"Vinto", [] { return std::make_unique<CVintoMotorSensorParameterException>(); },
         Joined({kFileWords, FileWrites({{0x3001, 3}, {0x3010, 1}, {0x6402, 0}}), kFileWords, kTorvLast}), 17, 20},
        {"Brel", [] { return std::make_unique<CBrelMotorSensorParameterException>(); },
         Joined({{{0x3000, 1, 0}, {0x3000, 2, 5}, {0x3000, 3, 0}},
                 FileWrites({{0x3001, 3}, {0x3010, 1}, {0x3020, 1}, {0x6402, 0}}), kFileWords,
                 FileWrites({{0x6080, 0}, {0x607F, 0}, {0x60C5, 0}, {0x6083, 0}, {0x6084, 0}, {0x6085, 0}})}),
         13, 13},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        const auto rule = test.make();
        Attach(*rule);
        OfferAll(*rule);
        EXPECT_EQ(rule->GetCount(), test.claims);
        uint32_t position = kStart;
        // The cases share the fixture's bench, so the reports of the previous rule have to go
        // before Positions() is compared.
        m_progress.m_perMille.clear();
        EXPECT_TRUE(RunRule(*rule, position));
        // Holds for Vinto too: it reports up to 120 on the way, but the caller gets 117 back, so
        // the next rule starts from the number of claims.
        EXPECT_EQ(position, kStart + test.claims);
        EXPECT_EQ(TakeWrites(), test.writes);
        EXPECT_EQ(Positions(), Steps(kStart, test.steps, kStart + test.claims));
        EXPECT_TRUE(ObjectErrors().empty());
        // The drive ends with the file's words.
        for (SObject word : {kAxis1, kAxis2, kAxis3})
        {
            EXPECT_EQ(*m_model.FindObject(word.index, word.subIndex), LittleEndian(FileValue(word), 4));
        }
    }
}

// A placeholder equal to the file's own word is skipped, with one exception: Kora4 and Torv write
// the third word's placeholder regardless. Brel skips all three when they match.
TEST_F(MotorSensorParameterExceptionTest, PlaceholdersTheFileAlreadyHoldsAreNotWrittenTwice)
{
    struct SCase
    {
        const char* name;
        std::function<std::unique_ptr<CParameterException>()> make;
        uint32_t words[3];
        const char* defaultText;
        std::vector<SWrite> writes;
        bool result;
        bool messageShown;
    };
    // With the words 0, 1, 0, Kora4 skips its placeholders 0 and 1, still writes 0 to the third
    // word, and then writes the three file words, four writes in total. Brel's second placeholder
    // is the converted default, so "5" matches the file's 5 and is skipped, while "five" yields no
    // placeholder at all, only a message and a failed result.
    const SCase cases[] = {
        {"Kora4", [] { return std::make_unique<CKora4MotorSensorParameterException>(); }, {0, 1, 0}, "5",
         {{0x3000, 3, 0}, {0x3000, 1, 0}, {0x3000, 2, 1}, {0x3000, 3, 0}}, true, false},
        {"Torv", [] { return std::make_unique<CTorvMotorSensorParameterException>(); }, {0xF0000000, 0x00050011, 0x50},
         "5", {{0x3000, 3, 0x50}, {0x3000, 1, 0xF0000000}, {0x3000, 2, 0x00050011}, {0x3000, 3, 0x50}}, true, false},
        {"Brel", [] { return std::make_unique<CBrelMotorSensorParameterException>(); }, {0, 5, 0}, "5",
         {{0x3000, 1, 0}, {0x3000, 2, 5}, {0x3000, 3, 0}}, true, false},
        // A default that is no number fails the rule; the file's words still go in.
        {"Brel without a default", [] { return std::make_unique<CBrelMotorSensorParameterException>(); }, {0, 6, 0},
         "five", {{0x3000, 1, 0}, {0x3000, 2, 6}, {0x3000, 3, 0}}, false, true},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        CDownloadRuleBench bench;
        // Has to be alive while the rule runs. Nothing else in the test connects it to the rule,
        // and the last case expects its message here.
        CRecordingMessageService messages;
        const auto rule = test.make();
        bench.Attach(*rule);
        for (uint8_t word = 0; word < 3; ++word)
        {
            EXPECT_TRUE(bench.OfferWord(*rule, 0x3000, word + 1, test.words[word]));
        }
        // Entries are stored in the order offered, so index 1 is the second axis word. Its default
        // is set only after collection, which works because the rule reads the text when it runs.
        bench.m_entries[1]->m_defaultValue = test.defaultText;
        uint32_t position = 0;
        EXPECT_EQ(bench.RunRule(*rule, position), test.result ? 1 : 0);
        EXPECT_EQ(bench.TakeWrites(), test.writes);
        EXPECT_TRUE(bench.ObjectErrors().empty());
        EXPECT_EQ(!messages.GetShown().empty(), test.messageShown);
    }
}

// Follows the second axis word through the fallback. Kora4 first tries the placeholder 1. If the
// drive refuses it, the bytes read from 0x2011 and 0x2EC9 sub 0x0A decide whether the entry's
// default goes in as a substitute. The file's word is written last in each case, even when the
// substitute was refused.
TEST_F(MotorSensorParameterExceptionTest, Kora4FallsBackWhenTheDriveRefusesTheSecondWordPlaceholder)
{
    struct SCase
    {
        const char* name;
        uint32_t fileValue;
        std::vector<uint32_t> refused;
        // Left empty, the object is not put into the model, so reading it fails. That is a
        // different case from a byte of 0.
        std::optional<uint8_t> byte2011;
        std::optional<uint8_t> byte2EC9;
        const char* defaultText;
        // The writes of 0x3000 sub 2 (value, accepted) and the objects read.
        std::vector<std::pair<uint32_t, bool>> writes;
        std::vector<std::pair<uint16_t, uint8_t>> reads;
        bool result;
        bool reported;
        bool messageShown;
    };
    const std::pair<uint16_t, uint8_t> k2011{0x2011, 0}, k2EC9{0x2EC9, 0x0A};
    // With a file word of 7 and 1 refused, a 0 in 0x2011 ends the matter after one read. With 3
    // there, 0x2EC9 is read as well: 1 means no substitute, 0 means the default is tried, so
    // "0x10" gives the writes 1 (refused), 16, 7. A default equal to the file's word is not
    // written separately. The refused placeholder alone is neither reported nor a failure; a
    // refused default is both.
    const SCase cases[] = {
        {"the file's word is the placeholder", 1, {}, {}, {}, "5", {{1, true}}, {}, true, false, false},
        {"the drive takes the placeholder", 7, {}, {}, {}, "5", {{1, true}, {7, true}}, {}, true, false, false},
        {"the drive has no use for the word", 7, {1}, 0, {}, "5", {{1, false}, {7, true}}, {k2011}, true, false, false},
        {"the drive takes the word as it is", 7, {1}, 3, 1, "5", {{1, false}, {7, true}}, {k2011, k2EC9}, true, false,
         false},
        {"the default goes in", 7, {1}, 3, 0, "0x10", {{1, false}, {0x10, true}, {7, true}}, {k2011, k2EC9}, true,
         false, false},
        {"the default is the file's word", 7, {1}, 3, 0, "0x7", {{1, false}, {7, true}}, {k2011, k2EC9}, true, false,
         false},
        {"the drive refuses the default too", 7, {1, 9}, 3, 0, "9", {{1, false}, {9, false}, {7, true}},
         {k2011, k2EC9}, false, true, false},
        {"nothing can be read, 0x2011 is asked again", 7, {1}, {}, {}, "12", {{1, false}, {12, true}, {7, true}},
         {k2011, k2EC9, k2011}, true, false, false},
        {"a default that does not convert counts as 0", 7, {1}, 3, 0, "1x2", {{1, false}, {0, true}, {7, true}},
         {k2011, k2EC9}, true, false, true},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        CDownloadRuleBench bench;
        CRecordingMessageService messages;
        for (uint32_t value : test.refused)
        {
            // Refuses single values rather than the whole object, so the file's word can still be
            // accepted after the placeholder was turned down.
            bench.m_model.RefuseValue(0x3000, 2, LittleEndian(value, 4));
        }
        if (test.byte2011)
        {
            bench.m_model.SetObject(0x2011, 0, {*test.byte2011});
        }
        if (test.byte2EC9)
        {
            bench.m_model.SetObject(0x2EC9, 0x0A, {*test.byte2EC9});
        }
        CKora4MotorSensorParameterException rule;
        bench.Attach(rule);
        // Only the second word is offered. The expected writes contain nothing for the first and
        // third, so a placeholder is written only for a word the file supplies, and the absence of
        // those two is no error.
        bench.Entry(0x3000, 2, DataTypeUInt32, LittleEndian(test.fileValue, 4))->m_defaultValue = test.defaultText;
        ASSERT_TRUE(rule.CollectObject(bench.m_entries.back().get()));
        uint32_t position = 0;
        EXPECT_EQ(bench.RunRule(rule, position), test.result ? 1 : 0);
        std::vector<SWrite> expected;
        for (const auto& [value, ok] : test.writes)
        {
            // The size and the outcome are given explicitly because refused attempts are recorded
            // too and have to match as such.
            expected.emplace_back(0x3000, 2, value, 4, ok);
        }
        EXPECT_EQ(bench.TakeWrites(), expected);
        EXPECT_EQ(bench.m_reads, test.reads);
        const auto errors = bench.ObjectErrors();
        EXPECT_EQ(errors.size(), test.reported ? 1u : 0u);
        if (!errors.empty())
        {
            // The reported code is the drive's own refusal, not ErrorCode::kBadParameter, which
            // the rules use for words that are missing or have the wrong size.
            EXPECT_EQ(errors[0], std::make_tuple(uint16_t{0x3000}, uint8_t{2}, CObjectDeviceModel::kRefusedCode));
        }
        EXPECT_EQ(!messages.GetShown().empty(), test.messageShown);
    }
}

// The first and third axis words without the second: they are written, and the missing second
// word is reported. A file with none of the three leaves the axis configuration alone and writes
// the rest.
TEST_F(MotorSensorParameterExceptionTest, Kora4ReportsAMissingSecondWordAndLeavesAnAxisWithoutWordsAlone)
{
    {
        CDownloadRuleBench bench;
        CKora4MotorSensorParameterException rule;
        bench.Attach(rule);
        EXPECT_TRUE(bench.OfferWord(rule, 0x3000, 1, 0));
        EXPECT_TRUE(bench.OfferWord(rule, 0x3000, 3, 0));
        uint32_t position = 0;
        EXPECT_FALSE(bench.RunRule(rule, position));
        // A first word of 0 takes no placeholder; the third always does.
        EXPECT_EQ(bench.TakeWrites(), (std::vector<SWrite>{{0x3000, 3, 0}, {0x3000, 1, 0}, {0x3000, 3, 0}}));
        EXPECT_EQ(bench.ObjectErrors(),
                  (std::vector<std::tuple<uint16_t, uint8_t, uint32_t>>{{0x3000, 2, ErrorCode::kBadParameter}}));
    }
    // Runs on the fixture's own bench, which the block above did not touch, so its writes and
    // errors start out empty.
    CKora4MotorSensorParameterException rule;
    Attach(rule);
    for (SObject object : {SObject{0x6081, 0}, SObject{0x3001, 3}, SObject{0x6083, 0}})
    {
        EXPECT_TRUE(rule.CollectObject(
            Entry(object.index, object.subIndex, DataTypeUInt32, LittleEndian(FileValue(object), 4))));
    }
    uint32_t position = 0;
    EXPECT_TRUE(RunRule(rule, position));
    EXPECT_EQ(TakeWrites(), FileWrites({{0x3001, 3}, {0x6081, 0}, {0x6083, 0}}));
    EXPECT_TRUE(ObjectErrors().empty());
}

// The first word is claimed at collection in spite of its wrong size and rejected only when the
// rule runs. The other two words still go through both of their phases, and the rule as a whole
// fails.
TEST_F(MotorSensorParameterExceptionTest, AnAxisWordOfAnotherSizeIsReportedAndNeverWritten)
{
    struct SCase
    {
        const char* name;
        std::function<std::unique_ptr<CParameterException>()> make;
        std::vector<SWrite> writes;
    };
    // The first word is missing from both axis phases, placeholder included. For Torv that leaves
    // 0x00050011 and 0x50, then the file's 0x22 and 0x33. Vinto tries the file's words twice but
    // must still report the bad one a single time.
    const SCase cases[] = {
        {"Kora4", [] { return std::make_unique<CKora4MotorSensorParameterException>(); },
         {{0x3000, 2, 1}, {0x3000, 3, 0}, {0x3000, 2, 0x22}, {0x3000, 3, 0x33}}},
        {"Torv", [] { return std::make_unique<CTorvMotorSensorParameterException>(); },
         {{0x3000, 2, 0x00050011}, {0x3000, 3, 0x50}, {0x3000, 2, 0x22}, {0x3000, 3, 0x33}}},
        {"Vinto", [] { return std::make_unique<CVintoMotorSensorParameterException>(); },
         {{0x3000, 2, 0x22}, {0x3000, 3, 0x33}, {0x3000, 2, 0x22}, {0x3000, 3, 0x33}}},
        {"Brel", [] { return std::make_unique<CBrelMotorSensorParameterException>(); },
         {{0x3000, 2, 5}, {0x3000, 3, 0}, {0x3000, 2, 0x22}, {0x3000, 3, 0x33}}},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        CDownloadRuleBench bench;
        // A known value in the drive beforehand, so the check at the end can show that no part of
        // the short word reached it.
        bench.m_model.SetObject(0x3000, 1, LittleEndian(0xABCD0123, 4));
        const auto rule = test.make();
        bench.Attach(*rule);
        // The entry declares a 4-byte type but carries 2 bytes of data. What counts is the length
        // of the data, not the declared type.
        EXPECT_TRUE(bench.Offer(*rule, 0x3000, 1, DataTypeUInt32, LittleEndian(0x11, 2)));
        EXPECT_TRUE(bench.OfferWord(*rule, 0x3000, 2, 0x22));
        bench.m_entries.back()->m_defaultValue = "5";
        EXPECT_TRUE(bench.OfferWord(*rule, 0x3000, 3, 0x33));
        uint32_t position = 0;
        EXPECT_FALSE(bench.RunRule(*rule, position));
        EXPECT_EQ(position, 3u);
        EXPECT_EQ(bench.TakeWrites(), test.writes);
        EXPECT_EQ(bench.ObjectErrors(), (std::vector<std::tuple<uint16_t, uint8_t, uint32_t>>{
                                            {0x3000, 1, ErrorCode::kBadParameter}}));
        EXPECT_EQ(*bench.m_model.FindObject(0x3000, 1), LittleEndian(0xABCD0123, 4));
        EXPECT_EQ(bench.Positions().back(), 3u);
    }
}

// Soriv takes parameters instead of objects, so here the wrong size comes from the parameter's
// type: a UINT has 2 bytes where an axis word needs 4. The second word is not offered at all, and
// unlike Kora4, Soriv does not report that; the one error concerns the first word.
TEST_F(MotorSensorParameterExceptionTest, SorivRefusesAnAxisWordOfAnotherSize)
{
    const CParameterSimpleDataType uint = ParameterTest::Simple("UINT");
    const CParameterSimpleDataType udint = ParameterTest::Simple("UDINT");
    const auto shortWord = ParameterFixture::Entry("Axis1", 0x3000, uint, "17");
    shortWord->SetObjectAddress(0x3000, 1);
    const auto thirdWord = ParameterFixture::Entry("Axis3", 0x3000, udint, "51");
    thirdWord->SetObjectAddress(0x3000, 3);
    CSorivMotorSensorParameterException rule;
    Attach(rule);
    EXPECT_TRUE(rule.CollectParameter(shortWord.get()));
    EXPECT_TRUE(rule.CollectParameter(thirdWord.get()));
    uint32_t position = 0;
    EXPECT_FALSE(RunRule(rule, position));
    // The third word gets its placeholder 0 and then the file's 51. The short first word gets
    // neither a placeholder nor its 17.
    EXPECT_EQ(TakeWrites(), (std::vector<SWrite>{{0x3000, 3, 0}, {0x3000, 3, 51}}));
    EXPECT_EQ(ObjectErrors(),
              (std::vector<std::tuple<uint16_t, uint8_t, uint32_t>>{{0x3000, 1, ErrorCode::kBadParameter}}));
}

// The two ways of writing nothing have different results. Without a wrapper the rule fails, yet it
// still moves the position on by its 24 claims. With the run flag at 0 it counts as successful,
// and the drive is not even read.
TEST_F(MotorSensorParameterExceptionTest, WithoutWrapperOrOnceStoppedNothingIsWrittenAndProgressEndsAtTheClaims)
{
    CKora4MotorSensorParameterException rule;
    OfferAll(rule);
    uint32_t position = 0;
    EXPECT_FALSE(RunRule(rule, position));
    EXPECT_EQ(position, 24u);
    EXPECT_TRUE(TakeWrites().empty());

    Attach(rule);
    m_runFlag = 0;
    position = 0;
    EXPECT_TRUE(RunRule(rule, position));
    EXPECT_TRUE(TakeWrites().empty());
    EXPECT_TRUE(m_reads.empty());
    EXPECT_EQ(Positions().back(), 24u);
}

TEST_F(MotorSensorParameterExceptionTest, SorivWritesItsParametersInTheFourPhases)
{
    const CParameterSimpleDataType udint = ParameterTest::Simple("UDINT");
    // Owns the entries, since the rule is handed plain pointers and needs them until it has run.
    // Growth of the vector moves the owning pointers, not the entries, so earlier pointers stay
    // valid.
    std::vector<std::unique_ptr<CParameterEntry>> parameters;
    CSorivMotorSensorParameterException rule;
    Attach(rule);
    const auto offer = [&](SObject object, uint32_t value) {
        parameters.push_back(ParameterFixture::Entry("P", object.index, udint, std::to_string(value).c_str()));
        parameters.back()->SetObjectAddress(object.index, object.subIndex);
        return rule.CollectParameter(parameters.back().get()) != 0;
    };
    // A first word of 0 and a second of 1 need no placeholder.
    EXPECT_TRUE(offer(kAxis1, 0));
    EXPECT_TRUE(offer(kAxis2, 1));
    EXPECT_TRUE(offer(kAxis3, 5));
    // Offered in the reverse of the expected order, apart from the axis words, so the sequence of
    // writes has to come from the rule.
    const SObject claimed[] = {{0x6085, 0}, {0x6084, 0}, {0x6083, 0}, {0x60C5, 0}, {0x6099, 2}, {0x6099, 1},
                               {0x6081, 0}, {0x607F, 0}, {0x6080, 0}, {0x6402, 0}, {0x3020, 1}, {0x3010, 1},
                               {0x3001, 3}};
    for (SObject object : claimed)
    {
        EXPECT_TRUE(offer(object, FileValue(object)));
    }
    for (SObject object : {SObject{0x609A, 0}, SObject{0x60B1, 0}, SObject{0x30E0, 1}, SObject{0x3241, 1}})
    {
        EXPECT_FALSE(offer(object, 1));
    }
    // The same address that was claimed as a parameter is turned down as an object, because Soriv
    // collects parameters only.
    EXPECT_FALSE(OfferWord(rule, 0x6080, 0, 1));
    m_model.RefuseWrites(0x6083, 0);
    uint32_t position = kStart;
    EXPECT_FALSE(RunRule(rule, position));
    std::vector<SWrite> expected =
        Joined({{{0x3000, 3, 0}},
                FileWrites({{0x3001, 3}, {0x3010, 1}, {0x3020, 1}, {0x6402, 0}}),
                {{0x3000, 1, 0}, {0x3000, 2, 1}, {0x3000, 3, 5}},
                FileWrites({{0x6080, 0}, {0x607F, 0}, {0x6081, 0}, {0x6099, 1}, {0x6099, 2}, {0x60C5, 0}, {0x6083, 0},
                            {0x6084, 0}, {0x6085, 0}})});
    // Entry 14 is 0x6083: one placeholder, four setup objects and three axis words take 0 to 7,
    // and 0x6083 is the seventh of the last phase. The writes of 0x6084 and 0x6085 stay in the
    // list because a refusal fails the rule without ending it.
    expected[14].ok = false;
    EXPECT_EQ(TakeWrites(), expected);
    EXPECT_EQ(ObjectErrors(),
              (std::vector<std::tuple<uint16_t, uint8_t, uint32_t>>{{0x6083, 0, CObjectDeviceModel::kRefusedCode}}));
    EXPECT_EQ(Positions(), Steps(kStart, 16, kStart + 16));
}

// Kora2 has a single pass with no placeholders: 22 objects, 22 writes, 22 steps. The entries are
// offered backwards to show that the order is the rule's own, and a refused write in the middle
// does not stop the ones after it.
TEST_F(MotorSensorParameterExceptionTest, Kora2WritesItsObjectsInItsOrderCountingAsItGoes)
{
    const SObject order[] = {{0x2220, 0}, {0x6410, 3}, {0x6402, 0}, {0x2210, 2}, {0x2230, 1}, {0x2230, 2},
                             {0x6089, 0}, {0x608A, 0}, {0x608B, 0}, {0x608C, 0}, {0x608D, 0}, {0x608E, 0},
                             {0x6410, 4}, {0x2230, 3}, {0x607F, 0}, {0x60C5, 0}, {0x6081, 0}, {0x6083, 0},
                             {0x6084, 0}, {0x6099, 1}, {0x6099, 2}, {0x609A, 0}};
    CKora2RegAndSensorConfigurationException rule;
    Attach(rule);
    std::vector<SWrite> expected;
    for (auto object = std::rbegin(order); object != std::rend(order); ++object)
    {
        EXPECT_TRUE(OfferWord(rule, object->index, object->subIndex, FileValue(*object)));
    }
    for (SObject object : order)
    {
        expected.emplace_back(object.index, object.subIndex, FileValue(object));
    }
    for (SObject object : {SObject{0x2210, 1}, SObject{0x6410, 0}, SObject{0x6080, 0}})
    {
        EXPECT_FALSE(OfferWord(rule, object.index, object.subIndex, 0));
    }
    m_model.RefuseWrites(0x2230, 2);
    // Entry 5 is 0x2230 sub 2, the object refused just above.
    expected[5].ok = false;
    uint32_t position = kStart;
    EXPECT_FALSE(RunRule(rule, position));
    EXPECT_EQ(TakeWrites(), expected);
    EXPECT_EQ(ObjectErrors(),
              (std::vector<std::tuple<uint16_t, uint8_t, uint32_t>>{{0x2230, 2, CObjectDeviceModel::kRefusedCode}}));
    // One step per object and no final report of its own.
    std::vector<unsigned> steps = Steps(kStart, 22, 0);
    // Steps() appends a final position in any case, so the 0 passed to it is only a filler that
    // has to be removed here.
    steps.pop_back();
    EXPECT_EQ(Positions(), steps);
    EXPECT_EQ(position, kStart + 22);

    // Without a wrapper the position stays.
    CKora2RegAndSensorConfigurationException unattached;
    EXPECT_TRUE(OfferWord(unattached, 0x2220, 0, 1));
    // Calls Execute() directly with the position of the previous run, 122. Kora4 would add its
    // claims in this situation; Kora2 counts only while it writes.
    EXPECT_FALSE(unattached.Execute(&m_job, position, m_runFlag));
    EXPECT_EQ(position, kStart + 22);
}

// Hardware 0x201F and 0x2020 lie on either side of the change in order. With 0x2020, the 2-byte
// kind in 0x2210 sub 2 is first set to the placeholder 1, and 0x6410 sub 3 and 0x2210 sub 1 go in
// before 0x6402 and the real kind. With 0x201F, 0x6402 and the kind come first and there is no
// placeholder.
TEST_F(MotorSensorParameterExceptionTest, BlockCommutationOrderFollowsTheHardwareVersion)
{
    struct SCase
    {
        uint16_t hardware;
        uint16_t kind;
        std::vector<SWrite> writes;
        unsigned steps;
    };
    const SWrite w6402{0x6402, 0, 0x640200}, w6410s3{0x6410, 3, 0x641003}, w2210s1{0x2210, 1, 0x221001},
        w607F{0x607F, 0, 0x607F00}, w6410s4{0x6410, 4, 0x641004}, w6081{0x6081, 0, 0x608100};
    const auto kind = [](uint16_t value) { return SWrite(0x2210, 2, value, 2); };
    // Seven objects are claimed each time. Kind 3 leaves out 0x2210 sub 1, so only 6 steps precede
    // the final position 107. The placeholder takes no step: kind 2 on 0x2020 makes 8 writes in 7
    // steps.
    const SCase cases[] = {
        {0x201F, 2, {w6402, kind(2), w6410s3, w2210s1, w607F, w6410s4, w6081}, 7},
        {0x2020, 2, {kind(1), w6410s3, w2210s1, w6402, kind(2), w607F, w6410s4, w6081}, 7},
        {0x201F, 3, {w6402, kind(3), w6410s3, w607F, w6410s4, w6081}, 6},
        {0x2020, 3, {kind(1), w6410s3, w6402, kind(3), w607F, w6410s4, w6081}, 6},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << test.hardware << " kind " << test.kind);
        CDownloadRuleBench bench;
        // Element 1 of the version data is the hardware version the rule asks the drive for.
        bench.m_model.m_versions[1] = test.hardware;
        CBlockCommutationParameterException rule;
        bench.Attach(rule);
        for (SObject object : {SObject{0x6410, 4}, SObject{0x6410, 3}, SObject{0x6402, 0}, SObject{0x6081, 0},
                               SObject{0x607F, 0}, SObject{0x2210, 1}})
        {
            EXPECT_TRUE(bench.OfferWord(rule, object.index, object.subIndex, FileValue(object)));
        }
        CObjectEntry* kindEntry = bench.Entry(0x2210, 2, DataTypeUInt16, LittleEndian(test.kind, 2));
        EXPECT_TRUE(rule.CollectObject(kindEntry));
        EXPECT_FALSE(bench.OfferWord(rule, 0x2210, 3, 0));
        uint32_t position = kStart;
        EXPECT_TRUE(bench.RunRule(rule, position));
        EXPECT_EQ(bench.TakeWrites(), test.writes);
        EXPECT_EQ(bench.Positions(), Steps(kStart, test.steps, kStart + 7));
        // The file's entry holds its own kind again, and the rule has forgotten its claims.
        EXPECT_EQ(kindEntry->m_value, LittleEndian(test.kind, 2));
        // A second run without new entries succeeds and writes nothing, so a rule object can be
        // used again without repeating old values.
        EXPECT_TRUE(bench.RunRule(rule, position));
        EXPECT_TRUE(bench.TakeWrites().empty());
    }
}

TEST_F(MotorSensorParameterExceptionTest, BlockCommutationNeedsTheHardwareVersionAndKeepsAKindOfAnotherSize)
{
    CBlockCommutationParameterException rule;
    Attach(rule);
    EXPECT_TRUE(OfferWord(rule, 0x6402, 0, 1));
    // Without the version the rule cannot choose an order, so it writes nothing and fails, but
    // still moves the position past its one claim.
    m_model.FailCommand(KmxCommandId::Device::kGetVersion, 0x10000007);
    uint32_t position = 0;
    EXPECT_FALSE(RunRule(rule, position));
    EXPECT_EQ(position, 1u);
    EXPECT_TRUE(TakeWrites().empty());

    // A kind of 4 bytes takes no placeholder and is refused as it is, not written as 1 or 0.
    CDownloadRuleBench bench;
    bench.m_model.m_versions[1] = 0x2020;
    bench.Attach(rule);
    // The data has 4 bytes although the entry is declared as a 2-byte type. The rule claims it and
    // reports it when run, and 0x6402 is still written.
    EXPECT_TRUE(bench.Offer(rule, 0x2210, 2, DataTypeUInt16, LittleEndian(2, 4)));
    EXPECT_TRUE(bench.OfferWord(rule, 0x6402, 0, 1));
    EXPECT_FALSE(bench.RunRule(rule, position));
    EXPECT_EQ(bench.TakeWrites(), (std::vector<SWrite>{{0x6402, 0, 1}}));
    EXPECT_EQ(bench.ObjectErrors(),
              (std::vector<std::tuple<uint16_t, uint8_t, uint32_t>>{{0x2210, 2, ErrorCode::kBadParameter}}));
}
} // namespace
