/*
 * Runs parameter exports, imports and file conversions by having the factory select a job, filling
 * in its file names, device and callback, and starting it. SetDeviceFamily has to come first, as
 * it gives the factory the jobs to select from. The Start methods return once the job is started,
 * while the Run methods also wait for its end or leave the run to the progress dialog. Results
 * travel through the state read from the factory and through the shared report, which export and
 * import empty at their start.
 */
#include "exportimport/engine/ParameterExportImportManager.h"

#include "core/error/ErrorCodes.h"
#include "core/log/Log.h"
#include "core/platform/DvxClock.h"
#include "core/platform/MessageService.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterConversion.h"
#include "exportimport/engine/ParameterExport.h"
#include "exportimport/engine/ParameterExportImportFactory.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/ParameterFile.h"
#include "exportimport/engine/ParameterImport.h"
#include "exportimport/engine/ParameterProgressService.h"

#include <sys/stat.h>

namespace
{
constexpr int kErrorMessage = 0;
constexpr int kYesNoQuestion = 3;
constexpr int kAnswerYes = 6;

constexpr unsigned kConversionRunningText = 9231;
constexpr unsigned kConversionNotStartedText = 9232;
constexpr unsigned kNotSupportedText = 9227;
constexpr unsigned kOverwriteText = 9318;
constexpr unsigned kContinueQuestion = 9310;
// The pause between two looks at a running job's state.
constexpr uint32_t kPollMilliseconds = 2;

// With showMessages at 0 nothing appears, and the caller has only the return value, the factory's
// state and the report to go by.
void ShowError(int showMessages, const CStdStr& text)
{
    if (showMessages != 0)
    {
        ShowMessage(kErrorMessage, text);
    }
}

bool IsRunning(CParameterExportImportFactory& factory)
{
    // The answer of GetProcessState is not looked at, so the variable starts with a defined value
    // in case the call leaves it unchanged.
    int state = 0;
    factory.GetProcessState(&state);
    return state == CParameterProcessBase::kStateRunning;
}

// Prepares and starts the job the factory selected, unless a job runs meanwhile.
template <typename Job>
bool StartSelected(CParameterExportImportFactory& factory, Job* job, CParameterExportImportCallback* callback)
{
    // Checked before anything is set, so that a job still at work does not have its device or
    // callback exchanged.
    if (job == nullptr || IsRunning(factory))
    {
        return false;
    }
    // Device and callback are in place before PrepareStart, and Start is called only when the
    // preparation gave a non-zero answer.
    job->SetParameterDevice(factory.GetParameterDevice());
    job->SetCallback(callback);
    return job->PrepareStart() != 0 && job->Start() != 0;
}
}

// The wrapper is made in the initializer list because CreateFactory lends it to the factory at
// once.
CParameterExportImportManager::CParameterExportImportManager()
    : m_wrapper(std::make_unique<CExportImportCommunicationWrapper>())
{
    // The report does not exist yet, so the factory gets a null report here and the real one two
    // steps later. Virtual calls made in a constructor stop at this class: a derived manager that
    // overrides MakeFactory gets its own factory only by calling CreateFactory again once it is
    // constructed.
    CreateFactory();
    m_report = std::make_unique<CParameterExportImportReportHandling>(this);
    m_factory->SetReportHandling(m_report.get());
}

// The explicit order is needed. Left to themselves, the members would go in reverse order of
// declaration, the report before the factory, while jobs could still be writing into it.
CParameterExportImportManager::~CParameterExportImportManager()
{
    // The jobs stop and join before the device, the report and the wrapper they use go.
    m_factory.reset();
    m_report.reset();
    m_wrapper.reset();
}

std::unique_ptr<CParameterExportImportFactory> CParameterExportImportManager::MakeFactory()
{
    return std::make_unique<CParameterExportImportFactory>();
}

int CParameterExportImportManager::CreateFactory()
{
    // The old factory goes before the new one is made; a plain assignment would let both exist for
    // a moment with the same wrapper and report.
    m_factory.reset();
    m_factory = MakeFactory();
    m_factory->SetCommunicationWrapper(m_wrapper.get());
    m_factory->SetReportHandling(m_report.get());
    return 1;
}

CStdStr CParameterExportImportManager::Worded(const char* exportImportText, unsigned uploadDownloadId) const
{
    // Only the value 1 selects the text id; any other wording, known or not, gives the export and
    // import text.
    return m_wording == kWordingUploadDownload ? CStdStr(uploadDownloadId) : CStdStr(exportImportText);
}

int CParameterExportImportManager::SetDeviceFamily(CStdStr family, CStdStr protocolStack)
{
    if (!m_factory)
    {
        return 0;
    }
    // The current jobs are dropped first because the builders below empty the lists of jobs and
    // fill them again.
    m_factory->ClearCurrentProcesses();
    // Each answer is stored before any is judged, so all five builders run even when an early one
    // fails. Chaining the calls with && would skip the rest after the first 0.
    const int exports = m_factory->CreateExportProcesses(family, protocolStack);
    const int imports = m_factory->CreateImportProcesses(family, protocolStack);
    const int conversions = m_factory->CreateConversionProcesses(family);
    const int fileTypes = m_factory->CreateFileTypes(family);
    const int device = m_factory->CreateParameterDevice(family);
    return exports != 0 && imports != 0 && conversions != 0 && fileTypes != 0 && device != 0 ? 1 : 0;
}

int CParameterExportImportManager::StartExport(CStdStr fileName, int showMessages)
{
    m_report->Reset();
    if (IsRunning(*m_factory))
    {
        ShowError(showMessages, Worded("Process is running.\nParameter export can not be started.", 9253));
        return 0;
    }
    if (IsRunning(*m_factory))
    {
        ShowError(showMessages, CStdStr(kNotSupportedText));
        return 0;
    }
    // A file name without a matching job ends here with an entry in the report, unlike the other
    // refusals, which only show a message.
    if (m_factory->SelectExportProcess(fileName) == 0)
    {
        RefuseFileKind(fileName, CParameterFile::kFileErrorStoring, showMessages);
        return 0;
    }
    CParameterExport* job = m_factory->GetCurrentExportProcess();
    job->SetFileName(fileName);
    // The file name is already set at this point, since the job may begin working on its own
    // thread as soon as it starts. A return of 1 says only that it started, not that it succeeded.
    if (StartSelected(*m_factory, job, m_callback))
    {
        return 1;
    }
    ShowError(showMessages, Worded("Failed starting parameter export.", 9254));
    return 0;
}

// Takes the same steps as StartExport with the import jobs; an unsupported file is reported as a
// loading error instead of a storing error.
int CParameterExportImportManager::StartImport(CStdStr fileName, int showMessages)
{
    m_report->Reset();
    if (IsRunning(*m_factory))
    {
        ShowError(showMessages, Worded("Process is running.\nParameter Import can not be started.", 9255));
        return 0;
    }
    if (IsRunning(*m_factory))
    {
        ShowError(showMessages, CStdStr(kNotSupportedText));
        return 0;
    }
    if (m_factory->SelectImportProcess(fileName) == 0)
    {
        RefuseFileKind(fileName, CParameterFile::kFileErrorLoading, showMessages);
        return 0;
    }
    CParameterImport* job = m_factory->GetCurrentImportProcess();
    job->SetFileName(fileName);
    if (StartSelected(*m_factory, job, m_callback))
    {
        return 1;
    }
    ShowError(showMessages, Worded("Failed starting Parameter Import.", 9256));
    return 0;
}

// The job is selected by the pair of file names, source and target. The report is neither reset
// nor given an entry here, so a refusal shows only in the message and the return value.
int CParameterExportImportManager::StartConversion(CStdStr sourceFile, CStdStr targetFile, int showMessages)
{
    if (IsRunning(*m_factory))
    {
        ShowError(showMessages, CStdStr(kConversionRunningText));
        return 0;
    }
    if (m_factory->SelectConversionProcess(sourceFile, targetFile) == 0)
    {
        ShowError(showMessages, CStdStr(kNotSupportedText));
        return 0;
    }
    CParameterConversion* job = m_factory->GetCurrentConversionProcess();
    job->SetSourceFileName(sourceFile);
    job->SetTargetFileName(targetFile);
    if (StartSelected(*m_factory, job, m_callback))
    {
        return 1;
    }
    ShowError(showMessages, CStdStr(kConversionNotStartedText));
    return 0;
}

int CParameterExportImportManager::WaitForProcessEnd()
{
    // Starting from the running state makes a failed first query end the loop with the answer 0. A
    // job that has already ended is noticed at the first look, without a pause.
    int state = CParameterProcessBase::kStateRunning;
    while (m_factory->GetProcessState(&state) != 0 && state == CParameterProcessBase::kStateRunning)
    {
        CDvxClock::Sleep(kPollMilliseconds);
    }
    return state == CParameterProcessBase::kStateSucceeded ? 1 : 0;
}

void CParameterExportImportManager::RefuseFileKind(const CStdStr& fileName, int fileErrorKind, int showMessages)
{
    const CStdStr text(kNotSupportedText);
    ShowError(showMessages, text);
    m_report->SetReportHeader(fileName, CStdStr(), CStdStr());
    m_report->AddFileError(fileErrorKind, fileName, text, ErrorCode::kFileFormatNotSupported);
    // No job was started that could end in failure, so the state is set on the factory directly.
    m_factory->SetState(CParameterProcessBase::kStateFailed);
}

int CParameterExportImportManager::RunExport(CStdStr fileName, int showDialog, int showMessages)
{
    struct stat status{};
    // The conditions are tested from left to right: without messages the file is neither looked
    // for nor asked about, and an existing one does not hold up the export.
    if (showMessages != 0 && stat(fileName.c_str(), &status) == 0 &&
        ShowMessage(kYesNoQuestion, CStdStr(kOverwriteText), CStdStr(), CStdStr(), CStdStr(kContinueQuestion)) !=
            kAnswerYes)
    {
        // The caller learns only that the job gave no result; the log says why.
        Log(LogTypeError, CUserDefinedMessageLevel("Parameter"),
            "The existing parameter file \"" + fileName +
                "\" is kept and nothing is uploaded: the question to overwrite it was not answered Yes");
        // Stopped, not failed, marks a run that the user declined.
        m_factory->SetState(CParameterProcessBase::kStateStopped);
        return 0;
    }
    CParameterProgressService* dialog = GetParameterProgressService();
    if (showDialog != 0 && dialog != nullptr)
    {
        // Replaces a state left by an earlier run, such as the stopped one set above, before the
        // dialog takes over.
        m_factory->SetState(CParameterProcessBase::kStateIdle);
        return dialog->RunProgressDialog(*this, CParameterProgressService::kModeExport, fileName, showMessages) == 1
                   ? 1
                   : 0;
    }
    // Reached also when a dialog was wanted but no progress service is registered. A refused start
    // must not go on to the wait, which would judge a state that is not this job's.
    return StartExport(fileName, showMessages) != 0 ? WaitForProcessEnd() : 0;
}

// Has no question beforehand, because an import reads the file instead of replacing it.
int CParameterExportImportManager::RunImport(CStdStr fileName, int showDialog, int showMessages)
{
    CParameterProgressService* dialog = GetParameterProgressService();
    if (showDialog != 0 && dialog != nullptr)
    {
        return dialog->RunProgressDialog(*this, CParameterProgressService::kModeImport, fileName, showMessages) == 1
                   ? 1
                   : 0;
    }
    return StartImport(fileName, showMessages) != 0 ? WaitForProcessEnd() : 0;
}

// Both current jobs are asked in turn with the same dictionary. If the export job answers 1 and
// the import job 0, the result is 0; without any current job it is 0 as well.
int CParameterExportImportManager::GetParameterDictionary(CParameterDictionary& dictionary)
{
    int result = 0;
    if (CParameterExport* job = m_factory->GetCurrentExportProcess(); job != nullptr)
    {
        result = job->GetParameterDictionary(dictionary);
    }
    if (CParameterImport* job = m_factory->GetCurrentImportProcess(); job != nullptr)
    {
        result = job->GetParameterDictionary(dictionary);
    }
    return result;
}

int CParameterExportImportManager::SetParameterDictionary(const CParameterDictionary& dictionary)
{
    int result = 0;
    if (CParameterExport* job = m_factory->GetCurrentExportProcess(); job != nullptr)
    {
        result = job->SetParameterDictionary(dictionary);
    }
    if (CParameterImport* job = m_factory->GetCurrentImportProcess(); job != nullptr)
    {
        result = job->SetParameterDictionary(dictionary);
    }
    return result;
}

CExportImportCommunicationWrapper* CParameterExportImportManager::GetCommunicationWrapper() const
{
    return m_wrapper.get();
}

// The manager keeps ownership, and CreateFactory deletes the object behind this pointer, so it
// should be fetched again after that call.
CParameterExportImportFactory* CParameterExportImportManager::GetFactory() const
{
    return m_factory.get();
}

CParameterExportImportReportHandling* CParameterExportImportManager::GetReportHandling() const
{
    return m_report.get();
}

// The callback is not owned and must outlive the jobs that use it. It is passed on when a job is
// started, so a change here is handed only to jobs started later.
void CParameterExportImportManager::SetCallback(CParameterExportImportCallback* callback)
{
    m_callback = callback;
}

CParameterExportImportCallback* CParameterExportImportManager::GetCallback() const
{
    return m_callback;
}

int CParameterExportImportManager::GetWording() const
{
    return m_wording;
}

// Read anew for each text, so it can be changed between two runs.
void CParameterExportImportManager::SetWording(int wording)
{
    m_wording = wording;
}

const CStdStr& CParameterExportImportManager::GetDescriptionFolder() const
{
    return m_descriptionFolder;
}
