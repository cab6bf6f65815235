// The callers' walk over a dictionary, for the tests of this folder: the index and subindex of
// every entry an iterator visits.
#pragma once

#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "core/od/ObjectEntryIterator.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using ObjectId = std::pair<int, int>;
using ObjectIds = std::vector<ObjectId>;

// Create, First, then GetCurrent and Next until IsEnd. Bounded, so that a walk that does not end
// fails instead of hanging.
inline ObjectIds Walk(const CObjectDictionary& dictionary)
{
    ObjectIds ids;
    const std::unique_ptr<CObjectEntryIterator> iterator = CObjectEntryIterator::Create(&dictionary);
    iterator->First();
    for (int step = 0; !iterator->IsEnd(); ++step)
    {
        if (step > 1000)
        {
            ADD_FAILURE() << "the walk does not end";
            break;
        }
        if (const CObjectEntry* entry = iterator->GetCurrent())
        {
            ids.emplace_back(entry->m_index, entry->m_subIndex);
        }
        iterator->Next();
    }
    return ids;
}
