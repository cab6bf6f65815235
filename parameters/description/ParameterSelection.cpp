/*
 * Keeps a list of owned parameter references together with a second list of plain pointers marking
 * the selected ones. Each selected pointer must refer to an element of the same object's owned
 * list, so both lists are cleared together.
 */
#include "parameters/description/ParameterSelection.h"

#include <algorithm>

void CParameterSelection::Reset()
{
    m_uniqueID.clear();
    m_userLevels.clear();
    m_selected.clear();
    m_parameters.clear();
}

void CParameterSelection::CopyFrom(const CParameterSelection& other)
{
    if (&other == this)
    {
        return;
    }
    Reset();
    m_uniqueID = other.m_uniqueID;
    m_userLevels = other.m_userLevels;
    for (const auto& parameter : other.m_parameters)
    {
        auto copy = std::make_unique<CParameterReference>();
        copy->CopyFrom(*parameter);
        m_parameters.push_back(std::move(copy));
    }
    // The other's pointers refer to its own parameters, so the selection is rebuilt by comparison.
    // If two parameters are equal and one was selected, both copies become selected.
    for (const auto& parameter : m_parameters)
    {
        if (std::any_of(other.m_selected.begin(), other.m_selected.end(),
                        [&](const CParameterReference* selected) { return parameter->IsEqual(selected) != 0; }))
        {
            m_selected.push_back(parameter.get());
        }
    }
}

CParameterReference& CParameterSelection::AddParameter(const CStdStr& uniqueIDRef, bool select)
{
    auto parameter = std::make_unique<CParameterReference>();
    parameter->SetIds(uniqueIDRef, CStdStr());
    m_parameters.push_back(std::move(parameter));
    if (select)
    {
        m_selected.push_back(m_parameters.back().get());
    }
    return *m_parameters.back();
}
