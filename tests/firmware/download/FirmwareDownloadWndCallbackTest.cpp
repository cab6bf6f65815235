// The dialog's window callback: each report becomes its message with its wParam, followed by the
// delay; without a window nothing is posted.
#include "core/platform/DvxMessageQueue.h"
#include "firmware/download/FirmwareDownloadWndCallback.h"
#include "tests/support/ManualClockScope.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Callback = CFirmwareDownloadWndCallback;

// Runs each kind of report through the callback in three situations: with no window, with a
// window, and after the window is taken away. A report answers 1 when its message was posted and 0
// otherwise. The delay comes on top of posting and starts at zero, so the clock stands still until
// SetDelay is called.
struct SReportCase
{
    const char* name;
    std::function<int(Callback&)> report;
    uint32_t message;
    uint64_t wParam;
};

// For progress, wParam carries the per-mille value 750 and the total of 50000 is not passed on.
// The step id 0xFFFF has to arrive uncut.
const SReportCase kReports[] = {
    {"started", [](Callback& c) { return c.OnDownloadStarted(); }, 1124, 0},
    {"finished", [](Callback& c) { return c.OnDownloadFinished(1); }, 1125, 1},
    {"failed", [](Callback& c) { return c.OnDownloadFinished(0); }, 1125, 0},
    {"critical begin", [](Callback& c) { return c.OnCriticalPhaseBegin(); }, 1134, 0},
    {"critical end", [](Callback& c) { return c.OnCriticalPhaseEnd(); }, 1135, 0},
    {"progress", [](Callback& c) { return c.OnProgress(750, 50000); }, 1144, 750},
    {"step started", [](Callback& c) { return c.OnStepStarted(3); }, 1145, 3},
    {"step ended", [](Callback& c) { return c.OnStepEnded(0xFFFF); }, 1146, 0xFFFF},
};
}

TEST(FirmwareDownloadWndCallbackTest, EachReportPostsItsMessageOnlyWithAWindow)
{
    // Nothing in the test moves this clock itself, so a change in Now() comes from the callback's
    // delay.
    CManualClockScope clock;
    for (const SReportCase& test : kReports)
    {
        CDvxMessageQueue window;
        Callback callback;
        EXPECT_EQ(test.report(callback), 0) << test.name;
        SDvxMessage message;
        EXPECT_FALSE(window.TryTake(&message)) << test.name;

        callback.SetWindow(&window);
        const uint64_t before = clock.Now();
        EXPECT_EQ(test.report(callback), 1) << test.name;
        EXPECT_EQ(clock.Now(), before) << test.name;
        ASSERT_TRUE(window.TryTake(&message)) << test.name;
        EXPECT_EQ(message.message, test.message) << test.name;
        EXPECT_EQ(message.wParam, test.wParam) << test.name;
        EXPECT_EQ(message.lParam, 0) << test.name;

        callback.SetDelay(40);
        EXPECT_EQ(test.report(callback), 1) << test.name;
        // The start time was read before the first report, but that one took no time, so the 40
        // belong to the second.
        EXPECT_GE(clock.Now() - before, 40u) << test.name;
        EXPECT_TRUE(window.TryTake(&message)) << test.name;
        EXPECT_FALSE(window.TryTake(&message)) << test.name;

        callback.SetWindow(nullptr);
        EXPECT_EQ(test.report(callback), 0) << test.name;
        EXPECT_FALSE(window.TryTake(&message)) << test.name;
    }
}
