#include "exportimport/engine/exceptions/BrelModesOfOperationParameterException.h"

#include "core/od/ObjectEntry.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"

int CBrelModesOfOperationParameterException::Reset()
{
    m_modeOfOperation = nullptr;
    return ResetCount();
}

int CBrelModesOfOperationParameterException::CollectObject(CObjectEntry* entry)
{
    if (entry == nullptr || entry->GetIndex() != 0x6060 || entry->GetSubIndex() != 0)
    {
        return 0;
    }
    m_modeOfOperation = entry;
    AddCount();
    return 1;
}

int CBrelModesOfOperationParameterException::Execute(CParameterProcessBase* job, uint32_t& position,
                                                     const std::atomic<int>& runFlag)
{
    uint32_t step = position;
    int result = CParameterException::Execute(job, position, runFlag);
    if (m_wrapper != nullptr && m_modeOfOperation != nullptr)
    {
        uint32_t code = 0;
        if (runFlag.load() != 0 && !m_wrapper->WriteObject(m_modeOfOperation, &code))
        {
            ReportObjectError(1, m_modeOfOperation, code);
            result = 0;
        }
        UpdateProgress(job, ++step);
    }
    UpdateProgress(job, position);
    Reset();
    return result;
}
