// CParameterExportImportFileError: the report's record of a parameter file that could not be
// loaded (kind 1) or stored (kind 2), with the error code that names its cause when one does.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CParameterExportImportFileError
{
public:
    // An error code of 0 names no cause.
    CParameterExportImportFileError(int kind, CStdStr fileName, CStdStr description, uint32_t errorCode = 0);
    virtual ~CParameterExportImportFileError();

    int GetKind() const { return m_kind; }
    const CStdStr& GetFileName() const { return m_fileName; }
    const CStdStr& GetDescription() const { return m_description; }
    uint32_t GetErrorCode() const { return m_errorCode; }
    // "Error Loading File" (kind 1) or "Error Storing File" (kind 2); false for another kind.
    bool GetTitle(CStdStr* title) const;

private:
    int m_kind;
    CStdStr m_fileName;
    CStdStr m_description;
    uint32_t m_errorCode;
};
