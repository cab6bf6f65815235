// CSettingLookup: one named setting that a gateway reads on every request. The position of its
// entry is kept with the layout stamp of the set it was found in, so that the names are compared
// again only when that set's entries changed or another set is asked.
#pragma once

#include "core/command/ParameterSet.h"
#include "core/text/StdStr.h"

#include <atomic>
#include <cstdint>

class CSettingLookup
{
public:
    explicit CSettingLookup(const char* name) : m_name(name) {}
    CSettingLookup(const CSettingLookup&) = delete;
    CSettingLookup& operator=(const CSettingLookup&) = delete;

    // The set's first entry of the name (without regard to case), or null; as
    // CParameterSet::FindEntry.
    const CParameterSetEntry* Find(const CParameterSet& set) const
    {
        // Inline: a gateway mostly asks the same set, whose entries stay.
        const uint64_t found = m_found.load(std::memory_order_relaxed);
        if ((found & ~kPositionBits) == set.GetLayout())
        {
            const uint64_t position = found & kPositionBits;
            return position == kNoEntry ? nullptr : set.GetEntry(position);
        }
        return Search(set);
    }
    // The value of exactly size bytes; as CParameterSet::GetValue.
    bool GetValue(const CParameterSet& set, void* buffer, uint32_t size) const
    {
        return CParameterSet::CopyValue(Find(set), buffer, size);
    }
    const CStdStr& GetName() const { return m_name; }

private:
    // The low bits of a kept answer: the entry's position, or the mark that the set has none.
    static constexpr uint64_t kPositionBits = 0xFFFF;
    static constexpr uint64_t kNoEntry = kPositionBits;

    // Find by the names, keeping the answer.
    const CParameterSetEntry* Search(const CParameterSet& set) const;

    const CStdStr m_name;
    // The layout stamp of the set looked in last, with the position found in its low bits (or the
    // mark of none); 0 before the first lookup. One word, so that concurrent lookups read either
    // the old or the new answer whole.
    mutable std::atomic<uint64_t> m_found{0};
};
