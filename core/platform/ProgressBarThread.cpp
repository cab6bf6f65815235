/*
 * Feeds elapsed time to a budget from a thread loop until a stop request or the expected duration
 * ends it. The budget must outlive the run.
 */
#include "core/platform/ProgressBarThread.h"

#include "core/platform/DvxClock.h"
#include "core/platform/TimedProgressBudget.h"

namespace
{
constexpr uint32_t kStepMilliseconds = 25;
}

CProgressBarThread::~CProgressBarThread()
{
    // Stopped here because Run uses members of this class, which are gone once the base destructor
    // runs.
    Stop();
}

bool CProgressBarThread::StartTiming(CTimedProgressBudget* budget, uint32_t expectedMilliseconds)
{
    m_budget = budget;
    m_expectedMilliseconds = expectedMilliseconds;
    return Start();
}

bool CProgressBarThread::StopTiming()
{
    return Stop();
}

uint32_t CProgressBarThread::GetElapsed() const
{
    return m_elapsedMilliseconds.load();
}

uint32_t CProgressBarThread::Run()
{
    const uint32_t start = CDvxClock::GetTickCount();
    m_elapsedMilliseconds.store(0);
    SetState(kStateRunning);
    if (m_budget != nullptr)
    {
        uint32_t elapsed = 0;
        while (!IsStopRequested())
        {
            CDvxClock::Sleep(kStepMilliseconds);
            elapsed = CDvxClock::TicksSince(start);
            // Capped at the expected time: with 60 expected, wake-ups at 25, 50 and 75 report 25,
            // 50 and 60.
            if (elapsed >= m_expectedMilliseconds)
            {
                elapsed = m_expectedMilliseconds;
                m_elapsedMilliseconds.store(elapsed);
                m_budget->ReportTimedProgress(elapsed);
                break;
            }
            m_elapsedMilliseconds.store(elapsed);
            m_budget->ReportTimedProgress(elapsed);
        }
        // The counted time moves into the accounted time first, so the last report passes 0 and
        // does not count it twice.
        m_budget->SetAccountedTime(m_budget->GetAccountedTime() + elapsed);
        m_budget->ReportTimedProgress(0);
    }
    SetState(kStateStopped);
    return 0;
}
