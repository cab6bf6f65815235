// CParameterExportImportReportHandling: the written record of one export, import or conversion
// job, which the manager owns and every job, file and device of the run adds to: a header, the
// first file error, the first device error and the networks with their records. It renders itself
// as an XML document, as plain text or, through the report stylesheet, as HTML, and shows that;
// it is never written to a file. It names the manager that made it, whose wording the jobs' texts
// follow.
#pragma once

#include "core/error/ErrorCodes.h"
#include "core/text/StdStr.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

class CMemFile;
class CParameterExportImportDeviceError;
class CParameterExportImportFileError;
class CParameterExportImportManager;
class CParameterExportImportNetwork;

class CParameterExportImportReportHandling
{
public:
    static constexpr int kRenderingText = 0;
    static constexpr int kRenderingHtml = 1;

    explicit CParameterExportImportReportHandling(CParameterExportImportManager* owner = nullptr);
    CParameterExportImportReportHandling(const CParameterExportImportReportHandling&) = delete;
    CParameterExportImportReportHandling& operator=(const CParameterExportImportReportHandling&) = delete;
    virtual ~CParameterExportImportReportHandling();

    // The manager that made the report, or null.
    CParameterExportImportManager* GetOwner() const;

    void SetReportHeader(CStdStr fileText, CStdStr deviceText, CStdStr title);
    // Deletes the networks, the file error and the device error; the header, the current network
    // name and the settings stay.
    bool Reset();

    // Keeps the file error when none is held and answers 1; the first one wins (0).
    // The code is the one a job that fails on it answers with.
    int AddFileError(int kind, CStdStr fileName, CStdStr description,
                     uint32_t errorCode = ErrorCode::kBadParameter);
    // The file error, or null.
    const CParameterExportImportFileError* GetFileError() const;
    // Keeps the device error when none is held; the first one wins (false).
    bool AddDeviceError(int kind, CStdStr description, uint32_t errorCode = 0);
    // The device error, or null.
    const CParameterExportImportDeviceError* GetDeviceError() const;
    // The code of a job that failed with this report: the file error's; else the first code of
    // an object error, networks and records in order; else the code of the first object error's
    // kind; else the device error's; else "Unknown parameter export/import failure".
    uint32_t GetFailureCode() const;

    // Later entries go to the network of this name (exact comparison).
    void SetCurrentNetwork(CStdStr name);
    // The network of the current name, appended empty when there is none.
    bool GetCurrentNetwork(CParameterExportImportNetwork** network);
    bool AddObjectError(int32_t kind, uint16_t index, uint8_t subIndex, CStdStr name, CStdStr value,
                        uint32_t errorCode, CStdStr description);
    bool AddObjectConversion(uint16_t index, uint8_t subIndex, CStdStr name, uint16_t oldVersion,
                             uint16_t newVersion, CStdStr oldValue, CStdStr newValue);
    // The two software versions between which the current network's values are converted.
    void SetNetworkVersions(uint16_t oldVersion, uint16_t newVersion);
    const std::vector<std::unique_ptr<CParameterExportImportNetwork>>& GetNetworks() const;

    // 0 plain text, any other value HTML.
    void SetRenderingKind(int kind);
    int GetRenderingKind() const;
    // The local time that the renderings write as their date (tests fix it); the clock by default.
    void SetTimeSource(std::function<std::tm()> localTime);

    bool WriteXmlReport(CStdStr* text);
    bool WriteTextReport(CStdStr* text);
    bool WriteHtmlReport(CStdStr* text);
    // The rendering of the rendering kind, every byte of it, into the file.
    bool BuildReport(CMemFile* file);
    // Shows the report in the viewer of its rendering kind when it holds a file or device error
    // or a network with content, or "Failed Creating Report" when it cannot be rendered.
    void ShowReport();

private:
    bool HasAnythingToShow() const;
    CStdStr FormatDate() const;

    CParameterExportImportManager* m_owner;
    CStdStr m_fileText;
    CStdStr m_deviceText;
    CStdStr m_title;
    std::unique_ptr<CParameterExportImportFileError> m_fileError;
    std::unique_ptr<CParameterExportImportDeviceError> m_deviceError;
    std::vector<std::unique_ptr<CParameterExportImportNetwork>> m_networks;
    int m_renderingKind = kRenderingText;
    // 1 writes the Index and SubIndex columns; no other value is ever set.
    int m_indexMode = 1;
    CStdStr m_currentNetworkName;
    std::function<std::tm()> m_localTime;
};
