// Object entries and dictionaries as the engine's tests build them.
#pragma once

#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

inline std::unique_ptr<CObjectEntry> MakeObjectEntry(uint16_t index, uint8_t subIndex, int dataType,
                                                     std::vector<uint8_t> value = {}, int access = AccessRW)
{
    auto entry = std::make_unique<CObjectEntry>();
    entry->SetIndex(index);
    entry->SetSubIndex(subIndex);
    entry->SetDataType(dataType);
    entry->m_accessType = access;
    entry->m_value = std::move(value);
    return entry;
}

// A dictionary of copies of the entries, in their order.
inline void FillDictionary(CObjectDictionary& dictionary, std::initializer_list<const CObjectEntry*> entries)
{
    for (const CObjectEntry* entry : entries)
    {
        dictionary.AddEntry(entry);
    }
}

// The little-endian bytes of a number of that many bytes.
inline std::vector<uint8_t> LittleEndian(uint64_t value, size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    return bytes;
}
