// TDriveTableRows: the makers of a drive command table's rows, the joining of blocks of rows and
// the lookup of an id, for a family's table row (TRow) with a commandId; the row makers also need
// its direction and objects. A table holds its rows in ascending id order.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

template <class TRow>
struct TDriveTableRows
{
    // A row that reads the objects into returns 0, 1, ... or writes them from inputs 0, 1, ...
    // (for a row with objects and a direction of Read and Write).
    template <class TR = TRow>
    static constexpr TRow Reads(uint32_t commandId, decltype(TR::objects) objects)
    {
        TRow row{};
        row.commandId = commandId;
        row.direction = decltype(row.direction)::Read;
        row.objects = objects;
        return row;
    }
    template <class TR = TRow>
    static constexpr TRow Writes(uint32_t commandId, decltype(TR::objects) objects)
    {
        TRow row = Reads(commandId, objects);
        row.direction = decltype(row.direction)::Write;
        return row;
    }

    // The rows of the blocks in ascending id order (IsStrictlyAscending then tells that no id
    // repeats).
    template <size_t... TSizes>
    static constexpr std::array<TRow, (TSizes + ...)> Join(const TRow (&... blocks)[TSizes])
    {
        std::array<TRow, (TSizes + ...)> rows{};
        size_t at = 0;
        ((std::copy(blocks, blocks + TSizes, rows.begin() + at), at += TSizes), ...);
        std::sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.commandId < b.commandId; });
        return rows;
    }

    // Whether the ids of the table rise strictly (FindRow needs it).
    static constexpr bool IsStrictlyAscending(std::span<const TRow> rows)
    {
        for (size_t position = 1; position < rows.size(); ++position)
        {
            if (rows[position - 1].commandId >= rows[position].commandId)
            {
                return false;
            }
        }
        return true;
    }
    // The row of the id in a table in ascending id order; null for none.
    static const TRow* FindRow(std::span<const TRow> rows, uint32_t commandId)
    {
        const auto row = std::lower_bound(rows.begin(), rows.end(), commandId,
                                          [](const TRow& entry, uint32_t id) { return entry.commandId < id; });
        return row != rows.end() && row->commandId == commandId ? &*row : nullptr;
    }
};
