// TDriveTableRows: the makers of a drive command table's rows and the lookup of an id in a table,
// for the families whose table row (TRow) begins with commandId, handler, direction and objects,
// and whose direction has Read and Write. A table lists its rows in ascending id order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

template <class TRow>
struct TDriveTableRows
{
    using Object = std::remove_const_t<typename decltype(TRow::objects)::element_type>;
    using Direction = decltype(TRow::direction);

    // A row that reads the objects into returns 0, 1, ... or writes them from inputs 0, 1, ...
    static constexpr TRow Reads(uint32_t commandId, std::span<const Object> objects)
    {
        TRow row{};
        row.commandId = commandId;
        row.direction = Direction::Read;
        row.objects = objects;
        return row;
    }
    static constexpr TRow Writes(uint32_t commandId, std::span<const Object> objects)
    {
        TRow row = Reads(commandId, objects);
        row.direction = Direction::Write;
        return row;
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
