// CProgressBarThread: keeps a long operation's progress moving through a step whose duration is
// only known in advance (a flash erase): every 25 ms it reports the budget's progress with the
// time elapsed, until it is stopped or the expected duration has passed, and then adds the time
// it counted to the budget's accounted time.
#pragma once

#include "core/platform/DvxThread.h"

class CTimedProgressBudget;

class CProgressBarThread : public CDvxThread
{
public:
    CProgressBarThread() = default;
    ~CProgressBarThread() override;

    // Keeps the budget (borrowed) and the expected duration, and starts the thread.
    bool StartTiming(CTimedProgressBudget* budget, uint32_t expectedMilliseconds);
    // Stops the thread and waits for its end.
    bool StopTiming();
    // The milliseconds the last run counted.
    uint32_t GetElapsed() const;

protected:
    uint32_t Run() override;

private:
    CTimedProgressBudget* m_budget = nullptr;
    uint32_t m_expectedMilliseconds = 0;
    std::atomic<uint32_t> m_elapsedMilliseconds{0};
};
