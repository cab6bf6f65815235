// CDvxMessageQueue: a thread-safe queue of posted messages, the way a worker tells a dialog of
// its progress and a dialog asks itself for a later step. Any thread posts; the dialog's modal
// loop takes the messages on its own thread. While a modal loop runs, its queue is the calling
// thread's current queue, so that a wait on that thread (CDvxThread::Stop) keeps handling what
// is posted to it. The operations are virtual so that a front end loaded at run time reaches
// them through the object alone.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

struct SDvxMessage
{
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

class CDvxMessageQueue
{
public:
    CDvxMessageQueue();
    CDvxMessageQueue(const CDvxMessageQueue&) = delete;
    CDvxMessageQueue& operator=(const CDvxMessageQueue&) = delete;
    virtual ~CDvxMessageQueue();

    // From any thread: appends the message, wakes a waiting Take and calls the wake handler.
    virtual void Post(const SDvxMessage& message);
    // Takes the oldest message, waiting up to the time-out (real time, whatever clock is in place)
    // for one to arrive; false when none came.
    virtual bool Take(SDvxMessage* message, uint32_t timeoutMilliseconds);
    virtual bool TryTake(SDvxMessage* message);
    // Called after every post, on the posting thread (a front end with a loop of its own is told
    // to drain the queue); empty: none.
    virtual void SetWakeHandler(std::function<void()> handler);
    // What handling a message means; empty: messages stay queued.
    virtual void SetDispatcher(std::function<void(const SDvxMessage&)> dispatcher);
    // Hands every message queued now to the dispatcher, oldest first, on the calling thread.
    virtual void DispatchPending();

    // Makes this queue the calling thread's current one, on top of an earlier one, and takes it
    // off again; CThreadBinding pairs them.
    virtual void PushThreadBinding();
    virtual void PopThreadBinding();
    // The queue of the innermost modal loop running on the calling thread; null: none.
    static CDvxMessageQueue* GetCurrentForThread();

    // Binds the queue to the calling thread for its lifetime (nested bindings stack).
    class CThreadBinding
    {
    public:
        explicit CThreadBinding(CDvxMessageQueue& queue) : m_queue(queue) { m_queue.PushThreadBinding(); }
        ~CThreadBinding() { m_queue.PopThreadBinding(); }
        CThreadBinding(const CThreadBinding&) = delete;
        CThreadBinding& operator=(const CThreadBinding&) = delete;

    private:
        CDvxMessageQueue& m_queue;
    };

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<SDvxMessage> m_messages;
    std::function<void()> m_wakeHandler;
    std::function<void(const SDvxMessage&)> m_dispatcher;
};
