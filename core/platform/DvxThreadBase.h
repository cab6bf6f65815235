// CDvxThreadBase: the state machine of a worker thread (0 starting, 1 start failed, 2 running,
// 3 stop requested, 4 stopped) and the event source that tells sinks of its state and
// priority changes. CDvxThread is the implementation that runs a body on a thread.
#pragma once

#include "core/platform/EventsSourceBase.h"

#include <condition_variable>
#include <memory>
#include <mutex>

class CDvxThreadBase;

// The sink interface of a thread's events; a sink derives from CIEventsBase and from this.
// Events are called on the thread that changes the state, inside the source's lock.
class CIThreadBaseEvents
{
public:
    virtual ~CIThreadBaseEvents() = default;
    virtual void OnStateChanged(CDvxThreadBase* thread, int previousState, int newState) = 0;
    virtual void OnPriorityChanged(CDvxThreadBase* thread, int previousPriority, int newPriority) = 0;
};

class CThreadBaseEventsSource : public CEventsSourceBase
{
public:
    explicit CThreadBaseEventsSource(CDvxThreadBase* owner);

    // Tells every CIThreadBaseEvents sink of the change from the last state it was told of.
    void FireStateChanged(int newState);
    void FirePriorityChanged(int newPriority);

private:
    using ChangeEvent = void (CIThreadBaseEvents::*)(CDvxThreadBase* thread, int previousValue, int newValue);
    // Calls the event of every sink with the last value and the new one, which becomes the last.
    void FireChange(ChangeEvent event, int& lastValue, int newValue);

    CDvxThreadBase* m_owner;
    int m_lastState;
    int m_lastPriority = -1;
};

class CDvxThreadBase
{
public:
    static constexpr int kStateStarting = 0;
    static constexpr int kStateStartFailed = 1;
    static constexpr int kStateRunning = 2;
    static constexpr int kStateStopRequested = 3;
    static constexpr int kStateStopped = 4;

    CDvxThreadBase();
    CDvxThreadBase(const CDvxThreadBase&) = delete;
    CDvxThreadBase& operator=(const CDvxThreadBase&) = delete;
    virtual ~CDvxThreadBase();

    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    // State 0, 2 or 3.
    virtual bool IsActive();
    virtual bool SetPriority() = 0;
    // Stores the state; when it differs from the stored one, fires OnStateChanged.
    virtual void SetState(int state);
    virtual bool IsThreadAlive() = 0;

    int GetState();
    bool IsRunning();
    // Thread bodies poll this at every step where they may stop.
    bool IsStopRequested();
    CEventsSourceBase* GetEventsSource();

protected:
    static bool IsActiveState(int state);

    // The state lock; m_stateChanged is notified on every state change.
    std::mutex m_stateLock;
    std::condition_variable m_stateChanged;
    int m_state = kStateStopped;
    // Lives as long as the thread object.
    const std::unique_ptr<CThreadBaseEventsSource> m_eventsSource;
};
