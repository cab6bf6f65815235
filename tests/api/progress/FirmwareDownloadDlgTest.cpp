// The firmware download dialog driven message by message, on the scripted host and on the
// headless host, with scripted download methods behind a device manager.
#include "api/FirmwareDownloadDlg.h"
#include "api/ui/HeadlessUiHost.h"
#include "api/ui/ScriptedUiHost.h"
#include "api/ui/UiHost.h"
#include "core/log/Log.h"
#include "core/platform/DvxMessageTimer.h"
#include "core/settings/DvxUserSettings.h"
#include "firmware/download/DeviceFirmwareDownloadManager.h"
#include "firmware/download/DeviceFirmwareDownloadMethodFactory.h"
#include "firmware/download/FirmwareDownloader.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/firmware/download/DownloadDoubles.h"
#include "tests/support/ManualClockScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using Dlg = CFirmwareDownloadDlg;
using Callback = CFirmwareDownloadWndCallback;

// A device manager whose factory lists the scripted method 1, selected, with detection off, over
// a scripted communication on USB.
struct SManagerRig
{
    // The manager takes over the communication and the factory, and the factory takes over the
    // method. The rig keeps only a plain pointer to the method, so tests can script it and look at
    // it for as long as the manager lives.
    explicit SManagerRig(SMethodScript script = {})
    {
        manager.SetCommunication(std::make_unique<CScriptedCommunication>());
        auto factory = std::make_unique<CDeviceFirmwareDownloadMethodFactory>();
        // Emptied first, so that the scripted method is the only one the factory lists and the
        // number 1 can mean nothing else.
        factory->ClearMethods();
        auto scripted = std::make_unique<CScriptedMethod>(1, script);
        // Taken before the move below, which leaves the unique_ptr empty.
        method = scripted.get();
        factory->AddMethod(std::move(scripted));
        manager.SetMethodFactory(std::move(factory));
        manager.GetMethodFactory()->SelectMethod(1);
        manager.GetDownloader()->SetAutoDetect(0);
    }
    int State()
    {
        // Starts at -1, so a query that writes no state is not mistaken for a real one.
        int state = -1;
        manager.GetMethodFactory()->GetDownloadState(state);
        return state;
    }

    CDeviceFirmwareDownloadManager manager;
    CScriptedMethod* method = nullptr;
};

// A body that reports a short download: two steps, progress in tenths, and its outcome.
void RunShortDownload(CScriptedMethod& method, int success)
{
    // Runs as the method's body on its worker thread, so these reports reach a dialog as posted
    // messages and not as direct calls.
    method.NotifyDownloadStarted();
    method.ResetProgress();
    // With a total of 10, one unit is a tenth of the bar: 3 units stand for 300 of 1000, shown as
    // 30%.
    method.AddToTotal(10);
    method.AddStepStarted("Stopping Device program");
    method.AddStepEnded("Device program stopped", 1);
    method.AddStepStarted("Downloading Device program");
    // Eleven reports, 0 to 10, whatever the outcome; so the bar reaches its end in a failed
    // download too.
    for (uint32_t units = 0; units <= 10; ++units)
    {
        method.ReportProgress(units);
    }
    // This form takes both texts and picks by the last argument: with success 0 the history gets
    // "Downloading Device program failed". The shorter form above has one text for either outcome.
    method.AddStepEnded("Device program downloaded", "Downloading Device program failed", success);
    // Set before the end is told, so that the result is already there when the dialog handles the
    // finish message.
    method.SetDownloadResult(success);
    method.NotifyDownloadFinished(success);
}

// A dialog that counts the presses it got and, before the host acts, optionally waits until the
// worker says so and handles what it posted up to then.
class CWatchedDialog : public CFirmwareDownloadDlg
{
public:
    // The base class starts the download here. The host carries out its scripted presses only
    // after this returns, so waiting here fixes what the dialog knows before the first press.
    void OnInitDialog() override
    {
        CFirmwareDownloadDlg::OnInitDialog();
        if (readyBeforeActions != nullptr)
        {
            EXPECT_TRUE(WaitUntil([this] { return readyBeforeActions->load(); }));
            SDvxMessage message;
            // Ends as soon as the queue is empty. Messages the worker posts later go through the
            // host's loop as usual.
            while (GetMessageQueue().TryTake(&message))
            {
                OnMessage(message);
            }
        }
    }
    // Counts after the base class has handled the press. A worker that waits for presses > 0
    // therefore goes on only once the dialog has already accepted or refused the button.
    void OnButton(int buttonId) override
    {
        CFirmwareDownloadDlg::OnButton(buttonId);
        ++presses;
    }

    // Set by the worker's body when its messages are posted. Null, the default, means OnInitDialog
    // does not wait.
    std::atomic<bool>* readyBeforeActions = nullptr;
    // Atomic because the dialog's thread counts it up while the worker's body reads it.
    std::atomic<int> presses{0};
};

// The result refers into the list passed in, so callers copy what they need within the same
// expression. An id that is not in the list gives a default state instead of a failure.
const SUiControlState& ControlOf(const std::vector<SUiControlState>& controls, int id)
{
    // Static, so the reference handed back for an unknown id stays valid after the return.
    static const SUiControlState none;
    for (const SUiControlState& control : controls)
    {
        if (control.id == id)
        {
            return control;
        }
    }
    return none;
}

CStdStr TextOf(const CDialogViewModel& dialog, int id)
{
    return ControlOf(dialog.GetControls(), id).text;
}

bool IsShown(const CDialogViewModel& dialog, int id)
{
    return ControlOf(dialog.GetControls(), id).visible;
}

// Hands the dialog what the worker posted so far.
void Drain(CDialogViewModel& dialog)
{
    // Messages are handled in the order they were posted, on the test's thread. It does not wait,
    // so a test has to make sure first that the worker has posted what it wants to see.
    SDvxMessage message;
    while (dialog.GetMessageQueue().TryTake(&message))
    {
        dialog.OnMessage(message);
    }
}

bool RecordHolds(const std::vector<std::string>& record, const std::string& fragment)
{
    // One line has to hold the whole fragment; pieces spread over two lines do not count.
    for (const std::string& line : record)
    {
        if (line.find(fragment) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}
}

TEST(FirmwareDownloadDlgTest, TheFileTextIsThePartAfterTheLastSeparator)
{
    // Both kinds of separator count, whatever the platform. A path that ends in a separator leaves
    // an empty text, while an empty path gives the words "No file selected".
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Firmware\\Brel\\Brel_0121.zpk", "Brel_0121.zpk"},
        {"/srv/firmware/Brel_0121.zpk", "Brel_0121.zpk"},
        {"Brel_0121.zpk", "Brel_0121.zpk"},
        {"\\\\Brel.zpk", "Brel.zpk"},
        {"C:\\Firmware\\", ""},
        {"", "No file selected"},
    };
    for (const auto& [path, text] : cases)
    {
        EXPECT_EQ(Dlg::GetFileText(path), text) << path;
    }
}

TEST(FirmwareDownloadDlgConcurrency, MessagesMoveBarTextsHistoryAndWarningWhileClosingIsRefused)
{
    CManualClockScope clock;
    SManagerRig rig;
    // Holds the worker until it is released or asked to stop, so the download surely runs while
    // the test hands over messages. Nothing here releases it: it ends through the stop in
    // OnDestroy, with result 0.
    rig.method->body = [](CScriptedMethod& method) {
        WaitUntil([&method] { return method.IsReleased() || method.IsStopRequested(); });
        method.SetDownloadResult(method.IsReleased() ? 1 : 0);
    };
    Dlg dialog;
    // Manager and path have to be set before OnInitDialog, which fills the method and file texts
    // from them and starts the download.
    dialog.SetManager(&rig.manager);
    dialog.SetPackagePath("C:\\Firmware\\Brel.zpk");
    dialog.OnInitDialog();
    ASSERT_FALSE(dialog.HasEnded());
    EXPECT_EQ(TextOf(dialog, Dlg::kProcessText), "Starting Firmware Download");
    EXPECT_EQ(TextOf(dialog, Dlg::kPercentText), "0%");
    EXPECT_EQ(TextOf(dialog, Dlg::kMethodText), "Scripted");
    EXPECT_EQ(TextOf(dialog, Dlg::kFileText), "Brel.zpk");
    EXPECT_EQ(TextOf(dialog, Dlg::kWarningText), "Warning! Do NOT interrupt this download!");
    EXPECT_FALSE(IsShown(dialog, Dlg::kWarningText));
    EXPECT_TRUE(IsShown(dialog, Dlg::kHistoryList));

    // The value counts in thousandths, and the text is value / 10 rounded down and held at 100:
    // 999 gives 99%, 9 gives 0% and 1500 gives 100%. The bar takes values up to 32766 as they are.
    const struct
    {
        uint64_t wParam;
        int position;
        const char* percent;
    } progress[] = {{0, 0, "0%"},          {999, 999, "99%"},     {1500, 1500, "100%"}, {32767, 1500, "100%"},
                    {250, 250, "25%"},     {32766, 32766, "100%"}, {~uint64_t{0}, 32766, "100%"}, {9, 9, "0%"}};
    // The order of the rows matters. 32767 and the largest 64-bit value leave the bar where the
    // row before put it, at 1500 and at 32766. The last row shows that the bar may also go back.
    for (const auto& step : progress)
    {
        dialog.OnMessage({Callback::kProgressMessage, step.wParam, 0});
        EXPECT_EQ(TextOf(dialog, Dlg::kPercentText), step.percent) << step.wParam;
        EXPECT_EQ(ControlOf(dialog.GetControls(), Dlg::kProgressBar).position, step.position) << step.wParam;
    }

    // Enter does nothing while the download runs.
    dialog.OnButton(CDialogViewModel::kResultOk);
    EXPECT_FALSE(dialog.HasEnded());

    // Step texts come from the method's records; ids it does not hold change nothing.
    rig.method->AddStepStarted("Stopping Device program");
    // Outcome 0 picks the second text, so the history shows the failure wording although the
    // step's process text stays "Stopping Device program".
    rig.method->AddStepEnded("Device program stopped", "Stopping Device program failed", 0);
    rig.method->AddStepEnded("Device program cleared", 1);
    // The three reports were made on this thread, so their messages are already queued and no
    // waiting is needed.
    Drain(dialog);
    EXPECT_EQ(TextOf(dialog, Dlg::kProcessText), "Stopping Device program");
    // 0x10001 has 1 in its low 16 bits: a handler that cut the id down to 16 bits would look up id
    // 1 instead of finding nothing.
    for (uint64_t id : {uint64_t{0}, uint64_t{7}, uint64_t{0x10001}})
    {
        dialog.OnMessage({Callback::kStepStartedMessage, id, 0});
        dialog.OnMessage({Callback::kStepEndedMessage, id, 0});
    }
    EXPECT_EQ(TextOf(dialog, Dlg::kProcessText), "Stopping Device program");
    const SUiControlState history = ControlOf(dialog.GetControls(), Dlg::kHistoryList);
    // Only ended steps make rows, the second one even without a start. The unknown ids added none,
    // so two rows remain, and itemData holds one image for each row in the same order.
    EXPECT_EQ(history.items, (std::vector<CStdStr>{"Stopping Device program failed", "Device program cleared"}));
    EXPECT_EQ(history.itemData, (std::vector<uint64_t>{Dlg::kFailureImage, Dlg::kSuccessImage}));

    // The critical phase: the warning shows and blinks with its timer; Esc and the close box
    // (both Cancel) are refused.
    dialog.OnMessage({Callback::kCriticalPhaseBeginMessage, 0, 0});
    EXPECT_TRUE(IsShown(dialog, Dlg::kWarningText));
    dialog.OnButton(CDialogViewModel::kResultCancel);
    EXPECT_FALSE(dialog.HasEnded());
    // The blinking's tick; the watch over the method's thread may tick in between.
    SDvxMessage tick;
    // Skips the watch's ticks, which use the same message with another timer id. A Take that runs
    // out of time fails the test instead of hanging it.
    do
    {
        ASSERT_TRUE(dialog.GetMessageQueue().Take(&tick, 5000));
    } while (tick.message == CDvxMessageTimer::kTimerMessage && tick.wParam == Dlg::kWorkerWatchTimerId);
    EXPECT_EQ(tick.message, CDvxMessageTimer::kTimerMessage);
    // A tick flips the warning: shown since the phase began, hidden after this one, shown again
    // when the same message is handed over a second time.
    dialog.OnMessage(tick);
    EXPECT_FALSE(IsShown(dialog, Dlg::kWarningText));
    dialog.OnMessage(tick);
    EXPECT_TRUE(IsShown(dialog, Dlg::kWarningText));
    // Timer id 2 is not the blinking's, so the warning must stay as the last tick left it.
    dialog.OnMessage({CDvxMessageTimer::kTimerMessage, 2, 0});
    EXPECT_TRUE(IsShown(dialog, Dlg::kWarningText));
    dialog.OnMessage({Callback::kCriticalPhaseEndMessage, 0, 0});
    EXPECT_FALSE(IsShown(dialog, Dlg::kWarningText));
    // A tick still queued from before the end changes nothing.
    dialog.OnMessage(tick);
    EXPECT_FALSE(IsShown(dialog, Dlg::kWarningText));

    // After the phase Esc ends the dialog; as it goes, the worker is told nothing more and ends.
    dialog.OnButton(CDialogViewModel::kResultCancel);
    EXPECT_TRUE(dialog.HasEnded());
    EXPECT_EQ(dialog.GetResult(), CDialogViewModel::kResultCancel);
    // The rig is declared before the dialog and outlives it, so both callbacks have to be taken
    // back here. The worker has ended by the time this returns; its body saw the stop request and
    // set result 0, hence the failed state below.
    dialog.OnDestroy();
    EXPECT_EQ(rig.manager.GetDownloader()->GetCallback(), nullptr);
    EXPECT_EQ(rig.method->GetCallback(), nullptr);
    EXPECT_FALSE(rig.method->IsThreadAlive());
    EXPECT_EQ(rig.State(), CFirmwareDownloadMethodFactory::kStateFailed);
}

TEST(FirmwareDownloadDlgConcurrency, TheDialogShowsTheOutcomeForItsPauseAndTheResultComesFromTheDownload)
{
    // The two outcomes differ in dialog result, length of the pause and error code. The failed one
    // ends with Cancel although nobody pressed it.
    const struct
    {
        int success;
        const char* text;
        int result;
        uint32_t pause;
        uint32_t code;
    } cases[] = {
        {1, "Firmware download successful", CDialogViewModel::kResultOk, Dlg::kSuccessPauseMilliseconds, 0},
        {0, "Firmware download failed", CDialogViewModel::kResultCancel, Dlg::kFailurePauseMilliseconds, 0x1000000A},
    };
    for (const auto& test : cases)
    {
        CManualClockScope clock;
        // RunDownload is not told which host to use, so the scripted host has to exist before the
        // call for its dialog to land in this record.
        CScriptedUiHost host("dialog 1461\nwait\n");
        SManagerRig rig;
        rig.method->body = [&test](CScriptedMethod& method) { RunShortDownload(method, test.success); };
        // The pause is measured on the manual clock, not in real time.
        const uint64_t before = clock.Now();
        // Starts at 1, so the expected 0 after a success shows that RunDownload really wrote the
        // code.
        uint32_t code = 1;
        // The fourth argument chooses the form: 1 keeps the history list, 0 runs the short form
        // without it.
        EXPECT_EQ(Dlg::RunDownload(rig.manager, "/srv/firmware/Brel.zpk", 0, 1, &code), test.success);
        EXPECT_EQ(code, test.code);
        EXPECT_GE(clock.Now() - before, test.pause);
        const std::vector<std::string> record = host.GetRecord();
        ASSERT_FALSE(record.empty());
        EXPECT_EQ(record.front(), "{\"dialog\":1461,\"caption\":\"Firmware Download\",\"hidden\":false}");
        EXPECT_EQ(record.back(), "{\"end\":1461,\"result\":" + std::to_string(test.result) + "}");
        EXPECT_TRUE(RecordHolds(record, "\"text\":\"Brel.zpk\"")) << test.text;
        // Holds for the failed download as well, because RunShortDownload reports its ten units
        // before it tells the outcome.
        EXPECT_TRUE(RecordHolds(record, "\"position\":1000,\"high\":1000")) << test.text;
    }
}

TEST(FirmwareDownloadDlgConcurrency, TheHistoryListsEachEndedStepAndTheOutcome)
{
    CManualClockScope clock;
    SManagerRig rig;
    rig.method->body = [](CScriptedMethod& method) { RunShortDownload(method, 0); };
    Dlg dialog;
    dialog.SetManager(&rig.manager);
    dialog.OnInitDialog();
    // No messages are handled while this waits. They pile up in the queue, and Drain then hands
    // them over in one go.
    ASSERT_TRUE(WaitUntil([&rig] { return rig.State() == CFirmwareDownloadMethodFactory::kStateFailed; }));
    Drain(dialog);
    // The outcome stays for its pause; Enter ends that sooner, with the outcome's result.
    EXPECT_FALSE(dialog.HasEnded());
    dialog.OnButton(CDialogViewModel::kResultOk);
    EXPECT_TRUE(dialog.HasEnded());
    EXPECT_EQ(dialog.GetResult(), CDialogViewModel::kResultCancel);
    EXPECT_EQ(dialog.GetErrorCode(), 0x1000000Au);
    const SUiControlState history = ControlOf(dialog.GetControls(), Dlg::kHistoryList);
    // Two ended steps and then the outcome as a row of its own. The started steps appear only in
    // the process text.
    EXPECT_EQ(history.items, (std::vector<CStdStr>{"Device program stopped", "Downloading Device program failed",
                                                   "Firmware download failed"}));
    EXPECT_EQ(history.itemData, (std::vector<uint64_t>{Dlg::kSuccessImage, Dlg::kFailureImage, Dlg::kFailureImage}));
    EXPECT_EQ(TextOf(dialog, Dlg::kPercentText), "100%");
    // SetPackagePath was not called, so the file text falls back to the wording for an empty path.
    EXPECT_EQ(TextOf(dialog, Dlg::kFileText), "No file selected");
    dialog.OnDestroy();
}

TEST(FirmwareDownloadDlgConcurrency, ABodyThatEndsWithoutTellingItsEndEndsTheDialogWithTheDownloadState)
{
    // None of these bodies calls NotifyDownloadFinished, so no finish message comes. The dialog
    // has to notice that the thread is gone and read the outcome from the download state: only a
    // result of 1 gives Ok.
    const struct
    {
        const char* name;
        std::function<void(CScriptedMethod&)> body;
        int result;
    } cases[] = {
        {"returns early after its result",
         [](CScriptedMethod& method) {
             method.NotifyDownloadStarted();
             method.SetDownloadResult(1);
         },
         CDialogViewModel::kResultOk},
        {"returns early without a result", [](CScriptedMethod& method) { method.NotifyDownloadStarted(); },
         CDialogViewModel::kResultCancel},
        {"throws",
         [](CScriptedMethod& method) {
             method.NotifyDownloadStarted();
             method.AddStepStarted("Downloading Device program");
             // Thrown on the worker's thread. An exception that left the thread's function would
             // terminate the process, so it has to be caught around the body and count as a failed
             // download.
             throw std::runtime_error("lost the device");
         },
         CDialogViewModel::kResultCancel},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        SManagerRig rig;
        rig.method->body = test.body;
        Dlg dialog;
        dialog.SetManager(&rig.manager);
        dialog.SetHeadless(true);
        dialog.OnInitDialog();
        // The dialog's own loop, bounded: the worker's messages and the dialog's timers.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        SDvxMessage message;
        // Take waits only briefly on each turn, so the deadline is checked even when nothing is
        // posted, and a dialog that never ends fails the test instead of blocking it.
        while (!dialog.HasEnded() && std::chrono::steady_clock::now() < deadline)
        {
            if (dialog.GetMessageQueue().Take(&message, 20))
            {
                dialog.OnMessage(message);
            }
        }
        ASSERT_TRUE(dialog.HasEnded());
        EXPECT_EQ(dialog.GetResult(), test.result);
        EXPECT_EQ(TextOf(dialog, Dlg::kProcessText), test.result == CDialogViewModel::kResultOk
                                                          ? "Firmware download successful"
                                                          : "Firmware download failed");
        dialog.OnDestroy();
    }
}

TEST(FirmwareDownloadDlgConcurrency, AFailedStartClosesTheDialogAfterFiveSecondsWithCancel)
{
    CManualClockScope clock;
    // Four dialogs run in this test, three through RunDownload and one through RunModal, and the
    // script has a pair of lines for each.
    CScriptedUiHost host("dialog 1461\nwait\ndialog 1461\nwait\ndialog 1461\nwait\ndialog 1461\nwait\n");
    // With fileOk 0 the check of the file fails, so the download ends before the method's body is
    // ever run.
    SManagerRig rig({.fileOk = 0});
    const uint64_t before = clock.Now();
    uint32_t code = 0;
    EXPECT_EQ(Dlg::RunDownload(rig.manager, "Brel.zpk", 0, 1, &code), 0);
    EXPECT_EQ(code, 0x1000002Bu);
    EXPECT_GE(clock.Now() - before, Dlg::kFailurePauseMilliseconds);
    // Shows that the failure came from the start and not from a body that failed.
    EXPECT_EQ(rig.method->m_bodies, 0);
    EXPECT_EQ(host.GetRecord().back(), "{\"end\":1461,\"result\":2}");

    // A failed check after an earlier download that succeeded is still a failure.
    rig.method->Script().fileOk = 1;
    rig.method->body = [](CScriptedMethod& method) { RunShortDownload(method, 1); };
    EXPECT_EQ(Dlg::RunDownload(rig.manager, "Brel.zpk", 0, 1, &code), 1);
    EXPECT_EQ(code, 0u);
    rig.method->Script().fileOk = 0;
    // The method's last completed run succeeded, so a result read from that old state would
    // wrongly be 1 here.
    EXPECT_EQ(Dlg::RunDownload(rig.manager, "Brel.zpk", 0, 1, &code), 0);
    EXPECT_EQ(code, 0x1000002Bu);

    // Without a manager the same.
    Dlg alone;
    // Read anew, because the runs above have already moved the clock.
    const uint64_t start = clock.Now();
    EXPECT_EQ(host.RunModal(alone), CDialogViewModel::kResultCancel);
    EXPECT_GE(clock.Now() - start, Dlg::kFailurePauseMilliseconds);
}

TEST(FirmwareDownloadDlgTest, TheShortFormHasNoHistoryAndIsShorterByItsArea)
{
    CManualClockScope clock;
    Dlg dialog;
    dialog.HideHistory();
    dialog.OnInitDialog();
    // The change is relative to the template's height, so a shorter dialog gives a negative
    // number.
    EXPECT_EQ(dialog.GetHeightChangePixels(), -Dlg::kHistoryAreaPixels);
    EXPECT_FALSE(IsShown(dialog, Dlg::kHistoryList));
    EXPECT_FALSE(IsShown(dialog, Dlg::kHistoryCaption));
    // Asked again the form stays as short; the full form is as tall as the template again.
    dialog.HideHistory();
    EXPECT_EQ(dialog.GetHeightChangePixels(), -Dlg::kHistoryAreaPixels);
    dialog.ShowHistory();
    EXPECT_EQ(dialog.GetHeightChangePixels(), 0);
    EXPECT_TRUE(IsShown(dialog, Dlg::kHistoryList));
    EXPECT_TRUE(IsShown(dialog, Dlg::kHistoryCaption));
    // With an area of 0 the height checks above would hold even for a dialog that never changed
    // its height.
    EXPECT_GT(Dlg::kHistoryAreaPixels, 20);
}

TEST(FirmwareDownloadDlgConcurrency, TheShortFormRunsOnTheScriptedHostWithoutHistory)
{
    CManualClockScope clock;
    CScriptedUiHost host("dialog 1461\nwait\n");
    SManagerRig rig;
    rig.method->body = [](CScriptedMethod& method) { RunShortDownload(method, 1); };
    // The 0 before the last argument asks for the short form. A null place for the error code is
    // accepted.
    EXPECT_EQ(Dlg::RunDownload(rig.manager, "Brel.zpk", 0, 0, nullptr), 1);
    // The fragment covers the control's whole entry, so the empty list and the hidden state are
    // checked on the same control in the same line.
    EXPECT_TRUE(RecordHolds(host.GetRecord(), "{\"id\":1468,\"text\":\"\",\"items\":[],\"selected\":-1,\"visible\":false}"));
}

TEST(FirmwareDownloadDlgConcurrency, EnterWhileTheDownloadRunsIsIgnored)
{
    CManualClockScope clock;
    CScriptedUiHost host("dialog 1461\npress 1\nwait\n");
    SManagerRig rig;
    CWatchedDialog dialog;
    // The body holds the download open until the press has been handled, so Enter surely arrives
    // while it runs and not after its end.
    rig.method->body = [&dialog](CScriptedMethod& method) {
        method.NotifyDownloadStarted();
        EXPECT_TRUE(WaitUntil([&dialog] { return dialog.presses.load() > 0; }));
        method.AddStepEnded("Device program downloaded", 1);
        method.SetDownloadResult(1);
        method.NotifyDownloadFinished(1);
    };
    dialog.SetManager(&rig.manager);
    // Enter's own value is Ok too, so this result alone would not show that the press was ignored.
    // The history below does: its rows exist only if the dialog stayed open until the finish
    // message.
    EXPECT_EQ(host.RunModal(dialog), CDialogViewModel::kResultOk);
    // The dialog stayed until the download's end.
    EXPECT_EQ(ControlOf(dialog.GetControls(), Dlg::kHistoryList).items,
              (std::vector<CStdStr>{"Device program downloaded", "Firmware download successful"}));
    EXPECT_EQ(host.GetRecord().back(), "{\"end\":1461,\"result\":1}");
    EXPECT_EQ(rig.State(), CFirmwareDownloadMethodFactory::kStateSucceeded);
}

TEST(FirmwareDownloadDlgConcurrency, EscDuringTheCriticalPhaseIsRefused)
{
    CManualClockScope clock;
    CScriptedUiHost host("dialog 1461\npress 2\nwait\n");
    SManagerRig rig;
    std::atomic<bool> critical{false};
    CWatchedDialog dialog;
    // Makes OnInitDialog wait for the phase. Otherwise the scripted Esc could come before it and
    // stop the download, which is the case of the next test.
    dialog.readyBeforeActions = &critical;
    rig.method->body = [&dialog, &critical](CScriptedMethod& method) {
        method.BeginCriticalPhase();
        // Set after BeginCriticalPhase, so the begin message is already queued when the dialog's
        // thread sees the flag and empties the queue.
        critical = true;
        // Keeps the phase open until Esc has been handled; ended sooner, the press could be
        // accepted.
        EXPECT_TRUE(WaitUntil([&dialog] { return dialog.presses.load() > 0; }));
        method.EndCriticalPhase();
        method.SetDownloadResult(1);
        method.NotifyDownloadFinished(1);
    };
    dialog.SetManager(&rig.manager);
    EXPECT_EQ(host.RunModal(dialog), CDialogViewModel::kResultOk);
    EXPECT_EQ(dialog.presses, 1);
    EXPECT_EQ(host.GetRecord().back(), "{\"end\":1461,\"result\":1}");
}

TEST(FirmwareDownloadDlgConcurrency, EscBeforeTheCriticalPhaseStopsTheDownloadAndTheWorkerEndsBeforeTheDialog)
{
    CManualClockScope clock;
    // No wait line is needed: outside the critical phase the press itself ends the dialog.
    CScriptedUiHost host("dialog 1461\npress 2\n");
    SManagerRig rig;
    // Atomic, as the worker adds to it. It is read only after RunDownload has returned, when the
    // worker has ended and the sum no longer changes.
    std::atomic<int> reportsAfterStop{0};
    rig.method->body = [&reportsAfterStop](CScriptedMethod& method) {
        method.NotifyDownloadStarted();
        WaitUntil([&method] { return method.IsStopRequested(); });
        // The dialog took its callback back before it stopped the worker.
        reportsAfterStop += method.AddStepStarted("Starting Device program");
        reportsAfterStop += method.AddStepEnded("Device program started", 1);
        method.SetDownloadResult(0);
    };
    uint32_t code = 0;
    EXPECT_EQ(Dlg::RunDownload(rig.manager, "Brel.zpk", 0, 1, &code), 0);
    EXPECT_EQ(code, 0x1000000Au);
    // Without a callback a started step answers 1 and an ended one 0.
    EXPECT_EQ(reportsAfterStop, 1);
    EXPECT_FALSE(rig.method->IsThreadAlive());
    EXPECT_EQ(rig.method->GetCallback(), nullptr);
    EXPECT_EQ(host.GetRecord().back(), "{\"end\":1461,\"result\":2}");
}

namespace
{
// The process log is set up once per process, so what the headless host logs is looked at in a
// fresh process that logs the level "Dialog" to the standard error.
bool LogDialogLines()
{
    // The filter has to be written before the process logs for the first time, so the child
    // process calls this ahead of the download.
    CDvxUserSettings filter(GetApplicationKeyText() + "\\Log\\Filter", true);
    return filter.WriteString("Level", "Dialog") && filter.WriteString("Type", "*");
}
}

TEST(FirmwareDownloadDlgConcurrency, HeadlessTheDialogRunsToItsEndAndLogsItsMethodEachStepAndEveryTenth)
{
    // The test relies on the headless host being the current one. A host left in place by another
    // test would show up here and not as a puzzling difference in the log.
    ASSERT_EQ(&GetUiHost(), &GetHeadlessUiHost());
    // Keeps the filter settings written below out of the user's real settings.
    const CTemporarySettingsRoot root;
    // In this style the child process starts the test binary again and runs this test from its
    // beginning, so it gets a process log that is not set up yet and a settings root of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A regular expression: the literal bars are escaped, and the fields that change from run to
    // run are matched by their kind of characters.
    const std::string prefix = "Dvx\\|[0-9:,]+\\|[0-9.]+\\|Info\\|P:[0-9]+\\|T:[0-9]+\\|Dialog\\|Firmware Download: ";
    // The lines are joined without gaps, so another line between them would break the match, while
    // output before the first or after the last is allowed.
    std::string expected = prefix + "Starting Firmware Download\n" + prefix + "0%\n" + prefix + "Scripted\n" +
                           prefix + "Stopping Device program\n" +
                           prefix + "done: Device program stopped\n" + prefix + "Downloading Device program\n";
    // The body reports eleven values, but 0% is already among the opening lines. Ten lines remain,
    // 10% to 100%.
    for (int percent = 10; percent <= 100; percent += 10)
    {
        expected += prefix + std::to_string(percent) + "%\n";
    }
    // The outcome is expected twice, first as the process text and then, marked "done:", like an
    // ended step.
    expected += prefix + "done: Device program downloaded\n" + prefix + "Firmware download successful\n" + prefix +
                "done: Firmware download successful\n";
    // Results inside the child reach the test only through its exit code, so the settings, the
    // success and the error code are folded into 0 or 1.
    EXPECT_EXIT(
        {
            const bool configured = LogDialogLines();
            SManagerRig rig;
            rig.method->body = [](CScriptedMethod& method) { RunShortDownload(method, 1); };
            uint32_t code = 1;
            const int success = Dlg::RunDownload(rig.manager, "Brel.zpk", 0, 1, &code);
            std::exit(configured && success == 1 && code == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), expected);
}
