/*
 * Moves a pair of entries between two places in the dictionary and, going down only, replaces two
 * codes of object 0x3151. The codes are one byte long, so they are stored and reported here
 * directly instead of through ConvertGroup, which takes 2-byte values.
 */
#include "exportimport/engine/ParameterDataConverter_Kora4_0100hTo0110h.h"

#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"

namespace
{
constexpr uint16_t kOldIndex = 0x324B;
constexpr uint8_t kOldFirstSubIndex = 4;
constexpr uint16_t kNewIndex = 0x3002;
constexpr uint8_t kNewFirstSubIndex = 1;
// Codes of 0x3151 that the older version does not know; they become "none".
constexpr uint8_t kNoFunction = 0xFF;
} // namespace

CParameterDataConverter_Kora4_0100hTo0110h::CParameterDataConverter_Kora4_0100hTo0110h()
    : CParameterDataConverter({0x0100, 0, 0, 0}, {0x0110, 0, 0, 0x0070}, kBothWays)
{
}

bool CParameterDataConverter_Kora4_0100hTo0110h::Convert(CObjectDictionary* dictionary, int direction)
{
    if (dictionary == nullptr)
    {
        return false;
    }
    CObjectEntry* pair[2] = {};
    for (uint8_t i = 0; i < 2; ++i)
    {
        // The old place is searched first, then the new one, whatever the direction, so an entry
        // already at its destination is found and stays there.
        pair[i] = dictionary->FindEntry(kOldIndex, static_cast<uint8_t>(kOldFirstSubIndex + i));
        if (pair[i] == nullptr)
        {
            pair[i] = dictionary->FindEntry(kNewIndex, static_cast<uint8_t>(kNewFirstSubIndex + i));
        }
    }
    // The first of the pair is required; without it the codes of 0x3151 are left alone too. A
    // missing second entry is just skipped.
    if (pair[0] == nullptr)
    {
        return false;
    }
    const bool up = direction == kUpward;
    for (uint8_t i = 0; i < 2; ++i)
    {
        if (pair[i] != nullptr)
        {
            // The entry moves with its value; nothing to report.
            pair[i]->SetIndex(up ? kNewIndex : kOldIndex);
            // Sub-indexes 4 and 5 become 1 and 2 going up, and the reverse going down.
            pair[i]->SetSubIndex(static_cast<uint8_t>((up ? kNewFirstSubIndex : kOldFirstSubIndex) + i));
        }
    }
    // Going up leaves 0xFF as it is, since it no longer tells whether the code was 0 or 24.
    if (!up)
    {
        for (uint8_t subIndex = 1; subIndex <= 3; ++subIndex)
        {
            CObjectEntry* entry = dictionary->FindEntry(0x3151, subIndex);
            if (entry == nullptr || entry->m_value.size() != 1 || (entry->m_value[0] != 0 && entry->m_value[0] != 24))
            {
                continue;
            }
            CStdStr before;
            entry->GetValueText(&before);
            entry->SetValue(&kNoFunction, 1);
            ReportConversion(direction, *entry, before);
        }
    }
    return true;
}
