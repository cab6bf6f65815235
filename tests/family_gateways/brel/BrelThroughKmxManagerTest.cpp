// The simulated Brel device reached through the KMX manager as "BREL" and as "PRAX2" on
// "DRIVE 2", "DRIVE 3", "CONTROLLER" and "AXIS" over "ZELTO SERIAL V2" / "RS232": objects of 1 to
// 1000 bytes, identity, and an id of another family's table.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"
#include "tests/family_gateways/torv/VintoAndTorvTestCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace KmxCommandId;
using Bytes = std::vector<uint8_t>;

struct SRoute
{
    const char* kind;
    const char* device;
};

std::string ModelText()
{
    std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/brel.sim");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class BrelThroughKmxManagerTest : public ::testing::TestWithParam<SRoute>
{
protected:
    void SetUp() override
    {
        const std::string model = m_simulator.WriteFile("brel.sim", ModelText());
        ASSERT_TRUE(m_simulator.Start({"--pty", "--register-port", "-cf:" + model}));
        ASSERT_TRUE(m_simulator.ReadLine(m_port, 5000)) << m_simulator.GetErrorOutput();
        m_manager = std::make_unique<CVirtualCommandSet_Manager>(0x4B37);
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->AddDeviceInterface(GetParam().kind, GetParam().device, "ZELTO SERIAL V2", "RS232",
                                                  &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        m_handle = m_manager->OpenDevice(GetParam().kind, GetParam().device, "ZELTO SERIAL V2", "RS232", m_port,
                                         &errorInfo);
        ASSERT_NE(m_handle, 0u) << std::hex << errorInfo.GetErrorCode();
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

    Bytes GetObject(uint16_t index, uint8_t subIndex, uint32_t size, uint32_t* read)
    {
        const auto command = Run(CanOpen::kGetObject, index, subIndex, size);
        EXPECT_TRUE(Succeeded(*command)) << std::hex << index << " " << KmxErrorCode(*command);
        Bytes data(command->GetReturnParameterLength(0));
        if (!data.empty())
        {
            command->GetReturnParameterData(0, data.data(), static_cast<uint32_t>(data.size()));
        }
        *read = KmxReturn<uint32_t>(*command, 1);
        return data;
    }

    bool SetObject(uint16_t index, uint8_t subIndex, const Bytes& data)
    {
        std::unique_ptr<CCommandRoot> command = MakeKmxCommand(CanOpen::kSetObject);
        const uint32_t size = static_cast<uint32_t>(data.size());
        command->SetParameterData(0, &index, sizeof(index));
        command->SetParameterData(1, &subIndex, sizeof(subIndex));
        command->SetParameterData(2, data.data(), size);
        command->SetParameterData(3, &size, sizeof(size));
        m_manager->ExecuteCommand(command.get(), m_handle, 0);
        EXPECT_EQ(KmxReturn<uint32_t>(*command, 0), Succeeded(*command) ? size : 0u);
        return Succeeded(*command);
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
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}
}

TEST_P(BrelThroughKmxManagerTest, ObjectsOfOneTo1000BytesTravelWhole)
{
    uint32_t read = 0;
    for (const uint32_t size : {1u, 2u, 4u, 5u, 255u, 256u, 600u, 1000u})
    {
        Bytes written(size);
        for (uint32_t i = 0; i < size; ++i)
        {
            written[i] = static_cast<uint8_t>(i * 7 + size);
        }
        ASSERT_TRUE(SetObject(0x2201, 0, written)) << size;
        EXPECT_EQ(GetObject(0x2201, 0, size, &read), written) << size;
        EXPECT_EQ(read, size);
    }
    const std::string expected = "Brel Simulator";
    const auto name = Run(Scanning::kReadDeviceName);
    ASSERT_TRUE(Succeeded(*name)) << std::hex << KmxErrorCode(*name);
    std::string text(name->GetReturnParameterLength(0), '\0');
    name->GetReturnParameterData(0, text.data(), static_cast<uint32_t>(text.size()));
    EXPECT_EQ(text.c_str(), expected);
}

TEST_P(BrelThroughKmxManagerTest, IdentityAndOtherFamiliesIds)
{
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(Scanning::kReadVendorId), 0), 0xFBu);
    const auto version = Run(Device::kGetVersion);
    ASSERT_TRUE(Succeeded(*version)) << std::hex << KmxErrorCode(*version);
    EXPECT_EQ(KmxReturn<uint16_t>(*version, 0), 0x0200);
    EXPECT_EQ(KmxReturn<uint16_t>(*version, 2), 0x0001);
    const auto quickStop = Run(StateMachine::kGetQuickStopState);
    EXPECT_EQ(quickStop->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(KmxErrorCode(*quickStop), ErrorCode::kFunctionNotSupported);
}

TEST_P(BrelThroughKmxManagerTest, StateMachineAndSetPointsReachTheDrive)
{
    uint32_t read = 0;
    ASSERT_TRUE(Succeeded(*Run(OperationMode::kSetOperationMode, int8_t{-1})));
    EXPECT_EQ(KmxReturn<int8_t>(*Run(OperationMode::kGetOperationMode), 0), 8);
    for (const auto& [must, written] : {std::pair<int32_t, Bytes>{1234, {247, 0}}, {-1234, {0x09, 0xFF}}})
    {
        ASSERT_TRUE(Succeeded(*Run(OperationMode::kSetCurrentMustWithNominalCurrent,
                                   static_cast<uint64_t>(static_cast<int64_t>(must)), uint32_t{5000})));
        EXPECT_EQ(GetObject(0x6071, 0, 2, &read), written);
    }
    const auto enable = Run(StateMachine::kSetEnableState);
    ASSERT_TRUE(Succeeded(*enable)) << std::hex << KmxErrorCode(*enable);
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(StateMachine::kGetDeviceState), 0), 2u);
    const auto disable = Run(StateMachine::kSetDisableState);
    ASSERT_TRUE(Succeeded(*disable)) << std::hex << KmxErrorCode(*disable);
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(StateMachine::kGetDisableState), 0), 1u);
}

INSTANTIATE_TEST_SUITE_P(Routes, BrelThroughKmxManagerTest,
                         ::testing::Values(SRoute{"DRIVE 2", "PRAX2"}, SRoute{"DRIVE 2", "BREL"},
                                           SRoute{"DRIVE 3", "PRAX2"}, SRoute{"DRIVE 3", "BREL"},
                                           SRoute{"CONTROLLER", "PRAX2"}, SRoute{"CONTROLLER", "BREL"},
                                           SRoute{"AXIS", "PRAX2"}, SRoute{"AXIS", "BREL"}),
                         RouteName);
