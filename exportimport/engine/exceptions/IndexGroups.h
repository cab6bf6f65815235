// The per-index objects of a download rule: the entries a rule claimed, grouped by object index
// in the order in which each index was first claimed. A group of a new index is made by the
// rule's maker and appended.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

template <class TGroup, class TEntry, class Make>
void AddToIndexGroup(std::vector<std::unique_ptr<TGroup>>& groups, uint16_t index, TEntry* entry, Make make)
{
    for (const auto& group : groups)
    {
        if (group->GetIndex() == index)
        {
            group->AddEntry(entry);
            return;
        }
    }
    groups.push_back(make(index));
    groups.back()->AddEntry(entry);
}
