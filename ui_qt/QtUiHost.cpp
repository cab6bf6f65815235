#include "ui_qt/QtUiHost.h"

#include "api/ui/DialogViewModel.h"
#include "ui_qt/DialogSession.h"
#include "ui_qt/FolderPicker.h"
#include "ui_qt/HtmlViewerWindow.h"
#include "ui_qt/ObjectDrag.h"
#include "ui_qt/TextViewerWindow.h"
#include "ui_qt/MessageBoxes.h"
#include "ui_qt/OwnerWindow.h"
#include "ui_qt/UiThread.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>

namespace
{
// How often a caller waiting for the plug-in's own UI thread looks whether it has stopped.
constexpr auto kStopPollInterval = std::chrono::milliseconds(50);

// The plug-in's own UI thread, once started; once stopped (at exit), it is not started again and
// every call is refused. Held while a call is posted to it, so that its application is there.
std::mutex g_ownThreadMutex;
std::unique_ptr<CUiThread> g_ownThread;
std::atomic<bool> g_ownThreadStopped{false};

void StopOwnUiThread()
{
    const std::lock_guard<std::mutex> lock(g_ownThreadMutex);
    if (g_ownThread != nullptr)
    {
        g_ownThread.reset();
        g_ownThreadStopped = true;
    }
}

// The own UI thread must be parked before Qt's global objects go at exit, and Qt makes many of
// them on first use, while a window shows or goes: the exit handlers run in the reverse order of
// their registration, so the stop is registered again after each dialog and message.
void StopOwnUiThreadAtExit()
{
    bool running = false;
    {
        const std::lock_guard<std::mutex> lock(g_ownThreadMutex);
        running = g_ownThread != nullptr;
    }
    if (running)
    {
        std::atexit(StopOwnUiThread);
    }
}

bool IsDisplayPresent()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Runs start on the UI thread and waits there for the answer it hands on, the first one only;
// refused when the plug-in's own UI thread has stopped before it got the call.
int WaitForUiThread(QApplication* application, int refused,
                    const std::function<void(std::function<void(int)>)>& start)
{
    struct SAnswer
    {
        std::mutex mutex;
        std::condition_variable given;
        bool answered = false;
        int answer = 0;
    };
    const auto answer = std::make_shared<SAnswer>();
    const auto give = [answer](int value) {
        {
            const std::lock_guard<std::mutex> lock(answer->mutex);
            if (answer->answered)
            {
                return;
            }
            answer->answered = true;
            answer->answer = value;
        }
        answer->given.notify_all();
    };
    {
        const std::lock_guard<std::mutex> lock(g_ownThreadMutex);
        if (g_ownThreadStopped)
        {
            return refused;
        }
        QMetaObject::invokeMethod(application, [start, give] { start(give); }, Qt::QueuedConnection);
    }
    // A call still queued when the own thread stops is dropped with its application.
    std::unique_lock<std::mutex> lock(answer->mutex);
    while (!answer->given.wait_for(lock, kStopPollInterval, [&] { return answer->answered; }))
    {
        if (g_ownThreadStopped)
        {
            return refused;
        }
    }
    return answer->answer;
}
}

CQtUiHost* CQtUiHost::Create()
{
    QCoreApplication* existing = QCoreApplication::instance();
    if (existing != nullptr && qobject_cast<QApplication*>(existing) == nullptr)
    {
        std::fprintf(stderr, "TarvexUiQt: the program's Qt application has no widgets; no Qt dialogs\n");
        return nullptr;
    }
    if (existing == nullptr && !IsDisplayPresent())
    {
        std::fprintf(stderr, "TarvexUiQt: no display; no Qt dialogs\n");
        return nullptr;
    }
    return new CQtUiHost();
}

CQtUiHost::~CQtUiHost() = default;

CQtUiHost::SUiApplication CQtUiHost::GetApplication()
{
    const std::lock_guard<std::mutex> lock(g_ownThreadMutex);
    if (g_ownThreadStopped)
    {
        return {};
    }
    if (g_ownThread == nullptr)
    {
        if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        {
            return {application, application->thread()};
        }
        g_ownThread = std::make_unique<CUiThread>();
    }
    // The own thread's QThread stays with the parked thread when its application has gone.
    return {g_ownThread->GetApplication(), g_ownThread->GetApplication()->thread()};
}

int CQtUiHost::RunModal(CDialogViewModel& dialog)
{
    const SUiApplication ui = GetApplication();
    QApplication* application = ui.application;
    if (application == nullptr)
    {
        return 0;
    }
    if (QThread::currentThread() != ui.thread)
    {
        const int result = WaitForUiThread(application, 0, [application, &dialog](std::function<void(int)> answer) {
            auto* session = new CDialogSession(dialog, [answer](int result) { answer(result); });
            QObject::connect(application, &QCoreApplication::aboutToQuit, session, &CDialogSession::Abort);
            session->Start(FindOwnerWindow());
            session->DeleteWhenFinished();
        });
        StopOwnUiThreadAtExit();
        return result;
    }
    if (m_nestedDialogLoops > 0)
    {
        std::fprintf(stderr, "TarvexUiQt: dialog %d refused: asked for from inside the loop of another dialog\n",
                     dialog.GetTemplateId());
        return 0;
    }
    int result = 0;
    bool answered = false;
    QEventLoop loop;
    CDialogSession session(dialog, [&](int answer) {
        result = answer;
        answered = true;
        loop.quit();
    });
    session.Start(FindOwnerWindow());
    if (!answered)
    {
        ++m_nestedDialogLoops;
        loop.exec();
        --m_nestedDialogLoops;
    }
    // The loop also ends when the application quits.
    session.Abort();
    return result;
}

int CQtUiHost::ShowMessage(const SMessageBoxRequest& request)
{
    const SUiApplication ui = GetApplication();
    QApplication* application = ui.application;
    if (application == nullptr)
    {
        return GetEscapeAnswer(request);
    }
    if (QThread::currentThread() != ui.thread)
    {
        const auto show = [application, &request](std::function<void(int)> answer) {
            const QPointer<QMessageBox> box = MakeMessageBox(request, FindOwnerWindow());
            // The application quits: the answer Esc gives, at once.
            const int escapeAnswer = GetEscapeAnswer(request);
            QObject::connect(application, &QCoreApplication::aboutToQuit, box, [answer, escapeAnswer] {
                answer(escapeAnswer);
            });
            // As a dialog's window, the box goes before the answer is handed on, once its signal has returned.
            QObject::connect(
                box, &QDialog::finished, application,
                [box, answer] {
                    if (box != nullptr)
                    {
                        const int pressed = GetMessageAnswer(*box);
                        delete box;
                        answer(pressed);
                    }
                },
                Qt::QueuedConnection);
            box->open();
        };
        const int pressed = WaitForUiThread(application, GetEscapeAnswer(request), show);
        StopOwnUiThreadAtExit();
        return pressed;
    }
    const QPointer<QMessageBox> box = MakeMessageBox(request, FindOwnerWindow());
    box->exec();
    const int answer = box != nullptr ? GetMessageAnswer(*box) : GetEscapeAnswer(request);
    delete box;
    return answer;
}

int CQtUiHost::RunOnUiThread(const std::function<int()>& modal, int unavailableAnswer)
{
    const SUiApplication ui = GetApplication();
    if (ui.application == nullptr)
    {
        return unavailableAnswer;
    }
    if (QThread::currentThread() == ui.thread)
    {
        return modal();
    }
    // The nested loop ends when the application quits.
    const int answer =
        WaitForUiThread(ui.application, unavailableAnswer, [modal](std::function<void(int)> hand) { hand(modal()); });
    StopOwnUiThreadAtExit();
    return answer;
}

namespace
{
int RunViewer(QDialog& window)
{
    SetOwnerWindow(window, FindOwnerWindow());
    window.setWindowModality(Qt::ApplicationModal);
    const int result = window.exec();
    // Esc and the close box.
    return result == QDialog::Rejected ? CDialogViewModel::kResultCancel : result;
}
}

int CQtUiHost::ShowText(const STextViewRequest& request)
{
    return RunOnUiThread(
        [&request] {
            CTextViewerWindow window(request);
            return RunViewer(window);
        },
        0);
}

int CQtUiHost::ShowHtml(const SHtmlViewRequest& request)
{
    return RunOnUiThread(
        [&request] {
            CHtmlViewerWindow window(request);
            return RunViewer(window);
        },
        0);
}

bool CQtUiHost::PickFolder(SFolderPickRequest& request)
{
    return RunOnUiThread([&request] { return PickFolderWithQt(request, FindOwnerWindow()) ? 1 : 0; }, 0) != 0;
}

bool CQtUiHost::StartDrag(const SDragRequest& request)
{
    return RunOnUiThread([&request] { return RunDrag(request, QCoreApplication::instance()) ? 1 : 0; }, 1) != 0;
}
