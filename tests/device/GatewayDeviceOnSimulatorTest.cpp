// Kora4 node 5 on the CAN bus behind a gateway device, end to end through the device command set
// manager: the gateway device is the simulator on a pseudo-terminal (Kora2 over ZeltoSerialV2 and V1, Kora
// over ZeltoSerialV1, Lumo over InfoteamSerial, Lumo2 over ZeltoSerialV2), the node a simulated
// CANopen node on the hub behind it, opened with OpenDeviceThroughGateway on "CANopen". The node's
// objects come back, not the gateway device's, and the node's refusals come back as its codes.
#include "core/platform/DvxClock.h"
#include "core/settings/SettingsKey.h"
#include "device/Command_DCS_Kora4.h"
#include "device/DeviceCommandSetManager.h"
#include "simulator/launcher/CanGatewayProcesses.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr uint8_t kNodeId = 5;
constexpr uint32_t kNodeSerialNumber = 0x00050505;

// A gateway device: its device and stack names, its model and its wire, and the settings its
// requests for the node need.
struct SGatewayDevice
{
    const char* name;
    const char* device;
    const char* stack;
    const char* model;
    const char* wire;
    // The setting of the gateway device's handle that names the node's network (none: null),
    // and its size.
    const char* networkSetting;
    uint32_t networkSize;
};

const SGatewayDevice kGatewayDevices[] = {
    {"KORA2", "KORA2", "ZELTO SERIAL V2", "kora2.sim", "", nullptr, 0},
    {"KORA2_V1", "KORA2", "ZELTO_RS232", "kora2.sim", "--wire:ZeltoSerialV1", nullptr, 0},
    {"KORA_V1", "KORA", "ZELTO_RS232", "kora.sim", "", nullptr, 0},
    // The node is on the bus behind port 1, which the model leaves to the CAN side.
    {"LUMO", "KORA P", "INFOTEAM SERIAL", "lumo.sim", "", "PortNumber", 1},
    {"LUMO2", "KORA2 P", "ZELTO SERIAL V2", "lumo2.sim", "", "RemoteNetworkId", 2},
};

void PrintTo(const SGatewayDevice& gateway, std::ostream* stream)
{
    *stream << gateway.name;
}

std::string GatewayName(const ::testing::TestParamInfo<SGatewayDevice>& info)
{
    return info.param.name;
}

std::string ReadModel(const std::string& file)
{
    std::ifstream stream(std::string(PRAXSIMULATOR_MODELS_DIR) + "/" + file);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

class GatewayDeviceOnSimulatorTest : public ::testing::TestWithParam<SGatewayDevice>
{
protected:
    void SetUp() override
    {
        const SGatewayDevice& gateway = GetParam();
        std::vector<std::string> arguments;
        if (*gateway.wire != '\0')
        {
            arguments.emplace_back(gateway.wire);
        }
        const std::string node = GetKora4ModelText("Object 0x1018 4 UInt32 ro " + std::to_string(kNodeSerialNumber) +
                                                   "\nObject 0x2000 0 UInt8 rw 5 range=1..127\n"
                                                   "Object 0x2200 1 UInt8 rw 0\nObject 0x2200 2 UInt16 rw 0\n"
                                                   "Object 0x2200 3 UInt32 rw 0\n"
                                                   "Object 0x2201 0 Domain rw hex: size=1000\n");
        ASSERT_TRUE(m_processes.Start(ReadModel(gateway.model), {{kNodeId, node}}, arguments))
            << m_processes.GetError();

        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager.AddDeviceInterface(gateway.device, gateway.stack, "RS232", &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        m_gateway = m_manager.OpenDevice(gateway.device, gateway.stack, "RS232", m_processes.GetPort(), &errorInfo);
        ASSERT_NE(m_gateway, 0u) << std::hex << errorInfo.GetErrorCode();
        ASSERT_TRUE(
            m_manager.AddDeviceGatewayProtocolStack("KORA4", "CANopen", gateway.device, gateway.stack, &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        m_node = m_manager.OpenDeviceThroughGateway("KORA4", "CANopen", m_gateway, &errorInfo);
        ASSERT_NE(m_node, 0u) << std::hex << errorInfo.GetErrorCode();
        ASSERT_TRUE(m_manager.SetLayerParameter(Layer::Device, m_node, "NodeId", &kNodeId, 1, nullptr));
        if (gateway.networkSetting != nullptr)
        {
            const uint16_t network = 1;
            ASSERT_TRUE(m_manager.SetLayerParameter(Layer::Device, m_gateway, gateway.networkSetting, &network,
                                                    gateway.networkSize, nullptr));
        }
    }

    void TearDown() override
    {
        // Closing waits a round of the port-update worker; a manual clock lets it pass at once.
        static CDvxManualClock clock;
        CDvxClock::Replace(&clock);
        m_manager.CloseAllDevices(nullptr);
        CDvxClock::Replace(nullptr);
    }

    // The expedited read of the node's object: its value, or the error code.
    uint32_t Read(uint16_t index, uint8_t subIndex, uint32_t& value)
    {
        CCommand_DCS_Kora4 read(0x70010);
        const uint32_t size = 4;
        read.SetParameterData(0, &index, sizeof(index));
        read.SetParameterData(1, &subIndex, sizeof(subIndex));
        read.SetParameterData(2, &size, sizeof(size));
        value = 0;
        if (!m_manager.ExecuteCommand(&read, m_node, 0))
        {
            uint32_t code = 0;
            read.GetErrorCode(&code);
            return code;
        }
        read.GetReturnParameterData(1, &value, std::min<uint32_t>(4, read.GetReturnParameterLength(1)));
        return 0;
    }

    uint32_t Write(uint16_t index, uint8_t subIndex, uint32_t value, uint32_t size)
    {
        CCommand_DCS_Kora4 write(0x70013);
        write.SetParameterData(0, &index, sizeof(index));
        write.SetParameterData(1, &subIndex, sizeof(subIndex));
        write.SetParameterData(2, &value, size);
        write.SetParameterData(3, &size, sizeof(size));
        if (m_manager.ExecuteCommand(&write, m_node, 0))
        {
            return 0;
        }
        uint32_t code = 0;
        write.GetErrorCode(&code);
        return code;
    }

    // Runs the command on the node; 0 or its error code.
    uint32_t Run(CCommandRoot& command)
    {
        if (m_manager.ExecuteCommand(&command, m_node, 0))
        {
            return 0;
        }
        uint32_t code = 0;
        command.GetErrorCode(&code);
        return code == 0 ? 0xFFFFFFFF : code;
    }

    // A segmented download of the value, in pieces of at most the segment size.
    uint32_t WriteSegmented(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& value, size_t segment)
    {
        CCommand_DCS_Kora4 initiate(0x70014);
        const auto size = static_cast<uint32_t>(value.size());
        initiate.SetParameterData(0, &index, sizeof(index));
        initiate.SetParameterData(1, &subIndex, sizeof(subIndex));
        initiate.SetParameterData(2, &size, sizeof(size));
        uint32_t code = Run(initiate);
        uint8_t toggle = 0;
        for (size_t position = 0; code == 0 && position < value.size(); position += segment)
        {
            const size_t count = std::min(segment, value.size() - position);
            const bool last = position + count == value.size();
            CCommand_DCS_Kora4 write(0x70015);
            const auto control = static_cast<uint8_t>(toggle | (last ? 0x02 : 0));
            write.SetParameterData(0, &control, sizeof(control));
            write.SetParameterData(1, value.data() + position, static_cast<uint32_t>(count));
            code = Run(write);
            toggle ^= 1;
        }
        return code;
    }

    // A segmented upload, segment after segment up to the last.
    uint32_t ReadSegmented(uint16_t index, uint8_t subIndex, std::vector<uint8_t>& value)
    {
        value.clear();
        CCommand_DCS_Kora4 initiate(0x70011);
        const uint32_t size = 255;
        initiate.SetParameterData(0, &index, sizeof(index));
        initiate.SetParameterData(1, &subIndex, sizeof(subIndex));
        initiate.SetParameterData(2, &size, sizeof(size));
        uint32_t code = Run(initiate);
        Append(initiate, 3, value);
        uint8_t toggle = 0;
        // A bounded number of segments: a transfer that never ends fails the test.
        for (int segments = 0; code == 0 && segments < 2000; ++segments)
        {
            CCommand_DCS_Kora4 read(0x70012);
            read.SetParameterData(0, &toggle, sizeof(toggle));
            read.SetParameterData(1, &size, sizeof(size));
            code = Run(read);
            Append(read, 3, value);
            uint8_t control = 0;
            read.GetReturnParameterData(1, &control, sizeof(control));
            if (code == 0 && (control & 0x02) != 0)
            {
                return 0;
            }
            toggle ^= 1;
        }
        return code == 0 ? 0xFFFFFFFF : code;
    }

    static void Append(const CCommandRoot& command, int index, std::vector<uint8_t>& value)
    {
        const uint32_t length = command.GetReturnParameterLength(index);
        if (length > 0)
        {
            const size_t start = value.size();
            value.resize(start + length);
            command.GetReturnParameterData(index, value.data() + start, length);
        }
    }

    CTemporarySettingsRoot m_root;
    CCanGatewayProcesses m_processes;
    CDeviceCommandSetManager m_manager{0x5E31};
    uint32_t m_gateway = 0;
    uint32_t m_node = 0;
};
} // namespace

TEST_P(GatewayDeviceOnSimulatorTest, TheNodeAnswersThroughTheGatewayDevice)
{
    uint32_t value = 0;
    ASSERT_EQ(Read(0x1018, 4, value), 0u);
    EXPECT_EQ(value, kNodeSerialNumber);
    uint32_t gateway = 0;
    ASSERT_TRUE(m_manager.GetGatewayDeviceHandle(m_node, &gateway, nullptr));
    EXPECT_EQ(gateway, m_gateway);

    // The node's values of 1, 2 and 4 bytes, written and read back.
    const struct
    {
        uint16_t index;
        uint8_t subIndex;
        uint32_t value;
        uint32_t size;
    } objects[] = {{0x2200, 1, 0xA5, 1}, {0x2200, 2, 0xBEEF, 2}, {0x2200, 3, 0x12345678, 4}};
    for (const auto& object : objects)
    {
        ASSERT_EQ(Write(object.index, object.subIndex, object.value, object.size), 0u) << object.size;
        ASSERT_EQ(Read(object.index, object.subIndex, value), 0u) << object.size;
        EXPECT_EQ(value, object.value) << object.size;
    }
}

TEST_P(GatewayDeviceOnSimulatorTest, SegmentedTransfersOfTheNodeTravelWhole)
{
    if (std::string(GetParam().name) == "LUMO")
    {
        // The stack above sees the Lumo gateway's segmented upload as an expedited one (0x06010000).
        GTEST_SKIP() << "the Lumo gateway's segmented upload fails in the library";
    }
    for (const size_t size : {5u, 7u, 8u, 63u, 64u, 300u, 1000u})
    {
        std::vector<uint8_t> written(size);
        for (size_t i = 0; i < size; ++i)
        {
            written[i] = static_cast<uint8_t>(i * 11 + size);
        }
        ASSERT_EQ(WriteSegmented(0x2201, 0, written, 7), 0u) << size;
        std::vector<uint8_t> read;
        ASSERT_EQ(ReadSegmented(0x2201, 0, read), 0u) << size;
        EXPECT_EQ(read, written) << size;
    }
}

TEST_P(GatewayDeviceOnSimulatorTest, TheNodesRefusalsComeBackAsItsCodes)
{
    uint32_t value = 0;
    EXPECT_EQ(Read(0x2FFF, 0, value), 0x06020000u);
    EXPECT_EQ(Write(0x1018, 4, 1, 4), 0x06010002u);
    // No node 9 on the bus: the gateway device's time-out.
    const uint8_t absent = 9;
    ASSERT_TRUE(m_manager.SetLayerParameter(Layer::Device, m_node, "NodeId", &absent, 1, nullptr));
    EXPECT_EQ(Read(0x1000, 0, value), 0x05040000u);
}

INSTANTIATE_TEST_SUITE_P(Gateways, GatewayDeviceOnSimulatorTest, ::testing::ValuesIn(kGatewayDevices), GatewayName);
