/*
 * Turns accounted plus elapsed time into per mille: 2000 ms accounted, 500 ms elapsed and a total
 * of 10000 ms report 250.
 */
#include "core/platform/TimedProgressBudget.h"

CTimedProgressBudget::~CTimedProgressBudget() = default;

void CTimedProgressBudget::ReportTimedProgress(uint32_t elapsedMilliseconds)
{
    const uint32_t total = GetTotalTime();
    if (total == 0 || !HasProgressCallback())
    {
        return;
    }
    const double spent = static_cast<double>(GetAccountedTime()) + elapsedMilliseconds;
    ReportProgress(static_cast<uint32_t>(spent / total * 1000.0));
}
