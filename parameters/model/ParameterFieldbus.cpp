/*
 * Builds and copies fieldbus and controller restrictions: each Clone fills a default object
 * through the shared CopyFrom, and the caller owns the result.
 */
#include "parameters/model/ParameterFieldbus.h"

CParameterFieldbus::CParameterFieldbus(const CStdStr& type, const CStdStr& restrictions)
    : m_type(type), m_notAvailable(restrictions.CompareNoCase("NotAvailable") == 0 ? 1 : 0)
{
}

CParameterFieldbus* CParameterFieldbus::Clone() const
{
    auto* clone = new CParameterFieldbus();
    clone->CopyFrom(*this);
    return clone;
}

void CParameterFieldbus::CopyFrom(const CParameterFieldbus& other)
{
    m_notAvailable = other.m_notAvailable;
    m_type = other.m_type;
}

// Overridden so that cloning through a base pointer keeps the derived type.
CParameterControllerType* CParameterControllerType::Clone() const
{
    auto* clone = new CParameterControllerType();
    clone->CopyFrom(*this);
    return clone;
}
