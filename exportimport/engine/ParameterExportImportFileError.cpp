#include "exportimport/engine/ParameterExportImportFileError.h"

#include "exportimport/engine/ReportKindTitle.h"

CParameterExportImportFileError::CParameterExportImportFileError(int kind, CStdStr fileName, CStdStr description)
    : m_kind(kind), m_fileName(std::move(fileName)), m_description(std::move(description))
{
}

CParameterExportImportFileError::~CParameterExportImportFileError() = default;

bool CParameterExportImportFileError::GetTitle(CStdStr* title) const
{
    return LookUpKindTitle(m_kind, {9263, 9264}, title);
}
