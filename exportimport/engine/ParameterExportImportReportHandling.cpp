#include "exportimport/engine/ParameterExportImportReportHandling.h"

#include "exportimport/engine/ParameterExportImportFileError.h"

CParameterExportImportReportHandling::CParameterExportImportReportHandling(CParameterExportImportManager* owner)
    : m_owner(owner)
{
}

CParameterExportImportReportHandling::~CParameterExportImportReportHandling() = default;

CParameterExportImportManager* CParameterExportImportReportHandling::GetOwner() const
{
    return m_owner;
}

int CParameterExportImportReportHandling::AddFileError(int kind, CStdStr fileName, CStdStr description)
{
    if (m_fileError != nullptr)
    {
        return 0;
    }
    m_fileError = std::make_unique<CParameterExportImportFileError>(kind, std::move(fileName), std::move(description));
    return 1;
}

const CParameterExportImportFileError* CParameterExportImportReportHandling::GetFileError() const
{
    return m_fileError.get();
}
