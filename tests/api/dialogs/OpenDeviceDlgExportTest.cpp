// KMX2_OpenDeviceDlg in the test's own process on the simulated Kora4: a baud rate that the
// serial line refuses leaves no handle and gives the refusal's code; the headless host and a
// cancelled dialog give no handle and code 0.
#include "api/Tarvex.h"

#include "api/CommunicationModel.h"
#include "api/TarvexApp.h"
#include "api/ui/HeadlessUiHost.h"
#include "api/ui/ScriptedUiHost.h"
#include "core/error/ErrorCodes.h"
#include "tests/api/SimulatedKora4.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

namespace
{
constexpr DWORD kUntouched = 0xABCD;

class OpenDeviceDlgExportTest : public ::testing::Test
{
protected:
    void TearDown() override { KMX2_CloseAllDevices(nullptr); }

    CTemporarySettingsRoot m_root;
};

TEST_F(OpenDeviceDlgExportTest, ARefusedBaudRateLeavesNoHandleAndGivesTheRefusalsCode)
{
    CSimulatedKora4 device;
    ASSERT_TRUE(device.Start("\\Device\\Kora4Simulator"));
    SKora4Names names;
    DWORD code = 0;
    // A handle of its own keeps the model, whose serial interface then offers a rate beyond what
    // the line takes.
    const HANDLE first = KMX2_OpenDevice(names.device.data(), names.stack.data(), names.interfaceName.data(),
                                         device.Port().data(), &code);
    ASSERT_NE(first, nullptr) << std::hex << code;
    const auto model = GetTarvexApp().GetExistingCommunicationModel();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(model->GetManager()->SetProtocolStackSetting("DRIVE 3", "KORA4", "ZELTO SERIAL V2", "RS232",
                                                             {115200, 1000000}, nullptr));

    CScriptedUiHost host("dialog 7686\n"
                         "select 7681 \"KORA4\"\n"
                         "select 7682 \"ZELTO SERIAL V2\"\n"
                         "select 7683 \"RS232\"\n"
                         "select 7685 \"" +
                         device.Port() +
                         "\"\n"
                         "select 7686 \"1000000\"\n"
                         "press 1\n");
    code = kUntouched;
    EXPECT_EQ(KMX2_OpenDeviceDlg(&code), nullptr);
    EXPECT_EQ(code, ErrorCode::kConfiguringPortSettings);
    for (const std::string& line : host.GetRecord())
    {
        EXPECT_EQ(line.find("unscripted"), std::string::npos) << line;
    }

    // The handle opened for the dialog was closed again; the first one still reads the device.
    BYTE buffer[4];
    DWORD count = 0;
    EXPECT_FALSE(KMX2_GetObject(reinterpret_cast<HANDLE>(0x40002), 0x1000, 0, buffer, 4, &count, &code));
    EXPECT_EQ(code, ErrorCode::kHandleNotValid);
    EXPECT_TRUE(KMX2_GetObject(first, 0x1000, 0, buffer, 4, &count, &code)) << std::hex << code;
    EXPECT_TRUE(KMX2_CloseDevice(first, &code));
    EXPECT_EQ(GetTarvexApp().GetExistingCommunicationModel(), nullptr);
}

TEST_F(OpenDeviceDlgExportTest, TheHeadlessHostAndACancelledDialogGiveNoHandleAndCodeZero)
{
    CHeadlessUiHost headless;
    IUiHost* previous = SetUiHost(&headless);
    DWORD code = kUntouched;
    EXPECT_EQ(KMX2_OpenDeviceDlg(&code), nullptr);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(KMX2_OpenDeviceDlg(nullptr), nullptr);
    SetUiHost(previous);
    {
        CScriptedUiHost host("dialog 7686\npress 2\n");
        code = kUntouched;
        EXPECT_EQ(KMX2_OpenDeviceDlg(&code), nullptr);
        EXPECT_EQ(code, 0u);
    }
    // The model made for the dialogs is deleted again: nothing is open.
    EXPECT_EQ(GetTarvexApp().GetExistingCommunicationModel(), nullptr);
}
}
