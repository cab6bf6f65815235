/*
 * Rescales gains and renumbers motor codes in place, with one ConvertGroup call per related set.
 * Each set is converted or skipped on its own, and the result is true as soon as one of the ten
 * entries exists, even if no value changes.
 */
#include "exportimport/engine/ParameterDataConverter_2033hTo2100h.h"

#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"

CParameterDataConverter_2033hTo2100h::CParameterDataConverter_2033hTo2100h()
    : CParameterDataConverter({0x2033, 0, 0, 0}, {0x2100, 0, 0, 0}, kBothWays)
{
}

bool CParameterDataConverter_2033hTo2100h::Convert(CObjectDictionary* dictionary, int direction)
{
    if (dictionary == nullptr)
    {
        return false;
    }
    const auto find = [dictionary](uint16_t index, uint8_t subIndex) { return dictionary->FindEntry(index, subIndex); };
    CObjectEntry* motorCode = find(0x2001, 0);
    CObjectEntry* current[] = {find(0x60F6, 1), find(0x60F6, 2)};
    CObjectEntry* velocity[] = {find(0x60F9, 1), find(0x60F9, 2)};
    CObjectEntry* position[] = {find(0x60FB, 1), find(0x60FB, 2), find(0x60FB, 3), find(0x60FB, 4), find(0x60FB, 5)};
    bool found = motorCode != nullptr;
    for (CObjectEntry* entry : {current[0], current[1], velocity[0], velocity[1], position[0], position[1],
                                position[2], position[3], position[4]})
    {
        found = found || entry != nullptr;
    }
    if (!found)
    {
        return false;
    }
    const bool up = direction == kUpward;
    // Going up, 5 becomes 6 and 6 becomes 7; the nested choice tests only the old value, so a 5
    // does not run on to 7. Other codes pass through.
    ConvertGroup(direction, {motorCode}, [up](size_t, double value) {
        if (up)
        {
            return value == 5 ? 6.0 : value == 6 ? 7.0 : value;
        }
        return value == 6 ? 5.0 : value == 7 ? 6.0 : value;
    });
    ConvertGroup(direction, {current[0], current[1]},
                 [up](size_t, double value) { return up ? value * 0.275 : value / 0.275; });
    ConvertGroup(direction, {position[0], position[1], position[2]}, [up](size_t i, double value) {
        constexpr double kUpFactors[] = {2, 32, 2};
        constexpr double kDownFactors[] = {0.5, 0.03125, 0.5};
        return value * (up ? kUpFactors[i] : kDownFactors[i]);
    });
    // Going up divides by 64 with rounding: 640 becomes 10, 32 becomes 1 and 31 becomes 0.
    ConvertGroup(direction, {position[3], position[4]},
                 [up](size_t, double value) { return value * (up ? 0.015625 : 64); });
    // The first gain has no factor, but it must be present with 2 bytes or the second is not
    // scaled.
    ConvertGroup(direction, {velocity[0], velocity[1]},
                 [up](size_t i, double value) { return i == 0 ? value : value * (up ? 4 : 0.25); });
    return true;
}
