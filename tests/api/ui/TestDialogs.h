// View-models of the UI port's tests on a template of their own: buttons 1 ("&Exit"), 2 and 3, a
// status label, a combo box, an edit and a progress bar. CWorkerDialog runs a worker that posts
// its progress and its end as a search does.
#pragma once

#include "api/ui/DialogViewModel.h"
#include "core/platform/DvxThread.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

// The tests' scripts and expected strings spell out these ids as numbers, such as "dialog 9001" or
// "select 7681 1". Changing a constant means changing those texts too.
constexpr int kTestTemplateId = 9001;
constexpr int kTestCombo = 7681;
constexpr int kTestEdit = 7702;
constexpr int kTestStatus = 7703;
constexpr int kTestProgress = 7704;
// The numbers also stand in the expected events, such as "message 1025 0".
constexpr uint32_t kCandidateMessage = 1025;
constexpr uint32_t kEndMessage = 1026;

inline const SDialogTemplate& GetTestTemplate()
{
    // One static object for the whole program, so the returned reference stays valid. The order of
    // the controls is the order in the scripted host's record, and the label with id -1 gets no
    // state.
    static const SDialogTemplate dialogTemplate{
        kTestTemplateId,
        "Test \"Dialog\"",
        120,
        80,
        "MS Shell Dlg 2",
        8,
        {
            {1, EUiControlKind::DefaultButton, "&Exit", 10, 60, 50, 14, false},
            {2, EUiControlKind::Button, "&Cancel", 60, 60, 50, 14, false},
            {3, EUiControlKind::Button, "&More", 60, 40, 50, 14, false},
            {-1, EUiControlKind::Label, "Name", 10, 10, 0, 0, false},
            {kTestStatus, EUiControlKind::Label, "Working ...", 10, 24, 100, 8, false},
            {kTestCombo, EUiControlKind::ComboBox, "", 40, 8, 70, 100, false},
            {kTestEdit, EUiControlKind::Edit, "", 40, 30, 40, 12, true},
            {kTestProgress, EUiControlKind::ProgressBar, "", 10, 48, 100, 8, false},
        }};
    return dialogTemplate;
}

// Records every call of the host as a line of text.
class CTestDialog : public CDialogViewModel
{
public:
    // While the base constructor runs, a virtual call cannot reach GetTemplate of this class, so
    // the texts are filled in here.
    CTestDialog() : CDialogViewModel(kTestTemplateId)
    {
        for (const SDialogControlTemplate& control : GetTestTemplate().controls)
        {
            if (control.id != -1)
            {
                SetText(control.id, control.text);
            }
        }
    }

    const SDialogTemplate& GetTemplate() const override { return GetTestTemplate(); }

    void OnInitDialog() override
    {
        m_events.push_back("init");
        for (const char* item : {"KORA4", "KORA2", "with \"quotes\""})
        {
            AddItem(kTestCombo, item);
        }
        // Sets the state directly and not through OnSelect, so no "select" event is noted for it.
        SetSelected(kTestCombo, 0);
        SetProgressRange(kTestProgress, 0, 10);
    }
    // Notes the index as it was passed: with three items, an index of 3 is written as "select 7681
    // 3" although the selection becomes -1.
    void OnSelect(int controlId, int index) override
    {
        CDialogViewModel::OnSelect(controlId, index);
        m_events.push_back("select " + std::to_string(controlId) + " " + std::to_string(index));
    }
    void OnEditText(int controlId, const CStdStr& text) override
    {
        CDialogViewModel::OnEditText(controlId, text);
        m_events.push_back("type " + std::to_string(controlId) + " " + text);
    }
    void OnFocusLost(int controlId) override { m_events.push_back("focus " + std::to_string(controlId)); }
    // The event is noted before the base class handles the button. There 1 and 2 end the dialog
    // with their own number, while 3 leaves it open.
    void OnButton(int buttonId) override
    {
        m_events.push_back("button " + std::to_string(buttonId));
        if (buttonId == 3)
        {
            // Button 3 hides the edit and disables itself.
            ShowControl(kTestEdit, false);
            EnableControl(3, false);
        }
        CDialogViewModel::OnButton(buttonId);
    }
    // Notes the number and wParam and does nothing else, so a message does not end this dialog;
    // CWorkerDialog adds that.
    void OnMessage(const SDvxMessage& message) override
    {
        m_events.push_back("message " + std::to_string(message.message) + " " + std::to_string(message.wParam));
    }
    void OnDestroy() override { m_events.push_back("destroy"); }
    int GetHeadlessAnswer() const override { return m_headlessAnswer; }

    using CDialogViewModel::EndDialog;
    using CDialogViewModel::SetHeightChangePixels;
    using CDialogViewModel::MoveControlPixels;
    using CDialogViewModel::SetWindowHidden;
    using CDialogViewModel::Control;

    // Has no lock: the worker thread only posts to the queue, and the entries are added by the
    // handlers.
    std::vector<std::string> m_events;
    // The answer of a host without a usable script line. 2 presses Cancel, and 0 lets the dialog
    // run to its own end.
    int m_headlessAnswer = 2;
};

// A dialog whose worker posts 1025 (index) for each of its steps and, at its end or when
// stopped, 1026 (1 when it ran through, 0 when stopped); 1026 ends the dialog with OK. Button 1
// stops the worker while the dialog waits; the window's end stops it too.
class CWorkerDialog : public CTestDialog
{
public:
    // The worker gets a reference to a dialog still under construction. That works because it only
    // stores it; the thread starts in OnInitDialog.
    explicit CWorkerDialog(int steps, int stepMilliseconds = 1) : m_worker(*this, steps, stepMilliseconds)
    {
        m_headlessAnswer = 0;
    }
    // The worker posts into this dialog, so it has to be stopped while the queue and the handlers
    // still exist, even if OnDestroy was not called.
    ~CWorkerDialog() override { m_worker.Stop(); }

    void OnInitDialog() override
    {
        CTestDialog::OnInitDialog();
        // Started last, so that the items and the range of the bar are set before the first
        // message is handled.
        m_worker.Start();
    }
    // Button 1 does not reach the base class, so there is no "button 1" event and no end from it.
    // "exit" and "stopped" enclose the wait, during which 1026 is handled and ends the dialog.
    void OnButton(int buttonId) override
    {
        if (buttonId != 1)
        {
            CTestDialog::OnButton(buttonId);
            return;
        }
        m_events.push_back("exit");
        m_worker.Stop();
        m_events.push_back("stopped");
    }
    void OnMessage(const SDvxMessage& message) override
    {
        CTestDialog::OnMessage(message);
        if (message.message == kCandidateMessage)
        {
            SetProgress(kTestProgress, static_cast<int>(message.wParam));
        }
        else if (message.message == kEndMessage)
        {
            m_found = message.wParam;
            SetProgress(kTestProgress, 10);
            // Has no effect on the result if Cancel has already ended the dialog, because the
            // first result is kept.
            EndDialog(kResultOk);
        }
    }
    void OnDestroy() override
    {
        // Comes before the base call, so that the worker's last message is noted ahead of
        // "destroy".
        m_worker.Stop();
        CTestDialog::OnDestroy();
    }

    // 99 stands for no 1026 yet, as the message brings 0 or 1.
    uint64_t m_found = 99;

private:
    class CWorker : public CDvxThread
    {
    public:
        CWorker(CWorkerDialog& dialog, int steps, int stepMilliseconds)
            : m_dialog(dialog), m_steps(steps), m_stepMilliseconds(stepMilliseconds)
        {
        }
        // Run uses the members of this class, so the thread must have stopped before they are
        // destroyed.
        ~CWorker() override { Stop(); }

    protected:
        uint32_t Run() override
        {
            SetState(kStateRunning);
            int step = 0;
            // With 3 steps it posts 0, 1 and 2 and leaves with step at 3. A stop request is
            // noticed after the current sleep, so it can take one step's time.
            for (; step < m_steps && !IsStopRequested(); ++step)
            {
                m_dialog.GetMessageQueue().Post({kCandidateMessage, static_cast<uint64_t>(step), 0});
                std::this_thread::sleep_for(std::chrono::milliseconds(m_stepMilliseconds));
            }
            // Posted for a stopped run as well, and before Run returns, so that a waiting Stop can
            // still handle it. A stop during the last sleep still counts as run through, because
            // step has reached m_steps by then.
            m_dialog.GetMessageQueue().Post({kEndMessage, step == m_steps ? 1u : 0u, 0});
            SetState(kStateStopped);
            return 0;
        }

    private:
        CWorkerDialog& m_dialog;
        const int m_steps;
        const int m_stepMilliseconds;
    };

    // Declared last and so destroyed first, while the rest of the dialog it refers to still
    // exists.
    CWorker m_worker;
};
