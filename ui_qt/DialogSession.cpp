#include "ui_qt/DialogSession.h"

#include "api/ui/DialogViewModel.h"
#include "ui_qt/DialogWindow.h"
#include "ui_qt/LibraryText.h"
#include "ui_qt/OwnerWindow.h"

namespace
{
// The messages one drain handles before it lets the window's own events in again.
constexpr int kMessagesPerDrain = 64;
}

CDialogSession::CDialogSession(CDialogViewModel& dialog, std::function<void(int)> ended)
    : m_dialog(dialog), m_ended(std::move(ended)), m_wakeTarget(std::make_shared<SWakeTarget>())
{
    m_wakeTarget->session = this;
}

CDialogSession::~CDialogSession()
{
    Abort();
    delete m_window;
}

void CDialogSession::Start(QWidget* owner)
{
    m_owner = owner;
    m_window = new CDialogWindow(m_dialog.GetTemplate());
    m_window->setWindowModality(Qt::ApplicationModal);
    connect(m_window, &CDialogWindow::Selected, this,
            [this](int id, int index) { Call([&] { m_dialog.OnSelect(id, index); }); });
    connect(m_window, &CDialogWindow::TextEdited, this, [this](int id, const QString& text) {
        Call([&] { m_dialog.OnEditText(id, CStdStr(ToLibraryText(text))); });
    });
    connect(m_window, &CDialogWindow::FocusLost, this, [this](int id) { Call([&] { m_dialog.OnFocusLost(id); }); });
    connect(m_window, &CDialogWindow::ButtonPressed, this, [this](int id) { Call([&] { m_dialog.OnButton(id); }); });
    // Gone without us (the application's end).
    connect(m_window, &QObject::destroyed, this, [this] { Abort(); });

    const std::shared_ptr<SWakeTarget> target = m_wakeTarget;
    m_dialog.GetMessageQueue().SetWakeHandler([target] {
        const std::lock_guard<std::mutex> lock(target->mutex);
        if (CDialogSession* session = target->session)
        {
            QMetaObject::invokeMethod(session, [session] { session->Drain(); }, Qt::QueuedConnection);
        }
    });
    m_started = true;
    Call([this] { m_dialog.OnInitDialog(); });
    // What was posted before the queue woke us.
    Drain();
}

void CDialogSession::Abort()
{
    if (!m_started || m_handedOn)
    {
        return;
    }
    if (m_callDepth > 0)
    {
        m_abortWanted = true;
        return;
    }
    Finish();
    // No loop may come to hand it on.
    HandOn(m_dialog.GetResult() != 0 ? m_dialog.GetResult() : CDialogViewModel::kResultCancel);
}

void CDialogSession::DeleteWhenFinished()
{
    m_deleteWhenFinished = true;
    if (m_handedOn)
    {
        deleteLater();
    }
}

void CDialogSession::Drain()
{
    if (!m_started || m_finished)
    {
        return;
    }
    if (m_callDepth > 0)
    {
        // A handler runs a loop of its own (a message box); the messages wait for its end.
        m_drainWanted = true;
        return;
    }
    SDvxMessage message;
    for (int handled = 0; !m_finished && !m_dialog.HasEnded(); ++handled)
    {
        if (handled == kMessagesPerDrain)
        {
            QMetaObject::invokeMethod(this, [this] { Drain(); }, Qt::QueuedConnection);
            return;
        }
        if (!m_dialog.GetMessageQueue().TryTake(&message))
        {
            return;
        }
        Call([&] { m_dialog.OnMessage(message); });
    }
}

void CDialogSession::Call(const std::function<void()>& handler)
{
    if (m_finished)
    {
        return;
    }
    ++m_callDepth;
    {
        const CDvxMessageQueue::CThreadBinding binding(m_dialog.GetMessageQueue());
        handler();
    }
    --m_callDepth;
    if (m_callDepth == 0)
    {
        Follow();
    }
}

void CDialogSession::Follow()
{
    if (m_finished)
    {
        return;
    }
    const uint64_t revision = m_dialog.GetRevision();
    if (m_window != nullptr && (!m_revisionShown || revision != m_shownRevision))
    {
        m_revisionShown = true;
        m_shownRevision = revision;
        m_window->Apply(m_dialog.GetControls(), m_dialog.GetHeightChangePixels(), m_dialog.GetControlMovesPixels());
        m_window->setWindowTitle(ToQString(m_dialog.GetCaption()));
    }
    if (m_dialog.HasEnded() || m_abortWanted || m_window == nullptr)
    {
        Finish();
        return;
    }
    const bool hidden = m_dialog.IsWindowHidden();
    if (hidden && m_window->isVisible())
    {
        m_window->hide();
    }
    else if (!hidden && !m_window->isVisible())
    {
        SetOwnerWindow(*m_window, m_owner);
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
    if (m_drainWanted)
    {
        m_drainWanted = false;
        QMetaObject::invokeMethod(this, [this] { Drain(); }, Qt::QueuedConnection);
    }
}

void CDialogSession::Finish()
{
    if (m_finished)
    {
        return;
    }
    if (!m_dialog.HasEnded())
    {
        // Left without an end of its own (its window went, or the application quits): Cancel.
        m_abortWanted = false;
        ++m_callDepth;
        {
            const CDvxMessageQueue::CThreadBinding binding(m_dialog.GetMessageQueue());
            m_dialog.OnButton(CDialogViewModel::kResultCancel);
        }
        --m_callDepth;
    }
    m_finished = true;
    {
        const std::lock_guard<std::mutex> lock(m_wakeTarget->mutex);
        m_wakeTarget->session = nullptr;
    }
    m_dialog.GetMessageQueue().SetWakeHandler(nullptr);
    {
        // The queue stays bound, so that a worker stopped here has its last messages handled.
        const CDvxMessageQueue::CThreadBinding binding(m_dialog.GetMessageQueue());
        m_dialog.OnDestroy();
    }
    if (m_window != nullptr)
    {
        m_window->hide();
    }
    const int result = m_dialog.GetResult() != 0 ? m_dialog.GetResult() : CDialogViewModel::kResultCancel;
    // The window goes once the signal that ended the dialog has returned, and only then is the
    // result handed on: what Qt makes as a window goes exists before the caller goes on (the own
    // UI thread's stop at exit relies on it).
    QMetaObject::invokeMethod(this, [this, result] { HandOn(result); }, Qt::QueuedConnection);
}

void CDialogSession::HandOn(int result)
{
    if (m_handedOn)
    {
        return;
    }
    m_handedOn = true;
    delete m_window;
    m_ended(result);
    if (m_deleteWhenFinished)
    {
        deleteLater();
    }
}
