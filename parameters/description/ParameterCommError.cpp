/*
 * Implements the value handling of communication errors: clearing, deep copying and archiving.
 * Clone and the list copy both create new objects, so a holder of a copy is not affected by later
 * changes to the original.
 */
#include "parameters/description/ParameterCommError.h"

#include "core/archive/Archive.h"
#include "parameters/description/DescriptionLists.h"
#include "parameters/model/ArchiveLists.h"

CParameterCommError::CParameterCommError() = default;

CParameterCommError::~CParameterCommError() = default;

CParameterCommError* CParameterCommError::Clone() const
{
    return DescriptionLists::NewCopy(*this);
}

void CParameterCommError::Reset()
{
    m_uniqueID.clear();
    m_errorCode = 0;
    m_labels.RemoveAll();
}

void CParameterCommError::CopyFrom(const CParameterCommError& other)
{
    if (&other == this)
    {
        return;
    }
    m_uniqueID = other.m_uniqueID;
    m_errorCode = other.m_errorCode;
    m_labels.CopyFrom(other.m_labels);
}

void CParameterCommError::Serialize(CArchive& archive)
{
    // The order of the fields is the archive layout; changing it makes existing archives
    // unreadable. Reset is handed over as the step that undoes a partly read error.
    ArchiveLists::Guarded(
        archive,
        [&] {
            ArchiveLists::Field(archive, m_uniqueID);
            ArchiveLists::Field(archive, m_errorCode);
            m_labels.Serialize(archive);
        },
        [&] { Reset(); });
}

CCommErrors::CCommErrors() = default;

CCommErrors::~CCommErrors() = default;

void CCommErrors::CopyFrom(const CCommErrors& other)
{
    DescriptionLists::CloneAll(m_errors, other.m_errors);
}
