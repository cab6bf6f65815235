// The rows of the Kora2 command tables: the handler of a KMX id or, without one, the objects it
// moves, and what the dispatcher resolves before it runs the row.
#pragma once

#include "family_gateways/torv/GatewayKMXtoTorvFamily.h"

#include <algorithm>
#include <cstdint>
#include <span>

class CCommandRoot;

// What one object of a row does: a read into the next return, a write of the next input (or of
// a constant), or a read-modify-write that sets or clears the bits of `value` in a 2-byte word.
enum class EKora2Access : uint8_t
{
    Read,
    Write,
    SetBits,
    ClearBits,
};

// One object of a row: `size` bytes (1, 2, 4 or 8). A read answers the value, sign-extended when
// `sign`, or only its bit `bit`; an optional read that fails answers 0 and the row goes on.
struct SKora2Object
{
    uint16_t index = 0;
    uint8_t subIndex = 0;
    uint8_t size = 0;
    EKora2Access access = EKora2Access::Read;
    uint32_t value = 0;
    bool constant = false;
    int8_t bit = -1;
    bool sign = false;
    bool optional = false;
};

// What the dispatcher resolves before the row runs: the node id and the DCS manager (0x10000001
// without one), the node id alone (the handler checks the manager itself), or nothing.
enum class EKora2Prelude : uint8_t
{
    NodeAndManager,
    Node,
    None,
};

// Where a handler's device accesses go.
struct SKora2Call
{
    SDcsRoute route;
    uint8_t nodeId = 0;
};

template <class TGateway>
struct SKora2Row
{
    // Runs a member handler of the gateway or of one of its bases (see Kora2Handler).
    using Handler = int (*)(TGateway& gateway, CCommandRoot& command, const SKora2Call& call);

    uint32_t commandId = 0;
    Handler handler = nullptr;
    std::span<const SKora2Object> objects{};
    EKora2Prelude prelude = EKora2Prelude::NodeAndManager;
    // The input the first written object takes.
    uint8_t firstInput = 0;
};

// The row handler that runs the member handler Method (of the gateway or of a base) on the gateway.
template <class TGateway, auto Method>
int Kora2Handler(TGateway& gateway, CCommandRoot& command, const SKora2Call& call)
{
    return (gateway.*Method)(command, call);
}

// Object-row builders of the tables.
constexpr SKora2Object Kora2Read(uint16_t index, uint8_t subIndex, uint8_t size)
{
    return {index, subIndex, size};
}
constexpr SKora2Object Kora2SignedRead(uint16_t index, uint8_t subIndex, uint8_t size)
{
    return {.index = index, .subIndex = subIndex, .size = size, .sign = true};
}
constexpr SKora2Object Kora2BitRead(uint16_t index, uint8_t subIndex, uint8_t size, int8_t bit)
{
    return {.index = index, .subIndex = subIndex, .size = size, .bit = bit};
}
constexpr SKora2Object Kora2Write(uint16_t index, uint8_t subIndex, uint8_t size)
{
    return {index, subIndex, size, EKora2Access::Write};
}
constexpr SKora2Object Kora2Constant(uint16_t index, uint8_t subIndex, uint8_t size, uint32_t value)
{
    return {index, subIndex, size, EKora2Access::Write, value, true};
}
constexpr SKora2Object Kora2Bits(uint16_t index, uint8_t subIndex, uint16_t mask, bool set)
{
    return {index, subIndex, 2, set ? EKora2Access::SetBits : EKora2Access::ClearBits, mask};
}

// The row of the id in a table in ascending id order; null for none.
template <class TRow>
const TRow* FindKora2Row(std::span<const TRow> rows, uint32_t commandId)
{
    const auto row = std::lower_bound(rows.begin(), rows.end(), commandId,
                                      [](const TRow& entry, uint32_t id) { return entry.commandId < id; });
    return row != rows.end() && row->commandId == commandId ? &*row : nullptr;
}

// Whether a table is in ascending id order without repeats (so it can be searched by halves).
template <class TRow, size_t N>
constexpr bool IsKora2TableAscending(const TRow (&rows)[N])
{
    for (size_t position = 1; position < N; ++position)
    {
        if (rows[position - 1].commandId >= rows[position].commandId)
        {
            return false;
        }
    }
    return true;
}

// The device's answer to a value outside its object's range, which the handlers also give for an
// input that does not fit the object it goes to.
constexpr uint32_t kKora2ValueRangeError = 0x06090030;
