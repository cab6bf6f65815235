// What the tests of the Qt dialogs share: the plug-in's host (loaded as the library loads it,
// with dlopen), a view-model that records what the window told it, and running a dialog on the
// GUI thread while the test acts on its window.
#pragma once

#include "api/ui/DialogViewModel.h"
#include "api/ui/UiHost.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The plug-in's host, made once; null (the test is skipped) without a display.
IUiHost* GetQtUiHost();
// Puts the plug-in's host in place of the library's for its lifetime.
class CQtUiHostInPlace
{
public:
    CQtUiHostInPlace() : m_previous(SetUiHost(GetQtUiHost())) {}
    ~CQtUiHostInPlace() { SetUiHost(m_previous); }
    CQtUiHostInPlace(const CQtUiHostInPlace&) = delete;
    CQtUiHostInPlace& operator=(const CQtUiHostInPlace&) = delete;

private:
    IUiHost* m_previous;
};
// What Qt, the font library and the X libraries keep until a process ends, as the leak checker's
// suppressions.
const char* GetQtLeakSuppressions();
// Skips the test when there is no display to show windows on.
#define SKIP_WITHOUT_QT_HOST()                                                                                       \
    if (GetQtUiHost() == nullptr)                                                                                    \
    GTEST_SKIP() << "no X server (Xvfb) for the Qt dialogs"

// A view-model on a template that records each call of the host, with the thread it came on, and
// runs the test's hooks; the helpers of the base are open to the test.
class CRecordingDialog : public CDialogViewModel
{
public:
    explicit CRecordingDialog(int templateId = 7686);
    // On a template of the test's own, which the test keeps.
    explicit CRecordingDialog(const SDialogTemplate& dialogTemplate);

    const SDialogTemplate& GetTemplate() const override;

    void OnInitDialog() override;
    void OnSelect(int controlId, int index) override;
    void OnEditText(int controlId, const CStdStr& text) override;
    void OnFocusLost(int controlId) override;
    void OnButton(int buttonId) override;
    void OnMessage(const SDvxMessage& message) override;
    void OnDestroy() override;

    // "select 7681 1", "text 7702 250", "focus 7702", "button 2", "message 1025 3", "init", "destroy".
    std::vector<std::string> GetCalls() const;
    // Whether every call came on that thread with the dialog's queue bound to it.
    bool CameOnlyOn(std::thread::id thread) const;

    std::function<void(CRecordingDialog&)> onInit;
    std::function<void(CRecordingDialog&, const SDvxMessage&)> onMessage;

    using CDialogViewModel::AddItem;
    using CDialogViewModel::EndDialog;
    using CDialogViewModel::MoveControlPixels;
    using CDialogViewModel::SetHeightChangePixels;
    using CDialogViewModel::SetItems;
    using CDialogViewModel::SetProgress;
    using CDialogViewModel::SetProgressRange;
    using CDialogViewModel::SetSelected;
    using CDialogViewModel::SetText;
    using CDialogViewModel::SetWindowHidden;
    using CDialogViewModel::ShowControl;
    using CDialogViewModel::EnableControl;

private:
    void Record(const std::string& call);

    const SDialogTemplate* m_ownTemplate = nullptr;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::vector<std::thread::id> m_threads;
    bool m_queueAlwaysBound = true;
};

// The visible dialog window with that caption; null: none.
QDialog* FindDialogWindow(const QString& caption);
// Runs the call on the calling (GUI) thread; once find gives a window that shows, act gets it and
// ends what the call waits for through it. A window that does not show within the bound fails the
// test and is closed. Answers the call's answer.
int RunWhileShown(const std::function<QWidget*()>& find, const std::function<void(QWidget&)>& act,
                  const std::function<int()>& call);
// Runs the dialog modally on the calling (GUI) thread; once its window shows, act gets the window
// and ends the dialog through it. Answers RunModal's result; a window that does not show within
// the bound fails the test and is closed.
int RunShown(IUiHost& host, CDialogViewModel& dialog, const std::function<void(QDialog&)>& act);
// Compares the window's picture with the reviewed one of that name in tests/data/ui/ (ImageMagick's
// compare, allowing for a little anti-aliasing); with TARVEX_UI_WRITE_SCREENSHOTS set it writes the
// reviewed picture instead.
void ExpectLooksAsReviewed(QWidget& window, const std::string& name);
// Lets the GUI thread handle its events until the condition holds or the bound passes.
bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 10000);
