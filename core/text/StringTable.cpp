#include "core/text/StringTable.h"

#include <algorithm>
#include <iterator>

namespace
{
struct SStringTableEntry
{
    unsigned int id;
    const char* text;
};

// Sorted by id.
constexpr SStringTableEntry kStringTable[] = {
    {1078, "Value is not a hexadecimal number."},
    {1079, "Value is too large."},
    {1080, "Value is too small."},
    {1081, "Value is not a decimal number."},
    {1082, "Negative value is not allowed."},
    {1083, "Value is too large or has too many decimal places."},
    {1090, "New Line detected. (Line %i/Column %i)"},
    {1091, "CarriageReturn detected. (Line %i/Column %i)"},
    {1092, "End of file detected. (Line %i/Column %i)"},
    {1093, "Bad Symbol detected. (Line %i/Column %i): '%s'"},
    {9226, "Parameter Upload Report"},
    {9290, "Failed Opening File"},
    {9291, "Failed Creating File"},
    {9292, "Failed Parsing File"},
    {9299, "Parameter Download Report"},
    {9300, "Parameter Conversion Report"},
};
}

const char* LookUpStringTable(unsigned int stringId)
{
    const auto end = std::end(kStringTable);
    const auto it = std::lower_bound(std::begin(kStringTable), end, stringId,
                                     [](const SStringTableEntry& entry, unsigned int id) { return entry.id < id; });
    return (it != end && it->id == stringId) ? it->text : nullptr;
}
