/*
 * Copies a group of units together with its physical quantities, with a self-copy leaving
 * everything as it is.
 */
#include "parameters/description/ParameterUnits.h"

#include "parameters/description/DescriptionLists.h"
#include "parameters/model/ParameterUnit.h"

CParameterUnits::CParameterUnits() = default;

// Defined here because destroying the owned quantities needs their complete type, which the header
// only forward-declares.
CParameterUnits::~CParameterUnits() = default;

CParameterUnits* CParameterUnits::Clone() const
{
    return DescriptionLists::NewCopy(*this);
}

CParameterUnits& CParameterUnits::CopyFrom(const CParameterUnits& other)
{
    if (&other == this)
    {
        return *this;
    }
    m_uniqueID = other.m_uniqueID;
    m_kindOfAccess = other.m_kindOfAccess;
    DescriptionLists::CloneAll(m_physicalQuantities, other.m_physicalQuantities);
    return *this;
}
