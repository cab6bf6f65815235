// A test fixture for a family device reached through the exported functions: the device simulator
// runs the family's model on a pseudo-terminal listed in the machine's port map, and the device is
// opened there with KMX2_OpenDevice over "ZELTO SERIAL V2" / "RS232". Each family's fixture names
// its model and device.
#pragma once

#include "api/Tarvex.h"

#include "core/settings/SettingsKey.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/support/SimulatorModels.h"

#include <gtest/gtest.h>

#include <csignal>
#include <initializer_list>
#include <string>
#include <vector>

// KMX2_OpenDevice of the device on the stack, interface and port, which is expected to open it.
inline HANDLE OpenExportedDevice(std::string device, std::string stack, std::string interfaceName, std::string port)
{
    DWORD code = 0;
    HANDLE handle = KMX2_OpenDevice(device.data(), stack.data(), interfaceName.data(), port.data(), &code);
    EXPECT_NE(handle, nullptr) << std::hex << code;
    return handle;
}

// Byte i of an object of n bytes that a round trip writes.
using ObjectPattern = BYTE (*)(DWORD i, DWORD size);
inline BYTE CountingBySeven(DWORD i, DWORD size)
{
    return static_cast<BYTE>(i * 7 + size);
}

// Objects of the sizes written to the object and read back through the exports, each whole. The
// bytes of the last one are left in last.
inline void ExpectObjectsTravelWhole(HANDLE handle, WORD index, std::initializer_list<DWORD> sizes,
                                     ObjectPattern pattern = CountingBySeven, std::vector<BYTE>* last = nullptr)
{
    for (const DWORD size : sizes)
    {
        SCOPED_TRACE(size);
        std::vector<BYTE> data(size);
        for (DWORD i = 0; i < size; ++i)
        {
            data[i] = pattern(i, size);
        }
        DWORD written = 0;
        DWORD code = 0xABCD;
        ASSERT_TRUE(KMX2_SetObject(handle, index, 0, data.data(), size, &written, &code)) << std::hex << code;
        EXPECT_EQ(written, size);
        std::vector<BYTE> readBack(size, 0xEE);
        DWORD read = 0;
        ASSERT_TRUE(KMX2_GetObject(handle, index, 0, readBack.data(), size, &read, &code)) << std::hex << code;
        EXPECT_EQ(read, size);
        EXPECT_EQ(readBack, data);
        if (last != nullptr)
        {
            *last = data;
        }
    }
}

// The end of a test on the simulator through the exports: every device closed, then the simulator
// stopped.
inline void CloseAllDevicesAndStop(CSimulatorProcess& simulator)
{
    KMX2_CloseAllDevices(nullptr);
    int exitCode = 0;
    simulator.Stop(SIGTERM, 5000, exitCode);
}

class CExportsOnSimulatorTest : public ::testing::Test
{
protected:
    // The family's model: "Kora3" runs kora3.sim of the models folder and lists the port as
    // \Device\Kora3Simulator. The device name the exported functions open.
    virtual std::string ModelName() const = 0;
    virtual std::string DeviceName() const = 0;
    // Options of the simulator beyond its line and model.
    virtual std::vector<std::string> SimulatorOptions() const { return {}; }

    void SetUp() override
    {
        const std::string model = ModelFileOf(ModelName());
        const std::string file = m_simulator.WriteFile(model, SimulatorModelText(model));
        std::vector<std::string> arguments{"--pty", "-cf:" + file};
        for (const std::string& option : SimulatorOptions())
        {
            arguments.push_back(option);
        }
        ASSERT_TRUE(m_simulator.Start(arguments));
        ASSERT_TRUE(m_simulator.ReadLine(m_port, 5000)) << m_simulator.GetErrorOutput();
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true);
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(key->WriteValue("\\Device\\" + ModelName() + "Simulator", CSettingsKey::kTypeString, m_port + '\0'));
        m_handle = OpenExportedDevice(DeviceName(), "ZELTO SERIAL V2", "RS232", m_port);
        ASSERT_NE(m_handle, nullptr);
    }

    void TearDown() override { CloseAllDevicesAndStop(m_simulator); }

    CTemporarySettingsRoot m_root;
    CSimulatorProcess m_simulator;
    std::string m_port;
    HANDLE m_handle = nullptr;
};
