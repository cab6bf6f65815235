// The communication search on the Qt host, on a fake KMX manager: its window while it tries a
// candidate (compared with the reviewed picture), no window at all in display modes 2 and 3, and
// Exit in the middle of the search, whose wait handles the worker's last message.
#include "tests/ui_qt/QtUiTestSupport.h"

#include "api/SearchCommunicationDlg.h"
#include "api/SearchCommunicationThread.h"
#include "core/command/Command_KMX_Device.h"
#include "core/command/KmxCommandIds.h"
#include "tests/api/search/FakeSearchManager.h"
#include "tests/support/SleepSkippingClock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>

namespace
{
const SFakeCombination kPortA{"DRIVE 3", "KORA4", "ZELTO SERIAL V2", "RS232", "/dev/ttyA", {115200, 1000000, 57600}};
const SFakeCombination kPortB{"DRIVE 3", "KORA4", "ZELTO SERIAL V2", "RS232", "/dev/ttyB", {115200, 1000000, 57600}};

CCommand_KMX_Device TestCommand()
{
    return CCommand_KMX_Device(KmxCommandId::Device::kGetDeviceType);
}

// Waits on the worker's thread, bounded, until the condition holds.
bool WaitOnWorkerUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Whether the X server knows a window named "Search Communication" (shown or not).
bool IsSearchWindowListed()
{
    FILE* windows = ::popen("xwininfo -root -tree", "r");
    if (windows == nullptr)
    {
        return true;
    }
    std::string listing;
    char buffer[4096];
    for (size_t count; (count = std::fread(buffer, 1, sizeof(buffer), windows)) > 0;)
    {
        listing.append(buffer, count);
    }
    const bool exited = ::pclose(windows) == 0;
    return !exited || listing.find("\"Search Communication\"") != std::string::npos;
}

// The search over ports A and B, starting from B at 57600 with 250 ms; device and protocol stack
// given, so that interface and port are the open levels.
class CSearch
{
public:
    explicit CSearch(int displayMode) : m_manager({kPortA, kPortB})
    {
        const uint32_t start = m_manager.OpenStart(1, 57600, 250);
        m_dialog.Setup(&m_manager, start, TestCommand(), "", displayMode);
        m_dialog.SetSearchSetting("DRIVE 3", "KORA4", "ZELTO SERIAL V2", "", "");
    }

    CSleepSkippingClock m_clock;
    CFakeSearchManager m_manager;
    CSearchCommunicationDlg m_dialog;
};

QString RowValue(QDialog& window, int row)
{
    return window.findChild<QLabel*>(QString::number(CSearchViewModel::ValueControlOfRow(row)))->text();
}
}

TEST(QtSearchDialog, LooksAsReviewedWhileItTriesTheFirstCandidate)
{
    SKIP_WITHOUT_QT_HOST();
    CSearch search(0);
    std::atomic<bool> testing{false};
    std::atomic<bool> release{false};
    search.m_manager.SetAnswer([&](CCommandRoot&, const SFakeHandle&, int) {
        testing = true;
        return WaitOnWorkerUntil([&] { return release.load(); });
    });
    const int result = RunShown(*GetQtUiHost(), search.m_dialog, [&](QDialog& window) {
        EXPECT_TRUE(ProcessEventsUntil([&] { return testing && RowValue(window, 1) == "/dev/ttyB"; }));
        EXPECT_EQ(RowValue(window, 2), "57600 bps");
        // Two of the seven rows hidden and shown; the window 45 pixels shorter.
        ExpectLooksAsReviewed(window, "search-communication-7683");
        release = true;
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(search.m_dialog.GetFound(), 1);
}

TEST(QtSearchDialog, ModesTwoAndThreeShowNoWindowAndOnlyTwoTellsTheResult)
{
    SKIP_WITHOUT_QT_HOST();
    for (const int mode : {2, 3})
    {
        SCOPED_TRACE(mode);
        CSearch search(mode);
        std::atomic<int> listed{-1};
        search.m_manager.SetAnswer([&](CCommandRoot&, const SFakeHandle&, int) {
            listed = IsSearchWindowListed() ? 1 : 0;
            return true;
        });
        const auto run = [&] { return GetQtUiHost()->RunModal(search.m_dialog); };
        int result = 0;
        if (mode == 2)
        {
            result = RunWhileShown([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                                   [](QWidget& box) {
                                       EXPECT_TRUE(static_cast<QMessageBox&>(box).text().startsWith(
                                           "Correct communication setting found."));
                                       EXPECT_FALSE(IsSearchWindowListed());
                                       QTest::keyClick(&box, Qt::Key_Return);
                                   },
                                   run);
        }
        else
        {
            result = run();
        }
        EXPECT_EQ(result, 1);
        EXPECT_EQ(listed, 0);
        EXPECT_EQ(search.m_dialog.GetFound(), 1);
    }
}

TEST(QtSearchDialog, ExitStopsTheSearchAndItsWaitHandlesTheLastMessage)
{
    SKIP_WITHOUT_QT_HOST();
    CSearch search(0);
    std::atomic<bool> testing{false};
    // The test of the first candidate lasts until Exit has asked the worker to stop.
    search.m_manager.SetAnswer([&](CCommandRoot&, const SFakeHandle&, int) {
        testing = true;
        WaitOnWorkerUntil([&] {
            return search.m_dialog.GetWorker().GetState() == CDvxThreadBase::kStateStopRequested;
        });
        return false;
    });
    const int result = RunShown(*GetQtUiHost(), search.m_dialog, [&](QDialog& window) {
        EXPECT_TRUE(ProcessEventsUntil([&] { return testing.load(); }));
        auto* exitButton = window.findChild<QPushButton*>("1");
        EXPECT_EQ(exitButton->text(), "&Exit");
        QTest::mouseClick(exitButton, Qt::LeftButton);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(search.m_manager.GetTrace("run").size(), 1u);
    EXPECT_EQ(search.m_dialog.GetFound(), 0);
    const SFakeHandle* reopened = search.m_manager.FindHandle(search.m_dialog.GetResultHandle());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->names.portName, "/dev/ttyB");
    EXPECT_EQ(reopened->baudrate, 57600u);
}
