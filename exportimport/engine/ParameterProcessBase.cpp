/*
 * Holds what parameter jobs share: run state, numbered texts and messages, template loading, file
 * information and progress. PrepareStart gets the template through the factory, Start marks the
 * job as running and launches the thread, and SetFinished stores the outcome. Texts travel by
 * number: the job keeps a text, the callback receives its key, and a reader fetches the text with
 * that key. The state and the progress texts have separate locks. Factory, report and callback are
 * borrowed pointers and must outlive the job's use of them.
 */
#include "exportimport/engine/ParameterProcessBase.h"

#include "core/error/ErrorCodes.h"
#include "core/log/Log.h"
#include "core/platform/MemFile.h"
#include "core/platform/ModuleVersion.h"
#include "exportimport/engine/ParameterExportImportCallback.h"
#include "exportimport/engine/ParameterExportImportFactory.h"
#include "exportimport/engine/ParameterExportImportManager.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/ParameterFile.h"
#include "exportimport/formats/FileInfo.h"

#include <ctime>
#include <functional>
#include <sys/stat.h>

namespace
{
// The template file grows in steps of this size.
constexpr size_t kTemplateGrowBytes = 1024;
}

// The chain starts as a bare dash and this class adds no name of its own, so an import job's chain
// begins as "-CParameterImport-".
CParameterProcessBase::CParameterProcessBase() : m_classTags("-")
{
}

CParameterProcessBase::~CParameterProcessBase()
{
    // By now the derived part is gone, including its Run, so a concrete job has to stop the worker
    // in its own destructor; this call comes too late to protect derived members.
    Stop();
}

int CParameterProcessBase::Start()
{
    // The state is set before the thread exists. Set afterwards, it could overwrite the final
    // state of a body that had already finished.
    SetState(kStateRunning);
    return CThreadBase::Start();
}

void CParameterProcessBase::AddClassTag()
{
}

int CParameterProcessBase::PrepareStart()
{
    // The fresh file comes first so that nothing from an earlier run's template remains in what
    // LoadTemplate fills.
    CreateTemplateFile();
    return LoadTemplate(m_templateFile.get());
}

int CParameterProcessBase::GetCurrentNetworkName(CStdStr&)
{
    return 0;
}

int CParameterProcessBase::GetDeviceVersions(uint16_t*, uint16_t*, uint16_t*, uint16_t*)
{
    return 0;
}

int CParameterProcessBase::GetTemplateFileType(CStdStr&, CStdStr&)
{
    return 0;
}

int CParameterProcessBase::GetStoredState()
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_state;
}

int CParameterProcessBase::GetProcessState()
{
    // Active first: a body that ends between the two reads has stored its final state by then.
    if (IsActive() != 0)
    {
        return kStateRunning;
    }
    return GetStoredState();
}

int CParameterProcessBase::IsSucceeded()
{
    // While the thread is active this answers 0 even if SetFinished has already stored success,
    // because GetProcessState then reports running.
    return GetProcessState() == kStateSucceeded ? 1 : 0;
}

int CParameterProcessBase::IsStopped()
{
    return GetProcessState() == kStateStopped ? 1 : 0;
}

int CParameterProcessBase::SetFinished(int success, int stopped)
{
    // Stopped outranks success: SetFinished(1, 1) stores 2, SetFinished(1, 0) stores 4 and
    // SetFinished(0, 0) stores 3.
    SetState(stopped != 0 ? kStateStopped : (success != 0 ? kStateSucceeded : kStateFailed));
    return 0;
}

int CParameterProcessBase::SetState(int state)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_state = state;
    return 0;
}

void CParameterProcessBase::OnBodyEnded()
{
    {
        // Test and change happen under one lock, so a final state stored by another thread cannot
        // slip in between and be overwritten. The block ends before the logging, so readers of the
        // state do not wait for the log.
        std::lock_guard<std::mutex> lock(m_stateLock);
        if (m_state != kStateRunning)
        {
            return;
        }
        m_state = kStateFailed;
    }
    const CUserDefinedMessageLevel level("ParameterExportImport");
    if (IsLogEnabled(LogTypeError, level))
    {
        Log(LogTypeError, level, "The parameter process " + m_classTags + " ended without a result and counts as failed");
    }
}

int CParameterProcessBase::SetFactory(CParameterExportImportFactory* factory)
{
    m_factory = factory;
    return 1;
}

CParameterExportImportFactory* CParameterProcessBase::GetFactory() const
{
    return m_factory;
}

void CParameterProcessBase::SetReportHandling(CParameterExportImportReportHandling* report)
{
    m_report = report;
}

CParameterExportImportReportHandling* CParameterProcessBase::GetReportHandling() const
{
    return m_report;
}

void CParameterProcessBase::SetCallback(CParameterExportImportCallback* callback)
{
    m_callback = callback;
}

CParameterExportImportCallback* CParameterProcessBase::GetCallback() const
{
    return m_callback;
}

const CStdStr& CParameterProcessBase::GetClassTags() const
{
    return m_classTags;
}

int CParameterProcessBase::SetProcessText(CStdStr text)
{
    if (m_callback == nullptr)
    {
        return 0;
    }
    CStdStr networkName;
    if (GetCurrentNetworkName(networkName) != 0 && !networkName.empty())
    {
        // With the network name "Net1", the text "Reading" is kept as "Net1: Reading".
        text = networkName + ": " + text;
    }
    unsigned key;
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        // The limit also keeps the key within the uint16_t that the callback takes: the last text
        // accepted gets key 65535, and one more would wrap to 0.
        if (m_processTexts.size() >= kMaxKeptTexts)
        {
            return 0;
        }
        // Size plus one is always a free key because texts are removed only all together; the
        // first key is 1, so 0 never names a text.
        key = static_cast<unsigned>(m_processTexts.size()) + 1;
        m_processTexts[key] = std::move(text);
    }
    // The callback runs after the lock is released. It may therefore call GetProcessText at once,
    // which would otherwise block on the same non-recursive mutex.
    return m_callback->OnProcessText(static_cast<uint16_t>(key));
}

int CParameterProcessBase::SetProcessText(CParameterProcessBase* process, CStdStr text)
{
    return process != nullptr ? process->SetProcessText(std::move(text)) : 1;
}

int CParameterProcessBase::GetProcessText(unsigned key, CStdStr& text)
{
    std::lock_guard<std::mutex> lock(m_textLock);
    const auto found = m_processTexts.find(key);
    if (key > kMaxKeptTexts || found == m_processTexts.end())
    {
        return 0;
    }
    // The text is copied out under the lock, so the caller's copy stays valid when the texts are
    // cleared later.
    text = found->second;
    return 1;
}

int CParameterProcessBase::ClearProcessTexts()
{
    std::lock_guard<std::mutex> lock(m_textLock);
    m_processTexts.clear();
    return 1;
}

int CParameterProcessBase::AddMessage(CStdStr text, int success)
{
    // Both lists share one numbering. A success, a failure and another success get keys 1, 2 and
    // 3, with 1 and 3 in the success list and 2 in the failure list. A reader therefore has to ask
    // GetMessage with the matching success value, or try both lists.
    const size_t kept = m_successMessages.size() + m_failureMessages.size();
    if (kept >= kMaxKeptTexts)
    {
        return 0;
    }
    const int key = static_cast<int>(kept) + 1;
    (success != 0 ? m_successMessages : m_failureMessages)[key] = std::move(text);
    return m_callback != nullptr ? m_callback->OnMessage(key) : 0;
}

int CParameterProcessBase::GetMessage(int key, int success, CStdStr& text) const
{
    const auto& messages = success != 0 ? m_successMessages : m_failureMessages;
    const auto found = messages.find(key);
    if (found == messages.end())
    {
        return 0;
    }
    text = found->second;
    return 1;
}

int CParameterProcessBase::ClearMessages()
{
    m_successMessages.clear();
    m_failureMessages.clear();
    return 1;
}

void CParameterProcessBase::CreateTemplateFile()
{
    // Replacing the file deletes the previous one, so a pointer obtained earlier from
    // GetTemplateFile must not be used after this.
    m_templateFile = std::make_unique<CMemFile>(kTemplateGrowBytes);
}

CMemFile* CParameterProcessBase::GetTemplateFile() const
{
    return m_templateFile.get();
}

int CParameterProcessBase::LoadTemplate(CMemFile* file)
{
    uint16_t softwareVersion = 0;
    uint16_t hardwareVersion = 0;
    uint16_t applicationNumber = 0;
    uint16_t applicationVersion = 0;
    if (m_factory == nullptr)
    {
        // Without a factory there is no package path to report against, so this failure sets the
        // state but adds no file error.
        SetState(kStateFailed);
        return 0;
    }
    const CStdStr& package = m_factory->GetFirmwarePackagePath();
    CStdStr reason;
    // This code stands when the versions cannot be read; each branch that finds the description
    // missing replaces it with a more exact one.
    uint32_t code = ErrorCode::kCommandFailed;
    // The versions are read first because the factory's template lookup takes them as its input.
    if (GetDeviceVersions(&softwareVersion, &hardwareVersion, &applicationNumber, &applicationVersion) == 0)
    {
        reason = "The device's versions could not be read";
    }
    else if (const int loaded = m_factory->LoadTemplateFile(softwareVersion, hardwareVersion, applicationNumber,
                                                            applicationVersion, file, this);
             loaded != 0)
    {
        // On success the state is left alone and the factory's nonzero answer is passed on
        // unchanged.
        return loaded;
    }
    else
    {
        // What is missing: the package that holds the device description, or the description in
        // it; and the template by version, which a family may have in its place.
        struct stat status{};
        CStdStr missing;
        // The checks narrow down the cause: no path given, then a path that does not exist, and
        // finally a file that is there but yielded no description. They only word the error, since
        // the load has already failed.
        if (package.empty())
        {
            missing = "the device description is missing: no firmware package was given";
            code = ErrorCode::kPathDoesNotExist;
        }
        else if (::stat(package.c_str(), &status) != 0)
        {
            missing.Format("the device description is missing: the firmware package \"%s\" does not exist",
                           package.c_str());
            code = ErrorCode::kPathDoesNotExist;
        }
        else
        {
            missing.Format("the device description is missing: \"%s\" is no firmware package or holds no device "
                           "description",
                           package.c_str());
            code = ErrorCode::kFirmwareFileCorrupt;
        }
        // Versions appear as at least four hexadecimal digits: software version 18 is shown as
        // 0x0012.
        reason.Format("No template file for software version 0x%04X, hardware version 0x%04X, application number "
                      "0x%04X, application version 0x%04X; %s",
                      softwareVersion, hardwareVersion, applicationNumber, applicationVersion, missing.c_str());
    }
    // The job does not run, so its report holds this reason alone.
    if (m_report != nullptr && m_report->Reset())
    {
        m_report->AddFileError(CParameterFile::kFileErrorLoading, package, reason, code);
    }
    SetState(kStateFailed);
    return 0;
}

CStdStr CParameterProcessBase::GetReportTitleIn(const char* builtInTitle, unsigned stringId) const
{
    // The wording is -1 without a report, which matches neither case below and so gives an empty
    // title.
    const int wording = GetReportWording();
    if (wording == CParameterExportImportManager::kWordingUploadDownload)
    {
        return CStdStr(stringId);
    }
    return wording == CParameterExportImportManager::kWordingExportImport ? CStdStr(builtInTitle) : CStdStr();
}

int CParameterProcessBase::GetReportWording() const
{
    if (m_report == nullptr)
    {
        return -1;
    }
    const CParameterExportImportManager* manager = m_report->GetOwner();
    return manager != nullptr ? manager->GetWording() : CParameterExportImportManager::kWordingExportImport;
}

CStdStr CParameterProcessBase::GetDescriptionFolder() const
{
    const CParameterExportImportManager* manager = m_report != nullptr ? m_report->GetOwner() : nullptr;
    return manager != nullptr ? manager->GetDescriptionFolder() : CStdStr();
}

int CParameterProcessBase::GetToolVersionText(CStdStr& text) const
{
    if (m_factory == nullptr)
    {
        return 0;
    }
    const CStdStr modulePath = GetLibraryFilePath();
    if (modulePath.empty())
    {
        return 0;
    }
    text = GetModuleVersionString(modulePath, "FileDescription") + " " + GetModuleFixedFileVersion(modulePath);
    return 1;
}

int CParameterProcessBase::FillFileInfo(CFileInfo& info, const CStdStr& path, const std::atomic<int>* runFlag) const
{
    if (m_factory == nullptr)
    {
        return 0;
    }
    // A null run flag counts as not running, so no value is stored in that case.
    const auto running = [runFlag] { return runFlag != nullptr && *runFlag != 0; };
    // The clock is read once, so the creation and modification stamps agree even if the steps run
    // across a change of second. The steps refer to this local, which is sound because they run
    // before the method returns.
    const int64_t now = std::time(nullptr);
    using Step = std::function<void()>;
    const Step steps[] = {
        [&] { info.SetFileName(ExtractFileName(path)); },
        [&] { info.SetDescription(m_factory->GetFileDescription()); },
        [&] { info.SetCreationTime(&now); },
        [&] { info.SetCreationDate(&now); },
        [&] { info.SetCreatedBy(m_factory->GetFileAuthor()); },
        [&] { info.SetModificationTime(&now); },
        [&] { info.SetModificationDate(&now); },
        [&] { info.SetModifiedBy(m_factory->GetFileAuthor()); },
    };
    for (const Step& step : steps)
    {
        // The flag is tested before each step, so a stop part-way leaves the remaining values as
        // they were. The answer is 1 even then and does not tell whether the record is complete.
        if (!running())
        {
            break;
        }
        step();
    }
    return 1;
}

CStdStr CParameterProcessBase::ExtractFileName(CStdStr path)
{
    // Both separators are searched together, so the last one of either kind counts: "a\b/c.xml"
    // gives "c.xml".
    const size_t separator = path.find_last_of("/\\");
    return separator == CStdStr::npos ? CStdStr() : CStdStr(path.substr(separator + 1));
}

void CParameterProcessBase::ResetProgress()
{
    m_progressTotal = 0;
    m_progressPosition = 0;
}

void CParameterProcessBase::AddProgressTotal(uint32_t steps)
{
    m_progressTotal += steps;
}

void CParameterProcessBase::AddProgressPosition(uint32_t steps)
{
    m_progressPosition += steps;
}

void CParameterProcessBase::ReportProgress(uint32_t steps)
{
    if (m_callback == nullptr || m_progressTotal == 0)
    {
        return;
    }
    // The sum is made in double, which avoids 32-bit overflow and integer division. With total
    // 400, position 100 and 50 steps under way, 150 / 400 * 1000 gives 375. Nothing caps the
    // value, so a walk's steps have to be in the total before they are reported, or it passes
    // 1000.
    const double perMille = (static_cast<double>(m_progressPosition) + steps) / m_progressTotal * 1000.0;
    m_callback->OnProgress(static_cast<unsigned>(perMille));
}
