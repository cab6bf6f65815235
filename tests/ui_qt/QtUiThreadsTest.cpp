// Qt's one UI thread: a dialog asked for on the host's GUI thread runs in a nested loop there, one
// asked for on a worker runs on the GUI thread while the worker waits, a dialog asked for from
// inside another's nested loop is refused, and a hidden dialog runs its loop without a window.
#include "tests/ui_qt/QtUiTestSupport.h"

#include "api/ui/MessageBoxRequest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <atomic>

TEST(QtUiThreads, ADialogRunsOnTheGuiThreadForTheGuiThreadAndForAWorker)
{
    SKIP_WITHOUT_QT_HOST();
    IUiHost& host = *GetQtUiHost();
    const std::thread::id guiThread = std::this_thread::get_id();
    // The host's own window, active: it owns the dialog.
    QWidget hostWindow;
    hostWindow.setWindowTitle("Host");
    hostWindow.resize(300, 200);
    hostWindow.show();
    hostWindow.activateWindow();
    EXPECT_TRUE(ProcessEventsUntil([&] { return hostWindow.isActiveWindow(); }));
    {
        CRecordingDialog dialog;
        EXPECT_EQ(RunShown(host, dialog,
                           [&](QDialog& window) {
                               EXPECT_EQ(window.windowHandle()->transientParent(), hostWindow.windowHandle());
                               QTest::mouseClick(window.findChild<QPushButton*>("1"), Qt::LeftButton);
                           }),
                  1);
        EXPECT_TRUE(dialog.CameOnlyOn(guiThread));
    }
    CRecordingDialog dialog;
    std::atomic<int> result{-1};
    std::thread worker([&] { result = host.RunModal(dialog); });
    QDialog* window = nullptr;
    EXPECT_TRUE(ProcessEventsUntil([&] { return (window = FindDialogWindow("Open Device")) != nullptr; }));
    // The worker waits for the dialog's end.
    EXPECT_EQ(result, -1);
    if (window != nullptr)
    {
        QTest::mouseClick(window->findChild<QPushButton*>("1"), Qt::LeftButton);
    }
    EXPECT_TRUE(ProcessEventsUntil([&] { return result != -1; }));
    worker.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dialog.GetCalls(), (std::vector<std::string>{"init", "button 1", "destroy"}));
    EXPECT_TRUE(dialog.CameOnlyOn(guiThread));
}

TEST(QtUiThreads, ADialogAskedForFromInsideTheNestedLoopOfAnotherIsRefused)
{
    SKIP_WITHOUT_QT_HOST();
    IUiHost& host = *GetQtUiHost();
    CRecordingDialog outer;
    CRecordingDialog inner;
    int innerResult = -1;
    const int result = RunShown(host, outer, [&](QDialog& window) {
        innerResult = host.RunModal(inner);
        QTest::mouseClick(window.findChild<QPushButton*>("2"), Qt::LeftButton);
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(innerResult, 0);
    EXPECT_TRUE(inner.GetCalls().empty());
    // Once the outer dialog has ended, a dialog runs again.
    EXPECT_EQ(RunShown(host, inner,
                       [](QDialog& window) { QTest::mouseClick(window.findChild<QPushButton*>("2"), Qt::LeftButton); }),
              2);
}

TEST(QtUiThreads, AHiddenDialogRunsItsLoopWithoutAWindow)
{
    SKIP_WITHOUT_QT_HOST();
    CRecordingDialog dialog;
    std::thread worker;
    std::vector<bool> windowListed;
    dialog.onInit = [&worker](CRecordingDialog& self) {
        self.SetWindowHidden(true);
        worker = std::thread([&self] {
            for (uint64_t i = 0; i < 3; ++i)
            {
                self.GetMessageQueue().Post({1025, i, 0});
            }
            self.GetMessageQueue().Post({1026, 1, 0});
        });
    };
    dialog.onMessage = [&windowListed](CRecordingDialog& self, const SDvxMessage& message) {
        // What the X server knows of the windows while the dialog runs.
        QProcess windows;
        windows.start(QStringLiteral("xwininfo"), {"-root", "-tree"});
        windowListed.push_back(!windows.waitForFinished(10000) || windows.readAllStandardOutput().contains("Open Device"));
        if (message.message == 1026)
        {
            self.EndDialog(1);
        }
    };
    EXPECT_EQ(GetQtUiHost()->RunModal(dialog), 1);
    worker.join();
    EXPECT_EQ(dialog.GetCalls(), (std::vector<std::string>{"init", "message 1025 0", "message 1025 1", "message 1025 2",
                                                           "message 1026 1", "destroy"}));
    EXPECT_EQ(windowListed, std::vector<bool>(4, false));
    EXPECT_TRUE(dialog.CameOnlyOn(std::this_thread::get_id()));
}

TEST(QtUiThreads, AMessagePostedWhileAHandlerShowsAMessageBoxWaitsForTheHandlersEnd)
{
    SKIP_WITHOUT_QT_HOST();
    IUiHost& host = *GetQtUiHost();
    CRecordingDialog dialog;
    std::vector<std::string> callsWhileTheBoxShows;
    dialog.onInit = [](CRecordingDialog& self) { self.GetMessageQueue().Post({1, 0, 0}); };
    dialog.onMessage = [&](CRecordingDialog& self, const SDvxMessage& message) {
        if (message.message == 2)
        {
            self.EndDialog(1);
            return;
        }
        SMessageBoxRequest request;
        request.title = "Found";
        request.text = "Correct communication setting found.";
        RunWhileShown([] { return QApplication::activeModalWidget(); },
                      [&](QWidget& box) {
                          std::thread worker([&self] { self.GetMessageQueue().Post({2, 0, 0}); });
                          worker.join();
                          // The queue's wake is handled here, in the box's loop.
                          QCoreApplication::sendPostedEvents();
                          callsWhileTheBoxShows = self.GetCalls();
                          QTest::keyClick(&box, Qt::Key_Return);
                      },
                      [&] { return host.ShowMessage(request); });
    };
    EXPECT_EQ(host.RunModal(dialog), 1);
    EXPECT_EQ(callsWhileTheBoxShows, (std::vector<std::string>{"init", "message 1 0"}));
    EXPECT_EQ(dialog.GetCalls(), (std::vector<std::string>{"init", "message 1 0", "message 2 0", "destroy"}));
}
