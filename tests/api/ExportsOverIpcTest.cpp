// The exports on a Kora4 that the library starts itself: "IPC0" of the interface "IPC" is the
// configuration file in the folder the settings store names, the open starts the simulator and
// talks to it over its pipe, and the close ends it (no process, zombie or socket file is left).
#include "api/Tarvex.h"

#include "core/settings/SettingsKey.h"
#include "drivers/ports/IpcInfoHandling.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/api/SimulatedKora4.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/support/TemporaryRuntimeFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class ExportsOverIpcTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_runtime.WriteFile("configurations/kora4.sim", GetKora4ModelText());
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, CIpcInfoHandling::kSettingsKey, true);
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(key->WriteValue("ConfigurationFolder", CSettingsKey::kTypeString,
                                    m_runtime.GetFolder() + "/configurations" + '\0'));
        ASSERT_TRUE(key->WriteValue("SimulatorPath", CSettingsKey::kTypeString, PRAXSIMULATOR_PATH + std::string(1, '\0')));
        m_names.interfaceName = "IPC";
    }
    void TearDown() override { KMX2_CloseAllDevices(nullptr); }

    CTemporarySettingsRoot m_settings;
    CTemporaryRuntimeFolder m_runtime;
    SKora4Names m_names;
};

TEST_F(ExportsOverIpcTest, OpenStartsTheSimulatorObjectsAreReadAndWrittenAndCloseEndsIt)
{
    const std::vector<int> before = CTemporaryRuntimeFolder::ListChildren();
    std::string port = "IPC0";
    DWORD code = 0;
    HANDLE handle = KMX2_OpenDevice(m_names.device.data(), m_names.stack.data(), m_names.interfaceName.data(),
                                    port.data(), &code);
    ASSERT_NE(handle, nullptr) << std::hex << code;
    EXPECT_EQ(CTemporaryRuntimeFolder::ListChildren().size(), before.size() + 1);

    BYTE deviceType[4] = {};
    DWORD read = 0;
    ASSERT_TRUE(KMX2_GetObject(handle, 0x1000, 0, deviceType, sizeof(deviceType), &read, &code)) << std::hex << code;
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(deviceType[0], 0x92);
    EXPECT_EQ(deviceType[1], 0x01);

    // The profile velocity is a plain rw object: what is written is read back.
    DWORD velocity = 1234;
    DWORD written = 0;
    ASSERT_TRUE(KMX2_SetObject(handle, 0x6081, 0, &velocity, sizeof(velocity), &written, &code)) << std::hex << code;
    EXPECT_EQ(written, sizeof(velocity));
    DWORD readBack = 0;
    ASSERT_TRUE(KMX2_GetObject(handle, 0x6081, 0, &readBack, sizeof(readBack), &read, &code)) << std::hex << code;
    EXPECT_EQ(readBack, velocity);

    ASSERT_TRUE(KMX2_CloseDevice(handle, &code)) << std::hex << code;
    // Reaped, not only ended: a zombie would still be listed as a child.
    EXPECT_EQ(CTemporaryRuntimeFolder::ListChildren(), before);
    EXPECT_TRUE(m_runtime.ListSocketFolder().empty());
}

TEST_F(ExportsOverIpcTest, APortWithoutConfigurationOpensNothing)
{
    const std::vector<int> before = CTemporaryRuntimeFolder::ListChildren();
    std::string port = "IPC5";
    DWORD code = 0;
    EXPECT_EQ(KMX2_OpenDevice(m_names.device.data(), m_names.stack.data(), m_names.interfaceName.data(), port.data(),
                              &code),
              nullptr);
    EXPECT_NE(code, 0u);
    EXPECT_EQ(CTemporaryRuntimeFolder::ListChildren(), before);
}
}
