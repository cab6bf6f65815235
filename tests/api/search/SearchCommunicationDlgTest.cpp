// The communication search's view-model and worker on a fake KMX manager: the order of the
// candidates, the rows and the window's height, the display modes, Exit in the middle of a
// search, and the handle that the search hands back.
#include "api/MessageDialog.h"
#include "api/SearchCommunicationDlg.h"
#include "api/SearchCommunicationThread.h"
#include "api/ui/DialogLoop.h"
#include "api/ui/ScriptedUiHost.h"
#include "core/command/Command_KMX_Device.h"
#include "core/command/KmxCommandIds.h"
#include "tests/api/search/FakeSearchManager.h"
#include "tests/support/ManualClockScope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const SFakeCombination kPortA{"DRIVE 3", "KORA4", "ZELTO SERIAL V2", "RS232", "/dev/ttyA", {115200, 1000000, 57600}};
const SFakeCombination kPortB{"DRIVE 3", "KORA4", "ZELTO SERIAL V2", "RS232", "/dev/ttyB", {115200, 1000000, 57600}};
const SFakeCombination kUsb{"DRIVE 3", "KORA4", "ZELTO SERIAL V2", "USB", "USB0", {1000000}};

CCommand_KMX_Device TestCommand()
{
    return CCommand_KMX_Device(KmxCommandId::Device::kGetDeviceType);
}

// The value texts of the rows that are shown, and how many rows are.
std::vector<std::string> ShownRows(const CDialogViewModel& dialog)
{
    std::vector<std::string> rows;
    const std::vector<SUiControlState> controls = dialog.GetControls();
    for (int row = 0; row < CSearchViewModel::kRowCount; ++row)
    {
        for (const SUiControlState& control : controls)
        {
            if (control.id == CSearchViewModel::LabelControlOfRow(row) && control.visible)
            {
                for (const SUiControlState& value : controls)
                {
                    if (value.id == CSearchViewModel::ValueControlOfRow(row))
                    {
                        rows.push_back(control.text + "=" + value.text);
                    }
                }
            }
        }
    }
    return rows;
}

class SearchCommunicationDlgTest : public ::testing::Test
{
protected:
    SearchCommunicationDlgTest() { m_previousService = SetMessageService(&m_messages); }
    ~SearchCommunicationDlgTest() override { SetMessageService(m_previousService); }

    CManualClockScope m_clock;
    CMessageDialogService m_messages;
    CMessageService* m_previousService = nullptr;
};

TEST_F(SearchCommunicationDlgTest, TheStartSettingComesFirstAndTheOtherRatesFromTheHighestDown)
{
    CFakeSearchManager manager({kPortA, kUsb, kPortB});
    const uint32_t start = manager.OpenStart(2, 57600, 250);
    CSearchCommunicationDlg dialog;
    dialog.Setup(&manager, start, TestCommand(), "", 0);
    dialog.SetSearchSetting("DRIVE 3", "KORA4", "", "", "");
    CScriptedUiHost host("dialog 7683\nwait\n");
    GetUiHost().RunModal(dialog);

    // Port B (the start's) first at each level, its 57600 first, then from the highest rate down;
    // every candidate keeps the start's time-out.
    const std::vector<std::string> opens = manager.GetTrace("open");
    EXPECT_EQ(manager.GetTrace("settings"),
              (std::vector<std::string>{"settings 57600 250", "settings 1000000 250", "settings 115200 250",
                                        "settings 57600 250", "settings 1000000 250", "settings 115200 250",
                                        "settings 1000000 250",
                                        // Nothing passed: the start setting is reopened.
                                        "settings 57600 250"}));
    // Rates of one port are applied on the open handle: the start's own port keeps the start
    // handle, the others are opened once each, and the restore opens the start's port again.
    EXPECT_EQ(opens, (std::vector<std::string>{"open KORA4 ZELTO SERIAL V2 RS232 /dev/ttyA",
                                               "open KORA4 ZELTO SERIAL V2 USB USB0",
                                               "open KORA4 ZELTO SERIAL V2 RS232 /dev/ttyB"}));
    EXPECT_EQ(dialog.GetFound(), 0);
    const SFakeHandle* result = manager.FindHandle(dialog.GetResultHandle());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->names.portName, "/dev/ttyB");
    EXPECT_EQ(result->baudrate, 57600u);
    EXPECT_EQ(manager.CountOpenHandles(), 1u);
    EXPECT_EQ(manager.FindHandle(start), nullptr) << "the start handle was closed";
}

TEST_F(SearchCommunicationDlgTest, WithoutAStartSettingTheDefaultTimeoutIsTaken)
{
    CFakeSearchManager manager({kPortA});
    CSearchCommunicationDlg dialog;
    dialog.Setup(&manager, 0, TestCommand(), "", 3);
    CScriptedUiHost host("dialog 7683\nwait\n");
    GetUiHost().RunModal(dialog);
    EXPECT_EQ(manager.GetTrace("settings"),
              (std::vector<std::string>{"settings 1000000 77", "settings 115200 77", "settings 57600 77"}));
    EXPECT_EQ(dialog.GetResultHandle(), 0u) << "nothing to reopen";
    EXPECT_EQ(manager.CountOpenHandles(), 0u);
}

// Which rows the open levels show, and how much shorter the window is.
TEST_F(SearchCommunicationDlgTest, OnlyTheOpenLevelsAreShownAndTheWindowShrinksByTheOthers)
{
    struct SCase
    {
        const char* device;
        const char* stack;
        const char* interfaceName;
        const char* port;
        std::vector<std::string> rows;
        int heightChange;
    };
    const SCase cases[] = {
        {"KORA4", "ZELTO SERIAL V2", "RS232", "",
         {"Port=/dev/ttyB", "Baudrate=57600 bps", "Timeout=250 ms"}, -60},
        {"KORA4", "ZELTO SERIAL V2", "RS232", "/dev/ttyB", {"Baudrate=57600 bps", "Timeout=250 ms"}, -75},
        {"", "ZELTO SERIAL V2", "RS232", "/dev/ttyB",
         {"Device=KORA4", "ProtocolStack=ZELTO SERIAL V2", "Interface=RS232", "Port=/dev/ttyB", "Baudrate=57600 bps",
          "Timeout=250 ms"},
         -15},
    };
    for (const SCase& item : cases)
    {
        SCOPED_TRACE(item.heightChange);
        CFakeSearchManager manager({kPortA, kPortB});
        const uint32_t start = manager.OpenStart(1, 57600, 250);
        CSearchCommunicationDlg dialog;
        dialog.Setup(&manager, start, TestCommand(), "Looking for the drive", 0);
        dialog.SetSearchSetting("DRIVE 3", item.device, item.stack, item.interfaceName, item.port);
        dialog.OnInitDialog();
        EXPECT_EQ(ShownRows(dialog), item.rows);
        EXPECT_EQ(dialog.GetHeightChangePixels(), item.heightChange);
        EXPECT_EQ(dialog.GetControlMovesPixels(),
                  (std::vector<std::pair<int, int>>{{CSearchViewModel::kExitButton, item.heightChange}}));
        dialog.OnDestroy();
    }
}

TEST_F(SearchCommunicationDlgTest, ACandidateMessageShowsThatCandidatesValues)
{
    CFakeSearchManager manager({kPortA, kPortB});
    const uint32_t start = manager.OpenStart(1, 57600, 250);
    CSearchCommunicationDlg dialog;
    dialog.Setup(&manager, start, TestCommand(), "", 0);
    dialog.SetSearchSetting("DRIVE 3", "KORA4", "ZELTO SERIAL V2", "RS232", "");
    dialog.OnInitDialog();
    dialog.OnMessage({CSearchCommunicationDlg::kCandidateMessage, 5, 0});
    // The sixth candidate: port A at 115200, after the start's 57600 and 1000000.
    EXPECT_EQ(ShownRows(dialog), (std::vector<std::string>{"Port=/dev/ttyA", "Baudrate=115200 bps", "Timeout=250 ms"}));
    EXPECT_EQ(dialog.GetControls()[2].position, 5) << "the progress bar";
    dialog.OnDestroy();
}

// Mode by mode: whether the window is shown and whether the result is told; the outcome is the
// same in every mode.
TEST_F(SearchCommunicationDlgTest, TheDisplayModesDecideWindowAndResultMessage)
{
    const struct
    {
        int mode;
        bool hidden;
        bool message;
    } cases[] = {{0, false, false}, {1, false, true}, {2, true, true}, {3, true, false}, {7, true, false}};
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.mode);
        CFakeSearchManager manager({kPortA, kPortB});
        manager.SetAnswer([](CCommandRoot&, const SFakeHandle& handle, int) {
            return handle.names.portName == "/dev/ttyA" && handle.baudrate == 1000000;
        });
        const uint32_t start = manager.OpenStart(1, 57600, 250);
        CSearchCommunicationDlg dialog;
        dialog.Setup(&manager, start, TestCommand(), "", item.mode);
        dialog.SetSearchSetting("DRIVE 3", "KORA4", "ZELTO SERIAL V2", "", "");
        CScriptedUiHost host("dialog 7683\nwait\nmessage 1\n");
        EXPECT_EQ(GetUiHost().RunModal(dialog), 1);
        EXPECT_EQ(dialog.IsWindowHidden(), item.hidden);
        EXPECT_EQ(host.GetRecord().front(),
                  std::string("{\"dialog\":7683,\"caption\":\"Search Communication\",\"hidden\":") +
                      (item.hidden ? "true" : "false") + "}");
        const std::vector<SMessageBoxRequest> messages = host.GetMessages();
        ASSERT_EQ(messages.size(), item.message ? 1u : 0u);
        if (item.message)
        {
            EXPECT_EQ(messages[0].icon, EMessageIcon::Information);
            EXPECT_EQ(messages[0].text, "Correct communication setting found.\n\n"
                                        "   Interface\tRS232\n   Port\t\t/dev/ttyA\n"
                                        "   Baudrate\t1000000 bps\n   Timeout\t250 ms\n");
        }
        EXPECT_EQ(dialog.GetFound(), 1);
        const SFakeHandle* result = manager.FindHandle(dialog.GetResultHandle());
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->names.portName, "/dev/ttyA");
        EXPECT_EQ(result->baudrate, 1000000u);
        EXPECT_EQ(manager.CountOpenHandles(), 1u);
    }
}

TEST_F(SearchCommunicationDlgTest, NothingFoundIsToldAndTheStartSettingIsOpenAgain)
{
    CFakeSearchManager manager({kPortA});
    const uint32_t start = manager.OpenStart(0, 115200, 100);
    CSearchCommunicationDlg dialog;
    dialog.Setup(&manager, start, TestCommand(), "", 1);
    CScriptedUiHost host("dialog 7683\nwait\nmessage 1\n");
    GetUiHost().RunModal(dialog);
    ASSERT_EQ(host.GetMessages().size(), 1u);
    EXPECT_EQ(host.GetMessages()[0].text, "No communication setting found.");
    EXPECT_EQ(dialog.GetFound(), 0);
    const SFakeHandle* result = manager.FindHandle(dialog.GetResultHandle());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->baudrate, 115200u);
    EXPECT_EQ(result->timeout, 100u);
    // The test command ran once per candidate, after the settle time each.
    EXPECT_EQ(manager.GetTrace("run").size(), 3u);
}

// Exit while the first candidate is being tested: the worker stops before the next one, reopens
// the start setting, and its last message ends the dialog (with found 0).
TEST_F(SearchCommunicationDlgTest, ExitStopsTheSearchBeforeTheNextCandidate)
{
    CFakeSearchManager manager({kPortA, kPortB});
    const uint32_t start = manager.OpenStart(1, 57600, 250);
    CSearchCommunicationDlg dialog;
    manager.SetAnswer([&dialog](CCommandRoot&, const SFakeHandle&, int) {
        // The test of the first candidate lasts until Exit has asked the worker to stop.
        while (dialog.GetWorker().GetState() != CDvxThreadBase::kStateStopRequested)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    });
    dialog.Setup(&manager, start, TestCommand(), "", 0);
    bool exitPressed = false;
    const int result = RunDialogLoop(dialog, [&] {
        if (!exitPressed && !manager.GetTrace("run").empty())
        {
            exitPressed = true;
            dialog.OnButton(CSearchViewModel::kExitButton);
        }
        return false;
    });
    EXPECT_TRUE(exitPressed);
    EXPECT_EQ(result, CDialogViewModel::kResultOk);
    EXPECT_EQ(manager.GetTrace("run").size(), 1u);
    EXPECT_EQ(dialog.GetFound(), 0);
    const SFakeHandle* reopened = manager.FindHandle(dialog.GetResultHandle());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->names.portName, "/dev/ttyB");
    EXPECT_EQ(reopened->baudrate, 57600u);
}

// Cancel ends the dialog at once; the worker still hands back the handle it ends on.
TEST_F(SearchCommunicationDlgTest, CancelEndsAtOnceAndTheHandleIsStillHandedBack)
{
    CFakeSearchManager manager({kPortA, kPortB});
    const uint32_t start = manager.OpenStart(1, 57600, 250);
    CSearchCommunicationDlg dialog;
    // The first candidate's test lasts until the dialog has ended.
    manager.SetAnswer([&dialog](CCommandRoot&, const SFakeHandle&, int) {
        while (!dialog.HasEnded())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    });
    dialog.Setup(&manager, start, TestCommand(), "", 1);
    CScriptedUiHost host("");
    // Esc, once the first candidate is being tested.
    const int result = RunDialogLoop(dialog, [&] {
        if (!dialog.HasEnded() && !manager.GetTrace("run").empty())
        {
            dialog.OnButton(2);
        }
        return false;
    });
    EXPECT_EQ(result, CDialogViewModel::kResultCancel);
    EXPECT_TRUE(host.GetMessages().empty()) << "no result message after a Cancel";
    EXPECT_EQ(manager.CountOpenHandles(), 1u);
    EXPECT_NE(manager.FindHandle(dialog.GetResultHandle()), nullptr);
}
}
