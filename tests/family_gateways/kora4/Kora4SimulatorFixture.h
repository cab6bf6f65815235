// A test fixture for the Kora4 family gateways: it starts the device simulator with the Kora4 model
// (plus the extra model lines a test gives) on a pseudo-terminal, opens the device through a
// device command set manager on "ZELTO SERIAL V2" / "RS232", and runs KMX commands on a gateway
// with that manager and DCS handle, as a virtual device does.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/gateway/Gateway.h"
#include "core/platform/DvxClock.h"
#include "device/DeviceCommandSetManager.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Time stands still but for sleeps, so that waits take no real time while it is in place. The
// manual clock is one for the whole test program and lives on after the scope, so that a worker
// thread still inside one of its waits when the scope ends finishes that wait on a live clock.
class CManualClockScope
{
public:
    CManualClockScope() { CDvxClock::Replace(&Clock()); }
    ~CManualClockScope() { CDvxClock::Replace(nullptr); }
    CManualClockScope(const CManualClockScope&) = delete;
    CManualClockScope& operator=(const CManualClockScope&) = delete;
    uint64_t Now() { return Clock().NowMilliseconds(); }

private:
    static CDvxManualClock& Clock()
    {
        static CDvxManualClock clock{1000};
        return clock;
    }
};

// The end of a test that drives the simulator through a KMX manager: every device closed (on the
// manual clock, so that no close waits in real time) and the manager gone, then the simulator
// stopped.
inline void CloseManagerAndStopSimulator(std::unique_ptr<CVirtualCommandSet_Manager>& manager,
                                         CSimulatorProcess& simulator)
{
    if (manager)
    {
        CManualClockScope clock;
        CErrorInfo errorInfo;
        EXPECT_TRUE(manager->CloseAllDevices(&errorInfo));
        manager.reset();
    }
    int exitCode = 0;
    simulator.Stop(SIGTERM, 5000, exitCode);
}

class CKora4SimulatorFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // What a test adds to the start: model lines after the shared model, the device name the DCS
    // layer opens ("KORA4" or "QUEL") and further simulator arguments (faults, for example).
    virtual std::string ExtraModelLines() const { return std::string(); }
    virtual std::string DeviceName() const { return "KORA4"; }
    virtual std::vector<std::string> ExtraSimulatorArguments() const { return {}; }

    // Attaches the gateway to the command, runs it with the manager and the DCS handle (transaction
    // handle 0) and detaches the gateway again; answers Execute's result.
    int Run(CGateway& gateway, CCommandRoot& command);
    // Run with the standard output captured (the trace lines go there); answers what was written.
    std::string RunCapturingOutput(CGateway& gateway, CCommandRoot& command, int* result = nullptr);
    // The same without any lower layer: the support probe of a command description.
    int Probe(CGateway& gateway, CCommandRoot& command);

    // Object access straight through the DCS layer, to set up or check the device beside the
    // gateway under test; answers whether the device accepted it.
    bool ReadDeviceObject(uint16_t index, uint8_t subIndex, std::vector<uint8_t>& data, uint32_t size);
    bool WriteDeviceObject(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& data);
    template <class TValue>
    TValue ReadDeviceValue(uint16_t index, uint8_t subIndex)
    {
        std::vector<uint8_t> data;
        TValue value{};
        if (ReadDeviceObject(index, subIndex, data, sizeof(TValue)) && data.size() >= sizeof(TValue))
        {
            std::memcpy(&value, data.data(), sizeof(TValue));
        }
        return value;
    }
    template <class TValue>
    bool WriteDeviceValue(uint16_t index, uint8_t subIndex, TValue value)
    {
        std::vector<uint8_t> data(sizeof(TValue));
        std::memcpy(data.data(), &value, sizeof(TValue));
        return WriteDeviceObject(index, subIndex, data);
    }

    // Parameters of a command by index.
    template <class TValue>
    static void SetInput(CCommandRoot& command, int index, TValue value)
    {
        ASSERT_TRUE(command.SetParameterData(index, &value, sizeof(value))) << "input " << index;
    }
    static void SetInputBytes(CCommandRoot& command, int index, const std::vector<uint8_t>& bytes);
    template <class TValue>
    static TValue Return(const CCommandRoot& command, int index)
    {
        TValue value{};
        command.GetReturnParameterData(index, &value, sizeof(value));
        return value;
    }
    static std::vector<uint8_t> ReturnBytes(const CCommandRoot& command, int index);
    static uint32_t ErrorCodeOf(const CCommandRoot& command);

    CDeviceCommandSetManager* GetManager() const { return m_manager.get(); }
    uint32_t GetHandle() const { return m_handle; }
    CSimulatorProcess& GetSimulator() { return m_simulator; }
    const std::string& GetPort() const { return m_port; }

private:
    CSimulatorProcess m_simulator;
    std::string m_port;
    std::filesystem::path m_registryRoot;
    std::unique_ptr<CScopedEnvironmentVariable> m_registryVariable;
    std::unique_ptr<CDeviceCommandSetManager> m_manager;
    uint32_t m_handle = 0;
};

// The simulated drive and one gateway of the class.
template <class TGateway>
class CKora4GatewaySimulatorTest : public CKora4SimulatorFixture
{
protected:
    TGateway m_gateway;
};
