// The simulated Prax servo reached through the KMX manager on "SERVO" over "ZELTO SERIAL V2" /
// "RS232": its own state words, the parameter words refused while enabled, and its identity.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"
#include "tests/family_gateways/torv/VintoAndTorvTestCommands.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace
{
using namespace KmxCommandId;

class PraxOnSimulatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/prax.sim");
        std::stringstream text;
        text << file.rdbuf();
        const std::string model = m_simulator.WriteFile("prax.sim", text.str());
        ASSERT_TRUE(m_simulator.Start({"--pty", "--register-port", "-cf:" + model}));
        ASSERT_TRUE(m_simulator.ReadLine(m_port, 5000)) << m_simulator.GetErrorOutput();
        m_manager = std::make_unique<CVirtualCommandSet_Manager>(0x4B38);
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->AddDeviceInterface("SERVO", "PRAX", "ZELTO SERIAL V2", "RS232", &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        m_handle = m_manager->OpenDevice("SERVO", "PRAX", "ZELTO SERIAL V2", "RS232", m_port, &errorInfo);
        ASSERT_NE(m_handle, 0u) << std::hex << errorInfo.GetErrorCode();
        // Every Prax device command names the node.
        const uint8_t nodeId = 1;
        ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, m_handle, "NodeId", &nodeId, 1, &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
    }

    void TearDown() override
    {
        if (m_manager)
        {
            CManualClockScope clock;
            CErrorInfo errorInfo;
            EXPECT_TRUE(m_manager->CloseAllDevices(&errorInfo));
            m_manager.reset();
        }
        int exitCode = 0;
        m_simulator.Stop(SIGTERM, 5000, exitCode);
    }

    template <class... TInputs>
    std::unique_ptr<CCommandRoot> Run(uint32_t commandId, TInputs... inputs)
    {
        std::unique_ptr<CCommandRoot> command = MakeKmxCommand(commandId);
        int index = 0;
        (SetKmxInput(*command, index++, inputs), ...);
        m_manager->ExecuteCommand(command.get(), m_handle, 0);
        return command;
    }

    static bool Succeeded(const CCommandRoot& command) { return command.GetStatus() == CommandStatus::Successful; }

    CTemporarySettingsRoot m_root;
    CSimulatorProcess m_simulator;
    std::string m_port;
    std::unique_ptr<CVirtualCommandSet_Manager> m_manager;
    uint32_t m_handle = 0;
};
}

TEST_F(PraxOnSimulatorTest, EnableRefusesTheParameterWordsUntilDisabled)
{
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(StateMachine::kGetDisableState), 0), 1u);
    const auto enable = Run(StateMachine::kSetEnableState);
    ASSERT_TRUE(Succeeded(*enable)) << std::hex << KmxErrorCode(*enable);
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(StateMachine::kGetEnableState), 0), 1u);
    const auto store = Run(Parameter::kStore);
    EXPECT_EQ(KmxErrorCode(*store), ErrorCode::kBadDeviceState);
    const auto disable = Run(StateMachine::kSetDisableState);
    ASSERT_TRUE(Succeeded(*disable)) << std::hex << KmxErrorCode(*disable);
    const auto stored = Run(Parameter::kStore);
    EXPECT_TRUE(Succeeded(*stored)) << std::hex << KmxErrorCode(*stored);
    const auto restored = Run(Parameter::kRestore);
    EXPECT_TRUE(Succeeded(*restored)) << std::hex << KmxErrorCode(*restored);
}

TEST_F(PraxOnSimulatorTest, IdentityComesFromTheVersionWords)
{
    const auto product = Run(Scanning::kReadProductCode);
    EXPECT_EQ(KmxErrorCode(*product), 0u);
    EXPECT_EQ(KmxReturn<uint32_t>(*product, 0), 0x02200330u);
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(Scanning::kReadRevisionNumber), 0), 0x01100440u);
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(Scanning::kReadSerialNumber), 0), 0x87654321u);
    const auto name = Run(Scanning::kReadDeviceName);
    ASSERT_TRUE(Succeeded(*name)) << std::hex << KmxErrorCode(*name);
    std::string text(name->GetReturnParameterLength(0), '\0');
    name->GetReturnParameterData(0, text.data(), static_cast<uint32_t>(text.size()));
    EXPECT_EQ(std::string(text.c_str()), "Prax Servo");
}
