/*
 * Holds back the tuning output parameters during collection and writes them in one go in Execute,
 * which then forgets them, so each download has to collect anew.
 */
#include "exportimport/engine/exceptions/PraxTuningOutputParameterException.h"

#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "parameters/model/ParameterEntry.h"

int CPraxTuningOutputParameterException::Reset()
{
    m_entries.clear();
    return ResetCount();
}

int CPraxTuningOutputParameterException::CollectParameter(CParameterEntry* entry)
{
    if (entry == nullptr || entry->GetIndex() < 0x3302 || entry->GetIndex() > 0x3304)
    {
        return 0;
    }
    // Only the pointer is kept, so the entry must live until Execute or Reset.
    m_entries.push_back(entry);
    return 1;
}

int CPraxTuningOutputParameterException::Execute(CParameterProcessBase* job, uint32_t& position,
                                                 const std::atomic<int>& runFlag)
{
    int result = m_wrapper != nullptr ? 1 : 0;
    if (m_wrapper != nullptr)
    {
        for (CParameterEntry* entry : m_entries)
        {
            uint32_t code = 0;
            // A cleared run flag skips the write but not the progress step. After a failure the
            // loop goes on with the next entry, and the result stays 0.
            if (runFlag.load() != 0 && !m_wrapper->WriteParameter(entry, &code))
            {
                ReportParameterError(entry, code);
                result = 0;
            }
            UpdateProgress(job, ++position);
        }
    }
    UpdateProgress(job, position);
    Reset();
    return result;
}
