/*
 * Holds the identity that the derived kinds share; Set and CopyFrom replace all three parts
 * together, and the labels go through their own CopyFrom.
 */
#include "parameters/description/InputOutputBase.h"

CInputOutputBase::CInputOutputBase() = default;

CInputOutputBase::~CInputOutputBase() = default;

bool CInputOutputBase::Set(CStdStr uniqueID, CStdStr id, const CLabels& labels)
{
    // The texts arrive by value, so they can be moved in.
    m_uniqueID = std::move(uniqueID);
    m_id = std::move(id);
    m_labels.CopyFrom(labels);
    return true;
}

void CInputOutputBase::CopyFrom(const CInputOutputBase& other)
{
    if (&other == this)
    {
        return;
    }
    m_uniqueID = other.m_uniqueID;
    m_id = other.m_id;
    m_labels.CopyFrom(other.m_labels);
}
