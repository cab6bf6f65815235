// CUiThread: the plug-in's own UI thread, for a process without a Qt application of its own. It
// makes the application on that thread and runs its event loop. At its stop the thread itself
// destroys the application, so that Qt's windows, timers and X connection go on the thread that
// owns them; the thread then stays (parked, touching nothing of Qt) until the process ends, since
// Qt's own globals, which go at exit on the main thread, refer to the thread that made the
// application.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

class QApplication;

class CUiThread
{
public:
    // Starts the thread and waits until its application exists.
    CUiThread();
    // Ends the event loop (the dialogs still open end as cancelled) and waits, bounded, until the
    // thread has destroyed its application and is parked.
    ~CUiThread();
    CUiThread(const CUiThread&) = delete;
    CUiThread& operator=(const CUiThread&) = delete;

    QApplication* GetApplication() const;

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    QApplication* m_application = nullptr;
    bool m_parked = false;
    std::thread m_thread;
};
