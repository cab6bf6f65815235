// CTimedProgressBudget: the time budget of a long operation whose progress is reported in per
// mille of its total expected time (a firmware download): the total, the time already accounted,
// and the callback that takes the progress. CProgressBarThread moves it on by elapsed time.
#pragma once

#include <cstdint>

class CTimedProgressBudget
{
public:
    virtual ~CTimedProgressBudget();

    // The total expected time in ms; 0: no progress is reported.
    virtual uint32_t GetTotalTime() const = 0;
    // The time accounted so far, in ms.
    virtual uint32_t GetAccountedTime() const = 0;
    virtual void SetAccountedTime(uint32_t milliseconds) = 0;
    virtual bool HasProgressCallback() const = 0;
    // Hands the progress, in per mille, to the callback.
    virtual void ReportProgress(uint32_t perMille) = 0;

    // With a total and a callback: reports (accounted + elapsed) / total x 1000, truncated.
    void ReportTimedProgress(uint32_t elapsedMilliseconds);
};
