/*
 * Writes one configuration object in two passes, so that a function moving between sub-entries is
 * released before it is taken. Prepare reads the device's values into m_deviceCopies and sends 255
 * to sub-entries that the file lacks or changes; WriteEntries then sends the file's values. The
 * copies and the progress pointers are shared with the helpers and hold good during Prepare alone.
 */
#include "exportimport/engine/exceptions/InputOutputConfigurationException.h"

#include "core/od/ObjectEntry.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterException.h"
#include "exportimport/engine/exceptions/ReportedWrite.h"

#include <algorithm>

CInputOutputConfigurationException::CInputOutputConfigurationException(uint16_t index,
                                                                       CExportImportCommunicationWrapper* wrapper,
                                                                       CParameterException* owner)
    : CIndexGroup(index, wrapper, owner)
{
}

CInputOutputConfigurationException::~CInputOutputConfigurationException() = default;

// A value of another length gives false and leaves *value alone; Prepare then does not compare
// that sub-entry.
bool CInputOutputConfigurationException::ReadByte(const CObjectEntry& entry, uint8_t* value) const
{
    if (entry.m_value.size() != 1)
    {
        return false;
    }
    *value = entry.m_value[0];
    return true;
}

bool CInputOutputConfigurationException::IsClaimed(uint8_t subIndex) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [subIndex](const CObjectEntry* entry) { return entry->GetSubIndex() == subIndex; });
}

int CInputOutputConfigurationException::WriteUnassigned(CObjectEntry* entry)
{
    if (m_wrapper == nullptr || m_owner == nullptr || entry == nullptr)
    {
        return 0;
    }
    // The entry carries 255 only during the write and then gets its own value back. The progress
    // step counts whether or not the write succeeded.
    const std::vector<uint8_t> kept = entry->m_value;
    entry->m_value = {kUnassigned};
    const int result = WriteReported(*m_owner, m_wrapper, entry, nullptr);
    entry->m_value = kept;
    if (m_progressPosition != nullptr)
    {
        CParameterException::UpdateProgress(m_progressJob, ++*m_progressPosition);
    }
    return result;
}

int CInputOutputConfigurationException::UnassignMissingSubentries()
{
    if (m_deviceCopies.empty())
    {
        return 1;
    }
    CObjectEntry probe;
    probe.SetIndex(m_deviceCopies.front()->GetIndex());
    probe.SetSubIndex(0);
    probe.SetDataType(DataTypeUInt8);
    // A count that cannot be read, or is not one byte, ends the search without failing the
    // preparation.
    if (!m_wrapper->ReadObject(&probe, nullptr) || probe.m_value.size() != 1)
    {
        return 1;
    }
    const uint8_t subEntries = probe.m_value[0];
    // The sub-entries the file gives; sub-index 0 is the count, not one of them.
    const auto givenByFile = [](const CObjectEntry* entry) { return entry->GetSubIndex() != 0; };
    auto handled = static_cast<uint8_t>(std::count_if(m_entries.begin(), m_entries.end(), givenByFile));
    // The search stops once as many sub-entries are accounted for as the device counts, so
    // unreadable sub-indices in between are passed over. With a device count of 4 and sub-indices
    // 1 and 2 in the file, handled starts at 2; 3 and 4 are read and set to 255, and handled
    // reaches 4.
    for (uint8_t subIndex = 1; subIndex <= kHighestSubIndex && handled < subEntries; ++subIndex)
    {
        if (IsClaimed(subIndex))
        {
            continue;
        }
        probe.SetSubIndex(subIndex);
        if (m_wrapper->ReadObject(&probe, nullptr))
        {
            probe.SetAccessTypeText("rw");
            if (WriteUnassigned(&probe))
            {
                ++handled;
            }
        }
    }
    return 1;
}

int CInputOutputConfigurationException::Prepare(CParameterProcessBase* job, uint32_t* position)
{
    if (m_wrapper == nullptr || m_owner == nullptr)
    {
        return 0;
    }
    m_progressJob = job;
    m_progressPosition = position;
    m_deviceCopies.clear();
    int result = 1;
    for (CObjectEntry* entry : m_entries)
    {
        auto copy = std::make_unique<CObjectEntry>();
        copy->Assign(*entry);
        if (m_wrapper->ReadObject(copy.get(), nullptr))
        {
            m_deviceCopies.push_back(std::move(copy));
        }
        else
        {
            result = 0;
        }
    }
    // One failed read skips this search, but the loop below still works on the copies that were
    // read.
    if (result != 0)
    {
        result = UnassignMissingSubentries();
    }
    // All changes are released before any file value goes out. With 5 and 6 on the device and 6
    // and 5 in the file, both sub-entries become 255 first, so the swap never shows 5 or 6 twice.
    for (const auto& copy : m_deviceCopies)
    {
        if (copy->GetSubIndex() == 0)
        {
            continue;
        }
        const auto file = std::find_if(m_entries.begin(), m_entries.end(), [&copy](const CObjectEntry* entry) {
            return entry->GetSubIndex() == copy->GetSubIndex();
        });
        uint8_t deviceValue = 0;
        uint8_t fileValue = 0;
        if (file != m_entries.end() && ReadByte(*copy, &deviceValue) && ReadByte(**file, &fileValue) &&
            deviceValue != fileValue)
        {
            result = WriteUnassigned(copy.get());
        }
    }
    m_deviceCopies.clear();
    m_progressJob = nullptr;
    m_progressPosition = nullptr;
    return result;
}

int CInputOutputConfigurationException::WriteEntries(CParameterProcessBase* job, uint32_t& counter,
                                                     const std::atomic<int>& runFlag, int prepared)
{
    if (m_wrapper == nullptr || m_owner == nullptr)
    {
        return 0;
    }
    int result = 1;
    for (CObjectEntry* entry : m_entries)
    {
        // The count is no function; skipping it also takes no progress step.
        if (entry->GetSubIndex() == 0)
        {
            continue;
        }
        if (!WriteReported(*m_owner, m_wrapper, entry, &runFlag))
        {
            result = 0;
        }
        CParameterException::UpdateProgress(job, ++counter);
    }
    // A failed preparation does not hold back the writes above, but it makes the result 0.
    return prepared != 0 && result != 0 ? 1 : 0;
}

int CInputOutputConfigurationException::Write(CParameterProcessBase* job, uint32_t& counter,
                                              const std::atomic<int>& runFlag)
{
    // No position is passed, so the writes of 255 add no progress steps.
    const int prepared = Prepare();
    return WriteEntries(job, counter, runFlag, prepared);
}
