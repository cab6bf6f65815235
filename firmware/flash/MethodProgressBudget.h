// CMethodProgressBudget: lets the core's progress-bar thread move a download method's progress
// through a step of known duration. The thread's elapsed milliseconds become the method's
// progress units: the budget's total is 1, so that its per mille is the elapsed time times 1000,
// which goes back to the method as units; the time the thread accounts at its end is added to
// the method's done units.
#pragma once

#include "core/platform/TimedProgressBudget.h"

class CFirmwareDownloadMethod;

class CMethodProgressBudget : public CTimedProgressBudget
{
public:
    // The method is borrowed and outlives the budget.
    explicit CMethodProgressBudget(CFirmwareDownloadMethod& method) : m_method(method) {}

    uint32_t GetTotalTime() const override { return 1; }
    // The accounted time lives in the method's done units.
    uint32_t GetAccountedTime() const override { return 0; }
    void SetAccountedTime(uint32_t milliseconds) override;
    bool HasProgressCallback() const override { return true; }
    void ReportProgress(uint32_t perMille) override;

private:
    CFirmwareDownloadMethod& m_method;
};
