/*
 * Decodes dictionary entries into the words of a version record. Both functions check the
 * pointers, the index and the exact value size first, and return 0 without touching the record
 * when something does not fit. One entry fills only part of the record, so a caller collects it
 * over several entries.
 */
#include "exportimport/engine/devices/VersionObjects.h"

#include "core/od/ObjectEntry.h"

namespace
{
constexpr uint16_t kIdentityObject = 0x1018;
constexpr uint8_t kProductCode = 2;
constexpr uint8_t kRevisionNumber = 3;

uint32_t LittleEndianValue(const std::vector<uint8_t>& bytes)
{
    uint32_t value = 0;
    // Runs from the last byte to the first, so the first ends up lowest: bytes 34 12 give 0x1234.
    // An empty value gives 0.
    for (size_t i = bytes.size(); i > 0; --i)
    {
        value = (value << 8) | bytes[i - 1];
    }
    return value;
}
} // namespace

int VersionObjects::FromVersionObject(const CObjectEntry* entry, uint16_t versionIndex, SVersionRecord* version)
{
    if (entry == nullptr || version == nullptr || entry->GetIndex() != versionIndex || entry->m_value.size() != 2)
    {
        return 0;
    }
    uint16_t* const words[] = {&version->softwareVersion, &version->hardwareVersion, &version->applicationNumber,
                               &version->applicationVersion};
    const uint8_t subIndex = entry->GetSubIndex();
    // Must stand before the lookup, since sub-index 0 would become index -1. Sub-index 3 picks
    // words[2], the application number.
    if (subIndex < 1 || subIndex > 4)
    {
        return 0;
    }
    *words[subIndex - 1] = static_cast<uint16_t>(LittleEndianValue(entry->m_value));
    return 1;
}

int VersionObjects::FromIdentityObject(const CObjectEntry* entry, SVersionRecord* version)
{
    if (entry == nullptr || version == nullptr || entry->GetIndex() != kIdentityObject || entry->m_value.size() != 4)
    {
        return 0;
    }
    const uint32_t value = LittleEndianValue(entry->m_value);
    // Bytes 10 01 61 01 give 0x01610110, which splits into high 0x0161 and low 0x0110.
    const auto high = static_cast<uint16_t>(value >> 16);
    const auto low = static_cast<uint16_t>(value);
    switch (entry->GetSubIndex())
    {
    case kRevisionNumber:
        version->softwareVersion = high;
        version->applicationVersion = low;
        return 1;
    case kProductCode:
        version->hardwareVersion = high;
        version->applicationNumber = low;
        return 1;
    default:
        return 0;
    }
}
