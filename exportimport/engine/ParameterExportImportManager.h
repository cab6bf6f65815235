// CParameterExportImportManager: the object behind one parameter upload or download. It owns the
// report that every job of the run writes into, and chooses the wording of the engine's texts:
// 0 the export and import texts, 1 the upload and download texts.
#pragma once

#include "core/text/StdStr.h"

#include <memory>

class CParameterExportImportReportHandling;

class CParameterExportImportManager
{
public:
    static constexpr int kWordingExportImport = 0;
    static constexpr int kWordingUploadDownload = 1;

    // Makes the report with this manager as its owner.
    CParameterExportImportManager();
    CParameterExportImportManager(const CParameterExportImportManager&) = delete;
    CParameterExportImportManager& operator=(const CParameterExportImportManager&) = delete;
    virtual ~CParameterExportImportManager();

    CParameterExportImportReportHandling* GetReportHandling() const;
    int GetWording() const;
    void SetWording(int wording);
    // The folder of device descriptions that jobs read from (empty: none).
    const CStdStr& GetDescriptionFolder() const;

private:
    std::unique_ptr<CParameterExportImportReportHandling> m_report;
    int m_wording = kWordingExportImport;
    CStdStr m_descriptionFolder;
};
