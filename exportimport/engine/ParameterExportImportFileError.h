// CParameterExportImportFileError: the report's record of a parameter file that could not be
// loaded (kind 1) or stored (kind 2), and the code a job that fails on it answers with: "Bad
// parameter" unless the cause has a code of its own.
#pragma once

#include "core/error/ErrorCodes.h"
#include "core/text/StdStr.h"

#include <cstdint>

class CParameterExportImportFileError
{
public:
    CParameterExportImportFileError(int kind, CStdStr fileName, CStdStr description,
                                    uint32_t errorCode = ErrorCode::kBadParameter);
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
