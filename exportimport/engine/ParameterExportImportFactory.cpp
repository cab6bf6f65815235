/*
 * Keeps the jobs of a device family and directs file names, state queries and template requests to
 * the one that fits. The Add calls fill the lists; a Select call then drops the earlier choice and
 * sets a plain pointer to a job in one list, which the state, result and template methods read.
 * The report and the wrapper are borrowed and passed on whether they are set before or after the
 * objects that use them. The factory's own state answers while no job is selected.
 */
#include "exportimport/engine/ParameterExportImportFactory.h"

#include "core/error/ErrorCodes.h"
#include "exportimport/engine/ParameterConversion.h"
#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/ParameterExport.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/ParameterFile.h"
#include "exportimport/engine/ParameterImport.h"
#include "firmware/ApplicationAdjustment.h"

#include <algorithm>

namespace
{
using PackageTemplate = int (CApplicationAdjustment::*)(CStdStr, CMemFile*);
using VersionTemplate = int (CApplicationAdjustment::*)(uint16_t, uint16_t, uint16_t, uint16_t, CMemFile*);

// Ties an extension to the two provider calls that can fill a template of that kind.
// LoadTemplateFile walks the table, so a new kind needs one row here, with the extension in lower
// case.
struct STemplateKind
{
    const char* extension;
    PackageTemplate fromPackage;
    VersionTemplate byVersion;
};

// The template kinds in the order of the search.
const STemplateKind kTemplateKinds[] = {
    {"xdd", &CApplicationAdjustment::GetXddTemplateFromPackage, &CApplicationAdjustment::GetXddTemplate},
    {"dcf", &CApplicationAdjustment::GetDcfTemplateFromPackage, &CApplicationAdjustment::GetDcfTemplate},
    {"xml", &CApplicationAdjustment::GetXmlTemplateFromPackage, &CApplicationAdjustment::GetXmlTemplate},
};

// The first job of the list whose extension fits, or null.
template <typename Job, typename Fits>
Job* FindFirst(const std::vector<std::unique_ptr<Job>>& jobs, Fits fits)
{
    // List order decides between two jobs with the same extension. The pointer returned stays
    // owned by the list and is valid only until that list is cleared.
    const auto found = std::find_if(jobs.begin(), jobs.end(), [&](const auto& job) { return fits(*job); });
    return found != jobs.end() ? found->get() : nullptr;
}

bool SameExtension(const CStdStr& a, const CStdStr& b)
{
    return a.CompareNoCase(b.c_str()) == 0;
}

// A job's result from the state it ended in; false for a job that has none.
bool ResultOf(CParameterProcessBase& job, int* success, uint32_t* errorCode)
{
    // The state is read once, so both tests below judge the same value even if the worker changes
    // it meanwhile.
    const int state = job.GetProcessState();
    if (state == CParameterProcessBase::kStateSucceeded)
    {
        *success = 1;
        *errorCode = 0;
        return true;
    }
    if (state != CParameterProcessBase::kStateFailed)
    {
        return false;
    }
    *success = 0;
    // Without a report the caller's error code keeps its old value, though the failure itself is
    // still answered.
    const CParameterExportImportReportHandling* report = job.GetReportHandling();
    if (report != nullptr)
    {
        *errorCode = report->GetFailureCode();
    }
    return true;
}
}

CParameterExportImportFactory::CParameterExportImportFactory() = default;

CParameterExportImportFactory::~CParameterExportImportFactory()
{
    ClearCurrentProcesses();
    // Each job stops and joins its worker as it goes.
    m_exports.clear();
    m_imports.clear();
    m_conversions.clear();
    m_fileTypes.clear();
    // Members are destroyed in reverse order of declaration, which would delete the device before
    // the job lists. The explicit order here keeps it alive until the jobs are gone.
    m_parameterDevice.reset();
}

CStdStr CParameterExportImportFactory::GetFileExtension(const CStdStr& fileName)
{
    const size_t length = fileName.size();
    const size_t dot = fileName.rfind('.');
    // The length test keeps the unsigned subtraction below from wrapping. The shortest name
    // accepted is one like ".xdd", with the dot at 0.
    if (length < 4 || dot == CStdStr::npos)
    {
        return CStdStr();
    }
    // "motor.dcf" has length 9 and its dot at 5, which is 9 - 4, so "dcf" is returned.
    if (dot == length - 4)
    {
        return fileName.substr(length - 3);
    }
    // "motor.json" has length 10 and its dot at 5, which is 10 - 5, so "json" is returned.
    if (length > 4 && dot == length - 5)
    {
        return fileName.substr(length - 4);
    }
    // Extensions of other lengths end here: "data.gz" has its dot at 4, while 3 or 2 would be
    // needed.
    return CStdStr();
}

void CParameterExportImportFactory::ClearCurrentProcesses()
{
    // Only the pointers are dropped: the jobs stay in their lists and are not stopped, and m_state
    // keeps its value.
    m_currentExport = nullptr;
    m_currentImport = nullptr;
    m_currentConversion = nullptr;
}

int CParameterExportImportFactory::SelectExportProcess(CStdStr fileName)
{
    // Clearing all three before the name is examined means that a failed selection leaves no job
    // current, and a successful one leaves just one.
    ClearCurrentProcesses();
    const CStdStr extension = GetFileExtension(fileName);
    if (extension.empty())
    {
        return 0;
    }
    // A job that answers 0 for its file type is passed over, whatever extension it may have filled
    // in.
    m_currentExport = FindFirst(m_exports, [&](CParameterExport& job) {
        CStdStr description, jobExtension;
        return job.GetFileType(description, jobExtension) != 0 && SameExtension(jobExtension, extension);
    });
    return m_currentExport != nullptr ? 1 : 0;
}

int CParameterExportImportFactory::SelectImportProcess(CStdStr fileName)
{
    ClearCurrentProcesses();
    CStdStr extension = GetFileExtension(fileName);
    if (extension.empty())
    {
        return 0;
    }
    // An electronic data sheet is a device configuration file without the commissioning values:
    // the DCF import reads it.
    if (SameExtension(extension, "eds"))
    {
        // The extension keeps the letters of the file name, so "drive.EDS" is caught by the
        // caseless test and then looked up as "dcf".
        extension = "dcf";
    }
    m_currentImport = FindFirst(m_imports, [&](CParameterImport& job) {
        CStdStr description, jobExtension;
        return job.GetFileType(description, jobExtension) != 0 && SameExtension(jobExtension, extension);
    });
    return m_currentImport != nullptr ? 1 : 0;
}

int CParameterExportImportFactory::SelectConversionProcess(CStdStr sourceFile, CStdStr targetFile)
{
    ClearCurrentProcesses();
    const CStdStr sourceExtension = GetFileExtension(sourceFile);
    const CStdStr targetExtension = GetFileExtension(targetFile);
    if (sourceExtension.empty() || targetExtension.empty())
    {
        return 0;
    }
    // Both ends must match in the same job; one that fits only the source or only the target is
    // passed over.
    m_currentConversion = FindFirst(m_conversions, [&](CParameterConversion& job) {
        CStdStr sourceDescription, jobSource, targetDescription, jobTarget;
        return job.GetFileTypes(sourceDescription, jobSource, targetDescription, jobTarget) != 0 &&
               SameExtension(jobSource, sourceExtension) && SameExtension(jobTarget, targetExtension);
    });
    return m_currentConversion != nullptr ? 1 : 0;
}

void CParameterExportImportFactory::ClearExportProcesses()
{
    // The pointer refers to a job in the list, so it is dropped before the list deletes that job.
    m_currentExport = nullptr;
    m_exports.clear();
}

void CParameterExportImportFactory::ClearImportProcesses()
{
    m_currentImport = nullptr;
    m_imports.clear();
}

void CParameterExportImportFactory::ClearConversionProcesses()
{
    m_currentConversion = nullptr;
    m_conversions.clear();
}

void CParameterExportImportFactory::ClearFileTypes()
{
    m_fileTypes.clear();
}

int CParameterExportImportFactory::CreateParameterDevice(CStdStr family)
{
    // The old device is deleted before the new one is made, so the two never exist together. If
    // none can be made, the factory is left without a device.
    m_parameterDevice.reset();
    m_parameterDevice = MakeParameterDevice(family);
    if (!m_parameterDevice)
    {
        return 0;
    }
    m_parameterDevice->SetCommunication(m_wrapper);
    m_parameterDevice->SetReportHandling(m_report);
    return 1;
}

void CParameterExportImportFactory::AddExportProcess(std::unique_ptr<CParameterExport> process)
{
    // The job is used without a null test, so callers must pass a real one. The back pointer is
    // this factory, which owns the job and so outlives it.
    process->SetFactory(this);
    process->SetReportHandling(m_report);
    m_exports.push_back(std::move(process));
}

void CParameterExportImportFactory::AddExportProcess(std::unique_ptr<CParameterExport> process,
                                                     std::unique_ptr<CParameterFile> templateFile)
{
    // The job takes the template when it is of a kind it reads; one it refuses goes here.
    if (process->SetParameterFile(templateFile.get()))
    {
        // Ownership is given up only after the job has accepted, so the file has one owner. The
        // plain CParameterExport answers 0, and then the template is deleted on return.
        templateFile.release();
    }
    AddExportProcess(std::move(process));
}

void CParameterExportImportFactory::AddImportProcess(std::unique_ptr<CParameterImport> process)
{
    process->SetFactory(this);
    process->SetReportHandling(m_report);
    m_imports.push_back(std::move(process));
}

void CParameterExportImportFactory::AddConversionProcess(std::unique_ptr<CParameterConversion> process)
{
    process->SetFactory(this);
    process->SetReportHandling(m_report);
    m_conversions.push_back(std::move(process));
}

void CParameterExportImportFactory::AddFileType(std::unique_ptr<CParameterFile> file)
{
    m_fileTypes.push_back(std::move(file));
}

int CParameterExportImportFactory::SetCommunicationWrapper(CExportImportCommunicationWrapper* wrapper)
{
    // Of the objects held here, only the device is handed the wrapper; the jobs are given the
    // factory and the report.
    m_wrapper = wrapper;
    if (m_parameterDevice)
    {
        m_parameterDevice->SetCommunication(wrapper);
    }
    return 1;
}

CExportImportCommunicationWrapper* CParameterExportImportFactory::GetCommunicationWrapper() const
{
    return m_wrapper;
}

int CParameterExportImportFactory::SetReportHandling(CParameterExportImportReportHandling* report)
{
    // Stored first for objects built later, then passed to those that exist. A null report is
    // passed on in the same way, which takes the old one back.
    m_report = report;
    if (m_parameterDevice)
    {
        m_parameterDevice->SetReportHandling(report);
    }
    for (const auto& job : m_exports)
    {
        job->SetReportHandling(report);
    }
    for (const auto& job : m_imports)
    {
        job->SetReportHandling(report);
    }
    for (const auto& job : m_conversions)
    {
        job->SetReportHandling(report);
    }
    return 1;
}

CParameterExportImportReportHandling* CParameterExportImportFactory::GetReportHandling() const
{
    return m_report;
}

void CParameterExportImportFactory::SetApplicationAdjustment(CApplicationAdjustment* provider)
{
    m_provider = provider;
}

void CParameterExportImportFactory::SetFirmwarePackagePath(CStdStr path)
{
    m_firmwarePackagePath = std::move(path);
}

const CStdStr& CParameterExportImportFactory::GetFirmwarePackagePath() const
{
    return m_firmwarePackagePath;
}

int CParameterExportImportFactory::SetFileAuthor(CStdStr author)
{
    m_fileAuthor = std::move(author);
    return 1;
}

const CStdStr& CParameterExportImportFactory::GetFileAuthor() const
{
    return m_fileAuthor;
}

int CParameterExportImportFactory::SetFileDescription(CStdStr description)
{
    m_fileDescription = std::move(description);
    return 1;
}

const CStdStr& CParameterExportImportFactory::GetFileDescription() const
{
    return m_fileDescription;
}

int CParameterExportImportFactory::SetState(int state)
{
    // The casts give the three pointers one common type, without which the braced list could not
    // be looped over.
    for (CParameterProcessBase* job : {static_cast<CParameterProcessBase*>(m_currentExport),
                                       static_cast<CParameterProcessBase*>(m_currentImport),
                                       static_cast<CParameterProcessBase*>(m_currentConversion)})
    {
        if (job != nullptr)
        {
            job->SetState(state);
        }
    }
    // The own state is set even when a job is current, so it is what GetProcessState answers once
    // the selection is cleared.
    m_state = state;
    return 1;
}

int CParameterExportImportFactory::GetProcessState(int* state)
{
    if (state == nullptr)
    {
        return 0;
    }
    if (m_currentExport != nullptr)
    {
        *state = m_currentExport->GetProcessState();
    }
    else if (m_currentImport != nullptr)
    {
        *state = m_currentImport->GetProcessState();
    }
    else if (m_currentConversion != nullptr)
    {
        *state = m_currentConversion->GetProcessState();
    }
    else
    {
        *state = m_state;
    }
    return 1;
}

int CParameterExportImportFactory::GetProcessResult(int* success, uint32_t* errorCode)
{
    if (success == nullptr || errorCode == nullptr)
    {
        return 0;
    }
    for (CParameterProcessBase* job : {static_cast<CParameterProcessBase*>(m_currentExport),
                                       static_cast<CParameterProcessBase*>(m_currentImport),
                                       static_cast<CParameterProcessBase*>(m_currentConversion)})
    {
        // A current job that is neither succeeded nor failed gives no result, and the loop moves
        // on to the next pointer.
        if (job != nullptr && ResultOf(*job, success, errorCode))
        {
            return 1;
        }
    }
    // No job started: a refusal of the manager's is the factory's own failed state.
    if (m_currentExport == nullptr && m_currentImport == nullptr && m_currentConversion == nullptr &&
        m_state == CParameterProcessBase::kStateFailed)
    {
        *success = 0;
        *errorCode = m_report != nullptr ? m_report->GetFailureCode() : ErrorCode::kUnknownParameterExportImportFailure;
        return 1;
    }
    // Reached by a current job that has not ended, and also by an own state other than failed:
    // without a job, success is not reported as a result.
    return 0;
}

int CParameterExportImportFactory::LoadTemplateFile(uint16_t softwareVersion, uint16_t hardwareVersion,
                                                    uint16_t applicationNumber, uint16_t applicationVersion,
                                                    CMemFile* file, CParameterProcessBase* job)
{
    if (m_provider == nullptr)
    {
        return 0;
    }
    // An empty package path counts as "not filled", so the search goes on to the lookup by version
    // without calling the provider.
    const auto fromPackage = [&](const STemplateKind& kind) {
        return m_firmwarePackagePath.empty() ? 0 : (m_provider->*kind.fromPackage)(m_firmwarePackagePath, file);
    };
    const auto byVersion = [&](const STemplateKind& kind) {
        return (m_provider->*kind.byVersion)(softwareVersion, hardwareVersion, applicationNumber, applicationVersion,
                                             file);
    };
    CStdStr description, extension;
    // An export's template kind is that of the current export job; an import or a conversion
    // that asks names its own.
    CParameterProcessBase* asking = m_currentExport;
    // The cast is null for a job that is not an export. An export job passed in is therefore not
    // asked itself; the current export job is, and it may be null.
    if (job != nullptr && dynamic_cast<CParameterExport*>(job) == nullptr)
    {
        asking = job;
    }
    // A job that names no template type is treated like no job at all: both lead to the general
    // search below.
    if (asking != nullptr && asking->GetTemplateFileType(description, extension) != 0)
    {
        // The table is compared exactly, so "XDD" has to become "xdd" to be found.
        extension.ToLower();
        for (const STemplateKind& kind : kTemplateKinds)
        {
            if (extension == kind.extension)
            {
                // A non-zero answer is handed back unchanged; the lookup by version runs only
                // after a 0 from the package.
                const int result = fromPackage(kind);
                return result != 0 ? result : byVersion(kind);
            }
        }
        // A named type that is not in the table ends the search, so the caller does not receive a
        // template of a type other than the one it asked for.
        return 0;
    }
    // Two separate loops put every package template ahead of those by version: if the package
    // fills only "xml", that one wins even where an "xdd" could be had by version.
    for (const STemplateKind& kind : kTemplateKinds)
    {
        if (const int result = fromPackage(kind); result != 0)
        {
            return result;
        }
    }
    for (const STemplateKind& kind : kTemplateKinds)
    {
        if (const int result = byVersion(kind); result != 0)
        {
            return result;
        }
    }
    return 0;
}
