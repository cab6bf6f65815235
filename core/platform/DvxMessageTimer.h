// CDvxMessageTimer: a window timer for a dialog's message queue. Once started it posts a timer
// message (wParam the timer's id) to the queue every period, on the library clock, until it is
// killed; the dialog's modal loop handles it like any other message. Killing it waits until its
// thread has ended, so no message is posted after Kill returns.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CDvxMessageQueue;

class CDvxMessageTimer
{
public:
    // The message a timer posts.
    static constexpr uint32_t kTimerMessage = 0x0113;

    CDvxMessageTimer() = default;
    ~CDvxMessageTimer();
    CDvxMessageTimer(const CDvxMessageTimer&) = delete;
    CDvxMessageTimer& operator=(const CDvxMessageTimer&) = delete;

    // Starts it again with the queue, id and period (a period of 0 counts as 1 ms).
    void Start(CDvxMessageQueue& queue, uint64_t timerId, uint32_t periodMilliseconds);
    // Stops the posting; nothing happens when it does not run. Safe from the queue's own thread.
    void Kill();
    bool IsRunning() const;

private:
    void Run(CDvxMessageQueue* queue, uint64_t timerId, uint32_t periodMilliseconds);

    mutable std::mutex m_mutex;
    std::condition_variable m_killed;
    bool m_killRequested = false;
    std::thread m_thread;
};
