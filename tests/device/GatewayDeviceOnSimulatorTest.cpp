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
#include "simulator/launcher/CanHubRawClient.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr uint8_t kNodeId = 5;
constexpr uint32_t kNodeSerialNumber = 0x00050505;
constexpr uint32_t kNodeSdoRequest = 0x600 + kNodeId;
constexpr uint32_t kGatewayAnswerTimeout = 1500;
using SFrame = CCanHubRawClient::SFrame;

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
    // The gateway carries LSS frames (the Kora gateway does not).
    bool lss;
    // A segmented read through it announces the object's size (else 0: not known).
    bool announcesSize;
};

const SGatewayDevice kGatewayDevices[] = {
    {"KORA2", "KORA2", "ZELTO SERIAL V2", "kora2.sim", "", nullptr, 0, true, false},
    {"KORA2_V1", "KORA2", "ZELTO_RS232", "kora2.sim", "--wire:ZeltoSerialV1", nullptr, 0, true, false},
    {"KORA_V1", "KORA", "ZELTO_RS232", "kora.sim", "", nullptr, 0, false, false},
    // The node is on the bus behind port 1, which the model leaves to the CAN side.
    {"LUMO", "KORA P", "INFOTEAM SERIAL", "lumo.sim", "", "PortNumber", 1, true, true},
    {"LUMO2", "KORA2 P", "ZELTO SERIAL V2", "lumo2.sim", "", "RemoteNetworkId", 2, true, true},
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
        // Each segment goes through two simulator processes and the hub: on a loaded machine a
        // round trip can take longer than the port's 500 ms.
        uint32_t baudrate = 0;
        uint32_t timeout = 0;
        ASSERT_TRUE(m_manager.GetProtocolStackSettings(m_gateway, &baudrate, &timeout, &errorInfo));
        ASSERT_TRUE(m_manager.SetProtocolStackSettings(m_gateway, baudrate, kGatewayAnswerTimeout, false, &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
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

    // A segmented upload, segment after segment up to the last; the size its initiate announced.
    uint32_t ReadSegmented(uint16_t index, uint8_t subIndex, std::vector<uint8_t>& value,
                           uint32_t* completeSize = nullptr)
    {
        value.clear();
        CCommand_DCS_Kora4 initiate(0x70011);
        const uint32_t size = 255;
        initiate.SetParameterData(0, &index, sizeof(index));
        initiate.SetParameterData(1, &subIndex, sizeof(subIndex));
        initiate.SetParameterData(2, &size, sizeof(size));
        uint32_t code = Run(initiate);
        if (completeSize != nullptr)
        {
            initiate.GetReturnParameterData(1, completeSize, sizeof(*completeSize));
        }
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

    // Connects the client to the hub; once it has a frame of the gateway device's (the node's
    // answer to a read), the hub relays to it.
    void JoinBus(CCanHubRawClient& raw)
    {
        ASSERT_TRUE(raw.Connect(m_processes.GetHubPort()));
        SFrame frame;
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            uint32_t value = 0;
            ASSERT_EQ(Read(0x1018, 4, value), 0u);
            if (raw.Receive(100, frame))
            {
                Drain(raw);
                return;
            }
        }
        FAIL() << "the hub relays nothing to the client";
    }

    // Drops what the client has received so far.
    static void Drain(CCanHubRawClient& raw)
    {
        SFrame frame;
        while (raw.Receive(50, frame))
        {
        }
    }

    // The next frame of the identifier within a bounded wait; false when none came.
    static bool ReceiveOf(CCanHubRawClient& raw, uint32_t identifier, SFrame& frame)
    {
        for (int frames = 0; frames < 200; ++frames)
        {
            if (!raw.Receive(500, frame))
            {
                return false;
            }
            if (frame.identifier == identifier)
            {
                return true;
            }
        }
        return false;
    }

    static std::vector<uint8_t> Counting(size_t size)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
        {
            bytes[i] = static_cast<uint8_t>(i * 11 + size);
        }
        return bytes;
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
    for (const size_t size : {5u, 7u, 8u, 63u, 64u, 300u, 1000u})
    {
        const std::vector<uint8_t> written = Counting(size);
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

// An object too large for the expedited read gives its first 4 bytes from its segments, never
// zeros, and the segmented read of the same object that follows brings it whole.
TEST_P(GatewayDeviceOnSimulatorTest, AReadOfALargeObjectLeavesTheSegmentedReadWhole)
{
    const std::vector<uint8_t> written = Counting(5);
    ASSERT_EQ(WriteSegmented(0x2201, 0, written, 7), 0u);
    for (int round = 0; round < 2; ++round)
    {
        uint32_t value = 0xFFFFFFFF;
        ASSERT_EQ(Read(0x2201, 0, value), 0u) << round;
        EXPECT_EQ(value, static_cast<uint32_t>(written[0] | written[1] << 8 | written[2] << 16 | written[3] << 24))
            << round;
        std::vector<uint8_t> read;
        uint32_t announced = 0xFFFFFFFF;
        ASSERT_EQ(ReadSegmented(0x2201, 0, read, &announced), 0u) << round;
        EXPECT_EQ(read, written) << round;
        // The size, or 0 where the gateway device does not tell it; never a wrong one.
        EXPECT_EQ(announced, GetParam().announcesSize ? written.size() : 0u) << round;
    }
}

// The node hears a segmented write as it goes: the initiate at once (so that its refusal answers
// the initiate), the segments before the host has sent its last one.
TEST_P(GatewayDeviceOnSimulatorTest, SegmentedWriteReachesTheNodeAsItGoes)
{
    CCanHubRawClient raw;
    JoinBus(raw);
    const std::vector<uint8_t> value = Counting(300);
    CCommand_DCS_Kora4 initiate(0x70014);
    const uint16_t index = 0x2201;
    const uint8_t subIndex = 0;
    const auto size = static_cast<uint32_t>(value.size());
    initiate.SetParameterData(0, &index, sizeof(index));
    initiate.SetParameterData(1, &subIndex, sizeof(subIndex));
    initiate.SetParameterData(2, &size, sizeof(size));
    ASSERT_EQ(Run(initiate), 0u);
    SFrame frame;
    ASSERT_TRUE(ReceiveOf(raw, kNodeSdoRequest, frame));
    EXPECT_EQ(frame.data[0], 0x21u);
    EXPECT_EQ(frame.data[4] | frame.data[5] << 8, 300);

    uint8_t toggle = 0;
    for (size_t position = 0; position + 7 < value.size(); position += 7)
    {
        CCommand_DCS_Kora4 write(0x70015);
        write.SetParameterData(0, &toggle, sizeof(toggle));
        write.SetParameterData(1, value.data() + position, 7);
        ASSERT_EQ(Run(write), 0u) << position;
        toggle ^= 1;
    }
    // Every gateway has forwarded its first device segments by now (at most 255 bytes each).
    ASSERT_TRUE(ReceiveOf(raw, kNodeSdoRequest, frame));
    EXPECT_EQ(frame.data[0], 0x00u);
    EXPECT_EQ(std::vector<uint8_t>(frame.data.begin() + 1, frame.data.end()),
              std::vector<uint8_t>(value.begin(), value.begin() + 7));
    CCommand_DCS_Kora4 last(0x70015);
    const auto lastControl = static_cast<uint8_t>(toggle | 0x02);
    const size_t rest = value.size() % 7 == 0 ? 7 : value.size() % 7;
    last.SetParameterData(0, &lastControl, sizeof(lastControl));
    last.SetParameterData(1, value.data() + value.size() - rest, static_cast<uint32_t>(rest));
    ASSERT_EQ(Run(last), 0u);
    std::vector<uint8_t> read;
    ASSERT_EQ(ReadSegmented(index, subIndex, read), 0u);
    EXPECT_EQ(read, value);

    // A read-only object: the node refuses the initiate, and the gateway device says so there.
    const uint16_t identity = 0x1018;
    const uint8_t serial = 4;
    const uint32_t four = 4;
    CCommand_DCS_Kora4 refused(0x70014);
    refused.SetParameterData(0, &identity, sizeof(identity));
    refused.SetParameterData(1, &serial, sizeof(serial));
    refused.SetParameterData(2, &four, sizeof(four));
    EXPECT_EQ(Run(refused), 0x06010002u);
}

// The gateway device puts its CAN and LSS frames on the bus: a frame sent arrives as it was sent,
// a requested frame is the answer to its remote frame, and the node's LSS slave answers through it.
TEST_P(GatewayDeviceOnSimulatorTest, CanAndLssFramesTravelTheBus)
{
    CCanHubRawClient raw;
    JoinBus(raw);
    const uint16_t sentId = 0x123;
    const uint16_t three = 3;
    const std::vector<uint8_t> bytes = {0x11, 0x22, 0x33};
    CCommand_DCS_Kora4 send(0x70030);
    send.SetParameterData(0, &sentId, sizeof(sentId));
    send.SetParameterData(1, &three, sizeof(three));
    send.SetParameterData(2, bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_EQ(Run(send), 0u);
    SFrame frame;
    ASSERT_TRUE(ReceiveOf(raw, sentId, frame));
    EXPECT_EQ(frame.flags, 0u);
    EXPECT_EQ(frame.dlc, 3u);
    EXPECT_EQ(std::vector<uint8_t>(frame.data.begin(), frame.data.begin() + 3), bytes);

    // Another tool on the bus answers the remote frame.
    const uint16_t requestedId = 0x124;
    const uint16_t two = 2;
    std::thread answerer([&raw] {
        SFrame remote;
        if (ReceiveOf(raw, requestedId, remote) && (remote.flags & 0x02) != 0)
        {
            SFrame answer;
            answer.identifier = requestedId;
            answer.dlc = 2;
            answer.data = {0xAB, 0xCD};
            raw.Send(answer);
        }
    });
    CCommand_DCS_Kora4 request(0x70031);
    request.SetParameterData(0, &requestedId, sizeof(requestedId));
    request.SetParameterData(1, &two, sizeof(two));
    const uint32_t requestCode = Run(request);
    answerer.join();
    ASSERT_EQ(requestCode, 0u);
    std::vector<uint8_t> answered(request.GetReturnParameterLength(1));
    request.GetReturnParameterData(1, answered.data(), static_cast<uint32_t>(answered.size()));
    EXPECT_EQ(answered, (std::vector<uint8_t>{0xAB, 0xCD}));

    // LSS: switch every node to configuration, ask the node id; the node's answer comes back.
    CCommand_DCS_Kora4 configure(0x70040);
    const std::vector<uint8_t> switchGlobal = {0x04, 0x01, 0, 0, 0, 0, 0, 0};
    configure.SetParameterData(0, switchGlobal.data(), static_cast<uint32_t>(switchGlobal.size()));
    if (!GetParam().lss)
    {
        EXPECT_NE(Run(configure), 0u);
        return;
    }
    ASSERT_EQ(Run(configure), 0u);
    ASSERT_TRUE(ReceiveOf(raw, 0x7E5, frame));
    EXPECT_EQ(frame.data[0], 0x04u);
    CCommand_DCS_Kora4 inquire(0x70040);
    const std::vector<uint8_t> inquireNodeId = {0x5E, 0, 0, 0, 0, 0, 0, 0};
    inquire.SetParameterData(0, inquireNodeId.data(), static_cast<uint32_t>(inquireNodeId.size()));
    ASSERT_EQ(Run(inquire), 0u);
    CCommand_DCS_Kora4 read(0x70041);
    const uint16_t timeout = 300;
    read.SetParameterData(0, &timeout, sizeof(timeout));
    ASSERT_EQ(Run(read), 0u);
    std::vector<uint8_t> lss(read.GetReturnParameterLength(1));
    read.GetReturnParameterData(1, lss.data(), static_cast<uint32_t>(lss.size()));
    ASSERT_GE(lss.size(), 2u);
    EXPECT_EQ(lss[0], 0x5Eu);
    EXPECT_EQ(lss[1], kNodeId);
}

INSTANTIATE_TEST_SUITE_P(Gateways, GatewayDeviceOnSimulatorTest, ::testing::ValuesIn(kGatewayDevices), GatewayName);
