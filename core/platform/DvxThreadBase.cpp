/*
 * Holds a worker thread's state under a mutex and passes its changes to the advised sinks.
 * SetState takes the source's lock first and the state lock inside it, so code that holds the
 * state lock must not call SetState. Readers such as GetState take only the state lock and need
 * not wait for sinks to finish.
 */
#include "core/platform/DvxThreadBase.h"

CThreadBaseEventsSource::CThreadBaseEventsSource(CDvxThreadBase* owner)
    : m_owner(owner),
      m_lastState(CDvxThreadBase::kStateStopped)
{
}

void CThreadBaseEventsSource::FireStateChanged(int newState)
{
    FireChange(&CIThreadBaseEvents::OnStateChanged, m_lastState, newState);
}

void CThreadBaseEventsSource::FirePriorityChanged(int newPriority)
{
    FireChange(&CIThreadBaseEvents::OnPriorityChanged, m_lastPriority, newPriority);
}

void CThreadBaseEventsSource::FireChange(ChangeEvent event, int& lastValue, int newValue)
{
    CSinkListGuard guard(*this);
    for (size_t index = 0; index < m_sinks.size(); ++index)
    {
        if (auto* sink = dynamic_cast<CIThreadBaseEvents*>(m_sinks[index]))
        {
            (sink->*event)(m_owner, lastValue, newValue);
        }
    }
    // Updated after the loop, so the sinks share one previous value: a first change to state 2 is
    // told as 4 to 2, a following change to 3 as 2 to 3.
    lastValue = newValue;
}

CDvxThreadBase::CDvxThreadBase()
    : m_eventsSource(std::make_unique<CThreadBaseEventsSource>(this))
{
}

CDvxThreadBase::~CDvxThreadBase() = default;

bool CDvxThreadBase::IsActiveState(int state)
{
    return state == kStateStarting || state == kStateRunning || state == kStateStopRequested;
}

bool CDvxThreadBase::IsActive()
{
    return IsActiveState(GetState());
}

void CDvxThreadBase::SetState(int state)
{
    // Storing and firing under one hold of the source's lock keeps the events in the order of
    // the changes when the worker and the controlling thread change the state at once.
    CEventsSourceBase::CSinkListGuard eventsGuard(*m_eventsSource);
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        if (m_state == state)
        {
            // Setting the same state again wakes no waiter and fires no event.
            return;
        }
        m_state = state;
        m_stateChanged.notify_all();
    }
    // The state lock is released by now, because a sink that calls GetState would otherwise
    // deadlock on the non-recursive mutex.
    m_eventsSource->FireStateChanged(state);
}

int CDvxThreadBase::GetState()
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_state;
}

bool CDvxThreadBase::IsRunning()
{
    return GetState() == kStateRunning;
}

bool CDvxThreadBase::IsStopRequested()
{
    return GetState() == kStateStopRequested;
}

CEventsSourceBase* CDvxThreadBase::GetEventsSource()
{
    return m_eventsSource.get();
}
