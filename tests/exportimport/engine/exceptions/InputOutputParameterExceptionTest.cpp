/*
 * Checks the rules that download input and output configuration, where a device value may have to
 * be released or moved before the file's value can be written. A test presets the device's values
 * in the bench's model, attaches the rule to the wrapper and the report, offers the file's entries
 * and runs the rule from a start position. It then compares the recorded writes in order, the
 * reported errors and the positions. TakeWrites empties the recording, so a second call sees just
 * what came after the first. Tests that loop over device values build a bench per case, so nothing
 * carries over.
 */
#include "exportimport/engine/exceptions/BrelInputOutputParameterException.h"
#include "exportimport/engine/exceptions/Kora2InputOutputParameterException.h"
#include "exportimport/engine/exceptions/Kora4InputOutputParameterException.h"
#include "exportimport/engine/exceptions/KoraInputOutputParameterException.h"
#include "exportimport/engine/exceptions/SorivInputOutputParameterException.h"
#include "exportimport/engine/exceptions/TorvInputOutputParameterException.h"
#include "exportimport/engine/exceptions/VintoInputOutputParameterException.h"
#include "tests/exportimport/engine/exceptions/DownloadRuleBench.h"
#include "tests/parameters/model/ParameterFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>

using namespace rulebench;

namespace
{
using Errors = std::vector<std::tuple<uint16_t, uint8_t, uint32_t>>;

// An expected two-byte write. The size takes part in the comparison, so the right value in the
// wrong width fails the test.
SWrite Function(uint16_t index, uint8_t subIndex, uint16_t function, bool ok = true)
{
    return SWrite(index, subIndex, function, 2, ok);
}

// The one-byte counterpart; 255 is the value the rules write to free a sub-entry.
SWrite Byte(uint16_t index, uint8_t subIndex, uint8_t value, bool ok = true)
{
    return SWrite(index, subIndex, value, 1, ok);
}

// Inherits the bench, so a test uses its model, wrapper and report directly and gets new ones for
// each test.
class InputOutputParameterExceptionTest : public ::testing::Test, protected CDownloadRuleBench
{
protected:
    // Not zero, so that a rule which sets the position instead of adding to it is noticed. It also
    // stays well below the bench's total of 512, where Positions can recover each step: position
    // 101 is reported as 197 per mille, and (197 * 512 + 999) / 1000 is 101 again.
    static constexpr uint32_t kStart = 100;

    bool OfferFunction(CParameterException& rule, uint16_t index, uint8_t subIndex, uint16_t function)
    {
        return Offer(rule, index, subIndex, DataTypeUInt16, LittleEndian(function, 2));
    }
    bool OfferByte(CParameterException& rule, uint16_t index, uint8_t subIndex, uint8_t value)
    {
        return Offer(rule, index, subIndex, DataTypeUInt8, {value});
    }
};

// A claim is decided by address, and the sub-index matters as well as the index: sub-index 0 is
// refused for 0x2070 and 0x207B but accepted for 0x2071 and 0x207D.
TEST_F(InputOutputParameterExceptionTest, EachMemberClaimsItsConfigurationObjects)
{
    struct SAddress
    {
        uint16_t index;
        uint8_t subIndex;
    };
    // The order gives the digits of the claims strings their meaning, so a new address needs a
    // digit at the same place in every case. Kora's leading 0111 reads as 0x2070 sub 0 refused,
    // then 0x2070 sub 1, 0x2071 sub 0 and 0x2079 sub 2 claimed.
    const SAddress addresses[] = {{0x2070, 0}, {0x2070, 1}, {0x2071, 0}, {0x2079, 2}, {0x207B, 1}, {0x207B, 0},
                                  {0x207D, 0}, {0x3142, 0}, {0x3142, 1}, {0x3151, 3}, {0x3161, 0}, {0x3171, 1},
                                  {0x3181, 1}, {0x3141, 1}};
    struct SCase
    {
        const char* name;
        // A factory, because a rule keeps its claims and each case must start with none.
        std::function<std::unique_ptr<CParameterException>()> make;
        // By address.
        std::string claims;
    };
    const SCase cases[] = {
        {"Kora", [] { return std::make_unique<CKoraInputOutputParameterException>(); }, "01110000000000"},
        {"Kora2", [] { return std::make_unique<CKora2InputOutputParameterException>(); }, "01111010000000"},
        {"Kora4", [] { return std::make_unique<CKora4InputOutputParameterException>(); }, "00000001111010"},
        {"Torv", [] { return std::make_unique<CTorvInputOutputParameterException>(); }, "00000000110100"},
        {"Vinto", [] { return std::make_unique<CVintoInputOutputParameterException>(); }, "00000000110100"},
        {"Brel", [] { return std::make_unique<CBrelInputOutputParameterException>(); }, "00000001111100"},
    };
    for (const SCase& test : cases)
    {
        const auto rule = test.make();
        std::string claims;
        for (SAddress address : addresses)
        {
            // Each address is offered with the same two-byte value, which leaves the address as
            // the only difference between the offers.
            claims += OfferFunction(*rule, address.index, address.subIndex, 1) ? '1' : '0';
        }
        EXPECT_EQ(claims, test.claims) << test.name;
        // Refused offers must not count, since the count is what the rule later adds to the
        // position.
        EXPECT_EQ(rule->GetCount(), static_cast<uint32_t>(std::count(claims.begin(), claims.end(), '1')));
        EXPECT_FALSE(rule->CollectObject(nullptr));
    }
}

TEST_F(InputOutputParameterExceptionTest, KoraMovesAConflictingInputToTheLowestFreeNumberFirst)
{
    // Device and file have the functions 3 and 5 of inputs 1 and 2 the other way round. Neither
    // can be written first without two inputs holding the same function for a moment, which is why
    // one must step aside.
    m_model.SetObject(0x2070, 1, LittleEndian(3, 2));
    m_model.SetObject(0x2070, 2, LittleEndian(5, 2));
    m_model.SetObject(0x2070, 3, LittleEndian(0, 2));
    m_model.SetObject(0x2079, 1, LittleEndian(4, 2));
    CKoraInputOutputParameterException rule;
    Attach(rule);
    // Offered out of order on purpose: the writes are expected by group, 0x2070 first, then
    // 0x2079, then 0x2071 and 0x2078, with a GotoSafeState between the groups.
    EXPECT_TRUE(OfferFunction(rule, 0x2071, 1, 0x11));
    EXPECT_FALSE(OfferFunction(rule, 0x2070, 0, 3));
    EXPECT_TRUE(OfferFunction(rule, 0x2070, 1, 5));
    EXPECT_TRUE(OfferFunction(rule, 0x2070, 2, 3));
    EXPECT_TRUE(OfferFunction(rule, 0x2079, 1, 4));
    EXPECT_TRUE(OfferFunction(rule, 0x2078, 2, 0x22));
    EXPECT_TRUE(OfferFunction(rule, 0x2070, 3, 0));
    uint32_t position = kStart;
    EXPECT_TRUE(RunRule(rule, position));
    // Input 2 holds the function that input 1 gets: it moves to 1 (3, 5 and 0 are taken), then
    // input 1 is written, then input 2 with its own file value.
    EXPECT_EQ(TakeWrites(), (std::vector<SWrite>{Function(0x2070, 2, 1), Function(0x2070, 1, 5),
                                                 Function(0x2070, 2, 3), Function(0x2070, 3, 0), kSafeState,
                                                 Function(0x2079, 1, 4), kSafeState, Function(0x2071, 1, 0x11),
                                                 Function(0x2078, 2, 0x22)}));
    // Six claims make six steps; the move of input 2 to the spare number is an extra write but not
    // a step. The repeated 106 is the closing report.
    EXPECT_EQ(position, kStart + 6);
    EXPECT_EQ(Positions(), (std::vector<unsigned>{101, 102, 103, 104, 105, 106, 106}));
    EXPECT_TRUE(ObjectErrors().empty());
    // Forgotten after the run.
    EXPECT_TRUE(RunRule(rule, position));
    EXPECT_TRUE(TakeWrites().empty());
}

// Moving an input aside needs a number that no input holds. With sixteen inputs holding 0 to 15
// there is none, so the rule skips the input that caused the conflict and goes on with the rest.
TEST_F(InputOutputParameterExceptionTest, KoraLeavesAnInputUnwrittenWhenNoFunctionNumberIsFree)
{
    CKora2InputOutputParameterException rule;
    Attach(rule);
    // The device's inputs 1 to 16 hold 0 to 15; the file gives input 1 the function of input 2.
    for (uint8_t input = 1; input <= 16; ++input)
    {
        m_model.SetObject(0x207B, input, LittleEndian(input - 1u, 2));
        // Input 1 asks for 1, which input 2 holds; the other inputs ask for what they already have
        // and cause no conflict.
        EXPECT_TRUE(OfferFunction(rule, 0x207B, input, input == 1 ? 1 : input - 1));
    }
    m_model.RefuseWrites(0x207D, 0);
    EXPECT_TRUE(OfferFunction(rule, 0x207D, 0, 9));
    uint32_t position = kStart;
    EXPECT_FALSE(RunRule(rule, position));
    std::vector<SWrite> expected;
    // Starts at 2 because input 1 is the skipped one.
    for (uint8_t input = 2; input <= 16; ++input)
    {
        expected.push_back(Function(0x207B, input, input - 1));
    }
    expected.push_back(kSafeState);
    expected.push_back(Function(0x207D, 0, 9, false));
    EXPECT_EQ(TakeWrites(), expected);
    // Only the refused write is reported; the input without a free number takes no step.
    EXPECT_EQ(ObjectErrors(), (Errors{{0x207D, 0, CObjectDeviceModel::kRefusedCode}}));
    // Fifteen inputs and one output are reported, refused or not, and the closing report makes
    // seventeen. The position itself moves by all seventeen claims, so it ends at 117 although
    // input 1 was skipped.
    EXPECT_EQ(Positions().size(), 17u);
    EXPECT_EQ(Positions().back(), kStart + 17);
}

// Before writing the values of 0x3142 the rule sets to 255 the sub-entries whose device value
// differs from the file's and those the file does not mention. Otherwise a new value could meet
// the same value still held by another sub-entry.
TEST_F(InputOutputParameterExceptionTest, Kora4FreesTheSubEntriesThatChangeOrThatTheFileLacks)
{
    struct SCase
    {
        // Used for the failure trace alone, so it may contain spaces.
        const char* name;
        // The file's sub-entries of 0x3142 (sub-index, value).
        std::vector<std::pair<uint8_t, uint8_t>> file;
        // If false, one of the five device values cannot be read. The rule then still frees what
        // it can see has changed, but not what the file lacks: sub-indices 4 and 5 stay untouched.
        bool deviceHasSubIndex3;
        std::vector<SWrite> writes;
        // The failed read of sub-index 3 makes the result a failure, but a successful write of 255
        // after it replaces that. So changing sub-index 2 to 7 gives true, and the case with
        // nothing to free gives false although its three writes succeed.
        bool result;
    };
    const SCase cases[] = {
        {"a changed sub-entry is freed, an unchanged one is not",
         {{0, 5}, {1, 1}, {2, 7}, {3, 3}, {4, 4}, {5, 5}},
         true,
         {Byte(0x3142, 2, 255), Byte(0x3142, 1, 1), Byte(0x3142, 2, 7), Byte(0x3142, 3, 3), Byte(0x3142, 4, 4),
          Byte(0x3142, 5, 5)},
         true},
        {"a sub-index the file lacks is freed",
         {{0, 5}, {1, 1}, {2, 2}, {3, 3}, {5, 5}},
         true,
         {Byte(0x3142, 4, 255), Byte(0x3142, 1, 1), Byte(0x3142, 2, 2), Byte(0x3142, 3, 3), Byte(0x3142, 5, 5)},
         true},
        {"all five as on the device",
         {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}},
         true,
         {Byte(0x3142, 1, 1), Byte(0x3142, 2, 2), Byte(0x3142, 3, 3), Byte(0x3142, 4, 4), Byte(0x3142, 5, 5)},
         true},
        // Without all of the device's values the missing sub-indices stay; a later 255 write decides the result.
        {"a sub-entry the device cannot give",
         {{1, 1}, {2, 7}, {3, 3}},
         false,
         {Byte(0x3142, 2, 255), Byte(0x3142, 1, 1), Byte(0x3142, 2, 7), Byte(0x3142, 3, 3)},
         true},
        {"a sub-entry the device cannot give, nothing changed",
         {{1, 1}, {2, 2}, {3, 3}},
         false,
         {Byte(0x3142, 1, 1), Byte(0x3142, 2, 2), Byte(0x3142, 3, 3)},
         false},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        CDownloadRuleBench bench;
        // Sub-index 0 holds the number of sub-entries and sub-index n holds n, so a file value
        // equal to its sub-index is an unchanged one. Sub-index 0 is claimed from the file but
        // does not appear among the expected writes.
        bench.m_model.SetObject(0x3142, 0, {5});
        for (uint8_t subIndex = 1; subIndex <= 5; ++subIndex)
        {
            if (subIndex != 3 || test.deviceHasSubIndex3)
            {
                bench.m_model.SetObject(0x3142, subIndex, {subIndex});
            }
        }
        CKora4InputOutputParameterException rule;
        bench.Attach(rule);
        for (const auto& [subIndex, value] : test.file)
        {
            EXPECT_TRUE(bench.Offer(rule, 0x3142, subIndex, DataTypeUInt8, {value}));
        }
        uint32_t position = 0;
        EXPECT_EQ(bench.RunRule(rule, position), test.result ? 1 : 0);
        EXPECT_EQ(bench.TakeWrites(), test.writes);
        // An unreadable sub-entry is not listed as an object error; the result is the one place
        // where it shows.
        EXPECT_TRUE(bench.ObjectErrors().empty());
        // Counts the file's entries, including sub-index 0, and not the writes of 255.
        EXPECT_EQ(position, test.file.size());
    }
}

// Runs the same device and file through two rules to show how they differ. Kora4 frees and fills
// one object before it turns to the next, while Brel frees the changed sub-entries of both objects
// before it writes any file value.
TEST_F(InputOutputParameterExceptionTest, BrelFreesEveryObjectBeforeTheFirstFileValue)
{
    struct SCase
    {
        const char* name;
        std::function<std::unique_ptr<CParameterException>()> make;
        std::vector<SWrite> writes;
        std::vector<unsigned> positions;
        // Six claims take Kora4 from 100 to 106. Brel adds its three writes of 255 and ends at
        // 109; its four file values are reported as 110 to 113 without moving the position, so the
        // closing report falls back to 109.
        uint32_t position;
    };
    const SCase cases[] = {
        {"Kora4", [] { return std::make_unique<CKora4InputOutputParameterException>(); },
         {Byte(0x3142, 1, 255), Byte(0x3142, 2, 255), Byte(0x3142, 1, 2), Byte(0x3142, 2, 1), Byte(0x3151, 2, 255),
          Byte(0x3151, 1, 1), Byte(0x3151, 2, 3)},
         {101, 102, 103, 104, 106},
         106},
        // Each write of 255 is a step of the position itself, past the claims.
        {"Brel", [] { return std::make_unique<CBrelInputOutputParameterException>(); },
         {Byte(0x3142, 1, 255), Byte(0x3142, 2, 255), Byte(0x3151, 2, 255), Byte(0x3142, 1, 2), Byte(0x3142, 2, 1),
          Byte(0x3151, 1, 1), Byte(0x3151, 2, 3)},
         {107, 108, 109, 110, 111, 112, 113, 109},
         109},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        CDownloadRuleBench bench;
        // Each sub-entry holds its own sub-index. Against the file below, both sub-entries of
        // 0x3142 and sub-index 2 of 0x3151 change, while 0x3151 sub 1 stays and is not freed.
        for (uint16_t index : {0x3142, 0x3151})
        {
            bench.m_model.SetObject(index, 0, {2});
            bench.m_model.SetObject(index, 1, {1});
            bench.m_model.SetObject(index, 2, {2});
        }
        const auto rule = test.make();
        bench.Attach(*rule);
        // The two objects are interleaved, so the grouping by object in the expected writes has to
        // come from the rule.
        const std::tuple<uint16_t, uint8_t, uint8_t> file[] = {{0x3142, 0, 2}, {0x3142, 1, 2}, {0x3151, 0, 2},
                                                               {0x3142, 2, 1}, {0x3151, 1, 1}, {0x3151, 2, 3}};
        for (const auto& [index, subIndex, value] : file)
        {
            EXPECT_TRUE(bench.Offer(*rule, index, subIndex, DataTypeUInt8, {value}));
        }
        uint32_t position = kStart;
        EXPECT_TRUE(bench.RunRule(*rule, position));
        EXPECT_EQ(bench.TakeWrites(), test.writes);
        EXPECT_EQ(bench.Positions(), test.positions);
        EXPECT_EQ(position, test.position);
    }
}

// Attach is left out, so the rules have no wrapper. They fail, but the position still moves by the
// one claim, which keeps the progress of later steps in place.
TEST_F(InputOutputParameterExceptionTest, WithoutWrapperTheConfigurationObjectsFail)
{
    CKora4InputOutputParameterException kora4;
    CKoraInputOutputParameterException kora;
    const std::pair<CParameterException*, uint16_t> rules[] = {{&kora4, 0x3142}, {&kora, 0x2070}};
    for (const auto& [rule, index] : rules)
    {
        EXPECT_TRUE(OfferFunction(*rule, index, 1, 1));
        uint32_t position = 0;
        EXPECT_FALSE(RunRule(*rule, position));
        EXPECT_EQ(position, 1u);
    }
    EXPECT_TRUE(TakeWrites().empty());
}

// This rule claims parameters instead of objects. For each object it writes 255 to the claimed
// sub-indices, then their values, and gives up the object at the first refusal.
TEST_F(InputOutputParameterExceptionTest, SorivWritesNoFunctionFirstAndStopsAnObjectAtItsFirstFailure)
{
    const CParameterSimpleDataType usint = ParameterTest::Simple("USINT");
    std::vector<std::unique_ptr<CParameterEntry>> parameters;
    CSorivInputOutputParameterException rule;
    Attach(rule);
    const auto offer = [&](uint16_t index, uint8_t subIndex, uint8_t value, int32_t access = 4) {
        // The vector owns the parameters through pointers, so the addresses handed to the rule
        // stay valid when it grows.
        parameters.push_back(ParameterFixture::Entry("IO", index, usint, std::to_string(value).c_str(), access));
        parameters.back()->SetObjectAddress(index, subIndex);
        return rule.CollectParameter(parameters.back().get()) != 0;
    };
    EXPECT_TRUE(offer(0x3142, 0, 2));
    EXPECT_TRUE(offer(0x3142, 1, 3));
    EXPECT_TRUE(offer(0x3151, 1, 6));
    EXPECT_TRUE(offer(0x3142, 2, 4));
    EXPECT_TRUE(offer(0x3151, 2, 7));
    // A parameter that may only be written keeps its value too.
    EXPECT_TRUE(offer(0x3142, 3, 8, 3));
    EXPECT_FALSE(offer(0x3161, 1, 1));
    // An object entry is refused even at an address whose parameter was just claimed.
    EXPECT_FALSE(OfferByte(rule, 0x3142, 1, 1));
    // Refuses 255 alone, so the failure falls in the freeing phase of 0x3151. Neither its
    // sub-index 2 nor any file value of that object may follow.
    m_model.RefuseValue(0x3151, 1, {255});
    uint32_t position = kStart;
    EXPECT_FALSE(RunRule(rule, position));
    EXPECT_EQ(TakeWrites(),
              (std::vector<SWrite>{Byte(0x3142, 1, 255), Byte(0x3142, 2, 255), Byte(0x3142, 3, 255), Byte(0x3142, 1, 3),
                                   Byte(0x3142, 2, 4), Byte(0x3142, 3, 8), Byte(0x3151, 1, 255, false)}));
    EXPECT_EQ(ObjectErrors(), (Errors{{0x3151, 1, CObjectDeviceModel::kRefusedCode}}));
    // Progress runs through all six claims, although 0x3151 stopped at its first write.
    EXPECT_EQ(Positions(), (std::vector<unsigned>{101, 102, 103, 104, 105, 106}));
    // Every parameter keeps its own value.
    const uint8_t expected[] = {2, 3, 6, 4, 7, 8};
    // The expected values follow the order of the offers, not of the addresses, because parameters
    // was filled in that order. A 255 left behind in an entry would show here.
    for (size_t parameter = 0; parameter < std::size(expected); ++parameter)
    {
        const uint8_t* bytes = nullptr;
        uint32_t count = 0;
        ASSERT_TRUE(parameters[parameter]->GetValueData(&bytes, &count));
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + count), std::vector<uint8_t>{expected[parameter]});
    }
}
} // namespace
