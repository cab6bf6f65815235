// KMX2_OpenDevice, KMX2_GetObject and KMX2_SetObject on the simulated Torv and Vinto drives over
// "ZELTO SERIAL V2" / "RS232": expedited and segmented reads and writes, a read shorter than asked,
// the family's own serial number object, and a device refusal passed up with its code.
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
struct SFamily
{
    const char* device;
    const char* model;
    const char* name;
    WORD serialIndex;
    BYTE serialSubIndex;
};

const SFamily kFamilies[] = {
    {"TORV", "torv.sim", "Torv Simulator", 0x2004, 0},
    {"VINTO", "vinto.sim", "Vinto Simulator", 0x2100, 1},
};

class ExportsOnVintoAndTorvTest : public ::testing::TestWithParam<SFamily>
{
protected:
    void SetUp() override
    {
        std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/" + GetParam().model);
        std::stringstream text;
        text << file.rdbuf();
        const std::string model = m_simulator.WriteFile(GetParam().model, text.str());
        ASSERT_TRUE(m_simulator.Start({"--pty", "-cf:" + model}));
        ASSERT_TRUE(m_simulator.ReadLine(m_port, 5000)) << m_simulator.GetErrorOutput();
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true);
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(key->WriteValue("\\Device\\DriveSimulator", CSettingsKey::kTypeString, m_port + '\0'));
        std::string device = GetParam().device;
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

std::string FamilyName(const ::testing::TestParamInfo<SFamily>& info)
{
    return info.param.device;
}
}

TEST_P(ExportsOnVintoAndTorvTest, ObjectsAreReadAndWrittenWhole)
{
    BYTE word[2] = {};
    DWORD read = 0;
    DWORD code = 0xABCD;
    EXPECT_TRUE(KMX2_GetObject(m_handle, 0x6041, 0, word, 2, &read, &code)) << std::hex << code;
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(code, 0u);

    // More bytes asked than the name has: the name, then zeros.
    BYTE name[20];
    std::memset(name, 0xEE, sizeof(name));
    EXPECT_TRUE(KMX2_GetObject(m_handle, 0x1008, 0, name, sizeof(name), &read, &code)) << std::hex << code;
    const std::string expected = GetParam().name;
    EXPECT_EQ(read, expected.size());
    std::vector<BYTE> padded(expected.begin(), expected.end());
    padded.resize(sizeof(name), 0);
    EXPECT_EQ(std::vector<BYTE>(name, name + sizeof(name)), padded);

    // 300 bytes: segments of 255 and 45.
    std::vector<BYTE> written(300);
    for (size_t i = 0; i < written.size(); ++i)
    {
        written[i] = static_cast<BYTE>(i * 11 + 3);
    }
    DWORD count = 0;
    EXPECT_TRUE(KMX2_SetObject(m_handle, 0x2201, 0, written.data(), 300, &count, &code)) << std::hex << code;
    EXPECT_EQ(count, 300u);
    std::vector<BYTE> back(300);
    EXPECT_TRUE(KMX2_GetObject(m_handle, 0x2201, 0, back.data(), 300, &read, &code)) << std::hex << code;
    EXPECT_EQ(read, 300u);
    EXPECT_EQ(back, written);

    uint64_t serialNumber = 0;
    EXPECT_TRUE(KMX2_GetObject(m_handle, GetParam().serialIndex, GetParam().serialSubIndex,
                               reinterpret_cast<BYTE*>(&serialNumber), 8, &read, &code))
        << std::hex << code;
    EXPECT_EQ(read, 8u);
    EXPECT_EQ(serialNumber, 0x4321u);
}

TEST_P(ExportsOnVintoAndTorvTest, ADeviceRefusalComesWithItsCode)
{
    BYTE limit[2] = {11, 0};
    DWORD count = 0;
    DWORD code = 0;
    ASSERT_TRUE(KMX2_SetObject(m_handle, 0x5F10, 0, limit, 2, &count, &code)) << std::hex << code;
    BYTE function[2] = {15, 0};
    EXPECT_FALSE(KMX2_SetObject(m_handle, 0x3151, 1, function, 2, &count, &code));
    EXPECT_EQ(code, 0x06090031u);
    EXPECT_EQ(count, 0u);
}

INSTANTIATE_TEST_SUITE_P(Families, ExportsOnVintoAndTorvTest, ::testing::ValuesIn(kFamilies), FamilyName);
