// The method base: per-mille progress, step records and their ids, and the download result it
// stores in its factory.
#include "firmware/download/FirmwareDownloadMethodFactory.h"
#include "tests/firmware/download/DownloadDoubles.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Drives a scripted download method, alone and inside a factory, with a callback that records each
// report as text. The callback answers 7, so a 7 coming back shows that the call was forwarded,
// while 0 and 1 are the method's own answers. Progress needs a total before it is reported, step
// records start over when the factory selects the method, and a result needs a factory to be
// stored in. Where a thread is started, its body is held until Release, and the test waits for the
// thread to end before the method goes away.
TEST(DownloadMethodTest, ProgressInPerMille)
{
    struct SCase
    {
        uint32_t total;
        uint32_t done;
        uint32_t current;
        const char* report;
    };
    // The reported value is (done + current) * 1000 / total, rounded down: (25000 + 12500) * 1000
    // / 50000 = 750, and (0 + 1) * 1000 / 3 = 333.
    const SCase cases[] = {
        {50000, 25000, 12500, "progress 750/50000"},
        {3, 0, 1, "progress 333/3"},
        {1000, 999, 0, "progress 999/1000"},
        // The 32-bit sum of done and current wraps as the units are counted.
        {0x80000000u, 0x80000000u, 0x80000000u, "progress 0/2147483648"},
    };
    for (const SCase& check : cases)
    {
        CScriptedMethod method(1);
        CRecordingCallback callback;
        method.SetCallback(&callback);
        method.AddToTotal(check.total);
        method.AddDone(check.done);
        EXPECT_EQ(method.ReportProgress(check.current), 7);
        EXPECT_EQ(callback.Take(), std::vector<std::string>{check.report});
    }

    CScriptedMethod method(1);
    CRecordingCallback callback;
    method.SetCallback(&callback);
    // A total of 0 cannot be divided by, so the method answers 0 itself and leaves the callback
    // alone.
    EXPECT_EQ(method.ReportProgress(5), 0) << "total 0";
    EXPECT_TRUE(callback.Take().empty());
    method.AddToTotal(400);
    method.AddToTotal(600);
    method.AddDone(10);
    // With 10 of 400 + 600 units done, completing counts the remainder as done, so the next report
    // is 1000 per mille.
    method.CompleteProgress();
    EXPECT_EQ(method.ReportProgress(0), 7);
    EXPECT_EQ(callback.Take(), std::vector<std::string>{"progress 1000/1000"});
    method.ResetProgress();
    EXPECT_EQ(method.ReportProgress(5), 0);
    method.SetCallback(nullptr);
    method.AddToTotal(10);
    EXPECT_EQ(method.ReportProgress(5), 0) << "no callback";
}

TEST(DownloadMethodTest, StepIdsRunFromOneAfterSelectionForStartedAndEndedSteps)
{
    CFirmwareDownloadMethodFactory factory;
    factory.AddMethod(std::make_unique<CScriptedMethod>(1));
    CFirmwareDownloadMethod& method = *factory.FindMethod(1);
    EXPECT_EQ(method.AddStepStarted("old"), 1) << "no callback";
    EXPECT_EQ(method.AddStepEnded("old", 1), 0) << "stored, no callback";
    CStdStr text;
    int success = -1;
    EXPECT_TRUE(method.FindEndedStep(1, text, success));

    // Selecting the method drops its earlier records and restarts both id counts, so the next
    // started step and the next ended step each get id 1.
    ASSERT_TRUE(factory.SelectMethod(1));
    EXPECT_FALSE(method.FindStartedStep(1, text));
    EXPECT_FALSE(method.FindEndedStep(1, text, success));
    CRecordingCallback callback;
    method.SetCallback(&callback);
    EXPECT_EQ(method.AddStepStarted("Stopping"), 7);
    EXPECT_EQ(method.AddStepStarted("Clearing"), 7);
    // The form with two texts stores the first on success and the second on failure; ended steps
    // are numbered separately from started ones.
    EXPECT_EQ(method.AddStepEnded("Stopped", "Stop failed", 1), 7);
    EXPECT_EQ(method.AddStepEnded("Cleared", "Clear failed", 0), 7);
    EXPECT_EQ(callback.Take(),
              (std::vector<std::string>{"step started 1", "step started 2", "step ended 1", "step ended 2"}));

    EXPECT_TRUE(method.FindStartedStep(2, text));
    EXPECT_EQ(text, "Clearing");
    EXPECT_TRUE(method.FindEndedStep(1, text, success));
    EXPECT_EQ(text, "Stopped");
    EXPECT_EQ(success, 1);
    EXPECT_TRUE(method.FindEndedStep(2, text, success));
    EXPECT_EQ(text, "Clear failed");
    EXPECT_EQ(success, 0);
    EXPECT_FALSE(method.FindEndedStep(3, text, success));
    // 0x10001 cut to 16 bits would be 1, an id that exists, so the lookup has to compare the whole
    // number.
    EXPECT_FALSE(method.FindStartedStep(0x10001, text));
}

TEST(DownloadMethodTest, StepRecordsStopAtTheLastId)
{
    CScriptedMethod method(1);
    for (int i = 0; i < CFirmwareDownloadMethod::kMaxStepId; ++i)
    {
        ASSERT_EQ(method.AddStepStarted("s"), 1);
    }
    CRecordingCallback callback;
    // The callback is set after the ids are used up, so whatever it records can come from the
    // refused step alone.
    method.SetCallback(&callback);
    EXPECT_EQ(method.AddStepStarted("beyond"), 0);
    EXPECT_TRUE(callback.Take().empty());
    CStdStr text;
    EXPECT_TRUE(method.FindStartedStep(0xFFFF, text));
    EXPECT_EQ(text, "s");
}

TEST(DownloadMethodTest, NotificationsForwardToTheCallbackAndAnswerOneWithoutIt)
{
    CScriptedMethod method(1);
    // Without a callback these answer 1, unlike ReportProgress and AddStepEnded, which answer 0.
    EXPECT_EQ(method.BeginCriticalPhase(), 1);
    EXPECT_EQ(method.EndCriticalPhase(), 1);
    EXPECT_EQ(method.NotifyDownloadStarted(), 1);
    EXPECT_EQ(method.NotifyDownloadFinished(0), 1);
    CRecordingCallback callback;
    method.SetCallback(&callback);
    method.NotifyDownloadStarted();
    method.BeginCriticalPhase();
    method.EndCriticalPhase();
    method.NotifyDownloadFinished(1);
    EXPECT_EQ(callback.Take(),
              (std::vector<std::string>{"started", "critical begin", "critical end", "finished 1"}));
}

TEST(DownloadMethodTest, ResultWithoutFactoryDoesNothingAndTheThreadStillStarts)
{
    CScriptedMethod method(1);
    EXPECT_EQ(method.SetDownloadResult(1), 0);
    int success = -1;
    uint32_t code = 0xABCD;
    EXPECT_EQ(method.GetDownloadResult(success, code), 0);
    // The out value keeps what the caller put in when there is no result to give.
    EXPECT_EQ(success, -1);
    EXPECT_EQ(method.ReArmDownloaderChecks(), 0);
    ASSERT_TRUE(method.Start());
    EXPECT_FALSE(method.Start()) << "already started";
    method.Release();
    EXPECT_TRUE(WaitUntil([&] { return !method.IsThreadAlive(); }));
}
} // namespace

namespace
{
// A refused thread start leaves the stored state as it was: a later start is not refused for a
// download that never ran.
TEST(DownloadMethodTest, RefusedStartKeepsTheStoredState)
{
    CFirmwareDownloadMethodFactory factory;
    factory.AddMethod(std::make_unique<CScriptedMethod>(1));
    auto& method = static_cast<CScriptedMethod&>(*factory.FindMethod(1));
    ASSERT_TRUE(factory.SelectMethod(1));
    // The held gate keeps the body short of its running state, so the stored state is what
    // GetDownloadState returns.
    method.HoldGate();
    ASSERT_TRUE(method.Start());
    ASSERT_TRUE(WaitUntil([&] { return method.m_bodies == 1; }));
    // A value that a start would not store itself, so an overwrite by the refused start would
    // show.
    factory.SetDownloadState(CFirmwareDownloadMethodFactory::kStateSucceeded);
    EXPECT_FALSE(method.Start()) << "its thread is still starting";
    int state = 0;
    factory.GetDownloadState(state);
    EXPECT_EQ(state, CFirmwareDownloadMethodFactory::kStateSucceeded);
    method.OpenGate();
    method.Release();
    EXPECT_TRUE(WaitUntil([&] { return !method.IsThreadAlive(); }));
}
} // namespace
