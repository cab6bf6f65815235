// KMX2_OpenDevice, KMX2_GetObject, KMX2_SetObject and KMX2_GetErrorInfo on the simulated Kora3
// drive over "ZELTO SERIAL V2" / "RS232": reads and writes of every size, a read shorter than
// asked, and a device refusal passed up with its code.
#include "api/Tarvex.h"

#include "core/settings/SettingsKey.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
class Kora3ExportsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/kora3.sim");
        std::stringstream text;
        text << file.rdbuf();
        const std::string model = m_simulator.WriteFile("kora3.sim", text.str());
        ASSERT_TRUE(m_simulator.Start({"--pty", "-cf:" + model}));
        ASSERT_TRUE(m_simulator.ReadLine(m_port, 5000)) << m_simulator.GetErrorOutput();
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true);
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(key->WriteValue("\\Device\\Kora3Simulator", CSettingsKey::kTypeString, m_port + '\0'));
        std::string device = "KORA3";
        std::string stack = "ZELTO SERIAL V2";
        std::string interfaceName = "RS232";
        DWORD code = 0;
        m_handle = KMX2_OpenDevice(device.data(), stack.data(), interfaceName.data(), m_port.data(), &code);
        ASSERT_NE(m_handle, nullptr) << std::hex << code;
    }

    void TearDown() override
    {
        KMX2_CloseAllDevices(nullptr);
        int exitCode = 0;
        m_simulator.Stop(SIGTERM, 5000, exitCode);
    }

    CTemporarySettingsRoot m_root;
    CSimulatorProcess m_simulator;
    std::string m_port;
    HANDLE m_handle = nullptr;
};
}

TEST_F(Kora3ExportsTest, ObjectsOfEverySizeAndAShortOne)
{
    DWORD code = 0xABCD;
    DWORD count = 0;
    BYTE three[3] = {1, 2, 3};
    EXPECT_TRUE(KMX2_SetObject(m_handle, 0x2201, 0, three, 3, &count, &code)) << std::hex << code;
    EXPECT_EQ(count, 3u);
    for (DWORD size : {4u, 5u, 8u, 200u, 1000u})
    {
        SCOPED_TRACE(size);
        std::vector<BYTE> written(size);
        for (size_t i = 0; i < written.size(); ++i)
        {
            written[i] = static_cast<BYTE>(i * 7 + size);
        }
        EXPECT_TRUE(KMX2_SetObject(m_handle, 0x2201, 0, written.data(), size, &count, &code)) << std::hex << code;
        EXPECT_EQ(count, size);
        std::vector<BYTE> back(size);
        DWORD read = 0;
        EXPECT_TRUE(KMX2_GetObject(m_handle, 0x2201, 0, back.data(), size, &read, &code)) << std::hex << code;
        EXPECT_EQ(read, size);
        EXPECT_EQ(back, written);
    }
    BYTE name[20];
    std::memset(name, 0xEE, sizeof(name));
    DWORD read = 0;
    EXPECT_TRUE(KMX2_GetObject(m_handle, 0x1008, 0, name, sizeof(name), &read, &code)) << std::hex << code;
    const std::string expected = "Kora3 Simulator";
    EXPECT_EQ(read, expected.size());
    std::vector<BYTE> padded(expected.begin(), expected.end());
    padded.resize(sizeof(name), 0);
    EXPECT_EQ(std::vector<BYTE>(name, name + sizeof(name)), padded);
}

TEST_F(Kora3ExportsTest, ADeviceRefusalComesWithItsCode)
{
    BYTE value[4] = {};
    DWORD read = 0;
    DWORD code = 0;
    EXPECT_FALSE(KMX2_GetObject(m_handle, 0x5FFE, 0, value, 4, &read, &code));
    EXPECT_EQ(code, 0x06020000u);
    char text[200] = {};
    EXPECT_TRUE(KMX2_GetErrorInfo(nullptr, code, text, sizeof(text)));
    EXPECT_NE(std::strlen(text), 0u);
}
