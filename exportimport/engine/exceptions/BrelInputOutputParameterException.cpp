#include "exportimport/engine/exceptions/BrelInputOutputParameterException.h"

#include "exportimport/engine/exceptions/BrelInputOutputConfigurationException.h"

CBrelInputOutputParameterException::CBrelInputOutputParameterException()
    : CKora4InputOutputParameterException({0x3142, 0x3151, 0x3161, 0x3171}, true)
{
}

std::unique_ptr<CInputOutputConfigurationException> CBrelInputOutputParameterException::MakeConfiguration(
    uint16_t index)
{
    return std::make_unique<CBrelInputOutputConfigurationException>(index, m_wrapper, this);
}

int CBrelInputOutputParameterException::Execute(CParameterProcessBase* job, uint32_t& position,
                                                const std::atomic<int>& runFlag)
{
    CParameterException::Execute(job, position, runFlag);
    std::vector<int> prepared(m_configurations.size(), 0);
    for (size_t object = 0; object < m_configurations.size(); ++object)
    {
        if (runFlag.load() != 0)
        {
            prepared[object] = m_configurations[object]->Prepare(job, &position);
        }
    }
    uint32_t counter = position;
    int result = 1;
    for (size_t object = 0; object < m_configurations.size(); ++object)
    {
        if (runFlag.load() != 0 && !m_configurations[object]->WriteEntries(job, counter, runFlag, prepared[object]))
        {
            result = 0;
        }
    }
    UpdateProgress(job, position);
    Reset();
    return result;
}
