// CUiThread: the plug-in's own UI thread, for a process without a Qt application of its own. It
// makes the application on that thread and runs its event loop. The thread never ends, nor does
// its application go: Qt's own globals, which go at exit on the main thread, refer to the thread
// that made the application, so that thread stays (parked, touching nothing of Qt) until the
// process ends.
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
    // thread is parked.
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
