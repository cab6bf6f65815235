// PraxSimulator as a gateway device (--can-gateway:): a Kora4 on a pseudo-terminal whose requests
// for node 5 go out as SDO transfers on the simulated CAN bus, where another simulator process
// plays node 5, driven with the test's own ZeltoSerialV2 codec: the node's answers, its NMT
// state from the gateway's NMT service, and the command line's refusals.
#include "TestSerialV2Line.h"

#include "simulator/launcher/CanGatewayProcesses.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr uint8_t kReadObject = 0x60;
constexpr uint8_t kWriteObject = 0x68;
constexpr uint8_t kSendNmtService = 0x70;
constexpr uint8_t kNodeId = 5;

class PraxSimulatorGatewayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_processes.Start(GetKora4ModelText(),
                                      {{kNodeId, GetKora4ModelText("Object 0x1018 4 UInt32 ro 0x00050505\n")}}))
            << m_processes.GetError();
        ASSERT_TRUE(m_line.OpenPty(m_processes.GetPort()));
    }

    // The code of the read of the node's object, and its 4 data bytes.
    uint32_t ReadNode(uint8_t nodeId, uint16_t index, uint8_t subIndex, std::vector<uint8_t>& data)
    {
        std::vector<uint8_t> answer;
        EXPECT_TRUE(m_line.Exchange(kReadObject, {nodeId, static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8),
                                                  subIndex},
                                    answer));
        if (answer.size() < 8)
        {
            return 0xFFFFFFFF;
        }
        data.assign(answer.begin() + 4, answer.begin() + 8);
        return static_cast<uint32_t>(answer[0] | answer[1] << 8 | answer[2] << 16 | answer[3] << 24);
    }

    CTemporarySettingsRoot m_root;
    CCanGatewayProcesses m_processes;
    CTestSerialV2Line m_line;
};

// The gateway at CAN bit-rate code 2 on a bus of code 3.
class PraxSimulatorGatewayBitRateTest : public PraxSimulatorGatewayTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_processes.Start(GetKora4ModelText("Object 0x2001 0 UInt16 rw 2 range=0..9\n"),
                                      {{kNodeId, GetKora4ModelText()}}, {"--can-bit-rate:3"}))
            << m_processes.GetError();
        ASSERT_TRUE(m_line.OpenPty(m_processes.GetPort()));
    }
};
} // namespace

TEST_F(PraxSimulatorGatewayBitRateTest, OnlyAGatewayAtTheBussRateReachesTheNodes)
{
    std::vector<uint8_t> data;
    EXPECT_EQ(ReadNode(kNodeId, 0x1000, 0, data), 0x05040000u);
    std::vector<uint8_t> answer;
    ASSERT_TRUE(m_line.Exchange(kWriteObject, {0, 0x01, 0x20, 0, 3, 0, 0, 0}, answer));
    ASSERT_EQ(ReadNode(kNodeId, 0x1000, 0, data), 0u);
    EXPECT_EQ(data, std::vector<uint8_t>({0x92, 0x01, 0x02, 0x00}));
    // The gateway's own objects answer at any rate.
    ASSERT_TRUE(m_line.Exchange(kWriteObject, {0, 0x01, 0x20, 0, 1, 0, 0, 0}, answer));
    EXPECT_EQ(ReadNode(0, 0x1000, 0, data), 0u);
    EXPECT_EQ(ReadNode(kNodeId, 0x1000, 0, data), 0x05040000u);
}

TEST_F(PraxSimulatorGatewayTest, TheNodeAnswersAndFollowsTheGatewaysNmtService)
{
    std::vector<uint8_t> data;
    ASSERT_EQ(ReadNode(kNodeId, 0x1018, 4, data), 0u);
    EXPECT_EQ(data, std::vector<uint8_t>({0x05, 0x05, 0x05, 0x00}));
    // The gateway device's own object and the node's missing one.
    ASSERT_EQ(ReadNode(0, 0x1018, 4, data), 0u);
    EXPECT_NE(data, std::vector<uint8_t>({0x05, 0x05, 0x05, 0x00}));
    EXPECT_EQ(ReadNode(kNodeId, 0x2FFF, 0, data), 0x06020000u);

    // A stopped node answers no SDO request: the gateway device's time-out; started, it answers.
    std::vector<uint8_t> answer;
    ASSERT_TRUE(m_line.Exchange(kSendNmtService, {kNodeId, 0, 0x02, 0}, answer));
    EXPECT_EQ(ReadNode(kNodeId, 0x1018, 4, data), 0x05040000u);
    ASSERT_TRUE(m_line.Exchange(kSendNmtService, {kNodeId, 0, 0x01, 0}, answer));
    EXPECT_EQ(ReadNode(kNodeId, 0x1018, 4, data), 0u);
    // No node 9 on the bus.
    EXPECT_EQ(ReadNode(9, 0x1018, 4, data), 0x05040000u);
}

TEST(PraxSimulatorGatewayCommandLine, RefusesWhatCannotBeAGatewayDevice)
{
    CSimulatorProcess files;
    const std::string model = files.WriteFile("kora4.sim", GetKora4ModelText());
    const struct
    {
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"--pty", "-cf:" + model, "--can-gateway:0"}, 2, "--can-gateway: needs the hub's port, 1 to 65535"},
        {{"--pty", "-cf:" + model, "--can-gateway:x"}, 2, "--can-gateway: needs the hub's port, 1 to 65535"},
        {{"--ethercat-udp:127.255.255.255", "--can-gateway:1000"}, 2, "--can-gateway: is for the serial lines"},
        {{"--can-node:5," + model, "--can-gateway:1000"}, 2, "--can-node: goes with --can-hub: and --pcap: only"},
        {{"--pty", "-cf:" + model, "--can-bit-rate:3"}, 2, "--can-bit-rate: needs --can-gateway:"},
        {{"--pty", "-cf:" + model, "--can-gateway:1000", "--can-bit-rate:10"}, 2,
         "--can-bit-rate: needs a bit-rate code up to 9"},
        {{"--pty", "-cf:" + model, "--can-gateway:1000", "--can-bit-rate:"}, 2,
         "--can-bit-rate: needs a bit-rate code up to 9"},
        // Port 1 on loopback: nobody listens there.
        {{"--pty", "-cf:" + model, "--can-gateway:1"}, 1, "cannot connect to the CAN hub at 127.0.0.1:1"},
    };
    for (const auto& testCase : cases)
    {
        CSimulatorProcess process;
        ASSERT_TRUE(process.Start(testCase.arguments));
        int exitCode = 0;
        ASSERT_TRUE(process.WaitForExit(3000, exitCode)) << testCase.message;
        EXPECT_EQ(exitCode, testCase.exitCode) << testCase.message;
        EXPECT_NE(process.GetErrorOutput().find(testCase.message), std::string::npos)
            << "got: " << process.GetErrorOutput() << "\nwanted: " << testCase.message;
    }
}
