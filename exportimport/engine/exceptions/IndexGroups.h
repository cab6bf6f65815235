// The per-index objects of a download rule: the entries a rule claimed, grouped by object index
// in the order in which each index was first claimed. A group of a new index is made by the
// rule's maker and appended.
#pragma once

#include "exportimport/engine/ParameterException.h"

#include <atomic>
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

// The writes of a rule's groups: each in turn while the run flag stands, their progress steps
// counted from the position, which then moves past the rule's count of claimed entries. 0 when
// a group failed.
template <class TGroup>
int WriteIndexGroups(const std::vector<std::unique_ptr<TGroup>>& groups, CParameterProcessBase* job,
                     uint32_t& position, uint32_t count, const std::atomic<int>& runFlag)
{
    uint32_t counter = position;
    position += count;
    int result = 1;
    for (const auto& group : groups)
    {
        if (runFlag.load() != 0 && !group->Write(job, counter, runFlag))
        {
            result = 0;
        }
    }
    CParameterException::UpdateProgress(job, position);
    return result;
}
