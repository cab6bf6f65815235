// CParameterExportImportReportHandling: the written record of one export, import or conversion
// job, which the manager owns and every job, file and device of the run adds to. It names the
// manager that made it, whose wording the jobs' texts follow.
#pragma once

#include "core/text/StdStr.h"

#include <memory>

class CParameterExportImportFileError;
class CParameterExportImportManager;

class CParameterExportImportReportHandling
{
public:
    explicit CParameterExportImportReportHandling(CParameterExportImportManager* owner = nullptr);
    CParameterExportImportReportHandling(const CParameterExportImportReportHandling&) = delete;
    CParameterExportImportReportHandling& operator=(const CParameterExportImportReportHandling&) = delete;
    virtual ~CParameterExportImportReportHandling();

    // The manager that made the report, or null.
    CParameterExportImportManager* GetOwner() const;

    // Keeps the file error when none is held and answers 1; the first one wins (0).
    int AddFileError(int kind, CStdStr fileName, CStdStr description);
    // The file error, or null.
    const CParameterExportImportFileError* GetFileError() const;

private:
    CParameterExportImportManager* m_owner;
    std::unique_ptr<CParameterExportImportFileError> m_fileError;
};
