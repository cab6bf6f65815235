// CFirmwareDownloadDlg: the view-model of the firmware download dialog. It starts the manager's
// download when it opens and follows it from the messages the method's worker posts through the
// window callback: the running step, the bar with its percentage, the history of finished steps
// (hidden in the short form) and, while the critical phase lasts, a blinking warning during which
// the dialog refuses to close. At the end it shows the outcome for a while (not on the headless
// host, which logs the texts instead) and closes with OK on success, else with Cancel; a start
// that fails closes it the same way with Cancel, and so does a method's thread that ends without
// telling its end, unless the download state says it succeeded. Enter does
// nothing while the download runs; when the dialog goes, the worker no longer reports to it and
// has ended.
#pragma once

#include "api/BlinkingStatic.h"
#include "api/ui/DialogViewModel.h"
#include "firmware/download/FirmwareDownloadWndCallback.h"

#include <cstdint>

class CFirmwareDownloadManager;
class CFirmwareDownloadMethod;

class CFirmwareDownloadDlg : public CDialogViewModel
{
public:
    static constexpr int kTemplateId = 1461;
    static constexpr int kWarningText = 1466;
    static constexpr int kProcessText = 1470;
    static constexpr int kPercentText = 1460;
    static constexpr int kProgressBar = 1467;
    static constexpr int kMethodText = 1462;
    static constexpr int kFileText = 1469;
    static constexpr int kHistoryCaption = 1464;
    static constexpr int kHistoryList = 1468;
    // The icons of the history's rows (the rows' item data).
    static constexpr uint64_t kFailureImage = 0;
    static constexpr uint64_t kSuccessImage = 1;
    static constexpr uint32_t kWarningBlinkMilliseconds = 800;
    // The timer that ends the pause before the dialog closes (the warning's is 1).
    static constexpr uint64_t kCloseTimerId = 2;
    // The timer that looks whether the method's thread has ended without telling its end, and
    // the tick the dialog posts itself behind what the ended thread posted.
    static constexpr uint64_t kWorkerWatchTimerId = 3;
    static constexpr uint64_t kWorkerEndedId = 4;
    static constexpr uint32_t kWorkerWatchMilliseconds = 100;
    // How long the outcome stays before the dialog closes.
    static constexpr uint32_t kSuccessPauseMilliseconds = 2000;
    static constexpr uint32_t kFailurePauseMilliseconds = 5000;
    // How much shorter the short form is: the history's caption and list and 20 pixels.
    static const int kHistoryAreaPixels;

    CFirmwareDownloadDlg();
    ~CFirmwareDownloadDlg() override;

    // Runs the dialog modally on the host in place: it downloads the package with the manager's
    // selected method, with the history unless showHistory is 0. Answers 1 when the download
    // succeeded, as its state says once the worker has ended; else 0 with the code (the
    // download's failure code, or the failed check's) in errorCode.
    static int RunDownload(CFirmwareDownloadManager& manager, const CStdStr& packagePath, int showMessages,
                           int showHistory, uint32_t* errorCode);
    // The package path after its last backslash or slash; "No file selected" for an empty path.
    static CStdStr GetFileText(const CStdStr& packagePath);

    void SetManager(CFirmwareDownloadManager* manager);
    void SetPackagePath(const CStdStr& packagePath);
    void SetShowMessages(int showMessages);
    // Before the window exists they only choose the form; afterwards they show or hide the
    // history and make the window as tall as the form is.
    void ShowHistory();
    void HideHistory();
    // Headless: no pause before the dialog closes, and each step, every tenth of the progress and
    // the outcome go to the log.
    void SetHeadless(bool headless);
    // 0 unless a check, the start or the download failed.
    uint32_t GetErrorCode() const;

    void OnInitDialog() override;
    void OnMessage(const SDvxMessage& message) override;
    // The worker is told nothing more, stopped and joined.
    void OnDestroy() override;
    // Lets the download run to its end (the dialog closes itself then).
    int GetHeadlessAnswer() const override;

protected:
    // Ignored while the download runs.
    void OnOK() override;
    // Refused while the critical phase lasts (Esc and the close box alike).
    void OnCancel() override;

private:
    CFirmwareDownloadMethod* FindCurrentMethod() const;
    bool IsDownloadRunning() const;
    void ApplyHistoryForm();
    // The process and method texts; headless, each new text is logged.
    void ShowLoggedText(int controlId, const CStdStr& text);
    void ShowProgress(int position);
    void AddHistoryLine(const CStdStr& text, bool success);
    void OnDownloadStarted();
    void OnDownloadFinished(bool success);
    // Ends the dialog with the result once the pause has passed (at once when headless); the
    // window shows the outcome meanwhile, and Enter or Esc ends it sooner with the same result.
    void CloseAfter(int result, uint32_t pauseMilliseconds);
    // With a close due: ends the dialog with its result and answers true.
    bool EndIfClosing();
    // A method's thread that has ended without its end message (its body returned early or
    // threw) finishes the download with the download state's result.
    void OnWorkerWatch();
    void OnWorkerEnded();
    void OnStepStarted(uint64_t stepId);
    void OnStepEnded(uint64_t stepId);
    // Takes the callback back from downloader and method and stops and joins the worker.
    void DetachFromDownload();
    void Log(const CStdStr& text) const;

    CFirmwareDownloadManager* m_manager = nullptr;
    CFirmwareDownloadWndCallback m_callback;
    int m_showMessages = 0;
    CStdStr m_packagePath;
    uint32_t m_errorCode = 0;
    CBlinkingStatic m_warning;
    // Ends the pause before the dialog closes; the result it closes with, 0 while none is due.
    CDvxMessageTimer m_closeTimer;
    int m_closeResult = 0;
    CDvxMessageTimer m_workerWatch;
    // The download's end was shown.
    bool m_downloadEnded = false;
    int m_showHistory = 1;
    bool m_windowExists = false;
    // The checks passed and the method's thread was started.
    bool m_started = false;
    bool m_headless = false;
    // The last tenth of the progress that was logged; -1 none.
    int m_loggedTenth = -1;
};
