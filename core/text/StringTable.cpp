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
    {0, nullptr},
};
}

const char* LookUpStringTable(unsigned int stringId)
{
    const auto end = std::end(kStringTable);
    const auto it = std::lower_bound(std::begin(kStringTable), end, stringId,
                                     [](const SStringTableEntry& entry, unsigned int id) { return entry.id < id; });
    return (it != end && it->id == stringId) ? it->text : nullptr;
}
