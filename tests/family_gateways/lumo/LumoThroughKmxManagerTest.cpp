// The simulated "KORA P" and "KORA2 P" controllers reached through the KMX manager: the Lumo on
// "DRIVE" and "PLC" over "INFOTEAM SERIAL" / "RS232", the Lumo2 on "PLC 2" over "ZELTO SERIAL V2" /
// "RS232", each with the device commands of its family all the way to the wire.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"
#include "tests/family_gateways/lumo/LumoTestSupport.h"
#include "tests/family_gateways/torv/VintoAndTorvTestCommands.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

struct SRoute
{
    const char* kind;
    const char* device;
    const char* stack;
    const char* model;
};

class LumoThroughKmxManagerTest : public ::testing::TestWithParam<SRoute>
{
protected:
    void SetUp() override
    {
        const std::string model = std::string(PRAXSIMULATOR_MODELS_DIR) + "/" + GetParam().model;
        ASSERT_TRUE(m_simulator.Start({"--pty", "--register-port", "-cf:" + model}));
        ASSERT_TRUE(m_simulator.ReadLine(m_port, 5000)) << m_simulator.GetErrorOutput();
        m_manager = std::make_unique<CVirtualCommandSet_Manager>(0x4C36);
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->AddDeviceInterface(GetParam().kind, GetParam().device, GetParam().stack, "RS232",
                                                  &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        m_handle =
            m_manager->OpenDevice(GetParam().kind, GetParam().device, GetParam().stack, "RS232", m_port, &errorInfo);
        ASSERT_NE(m_handle, 0u) << std::hex << errorInfo.GetErrorCode();
        // The node of the model that holds the objects: node 1 behind port 1 (Lumo), node 1 on
        // network 0 (Lumo2).
        const uint8_t node = 1;
        const uint16_t network = 0;
        if (IsLumo2())
        {
            ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, m_handle, "RemoteNodeId", &node, 1, nullptr));
            ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, m_handle, "RemoteNetworkId", &network, 2, nullptr));
        }
        else
        {
            ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, m_handle, "NodeId", &node, 1, nullptr));
            ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, m_handle, "PortNumber", &node, 1, nullptr));
        }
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

    bool IsLumo2() const { return std::string(GetParam().device) == "KORA2 P"; }

    template <class... TInputs>
    std::unique_ptr<CCommandRoot> Run(uint32_t commandId, TInputs... inputs)
    {
        std::unique_ptr<CCommandRoot> command = LumoTest::MakeKmxCommand(commandId);
        int index = 0;
        (SetKmxInput(*command, index++, inputs), ...);
        m_manager->ExecuteCommand(command.get(), m_handle, 0);
        return command;
    }

    Bytes GetObject(uint16_t index, uint8_t subIndex, uint32_t size, uint32_t* read)
    {
        const auto command = Run(KmxCommandId::CanOpen::kGetObject, index, subIndex, size);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << index << " " << KmxErrorCode(*command);
        *read = KmxReturn<uint32_t>(*command, 1);
        return LumoTest::ReturnBytes(*command, 0);
    }

    bool SetObject(uint16_t index, uint8_t subIndex, const Bytes& data)
    {
        std::unique_ptr<CCommandRoot> command = LumoTest::MakeKmxCommand(KmxCommandId::CanOpen::kSetObject);
        const auto size = static_cast<uint32_t>(data.size());
        command->SetParameterData(0, &index, sizeof(index));
        command->SetParameterData(1, &subIndex, sizeof(subIndex));
        command->SetParameterData(2, data.data(), size);
        command->SetParameterData(3, &size, sizeof(size));
        m_manager->ExecuteCommand(command.get(), m_handle, 0);
        EXPECT_EQ(KmxReturn<uint32_t>(*command, 0), command->GetStatus() == CommandStatus::Successful ? size : 0u);
        return command->GetStatus() == CommandStatus::Successful;
    }

    CTemporarySettingsRoot m_root;
    CSimulatorProcess m_simulator;
    std::string m_port;
    std::unique_ptr<CVirtualCommandSet_Manager> m_manager;
    uint32_t m_handle = 0;
};

std::string RouteName(const ::testing::TestParamInfo<SRoute>& info)
{
    std::string name = std::string(info.param.kind) + "_" + info.param.device;
    for (char& character : name)
    {
        character = character == ' ' ? '_' : character;
    }
    return name;
}

TEST_P(LumoThroughKmxManagerTest, ObjectsComeExpeditedAndSegmented)
{
    uint32_t read = 0;
    EXPECT_EQ(GetObject(0x1000, 0, 4, &read), (Bytes{0x92, 0x01, 0x02, 0x00}));
    EXPECT_EQ(read, 4u);
    const std::string name = IsLumo2() ? "Node 1 on network 0" : "Node 1 on port 1";
    Bytes text = GetObject(0x1008, 0, 40, &read);
    EXPECT_EQ(read, name.size());
    ASSERT_EQ(text.size(), 40u);
    EXPECT_EQ(std::string(text.begin(), text.begin() + read), name);

    // A write of several segments reaches the device whole: the last one is flagged as such.
    Bytes domain(300);
    for (size_t position = 0; position < domain.size(); ++position)
    {
        domain[position] = static_cast<uint8_t>(position * 7 + 1);
    }
    ASSERT_TRUE(SetObject(0x2201, 0, domain));
    EXPECT_EQ(GetObject(0x2201, 0, 300, &read), domain);
    EXPECT_EQ(read, 300u);
}

TEST_P(LumoThroughKmxManagerTest, TheFamilyCommandsOfTheKindReachTheDevice)
{
    uint32_t read = 0;
    const std::string kind = GetParam().kind;
    if (kind == "DRIVE")
    {
        auto move = Run(KmxCommandId::OperationMode::kMoveToPosition, int32_t{1234}, uint32_t{0}, uint32_t{1});
        EXPECT_EQ(move->GetStatus(), CommandStatus::Successful) << std::hex << KmxErrorCode(*move);
        EXPECT_EQ(KmxReturn<int32_t>(*Run(KmxCommandId::OperationMode::kGetTargetPosition), 0), 1234);
        EXPECT_EQ(GetObject(0x6040, 0, 2, &read), (Bytes{0x7F, 0x00}));
        auto version = Run(KmxCommandId::Device::kGetVersion);
        EXPECT_EQ(KmxReturn<uint16_t>(*version, 0), 0x6210u);
        EXPECT_EQ(KmxReturn<uint16_t>(*version, 1), 0x2100u);
    }
    else if (kind == "PLC")
    {
        auto name = Run(KmxCommandId::Scanning::kReadDeviceName);
        EXPECT_EQ(name->GetStatus(), CommandStatus::Successful) << std::hex << KmxErrorCode(*name);
        const std::string expected = "Node 1 on port 1";
        EXPECT_EQ(LumoTest::ReturnBytes(*name, 0), Bytes(expected.begin(), expected.end()));
        EXPECT_EQ(KmxReturn<uint32_t>(*Run(KmxCommandId::Scanning::kReadVendorId), 0), 0xFBu);
    }
    else
    {
        auto status = Run(KmxCommandId::Scada::kGetPlcStatus);
        EXPECT_EQ(status->GetStatus(), CommandStatus::Successful) << std::hex << KmxErrorCode(*status);
        EXPECT_EQ(KmxReturn<uint32_t>(*status, 0), 1u);
        EXPECT_EQ(KmxReturn<uint32_t>(*status, 1), 1u);
        auto input = LumoTest::MakeKmxCommand(KmxCommandId::Scada::kSetProcessInput);
        SetKmxInput(*input, 0, uint16_t{3});
        SetKmxInput(*input, 1, uint8_t{2});
        SetKmxInput(*input, 2, uint32_t{2});
        const uint8_t value[] = {0x34, 0x12};
        input->SetParameterData(3, value, 2);
        m_manager->ExecuteCommand(input.get(), m_handle, 0);
        EXPECT_EQ(input->GetStatus(), CommandStatus::Successful) << std::hex << KmxErrorCode(*input);
        EXPECT_EQ(GetObject(0xA100, 2, 2, &read), (Bytes{0x34, 0x12}));
    }
}

INSTANTIATE_TEST_SUITE_P(Lumo, LumoThroughKmxManagerTest,
                         ::testing::Values(SRoute{"DRIVE", "KORA P", "INFOTEAM SERIAL", "lumo.sim"},
                                           SRoute{"PLC", "KORA P", "INFOTEAM SERIAL", "lumo.sim"},
                                           SRoute{"PLC 2", "KORA2 P", "ZELTO SERIAL V2", "lumo2.sim"}),
                         RouteName);
}
