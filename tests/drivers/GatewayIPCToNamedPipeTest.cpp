// The IPC route below the interface manager: the configuration list keeps the name of each file
// across updates and gives new files the lowest free number, one walk of the folder serves every
// list for a short time, the settings store names the folder and only a program called
// PraxSimulator; the gateway refuses to open a port it has no configuration for, and its commands
// fail with their codes and within their time-outs.
#include "drivers/gateways/GatewayIPCToNamedPipe.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "core/settings/SettingsKey.h"
#include "drivers/ports/IpcInfoHandling.h"
#include "drivers/ports/Port_IPC.h"
#include "interface/Command_I_IPC.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "core/settings/TemporarySettingsRoot.h"
#include "tests/support/TemporaryRuntimeFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
class IpcRouteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = m_runtime.GetFolder() + "/configurations";
        std::filesystem::create_directories(m_folder);
        WriteSetting("ConfigurationFolder", m_folder);
        WriteSetting("SimulatorPath", PRAXSIMULATOR_PATH);
    }

    void TearDown() override { CDvxClock::Replace(nullptr); }

    static void WriteSetting(const char* name, const std::string& value)
    {
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, CIpcInfoHandling::kSettingsKey, true);
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(key->WriteValue(name, CSettingsKey::kTypeString, value + '\0'));
    }

    std::string AddConfiguration(const std::string& relativePath) const
    {
        return m_runtime.WriteFile("configurations/" + relativePath, GetKora4ModelText());
    }

    static std::vector<std::string> Names(const CIpcInfoHandling& handling)
    {
        std::vector<std::string> names;
        for (const SIpcConfiguration& configuration : handling.GetConfigurations())
        {
            names.push_back(configuration.portName + "=" +
                            std::filesystem::path(configuration.filePath.c_str()).filename().string());
        }
        return names;
    }

    CTemporarySettingsRoot m_settings;
    CTemporaryRuntimeFolder m_runtime;
    std::string m_folder;
};

TEST_F(IpcRouteTest, EachFileKeepsItsNameAcrossUpdatesAndNewFilesTakeTheLowestFreeNumber)
{
    CDvxManualClock clock(1000);
    CDvxClock::Replace(&clock);
    CIpcInfoHandling handling;
    EXPECT_EQ(handling.GetConfigurationFolder(), m_folder);
    EXPECT_FALSE(handling.UpdateDeviceInfos());
    // Lists the folder again once the last walk has served its time.
    const auto update = [&clock, &handling] {
        clock.Advance(CIpcInfoHandling::kScanLifetime);
        return handling.UpdateDeviceInfos();
    };

    const std::string first = AddConfiguration("b.sim");
    // Within its lifetime the last walk serves every handling, also a new one.
    clock.Advance(CIpcInfoHandling::kScanLifetime - 1);
    CIpcInfoHandling other;
    EXPECT_FALSE(other.UpdateDeviceInfos());
    ASSERT_TRUE(update());
    ASSERT_TRUE(update());
    EXPECT_EQ(Names(handling), std::vector<std::string>{"IPC0=b.sim"});
    ASSERT_NE(handling.FindConfiguration("IPC0"), nullptr);
    EXPECT_EQ(handling.FindConfiguration("IPC0")->filePath, first);
    EXPECT_EQ(handling.FindConfiguration("ipc0"), nullptr);

    // Files of subfolders come first; the known file keeps IPC0. The search goes three levels of
    // subfolders deep, no further.
    AddConfiguration("a.sim");
    AddConfiguration("sub/c.sim");
    AddConfiguration("one/two/three/e.sim");
    AddConfiguration("one/two/three/four/too-deep.sim");
    m_runtime.WriteFile("configurations/notes.txt", "no configuration");
    ASSERT_TRUE(update());
    EXPECT_EQ(Names(handling), (std::vector<std::string>{"IPC1=e.sim", "IPC2=c.sim", "IPC3=a.sim", "IPC0=b.sim"}));

    // A file that went frees its name for the next new one.
    std::filesystem::remove(first);
    ASSERT_TRUE(update());
    AddConfiguration("d.sim");
    ASSERT_TRUE(update());
    EXPECT_EQ(Names(handling), (std::vector<std::string>{"IPC1=e.sim", "IPC2=c.sim", "IPC3=a.sim", "IPC0=d.sim"}));
}

TEST_F(IpcRouteTest, OnlyAProgramCalledPraxSimulatorIsEverStarted)
{
    const struct
    {
        std::string setting;
        bool kept;
    } cases[] = {
        {PRAXSIMULATOR_PATH, true},
        {"/bin/sh", false},
        {"PraxSimulator", false},
        {"/usr/bin/PraxSimulator.sh", false},
    };
    for (const auto& testCase : cases)
    {
        WriteSetting("SimulatorPath", testCase.setting);
        CIpcInfoHandling handling;
        EXPECT_EQ(handling.GetSimulatorPath(), testCase.kept ? testCase.setting : std::string()) << testCase.setting;
    }
}

TEST_F(IpcRouteTest, APortWithoutConfigurationOrHandlingDoesNotOpen)
{
    AddConfiguration("a.sim");
    CIpcInfoHandling handling;
    CGatewayIPCToNamedPipe gateway;
    CErrorInfo errorInfo;
    EXPECT_FALSE(gateway.ReadPortNames());
    EXPECT_FALSE(gateway.OpenPort("IPC0", &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kOpeningPort);

    ASSERT_TRUE(gateway.SetDeviceInfoHandling(&handling));
    ASSERT_TRUE(gateway.ReadPortNames());
    EXPECT_EQ(gateway.GetPortNameList(), std::vector<CStdStr>{"IPC0"});
    errorInfo = CErrorInfo();
    EXPECT_FALSE(gateway.OpenPort("IPC7", &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kOpeningPort);
    EXPECT_FALSE(gateway.GetHandle().IsConnected());
    EXPECT_TRUE(CTemporaryRuntimeFolder::ListChildren().empty());

    uint32_t baudrate = 1;
    uint32_t timeout = 1;
    EXPECT_TRUE(gateway.GetPortSettings(&baudrate, &timeout, nullptr));
    EXPECT_EQ(baudrate, 0u);
    EXPECT_EQ(timeout, CGatewayIPCToNamedPipe::kDefaultTimeout);
}

TEST_F(IpcRouteTest, CommandsFailWithTheirCodesAndAReadEndsAtItsTimeOut)
{
    AddConfiguration("a.sim");
    CIpcInfoHandling handling;
    CPort_IPC port;
    ASSERT_TRUE(port.SetDeviceInfoHandling(&handling));
    ASSERT_TRUE(port.InitGateway("NAMED PIPE", nullptr));
    CGatewayIPCToNamedPipe& gateway = *dynamic_cast<CGatewayIPCToNamedPipe*>(port.GetGateway());

    const auto run = [&gateway](CCommand_I_IPC& command) {
        command.ResetStatus();
        gateway.ProcessCommand(&command, nullptr, 0, 0);
        CErrorInfo errorInfo;
        command.GetErrorInfo(&errorInfo);
        return errorInfo.GetErrorCode();
    };
    CCommand_I_IPC write(CCommand_I_IPC::kWriteData);
    CCommand_I_IPC read(CCommand_I_IPC::kReadData);
    const uint8_t bytes[] = {1, 2, 3};
    const uint32_t wanted = 16;
    write.SetParameterData(0, bytes, sizeof(bytes));
    read.SetParameterData(0, &wanted, sizeof(wanted));

    // Not connected.
    EXPECT_EQ(run(write), CGatewayIPCToNamedPipe::kWriteDataError);
    EXPECT_EQ(run(read), CGatewayIPCToNamedPipe::kReadDataError);

    ASSERT_TRUE(port.OpenPort("IPC0", nullptr));
    const std::vector<int> children = CTemporaryRuntimeFolder::ListChildren();
    EXPECT_EQ(children.size(), 1u);

    // No bytes, no count: failed without a code and without a transfer.
    CCommand_I_IPC emptyWrite(CCommand_I_IPC::kWriteData);
    EXPECT_EQ(run(emptyWrite), ErrorCode::kNoError);
    EXPECT_EQ(emptyWrite.GetStatus(), CommandStatus::Failed);
    const uint32_t none = 0;
    CCommand_I_IPC emptyRead(CCommand_I_IPC::kReadData);
    emptyRead.SetParameterData(0, &none, sizeof(none));
    EXPECT_EQ(run(emptyRead), ErrorCode::kNoError);
    EXPECT_EQ(emptyRead.GetStatus(), CommandStatus::Failed);

    // Three bytes are no frame: the simulator stays silent and the read ends at its time-out.
    EXPECT_EQ(run(write), ErrorCode::kNoError);
    uint32_t written = 0;
    write.GetReturnParameterData(0, &written, sizeof(written));
    EXPECT_EQ(written, 3u);
    read.SetTimeout(50);
    EXPECT_EQ(run(read), CGatewayIPCToNamedPipe::kReadDataError);
    EXPECT_EQ(read.GetReturnParameterLength(0), 0u);

    EXPECT_TRUE(port.ClosePort(nullptr));
    EXPECT_TRUE(CTemporaryRuntimeFolder::ListChildren().empty());
}
}
