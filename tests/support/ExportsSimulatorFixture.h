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
#include <string>

class CExportsOnSimulatorTest : public ::testing::Test
{
protected:
    // The family's model: "Kora3" runs kora3.sim of the models folder and lists the port as
    // \Device\Kora3Simulator. The device name the exported functions open.
    virtual std::string ModelName() const = 0;
    virtual std::string DeviceName() const = 0;

    void SetUp() override
    {
        const std::string model = ModelFileOf(ModelName());
        const std::string file = m_simulator.WriteFile(model, SimulatorModelText(model));
        ASSERT_TRUE(m_simulator.Start({"--pty", "-cf:" + file}));
        ASSERT_TRUE(m_simulator.ReadLine(m_port, 5000)) << m_simulator.GetErrorOutput();
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true);
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(key->WriteValue("\\Device\\" + ModelName() + "Simulator", CSettingsKey::kTypeString, m_port + '\0'));
        std::string device = DeviceName();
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
