#include "exportimport/engine/ParameterExportImportManager.h"

#include "exportimport/engine/ParameterExportImportReportHandling.h"

CParameterExportImportManager::CParameterExportImportManager()
    : m_report(std::make_unique<CParameterExportImportReportHandling>(this))
{
}

CParameterExportImportManager::~CParameterExportImportManager() = default;

CParameterExportImportReportHandling* CParameterExportImportManager::GetReportHandling() const
{
    return m_report.get();
}

int CParameterExportImportManager::GetWording() const
{
    return m_wording;
}

void CParameterExportImportManager::SetWording(int wording)
{
    m_wording = wording;
}

const CStdStr& CParameterExportImportManager::GetDescriptionFolder() const
{
    return m_descriptionFolder;
}
