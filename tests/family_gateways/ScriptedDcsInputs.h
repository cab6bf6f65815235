// Where the inputs of a family's device commands land in the journal record of a scripted DCS
// layer: one table per family, a row per command id with the record's field, the input it comes
// from and the input's width.
#pragma once

#include "core/command/CommandRoot.h"
#include "tests/family_gateways/ScriptedDcsCommandData.h"
#include "tests/family_gateways/ScriptedDcsWithJournal.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ScriptedDcs
{
enum class ECallField
{
    kIndex,
    kSubIndex,
    kNodeId,
    kSize,
    kCompleteSize,
    kControlByte,
    kValue,
    kToggle,
    kMoreSegments,
    kCompleteAccess,
    // The bytes of the input; the size of the data the input before it carries.
    kData,
    kSizeOfData,
};

struct SInputPlace
{
    ECallField field;
    int input;
    // Bytes of a number input: 1, 2 or 4.
    int width = 4;
};

struct SCommandInputs
{
    uint32_t commandId;
    std::vector<SInputPlace> places;
};

// The places of the command id in the table (none when it has no row).
inline const std::vector<SInputPlace>* FindInputs(std::span<const SCommandInputs> table, uint32_t commandId)
{
    for (const SCommandInputs& row : table)
    {
        if (row.commandId == commandId)
        {
            return &row.places;
        }
    }
    return nullptr;
}

// Fills the record's fields from the command's inputs at the places.
inline void ReadInputs(const CCommandRoot& command, const std::vector<SInputPlace>& places, SScriptedDcsCall& call)
{
    for (const SInputPlace& place : places)
    {
        if (place.field == ECallField::kData)
        {
            call.data = InputBytes(command, place.input);
            continue;
        }
        if (place.field == ECallField::kSizeOfData)
        {
            call.size = static_cast<uint32_t>(call.data.size());
            continue;
        }
        const uint32_t value = place.width == 1   ? Input<uint8_t>(command, place.input)
                               : place.width == 2 ? Input<uint16_t>(command, place.input)
                                                  : Input<uint32_t>(command, place.input);
        switch (place.field)
        {
        case ECallField::kIndex:
            call.index = static_cast<uint16_t>(value);
            break;
        case ECallField::kSubIndex:
            call.subIndex = static_cast<uint8_t>(value);
            break;
        case ECallField::kNodeId:
            call.nodeId = static_cast<uint16_t>(value);
            break;
        case ECallField::kSize:
            call.size = value;
            break;
        case ECallField::kCompleteSize:
            call.completeSize = value;
            break;
        case ECallField::kControlByte:
            call.controlByte = static_cast<uint8_t>(value);
            break;
        case ECallField::kValue:
            call.value = value;
            break;
        case ECallField::kToggle:
            call.toggle = value != 0;
            break;
        case ECallField::kMoreSegments:
            call.moreSegments = value != 0;
            break;
        case ECallField::kCompleteAccess:
            call.completeAccess = value != 0;
            break;
        case ECallField::kData:
        case ECallField::kSizeOfData:
            break;
        }
    }
}

// The object transfer commands in the layout that Kora4, Torv and Brel share, by the low word of
// their ids: read and initiates (index, subindex, size), the segment read (control byte, size),
// the write (index, subindex, data, size) and the segment write (control byte, data). A Torv
// initiate of a read has no size (its record holds 0); a Brel one carries the room in the buffer.
inline std::span<const SCommandInputs> ObjectTransferInputs()
{
    using enum ECallField;
    static const SCommandInputs table[] = {
        {0x10, {{kIndex, 0, 2}, {kSubIndex, 1, 1}, {kSize, 2}}},
        {0x11, {{kIndex, 0, 2}, {kSubIndex, 1, 1}, {kSize, 2}}},
        {0x12, {{kControlByte, 0, 1}, {kSize, 1}}},
        {0x13, {{kIndex, 0, 2}, {kSubIndex, 1, 1}, {kData, 2}, {kSize, 3}}},
        {0x14, {{kIndex, 0, 2}, {kSubIndex, 1, 1}, {kSize, 2}}},
        {0x15, {{kControlByte, 0, 1}, {kData, 1}, {kSizeOfData, 1}}},
        {0x16, {{kIndex, 0, 2}, {kSubIndex, 1, 1}, {kSize, 2}}},
    };
    return table;
}
}
