#include "exportimport/engine/exceptions/AxisDataException.h"

#include "core/od/ObjectEntry.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/exceptions/ReportedWrite.h"

int CAxisDataException::Reset()
{
    m_entries.clear();
    return ResetCount();
}

int CAxisDataException::CollectObject(CObjectEntry* entry)
{
    if (entry == nullptr || entry->GetIndex() < 0x5280 || entry->GetIndex() > 0x529F || entry->GetSubIndex() != 1)
    {
        return 0;
    }
    m_entries.push_back(entry);
    AddCount();
    AddCount();
    return 1;
}

int CAxisDataException::Execute(CParameterProcessBase* job, uint32_t& position, const std::atomic<int>& runFlag)
{
    int result = m_wrapper != nullptr ? 1 : 0;
    if (m_wrapper != nullptr)
    {
        for (CObjectEntry* entry : m_entries)
        {
            // The 0 has the width of the file's value, which is the device object's.
            CObjectEntry cleared;
            cleared.Assign(*entry);
            cleared.m_value.assign(entry->m_value.size(), 0);
            uint32_t code = 0;
            if (runFlag.load() != 0 && !m_wrapper->WriteObject(&cleared, &code))
            {
                result = 0;
            }
            UpdateProgress(job, ++position);
        }
        for (CObjectEntry* entry : m_entries)
        {
            result = WriteReportedStep(*this, m_wrapper, entry, runFlag, job, position) ? result : 0;
        }
    }
    Reset();
    return result;
}
