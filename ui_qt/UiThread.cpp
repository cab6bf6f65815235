#include "ui_qt/UiThread.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

CUiThread::CUiThread()
{
    m_thread = std::thread([this] { Run(); });
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ready.wait(lock, [this] { return m_started; });
}

CUiThread::~CUiThread()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_application != nullptr)
        {
            QMetaObject::invokeMethod(m_application, &QCoreApplication::quit, Qt::QueuedConnection);
        }
    }
    m_thread.join();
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
    QApplication application(argumentCount, arguments);
    // The application is ours alone: one style everywhere, and closing a dialog quits nothing.
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    application.setPalette(application.style()->standardPalette());
    application.setQuitOnLastWindowClosed(false);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_application = &application;
        m_started = true;
    }
    m_ready.notify_all();
    application.exec();
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_application = nullptr;
}
