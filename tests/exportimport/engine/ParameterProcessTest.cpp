/*
 * Drives the export, import and conversion jobs through their shared base without a device. Small
 * test jobs take a function as their body, run it on a worker thread and report to a recording
 * callback, whose event strings are compared in order. The threaded tests start a job, wait for
 * its end and then read its state, texts and messages, because the worker owns these until then.
 * The remaining tests call a job directly on the test thread: numbering limits, report titles,
 * file names, the version text and the search for a template file through factory, provider and
 * report.
 */
#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "core/platform/DvxMessageQueue.h"
#include "core/platform/MemFile.h"
#include "exportimport/engine/ParameterConversion.h"
#include "exportimport/engine/ParameterExport.h"
#include "exportimport/engine/ParameterExportImportCallback.h"
#include "exportimport/engine/ParameterExportImportFactory.h"
#include "exportimport/engine/ParameterExportImportFileError.h"
#include "exportimport/engine/ParameterExportImportManager.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/ParameterImport.h"
#include "firmware/ApplicationAdjustment.h"
#include "tests/exportimport/engine/TestJobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

using namespace enginetest;

namespace
{
// Makes the worker's apartment fail for as long as the object lives. The switch is static and so
// applies to the whole process, which is why the destructor has to turn it off again: a flag left
// on would make the jobs of later tests fail.
class CApartmentFailure
{
public:
    CApartmentFailure() { CThreadBase::SetApartmentFailureForTests(true); }
    ~CApartmentFailure() { CThreadBase::SetApartmentFailureForTests(false); }
};
}

TEST(ParameterProcessConcurrency, TextsProgressAndMessagesOfTheWorkerReachTheCallback)
{
    CRecordingCallback callback;
    CTestExport job([](CTestExport& self) {
        self.SetProcessText("Reading");
        // The name is set between the two texts, so just the second gets the "Network 2: " prefix.
        // Text 1 is read after the job has ended and is still plain "Reading", which shows that
        // the prefix is added when a text is set and not when it is fetched.
        self.m_networkName = "Network 2";
        self.SetProcessText("Writing");
        // Progress reaches the callback per mille: step 1 of 4 arrives as 250.
        self.Progress(1, 4);
        // The second argument is the kind of the message, 1 for success and 0 for failure.
        // GetMessage below asks with number and kind together.
        self.AddMessage("Parameters exported", 1);
        self.AddMessage("One object failed", 0);
        self.SetFinished(1, 0);
    });
    job.SetCallback(&callback);
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateIdle);
    ASSERT_EQ(job.Start(), 1);
    // The results below are read on this thread, so the worker must have ended first; otherwise
    // the event list could still be growing.
    ASSERT_TRUE(WaitUntilEnded(job));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded);
    EXPECT_EQ(job.IsSucceeded(), 1);
    EXPECT_EQ(callback.GetEvents(), (std::vector<std::string>{"started", "text 1", "text 2", "progress 250",
                                                              "message 1", "message 2", "finished 1 0"}));
    CStdStr text;
    ASSERT_EQ(job.GetProcessText(1, text), 1);
    EXPECT_EQ(text, "Reading");
    ASSERT_EQ(job.GetProcessText(2, text), 1);
    EXPECT_EQ(text, "Network 2: Writing");
    // Text numbers start at 1 and two texts were set, so 3 is the first number without a text.
    EXPECT_EQ(job.GetProcessText(3, text), 0);
    // One numbering across the success and failure messages.
    EXPECT_EQ(job.GetMessage(1, 1, text), 1);
    EXPECT_EQ(text, "Parameters exported");
    EXPECT_EQ(job.GetMessage(2, 0, text), 1);
    EXPECT_EQ(text, "One object failed");
    // Number 2 exists but belongs to the failure message, so asking for it as a success message
    // finds nothing.
    EXPECT_EQ(job.GetMessage(2, 1, text), 0);

    // Stop on the ended job only gives back the thread: nothing more is reported.
    EXPECT_EQ(job.Stop(), 1);
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded);
    // Seven events is the count of the list compared above: a second "finished" from Stop would
    // make it eight.
    EXPECT_EQ(callback.GetEvents().size(), 7u);
    EXPECT_EQ(job.GetClassTags(), "-CTestExport-CParameterExport-");
}

// Runs one job per table row and checks its final state, its stopped mark and its finish event.
// The rows differ in what the body does, in whether the apartment comes up and in whether the test
// calls Stop.
TEST(ParameterProcessConcurrency, AJobEndsInTheStateItsBodyLeaves)
{
    struct SCase
    {
        const char* name;
        CTestExport::Body body;
        bool failApartment;
        bool stop;
        // The expected state as a number: 2 is stopped, 3 failed and 4 succeeded.
        int state;
        // The finish event carries two flags, success first and stopped second, so "finished 0 1"
        // is a job that was stopped and "finished 0 0" one that failed by itself.
        const char* finished;
    };
    const SCase cases[] = {
        {"succeeds", [](CTestExport& job) { job.SetFinished(1, 0); }, false, false, 4, "finished 1 0"},
        {"fails", [](CTestExport& job) { job.SetFinished(0, 0); }, false, false, 3, "finished 0 0"},
        {"stopped", RunUntilStopped<CTestExport>, false, true, 2, "finished 0 1"},
        // A body that returns without a result has failed, also when its apartment did not come up.
        {"no result", [](CTestExport&) {}, false, false, 3, "finished 0 0"},
        {"no apartment", RunUntilStopped<CTestExport>, true, false, 3, "finished 0 0"},
    };
    for (const SCase& test : cases)
    {
        // Declared before the callback and the job, so it is destroyed after them and the
        // apartment switch stays on for the job's whole life. It stays empty for the rows that
        // need no failure.
        std::unique_ptr<CApartmentFailure> failure;
        if (test.failApartment)
        {
            // Must happen before Start, as the apartment is set up by the worker that Start brings
            // to life.
            failure = std::make_unique<CApartmentFailure>();
        }
        CRecordingCallback callback;
        CTestExport job(test.body);
        job.SetCallback(&callback);
        ASSERT_EQ(job.Start(), 1) << test.name;
        if (test.stop)
        {
            // Without this wait the checks for a running job would race with the worker's start.
            // The body of this row runs until it is stopped, so the job cannot end by itself
            // between here and Stop.
            ASSERT_TRUE(callback.WaitFor("started")) << test.name;
            EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateRunning) << test.name;
            // A second Start is refused while the worker runs and leaves the running job as it is:
            // Stop still ends it in the stopped state.
            EXPECT_EQ(job.Start(), 0) << test.name;
            EXPECT_EQ(job.Stop(), 1) << test.name;
        }
        ASSERT_TRUE(WaitUntilEnded(job)) << test.name;
        EXPECT_EQ(job.GetProcessState(), test.state) << test.name;
        EXPECT_EQ(job.IsStopped(), test.state == 2 ? 1 : 0) << test.name;
        // Waits for the event instead of looking it up once, so the check does not depend on the
        // event being recorded at the very moment the job counts as ended.
        EXPECT_TRUE(callback.WaitFor(test.finished)) << test.name;
    }
}

// Uses the bare thread class, whose own body loops on the run flag. The flag reads 1 after Start
// and 0 after Stop, Start answers 0 while the thread is active, and Stop answers 1 even when there
// is no thread left to end.
TEST(ParameterProcessConcurrency, TheDefaultBodyRunsUntilTheRunFlagFalls)
{
    CThreadBase thread;
    EXPECT_EQ(thread.IsActive(), 0);
    ASSERT_EQ(thread.Start(), 1);
    EXPECT_EQ(thread.IsActive(), 1);
    EXPECT_EQ(*thread.GetRunFlag(), 1);
    EXPECT_EQ(thread.Start(), 0);
    EXPECT_EQ(thread.Stop(), 1);
    EXPECT_EQ(thread.IsActive(), 0);
    EXPECT_EQ(*thread.GetRunFlag(), 0);
    EXPECT_EQ(thread.Stop(), 1);
}

TEST(ParameterProcessConcurrency, AJobRunsAgainAfterItsEnd)
{
    int runs = 0;
    CTestExport job([&runs](CTestExport& self) {
        ++runs;
        // The comparison is the success flag: in run 1 it is false and the job fails, in run 2 it
        // is true and the job succeeds. The second result therefore has to replace the first one.
        self.SetFinished(runs == 2, 0);
    });
    ASSERT_EQ(job.Start(), 1);
    ASSERT_TRUE(WaitUntilEnded(job));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateFailed);
    // No Stop comes between the two runs: Start has to accept a job whose worker has ended but was
    // not given back by the caller.
    ASSERT_EQ(job.Start(), 1);
    ASSERT_TRUE(WaitUntilEnded(job));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded);
    EXPECT_EQ(runs, 2);
}

// Checks both numberings on the test thread, without starting the job. Texts and messages count
// separately, each from 1 to 65535. The number beyond that is refused and reports no event, and
// clearing a list starts its numbering at 1 again.
TEST(ParameterProcessTest, TextsAreNumberedUpTo65535AndMessagesKeptWithoutCallback)
{
    CRecordingCallback callback;
    CTestExport job;
    CStdStr text;
    // Without a callback no text is kept, while messages are.
    EXPECT_EQ(job.SetProcessText("lost"), 0);
    EXPECT_EQ(job.GetProcessText(1, text), 0);
    // The answer 0 does not mean that the message is lost: it is stored as number 1 although there
    // is no callback to tell. The loop further down relies on this first message.
    EXPECT_EQ(job.AddMessage("kept", 1), 0);
    EXPECT_EQ(job.GetMessage(1, 1, text), 1);

    job.SetCallback(&callback);
    // The callback takes the text number as a 16-bit value, so 65535 is the last one it can be
    // given. A further number would wrap to 0.
    for (unsigned key = 1; key <= 65535; ++key)
    {
        ASSERT_EQ(job.SetProcessText("step"), 1) << key;
    }
    EXPECT_EQ(callback.GetEvents().back(), "text 65535");
    EXPECT_EQ(job.SetProcessText("one too many"), 0);
    // One event for each accepted text: neither the refused text nor the message added before the
    // callback was set has left one.
    EXPECT_EQ(callback.GetEvents().size(), 65535u);
    EXPECT_EQ(job.GetProcessText(65535, text), 1);
    EXPECT_EQ(job.GetProcessText(65536, text), 0);
    job.ClearProcessTexts();
    EXPECT_EQ(job.SetProcessText("again"), 1);
    EXPECT_EQ(callback.GetEvents().back(), "text 1");
    // The parameter files' form does nothing for no process.
    EXPECT_EQ(CParameterProcessBase::SetProcessText(nullptr, "nobody"), 1);

    // Starts at 2 because the message kept without a callback already holds number 1. The kinds
    // alternate, even counts as failures and odd ones as successes, so the limit is reached by
    // both kinds together and not by either alone.
    for (int count = 2; count <= 65535; ++count)
    {
        job.AddMessage("message", count % 2);
    }
    EXPECT_EQ(callback.GetEvents().back(), "message 65535");
    EXPECT_EQ(job.AddMessage("dropped", 1), 0);
    EXPECT_EQ(callback.GetEvents().back(), "message 65535");
    job.ClearMessages();
    EXPECT_EQ(job.AddMessage("first again", 0), 1);
    EXPECT_EQ(callback.GetEvents().back(), "message 1");
}

// Plays the dialog on the test thread: its queue is bound to this thread, and Stop is called from
// here while the worker waits for the dialog. The test passes if Stop handles the queued finish
// event itself, returns within the bound and leaves the queue empty.
TEST(ParameterProcessConcurrency, StopWhileTheDialogQueueHoldsTheFinishEventHandlesItAndReturns)
{
    constexpr uint32_t kFinishedMessage = 1026;
    CDvxMessageQueue queue;
    std::mutex lock;
    std::condition_variable changed;
    bool posted = false;
    bool seenHandled = false;
    bool dialogOpen = true;
    int handled = 0;
    int handledWhileClosed = 0;
    // Runs on the thread that dispatches the queue, while the worker waits on the same condition.
    // The counter therefore changes under the lock, and the notification wakes the worker.
    queue.SetDispatcher([&](const SDvxMessage& message) {
        if (message.message == kFinishedMessage)
        {
            std::lock_guard<std::mutex> guard(lock);
            ++handled;
            handledWhileClosed += dialogOpen ? 0 : 1;
            changed.notify_all();
        }
    });
    // Binds the queue to the test thread until the end of the scope. The job is declared after it
    // and so is destroyed while the binding still holds.
    CDvxMessageQueue::CThreadBinding binding(queue);

    CTestExport job(RunUntilStopped<CTestExport>);
    // The worker's last step posts the finish event and waits until the dialog has handled it:
    // a Stop that did not handle the dialog's messages while it waits would wait for ever.
    job.m_onThreadEnd = [&] {
        queue.Post({kFinishedMessage, 0, 0});
        std::unique_lock<std::mutex> guard(lock);
        posted = true;
        changed.notify_all();
        // The wait gives up the lock, so the dispatcher can take it. The predicate is tested
        // before sleeping, so an event handled before the wait began is not missed. The time limit
        // turns a Stop that handles no messages into a failed check instead of a test that hangs.
        seenHandled = changed.wait_for(guard, kWaitBound, [&] { return handled > 0; });
    };
    ASSERT_EQ(job.Start(), 1);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(job.Stop(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - before, kWaitBound);
    // These variables are read without the lock, which is sound because Stop has returned and the
    // worker that wrote them has ended.
    EXPECT_TRUE(posted);
    EXPECT_TRUE(seenHandled);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateStopped);
    SDvxMessage left;
    EXPECT_FALSE(queue.TryTake(&left));
    // The dialog goes; nothing of the job reaches it afterwards.
    dialogOpen = false;
    // Gives anything still queued a last chance to arrive. The dispatcher would count it in
    // handledWhileClosed, as dialogOpen is false by now.
    queue.DispatchPending();
    EXPECT_EQ(handledWhileClosed, 0);
}

TEST(ParameterProcessConcurrency, DestroyingARunningJobEndsItsBodyBeforeItsMembersGo)
{
    CRecordingCallback callback;
    // Held by pointer so that the test can destroy the job at a chosen moment while the callback
    // lives on to receive the finish event.
    auto job = std::make_unique<CTestExport>(RunUntilStopped<CTestExport>);
    job->SetCallback(&callback);
    ASSERT_EQ(job->Start(), 1);
    ASSERT_TRUE(callback.WaitFor("started"));
    // The body writes into the derived job's member until it sees the stop; under the address
    // sanitizer a body outliving that member is a use after free.
    job.reset();
    EXPECT_TRUE(callback.WaitFor("finished 0 1"));
}

// Follows the titles of the three jobs through four situations: no report, a report without a
// manager, a manager's report with its first wording, and the same report after the wording
// changed.
TEST(ParameterProcessTest, ReportTitlesFollowTheWordingOfTheReportsManager)
{
    CParameterExportImportManager manager;
    CParameterExportImportReportHandling orphanReport;
    CTestExport exportJob;
    CTestImport importJob;
    CTestConversion conversionJob;
    // Asks the jobs anew at each call, so a title that a job had fixed earlier would show up as a
    // mismatch.
    const auto titles = [&] {
        return std::vector<std::string>{exportJob.GetReportTitle(), importJob.GetReportTitle(),
                                        conversionJob.GetReportTitle()};
    };
    EXPECT_EQ(titles(), (std::vector<std::string>{"", "", ""}));
    for (CParameterProcessBase* job : std::initializer_list<CParameterProcessBase*>{&exportJob, &importJob, &conversionJob})
    {
        job->SetReportHandling(&orphanReport);
    }
    EXPECT_EQ(titles(), (std::vector<std::string>{"Parameter Export Report", "Parameter Import Report",
                                                  "Parameter Conversion Report"}));
    for (CParameterProcessBase* job : std::initializer_list<CParameterProcessBase*>{&exportJob, &importJob, &conversionJob})
    {
        job->SetReportHandling(manager.GetReportHandling());
    }
    EXPECT_EQ(titles()[0], "Parameter Export Report");
    // The jobs are not told of the change; they find it through the report they hold. Export
    // becomes Upload and import becomes Download, while the conversion title is the same in both
    // wordings.
    manager.SetWording(CParameterExportImportManager::kWordingUploadDownload);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Parameter Upload Report", "Parameter Download Report",
                                                  "Parameter Conversion Report"}));
    EXPECT_EQ(importJob.GetClassTags(), "-CTestImport-CParameterImport-");
    EXPECT_EQ(conversionJob.GetClassTags(), "-CParameterConversion-");
    EXPECT_EQ(exportJob.GetDescriptionFolder(), "");
}

// Slash and backslash both count as separators on every platform, also mixed in one path: in
// "/home/user\mixed/last\name.xdc" the last one is a backslash and "name.xdc" remains. A path
// without a separator gives an empty name, not the path itself.
TEST(ParameterProcessTest, ExtractFileNameTakesTheNameAfterTheLastSeparator)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Data\\Axis 1.dcf", "Axis 1.dcf"},
        {"/home/user/axis.dcf", "axis.dcf"},
        {"/home/user\\mixed/last\\name.xdc", "name.xdc"},
        {"\\\\server\\share\\file.dcf", "file.dcf"},
        {"axis.dcf", ""},
        {"/home/user/", ""},
        {"C:\\Data\\", ""},
        {"", ""},
    };
    for (const auto& [path, name] : cases)
    {
        EXPECT_EQ(CParameterProcessBase::ExtractFileName(path), name) << path;
    }
}

TEST(ParameterProcessTest, TheToolVersionNamesTheLibraryWhenTheJobHasAFactory)
{
    CTestExport job;
    CStdStr text = "unchanged";
    // Without a factory the call answers 0 and must leave the caller's text alone, which is why
    // the text starts with a recognisable value.
    EXPECT_EQ(job.GetToolVersionText(text), 0);
    EXPECT_EQ(text, "unchanged");
    CParameterExportImportFactory factory;
    job.SetFactory(&factory);
    ASSERT_EQ(job.GetToolVersionText(text), 1);
    CStdStr expected;
    expected.Format("Tarvex Library %i.%i.%i.%i", TARVEX_VERSION_MAJOR, TARVEX_VERSION_MINOR, TARVEX_VERSION_PATCH,
                    TARVEX_VERSION_TWEAK);
    EXPECT_EQ(text, expected);
}

namespace
{
// A template provider that records what it was asked and fills the file for one kind.
class CRecordingAdjustment : public CApplicationAdjustment
{
public:
    explicit CRecordingAdjustment(std::string filling) : m_filling(std::move(filling)) {}

    int GetDcfTemplate(uint16_t s, uint16_t h, uint16_t n, uint16_t v, CMemFile* file) override
    {
        return ByVersion("dcf", s, h, n, v, file);
    }
    int GetDcfTemplateFromPackage(CStdStr path, CMemFile* file) override { return FromPackage("dcf", path, file); }
    int GetXmlTemplate(uint16_t s, uint16_t h, uint16_t n, uint16_t v, CMemFile* file) override
    {
        return ByVersion("xml", s, h, n, v, file);
    }
    int GetXmlTemplateFromPackage(CStdStr path, CMemFile* file) override { return FromPackage("xml", path, file); }
    int GetXddTemplate(uint16_t s, uint16_t h, uint16_t n, uint16_t v, CMemFile* file) override
    {
        return ByVersion("xdd", s, h, n, v, file);
    }
    int GetXddTemplateFromPackage(CStdStr path, CMemFile* file) override { return FromPackage("xdd", path, file); }

    std::vector<std::string> m_calls;

private:
    int FromPackage(const std::string& kind, const CStdStr& path, CMemFile* file)
    {
        return Answer(kind + " package " + path, kind + " package", file);
    }
    int ByVersion(const std::string& kind, uint16_t s, uint16_t h, uint16_t n, uint16_t v, CMemFile* file)
    {
        CStdStr call;
        call.Format("%s %04X %04X %04X %04X", kind.c_str(), s, h, n, v);
        return Answer(call, kind, file);
    }
    // Notes the call before deciding, so refused requests appear in the list too. The kind has to
    // match exactly: a filling of "dcf package" answers the package request and not "dcf" by
    // version. The kind's own name is written as the content, so a test can tell from the file
    // which source filled it.
    int Answer(const std::string& call, const std::string& kind, CMemFile* file)
    {
        m_calls.push_back(call);
        if (kind != m_filling)
        {
            return 0;
        }
        file->Write(kind.data(), kind.size());
        return 1;
    }

    std::string m_filling;
};

class CVersionedExport : public CTestExport
{
public:
    // Ends the worker while this class is still whole. Once this destructor is done, its members
    // are gone and virtual calls no longer reach its overrides. The derived job below stops for
    // the same reason.
    ~CVersionedExport() override { Stop(); }
    // Fills in the values even when it answers 0, so a caller has to go by the answer and not by
    // the numbers.
    int GetDeviceVersions(uint16_t* s, uint16_t* h, uint16_t* n, uint16_t* v) override
    {
        *s = 0x2101;
        *h = 0x6010;
        *n = 0x0001;
        *v = 0x0002;
        return m_hasVersions ? 1 : 0;
    }
    bool m_hasVersions = true;
};
}

// A template that cannot be had leaves its reason as the report's only error, under the
// package's path.
TEST(ParameterProcessTest, PrepareStartLoadsTheFactorysTemplateForTheDeviceVersions)
{
    struct SCase
    {
        const char* name;
        bool factory;
        bool provider;
        bool versions;
        const char* packagePath;
        // The one kind the provider fills; an empty text matches no request, so every lookup
        // fails.
        const char* filling;
        int result;
        // The lookups in their expected order. With a package path the package is asked for xdd,
        // dcf and xml, then the versions are tried in the same order; without a path the package
        // step is left out. The search ends at the first hit.
        std::vector<std::string> calls;
        // The report's file error after the preparation; null: the old one stays.
        const char* fileError;
        // The code a job that fails on it answers with.
        uint32_t code;
    };
    // The table below keeps pointers into these texts, so they have to be declared before it and
    // live as long as it does.
    const std::string noTemplate = "No template file for software version 0x2101, hardware version 0x6010, "
                                   "application number 0x0001, application version 0x0002; the device description "
                                   "is missing: ";
    const std::string noPackage = noTemplate + "no firmware package was given";
    const std::string missingPackage = noTemplate + "the firmware package \"/fw/pkg.fw\" does not exist";
    const std::string noDescription = noTemplate + "\"/dev/null\" is no firmware package or holds no device description";
    const SCase cases[] = {
        {"no factory", false, true, true, "", "xdd", 0, {}, nullptr, 0},
        {"no versions", true, true, false, "", "xdd", 0, {}, "The device's versions could not be read",
         ErrorCode::kCommandFailed},
        {"no provider", true, false, true, "", "xdd", 0, {}, noPackage.c_str(), ErrorCode::kPathDoesNotExist},
        {"by version", true, true, true, "", "dcf", 1, {"xdd 2101 6010 0001 0002", "dcf 2101 6010 0001 0002"}, nullptr,
         0},
        {"from package", true, true, true, "/fw/pkg.fw", "dcf package", 1,
         {"xdd package /fw/pkg.fw", "dcf package /fw/pkg.fw"}, nullptr, 0},
        {"none", true, true, true, "/fw/pkg.fw", "", 0,
         {"xdd package /fw/pkg.fw", "dcf package /fw/pkg.fw", "xml package /fw/pkg.fw", "xdd 2101 6010 0001 0002",
          "dcf 2101 6010 0001 0002", "xml 2101 6010 0001 0002"},
         missingPackage.c_str(), ErrorCode::kPathDoesNotExist},
        {"no description in the file", true, true, true, "/dev/null", "", 0,
         {"xdd package /dev/null", "dcf package /dev/null", "xml package /dev/null", "xdd 2101 6010 0001 0002",
          "dcf 2101 6010 0001 0002", "xml 2101 6010 0001 0002"},
         noDescription.c_str(), ErrorCode::kFirmwareFileCorrupt},
    };
    for (const SCase& test : cases)
    {
        CRecordingAdjustment provider(test.filling);
        CParameterExportImportFactory factory;
        factory.SetApplicationAdjustment(test.provider ? &provider : nullptr);
        factory.SetFirmwarePackagePath(test.packagePath);
        CParameterExportImportReportHandling report;
        // The report keeps the first file error it is given, so this old entry would hide a new
        // reason unless the preparation replaces it. Its name, kind and text differ from those of
        // the new errors, so the checks can tell which of the two is there.
        report.AddFileError(2, "old.dcf", "left by the run before");
        // Declared last and so destroyed first, while the factory, the provider and the report it
        // points to still exist.
        CVersionedExport job;
        job.m_hasVersions = test.versions;
        job.SetFactory(test.factory ? &factory : nullptr);
        job.SetReportHandling(&report);
        EXPECT_EQ(job.PrepareStart(), test.result) << test.name;
        // A failed preparation puts the job into the failed state, 3, although it was not started;
        // after a good one the state is 0.
        EXPECT_EQ(job.GetProcessState(), test.result != 0 ? 0 : 3) << test.name;
        EXPECT_EQ(provider.m_calls, test.calls) << test.name;
        // The template file exists after a failed preparation as well; it is then empty and has no
        // buffer.
        ASSERT_NE(job.GetTemplateFile(), nullptr) << test.name;
        const CMemFile& file = *job.GetTemplateFile();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()), file.GetLength()),
                  test.result != 0 ? test.filling : "")
            << test.name;
        // The buffer is larger than the content: the three bytes "dcf" sit in 1024. The length,
        // not the buffer size, says how much of it is template.
        EXPECT_EQ(file.GetBufferSize(), test.result != 0 ? 1024u : 0u) << test.name;
        const CParameterExportImportFileError* error = report.GetFileError();
        ASSERT_NE(error, nullptr) << test.name;
        EXPECT_EQ(error->GetDescription(), test.fileError != nullptr ? test.fileError : "left by the run before")
            << test.name;
        EXPECT_EQ(error->GetFileName(), test.fileError != nullptr ? test.packagePath : "old.dcf") << test.name;
        EXPECT_EQ(error->GetKind(), test.fileError != nullptr ? 1 : 2) << test.name;
        if (test.fileError != nullptr)
        {
            EXPECT_EQ(error->GetErrorCode(), test.code) << test.name;
        }
    }
}

namespace
{
// An export job that names the type of its template file, in a factory whose only job it is.
class CTemplatedExport : public CVersionedExport
{
public:
    explicit CTemplatedExport(CStdStr templateExtension) : m_templateExtension(std::move(templateExtension)) {}
    ~CTemplatedExport() override { Stop(); }
    int GetTemplateFileType(CStdStr& description, CStdStr& extension) override
    {
        description = "Template";
        extension = m_templateExtension;
        return 1;
    }

private:
    CStdStr m_templateExtension;
};

class COneJobFactory : public CParameterExportImportFactory
{
public:
    // The plain pointer is taken before the job moves into the factory, which owns it from then
    // on; it is good for as long as the factory lives. The job has to be added before the
    // selection, which picks the current job by the file name.
    CTemplatedExport* Install(CStdStr templateExtension)
    {
        auto job = std::make_unique<CTemplatedExport>(std::move(templateExtension));
        CTemplatedExport* installed = job.get();
        AddExportProcess(std::move(job));
        SelectExportProcess("out.tst");
        return installed;
    }
};
}

// A job that names its template type is offered that kind alone, first from the package and then
// by version. The case of the extension does not matter. With "Xml" an available xdd is not asked
// for and the preparation fails, and the unknown "abc" leads to no request at all.
TEST(ParameterProcessTest, AJobsTemplateTypeLimitsTheSearchToThatKind)
{
    const struct
    {
        const char* templateExtension;
        const char* filling;
        int result;
        std::vector<std::string> calls;
    } cases[] = {
        {"DCF", "dcf package", 1, {"dcf package /fw/pkg.fw"}},
        {"dcf", "dcf", 1, {"dcf package /fw/pkg.fw", "dcf 2101 6010 0001 0002"}},
        {"Xml", "xdd", 0, {"xml package /fw/pkg.fw", "xml 2101 6010 0001 0002"}},
        {"abc", "xdd package", 0, {}},
    };
    for (const auto& test : cases)
    {
        CRecordingAdjustment provider(test.filling);
        COneJobFactory factory;
        factory.SetApplicationAdjustment(&provider);
        factory.SetFirmwarePackagePath("/fw/pkg.fw");
        CTemplatedExport* job = factory.Install(test.templateExtension);
        ASSERT_EQ(factory.GetCurrentExportProcess(), job);
        EXPECT_EQ(job->PrepareStart(), test.result) << test.templateExtension;
        EXPECT_EQ(provider.m_calls, test.calls) << test.templateExtension;
    }
}
