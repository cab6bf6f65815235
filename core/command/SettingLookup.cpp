#include "core/command/SettingLookup.h"

const CParameterSetEntry* CSettingLookup::Search(const CParameterSet& set) const
{
    const uint64_t layout = set.GetLayout();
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
