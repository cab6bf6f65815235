#include "exportimport/engine/ParameterExportImportFileError.h"

CParameterExportImportFileError::CParameterExportImportFileError(int kind, CStdStr fileName, CStdStr description)
    : m_kind(kind), m_fileName(std::move(fileName)), m_description(std::move(description))
{
}

CParameterExportImportFileError::~CParameterExportImportFileError() = default;
