// A test fixture for the family gateways on the device simulator: it starts the simulator with a
// family's model from the models folder (plus the extra model lines a test gives) on a
// pseudo-terminal, opens the device through a device command set manager on "ZELTO SERIAL V2" /
// "RS232", and runs KMX commands on a gateway with that manager and DCS handle, as a virtual
// device does. Each family's fixture names its model and device.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "core/gateway/Gateway.h"
#include "core/platform/DvxClock.h"
#include "device/DeviceCommandSetManager.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/family_gateways/FamilyTestSupport.h"
#include "tests/support/DcsOnSimulatorFixture.h"
#include "tests/support/ManualClockScope.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/SimulatorModels.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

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
        EXPECT_TRUE(manager->IsEmpty());
        manager.reset();
    }
    int exitCode = 0;
    simulator.Stop(SIGTERM, 5000, exitCode);
}

class CSimulatorFixture : public CDcsOnSimulatorTest<>
{
protected:
    void SetUp() override;

    // The family's model: "Kora4" runs kora4.sim of the models folder and lists the port as
    // \Device\Kora4Simulator. The device name the DCS layer opens.
    virtual std::string ModelName() const = 0;
    virtual std::string DeviceName() const = 0;
    // What a test adds to the start: model lines after the family's model and further simulator
    // arguments (faults, for example).
    virtual std::string ExtraModelLines() const { return std::string(); }
    virtual std::vector<std::string> ExtraSimulatorArguments() const { return {}; }

    // Attaches the gateway to the command, runs it with the manager and the DCS handle (transaction
    // handle 0) and detaches the gateway again; answers Execute's result.
    int Run(CGateway& gateway, CCommandRoot& command);
    // Run with the standard output captured (the trace lines go there); answers what was written.
    std::string RunCapturingOutput(CGateway& gateway, CCommandRoot& command, int* result = nullptr);
    // The same without any lower layer: the support probe of a command description.
    int Probe(CGateway& gateway, CCommandRoot& command);

    // Parameters of a command by index.
    template <class TValue>
    static void SetInput(CCommandRoot& command, int index, TValue value)
    {
        FamilyTest::SetInput(command, index, value);
    }
    static void SetInputBytes(CCommandRoot& command, int index, const std::vector<uint8_t>& bytes);
    template <class TValue>
    static TValue Return(const CCommandRoot& command, int index)
    {
        return FamilyTest::Return<TValue>(command, index);
    }
    static std::vector<uint8_t> ReturnBytes(const CCommandRoot& command, int index)
    {
        return FamilyTest::ReturnBytes(command, index);
    }
    static uint32_t ErrorCodeOf(const CCommandRoot& command) { return FamilyTest::ErrorCodeOf(command); }

    CDeviceCommandSetManager* GetManager() const { return m_manager.get(); }
    uint32_t GetHandle() const { return m_handle; }
    CSimulatorProcess& GetSimulator() { return m_simulator; }
    const std::string& GetPort() const { return m_port; }
};

// The simulated device of the fixture and one gateway of the class, with commands run by id.
template <class TGateway, class TFixture>
class CGatewayOnSimulatorTest : public TFixture
{
protected:
    using TFixture::Run;
    // The command of the id with the given inputs set in order, after it ran on the gateway.
    template <class... TInputs>
    std::unique_ptr<CCommandRoot> Run(uint32_t commandId, TInputs... inputs)
    {
        auto command = FamilyTest::MakeKmxCommand(commandId);
        int index = 0;
        (FamilyTest::SetInput(*command, index++, inputs), ...);
        this->Run(m_gateway, *command);
        return command;
    }
    // The command run on the gateway with the trace captured, to succeed; answers the trace.
    std::string RunTracedToSuccess(CCommandRoot& command)
    {
        int result = 0;
        const std::string output = this->RunCapturingOutput(m_gateway, command, &result);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(command.GetStatus(), CommandStatus::Successful);
        return output;
    }
    // The gateway's object write of the bytes, after it ran.
    std::unique_ptr<CCommandRoot> SetObject(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& data)
    {
        auto command = FamilyTest::MakeSetObject(index, subIndex, data);
        this->Run(m_gateway, *command);
        return command;
    }
    // Objects of the sizes written through the gateway and read back, each whole; an object of n
    // bytes holds n, n + 1, ...
    void ExpectObjectsTravelWhole(uint16_t index, uint8_t subIndex, std::initializer_list<size_t> sizes)
    {
        for (const size_t size : sizes)
        {
            SCOPED_TRACE(size);
            std::vector<uint8_t> data(size);
            std::iota(data.begin(), data.end(), static_cast<uint8_t>(size));
            const auto write = SetObject(index, subIndex, data);
            ASSERT_EQ(write->GetStatus(), CommandStatus::Successful) << std::hex << FamilyTest::ErrorCodeOf(*write);
            EXPECT_EQ(FamilyTest::Return<uint32_t>(*write, 0), size);
            const auto read = Run(KmxCommandId::CanOpen::kGetObject, index, subIndex, static_cast<uint32_t>(size));
            ASSERT_EQ(read->GetStatus(), CommandStatus::Successful) << std::hex << FamilyTest::ErrorCodeOf(*read);
            EXPECT_EQ(FamilyTest::ReturnBytes(*read, 0), data);
        }
    }

    TGateway m_gateway;
};
