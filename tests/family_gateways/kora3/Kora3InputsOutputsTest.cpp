// The Kora3 input and output handlers as the device sees them: which subindex of which word each
// flag of a pin configuration, the position marker and position compare changes, the subindex of
// a captured position, and the bit of the interpolation status word behind each answer.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "family_gateways/kora3/GatewayDrive3ToKora3.h"
#include "tests/family_gateways/kora3/Kora3TestSupport.h"

#include <gtest/gtest.h>

using namespace Kora3Test;
namespace Ids = KmxCommandId;

namespace
{
using Writes = std::vector<std::pair<uint32_t, uint32_t>>;

std::pair<uint32_t, uint32_t> Write(uint16_t index, uint8_t sub, uint32_t value)
{
    return {Key(index, sub), value};
}

// The words of the function bits start with a different pattern on each subindex, none of which
// holds the bits the tests change, so that a write to the wrong subindex shows.
constexpr uint16_t kBackground[] = {0, 0x0100, 0x0200, 0x0400, 0x0800};

class Kora3InputsOutputsTest : public CKora3ScriptedTest<CGatewayDrive3ToKora3>
{
protected:
    void SetWords(uint16_t index, uint16_t extraBits = 0)
    {
        for (uint8_t sub = 1; sub <= 4; ++sub)
        {
            m_dcs.SetValue<uint16_t>(index, sub, static_cast<uint16_t>(kBackground[sub] | extraBits));
        }
    }
};
}

TEST_F(Kora3InputsOutputsTest, PinConfigurationSetsTheFunctionBitOfEachFlagInItsOwnWord)
{
    struct SCase
    {
        uint32_t commandId;
        uint16_t functionObject;
        uint16_t words;
        // The subindexes of the three flags, in input order.
        uint8_t subs[3];
    };
    // Inputs: mask, polarity, execution mask; outputs: state, mask, polarity.
    const SCase cases[] = {
        {Ids::InputsOutputs::kDigitalInputConfiguration, 0x2070, 0x2071, {2, 3, 4}},
        {Ids::InputsOutputs::kDigitalOutputConfiguration, 0x2079, 0x2078, {1, 2, 3}},
    };
    const int32_t flagSets[][3] = {{1, 0, 1}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}};
    constexpr uint16_t kFunction = 5;
    constexpr uint16_t kBit = 1U << kFunction;
    for (const SCase& testCase : cases)
    {
        for (const auto& flags : flagSets)
        {
            SCOPED_TRACE(testCase.commandId);
            SCOPED_TRACE(::testing::Message() << flags[0] << flags[1] << flags[2]);
            m_dcs.ClearCalls();
            SetWords(testCase.words);
            m_dcs.SetValue<uint16_t>(testCase.functionObject, 2, 0);
            auto command = Run(testCase.commandId, uint16_t{0x0102}, kFunction, flags[0], flags[1], flags[2]);
            EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
            Writes expected = {{Key(testCase.functionObject, 2), kFunction}};
            for (int flag = 0; flag < 3; ++flag)
            {
                const uint8_t sub = testCase.subs[flag];
                expected.emplace_back(Key(testCase.words, sub), kBackground[sub] | (flags[flag] != 0 ? kBit : 0));
            }
            EXPECT_EQ(m_dcs.Writes(), expected);
        }
    }
}

TEST_F(Kora3InputsOutputsTest, MarkerAndCompareSetTheirPolarityByTheFlagAndTheOtherBitsAlways)
{
    struct SUnit
    {
        const char* what;
        uint32_t activate;
        uint32_t deactivate;
        uint16_t functionObject;
        uint16_t words;
        uint32_t function;
        uint16_t bit;
        // The function-bit words the activation writes, in order, and whether each follows the
        // polarity flag (else its bit is set).
        std::vector<std::pair<uint8_t, bool>> activationWords;
    };
    const SUnit units[] = {
        // The marker is input function 3: mask, polarity, execution mask.
        {"position marker", Ids::InputsOutputs::kActivatePositionMarker,
         Ids::InputsOutputs::kDeactivatePositionMarker, 0x2070, 0x2071, 3, 1U << 3,
         {{2, false}, {3, true}, {4, false}}},
        // Compare drives output function 1: polarity, then mask.
        {"position compare", Ids::InputsOutputs::kActivatePositionCompare,
         Ids::InputsOutputs::kDeactivatePositionCompare, 0x2079, 0x2078, 1, 1U << 1, {{3, true}, {2, false}}},
    };
    for (const SUnit& unit : units)
    {
        SCOPED_TRACE(unit.what);
        for (const int32_t polarity : {1, 0})
        {
            SCOPED_TRACE(polarity);
            m_dcs.ClearCalls();
            // With a polarity of 0 the bit starts set everywhere, so that the polarity word has
            // to clear it.
            const uint16_t start = polarity != 0 ? 0 : unit.bit;
            SetWords(unit.words, start);
            m_dcs.SetValue<uint16_t>(unit.functionObject, 2, 0);
            auto command = Run(unit.activate, uint16_t{0x0102}, polarity);
            EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
            Writes expected = {Write(unit.functionObject, 2, unit.function)};
            for (const auto& [sub, followsPolarity] : unit.activationWords)
            {
                const bool set = !followsPolarity || polarity != 0;
                expected.push_back(Write(unit.words, sub, kBackground[sub] | (set ? unit.bit : 0)));
            }
            EXPECT_EQ(m_dcs.Writes(), expected);
        }

        // Deactivation releases the function and clears the mask bit alone: polarity and
        // execution mask stay as they are.
        m_dcs.ClearCalls();
        SetWords(unit.words, unit.bit);
        auto command = Run(unit.deactivate, uint16_t{2});
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
        EXPECT_EQ(m_dcs.Writes(), (Writes{Write(unit.functionObject, 2, 15), Write(unit.words, 2, kBackground[2])}));
    }
}

TEST_F(Kora3InputsOutputsTest, CapturedPositionOfCounterIndexZeroIsSubOneAndOfTheOthersIndexPlusFour)
{
    for (uint8_t sub = 1; sub != 0; ++sub)
    {
        m_dcs.SetValue<uint32_t>(0x2074, sub, 0x11000000U | sub);
    }
    struct SCase
    {
        uint16_t counterIndex;
        uint8_t sub;
    };
    const SCase cases[] = {{0, 1}, {1, 5}, {2, 6}, {4, 8}, {251, 255}};
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.counterIndex);
        m_dcs.ClearCalls();
        auto command = Run(Ids::InputsOutputs::kReadPositionMarkerCapturedPosition, testCase.counterIndex);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
        EXPECT_EQ(m_dcs.Reads(), (std::vector<uint32_t>{Key(0x2074, testCase.sub)}));
        EXPECT_EQ(Return<int32_t>(*command, 0), static_cast<int32_t>(0x11000000U | testCase.sub));
    }

    // An index whose subindex would pass 255 reads nothing.
    m_dcs.ClearCalls();
    auto beyond = Run(Ids::InputsOutputs::kReadPositionMarkerCapturedPosition, uint16_t{252});
    EXPECT_EQ(beyond->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*beyond), ErrorCode::kBadParameter);
    EXPECT_TRUE(m_dcs.Calls().empty());
}

TEST_F(Kora3InputsOutputsTest, EachIpmStatusAnswerShowsItsOwnBitOfTheStatusWord)
{
    // Return parameter by the bit of 0x20C4 sub 1 it shows: running, the four warnings, the four
    // errors.
    const int bitOfReturn[] = {15, 0, 1, 2, 3, 8, 9, 10, 11};
    for (int position = 0; position < 9; ++position)
    {
        SCOPED_TRACE(position);
        m_dcs.SetValue<uint16_t>(0x20C4, 1, static_cast<uint16_t>(1U << bitOfReturn[position]));
        auto command = Run(Ids::OperationMode::kGetIpmStatus);
        ASSERT_EQ(command->GetStatus(), CommandStatus::Successful);
        for (int answer = 0; answer < 9; ++answer)
        {
            EXPECT_EQ(Return<int32_t>(*command, answer), answer == position ? 1 : 0) << "answer " << answer;
        }
    }
    // The bits no answer shows change none.
    m_dcs.SetValue<uint16_t>(0x20C4, 1, 0x70F0);
    auto quiet = Run(Ids::OperationMode::kGetIpmStatus);
    for (int answer = 0; answer < 9; ++answer)
    {
        EXPECT_EQ(Return<int32_t>(*quiet, answer), 0) << "answer " << answer;
    }
}
