// The progress dialog of a parameter upload or download on the scripted and the headless host, and
// its view-model driven message by message.
#include "api/ParameterExportImportProgressDlg.h"
#include "api/ParameterProgressDialogService.h"
#include "api/ui/HeadlessUiHost.h"
#include "api/ui/ScriptedUiHost.h"
#include "exportimport/engine/ParameterExportImportFactory.h"
#include "tests/exportimport/engine/TestJobs.h"
#include "tests/support/ManualClockScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using namespace enginetest;

namespace
{
// The service in place for the test's lifetime.
class CProgressServiceScope
{
public:
    // Setting a service hands back the one before it, which the destructor puts back. Scopes may
    // therefore be nested, as long as they end in reverse order.
    CProgressServiceScope() : m_previous(SetParameterProgressService(&m_service)) {}
    ~CProgressServiceScope() { SetParameterProgressService(m_previous); }

private:
    // Declared before m_previous, whose initializer registers this object's address: members are
    // built in the order of their declaration, so the service is complete by then. It is also
    // still alive when the destructor unregisters it.
    CParameterProgressDialogService m_service;
    CParameterProgressService* m_previous;
};

CStdStr ControlText(const CDialogViewModel& dialog, int id)
{
    for (const SUiControlState& control : dialog.GetControls())
    {
        if (control.id == id)
        {
            return control.text;
        }
    }
    // Not a text these dialogs show, so a missing control cannot pass for one whose text is empty.
    return "<none>";
}

// Whether a recorded line holds the piece.
bool RecordHolds(const std::vector<std::string>& record, const std::string& piece)
{
    for (const std::string& line : record)
    {
        if (line.find(piece) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}
}

TEST(ParameterExportImportProgressDlgTest, HeaderExtensionsAreThreeCharactersUpperCased)
{
    // The extension counts only when exactly three characters follow the dot: "a.srcf" has four
    // and "dcf" has no dot. In "dir.dcf/file" the dot belongs to the directory, so the result is
    // empty too.
    const std::pair<const char*, const char*> cases[] = {
        {"/data/axis.dcf", "DCF"}, {"AXIS.Xdc", "XDC"}, {".dcf", "DCF"},
        {"a.srcf", ""},            {"dcf", ""},         {"dir.dcf/file", ""},
    };
    for (const auto& [name, extension] : cases)
    {
        EXPECT_EQ(CParameterExportImportProgressDlg::GetHeaderExtension(name), extension) << name;
    }
}

TEST(ParameterExportImportProgressDlgConcurrency, AnUploadRunsUnderTheDialogToItsEndAndClosesWithOk)
{
    CManualClockScope clock;
    CProgressServiceScope service;
    CScriptedUiHost host("dialog 9220\nwait\n");
    CTestFamilyManager manager;
    // Chooses the words "Upload" and "Download" for the caption and texts. The stop test below
    // leaves the wording alone and sees "Import".
    manager.SetWording(CParameterExportImportManager::kWordingUploadDownload);
    manager.Family().exportBody = [](CTestExport& job) {
        job.SetProcessText("Reading Parameters from Device");
        // One of two parts is half of the bar's 1000, which is the position 500 looked for in the
        // record.
        job.Progress(1, 2);
        job.SetFinished(1, 0);
    };
    const uint64_t before = clock.Now();
    EXPECT_EQ(manager.RunExport("/data/axis.dcf", 1, 0), 1);
    // The dialog stays open for its final pause after the job has ended. The manual clock shows
    // that this time has passed.
    EXPECT_GE(clock.Now() - before, CParameterExportImportProgressDlg::kFinalPauseMilliseconds);
    const std::vector<std::string> record = host.GetRecord();
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.front(), "{\"dialog\":9220,\"caption\":\"Upload Parameters\",\"hidden\":false}");
    EXPECT_TRUE(RecordHolds(record, "Uploading Parameter to DCF File"));
    EXPECT_TRUE(RecordHolds(record, "Starting Parameter Upload"));
    EXPECT_TRUE(RecordHolds(record, "\"position\":500"));
    EXPECT_EQ(record.back(), "{\"end\":9220,\"result\":1}");
    int success = 0;
    uint32_t code = 1;
    // A finished job answers 1 here and fills in its outcome; the stopped job in the next test
    // answers 0.
    EXPECT_EQ(manager.GetFactory()->GetProcessResult(&success, &code), 1);
    EXPECT_EQ(success, 1);
}

TEST(ParameterExportImportProgressDlgConcurrency, StopEndsTheJobAndTheDialogClosesWithCancel)
{
    CManualClockScope clock;
    CProgressServiceScope service;
    // 9226 is the button that stops the job. There is no wait line, since the dialog closes as a
    // result of the press.
    CScriptedUiHost host("dialog 9220\npress 9226\n");
    CTestFamilyManager manager;
    // This body does not finish by itself, so the job can end only through the press.
    manager.Family().importBody = RunUntilStopped<CTestImport>;
    EXPECT_EQ(manager.RunImport("axis.dcf", 1, 0), 0);
    const std::vector<std::string> record = host.GetRecord();
    EXPECT_TRUE(RecordHolds(record, "Parameter Import stopped"));
    EXPECT_EQ(record.back(), "{\"end\":9220,\"result\":2}");
    int state = 0;
    manager.GetFactory()->GetProcessState(&state);
    // Stopped is a state of its own, kept apart from a job that ran to its end and failed.
    EXPECT_EQ(state, CParameterProcessBase::kStateStopped);
    int success = 0;
    uint32_t code = 0;
    EXPECT_EQ(manager.GetFactory()->GetProcessResult(&success, &code), 0);
}

TEST(ParameterExportImportProgressDlgConcurrency, HeadlessTheDialogEndsWithoutThePause)
{
    CManualClockScope clock;
    CProgressServiceScope service;
    IUiHost* previous = SetUiHost(&GetHeadlessUiHost());
    CTestFamilyManager manager;
    const uint64_t before = clock.Now();
    // No export body is set here; the test family's own default finishes with success.
    EXPECT_EQ(manager.RunExport("axis.dcf", 1, 0), 1);
    EXPECT_LT(clock.Now() - before, CParameterExportImportProgressDlg::kFinalPauseMilliseconds);
    // The host is shared by the whole process, so the previous one goes back for the tests that
    // follow.
    SetUiHost(previous);
}

TEST(ParameterExportImportProgressDlgTest, MessagesMoveBarAndTextsAndCancelWaitsForTheEnd)
{
    CTestFamilyManager manager;
    CRecordingCallback callback;
    ASSERT_EQ(manager.GetFactory()->SelectExportProcess("a.dcf"), 1);
    CParameterExport* job = manager.GetFactory()->GetCurrentExportProcess();
    // The job reports to this recorder and not to the dialog, so the dialog sees only the messages
    // the test hands it.
    job->SetCallback(&callback);
    job->SetProcessText("Reading Parameters from Device");
    CParameterExportImportProgressDlg dialog;
    dialog.SetManager(&manager);
    // Without the final pause the finish message ends the dialog at once, which the checks at the
    // end rely on.
    dialog.SetHeadless(true);
    dialog.OnMessage({CParameterExportImportWndCallback::kStartedMessage, 0, 0});
    EXPECT_EQ(ControlText(dialog, CParameterExportImportProgressDlg::kProcessText), "Starting Parameter Export");
    // Thousandths again: the text is the value / 10 rounded down and held at 100, so 999 gives
    // 99%. The bar takes values up to 32766, and 32767 leaves it where the row before put it.
    const struct
    {
        uint64_t perMille;
        int position;
        const char* percentage;
    } progress[] = {{0, 0, "0%"}, {999, 999, "99%"}, {1000, 1000, "100%"}, {32766, 32766, "100%"},
                    {32767, 32766, "100%"}, {250, 250, "25%"}};
    for (const auto& step : progress)
    {
        dialog.OnMessage({CParameterExportImportWndCallback::kProgressMessage, step.perMille, 0});
        EXPECT_EQ(ControlText(dialog, CParameterExportImportProgressDlg::kPercentageText), step.percentage)
            << step.perMille;
        for (const SUiControlState& control : dialog.GetControls())
        {
            if (control.id == CParameterExportImportProgressDlg::kProgressBar)
            {
                EXPECT_EQ(control.position, step.position) << step.perMille;
            }
        }
    }
    // Esc and the close box do nothing while the job runs; a text key no job knows changes nothing.
    dialog.OnButton(CDialogViewModel::kResultCancel);
    EXPECT_FALSE(dialog.HasEnded());
    // The message carries only a key, and the dialog fetches the text from the job. Key 1 finds
    // the text set above, which replaces the starting text.
    dialog.OnMessage({CParameterExportImportWndCallback::kProcessTextMessage, 1, 0});
    EXPECT_EQ(ControlText(dialog, CParameterExportImportProgressDlg::kProcessText), "Reading Parameters from Device");
    dialog.OnMessage({CParameterExportImportWndCallback::kProcessTextMessage, 7, 0});
    EXPECT_EQ(ControlText(dialog, CParameterExportImportProgressDlg::kProcessText), "Reading Parameters from Device");
    // A 0 as first value means failure. The percentage still goes to 100%, although the last
    // progress message said 25%.
    dialog.OnMessage({CParameterExportImportWndCallback::kFinishedMessage, 0, 0});
    EXPECT_EQ(ControlText(dialog, CParameterExportImportProgressDlg::kProcessText), "Parameter Export failed");
    EXPECT_EQ(ControlText(dialog, CParameterExportImportProgressDlg::kPercentageText), "100%");
    EXPECT_TRUE(dialog.HasEnded());
    EXPECT_EQ(dialog.GetResult(), CDialogViewModel::kResultCancel);

    // Before the start message Esc closes the dialog at once.
    CParameterExportImportProgressDlg early;
    early.OnButton(CDialogViewModel::kResultCancel);
    EXPECT_TRUE(early.HasEnded());
    EXPECT_EQ(early.GetResult(), CDialogViewModel::kResultCancel);
}

TEST(ParameterExportImportProgressDlgConcurrency, TheFinalTextAndPercentageStayShownAtTheEnd)
{
    CManualClockScope clock;
    CScriptedUiHost host("dialog 9220\nwait\n");
    // The wording changes more than the noun: an upload "succeeded", an export is "successful". A
    // finish with 0 gives the failed text and the result 2, which is Cancel.
    const struct
    {
        int wording;
        CTestExport::Body body;
        const char* text;
        int result;
    } cases[] = {
        {1, [](CTestExport& job) { job.SetFinished(1, 0); }, "Parameter Upload succeeded", 1},
        {0, [](CTestExport& job) { job.SetFinished(1, 0); }, "Parameter Export successful", 1},
        {1, [](CTestExport& job) { job.SetFinished(0, 0); }, "Parameter Upload failed", 2},
    };
    for (const auto& test : cases)
    {
        CTestFamilyManager manager;
        manager.SetWording(test.wording);
        manager.Family().exportBody = test.body;
        // Run directly on the host and not through the manager, so that the dialog object is still
        // there after its end and its controls can be read.
        CParameterExportImportProgressDlg dialog;
        dialog.SetManager(&manager);
        dialog.SetFileName("axis.dcf");
        EXPECT_EQ(host.RunModal(dialog), test.result) << test.text;
        EXPECT_EQ(ControlText(dialog, CParameterExportImportProgressDlg::kProcessText), test.text);
        // The bodies report no progress at all, so the 100% comes from the finish alone.
        EXPECT_EQ(ControlText(dialog, CParameterExportImportProgressDlg::kPercentageText), "100%");
        // The manager outlives the dialog, so the dialog must have taken its callback back before
        // it is destroyed.
        EXPECT_EQ(manager.GetCallback(), nullptr);
    }
}
