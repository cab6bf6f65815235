// The firmware download dialog on the Qt host: its window in the middle of a download (compared
// with the reviewed picture), the close box, Esc and Enter refused or ignored while the critical
// phase lasts, the outcome shown during the pause before the window closes, and the short form
// without the history, which Esc closes outside that phase.
#include "tests/ui_qt/QtUiTestSupport.h"

#include "api/FirmwareDownloadDlg.h"
#include "firmware/download/DeviceFirmwareDownloadManager.h"
#include "firmware/download/DeviceFirmwareDownloadMethodFactory.h"
#include "firmware/download/FirmwareDownloader.h"
#include "tests/firmware/download/DownloadDoubles.h"
#include "tests/support/SleepSkippingClock.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTreeWidget>

#include <atomic>
#include <memory>

namespace
{
using Dlg = CFirmwareDownloadDlg;

// A device manager with the scripted method 1 selected, detection off, over USB.
struct SQtManagerRig
{
    SQtManagerRig()
    {
        manager.SetCommunication(std::make_unique<CScriptedCommunication>());
        auto factory = std::make_unique<CDeviceFirmwareDownloadMethodFactory>();
        factory->ClearMethods();
        auto scripted = std::make_unique<CScriptedMethod>(1);
        method = scripted.get();
        factory->AddMethod(std::move(scripted));
        manager.SetMethodFactory(std::move(factory));
        manager.GetMethodFactory()->SelectMethod(1);
        manager.GetDownloader()->SetAutoDetect(0);
    }

    CDeviceFirmwareDownloadManager manager;
    CScriptedMethod* method = nullptr;
};

QString LabelText(QDialog& window, int id)
{
    auto* label = window.findChild<QLabel*>(QString::number(id));
    return label != nullptr ? label->text() : QString();
}

bool IsVisible(QDialog& window, int id)
{
    auto* widget = window.findChild<QWidget*>(QString::number(id));
    return widget != nullptr && widget->isVisible();
}

bool WaitFor(const std::atomic<bool>& flag)
{
    return WaitUntil([&flag] { return flag.load(); });
}
}

TEST(QtFirmwareDownloadDialog, LooksAsReviewedMidRunAndRefusesToCloseInTheCriticalPhase)
{
    SKIP_WITHOUT_QT_HOST();
    CSleepSkippingClock clock;
    SQtManagerRig rig;
    std::atomic<bool> toCritical{false};
    std::atomic<bool> toEnd{false};
    rig.method->body = [&](CScriptedMethod& method) {
        method.NotifyDownloadStarted();
        method.AddToTotal(4);
        method.AddStepStarted("Stopping Device program");
        method.AddStepEnded("Device program stopped", 1);
        method.AddStepStarted("Clearing Device program");
        method.AddStepEnded("Device program cleared", 1);
        method.AddStepStarted("Downloading Device program");
        method.ReportProgress(2);
        EXPECT_TRUE(WaitFor(toCritical));
        method.BeginCriticalPhase();
        EXPECT_TRUE(WaitFor(toEnd));
        method.EndCriticalPhase();
        method.AddStepEnded("Device program downloaded", 1);
        method.SetDownloadResult(1);
        method.NotifyDownloadFinished(1);
    };
    Dlg dialog;
    dialog.SetManager(&rig.manager);
    dialog.SetPackagePath("/srv/firmware/Brel_0121.zpk");
    const int result = RunShown(*GetQtUiHost(), dialog, [&](QDialog& window) {
        auto* history = window.findChild<QTreeWidget*>(QString::number(Dlg::kHistoryList));
        ASSERT_NE(history, nullptr);
        EXPECT_TRUE(ProcessEventsUntil([&] {
            return LabelText(window, Dlg::kPercentText) == "50%" && history->topLevelItemCount() == 2 &&
                   LabelText(window, Dlg::kProcessText) == "Downloading Device program";
        }));
        EXPECT_EQ(LabelText(window, Dlg::kFileText), "Brel_0121.zpk");
        EXPECT_EQ(LabelText(window, Dlg::kMethodText), "Scripted");
        EXPECT_EQ(history->topLevelItem(1)->text(0), "Device program cleared");
        EXPECT_FALSE(IsVisible(window, Dlg::kWarningText));
        ExpectLooksAsReviewed(window, "firmware-download-1461");

        toCritical = true;
        EXPECT_TRUE(ProcessEventsUntil([&] { return IsVisible(window, Dlg::kWarningText); }));
        window.close();
        QTest::keyClick(&window, Qt::Key_Escape);
        QTest::keyClick(&window, Qt::Key_Return);
        QTest::qWait(50);
        EXPECT_FALSE(dialog.HasEnded());
        EXPECT_TRUE(window.isVisible());
        toEnd = true;
        // The outcome shows during the pause; Esc then closes the window with it.
        EXPECT_TRUE(ProcessEventsUntil([&] {
            return LabelText(window, Dlg::kProcessText) == "Firmware download successful" &&
                   LabelText(window, Dlg::kPercentText) == "100%" && history->topLevelItemCount() == 4;
        }));
        EXPECT_FALSE(IsVisible(window, Dlg::kWarningText));
        QTest::keyClick(&window, Qt::Key_Escape);
    });
    EXPECT_EQ(result, CDialogViewModel::kResultOk);
}

TEST(QtFirmwareDownloadDialog, TheShortFormHidesTheHistoryAndEscClosesItOutsideTheCriticalPhase)
{
    SKIP_WITHOUT_QT_HOST();
    CSleepSkippingClock clock;
    SQtManagerRig rig;
    rig.method->body = [](CScriptedMethod& method) {
        WaitUntil([&method] { return method.IsStopRequested(); });
        method.SetDownloadResult(0);
    };
    Dlg dialog;
    dialog.SetManager(&rig.manager);
    dialog.HideHistory();
    const int result = RunShown(*GetQtUiHost(), dialog, [&](QDialog& window) {
        EXPECT_FALSE(IsVisible(window, Dlg::kHistoryList));
        EXPECT_FALSE(IsVisible(window, Dlg::kHistoryCaption));
        EXPECT_EQ(LabelText(window, Dlg::kFileText), "No file selected");
        QTest::keyClick(&window, Qt::Key_Escape);
    });
    EXPECT_EQ(result, CDialogViewModel::kResultCancel);
    EXPECT_FALSE(rig.method->IsThreadAlive());
}
