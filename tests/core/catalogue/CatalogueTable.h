// What the catalogue tests of the command classes share: a table of classes (each with its name,
// its layer, and how to build one of its commands and run its InitCommand again), the rows of the
// catalogue in the notation of CommandNotation.h, and what a command built from a row, redefined
// from row to row, or given an unknown id must hold.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/gateway/Gateway.h"
#include "tests/core/catalogue/CommandNotation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace commandtest
{
struct SCommandClass
{
    const char* m_name;
    int m_layer;
    std::function<std::unique_ptr<CCommandRoot>(uint32_t)> m_make;
    std::function<bool(CCommandRoot&, uint32_t)> m_init;
};

template <class TCommand>
SCommandClass Class(const char* name, int layer)
{
    return {name, layer, [](uint32_t id) { return std::make_unique<TCommand>(id); },
            [](CCommandRoot& command, uint32_t id) { return static_cast<TCommand&>(command).InitCommand(id); }};
}

// One command of the catalogue: its class (an index into the table of classes), id and name, and
// its parameters in the notation of CommandNotation.h.
struct SCatalogueRow
{
    int m_class;
    uint32_t m_id;
    const char* m_name;
    const char* m_inputs;
    const char* m_returns;
};

// An id that the class does not know.
struct SUnknownId
{
    int m_class;
    uint32_t m_id;
};

// The command holds the row's definition on its layer: idle, without an outcome or a gateway.
inline void ExpectDefinition(const CCommandRoot& command, const SCatalogueRow& row, int layer)
{
    EXPECT_EQ(command.GetName(), row.m_name);
    EXPECT_EQ(command.GetCommandId(), row.m_id);
    EXPECT_EQ(command.GetLayer(), layer);
    EXPECT_EQ(command.GetStatus(), CommandStatus::Idle);
    EXPECT_EQ(command.GetResultErrorInfo(), nullptr);
    EXPECT_EQ(command.GetGateway(), nullptr);
    EXPECT_EQ(DescribeInputs(command), row.m_inputs);
    EXPECT_EQ(DescribeReturns(command), row.m_returns);
}

// The command holds no definition: no name, id 0 and no parameters, idle on its layer and
// without an outcome.
inline void ExpectEmpty(const CCommandRoot& command, int layer)
{
    EXPECT_EQ(command.GetName(), "");
    EXPECT_EQ(command.GetCommandId(), 0u);
    EXPECT_EQ(command.GetLayer(), layer);
    EXPECT_EQ(command.GetStatus(), CommandStatus::Idle);
    EXPECT_EQ(command.GetResultErrorInfo(), nullptr);
    EXPECT_EQ(command.GetParameterCount(), 0);
    EXPECT_EQ(command.GetReturnParameterCount(), 0);
}

inline std::vector<const SCatalogueRow*> RowsOf(std::span<const SCatalogueRow> catalogue, int commandClass)
{
    std::vector<const SCatalogueRow*> rows;
    for (const SCatalogueRow& row : catalogue)
    {
        if (row.m_class == commandClass)
        {
            rows.push_back(&row);
        }
    }
    return rows;
}

// Every row built by its class holds its definition.
inline void ExpectEveryRowsDefinition(std::span<const SCommandClass> classes, std::span<const SCatalogueRow> catalogue)
{
    for (const SCatalogueRow& row : catalogue)
    {
        const SCommandClass& commandClass = classes[static_cast<size_t>(row.m_class)];
        SCOPED_TRACE(testing::Message() << commandClass.m_name << " 0x" << std::hex << row.m_id);
        ExpectDefinition(*commandClass.m_make(row.m_id), row, commandClass.m_layer);
    }
}

// One object per class is given every id of its class, forward and back, with an outcome (and
// the gateway, where one is given) in between, and each time holds exactly that id's definition,
// nothing left of the one before.
inline void ExpectInitCommandReplacesTheWholeDefinition(std::span<const SCommandClass> classes,
                                                        std::span<const SCatalogueRow> catalogue,
                                                        CGateway* gateway = nullptr)
{
    for (size_t index = 0; index < classes.size(); ++index)
    {
        const SCommandClass& commandClass = classes[index];
        std::vector<const SCatalogueRow*> sequence = RowsOf(catalogue, static_cast<int>(index));
        sequence.insert(sequence.end(), sequence.rbegin(), sequence.rend());
        const std::unique_ptr<CCommandRoot> command = commandClass.m_make(sequence.front()->m_id);
        for (const SCatalogueRow* row : sequence)
        {
            SCOPED_TRACE(testing::Message() << commandClass.m_name << " 0x" << std::hex << row->m_id);
            if (gateway != nullptr)
            {
                command->SetGateway(gateway);
            }
            command->SetResult(0, nullptr);
            ASSERT_TRUE(commandClass.m_init(*command, row->m_id));
            ExpectDefinition(*command, *row, commandClass.m_layer);
        }
    }
}

// An unknown id leaves an empty command of the class's layer, built with it or given it by
// InitCommand after the last definition of the class and an outcome.
inline void ExpectUnknownIdsLeaveAnEmptyCommand(std::span<const SCommandClass> classes,
                                                std::span<const SCatalogueRow> catalogue,
                                                std::span<const SUnknownId> unknown)
{
    for (const SUnknownId& entry : unknown)
    {
        const SCommandClass& commandClass = classes[static_cast<size_t>(entry.m_class)];
        SCOPED_TRACE(testing::Message() << commandClass.m_name << " 0x" << std::hex << entry.m_id);
        ExpectEmpty(*commandClass.m_make(entry.m_id), commandClass.m_layer);

        const std::unique_ptr<CCommandRoot> command = commandClass.m_make(RowsOf(catalogue, entry.m_class).back()->m_id);
        command->SetResult(0, nullptr);
        EXPECT_FALSE(commandClass.m_init(*command, entry.m_id));
        ExpectEmpty(*command, commandClass.m_layer);
    }
}
}
