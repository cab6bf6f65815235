/*
 * Claims the objects of a fixed table during collection and writes none of them. CollectObject
 * counts each match, and Execute only moves the job's position on by that count, so that the
 * progress still takes in the objects left out.
 */
#include "exportimport/engine/SkippedParameterException.h"

#include "core/od/ObjectEntry.h"

#include <algorithm>
#include <cstdint>

namespace
{
struct SSkippedObject
{
    uint16_t index;
    uint8_t subIndex;
};

// Index and subindex must both match: 0x1011 is claimed for subindexes 1 and 5, while its subindex
// 2 is left to be handled elsewhere.
constexpr SSkippedObject kSkippedObjects[] = {
    {0x1003, 0}, {0x2030, 0}, {0x6089, 0}, {0x608A, 0}, {0x608B, 0}, {0x608C, 0}, {0x608D, 0},
    {0x608E, 0}, {0x1010, 1}, {0x2FFF, 1}, {0x1011, 1}, {0x1011, 5}, {0x2026, 1}, {0x2026, 2},
};
} // namespace

int CSkippedParameterException::Reset()
{
    return ResetCount();
}

int CSkippedParameterException::CollectObject(CObjectEntry* entry)
{
    if (entry == nullptr)
    {
        return 0;
    }
    const bool skipped = std::any_of(std::begin(kSkippedObjects), std::end(kSkippedObjects),
                                     [entry](const SSkippedObject& object) {
                                         return object.index == entry->GetIndex() &&
                                                object.subIndex == entry->GetSubIndex();
                                     });
    if (skipped)
    {
        AddCount();
    }
    // 1 tells the caller that the object is claimed, 0 that it is not.
    return skipped ? 1 : 0;
}

int CSkippedParameterException::Execute(CParameterProcessBase* job, uint32_t& position, const std::atomic<int>&)
{
    // The position takes in the count before the reset below. The run flag is not looked at, since
    // nothing here waits or talks to the device.
    position += m_count;
    UpdateProgress(job, position);
    ResetCount();
    return 1;
}
