/*
 * Copies the four template lists of a description and looks up conditional supports and flags by
 * unique ID.
 */
#include "parameters/model/ParameterTemplates.h"

#include "parameters/model/ArchiveLists.h"
#include "parameters/model/ParameterAllowedValues.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/ParameterConfigurationSet.h"
#include "parameters/model/ParameterFlags.h"

namespace
{
// Linear search in list order, so a later duplicate of an ID is not reached. The list keeps
// ownership of the result, which is valid only as long as its element.
template <class T>
T* FindByUniqueID(const std::vector<std::unique_ptr<T>>& list, const CStdStr& uniqueID)
{
    if (uniqueID.empty())
    {
        return nullptr;
    }
    for (const auto& element : list)
    {
        if (element->GetUniqueID() == uniqueID)
        {
            return element.get();
        }
    }
    return nullptr;
}
}

CParameterTemplates::CParameterTemplates() = default;

// Defined here because the header only declares the element types, and destroying a unique_ptr
// needs the complete type.
CParameterTemplates::~CParameterTemplates() = default;

void CParameterTemplates::CopyFrom(const CParameterTemplates& other)
{
    if (&other == this)
    {
        return;
    }
    ArchiveLists::CopyOwned(m_allowedValues, other.m_allowedValues);
    ArchiveLists::CopyOwned(m_conditionalSupports, other.m_conditionalSupports);
    ArchiveLists::CopyOwned(m_configurationSets, other.m_configurationSets);
    ArchiveLists::CopyOwned(m_flags, other.m_flags);
}

CParameterConditionalSupport* CParameterTemplates::FindConditionalSupport(const CStdStr& uniqueID) const
{
    return FindByUniqueID(m_conditionalSupports, uniqueID);
}

CParameterFlags* CParameterTemplates::FindFlags(const CStdStr& uniqueID) const
{
    return FindByUniqueID(m_flags, uniqueID);
}
