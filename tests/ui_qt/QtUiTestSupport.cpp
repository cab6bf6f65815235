/*
 * Loads the Qt plug-in into the test process and lets a test act on a dialog while the modal call
 * that shows it is still running. RunShown looks the window up by its caption and hands over to
 * RunWhileShown, whose timers fire inside the event loop of that call, so the test's action runs
 * on the GUI thread, nested in the call. The action can pump events with ProcessEventsUntil and
 * compare the window with a stored picture. CRecordingDialog logs the callbacks a host makes, with
 * their threads, for checks afterwards. A QApplication must exist before the host is first asked
 * for.
 */
#include "tests/ui_qt/QtUiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <dlfcn.h>

IUiHost* GetQtUiHost()
{
    // Runs once, and its result is kept even when it is null: a first call made before the
    // QApplication exists leaves every later call without a host. A plug-in that fails to load is
    // likewise reported at the first call only.
    static IUiHost* const host = []() -> IUiHost* {
        if (QApplication::instance() == nullptr)
        {
            return nullptr;
        }
        // Never closed, since the host's code lives in the plug-in and the pointer is handed out
        // until the process ends.
        void* plugin = ::dlopen(TARVEX_UI_QT_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        if (plugin == nullptr)
        {
            ADD_FAILURE() << ::dlerror();
            return nullptr;
        }
        using FCreate = IUiHost* (*)(int);
        const auto create = reinterpret_cast<FCreate>(::dlsym(plugin, "TarvexCreateUiHost"));
        return create != nullptr ? create(kUiHostInterfaceVersion) : nullptr;
    }();
    return host;
}

const char* GetQtLeakSuppressions()
{
    // LeakSanitizer matches each pattern as a substring, so "leak:libxcb" covers libxcb's
    // companion libraries too.
    return "leak:libfontconfig.so\nleak:libQt6Core.so\nleak:libQt6Gui.so\nleak:libQt6Widgets.so\n"
           "leak:libQt6XcbQpa.so\nleak:libxcb\nleak:libX11\nleak:libglib\nleak:libdbus\n";
}

CRecordingDialog::CRecordingDialog(int templateId) : CDialogViewModel(templateId)
{
}

// Keeps only the address of the template, which must therefore outlive the dialog. Controls with
// id -1 have no id of their own to hold a text under, so they are passed over.
CRecordingDialog::CRecordingDialog(const SDialogTemplate& dialogTemplate)
    : CDialogViewModel(dialogTemplate.id), m_ownTemplate(&dialogTemplate)
{
    for (const SDialogControlTemplate& control : dialogTemplate.controls)
    {
        if (control.id != -1)
        {
            SetText(control.id, control.text);
        }
    }
}

const SDialogTemplate& CRecordingDialog::GetTemplate() const
{
    return m_ownTemplate != nullptr ? *m_ownTemplate : CDialogViewModel::GetTemplate();
}

void CRecordingDialog::Record(const std::string& call)
{
    // Asked on the calling thread, as the binding belongs to the thread. One call without this
    // dialog's queue bound turns m_queueAlwaysBound false for good.
    const bool bound = CDvxMessageQueue::GetCurrentForThread() == &GetMessageQueue();
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(call);
    m_threads.push_back(std::this_thread::get_id());
    m_queueAlwaysBound = m_queueAlwaysBound && bound;
}

void CRecordingDialog::OnInitDialog()
{
    Record("init");
    if (onInit)
    {
        onInit(*this);
    }
}

void CRecordingDialog::OnSelect(int controlId, int index)
{
    // Recorded before the base class acts, so that any callback the base sets off in turn comes
    // later in the log. Index 2 in control 7681 reads "select 7681 2".
    Record("select " + std::to_string(controlId) + " " + std::to_string(index));
    CDialogViewModel::OnSelect(controlId, index);
}

void CRecordingDialog::OnEditText(int controlId, const CStdStr& text)
{
    Record("text " + std::to_string(controlId) + " " + text);
    CDialogViewModel::OnEditText(controlId, text);
}

void CRecordingDialog::OnFocusLost(int controlId)
{
    Record("focus " + std::to_string(controlId));
}

void CRecordingDialog::OnButton(int buttonId)
{
    Record("button " + std::to_string(buttonId));
    CDialogViewModel::OnButton(buttonId);
}

void CRecordingDialog::OnMessage(const SDvxMessage& message)
{
    Record("message " + std::to_string(message.message) + " " + std::to_string(message.wParam));
    if (onMessage)
    {
        onMessage(*this, message);
    }
}

void CRecordingDialog::OnDestroy()
{
    Record("destroy");
}

std::vector<std::string> CRecordingDialog::GetCalls() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

bool CRecordingDialog::CameOnlyOn(std::thread::id thread) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // An empty log passes the thread check, so a test should also look at GetCalls().
    return m_queueAlwaysBound &&
           std::all_of(m_threads.begin(), m_threads.end(), [thread](std::thread::id id) { return id == thread; });
}

QDialog* FindDialogWindow(const QString& caption)
{
    for (QWidget* window : QApplication::topLevelWidgets())
    {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog != nullptr && dialog->isVisible() && dialog->windowTitle() == caption)
        {
            return dialog;
        }
    }
    return nullptr;
}

// The call must run an event loop on this thread, or neither timer fires. Both timers are locals
// and die on return, so their lambdas cannot outlive the variables they capture.
int RunWhileShown(const std::function<QWidget*()>& find, const std::function<void(QWidget&)>& act,
                  const std::function<int()>& call)
{
    constexpr int kShowMilliseconds = 10000;
    bool acted = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* window = acted ? nullptr : find();
        // Visible is not enough: the window must also be exposed, that is, on the screen, before
        // it is grabbed or clicked.
        if (window != nullptr && window->isVisible() && window->windowHandle() != nullptr &&
            window->windowHandle()->isExposed())
        {
            // Set before act runs, because act may pump events itself and no later tick may act a
            // second time.
            acted = true;
            act(*window);
        }
    });
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&] {
        if (!acted)
        {
            ADD_FAILURE() << "the window did not show";
            acted = true;
            // Closing the modal window lets the call return, so the test fails instead of hanging.
            if (QWidget* modal = QApplication::activeModalWidget())
            {
                modal->close();
            }
        }
    });
    poll.start();
    bound.start(kShowMilliseconds);
    return call();
}

int RunShown(IUiHost& host, CDialogViewModel& dialog, const std::function<void(QDialog&)>& act)
{
    const QString caption = QString::fromLatin1(dialog.GetTemplate().caption);
    return RunWhileShown([caption] { return FindDialogWindow(caption); },
                         [&act](QWidget& window) { act(static_cast<QDialog&>(window)); },
                         [&] { return host.RunModal(dialog); });
}

void ExpectLooksAsReviewed(QWidget& window, const std::string& name)
{
    // Pixels that differ by more than the fuzz, of all the picture's pixels, at most.
    constexpr double kDifferentShare = 0.005;
    const QString reviewed = QStringLiteral(TARVEX_TEST_SOURCE_DIR "/tests/data/ui/") + QString::fromStdString(name) + ".png";
    const QImage picture = window.grab().toImage();
    // With this variable set the picture replaces the stored one and nothing is compared.
    if (qEnvironmentVariableIsSet("TARVEX_UI_WRITE_SCREENSHOTS"))
    {
        EXPECT_TRUE(picture.save(reviewed)) << reviewed.toStdString();
        return;
    }
    QTemporaryDir folder;
    const QString shown = folder.filePath(QString::fromStdString(name) + ".png");
    ASSERT_TRUE(picture.save(shown));
    QProcess compare;
    compare.start(QStringLiteral("compare"), {"-metric", "AE", "-fuzz", "10%", reviewed, shown, "null:"});
    ASSERT_TRUE(compare.waitForFinished(30000)) << "ImageMagick's compare did not run";
    // The count of differing pixels comes on standard error. The exit code is not used, as compare
    // also gives a nonzero one for pictures that merely differ; an answer that is no number fails
    // with its text. A window of 400 by 300 pixels may differ in 600 of its 120000.
    const QString answer = QString::fromLocal8Bit(compare.readAllStandardError()).trimmed();
    bool number = false;
    const double different = answer.toDouble(&number);
    ASSERT_TRUE(number) << name << ": " << answer.toStdString();
    EXPECT_LE(different, kDifferentShare * picture.width() * picture.height())
        << name << ": " << different << " pixels differ from the reviewed picture";
}

bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested first, so one that already holds returns true with no event handled.
    // processEvents does not wait for events here, so the loop keeps polling and also notices a
    // flag that a worker sets. The time is checked between rounds only, and a slow handler can
    // overrun it.
    while (!condition())
    {
        if (timer.elapsed() > timeoutMilliseconds)
        {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
