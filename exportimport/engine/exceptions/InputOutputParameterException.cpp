/*
 * Collects entries into one group per configuration object and a plain list for the others, then
 * writes both in Execute. Within a group, m_deviceCopies mirrors what the device holds: each write
 * looks there for its function in another sub-entry, moves that one away and records the new value
 * for the next entry. The entries are borrowed from collection until Execute, which ends with
 * Reset, so each run needs a new collection.
 */
#include "exportimport/engine/exceptions/InputOutputParameterException.h"

#include "core/od/ObjectEntry.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/exceptions/IndexGroups.h"
#include "exportimport/engine/exceptions/ReportedWrite.h"

#include <algorithm>

namespace
{
// The function is two bytes, low byte first: 5 is {5, 0}. A value of another length matches no
// function and so keeps no number occupied.
bool HoldsFunction(const CObjectEntry& entry, uint16_t function)
{
    return entry.m_value.size() == 2 && (entry.m_value[0] | entry.m_value[1] << 8) == function;
}
} // namespace

CObjectEntry* CInputOutputParameterException::CInputOutputConfigurationException::FindDeviceCopy(
    uint8_t subIndex) const
{
    for (const auto& copy : m_deviceCopies)
    {
        if (copy->GetSubIndex() == subIndex)
        {
            return copy.get();
        }
    }
    return nullptr;
}

int CInputOutputParameterException::CInputOutputConfigurationException::ResolveConflict(const CObjectEntry& entry)
{
    for (const auto& copy : m_deviceCopies)
    {
        if ((copy->GetIndex() == entry.GetIndex() && copy->GetSubIndex() == entry.GetSubIndex()) ||
            copy->m_value != entry.m_value)
        {
            continue;
        }
        // Takes the lowest number from 0 that no copy holds; the copy being moved still counts
        // with its old value. If the device has 2, 3 and 0 in sub-indices 1 to 3 and the file
        // gives 3 for sub-index 1, then 0 is held, 1 is free, and sub-index 2 moves from 3 to 1.
        uint16_t function = 0;
        while (function <= kHighestFreeFunction &&
               std::any_of(m_deviceCopies.begin(), m_deviceCopies.end(),
                           [function](const auto& held) { return HoldsFunction(*held, function); }))
        {
            ++function;
        }
        // With all of 0 to 15 held there is nowhere to move to, and the caller leaves its entry
        // unwritten.
        if (function > kHighestFreeFunction)
        {
            return 0;
        }
        copy->m_value = {static_cast<uint8_t>(function), static_cast<uint8_t>(function >> 8)};
        if (!WriteReported(*m_owner, m_wrapper, copy.get(), nullptr))
        {
            return 0;
        }
    }
    return 1;
}

int CInputOutputParameterException::CInputOutputConfigurationException::Write(CParameterProcessBase* job,
                                                                              uint32_t& counter)
{
    if (m_wrapper == nullptr || m_owner == nullptr)
    {
        return 0;
    }
    m_deviceCopies.clear();
    // The copies are made from the claimed entries, so conflicts are looked for among these. One
    // that cannot be read has no copy, which by itself does not fail the write.
    for (CObjectEntry* entry : m_entries)
    {
        auto copy = std::make_unique<CObjectEntry>();
        copy->Assign(*entry);
        if (m_wrapper->ReadObject(copy.get(), nullptr))
        {
            m_deviceCopies.push_back(std::move(copy));
        }
    }
    int result = 1;
    for (CObjectEntry* entry : m_entries)
    {
        // An entry whose conflict could not be moved is skipped without a progress step; the final
        // update in Execute covers the gap.
        if (!ResolveConflict(*entry))
        {
            result = 0;
            continue;
        }
        if (WriteReported(*m_owner, m_wrapper, entry, nullptr))
        {
            // Without this update a later entry that takes over the old function would find it
            // here still, and would overwrite the value just written with a free number.
            CObjectEntry* copy = FindDeviceCopy(entry->GetSubIndex());
            if (copy != nullptr && entry->m_value.size() == 2)
            {
                copy->m_value = entry->m_value;
            }
        }
        else
        {
            result = 0;
        }
        CParameterException::UpdateProgress(job, ++counter);
    }
    m_deviceCopies.clear();
    m_wrapper->GotoSafeState(nullptr);
    return result;
}

CInputOutputParameterException::CInputOutputParameterException(std::initializer_list<uint16_t> configurationIndices,
                                                               std::initializer_list<uint16_t> otherIndices)
    : m_configurationIndices(configurationIndices), m_otherIndices(otherIndices)
{
}

CInputOutputParameterException::~CInputOutputParameterException() = default;

int CInputOutputParameterException::Reset()
{
    m_configurations.clear();
    m_others.clear();
    return ResetCount();
}

int CInputOutputParameterException::CollectObject(CObjectEntry* entry)
{
    if (entry == nullptr)
    {
        return 0;
    }
    const uint16_t index = entry->GetIndex();
    const auto listed = [index](const std::vector<uint16_t>& indices) {
        return std::find(indices.begin(), indices.end(), index) != indices.end();
    };
    // Sub-index 0 of a configuration object falls through to the second list and is refused unless
    // its index stands there too.
    if (listed(m_configurationIndices) && entry->GetSubIndex() != 0)
    {
        // The group takes m_wrapper as it is at the first claim of the index, so the wrapper must
        // be set before collecting.
        AddToIndexGroup(m_configurations, index, entry, [this](uint16_t groupIndex) {
            return std::make_unique<CInputOutputConfigurationException>(groupIndex, m_wrapper, this);
        });
    }
    else if (listed(m_otherIndices))
    {
        m_others.push_back(entry);
    }
    else
    {
        return 0;
    }
    return AddCount();
}

int CInputOutputParameterException::Execute(CParameterProcessBase* job, uint32_t& position,
                                            const std::atomic<int>& runFlag)
{
    // From position 10 with 5 claimed entries, position becomes 15 at once while the writes count
    // up from 10.
    uint32_t counter = position;
    position += m_count;
    int result = 1;
    for (const auto& configuration : m_configurations)
    {
        if (runFlag.load() != 0 && !configuration->Write(job, counter))
        {
            result = 0;
        }
    }
    if (runFlag.load() != 0)
    {
        if (m_wrapper == nullptr)
        {
            result = 0;
        }
        else
        {
            for (CObjectEntry* entry : m_others)
            {
                result = WriteReportedStep(*this, m_wrapper, entry, runFlag, job, counter) ? result : 0;
            }
        }
    }
    UpdateProgress(job, position);
    Reset();
    return result;
}
