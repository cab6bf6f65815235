/*
 * Groups the claimed parameters by object index and writes each group in two passes, first a
 * placeholder and then the real values. CollectParameter fills the groups, and Execute passes them
 * to WriteIndexGroups and clears them afterwards.
 */
#include "exportimport/engine/exceptions/SorivInputOutputParameterException.h"

#include "exportimport/engine/exceptions/IndexGroups.h"
#include "exportimport/engine/exceptions/ReportedWrite.h"
#include "parameters/model/ParameterEntry.h"

// No own value is written until every sub-entry has been written as 255, so a new assignment does
// not meet an old one still in place. For sub-indices 0, 1 and 2 this makes four writes, and the
// counter rises by 2.
int CSorivInputOutputParameterException::CInputOutputConfigurationException::Write(CParameterProcessBase* job,
                                                                                   uint32_t& counter,
                                                                                   const std::atomic<int>& runFlag)
{
    if (m_wrapper == nullptr || m_owner == nullptr)
    {
        return 0;
    }
    int result = 1;
    for (CParameterEntry* entry : m_entries)
    {
        if (entry->GetSubIndex() == 0)
        {
            continue;
        }
        // The parameter's bytes go back as they were, whether or not its access lets them be read.
        const uint8_t* bytes = nullptr;
        uint32_t count = 0;
        // A copy is needed because SetValueData below replaces the bytes that the pointer refers
        // to.
        std::vector<uint8_t> kept;
        if (entry->GetValueData(&bytes, &count))
        {
            kept.assign(bytes, bytes + count);
        }
        const uint8_t unassigned = kUnassigned;
        entry->SetValueData(&unassigned, 1);
        // Once a write has failed, result keeps further writes of both passes from being made. A
        // cleared run flag is no failure and leaves result at 1.
        if (result != 0 && !WriteReported(*m_owner, m_wrapper, entry, &runFlag))
        {
            result = 0;
        }
        if (!kept.empty())
        {
            entry->SetValueData(kept.data(), static_cast<uint32_t>(kept.size()));
        }
    }
    for (CParameterEntry* entry : m_entries)
    {
        if (entry->GetSubIndex() == 0)
        {
            continue;
        }
        if (result != 0 && !WriteReported(*m_owner, m_wrapper, entry, &runFlag))
        {
            result = 0;
        }
        // Counted for skipped writes too, so the progress covers the whole group after a failure.
        CParameterException::UpdateProgress(job, ++counter);
    }
    return result;
}

CSorivInputOutputParameterException::~CSorivInputOutputParameterException() = default;

int CSorivInputOutputParameterException::Reset()
{
    m_configurations.clear();
    return ResetCount();
}

int CSorivInputOutputParameterException::CollectParameter(CParameterEntry* entry)
{
    if (entry == nullptr || (entry->GetIndex() != 0x3142 && entry->GetIndex() != 0x3151))
    {
        return 0;
    }
    // The lambda makes the group for an index; this goes in as the owner, against which the group
    // reports its failed writes.
    AddToIndexGroup(m_configurations, entry->GetIndex(), entry, [this](uint16_t index) {
        return std::make_unique<CInputOutputConfigurationException>(index, m_wrapper, this);
    });
    return AddCount();
}

int CSorivInputOutputParameterException::Execute(CParameterProcessBase* job, uint32_t& position,
                                                 const std::atomic<int>& runFlag)
{
    const int result = WriteIndexGroups(m_configurations, job, position, m_count, runFlag);
    Reset();
    return result;
}
