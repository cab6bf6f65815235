/*
 * Holds the groups of units and finds a single unit by its identifier across all of them.
 */
#include "parameters/description/ParameterUnitsList.h"

#include "parameters/description/DescriptionLists.h"
#include "parameters/description/ParameterUnits.h"
#include "parameters/model/ParameterUnit.h"

CParameterUnitsList::CParameterUnitsList() = default;

CParameterUnitsList::~CParameterUnitsList() = default;

void CParameterUnitsList::CopyFrom(const CParameterUnitsList& other)
{
    DescriptionLists::CloneAll(m_groups, other.m_groups);
}

void CParameterUnitsList::RemoveAll()
{
    m_groups.clear();
}

CParameterUnit* CParameterUnitsList::FindUnit(CStdStr uniqueID) const
{
    // An empty identifier finds nothing, even if some unit has an empty one itself.
    if (uniqueID.empty())
    {
        return nullptr;
    }
    for (const auto& group : m_groups)
    {
        for (const auto& quantity : group->PhysicalQuantities())
        {
            for (const auto& unit : quantity->Units())
            {
                if (unit->GetUniqueID() == uniqueID)
                {
                    // The first match in group, quantity and unit order wins; the pointer is
                    // borrowed from the list's contents.
                    return unit.get();
                }
            }
        }
    }
    return nullptr;
}
