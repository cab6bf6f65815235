/*
 * Sorts the claimed entries into slots by a fixed table of addresses, so that Execute writes them
 * in table order whatever order they were claimed in. CollectObject fills m_slots, Execute walks
 * it, and Reset empties it.
 */
#include "exportimport/engine/exceptions/Kora2RegAndSensorConfigurationException.h"

#include "core/od/ObjectEntry.h"
#include "exportimport/engine/exceptions/ReportedWrite.h"

#include <cstdint>

namespace
{
struct SAddress
{
    uint16_t index;
    uint8_t subIndex;
};

// In the order of the writes.
constexpr SAddress kAddresses[] = {
    {0x2220, 0}, {0x6410, 3}, {0x6402, 0}, {0x2210, 2}, {0x2230, 1}, {0x2230, 2}, {0x6089, 0}, {0x608A, 0},
    {0x608B, 0}, {0x608C, 0}, {0x608D, 0}, {0x608E, 0}, {0x6410, 4}, {0x2230, 3}, {0x607F, 0}, {0x60C5, 0},
    {0x6081, 0}, {0x6083, 0}, {0x6084, 0}, {0x6099, 1}, {0x6099, 2}, {0x609A, 0},
};
// The slots and the search loop both run to kObjectCount, so a row added to the table must raise
// it too.
static_assert(std::size(kAddresses) == CKora2RegAndSensorConfigurationException::kObjectCount);
} // namespace

int CKora2RegAndSensorConfigurationException::Reset()
{
    m_slots.fill(nullptr);
    return ResetCount();
}

int CKora2RegAndSensorConfigurationException::CollectObject(CObjectEntry* entry)
{
    if (entry == nullptr)
    {
        return 0;
    }
    // The sub-index is part of the match: 0x6410 sub 3 lands in slot 1, but sub 4 in slot 12.
    for (size_t slot = 0; slot < kObjectCount; ++slot)
    {
        if (kAddresses[slot].index == entry->GetIndex() && kAddresses[slot].subIndex == entry->GetSubIndex())
        {
            m_slots[slot] = entry;
            return AddCount();
        }
    }
    return 0;
}

int CKora2RegAndSensorConfigurationException::Execute(CParameterProcessBase* job, uint32_t& position,
                                                      const std::atomic<int>& runFlag)
{
    if (m_wrapper == nullptr)
    {
        return 0;
    }
    int result = 1;
    for (CObjectEntry* entry : m_slots)
    {
        if (entry == nullptr)
        {
            continue;
        }
        // A failure does not end the loop, and no later success turns the 0 back.
        result = WriteReportedStep(*this, m_wrapper, entry, runFlag, job, position) ? result : 0;
    }
    return result;
}
