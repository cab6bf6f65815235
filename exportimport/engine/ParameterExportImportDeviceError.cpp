/*
 * Holds one device failure as a fixed record and derives its title and fallback code from the
 * kind.
 */
#include "exportimport/engine/ParameterExportImportDeviceError.h"

#include "core/error/ErrorCodes.h"
#include "exportimport/engine/ReportKindTitle.h"

CParameterExportImportDeviceError::CParameterExportImportDeviceError(int kind, CStdStr description, uint32_t errorCode)
    : m_kind(kind), m_description(std::move(description)), m_errorCode(errorCode)
{
}

CParameterExportImportDeviceError::~CParameterExportImportDeviceError() = default;

uint32_t CParameterExportImportDeviceError::CauseCode(int kind)
{
    // Only kind 2 is told apart: 1, and equally an unknown kind such as 7, gives the store code.
    return kind == 2 ? ErrorCode::kParameterRestore : ErrorCode::kParameterStore;
}

bool CParameterExportImportDeviceError::GetTitle(CStdStr* title) const
{
    return LookUpKindTitle(m_kind, {9261, 9262}, title);
}
