/*
 * Runs the progress thread against a recording budget and a manual clock, so that reports and
 * times come out exact. StartTiming gives the thread a budget and an expected duration; the thread
 * then reports the accounted plus the elapsed time in thousandths of the total. The tests wait for
 * it to end by itself, call StopTiming and then read the reports and the accounted time.
 */
#include "core/platform/ProgressBarThread.h"
#include "core/platform/TimedProgressBudget.h"
#include "tests/support/ManualClockScope.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// A budget that records each report; onReport runs on the reporting thread.
class CRecordingBudget : public CTimedProgressBudget
{
public:
    CRecordingBudget(uint32_t total, uint32_t accounted, bool callback = true)
        : m_total(total), m_accounted(accounted), m_callback(callback)
    {
    }
    uint32_t GetTotalTime() const override { return m_total; }
    // The lock is needed because the timing thread and the test thread both use the budget.
    uint32_t GetAccountedTime() const override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_accounted;
    }
    void SetAccountedTime(uint32_t milliseconds) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_accounted = milliseconds;
    }
    bool HasProgressCallback() const override { return m_callback; }
    void ReportProgress(uint32_t perMille) override
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_reports.push_back(perMille);
        }
        // Called after the lock is released, so the hook may use the budget's own methods without
        // blocking itself.
        if (onReport)
        {
            onReport(perMille);
        }
    }
    std::vector<uint32_t> GetReports() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }

    // Has to be set before StartTiming, since the reporting thread reads it without a lock.
    std::function<void(uint32_t)> onReport;

private:
    const uint32_t m_total;
    uint32_t m_accounted;
    const bool m_callback;
    mutable std::mutex m_mutex;
    std::vector<uint32_t> m_reports;
};

// Waits (bounded) until the thread has stopped by itself.
bool WaitForEnd(CProgressBarThread& thread)
{
    // Sleeps in real time, not on the manual clock: up to 5000 sleeps of at least 1 ms, so a
    // thread that hangs fails the test instead of blocking it.
    for (int i = 0; i < 5000 && thread.IsActive(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !thread.IsActive();
}
}

TEST(ProgressBarThread, TheProgressRisesByElapsedTimeUntilTheExpectedDuration)
{
    const CManualClockScope clock;
    // The budget is declared before the thread and so is destroyed after it, which keeps it valid
    // while the thread can still report.
    CRecordingBudget budget(10000, 3000);
    CProgressBarThread thread;
    ASSERT_TRUE(thread.StartTiming(&budget, 2000));
    ASSERT_TRUE(WaitForEnd(thread));
    thread.StopTiming();
    const std::vector<uint32_t> reports = budget.GetReports();
    // 79 steps of 25 ms, the step that reaches 2000 ms, and the report after the run.
    ASSERT_EQ(reports.size(), 81u);
    // After the first step (3000 + 25) / 10000 is 302.5 thousandths, cut to 302.
    EXPECT_EQ(reports.front(), 302u);
    // A step of 25 ms is 2.5 thousandths, so whole numbers rise by 2 and 3. The last report is
    // left out because it repeats the one before it.
    for (size_t i = 1; i + 1 < reports.size(); ++i)
    {
        const uint32_t rise = reports[i] - reports[i - 1];
        EXPECT_TRUE(rise == 2 || rise == 3) << "step " << i << ": " << reports[i - 1] << " to " << reports[i];
    }
    // The run ends at (3000 + 2000) / 10000, which is 500 thousandths.
    EXPECT_EQ(reports[reports.size() - 2], 500u);
    EXPECT_EQ(reports.back(), 500u);
    EXPECT_EQ(budget.GetAccountedTime(), 5000u);
    EXPECT_EQ(thread.GetElapsed(), 2000u);
}

TEST(ProgressBarThread, AStopAccountsTheTimeUpToIt)
{
    const CManualClockScope clock;
    CRecordingBudget budget(10000, 3000);
    CProgressBarThread thread;
    // The stop comes from the reporting thread once 800 ms have passed.
    const uint32_t start = CDvxClock::GetTickCount();
    budget.onReport = [&thread, start](uint32_t) {
        if (CDvxClock::TicksSince(start) >= 800)
        {
            // Only asks for the stop. StopTiming is left to the test thread, as the reporting
            // thread cannot wait for its own end.
            thread.RequestStop();
        }
    };
    ASSERT_TRUE(thread.StartTiming(&budget, 2000));
    ASSERT_TRUE(WaitForEnd(thread));
    thread.StopTiming();
    EXPECT_EQ(thread.GetElapsed(), 800u);
    // The 800 ms that really passed are added to the 3000, not the expected 2000.
    EXPECT_EQ(budget.GetAccountedTime(), 3800u);
    EXPECT_EQ(budget.GetReports().back(), 380u);
}

TEST(ProgressBarThread, WithoutATotalOrACallbackNothingIsReportedButTimeIsAccounted)
{
    const CManualClockScope clock;
    // The first round has a callback but a total of 0, the second a total but no callback; either
    // lack alone silences the reports.
    for (const bool withTotal : {false, true})
    {
        CRecordingBudget budget(withTotal ? 10000 : 0, 1000, withTotal ? false : true);
        CProgressBarThread thread;
        ASSERT_TRUE(thread.StartTiming(&budget, 500));
        ASSERT_TRUE(WaitForEnd(thread));
        thread.StopTiming();
        EXPECT_TRUE(budget.GetReports().empty());
        EXPECT_EQ(budget.GetAccountedTime(), 1500u);
    }
}

TEST(ProgressBarThread, WithoutABudgetTheThreadEndsAtOnce)
{
    const CManualClockScope clock;
    CProgressBarThread thread;
    // Starting still succeeds; the thread finds no budget and ends with no time elapsed.
    ASSERT_TRUE(thread.StartTiming(nullptr, 2000));
    ASSERT_TRUE(WaitForEnd(thread));
    EXPECT_EQ(thread.GetElapsed(), 0u);
}
