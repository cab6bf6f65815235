// CUiThread: the plug-in's own UI thread, for a process without a Qt application of its own. It
// makes the application on that thread and runs its event loop until it is destroyed.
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
    // Quits the event loop and waits for the thread.
    ~CUiThread();
    CUiThread(const CUiThread&) = delete;
    CUiThread& operator=(const CUiThread&) = delete;

    QApplication* GetApplication() const;

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_ready;
    QApplication* m_application = nullptr;
    bool m_started = false;
    std::thread m_thread;
};
