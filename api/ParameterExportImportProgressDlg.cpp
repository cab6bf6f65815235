/*
 * Drives one export, import or conversion job and mirrors its progress. OnInitDialog sets the
 * texts and starts the job through the manager; the job's reports then arrive by way of m_callback
 * and the dialog's message queue in OnMessage, so the controls are changed there and not by the
 * worker. The finished message leads to OnFinished, which shows the outcome and ends the dialog.
 * Mode, manager and file names must be set before the dialog opens, and OnDestroy detaches the
 * callback once the job has stopped.
 */
#include "api/ParameterExportImportProgressDlg.h"

#include "core/log/Log.h"
#include "core/platform/DvxClock.h"
#include "exportimport/engine/ParameterConversion.h"
#include "exportimport/engine/ParameterExport.h"
#include "exportimport/engine/ParameterExportImportFactory.h"
#include "exportimport/engine/ParameterExportImportManager.h"
#include "exportimport/engine/ParameterImport.h"
#include "exportimport/engine/ParameterProgressService.h"

#include <algorithm>
#include <locale>

namespace
{
// Each of these arrays is indexed by m_mode, so the order export, import, conversion must be the
// same in all of them.
constexpr const char* kCaptions[] = {"Parameter Export", "Parameter Import", "Parameter Conversion"};
constexpr const char* kHeaders[] = {"Exporting Parameter to %s File", "Importing Parameter from %s File",
                                    "Converting %s File to %s File"};
constexpr const char* kStartTexts[] = {"Starting Parameter Export", "Starting Parameter Import",
                                       "Starting Parameter Conversion"};
constexpr const char* kStoppedTexts[] = {"Parameter Export stopped", "Parameter Import stopped",
                                         "Parameter Conversion stopped"};
constexpr const char* kSucceededTexts[] = {"Parameter Export successful", "Parameter Import successful",
                                           "Parameter Conversion successful"};
constexpr const char* kFailedTexts[] = {"Parameter Export failed", "Parameter Import failed",
                                        "Parameter Conversion failed"};
// First ids of blocks of three, one id per mode: the captions take 9235 to 9237 and the headers
// start at 9238.
constexpr unsigned kCaptionIds = 9235;
constexpr unsigned kHeaderIds = 9238;
constexpr unsigned kStartIds = 9241;
constexpr unsigned kStoppedIds = 9244;
constexpr unsigned kSucceededIds = 9247;
constexpr unsigned kFailedIds = 9250;
// Progress values above this are no progress.
constexpr uint64_t kLargestProgress = 32766;
}

CParameterExportImportProgressDlg::CParameterExportImportProgressDlg() : CDialogViewModel(kTemplateId) {}

CParameterExportImportProgressDlg::~CParameterExportImportProgressDlg() = default;

void CParameterExportImportProgressDlg::SetMode(int mode)
{
    // Keeps m_mode a valid index into the text arrays: -1 becomes 0 and 5 becomes 2.
    m_mode = std::clamp(mode, 0, 2);
}

void CParameterExportImportProgressDlg::SetManager(CParameterExportImportManager* manager)
{
    m_manager = manager;
}

void CParameterExportImportProgressDlg::SetShowMessages(int showMessages)
{
    m_showMessages = showMessages;
}

void CParameterExportImportProgressDlg::SetFileName(const CStdStr& fileName)
{
    m_fileName = fileName;
}

void CParameterExportImportProgressDlg::SetConversionFileNames(const CStdStr& sourceFile, const CStdStr& targetFile)
{
    m_sourceFileName = sourceFile;
    m_targetFileName = targetFile;
}

void CParameterExportImportProgressDlg::SetHeadless(bool headless)
{
    m_headless = headless;
}

CStdStr CParameterExportImportProgressDlg::Worded(const char* const (&builtIn)[3], unsigned firstId) const
{
    // Without a manager the built-in texts are used.
    const bool uploadDownload =
        m_manager != nullptr && m_manager->GetWording() == CParameterExportImportManager::kWordingUploadDownload;
    return uploadDownload ? CStdStr(firstId + static_cast<unsigned>(m_mode)) : CStdStr(builtIn[m_mode]);
}

CStdStr CParameterExportImportProgressDlg::GetHeaderExtension(const CStdStr& fileName)
{
    const size_t length = fileName.size();
    // For "a.dcf" the length is 5 and the last dot is at 1 = 5 - 4, so the extension is "DCF";
    // "a.json" gives an empty text. The length test must come first: for "abc" 3 - 4 wraps around
    // to the very value rfind returns when there is no dot, and the comparison would succeed.
    if (length < 4 || fileName.rfind('.') != length - 4)
    {
        return CStdStr();
    }
    CStdStr extension = fileName.substr(length - 3);
    const std::locale locale;
    for (char& character : extension)
    {
        // This is the overload from <locale>, which takes a char directly and, unlike the C
        // function, has no trouble with negative values.
        character = std::toupper(character, locale);
    }
    return extension;
}

CStdStr CParameterExportImportProgressDlg::BuildCaption() const
{
    return Worded(kCaptions, kCaptionIds);
}

CStdStr CParameterExportImportProgressDlg::BuildHeader() const
{
    const CStdStr format = Worded(kHeaders, kHeaderIds);
    CStdStr header;
    if (m_mode == CParameterProgressService::kModeConversion)
    {
        // The conversion format has two placeholders, source before target; the formats of the
        // other modes have one.
        header.Format(format.c_str(), GetHeaderExtension(m_sourceFileName).c_str(),
                      GetHeaderExtension(m_targetFileName).c_str());
    }
    else
    {
        FormatWithString(header, format.c_str(), GetHeaderExtension(m_fileName));
    }
    return header;
}

void CParameterExportImportProgressDlg::ShowProcessText(const CStdStr& text)
{
    SetText(kProcessText, text);
    if (m_headless)
    {
        Log(LogTypeInfo, CUserDefinedMessageLevel("Dialog"), BuildCaption() + ": " + text);
    }
}

void CParameterExportImportProgressDlg::ShowProgress(int perMille)
{
    SetProgress(kProgressBar, perMille);
    CStdStr percentage;
    // Integer division rounds down, so 456 per mille shows as 45%. Values above 1000 show as 100%,
    // while the bar gets them unchanged.
    percentage.Format("%i%%", std::min(perMille, 1000) / 10);
    SetText(kPercentageText, percentage);
}

void CParameterExportImportProgressDlg::OnInitDialog()
{
    CDialogViewModel::OnInitDialog();
    SetCaption(BuildCaption());
    SetText(kHeaderText, BuildHeader());
    ShowProcessText(Worded(kStartTexts, kStartIds));
    SetProgressRange(kProgressBar, 0, 1000);
    ShowProgress(0);
    // No job was started, so no finished message would ever close the dialog.
    if (StartProcess() == 0)
    {
        EndDialog(kResultCancel);
    }
}

int CParameterExportImportProgressDlg::StartProcess()
{
    if (m_manager == nullptr)
    {
        return 0;
    }
    // The callback is connected before the start, so that the job's first reports already reach
    // the queue.
    m_callback.SetWindow(&GetMessageQueue());
    m_manager->SetCallback(&m_callback);
    switch (m_mode)
    {
    case CParameterProgressService::kModeExport:
        return m_manager->StartExport(m_fileName, m_showMessages);
    case CParameterProgressService::kModeImport:
        return m_manager->StartImport(m_fileName, m_showMessages);
    default:
        return m_manager->StartConversion(m_sourceFileName, m_targetFileName, m_showMessages);
    }
}

CParameterProcessBase* CParameterExportImportProgressDlg::GetCurrentProcess() const
{
    CParameterExportImportFactory* factory = m_manager != nullptr ? m_manager->GetFactory() : nullptr;
    if (factory == nullptr)
    {
        return nullptr;
    }
    switch (m_mode)
    {
    case CParameterProgressService::kModeExport:
        return factory->GetCurrentExportProcess();
    case CParameterProgressService::kModeImport:
        return factory->GetCurrentImportProcess();
    default:
        return factory->GetCurrentConversionProcess();
    }
}

int CParameterExportImportProgressDlg::StopProcess()
{
    CParameterProcessBase* job = GetCurrentProcess();
    if (job == nullptr)
    {
        return 0;
    }
    int state = 0;
    // The factory needs no null check here: GetCurrentProcess returns a job only when manager and
    // factory exist.
    m_manager->GetFactory()->GetProcessState(&state);
    // The wait handles this dialog's messages, the job's last one among them.
    return state == CParameterProcessBase::kStateRunning ? job->Stop() : 1;
}

void CParameterExportImportProgressDlg::OnButton(int buttonId)
{
    if (buttonId == kStopButton)
    {
        // Stopping does not close the dialog; that is left to the job's finished message.
        StopProcess();
        return;
    }
    CDialogViewModel::OnButton(buttonId);
}

void CParameterExportImportProgressDlg::OnCancel()
{
    // m_running follows the messages, not the job itself: between the start and the handling of
    // the started message it is still 0. A cancel in that gap gets past this test, and StopProcess
    // then stops the job.
    if (m_running != 0)
    {
        return;
    }
    StopProcess();
    CDialogViewModel::OnCancel();
}

void CParameterExportImportProgressDlg::OnDestroy()
{
    // A job whose state has already left "running" may still be posting its last report from
    // its thread: the dialog waits for that thread whatever the state says, so that no worker
    // reports to this dialog (or its queue) any more.
    if (CParameterProcessBase* job = GetCurrentProcess())
    {
        job->Stop();
    }
    m_callback.SetWindow(nullptr);
    // A callback that someone else has set in the meantime is left in place.
    if (m_manager != nullptr && m_manager->GetCallback() == &m_callback)
    {
        m_manager->SetCallback(nullptr);
    }
    CDialogViewModel::OnDestroy();
}

int CParameterExportImportProgressDlg::GetHeadlessAnswer() const
{
    return 0;
}

void CParameterExportImportProgressDlg::OnMessage(const SDvxMessage& message)
{
    switch (message.message)
    {
    case CParameterExportImportWndCallback::kStartedMessage:
        m_running = 1;
        SetProgressRange(kProgressBar, 0, 1000);
        ShowProgress(0);
        ShowProcessText(Worded(kStartTexts, kStartIds));
        break;
    case CParameterExportImportWndCallback::kProcessTextMessage: {
        CParameterExportImportFactory* factory = m_manager != nullptr ? m_manager->GetFactory() : nullptr;
        if (factory == nullptr)
        {
            break;
        }
        const unsigned key = static_cast<unsigned>(message.wParam);
        CStdStr text;
        // The message carries just a text key, so the jobs are asked in turn and the first one
        // that knows the key supplies the text. The break inside leaves only this loop.
        for (CParameterProcessBase* job : {static_cast<CParameterProcessBase*>(factory->GetCurrentExportProcess()),
                                           static_cast<CParameterProcessBase*>(factory->GetCurrentImportProcess()),
                                           static_cast<CParameterProcessBase*>(factory->GetCurrentConversionProcess())})
        {
            if (job != nullptr && job->GetProcessText(key, text) != 0)
            {
                ShowProcessText(text);
                break;
            }
        }
        break;
    }
    case CParameterExportImportWndCallback::kProgressMessage:
        // Checked before the cast to int. A value such as 1200 passes and is capped in the
        // percentage text.
        if (message.wParam <= kLargestProgress)
        {
            ShowProgress(static_cast<int>(message.wParam));
        }
        break;
    case CParameterExportImportWndCallback::kFinishedMessage:
        OnFinished(message.wParam != 0 ? 1 : 0, message.lParam != 0 ? 1 : 0);
        break;
    default:
        break;
    }
}

void CParameterExportImportProgressDlg::OnFinished(int success, int stopped)
{
    m_running = 0;
    EnableControl(kStopButton, false);
    ShowProgress(1000);
    // A stop decides the text before success does, but the dialog's result below depends on
    // success alone.
    if (stopped != 0)
    {
        ShowProcessText(Worded(kStoppedTexts, kStoppedIds));
    }
    else if (success != 0)
    {
        ShowProcessText(Worded(kSucceededTexts, kSucceededIds));
    }
    else
    {
        ShowProcessText(Worded(kFailedTexts, kFailedIds));
    }
    // The Stop button is already disabled at this point, so it cannot be used during the pause.
    if (!m_headless)
    {
        CDvxClock::Sleep(kFinalPauseMilliseconds);
    }
    EndDialog(success != 0 ? kResultOk : kResultCancel);
}
