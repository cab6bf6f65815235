// Checks a device command class against an expected catalogue: every id's definition, the
// replacement of one definition by the next, the ids the class must not know and the class of
// its clones.
#pragma once

#include "core/catalogue/CatalogueTable.h"
#include "device/Command_DCS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <typeinfo>
#include <vector>

namespace dcstest
{
// One command as its catalogue defines it. Parameters in the notation "index name:Type", then
// "=value" for a starting value other than zero (a number for fixed-size types, the bytes in
// hexadecimal for Void), " hidden" for an input with Visible 0 and Editable 0. Any other flag
// combination, an element count other than 1, a value of the wrong width or an index out of
// list order shows up as extra text.
struct SExpectedCommand
{
    uint32_t m_id;
    const char* m_name;
    const char* m_inputs;
    const char* m_returns;
};

inline std::string Describe(const CParameterBase& parameter, size_t position, bool isReturn)
{
    std::string text = commandtest::DescribeDefinition(parameter, position);
    const int visible = parameter.GetVisible();
    const int editable = parameter.GetEditable();
    if (isReturn)
    {
        if (visible != 1 || editable != 0)
        {
            text += " visible " + std::to_string(visible) + " editable " + std::to_string(editable);
        }
    }
    else if (visible == 0 && editable == 0)
    {
        text += " hidden";
    }
    else if (visible != 1 || editable != 1)
    {
        text += " visible " + std::to_string(visible) + " editable " + std::to_string(editable);
    }
    return text;
}

inline std::string DescribeInputs(const CCommandRoot& command)
{
    return commandtest::DescribeParameters(command, false, Describe);
}

inline std::string DescribeReturns(const CCommandRoot& command)
{
    return commandtest::DescribeParameters(command, true, Describe);
}

inline void ExpectDefinition(const CCommandRoot& command, const SExpectedCommand& expected)
{
    EXPECT_EQ(command.GetName(), expected.m_name);
    EXPECT_EQ(command.GetCommandId(), expected.m_id);
    EXPECT_EQ(command.GetLayer(), Layer::Device);
    EXPECT_EQ(command.GetStatus(), CommandStatus::Idle);
    EXPECT_EQ(command.GetResultErrorInfo(), nullptr);
    EXPECT_EQ(command.GetGateway(), nullptr);
    EXPECT_EQ(command.GetJournal(), nullptr);
    EXPECT_EQ(DescribeInputs(command), expected.m_inputs);
    EXPECT_EQ(DescribeReturns(command), expected.m_returns);
}

// How InitCommand treats an id that the catalogue does not hold on a command that holds a
// definition: most families reset the command, Prax leaves it as it is.
enum class EUnknownId
{
    kResets,
    kLeavesUntouched,
};

// The whole catalogue of TCommand, whose ids carry the family code in their high word.
template <class TCommand>
void ExpectCatalogue(std::span<const SExpectedCommand> catalogue, uint32_t familyCode,
                     EUnknownId unknownId = EUnknownId::kResets)
{
    // Every id as the constructor defines it, and its clone: the same class and definition.
    for (const SExpectedCommand& expected : catalogue)
    {
        SCOPED_TRACE(testing::Message() << "0x" << std::hex << expected.m_id);
        ASSERT_EQ(expected.m_id >> 16, familyCode);
        TCommand command(expected.m_id);
        ExpectDefinition(command, expected);
        const std::unique_ptr<CCommand_DCS> clone = command.Clone();
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(typeid(*clone), typeid(TCommand));
        ExpectDefinition(*clone, expected);
    }

    // One object given every id forward and back holds exactly each definition in turn, with
    // nothing left of the one before, whatever outcome the command had.
    std::vector<const SExpectedCommand*> sequence;
    for (const SExpectedCommand& expected : catalogue)
    {
        sequence.push_back(&expected);
    }
    for (auto it = catalogue.rbegin(); it != catalogue.rend(); ++it)
    {
        sequence.push_back(&*it);
    }
    TCommand redefined(sequence.front()->m_id);
    for (const SExpectedCommand* expected : sequence)
    {
        SCOPED_TRACE(testing::Message() << "redefined as 0x" << std::hex << expected->m_id);
        redefined.SetResult(0, nullptr);
        ASSERT_TRUE(redefined.InitCommand(expected->m_id));
        ExpectDefinition(redefined, *expected);
    }

    // Every other command number under the family code, and every number of the catalogue
    // under the other family codes, is unknown: the constructor leaves an empty command, and
    // InitCommand answers false.
    auto known = [&catalogue](uint32_t id) {
        return std::any_of(catalogue.begin(), catalogue.end(),
                           [id](const SExpectedCommand& expected) { return expected.m_id == id; });
    };
    std::vector<uint32_t> unknownIds;
    for (uint32_t number = 0; number <= 0xFF; ++number)
    {
        if (!known((familyCode << 16) | number))
        {
            unknownIds.push_back((familyCode << 16) | number);
        }
    }
    for (const SExpectedCommand& expected : catalogue)
    {
        for (uint32_t code = 0; code <= 0x10; ++code)
        {
            if (code != familyCode)
            {
                unknownIds.push_back((code << 16) | (expected.m_id & 0xFFFF));
            }
        }
    }
    unknownIds.push_back(0xFFFFFFFF);
    for (uint32_t id : unknownIds)
    {
        SCOPED_TRACE(testing::Message() << "unknown 0x" << std::hex << id);
        TCommand command(id);
        commandtest::ExpectEmpty(command, Layer::Device);

        TCommand defined(catalogue.front().m_id);
        EXPECT_FALSE(defined.InitCommand(id));
        if (unknownId == EUnknownId::kResets)
        {
            commandtest::ExpectEmpty(defined, Layer::Device);
        }
        else
        {
            ExpectDefinition(defined, catalogue.front());
        }
    }
}
} // namespace dcstest
