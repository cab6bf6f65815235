// CParameterUnits: one group of units of a device description's unitsList ("units"): its uniqueID,
// the kind of access that may use it (1 "Controller", 2 "Axis", 0 other) and its physical
// quantities, each with its units, in document order.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <memory>
#include <vector>

class CParameterPhysicalQuantity;

class CParameterUnits
{
public:
    static constexpr int32_t kController = 1;
    static constexpr int32_t kAxis = 2;

    CParameterUnits();
    virtual ~CParameterUnits();
    virtual CParameterUnits* Clone() const;
    CParameterUnits(const CParameterUnits&) = delete;
    CParameterUnits& operator=(const CParameterUnits&) = delete;

    CParameterUnits& CopyFrom(const CParameterUnits& other);

    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    int32_t GetKindOfAccess() const { return m_kindOfAccess; }
    void SetKindOfAccess(int32_t kindOfAccess) { m_kindOfAccess = kindOfAccess; }
    std::vector<std::unique_ptr<CParameterPhysicalQuantity>>& PhysicalQuantities() { return m_physicalQuantities; }
    const std::vector<std::unique_ptr<CParameterPhysicalQuantity>>& PhysicalQuantities() const
    {
        return m_physicalQuantities;
    }

private:
    CStdStr m_uniqueID;
    int32_t m_kindOfAccess = 0;
    std::vector<std::unique_ptr<CParameterPhysicalQuantity>> m_physicalQuantities;
};
