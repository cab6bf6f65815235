// The simulated Kora2 reached through the KMX manager: a "DRIVE 2" virtual device opened on
// "KORA2" / "ZELTO SERIAL V2" / "RS232", KMX commands run on the KMX handle. Object access of 1 to
// 1000 bytes, expedited and in 59-byte segments, an object shorter than asked, store, and the
// identity and transfer-rate reads.
#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/Command_KMX_Scanning.h"
#include "core/command/Command_KMX_StateMachine.h"
#include "kmx/Command_KMX_Motion.h"
#include "kmx/Command_KMX_OperationMode.h"
#include "core/error/ErrorCodes.h"
#include "core/command/KmxCommandIds.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using KmxCommandId::CanOpen::kGetObject;
using KmxCommandId::CanOpen::kSetObject;
using KmxCommandId::CanOpen::kStore;

std::string Kora2ModelText()
{
    std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/kora2.sim");
    std::stringstream text;
    text << file.rdbuf();
    return text.str() + "\nObject 0x1010 1 UInt32 rw 0\nObject 0x2002 0 UInt16 rw 5\n";
}

class Kora2ThroughKmxManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string model = m_simulator.WriteFile("kora2.sim", Kora2ModelText());
        ASSERT_TRUE(m_simulator.Start({"--pty", "--register-port", "-cf:" + model}));
        ASSERT_TRUE(m_simulator.ReadLine(m_port, 5000)) << m_simulator.GetErrorOutput();
        m_manager = std::make_unique<CVirtualCommandSet_Manager>(0x4B37);
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->AddDeviceInterface("DRIVE 2", "KORA2", "ZELTO SERIAL V2", "RS232", &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        m_handle = m_manager->OpenDevice("DRIVE 2", "KORA2", "ZELTO SERIAL V2", "RS232", m_port, &errorInfo);
        ASSERT_NE(m_handle, 0u) << std::hex << errorInfo.GetErrorCode();
        // The node the serial link ends at.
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

    bool Run(CCommandRoot& command)
    {
        m_manager->ExecuteCommand(&command, m_handle, 0);
        return command.GetStatus() == CommandStatus::Successful;
    }

    static uint32_t ErrorCodeOf(const CCommandRoot& command)
    {
        uint32_t code = 0;
        command.GetErrorCode(&code);
        return code;
    }

    bool GetObject(uint16_t index, uint8_t subIndex, uint32_t size, std::vector<uint8_t>& data, uint32_t* bytesRead)
    {
        CCommand_KMX_CanOpen command(kGetObject);
        command.SetParameterData(0, &index, sizeof(index));
        command.SetParameterData(1, &subIndex, sizeof(subIndex));
        command.SetParameterData(2, &size, sizeof(size));
        const bool ok = Run(command);
        data.assign(command.GetReturnParameterLength(0), 0);
        if (!data.empty())
        {
            command.GetReturnParameterData(0, data.data(), static_cast<uint32_t>(data.size()));
        }
        command.GetReturnParameterData(1, bytesRead, sizeof(*bytesRead));
        EXPECT_TRUE(ok) << std::hex << ErrorCodeOf(command);
        return ok;
    }

    bool SetObject(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& data)
    {
        CCommand_KMX_CanOpen command(kSetObject);
        const uint32_t size = static_cast<uint32_t>(data.size());
        command.SetParameterData(0, &index, sizeof(index));
        command.SetParameterData(1, &subIndex, sizeof(subIndex));
        command.SetParameterData(2, data.data(), size);
        command.SetParameterData(3, &size, sizeof(size));
        const bool ok = Run(command);
        uint32_t written = 0;
        command.GetReturnParameterData(0, &written, sizeof(written));
        EXPECT_EQ(written, ok ? size : 0u) << std::hex << ErrorCodeOf(command);
        return ok;
    }

    CTemporarySettingsRoot m_root;
    CSimulatorProcess m_simulator;
    std::string m_port;
    std::unique_ptr<CVirtualCommandSet_Manager> m_manager;
    uint32_t m_handle = 0;
};
}

TEST_F(Kora2ThroughKmxManagerTest, ObjectsTravelWholeExpeditedAndInSegments)
{
    for (const uint32_t size : {1U, 4U, 5U, 59U, 60U, 100U, 1000U})
    {
        SCOPED_TRACE(size);
        std::vector<uint8_t> data(size);
        for (uint32_t position = 0; position < size; ++position)
        {
            data[position] = static_cast<uint8_t>(position * 13 + size);
        }
        const uint8_t subIndex = size == 1 ? 1 : 0;
        const uint16_t index = size == 1 ? 0x2200 : 0x2201;
        if (size == 4)
        {
            ASSERT_TRUE(SetObject(0x2200, 3, data));
            std::vector<uint8_t> read;
            uint32_t bytesRead = 0;
            ASSERT_TRUE(GetObject(0x2200, 3, 4, read, &bytesRead));
            EXPECT_EQ(read, data);
            EXPECT_EQ(bytesRead, 4U);
            continue;
        }
        ASSERT_TRUE(SetObject(index, subIndex, data));
        std::vector<uint8_t> read;
        uint32_t bytesRead = 0;
        ASSERT_TRUE(GetObject(index, subIndex, size, read, &bytesRead));
        EXPECT_EQ(read, data);
        EXPECT_EQ(bytesRead, size);
    }
}

TEST_F(Kora2ThroughKmxManagerTest, AnObjectShorterThanAskedGivesZerosAfterItsBytes)
{
    const std::vector<uint8_t> name = {'K', 'o', 'r', 'a', '2', ' ', 'S'};
    std::vector<uint8_t> read;
    uint32_t bytesRead = 0;
    ASSERT_TRUE(GetObject(0x1008, 0, 64, read, &bytesRead));
    ASSERT_EQ(read.size(), 64U);
    EXPECT_EQ(bytesRead, 15U);
    EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.begin() + 7), name);
    EXPECT_EQ(std::vector<uint8_t>(read.begin() + 15, read.end()), std::vector<uint8_t>(49, 0));
}

TEST_F(Kora2ThroughKmxManagerTest, IdentityStoreAndTheSerialRate)
{
    CCommand_KMX_Scanning vendor(KmxCommandId::Scanning::kReadVendorId);
    ASSERT_TRUE(Run(vendor)) << std::hex << ErrorCodeOf(vendor);
    uint32_t vendorId = 0;
    vendor.GetReturnParameterData(0, &vendorId, sizeof(vendorId));
    EXPECT_EQ(vendorId, 0xFBU);

    CCommand_KMX_CanOpen store(kStore);
    EXPECT_TRUE(Run(store)) << std::hex << ErrorCodeOf(store);

    CCommand_KMX_Scanning rate(KmxCommandId::Scanning::kReadTransferRate);
    ASSERT_TRUE(Run(rate)) << std::hex << ErrorCodeOf(rate);
    uint32_t bitRate = 0;
    rate.GetReturnParameterData(0, &bitRate, sizeof(bitRate));
    EXPECT_EQ(bitRate, 115200U);

    // Set 0x3 ids reach the Drive 2 table; 0xE0003 is in no table.
    CCommand_KMX_StateMachine deviceState(KmxCommandId::StateMachine::kGetDeviceState);
    EXPECT_FALSE(Run(deviceState));
    EXPECT_EQ(ErrorCodeOf(deviceState), ErrorCode::kFunctionNotSupported);
}

TEST_F(Kora2ThroughKmxManagerTest, TheDriveIsEnabledAndMovesToATargetPosition)
{
    CCommand_KMX_StateMachine enable(KmxCommandId::StateMachine::kSetEnableState);
    ASSERT_TRUE(Run(enable)) << std::hex << ErrorCodeOf(enable);
    CCommand_KMX_StateMachine enabled(KmxCommandId::StateMachine::kGetEnableState);
    ASSERT_TRUE(Run(enabled));
    int32_t isEnabled = 0;
    enabled.GetReturnParameterData(0, &isEnabled, sizeof(isEnabled));
    EXPECT_NE(isEnabled, 0);

    CCommand_KMX_OperationMode move(KmxCommandId::OperationMode::kMoveToPosition);
    const int32_t target = 1000;
    const int32_t absolute = 1;
    const int32_t immediately = 0;
    move.SetParameterData(0, &target, sizeof(target));
    move.SetParameterData(1, &absolute, sizeof(absolute));
    move.SetParameterData(2, &immediately, sizeof(immediately));
    ASSERT_TRUE(Run(move)) << std::hex << ErrorCodeOf(move);

    // The axis runs at the profile velocity of 1000 per second.
    int32_t position = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (position != target && std::chrono::steady_clock::now() < deadline)
    {
        CCommand_KMX_Motion read(KmxCommandId::Motion::kGetPositionIs);
        ASSERT_TRUE(Run(read));
        read.GetReturnParameterData(0, &position, sizeof(position));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(position, target);

    CCommand_KMX_StateMachine disable(KmxCommandId::StateMachine::kSetDisableState);
    EXPECT_TRUE(Run(disable)) << std::hex << ErrorCodeOf(disable);
}
