// The parameter progress dialog on the Qt host: its window in the middle of an upload (compared
// with the reviewed picture), and Stop, which ends the job and closes the window with Cancel.
#include "tests/ui_qt/QtUiTestSupport.h"

#include "api/ParameterExportImportProgressDlg.h"
#include "tests/exportimport/engine/TestJobs.h"
#include "tests/support/SleepSkippingClock.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <thread>

using namespace enginetest;

namespace
{
QString LabelText(QDialog& window, int id)
{
    auto* label = window.findChild<QLabel*>(QString::number(id));
    return label != nullptr ? label->text() : QString();
}
}

TEST(QtProgressDialog, LooksAsReviewedHalfWayThroughAnUploadAndStopCancelsIt)
{
    SKIP_WITHOUT_QT_HOST();
    CSleepSkippingClock clock;
    CTestFamilyManager manager;
    manager.Family().exportBody = [](CTestExport& job) {
        job.SetProcessText("Reading Parameters from Device");
        job.Progress(1, 2);
        // In real time: the clock in place skips its sleeps.
        while (job.IsRunFlagSet())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        job.SetFinished(0, 1);
    };
    CParameterExportImportProgressDlg dialog;
    dialog.SetManager(&manager);
    dialog.SetFileName("/data/axis.dcf");
    const int result = RunShown(*GetQtUiHost(), dialog, [&](QDialog& window) {
        EXPECT_TRUE(ProcessEventsUntil([&] {
            return LabelText(window, CParameterExportImportProgressDlg::kPercentageText) == "50%" &&
                   LabelText(window, CParameterExportImportProgressDlg::kProcessText) ==
                       "Reading Parameters from Device";
        }));
        EXPECT_EQ(LabelText(window, CParameterExportImportProgressDlg::kHeaderText), "Exporting Parameter to DCF File");
        ExpectLooksAsReviewed(window, "parameter-progress-9220");
        auto* stop = window.findChild<QPushButton*>(QString::number(CParameterExportImportProgressDlg::kStopButton));
        ASSERT_NE(stop, nullptr);
        QTest::mouseClick(stop, Qt::LeftButton);
    });
    EXPECT_EQ(result, CDialogViewModel::kResultCancel);
    int state = 0;
    manager.GetFactory()->GetProcessState(&state);
    EXPECT_EQ(state, CParameterProcessBase::kStateStopped);
}
