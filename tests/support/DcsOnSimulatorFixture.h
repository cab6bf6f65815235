// A test fixture for a device that the device simulator plays and that the test opens through the
// device command set manager: a settings store of the test's own, in which the machine's serial
// port map lists the simulator's port, the simulator, the manager and its handle. At the end every
// device is closed on the manual clock (closing waits a round of the port-update worker, which then
// passes at once), the simulator stopped and the store removed.
#pragma once

#include "core/settings/SettingsKey.h"
#include "device/DeviceCommandSetManager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/support/ManualClockScope.h"
#include "tests/support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

template <class TBase = ::testing::Test>
class CDcsOnSimulatorTest : public TBase
{
protected:
    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        m_registryRoot =
            std::filesystem::temp_directory_path() / ("dcs-registry-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::create_directories(m_registryRoot);
        m_registryVariable =
            std::make_unique<CScopedEnvironmentVariable>("ZELTO_REGISTRY_ROOT", m_registryRoot.string());
    }

    void TearDown() override
    {
        CloseDevicesAndStopSimulator();
        RemoveSettingsStore();
    }

    void CloseDevicesAndStopSimulator()
    {
        if (m_manager)
        {
            CManualClockScope clock;
            CErrorInfo errorInfo;
            m_manager->CloseAllDevices(&errorInfo);
            m_manager.reset();
        }
        int exitCode = 0;
        m_simulator.Stop(SIGTERM, 5000, exitCode);
    }

    void RemoveSettingsStore()
    {
        m_registryVariable.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_registryRoot, ignored);
    }

    // The machine's serial port map lists m_port as "\Device\<name>".
    void ListSerialPort(const std::string& name)
    {
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true);
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(key->WriteValue("\\Device\\" + name, CSettingsKey::kTypeString, m_port + '\0'));
    }

    // A manager of the instance key, and the device opened on the stack and interface at m_port.
    void OpenDevice(int32_t instanceKey, const CStdStr& device, const CStdStr& stack, const CStdStr& interfaceName)
    {
        m_manager = std::make_unique<CDeviceCommandSetManager>(instanceKey);
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->AddDeviceInterface(device, stack, interfaceName, &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        m_handle = m_manager->OpenDevice(device, stack, interfaceName, m_port, &errorInfo);
        ASSERT_NE(m_handle, 0u) << std::hex << errorInfo.GetErrorCode() << "\n" << m_simulator.GetErrorOutput();
    }

    std::filesystem::path m_registryRoot;
    std::unique_ptr<CScopedEnvironmentVariable> m_registryVariable;
    CSimulatorProcess m_simulator;
    std::string m_port;
    std::unique_ptr<CDeviceCommandSetManager> m_manager;
    uint32_t m_handle = 0;
};
