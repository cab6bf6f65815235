/*
 * Runs the export of a device's parameters into a profile file as a job. Run checks that a device,
 * a file and a template file are there, connects the report, leaves the actual work to RunSteps
 * and then announces the outcome by message, callback and finish state. The device has to be set
 * beforehand, and the parameter file object is replaced before and after the steps, so nothing is
 * carried over in it from one run to the next.
 */
#include "exportimport/formats/profile/ProfileParameterExport.h"

#include "core/platform/MemFile.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/ParameterExportImportCallback.h"
#include "exportimport/engine/ParameterExportImportManager.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/formats/EddFileInfo.h"
#include "exportimport/formats/profile/ProfileParameterFile.h"

#include <ctime>
#include <pwd.h>
#include <unistd.h>

namespace
{
constexpr unsigned kParametersExported = 9314;
constexpr unsigned kFailedExportingParameters = 9315;
constexpr unsigned kParametersUploaded = 9302;
constexpr unsigned kFailedUploadingParameters = 9303;
// The longest account name the files take.
constexpr size_t kMaxUserNameLength = 256;
} // namespace

CProfileParameterExport::CProfileParameterExport() = default;

CProfileParameterExport::~CProfileParameterExport()
{
    Stop();
}

// A refused device leaves the one set earlier in place. Only the pointer is stored, so the device
// must outlive its use here.
int CProfileParameterExport::SetParameterDevice(CParameterDevice* device)
{
    if (device == nullptr || !device->IsKindOf(GetDeviceClassName()))
    {
        return 0;
    }
    m_device = device;
    return 1;
}

int CProfileParameterExport::GetFileType(CStdStr& description, CStdStr& extension)
{
    return m_file ? m_file->GetFileType(description, extension) : 0;
}

int CProfileParameterExport::GetDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion,
                                               uint16_t* applicationNumber, uint16_t* applicationVersion)
{
    if (m_device == nullptr || m_device->GetCommunication() == nullptr)
    {
        return 0;
    }
    return m_device->GetCommunication()->GetDeviceVersions(softwareVersion, hardwareVersion, applicationNumber,
                                                           applicationVersion, nullptr);
}

CStdStr CProfileParameterExport::GetReportFileText() const
{
    return m_fileName;
}

// With false, Run itself calls OnStarted and OnFinished and then drops the callback; an override
// that returns true takes over all three.
bool CProfileParameterExport::ReportsFromThreadHooks() const
{
    return false;
}

CStdStr CProfileParameterExport::GetUserName()
{
    passwd entry;
    passwd* result = nullptr;
    char buffer[4096];
    // getpwuid_r returns 0 with a null result when the user has no account entry, so both are
    // checked. Any failure gives an empty name, and the export goes on without one.
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof(buffer), &result) != 0 || result == nullptr ||
        result->pw_name == nullptr)
    {
        return CStdStr();
    }
    // pw_name points into the local buffer, hence the copy before returning.
    std::string name(result->pw_name);
    if (name.size() > kMaxUserNameLength)
    {
        name.resize(kMaxUserNameLength);
    }
    return CStdStr(name);
}

bool CProfileParameterExport::FillFileHeader(CEddFileInfo& fileInfo) const
{
    if (GetFactory() == nullptr)
    {
        return false;
    }
    fileInfo.SetFileName(ExtractFileName(m_fileName));
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    fileInfo.SetCreationDate(&now);
    fileInfo.SetFileCreator(GetUserName());
    return true;
}

// Relies on Run having checked m_device, and has to follow CreateParameterFile, as the report is
// attached to the current file object. Device and file receive the report even when its Reset
// fails; only the header is then left out.
void CProfileParameterExport::PrepareReport()
{
    if (m_report == nullptr)
    {
        return;
    }
    if (m_report->Reset())
    {
        CStdStr deviceName;
        m_device->GetCommunicationName(deviceName);
        m_report->SetReportHeader(GetReportFileText(), deviceName, GetReportTitle());
    }
    m_device->SetReportHandling(m_report);
    m_file->SetReportHandling(m_report);
}

// The wording selects the pair of messages: a successful run with upload wording adds 9302, a
// failed one 9303. Any other wording adds none.
void CProfileParameterExport::AddClosingMessage(bool success)
{
    const int wording = GetReportWording();
    if (wording == CParameterExportImportManager::kWordingExportImport)
    {
        AddMessage(CStdStr(success ? kParametersExported : kFailedExportingParameters), success ? 1 : 0);
    }
    else if (wording == CParameterExportImportManager::kWordingUploadDownload)
    {
        AddMessage(CStdStr(success ? kParametersUploaded : kFailedUploadingParameters), success ? 1 : 0);
    }
}

uint32_t CProfileParameterExport::Run()
{
    // InitializeApartment stands last, so it is called only when the rest is present and each
    // success is paired with the UninitializeApartment below.
    if (m_device != nullptr && m_file && m_templateFile && InitializeApartment())
    {
        if (!ReportsFromThreadHooks() && m_callback != nullptr)
        {
            m_callback->OnStarted();
        }
        ClearMessages();
        m_file = CreateParameterFile();
        ClearProcessTexts();
        ResetProgress();
        PrepareReport();

        const int result = RunSteps();
        // Sampled once, so that message, callback and finish state agree even if a stop arrives in
        // between.
        const bool stopped = !IsRunning();
        // A stopped run has exported nothing, whatever its steps had reached.
        AddClosingMessage(result != 0 && !stopped);
        if (!ReportsFromThreadHooks() && m_callback != nullptr)
        {
            m_callback->OnFinished(result != 0 && !stopped ? 1 : 0, stopped ? 1 : 0);
        }
        SetFinished(result, stopped ? 1 : 0);
        UninitializeApartment();
    }
    else
    {
        // Nothing was touched; the job still ends, as failed.
        SetFinished(0, 0);
    }
    // Reached on both paths: what the run left in the file object is discarded, and GetFileType
    // still has an object to ask.
    m_file = CreateParameterFile();
    if (!ReportsFromThreadHooks())
    {
        m_callback = nullptr;
    }
    m_runFlag = 0;
    return 0;
}
