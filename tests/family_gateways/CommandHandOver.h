// A hand-over between two threads that share a scripted DCS layer: the thread that made it is held
// in its first command until another thread has used the layer, so that the other thread sees
// the layer exactly as it stands in the middle of that command. Every wait ends after a few
// seconds at most.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class CCommandHandOver
{
public:
    // In the layer's command hook: on the first command of the thread that made the hand-over,
    // wakes the other thread and waits until it has had its turn; other commands pass.
    void Hold()
    {
        if (std::this_thread::get_id() != m_holder)
        {
            return;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_held)
        {
            return;
        }
        m_held = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, kLongestWait, [this] { return m_released; });
    }

    // In the other thread: waits for the held command; false when none came.
    bool AwaitHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kLongestWait, [this] { return m_held; });
    }

    // In the other thread, when its turn is over: lets the held command go on.
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    static constexpr std::chrono::seconds kLongestWait{5};

    const std::thread::id m_holder = std::this_thread::get_id();
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};
