// KMX2_OpenDeviceDlg on the Qt host against the simulated Kora4: in process from the host's GUI
// thread and from a worker, a call from inside the dialog's own loop refused, and the C host's
// dialog, on the plug-in's own UI thread, driven by xdotool to an open handle.
#include "tests/ui_qt/QtUiTestSupport.h"

#include "api/Tarvex.h"
#include "tests/api/SimulatedKora4.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <atomic>
#include <fstream>

namespace
{
constexpr DWORD kInternalError = 0x10000001;

// Chooses the simulated Kora4 on its port at 115200 with a time-out of 250 ms, as a user does, and
// presses Open.
void ChooseKora4(QDialog& window, const std::string& port)
{
    for (const auto& [id, text] : {std::pair<int, std::string>{7681, "KORA4"}, {7682, "ZELTO SERIAL V2"},
                                   {7683, "RS232"}, {7685, port}, {7686, "115200"}})
    {
        auto* combo = window.findChild<QComboBox*>(QString::number(id));
        const int index = combo->findText(QString::fromStdString(text));
        ASSERT_GE(index, 0) << id << " has no " << text;
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    auto* timeout = window.findChild<QLineEdit*>("7702");
    timeout->selectAll();
    QTest::keyClicks(timeout, "250");
    QTest::mouseClick(window.findChild<QPushButton*>("1"), Qt::LeftButton);
}

void ExpectOpenAt250(HANDLE handle, DWORD code)
{
    ASSERT_NE(handle, nullptr) << std::hex << code;
    DWORD baudrate = 0;
    DWORD timeout = 0;
    EXPECT_TRUE(KMX2_GetProtocolStackSettings(handle, &baudrate, &timeout, &code)) << std::hex << code;
    EXPECT_EQ(baudrate, 115200u);
    EXPECT_EQ(timeout, 250u);
}

QDialog* FindOpenDevice()
{
    return FindDialogWindow("Open Device");
}

// One xdotool command; its output.
QString Xdotool(const QStringList& arguments)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    EXPECT_TRUE(xdotool.waitForFinished(20000)) << arguments.join(' ').toStdString();
    return QString::fromLocal8Bit(xdotool.readAllStandardOutput()).trimmed();
}

// The shown windows of that name ("--name") or class ("--class") other than the one given.
QStringList FindXWindows(const QString& by, const QString& name, const QString& other)
{
    QStringList windows = Xdotool({"search", "--onlyvisible", by, "^" + name + "$"}).split('\n', Qt::SkipEmptyParts);
    windows.removeAll(other);
    return windows;
}

// The id of a shown window of that name or class other than the one given, waiting a bounded time
// for it.
QString WaitForXWindow(const QString& name, const QString& other = QString(), const QString& by = "--name")
{
    for (int tries = 0; tries < 200; ++tries)
    {
        const QStringList windows = FindXWindows(by, name, other);
        if (!windows.isEmpty())
        {
            return windows.front();
        }
        QTest::qWait(100);
    }
    return QString();
}

// Whether no window of that class but the one given shows, waiting a bounded time for it.
bool WaitForNoOtherXWindow(const QString& windowClass, const QString& other)
{
    for (int tries = 0; tries < 200; ++tries)
    {
        if (FindXWindows("--class", windowClass, other).isEmpty())
        {
            return true;
        }
        QTest::qWait(100);
    }
    return false;
}
}

TEST(QtOpenDeviceDialog, OpensTheChosenDeviceForTheGuiThreadAndForAWorker)
{
    SKIP_WITHOUT_QT_HOST();
    const CTemporarySettingsRoot root;
    CSimulatedKora4 device;
    ASSERT_TRUE(device.Start("\\Device\\Kora4Simulator"));
    const CQtUiHostInPlace inPlace;

    DWORD code = 0xABCD;
    HANDLE handle = nullptr;
    RunWhileShown(FindOpenDevice, [&](QWidget& window) { ChooseKora4(static_cast<QDialog&>(window), device.Port()); },
                  [&] {
                      handle = KMX2_OpenDeviceDlg(&code);
                      return 0;
                  });
    ExpectOpenAt250(handle, code);
    EXPECT_TRUE(KMX2_CloseDevice(handle, &code));

    std::atomic<HANDLE> opened{nullptr};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        DWORD workerCode = 0xABCD;
        opened = KMX2_OpenDeviceDlg(&workerCode);
        code = workerCode;
        done = true;
    });
    QDialog* window = nullptr;
    EXPECT_TRUE(ProcessEventsUntil([&] { return (window = FindOpenDevice()) != nullptr; }));
    if (window != nullptr)
    {
        ChooseKora4(*window, device.Port());
    }
    EXPECT_TRUE(ProcessEventsUntil([&] { return done.load(); }));
    worker.join();
    ExpectOpenAt250(opened, code);
    KMX2_CloseAllDevices(nullptr);
}

TEST(QtOpenDeviceDialog, ACallFromInsideTheDialogsLoopIsRefused)
{
    SKIP_WITHOUT_QT_HOST();
    const CTemporarySettingsRoot root;
    const CQtUiHostInPlace inPlace;
    DWORD innerCode = 0;
    HANDLE inner = HANDLE(1);
    DWORD outerCode = 0xABCD;
    HANDLE outer = HANDLE(1);
    RunWhileShown(FindOpenDevice,
                  [&](QWidget& window) {
                      inner = KMX2_OpenDeviceDlg(&innerCode);
                      QTest::keyClick(&window, Qt::Key_Escape);
                  },
                  [&] {
                      outer = KMX2_OpenDeviceDlg(&outerCode);
                      return 0;
                  });
    EXPECT_EQ(inner, nullptr);
    EXPECT_EQ(innerCode, kInternalError);
    // The dialog below, cancelled, is as if nothing had happened.
    EXPECT_EQ(outer, nullptr);
    EXPECT_EQ(outerCode, 0u);
}

TEST(QtOpenDeviceDialog, XdotoolDrivesTheCHostsDialogToAnOpenHandle)
{
    SKIP_WITHOUT_QT_HOST();
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
    {
        GTEST_SKIP() << "no xdotool";
    }
    const CTemporarySettingsRoot root;
    CSimulatedKora4 device;
    ASSERT_TRUE(device.Start("\\Device\\Kora4Simulator"));
    // The C host has no Qt application: the plug-in makes one on a thread of its own.
    const std::string suppressions = root.GetDirectory() + "/qt.supp";
    std::ofstream(suppressions) << GetQtLeakSuppressions();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TARVEX_UI", "qt");
    environment.insert("LSAN_OPTIONS", QString::fromStdString("suppressions=" + suppressions));
    QProcess host;
    host.setProcessEnvironment(environment);
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(QStringLiteral(OPEN_DEVICE_DLG_HOST), {QString::fromStdString(device.Port())});
    ASSERT_TRUE(host.waitForStarted(10000));

    // From the Open button: Tab to each list, open it, type the item once its popup shows, take it
    // and wait for the popup to go; then the time-out. (Typed into the closed list, a blank would
    // open it.) The popup is the other window of the class of the plug-in's application.
    const QString first = WaitForXWindow("Open Device");
    ASSERT_FALSE(first.isEmpty()) << host.readAll().toStdString();
    Xdotool({"windowfocus", "--sync", first});
    Xdotool({"key", "Tab"});
    const QString popup = QStringLiteral("TarvexUiQt");
    for (const std::string& item : {std::string("KORA4"), std::string("ZELTO SERIAL V2"), std::string("RS232"),
                                    device.Port(), std::string("115200")})
    {
        Xdotool({"key", "Tab", "alt+Down"});
        ASSERT_FALSE(WaitForXWindow(popup, first, "--class").isEmpty())
            << "no list of " << item << ": " << host.readAll().toStdString();
        Xdotool({"type", "--delay", "30", QString::fromStdString(item)});
        Xdotool({"key", "Return"});
        ASSERT_TRUE(WaitForNoOtherXWindow(popup, first)) << "the list of " << item << " stays";
    }
    Xdotool({"key", "Tab", "ctrl+a", "type", "250"});
    Xdotool({"key", "Return"});

    // The host's second dialog, which it expects cancelled.
    const QString second = WaitForXWindow("Open Device", first);
    ASSERT_FALSE(second.isEmpty()) << host.readAll().toStdString();
    Xdotool({"windowfocus", "--sync", second});
    Xdotool({"key", "Escape"});
    ASSERT_TRUE(host.waitForFinished(30000));
    const std::string output = host.readAll().toStdString();
    EXPECT_EQ(host.exitCode(), 0) << output;
    EXPECT_NE(output.find("0 failed"), std::string::npos) << output;
}
