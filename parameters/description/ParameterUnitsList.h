// CParameterUnitsList: the units groups of a device description's unitsList in document order, and
// the lookup of a unit by its uniqueID through all of them.
#pragma once

#include "core/text/StdStr.h"

#include <memory>
#include <vector>

class CParameterUnit;
class CParameterUnits;

class CParameterUnitsList
{
public:
    CParameterUnitsList();
    virtual ~CParameterUnitsList();
    CParameterUnitsList(const CParameterUnitsList&) = delete;
    CParameterUnitsList& operator=(const CParameterUnitsList&) = delete;

    void CopyFrom(const CParameterUnitsList& other);
    void RemoveAll();
    // The first unit of that uniqueID (exactly) in document order: groups, their quantities, their
    // units; none for the empty text. Not owned.
    CParameterUnit* FindUnit(CStdStr uniqueID) const;

    std::vector<std::unique_ptr<CParameterUnits>>& Groups() { return m_groups; }
    const std::vector<std::unique_ptr<CParameterUnits>>& Groups() const { return m_groups; }

private:
    std::vector<std::unique_ptr<CParameterUnits>> m_groups;
};
