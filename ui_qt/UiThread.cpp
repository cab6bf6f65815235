#include "ui_qt/UiThread.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <chrono>
#include <unistd.h>

namespace
{
// How long the end of the process waits for a UI thread busy in a dialog's handler.
constexpr auto kParkTimeout = std::chrono::seconds(5);
}

CUiThread::CUiThread()
{
    m_thread = std::thread([this] { Run(); });
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_application != nullptr; });
}

CUiThread::~CUiThread()
{
    QMetaObject::invokeMethod(m_application, &QCoreApplication::quit, Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, kParkTimeout, [this] { return m_parked; });
    m_thread.detach();
}

QApplication* CUiThread::GetApplication() const
{
    return m_application;
}

void CUiThread::Run()
{
    static int argumentCount = 1;
    static char programName[] = "TarvexUiQt";
    static char* arguments[] = {programName, nullptr};
    auto* application = new QApplication(argumentCount, arguments);
    // The application is ours alone: one style everywhere, and closing a dialog quits nothing.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setQuitOnLastWindowClosed(false);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_application = application;
    }
    m_changed.notify_all();
    QApplication::exec();
    // What the dialogs left to go later, then the application, its windows, timers and platform.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete application;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_parked = true;
    }
    m_changed.notify_all();
    for (;;)
    {
        ::pause();
    }
}
