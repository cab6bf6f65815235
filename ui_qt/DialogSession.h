// CDialogSession: one run of a dialog on the UI thread. It makes the dialog's window, calls the
// view-model's handlers with the dialog's queue bound to the thread (so that a wait that pumps,
// CDvxThread::Stop, handles the dialog's messages), drains the messages posted to the queue when
// it wakes, keeps the window in step with the view-model's revision, and ends once the view-model
// has ended: OnDestroy, the window goes, and the result is handed on.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class CDialogViewModel;
class CDialogWindow;
class QWidget;

class CDialogSession : public QObject
{
    Q_OBJECT

public:
    // ended gets the dialog's result once, on the UI thread, after the window has gone.
    CDialogSession(CDialogViewModel& dialog, std::function<void(int)> ended);
    ~CDialogSession() override;

    // Makes the window, runs OnInitDialog and shows the window unless the dialog is hidden, owned
    // by the owner window when there is one.
    void Start(QWidget* owner);
    // Ends the dialog as the Cancel button would, and without waiting for it when that does not
    // end it (the application quits); the result is handed on at once.
    void Abort();
    // The session deletes itself once it has handed on the result (soon when it has).
    void DeleteWhenFinished();

private:
    // Handles the messages queued now, one at a time, while the dialog has not ended.
    void Drain();
    // Calls into the view-model; after the outermost call the window follows the view-model and a
    // dialog that has ended finishes.
    void Call(const std::function<void()>& handler);
    void Follow();
    void Finish();
    // Deletes the window and hands the result on, once.
    void HandOn(int result);

    // What a post on a worker thread reaches: the session while it lives.
    struct SWakeTarget
    {
        std::mutex mutex;
        CDialogSession* session = nullptr;
    };

    CDialogViewModel& m_dialog;
    std::function<void(int)> m_ended;
    QPointer<CDialogWindow> m_window;
    QPointer<QWidget> m_owner;
    std::shared_ptr<SWakeTarget> m_wakeTarget;
    uint64_t m_shownRevision = 0;
    bool m_revisionShown = false;
    int m_callDepth = 0;
    bool m_drainWanted = false;
    bool m_abortWanted = false;
    bool m_started = false;
    bool m_finished = false;
    bool m_handedOn = false;
    bool m_deleteWhenFinished = false;
};
