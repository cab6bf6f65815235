#include "core/command/SettingLookup.h"

namespace
{
// The low bits of a kept answer: the entry's position, or the mark that the set has none.
constexpr uint64_t kPositionBits = 0xFFFF;
constexpr uint64_t kNoEntry = kPositionBits;
}

const CParameterSetEntry* CSettingLookup::Find(const CParameterSet& set) const
{
    const uint64_t layout = set.GetLayout();
    const uint64_t found = m_found.load(std::memory_order_relaxed);
    if ((found & ~kPositionBits) == layout)
    {
        const uint64_t position = found & kPositionBits;
        return position == kNoEntry ? nullptr : set.GetEntry(position);
    }
    uint64_t position = 0;
    const CParameterSetEntry* entry = nullptr;
    for (; position < set.GetEntryCount(); ++position)
    {
        const CParameterSetEntry* candidate = set.GetEntry(position);
        if (candidate->GetName().CompareNoCase(m_name.c_str()) == 0)
        {
            entry = candidate;
            break;
        }
    }
    // An entry beyond the positions the low bits hold is searched for every time.
    if (entry == nullptr || position < kNoEntry)
    {
        m_found.store(layout | (entry != nullptr ? position : kNoEntry), std::memory_order_relaxed);
    }
    return entry;
}
