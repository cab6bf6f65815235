// CParameterExportImportFileError: the report's record of a parameter file that could not be
// loaded (kind 1) or stored (kind 2).
#pragma once

#include "core/text/StdStr.h"

class CParameterExportImportFileError
{
public:
    CParameterExportImportFileError(int kind, CStdStr fileName, CStdStr description);
    virtual ~CParameterExportImportFileError();

    int GetKind() const { return m_kind; }
    const CStdStr& GetFileName() const { return m_fileName; }
    const CStdStr& GetDescription() const { return m_description; }
    // "Error Loading File" (kind 1) or "Error Storing File" (kind 2); false for another kind.
    bool GetTitle(CStdStr* title) const;

private:
    int m_kind;
    CStdStr m_fileName;
    CStdStr m_description;
};
