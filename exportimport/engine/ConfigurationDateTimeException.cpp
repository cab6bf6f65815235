/*
 * Gathers up to two object entries of one index during collection and writes them in Execute,
 * which then resets the claims. Every accepted claim adds to the count, so a replaced entry still
 * takes up a progress step.
 */
#include "exportimport/engine/ConfigurationDateTimeException.h"

#include "core/od/ObjectEntry.h"
#include "exportimport/engine/exceptions/ReportedWrite.h"

CConfigurationDateTimeException::CConfigurationDateTimeException(uint16_t index) : m_index(index)
{
}

int CConfigurationDateTimeException::Reset()
{
    m_date = nullptr;
    m_time = nullptr;
    return ResetCount();
}

int CConfigurationDateTimeException::CollectObject(CObjectEntry* entry)
{
    if (entry == nullptr || entry->GetIndex() != m_index || (entry->GetSubIndex() != 1 && entry->GetSubIndex() != 2))
    {
        return 0;
    }
    (entry->GetSubIndex() == 1 ? m_date : m_time) = entry;
    AddCount();
    return 1;
}

int CConfigurationDateTimeException::Execute(CParameterProcessBase* job, uint32_t& position,
                                             const std::atomic<int>& runFlag)
{
    position += m_count;
    uint32_t step = position - m_count;
    int result = m_wrapper != nullptr ? 1 : 0;
    if (m_wrapper != nullptr)
    {
        // The date goes before the time. A failed date does not stop the time from being written,
        // but the result stays 0.
        for (CObjectEntry* entry : {m_date, m_time})
        {
            if (entry == nullptr)
            {
                continue;
            }
            result = WriteReportedStep(*this, m_wrapper, entry, runFlag, job, step) ? result : 0;
        }
    }
    UpdateProgress(job, position);
    Reset();
    return result;
}
