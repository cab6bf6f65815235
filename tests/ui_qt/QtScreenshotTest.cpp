// The library's dialogs as the plug-in shows them, each with the choices its launcher gives it,
// compared with the reviewed pictures in tests/data/ui/.
#include "tests/ui_qt/QtUiTestSupport.h"

#include "api/OpenDeviceDlg.h"
#include "api/OpenDriveDlg.h"
#include "api/OpenPlcDlg.h"
#include "api/OpenSubDeviceDlg.h"
#include "api/SelectFirmwareInfoDlg.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>

namespace
{
// The two entries differ in their port alone, so the port is the one name with two values to
// choose from. Each entry offers the same five baud rates, all at a time-out of 500, with 115200
// as its default.
std::unique_ptr<CDialogViewModel> MakeOpenDeviceDialog()
{
    std::vector<CDeviceSettings> selection;
    for (const char* port : {"/dev/pts/3", "/dev/pts/4"})
    {
        CDeviceSettings entry;
        entry.SetNames("DRIVE 3", "KORA4", "ZELTO SERIAL V2", "RS232", port);
        entry.GetDefaultSettings() = CProtocolStackSettings(115200, 500);
        for (const uint32_t rate : {9600u, 19200u, 38400u, 57600u, 115200u})
        {
            entry.AddBaudrate(CProtocolStackSettings(rate, 500));
        }
        selection.push_back(entry);
    }
    auto dialog = std::make_unique<COpenDeviceDlg>();
    dialog->SetSelection(selection, {"DRIVE 3"}, "", "", "", "", 0, 250);
    return dialog;
}

std::unique_ptr<CDialogViewModel> MakeOpenDriveDialog()
{
    auto dialog = std::make_unique<COpenDriveDlg>();
    dialog->SetNameSelection({"KORA2", "KORA4"});
    return dialog;
}

std::unique_ptr<CDialogViewModel> MakeOpenPlcDialog()
{
    auto dialog = std::make_unique<COpenPlcDlg>();
    dialog->SetNameSelection({"KORA2 P"});
    return dialog;
}

std::unique_ptr<CDialogViewModel> MakeOpenSubDeviceDialog()
{
    auto dialog = std::make_unique<COpenSubDeviceDlg>();
    dialog->SetSelection({"CANopen"}, {"KORA4", "KORA2", "KORA"},
                         {"1000000", "800000", "500000", "250000", "125000", "50000", "20000"});
    return dialog;
}

// The two folders of a package, the first shown.
std::unique_ptr<CDialogViewModel> MakeSelectFirmwareDialog()
{
    // Static, so that the folder is made at the first call and outlives both this function and the
    // dialog it returns.
    static const PackageFixture::CPackageFolder folder;
    auto dialog = std::make_unique<CSelectFirmwareInfoDlg>();
    dialog->LoadPackage(folder.Build("two-folders"));
    return dialog;
}
}

TEST(QtScreenshot, EachDialogLooksAsReviewed)
{
    // Has to stay ahead of the loop, which dereferences GetQtUiHost() without a check for null.
    SKIP_WITHOUT_QT_HOST();
    struct SCase
    {
        const char* name;
        // A function and not a finished dialog, so that each model is made in its own turn, after
        // the time zone is set, and is gone before the next one is made.
        std::unique_ptr<CDialogViewModel> (*make)();
    };
    // The dates of the selection dialog show in the zone of the reviewed picture.
    const CScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    for (const SCase& test : {SCase{"open-device-7686", MakeOpenDeviceDialog}, SCase{"open-drive-7684", MakeOpenDriveDialog},
                              SCase{"open-plc-7685", MakeOpenPlcDialog},
                              SCase{"open-subdevice-7695", MakeOpenSubDeviceDialog},
                              SCase{"select-firmware-1047", MakeSelectFirmwareDialog}})
    {
        SCOPED_TRACE(test.name);
        const std::unique_ptr<CDialogViewModel> dialog = test.make();
        // Escape comes after the comparison because it ends the modal loop, and the cancelled
        // dialog gives 2. A failed ASSERT in ExpectLooksAsReviewed leaves that function alone, so
        // Escape is still sent and the loop goes on to the next dialog. The case's name picks the
        // picture file as well as labelling a failure.
        EXPECT_EQ(RunShown(*GetQtUiHost(), *dialog,
                           [&](QDialog& window) {
                               ExpectLooksAsReviewed(window, test.name);
                               QTest::keyClick(&window, Qt::Key_Escape);
                           }),
                  2);
    }
}
