// The simulated Kora3 drive reached through the KMX manager on "DRIVE 3", "CONTROLLER" and "AXIS"
// over "ZELTO SERIAL V2" / "RS232": objects of any size, identity, the state machine, a Drive 2
// command and the two EtherCAT ids that no level serves.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/family_gateways/kora3/Kora3TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <fstream>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>

namespace
{
using namespace Kora3Test;
using namespace KmxCommandId;

class Kora3ThroughKmxManagerTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/kora3.sim");
        std::stringstream text;
        text << file.rdbuf();
        const std::string model = m_simulator.WriteFile("kora3.sim", text.str());
        ASSERT_TRUE(m_simulator.Start({"--pty", "--register-port", "-cf:" + model}));
        ASSERT_TRUE(m_simulator.ReadLine(m_port, 5000)) << m_simulator.GetErrorOutput();
        m_manager = std::make_unique<CVirtualCommandSet_Manager>(0x4B37);
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->AddDeviceInterface(GetParam(), "KORA3", "ZELTO SERIAL V2", "RS232", &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        m_handle = m_manager->OpenDevice(GetParam(), "KORA3", "ZELTO SERIAL V2", "RS232", m_port, &errorInfo);
        ASSERT_NE(m_handle, 0u) << std::hex << errorInfo.GetErrorCode();
    }

    void TearDown() override
    {
        if (m_manager)
        {
            // Closing waits a round of the port-update worker; a manual clock lets it pass at once.
            CDvxManualClock clock;
            CDvxClock::Replace(&clock);
            CErrorInfo errorInfo;
            EXPECT_TRUE(m_manager->CloseAllDevices(&errorInfo));
            m_manager.reset();
            CDvxClock::Replace(nullptr);
        }
        int exitCode = 0;
        m_simulator.Stop(SIGTERM, 5000, exitCode);
    }

    template <class... TInputs>
    std::unique_ptr<CCommandRoot> Run(uint32_t commandId, TInputs... inputs)
    {
        std::unique_ptr<CCommandRoot> command = MakeKmxCommand(commandId);
        int index = 0;
        (SetInput(*command, index++, inputs), ...);
        m_manager->ExecuteCommand(command.get(), m_handle, 0);
        return command;
    }

    CTemporarySettingsRoot m_root;
    CSimulatorProcess m_simulator;
    std::string m_port;
    std::unique_ptr<CVirtualCommandSet_Manager> m_manager;
    uint32_t m_handle = 0;
};

TEST_P(Kora3ThroughKmxManagerTest, ObjectsIdentityStatesAndTheUnservedIds)
{
    std::vector<uint8_t> data(300);
    std::iota(data.begin(), data.end(), uint8_t{7});
    auto write = MakeKmxCommand(CanOpen::kSetObject);
    SetInput(*write, 0, uint16_t{0x2201});
    SetInput(*write, 1, uint8_t{0});
    write->SetParameterData(2, data.data(), static_cast<uint32_t>(data.size()));
    SetInput(*write, 3, static_cast<uint32_t>(data.size()));
    m_manager->ExecuteCommand(write.get(), m_handle, 0);
    ASSERT_EQ(write->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*write);
    const auto read = Run(CanOpen::kGetObject, uint16_t{0x2201}, uint8_t{0}, uint32_t{300});
    EXPECT_EQ(ReturnBytes(*read, 0), data);

    EXPECT_EQ(Return<uint32_t>(*Run(Scanning::kReadVendorId), 0), 0xFBu);
    const auto enable = Run(StateMachine::kSetEnableState);
    EXPECT_EQ(enable->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*enable);
    EXPECT_EQ(Return<uint32_t>(*Run(StateMachine::kGetEnableState), 0), 1u);
    EXPECT_EQ(Run(DataRecorder::kStopRecorder)->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint16_t>(*Run(EtherCat::kReadHardwareVersion), 0), 0x6220);
    for (uint32_t id : {EtherCat::kGetEsmState, EtherCat::kReadVendorId, DataRecorder::kActiveChannel})
    {
        const auto command = Run(id);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Failed) << std::hex << id;
        EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kFunctionNotSupported) << std::hex << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Kora3ThroughKmxManagerTest, ::testing::Values("DRIVE 3", "CONTROLLER", "AXIS"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });
}
