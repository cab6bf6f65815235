/*
 * Fixes the kind, file name, description and code of a file error at construction, and looks its
 * title up from the kind only on request.
 */
#include "exportimport/engine/ParameterExportImportFileError.h"

#include "exportimport/engine/ReportKindTitle.h"

CParameterExportImportFileError::CParameterExportImportFileError(int kind, CStdStr fileName, CStdStr description,
                                                                 uint32_t errorCode)
    : m_kind(kind), m_fileName(std::move(fileName)), m_description(std::move(description)), m_errorCode(errorCode)
{
}

CParameterExportImportFileError::~CParameterExportImportFileError() = default;

bool CParameterExportImportFileError::GetTitle(CStdStr* title) const
{
    // Kind 1 takes the first id, 9263, and kind 2 takes 9264.
    return LookUpKindTitle(m_kind, {9263, 9264}, title);
}
