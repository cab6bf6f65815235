/*
 * Shows a firmware download while a worker carries it out, and turns its end into a result and an
 * error code for the caller. RunDownload sets up the dialog and runs it modally; OnInitDialog
 * connects the callback to the dialog's message queue and starts the download. From then on
 * OnMessage drives everything: progress, steps, the critical phase and the end arrive as messages,
 * and a watch timer notices a worker that stops without reporting its end. Closing goes through
 * CloseAfter, and DetachFromDownload must cut the link to the worker before the dialog object
 * disappears, because the callback is one of its members.
 */
#include "api/FirmwareDownloadDlg.h"

#include "api/ui/HeadlessUiHost.h"
#include "api/ui/UiHost.h"
#include "core/log/Log.h"
#include "firmware/download/FirmwareDownloadManager.h"
#include "firmware/download/FirmwareDownloadMethod.h"
#include "firmware/download/FirmwareDownloadMethodFactory.h"
#include "firmware/download/FirmwareDownloader.h"

#include <algorithm>

namespace
{
constexpr unsigned kNoFileSelectedTextId = 1181;
constexpr unsigned kSucceededTextId = 1182;
constexpr unsigned kFailedTextId = 1183;
constexpr unsigned kWarningTextId = 1184;
constexpr unsigned kStartingTextId = 1185;
// Progress values above this are no progress.
constexpr uint64_t kLargestProgress = 32766;
// The vertical base unit of the templates' font ("MS Shell Dlg 2", 8 points at 96 dots per inch):
// eight dialog units are this many pixels.
constexpr int kPixelsPerEightUnits = 13;
// The heights of the history's caption and list in dialog units.
constexpr int kHistoryCaptionUnits = 8;
constexpr int kHistoryListUnits = 90;
}

// Integer arithmetic: 8 + 90 units are 98, times 13 is 1274, divided by 8 is 159, plus 20 gives
// 179 pixels. Multiplying before dividing keeps the rounding loss below one pixel.
const int CFirmwareDownloadDlg::kHistoryAreaPixels =
    (kHistoryCaptionUnits + kHistoryListUnits) * kPixelsPerEightUnits / 8 + 20;

CFirmwareDownloadDlg::CFirmwareDownloadDlg() : CDialogViewModel(kTemplateId) {}

CFirmwareDownloadDlg::~CFirmwareDownloadDlg()
{
    // A window that went without its end (no host ran it to the end) still lets go of the download.
    if (m_windowExists)
    {
        DetachFromDownload();
    }
    m_warning.StopBlinking();
    m_closeTimer.Kill();
    m_workerWatch.Kill();
}

int CFirmwareDownloadDlg::RunDownload(CFirmwareDownloadManager& manager, const CStdStr& packagePath,
                                      int showMessages, int showHistory, uint32_t* errorCode)
{
    CFirmwareDownloadDlg dialog;
    dialog.SetManager(&manager);
    dialog.SetPackagePath(packagePath);
    dialog.SetShowMessages(showMessages);
    if (showHistory != 0)
    {
        dialog.ShowHistory();
    }
    else
    {
        dialog.HideHistory();
    }
    IUiHost& host = GetUiHost();
    // Headless mode is recognised by the identity of the host object. It makes the dialog log its
    // texts and close without a pause, and it must be known before RunModal.
    dialog.SetHeadless(&host == &GetHeadlessUiHost());
    host.RunModal(dialog);
    // The dialog has stopped and joined the worker, so the state is the download's last one.
    CFirmwareDownloadMethodFactory* factory = manager.GetMethodFactory();
    uint32_t code = dialog.GetErrorCode();
    int success = 0;
    int state = CFirmwareDownloadMethodFactory::kStateNone;
    // The factory is asked only if this dialog got a download started. Otherwise the state stays
    // kStateNone, the result is 0 and the code is the one the failed start left.
    if (dialog.m_started && factory != nullptr)
    {
        factory->GetDownloadState(state);
    }
    if (state == CFirmwareDownloadMethodFactory::kStateSucceeded || state == CFirmwareDownloadMethodFactory::kStateFailed)
    {
        uint32_t downloadCode = 0;
        factory->GetDownloadResult(success, downloadCode);
        // Success forces the code to 0. On failure the dialog's own code goes first: 5 from the
        // dialog and 7 from the download give 5, while 0 and 7 give 7.
        code = success != 0 ? 0 : (code != 0 ? code : downloadCode);
    }
    if (errorCode != nullptr)
    {
        *errorCode = code;
    }
    return success;
}

CStdStr CFirmwareDownloadDlg::GetFileText(const CStdStr& packagePath)
{
    if (packagePath.empty())
    {
        return CStdStr(kNoFileSelectedTextId);
    }
    // Both kinds of separator count, so "C:\fw/app.bin" gives "app.bin". A path without a
    // separator is shown whole, and one that ends in a separator gives an empty text.
    const size_t separator = packagePath.find_last_of("\\/");
    return separator == CStdStr::npos ? packagePath : CStdStr(packagePath.substr(separator + 1));
}

void CFirmwareDownloadDlg::SetManager(CFirmwareDownloadManager* manager)
{
    m_manager = manager;
}

void CFirmwareDownloadDlg::SetPackagePath(const CStdStr& packagePath)
{
    m_packagePath = packagePath;
}

void CFirmwareDownloadDlg::SetShowMessages(int showMessages)
{
    m_showMessages = showMessages;
}

void CFirmwareDownloadDlg::ShowHistory()
{
    m_showHistory = 1;
    ApplyHistoryForm();
}

void CFirmwareDownloadDlg::HideHistory()
{
    m_showHistory = 0;
    ApplyHistoryForm();
}

// Brings the window into line with m_showHistory. Before the window exists the choice is just
// remembered, and OnInitDialog calls this again to apply it. Hiding the history takes its 179
// pixels off the height; showing it sets the change back to 0.
void CFirmwareDownloadDlg::ApplyHistoryForm()
{
    if (!m_windowExists)
    {
        return;
    }
    const bool shown = m_showHistory != 0;
    SetHeightChangePixels(shown ? 0 : -kHistoryAreaPixels);
    ShowControl(kHistoryList, shown);
    ShowControl(kHistoryCaption, shown);
}

void CFirmwareDownloadDlg::SetHeadless(bool headless)
{
    m_headless = headless;
}

uint32_t CFirmwareDownloadDlg::GetErrorCode() const
{
    return m_errorCode;
}

// Looks the method up by its current id at each call and keeps no pointer, so a method chosen
// later is found too. Null means there is no manager, no factory, no current id or no method for
// it.
CFirmwareDownloadMethod* CFirmwareDownloadDlg::FindCurrentMethod() const
{
    CFirmwareDownloadMethodFactory* factory = m_manager != nullptr ? m_manager->GetMethodFactory() : nullptr;
    int id = 0;
    if (factory == nullptr || factory->GetCurrentMethodId(id) == 0)
    {
        return nullptr;
    }
    return factory->FindMethod(id);
}

// Without a manager or factory the state stays kStateNone, which counts as not running, so OnOK
// can close the dialog.
bool CFirmwareDownloadDlg::IsDownloadRunning() const
{
    CFirmwareDownloadMethodFactory* factory = m_manager != nullptr ? m_manager->GetMethodFactory() : nullptr;
    int state = CFirmwareDownloadMethodFactory::kStateNone;
    if (factory != nullptr)
    {
        factory->GetDownloadState(state);
    }
    return state == CFirmwareDownloadMethodFactory::kStateRunning;
}

void CFirmwareDownloadDlg::Log(const CStdStr& text) const
{
    if (m_headless)
    {
        ::Log(LogTypeInfo, CUserDefinedMessageLevel("Dialog"), GetCaption() + ": " + text);
    }
}

void CFirmwareDownloadDlg::ShowLoggedText(int controlId, const CStdStr& text)
{
    // The comparison needs the old text, so it has to come before SetText; repeated texts are then
    // logged once.
    if (Control(controlId).text != text)
    {
        Log(text);
    }
    SetText(controlId, text);
}

void CFirmwareDownloadDlg::ShowProgress(int position)
{
    SetProgress(kProgressBar, position);
    // Positions run from 0 to 1000. Position 457 shows "45%" and falls in tenth 4; it is logged if
    // the last logged tenth was another one, and 480 then updates the text without a new log line.
    const int percent = std::clamp(position, 0, 1000) / 10;
    CStdStr text;
    text.Format("%i%%", percent);
    SetText(kPercentText, text);
    const int tenth = percent / 10;
    if (tenth != m_loggedTenth)
    {
        m_loggedTenth = tenth;
        Log(text);
    }
}

void CFirmwareDownloadDlg::AddHistoryLine(const CStdStr& text, bool success)
{
    AddItem(kHistoryList, text, success ? kSuccessImage : kFailureImage);
    Log(CStdStr(success ? "done: " : "failed: ") + text);
}

void CFirmwareDownloadDlg::OnInitDialog()
{
    CDialogViewModel::OnInitDialog();
    // This must be set before ApplyHistoryForm, which does nothing while the flag is false.
    m_windowExists = true;
    SetText(kWarningText, CStdStr(kWarningTextId));
    m_warning.SetBlinkPeriod(kWarningBlinkMilliseconds);
    ApplyHistoryForm();
    m_warning.StopBlinking();
    ShowControl(kWarningText, false);

    // No real tenth is -1, so the first 0% is logged.
    m_loggedTenth = -1;
    ShowLoggedText(kProcessText, CStdStr(kStartingTextId));
    SetProgressRange(kProgressBar, 0, 1000);
    ShowProgress(0);
    CStdStr methodName;
    if (CFirmwareDownloadMethod* method = FindCurrentMethod())
    {
        method->GetMethodName(methodName);
    }
    ShowLoggedText(kMethodText, methodName);
    SetText(kFileText, GetFileText(m_packagePath));
    ClearItems(kHistoryList);

    CFirmwareDownloader* downloader = m_manager != nullptr ? m_manager->GetDownloader() : nullptr;
    if (downloader != nullptr)
    {
        m_errorCode = 0;
        m_started = false;
        // The callback gets its queue and is handed to the downloader before the start, so that
        // the worker's first messages already have somewhere to go.
        m_callback.SetWindow(&GetMessageQueue());
        m_callback.SetDelay(0);
        downloader->SetCallback(&m_callback);
        // A refused start writes its reason to m_errorCode, leaves m_started false and falls
        // through to the closing pause at the end of the method.
        if (downloader->CheckAndStartDownload(m_packagePath, m_showMessages, &m_errorCode) != 0)
        {
            m_started = true;
            m_downloadEnded = false;
            m_workerWatch.Start(GetMessageQueue(), kWorkerWatchTimerId, kWorkerWatchMilliseconds);
            // Detection may have chosen another method.
            if (CFirmwareDownloadMethod* method = FindCurrentMethod())
            {
                method->GetMethodName(methodName);
                ShowLoggedText(kMethodText, methodName);
            }
            return;
        }
    }
    CloseAfter(kResultCancel, kFailurePauseMilliseconds);
}

// Headless, the dialog ends at once. Otherwise the result is stored and a timer leaves the last
// texts visible for the pause. The result must not be 0, because EndIfClosing takes 0 to mean that
// no close is pending.
void CFirmwareDownloadDlg::CloseAfter(int result, uint32_t pauseMilliseconds)
{
    if (m_headless)
    {
        EndDialog(result);
        return;
    }
    m_closeResult = result;
    m_closeTimer.Start(GetMessageQueue(), kCloseTimerId, pauseMilliseconds);
}

// Shared by the close timer, OnOK and OnCancel, so a button press during the pause ends the dialog
// early with the stored result, whichever button it was.
bool CFirmwareDownloadDlg::EndIfClosing()
{
    if (m_closeResult == 0)
    {
        return false;
    }
    m_closeTimer.Kill();
    EndDialog(m_closeResult);
    return true;
}

void CFirmwareDownloadDlg::OnMessage(const SDvxMessage& message)
{
    // What the worker still posts while the dialog goes is of no use.
    if (HasEnded())
    {
        return;
    }
    if (message.message == CDvxMessageTimer::kTimerMessage && message.wParam == kCloseTimerId)
    {
        EndIfClosing();
        return;
    }
    if (message.message == CDvxMessageTimer::kTimerMessage && message.wParam == kWorkerWatchTimerId)
    {
        OnWorkerWatch();
        return;
    }
    // This id is posted by OnWorkerWatch in the form of a timer message; no timer is started with
    // it.
    if (message.message == CDvxMessageTimer::kTimerMessage && message.wParam == kWorkerEndedId)
    {
        OnWorkerEnded();
        return;
    }
    // The blink timer's own messages are taken here and toggle the warning; what it does not
    // recognise goes on to the download messages below.
    if (m_warning.OnTimer(message))
    {
        ShowControl(kWarningText, m_warning.IsShown());
        return;
    }
    switch (message.message)
    {
    case CFirmwareDownloadWndCallback::kDownloadStartedMessage:
        OnDownloadStarted();
        break;
    case CFirmwareDownloadWndCallback::kDownloadFinishedMessage:
        OnDownloadFinished(message.wParam != 0);
        break;
    case CFirmwareDownloadWndCallback::kCriticalPhaseBeginMessage:
        m_warning.StartBlinking(GetMessageQueue());
        ShowControl(kWarningText, true);
        break;
    case CFirmwareDownloadWndCallback::kCriticalPhaseEndMessage:
        m_warning.StopBlinking();
        ShowControl(kWarningText, false);
        break;
    case CFirmwareDownloadWndCallback::kProgressMessage:
        // The limit keeps the cast to int16_t from turning negative: 65535 would become -1, but it
        // is dropped here.
        if (message.wParam <= kLargestProgress)
        {
            ShowProgress(static_cast<int16_t>(message.wParam & 0xFFFF));
        }
        break;
    case CFirmwareDownloadWndCallback::kStepStartedMessage:
        OnStepStarted(message.wParam);
        break;
    case CFirmwareDownloadWndCallback::kStepEndedMessage:
        OnStepEnded(message.wParam);
        break;
    default:
        break;
    }
}

void CFirmwareDownloadDlg::OnDownloadStarted()
{
    SetProgressRange(kProgressBar, 0, 1000);
    ShowProgress(0);
    ShowLoggedText(kProcessText, CStdStr(kStartingTextId));
    ClearItems(kHistoryList);
}

void CFirmwareDownloadDlg::OnWorkerWatch()
{
    CFirmwareDownloadMethod* method = FindCurrentMethod();
    // No current method is treated like a thread that has ended, so the dialog does not wait for a
    // worker that cannot be found.
    if (method != nullptr && method->IsThreadAlive())
    {
        return;
    }
    // What the thread posted before it ended may still wait in the queue: the end is judged
    // behind it.
    m_workerWatch.Kill();
    GetMessageQueue().Post(SDvxMessage{CDvxMessageTimer::kTimerMessage, kWorkerEndedId, 0});
}

void CFirmwareDownloadDlg::OnWorkerEnded()
{
    // If the worker's finish message was queued ahead of this one, it has already been handled and
    // set the flag. Without this check the end would be shown and entered in the history twice.
    if (m_downloadEnded)
    {
        return;
    }
    CFirmwareDownloadMethodFactory* factory = m_manager != nullptr ? m_manager->GetMethodFactory() : nullptr;
    int state = CFirmwareDownloadMethodFactory::kStateNone;
    if (factory != nullptr)
    {
        factory->GetDownloadState(state);
    }
    // The worker ended without a finish message, so the factory's state decides; everything other
    // than kStateSucceeded counts as failure.
    OnDownloadFinished(state == CFirmwareDownloadMethodFactory::kStateSucceeded);
}

void CFirmwareDownloadDlg::OnStepStarted(uint64_t stepId)
{
    CFirmwareDownloadMethod* method = FindCurrentMethod();
    CStdStr text;
    // The message carries just the id, and the text comes from the method. The 64-bit id is
    // checked against kMaxStepId before it is narrowed to int, so a large value cannot turn into
    // another step's id.
    if (method != nullptr && stepId <= static_cast<uint64_t>(CFirmwareDownloadMethod::kMaxStepId) &&
        method->FindStartedStep(static_cast<int>(stepId), text))
    {
        ShowLoggedText(kProcessText, text);
    }
}

void CFirmwareDownloadDlg::OnStepEnded(uint64_t stepId)
{
    CFirmwareDownloadMethod* method = FindCurrentMethod();
    CStdStr text;
    int success = 0;
    // The range check precedes the cast as in OnStepStarted. An ended step also brings its own
    // success flag, which picks the image and log prefix of its history line.
    if (method != nullptr && stepId <= static_cast<uint64_t>(CFirmwareDownloadMethod::kMaxStepId) &&
        method->FindEndedStep(static_cast<int>(stepId), text, success))
    {
        AddHistoryLine(text, success != 0);
    }
}

// Reached from the worker's finish message or from OnWorkerEnded. The watch is stopped and the end
// noted first, so that a late tick or marker does not report it again. The bar goes to 1000 after
// a failure too.
void CFirmwareDownloadDlg::OnDownloadFinished(bool success)
{
    m_workerWatch.Kill();
    m_downloadEnded = true;
    ShowProgress(1000);
    const CStdStr text(success ? kSucceededTextId : kFailedTextId);
    ShowLoggedText(kProcessText, text);
    AddHistoryLine(text, success);
    CFirmwareDownloadMethodFactory* factory = m_manager != nullptr ? m_manager->GetMethodFactory() : nullptr;
    // An error code that is already set stays; the download's own code is fetched only while it is
    // still 0.
    if (m_errorCode == 0 && factory != nullptr)
    {
        int succeeded = 0;
        factory->GetDownloadResult(succeeded, m_errorCode);
    }
    if (success)
    {
        CloseAfter(kResultOk, kSuccessPauseMilliseconds);
    }
    else
    {
        CloseAfter(kResultCancel, kFailurePauseMilliseconds);
    }
}

void CFirmwareDownloadDlg::OnOK()
{
    if (EndIfClosing())
    {
        return;
    }
    // OK is ignored while the download runs; outside a pending close it works only once the
    // factory reports another state.
    if (IsDownloadRunning())
    {
        return;
    }
    CDialogViewModel::OnOK();
}

void CFirmwareDownloadDlg::OnCancel()
{
    if (EndIfClosing())
    {
        return;
    }
    // Cancel is refused while the warning blinks, which is the critical phase. At other times it
    // closes the dialog even during a running download, and DetachFromDownload then stops the
    // methods.
    if (m_warning.IsBlinking() != 0)
    {
        return;
    }
    CDialogViewModel::OnCancel();
}

// Timers and the callback's window go first, so that nothing more is directed at the dialog. The
// downloader and the method then drop their pointers to m_callback, which would dangle once the
// dialog is gone, and the methods are stopped last.
void CFirmwareDownloadDlg::DetachFromDownload()
{
    m_warning.StopBlinking();
    m_closeTimer.Kill();
    m_workerWatch.Kill();
    m_callback.SetWindow(nullptr);
    if (m_manager == nullptr)
    {
        return;
    }
    CFirmwareDownloader* downloader = m_manager->GetDownloader();
    // The pointer is cleared only if it is this dialog's own, so a callback set by someone else
    // stays in place.
    if (downloader != nullptr && downloader->GetCallback() == &m_callback)
    {
        downloader->SetCallback(nullptr);
    }
    CFirmwareDownloadMethodFactory* factory = m_manager->GetMethodFactory();
    if (factory == nullptr)
    {
        return;
    }
    if (CFirmwareDownloadMethod* method = FindCurrentMethod())
    {
        if (method->GetCallback() == &m_callback)
        {
            method->SetCallback(nullptr);
        }
    }
    factory->StopMethods();
}

void CFirmwareDownloadDlg::OnDestroy()
{
    // Detaching comes before the flag is cleared and before the base class tears the dialog down,
    // while queue and controls still belong to a live window.
    DetachFromDownload();
    m_windowExists = false;
    CDialogViewModel::OnDestroy();
}

int CFirmwareDownloadDlg::GetHeadlessAnswer() const
{
    return 0;
}
