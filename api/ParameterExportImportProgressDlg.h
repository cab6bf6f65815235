// CParameterExportImportProgressDlg: the view-model of the progress dialog of a parameter upload,
// download or conversion. It starts the manager's job when it opens, shows the job's texts, bar
// and percentage from the messages the job's worker posts, lets the user stop the job, shows the
// final text for three seconds (not on the headless host, which logs the texts instead) and closes
// with OK when the job succeeded, else with Cancel.
#pragma once

#include "api/ui/DialogViewModel.h"
#include "exportimport/engine/ParameterExportImportWndCallback.h"

class CParameterExportImportManager;
class CParameterProcessBase;

class CParameterExportImportProgressDlg : public CDialogViewModel
{
public:
    static constexpr int kTemplateId = 9220;
    static constexpr int kProcessText = 9219;
    static constexpr int kHeaderText = 9220;
    static constexpr int kPercentageText = 9225;
    static constexpr int kStopButton = 9226;
    static constexpr int kProgressBar = 9227;
    // How long the final text stays before the dialog closes.
    static constexpr uint32_t kFinalPauseMilliseconds = 3000;

    CParameterExportImportProgressDlg();
    ~CParameterExportImportProgressDlg() override;

    // 0 export, 1 import, 2 conversion.
    void SetMode(int mode);
    void SetManager(CParameterExportImportManager* manager);
    void SetShowMessages(int showMessages);
    void SetFileName(const CStdStr& fileName);
    void SetConversionFileNames(const CStdStr& sourceFile, const CStdStr& targetFile);
    // Headless: no pause before the dialog closes, and every text shown goes to the log.
    void SetHeadless(bool headless);

    // The caption and header of the mode in the manager's wording; the extension of a file name
    // upper-cased (empty unless it has three characters after its last '.').
    CStdStr BuildCaption() const;
    CStdStr BuildHeader() const;
    static CStdStr GetHeaderExtension(const CStdStr& fileName);

    void OnInitDialog() override;
    void OnButton(int buttonId) override;
    void OnMessage(const SDvxMessage& message) override;
    // Stops a job that still runs and takes the callback back from the manager.
    void OnDestroy() override;
    // Lets the job run to its end (the dialog closes itself then).
    int GetHeadlessAnswer() const override;

protected:
    // Ignored while the job runs; else stops a job that runs and closes with Cancel.
    void OnCancel() override;

private:
    // The text of the mode in the wording: builtIn[mode] or the string-table text firstId + mode.
    CStdStr Worded(const char* const (&builtIn)[3], unsigned firstId) const;
    void ShowProcessText(const CStdStr& text);
    void ShowProgress(int perMille);
    int StartProcess();
    int StopProcess();
    // The job of the dialog's mode, or null.
    CParameterProcessBase* GetCurrentProcess() const;
    void OnFinished(int success, int stopped);

    int m_mode = 0;
    CParameterExportImportManager* m_manager = nullptr;
    CParameterExportImportWndCallback m_callback;
    int m_showMessages = 0;
    CStdStr m_fileName;
    CStdStr m_sourceFileName;
    CStdStr m_targetFileName;
    int m_running = 0;
    bool m_headless = false;
};
