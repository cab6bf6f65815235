// KMX2_ParameterUpload with its progress dialog on the Qt host against the simulated Brel: the
// window in the middle of the upload, while the device holds back one answer (compared with the
// reviewed picture), then Stop, after which the export gives FALSE and no file is at the target.
#include "tests/ui_qt/QtUiTestSupport.h"

#include "api/ParameterExportImportProgressDlg.h"
#include "api/Tarvex.h"
#include "tests/api/SimulatedBrel.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/support/ExportsSimulatorFixture.h"
#include "tests/support/PackageFixture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <filesystem>

namespace
{
using Dlg = CParameterExportImportProgressDlg;

QString LabelText(QDialog& window, int id)
{
    auto* label = window.findChild<QLabel*>(QString::number(id));
    return label != nullptr ? label->text() : QString();
}

// The request that the simulator answers late, within the reading of the dictionary, and how late.
constexpr const char* kLateAnswer = "--fault:late@20:4000";
// The percentage the dialog shows while that answer is held back.
constexpr const char* kHeldPercentage = "62%";
}

TEST(QtParameterUploadDialog, LooksAsReviewedMidUploadAndStopLeavesNoFile)
{
    SKIP_WITHOUT_QT_HOST();
    const CTemporarySettingsRoot root;
    const PackageFixture::CPackageFolder packages;
    std::string package = packages.Build("brel");
    std::string target = packages.PathOf("axis.dcf");
    CSimulatedBrel device;
    ASSERT_TRUE(device.Start("\\Device\\BrelSimulator", {kLateAnswer})) << device.Process().GetErrorOutput();
    HANDLE handle = OpenExportedDevice("BREL", "ZELTO SERIAL V2", "RS232", device.Port());
    ASSERT_NE(handle, nullptr);
    DWORD code = 0;
    // The held answer stays within the handle's time-out.
    DWORD baudrate = 0;
    DWORD timeout = 0;
    ASSERT_TRUE(KMX2_GetProtocolStackSettings(handle, &baudrate, &timeout, &code));
    ASSERT_TRUE(KMX2_SetProtocolStackSettings(handle, baudrate, 8000, &code)) << std::hex << code;
    const CQtUiHostInPlace inPlace;

    BOOL result = 1;
    code = 0xABCD;
    RunWhileShown([] { return FindDialogWindow("Upload Parameters"); },
                  [&](QWidget& widget) {
                      const QPointer<QDialog> shown(static_cast<QDialog*>(&widget));
                      // The held answer keeps the dialog where it is: the same texts for half a second.
                      QString last;
                      QElapsedTimer unchanged;
                      unchanged.start();
                      EXPECT_TRUE(ProcessEventsUntil([&] {
                          if (shown.isNull())
                          {
                              return true;
                          }
                          const QString now = LabelText(*shown, Dlg::kPercentageText) + " " +
                                              LabelText(*shown, Dlg::kProcessText);
                          if (now != last)
                          {
                              last = now;
                              unchanged.restart();
                          }
                          return unchanged.elapsed() >= 500;
                      }));
                      ASSERT_FALSE(shown.isNull()) << "the upload ended before the held answer";
                      QDialog& window = *shown;
                      EXPECT_EQ(LabelText(window, Dlg::kPercentageText), kHeldPercentage);
                      EXPECT_EQ(LabelText(window, Dlg::kProcessText), "Reading ObjectDictionary from Device");
                      EXPECT_EQ(LabelText(window, Dlg::kHeaderText), "Uploading Parameter to DCF File");
                      ExpectLooksAsReviewed(window, "parameter-upload-9220");
                      auto* stop = window.findChild<QPushButton*>(QString::number(Dlg::kStopButton));
                      ASSERT_NE(stop, nullptr);
                      QTest::mouseClick(stop, Qt::LeftButton);
                  },
                  [&] {
                      std::string author = "Line builder";
                      std::string description = "Axis 1";
                      result = KMX2_ParameterUpload(handle, package.data(), target.data(), author.data(),
                                                    description.data(), 1, 0, &code);
                      return 0;
                  });
    EXPECT_FALSE(result);
    EXPECT_EQ(code, 0x10000030u);
    EXPECT_FALSE(std::filesystem::exists(target));
    KMX2_CloseAllDevices(nullptr);
}
