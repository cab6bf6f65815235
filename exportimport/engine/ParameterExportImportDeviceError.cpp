#include "exportimport/engine/ParameterExportImportDeviceError.h"

#include "exportimport/engine/ReportKindTitle.h"

CParameterExportImportDeviceError::CParameterExportImportDeviceError(int kind, CStdStr description)
    : m_kind(kind), m_description(std::move(description))
{
}

CParameterExportImportDeviceError::~CParameterExportImportDeviceError() = default;

bool CParameterExportImportDeviceError::GetTitle(CStdStr* title) const
{
    return LookUpKindTitle(m_kind, {9261, 9262}, title);
}
