/*
 * Claims the entries of a family's configuration objects, groups them by index and has each group
 * prepare and write itself. The index list and the handling of sub-index 0 come from the
 * constructor, the group type from MakeConfiguration.
 */
#include "exportimport/engine/exceptions/Kora4InputOutputParameterException.h"

#include "core/od/ObjectEntry.h"
#include "exportimport/engine/exceptions/IndexGroups.h"
#include "exportimport/engine/exceptions/InputOutputConfigurationException.h"

#include <algorithm>

CKora4InputOutputParameterException::CKora4InputOutputParameterException()
    : CKora4InputOutputParameterException({0x3142, 0x3151, 0x3161, 0x3181}, true)
{
}

CKora4InputOutputParameterException::CKora4InputOutputParameterException(std::initializer_list<uint16_t> indices,
                                                                         bool claimsSubIndex0)
    : m_indices(indices), m_claimsSubIndex0(claimsSubIndex0)
{
}

CKora4InputOutputParameterException::~CKora4InputOutputParameterException() = default;

std::unique_ptr<CInputOutputConfigurationException> CKora4InputOutputParameterException::MakeConfiguration(
    uint16_t index)
{
    return std::make_unique<CInputOutputConfigurationException>(index, m_wrapper, this);
}

int CKora4InputOutputParameterException::Reset()
{
    m_configurations.clear();
    return ResetCount();
}

int CKora4InputOutputParameterException::CollectObject(CObjectEntry* entry)
{
    // A refused sub-index 0 returns 0 and is not counted.
    if (entry == nullptr || std::find(m_indices.begin(), m_indices.end(), entry->GetIndex()) == m_indices.end() ||
        (entry->GetSubIndex() == 0 && !m_claimsSubIndex0))
    {
        return 0;
    }
    AddToIndexGroup(m_configurations, entry->GetIndex(), entry,
                    [this](uint16_t index) { return MakeConfiguration(index); });
    return AddCount();
}

int CKora4InputOutputParameterException::Execute(CParameterProcessBase* job, uint32_t& position,
                                                 const std::atomic<int>& runFlag)
{
    // A claimed sub-index 0 is in m_count but never written: with 4 claims from position 20, the
    // writes step to 23 and the closing update reports 24.
    const int result = WriteIndexGroups(m_configurations, job, position, m_count, runFlag);
    // Drops the groups with their borrowed entries, so the next run must collect again.
    Reset();
    return result;
}
