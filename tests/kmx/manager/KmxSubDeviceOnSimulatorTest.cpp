// A Kora4 node behind a Kora4 gateway device, end to end through the KMX manager: the gateway
// device is the simulator on a pseudo-terminal ("KORA4" / "ZELTO SERIAL V2" / "RS232"), node 5 a
// simulated CANopen node on the CAN bus behind it. The node's objects of 1 to 1000 bytes travel
// through the sub-device handle, the sub-device names its gateway, CloseSubDevices leaves the
// gateway working, and a sub-device on the gateway's own stack is refused.
#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "simulator/launcher/CanGatewayProcesses.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using KmxCommandId::CanOpen::kGetObject;
using KmxCommandId::CanOpen::kSetObject;

constexpr uint8_t kNodeId = 5;
constexpr uint32_t kGatewaySerialNumber = 0x0000CAFE;
constexpr uint32_t kNodeSerialNumber = 0x00050505;

std::string SerialNumberLine(uint32_t serialNumber)
{
    return "Object 0x1018 4 UInt32 ro " + std::to_string(serialNumber) + "\n";
}

class KmxSubDeviceOnSimulatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string domain = "Object 0x2201 0 Domain rw hex: size=1000\n";
        ASSERT_TRUE(m_processes.Start(GetKora4ModelText(domain + SerialNumberLine(kGatewaySerialNumber)),
                                      {{kNodeId, GetKora4ModelText(domain + SerialNumberLine(kNodeSerialNumber) +
                                                                   "Object 0x2000 0 UInt8 rw 5 range=1..127\n")}}))
            << m_processes.GetError();

        m_manager = std::make_unique<CVirtualCommandSet_Manager>(0x4B37);
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->AddDeviceInterface("DRIVE 3", "KORA4", "ZELTO SERIAL V2", "RS232", &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        m_gateway = m_manager->OpenDevice("DRIVE 3", "KORA4", "ZELTO SERIAL V2", "RS232", m_processes.GetPort(),
                                          &errorInfo);
        ASSERT_NE(m_gateway, 0u) << std::hex << errorInfo.GetErrorCode();
        ASSERT_TRUE(
            m_manager->AddGatewayProtocolStack("DRIVE 3", "KORA4", "CANopen", "KORA4", "ZELTO SERIAL V2", &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
    }

    void TearDown() override
    {
        if (m_manager)
        {
            // Closing waits a round of the port-update worker; the manual clock lets it pass.
            CManualClockScope clock;
            EXPECT_TRUE(m_manager->CloseAllDevices(nullptr));
            EXPECT_TRUE(m_manager->IsEmpty());
            m_manager.reset();
        }
    }

    uint32_t OpenNode(CErrorInfo* errorInfo = nullptr)
    {
        const uint32_t node = m_manager->OpenSubDevice("DRIVE 3", "KORA4", "CANopen", m_gateway, errorInfo);
        if (node != 0)
        {
            EXPECT_TRUE(m_manager->SetLayerParameter(Layer::Device, node, "NodeId", &kNodeId, 1, nullptr));
        }
        return node;
    }

    static uint32_t ErrorCodeOf(const CCommandRoot& command)
    {
        uint32_t code = 0;
        command.GetErrorCode(&code);
        return code;
    }

    // Reads the object through the handle; its data, or the error code as the failure.
    ::testing::AssertionResult GetObject(uint32_t handle, uint16_t index, uint8_t subIndex, uint32_t size,
                                         std::vector<uint8_t>& data)
    {
        CCommand_KMX_CanOpen command(kGetObject);
        command.SetParameterData(0, &index, sizeof(index));
        command.SetParameterData(1, &subIndex, sizeof(subIndex));
        command.SetParameterData(2, &size, sizeof(size));
        m_manager->ExecuteCommand(&command, handle, 0);
        if (command.GetStatus() != CommandStatus::Successful)
        {
            return ::testing::AssertionFailure() << "error " << CodeText(ErrorCodeOf(command));
        }
        data.assign(command.GetReturnParameterLength(0), 0);
        if (!data.empty())
        {
            command.GetReturnParameterData(0, data.data(), static_cast<uint32_t>(data.size()));
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult SetObject(uint32_t handle, uint16_t index, uint8_t subIndex,
                                         const std::vector<uint8_t>& data)
    {
        CCommand_KMX_CanOpen command(kSetObject);
        const uint32_t size = static_cast<uint32_t>(data.size());
        command.SetParameterData(0, &index, sizeof(index));
        command.SetParameterData(1, &subIndex, sizeof(subIndex));
        command.SetParameterData(2, data.data(), size);
        command.SetParameterData(3, &size, sizeof(size));
        m_manager->ExecuteCommand(&command, handle, 0);
        if (command.GetStatus() != CommandStatus::Successful)
        {
            return ::testing::AssertionFailure() << "error " << CodeText(ErrorCodeOf(command));
        }
        return ::testing::AssertionSuccess();
    }

    static std::string CodeText(uint32_t code)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "0x%08X", code);
        return text;
    }

    uint32_t SerialNumberOf(uint32_t handle)
    {
        std::vector<uint8_t> data;
        uint32_t value = 0;
        EXPECT_TRUE(GetObject(handle, 0x1018, 4, 4, data));
        if (data.size() == sizeof(value))
        {
            std::memcpy(&value, data.data(), sizeof(value));
        }
        return value;
    }

    bool IsOpen(uint32_t handle)
    {
        CStdStr name;
        return m_manager->GetDeviceName(handle, &name, nullptr);
    }

    CTemporarySettingsRoot m_root;
    CCanGatewayProcesses m_processes;
    std::unique_ptr<CVirtualCommandSet_Manager> m_manager;
    uint32_t m_gateway = 0;
};
} // namespace

TEST_F(KmxSubDeviceOnSimulatorTest, TheNodesObjectsOfOneToAThousandBytesTravelWhole)
{
    const uint32_t node = OpenNode();
    ASSERT_NE(node, 0u);
    // The answers are the node's, not the gateway device's.
    EXPECT_EQ(SerialNumberOf(node), kNodeSerialNumber);
    EXPECT_EQ(SerialNumberOf(m_gateway), kGatewaySerialNumber);
    const std::vector<uint8_t> own = {0xAA, 0xBB};
    ASSERT_TRUE(SetObject(m_gateway, 0x2201, 0, own));

    for (const uint32_t size : {1u, 3u, 4u, 5u, 7u, 8u, 254u, 255u, 256u, 300u, 511u, 1000u})
    {
        std::vector<uint8_t> written(size);
        for (uint32_t i = 0; i < size; ++i)
        {
            written[i] = static_cast<uint8_t>(i * 13 + size);
        }
        ASSERT_TRUE(SetObject(node, 0x2201, 0, written)) << size;
        std::vector<uint8_t> read;
        ASSERT_TRUE(GetObject(node, 0x2201, 0, size, read)) << size;
        EXPECT_EQ(read, written) << size;
    }
    // The gateway device's own object of that index kept its value.
    std::vector<uint8_t> read;
    ASSERT_TRUE(GetObject(m_gateway, 0x2201, 0, 2, read));
    EXPECT_EQ(read, own);
}

TEST_F(KmxSubDeviceOnSimulatorTest, TheNodesRefusalsComeBackAsItsAbortCodes)
{
    const uint32_t node = OpenNode();
    ASSERT_NE(node, 0u);
    // The node's abort codes, from an expedited and a segmented transfer each; a node that does
    // not answer (none has id 9) is the gateway device's time-out code.
    std::vector<uint8_t> data;
    EXPECT_EQ(std::string(GetObject(node, 0x2FFF, 0, 4, data).message()), "error 0x06020000");
    EXPECT_EQ(std::string(GetObject(node, 0x2201, 1, 10, data).message()), "error 0x06090011");
    EXPECT_EQ(std::string(SetObject(node, 0x1018, 4, {1, 2, 3, 4}).message()), "error 0x06010002");
    EXPECT_EQ(std::string(SetObject(node, 0x2201, 0, std::vector<uint8_t>(1001, 7)).message()), "error 0x06070012");
    const uint8_t absent = 9;
    ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, node, "NodeId", &absent, 1, nullptr));
    EXPECT_EQ(std::string(GetObject(node, 0x1000, 0, 4, data).message()), "error 0x05040000");
    // The node answers again once it is addressed.
    ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, node, "NodeId", &kNodeId, 1, nullptr));
    EXPECT_EQ(SerialNumberOf(node), kNodeSerialNumber);
}

TEST_F(KmxSubDeviceOnSimulatorTest, TheSubDeviceNamesItsGatewayAndCloseSubDevicesKeepsTheGateway)
{
    const uint32_t node = OpenNode();
    ASSERT_NE(node, 0u);
    uint32_t gateway = 0;
    ASSERT_TRUE(m_manager->GetGatewayHandle(node, &gateway, nullptr));
    EXPECT_EQ(gateway, m_gateway);
    // A handle not behind a gateway names none, and its lock is free for the next call.
    CErrorInfo error;
    gateway = 7;
    EXPECT_FALSE(m_manager->GetGatewayHandle(m_gateway, &gateway, &error));
    EXPECT_EQ(gateway, 0u);
    EXPECT_EQ(SerialNumberOf(m_gateway), kGatewaySerialNumber);

    ASSERT_TRUE(m_manager->CloseSubDevices(m_gateway, nullptr));
    EXPECT_FALSE(IsOpen(node));
    ASSERT_TRUE(IsOpen(m_gateway));
    EXPECT_EQ(SerialNumberOf(m_gateway), kGatewaySerialNumber);

    // The node can be opened again behind the gateway that stayed open.
    const uint32_t again = OpenNode();
    ASSERT_NE(again, 0u);
    EXPECT_EQ(SerialNumberOf(again), kNodeSerialNumber);
}

TEST_F(KmxSubDeviceOnSimulatorTest, ASubDeviceOnTheGatewaysOwnStackIsRefused)
{
    CErrorInfo error;
    EXPECT_EQ(m_manager->OpenSubDevice("DRIVE 3", "KORA4", "ZELTO SERIAL V2", m_gateway, &error), 0u);
    EXPECT_EQ(error.GetErrorCode(), ErrorCode::kBadDeviceHandle);
    EXPECT_TRUE(IsOpen(m_gateway));
}
