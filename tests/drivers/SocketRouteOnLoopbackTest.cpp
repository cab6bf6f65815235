// The socket route through the interface manager on the loopback adapter, which the settings store
// admits, against the simulator's EtherCAT transport: the frame header on the way out and its
// check on the way in, the length limits, the read that never waits, frames of every size read
// back whole, and the simulator's capture as tshark decodes it.
#include "core/error/ErrorCodes.h"
#include "core/settings/SettingsKey.h"
#include "core/settings/TemporarySettingsRoot.h"
#include "drivers/gateways/GatewaySocketToSocketLib.h"
#include "drivers/ports/NetworkAdapterInfoHandling.h"
#include "drivers/ports/Port_Socket.h"
#include "drivers/handles/NetworkAdapters.h"
#include "interface/Command_I_Socket.h"
#include "interface/InterfaceManager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/support/LoopbackUdpLock.h"
#include "tests/support/Tshark.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
// Each test gets a fresh simulator, a temporary settings store that admits lo, and an open ETH0
// port. Write and Read send commands through the interface manager; SendAnswer goes past it
// straight to the receive socket, and ReadCapture shows what reached the simulator.
class SocketRouteOnLoopback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lock comes first: the route and the simulator use UDP port 34980 on loopback, which
        // another test program could be using at the same time.
        ASSERT_TRUE(m_lock.IsLocked());
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, kSocketSettingsKey, true);
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(key->WriteValue("AdmittedAdapters", CSettingsKey::kTypeString, std::string("lo") + '\0'));
        m_capture = m_simulator.GetRuntimeFolder() + "/frames.pcap";
        ASSERT_TRUE(m_simulator.Start({"--ethercat-udp:127.255.255.255", "--pcap:" + m_capture}));
        std::string bound;
        // Waiting for the line with the bound address keeps a test from sending frames before the
        // simulator's socket is there to receive them.
        ASSERT_TRUE(m_simulator.ReadLine(bound, 5000)) << m_simulator.GetErrorOutput();
        ASSERT_EQ(bound, "127.255.255.255:34980");
        ASSERT_TRUE(m_manager.AddInterface("Socket", nullptr));
        m_handle = m_manager.OpenInterfacePort("lo", "ETH0", nullptr);
        ASSERT_NE(m_handle, 0u);
    }
    void TearDown() override
    {
        // The ports are closed before the simulator goes. The result of Stop is not checked, as
        // some tests have already stopped the simulator to read its capture.
        m_manager.CloseAllPorts(nullptr);
        int exitCode = 0;
        m_simulator.Stop(SIGTERM, 5000, exitCode);
    }

    // Runs the write and answers its error code; lengthWritten goes to the out value.
    uint32_t Write(uint32_t length, const std::vector<uint8_t>& data, uint32_t* lengthWritten)
    {
        CCommand_I_Socket command(CCommand_I_Socket::kWriteFrame);
        command.SetParameterData(0, &length, sizeof(length));
        command.SetParameterData(1, data.data(), static_cast<uint32_t>(data.size()));
        m_manager.ExecuteCommand(&command, m_handle, 0);
        command.GetReturnParameterData(0, lengthWritten, sizeof(*lengthWritten));
        uint32_t code = 0;
        command.GetErrorCode(&code);
        return code;
    }

    struct SRead
    {
        // Status and code are kept apart because a read that finds nothing is Failed with
        // kNoError, so the code alone does not tell success.
        int status = 0;
        uint32_t code = 0;
        uint32_t lengthRead = 0;
        std::vector<uint8_t> data;
    };
    SRead Read(uint32_t length)
    {
        CCommand_I_Socket command(CCommand_I_Socket::kReadFrame);
        command.SetParameterData(0, &length, sizeof(length));
        m_manager.ExecuteCommand(&command, m_handle, 0);
        SRead result;
        result.status = command.GetStatus();
        command.GetErrorCode(&result.code);
        command.GetReturnParameterData(0, &result.lengthRead, sizeof(result.lengthRead));
        result.data.resize(command.GetReturnParameterLength(1));
        command.GetReturnParameterData(1, result.data.data(), static_cast<uint32_t>(result.data.size()));
        return result;
    }
    // Reads until an answer comes, for at most two seconds.
    SRead ReadAnswer(uint32_t length)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        SRead result = Read(length);
        // A failed read is retried whatever its code, since an empty socket is no error. At the
        // deadline the last failed result is returned for the test to judge.
        while (result.status != CommandStatus::Successful && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            result = Read(length);
        }
        return result;
    }

    // A datagram to the route's receive socket, as a device on the subnet would send it.
    static void SendAnswer(const std::vector<uint8_t>& datagram)
    {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in target = {};
        target.sin_family = AF_INET;
        target.sin_port = htons(34980);
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&target),
                         sizeof(target)),
                  static_cast<ssize_t>(datagram.size()));
        close(fd);
    }

    // The datagrams of the capture: their UDP payloads.
    std::vector<std::vector<uint8_t>> ReadCapture() const
    {
        std::ifstream file(m_capture, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::vector<std::vector<uint8_t>> payloads;
        // A pcap file starts with a 24-byte header, and each record with 16 bytes that hold the
        // captured size at offset 8, lowest byte first. For a 12-byte payload: the record at 24
        // has size 40, its packet starts at 40, the payload is bytes 68 to 79, and the next record
        // starts at 80.
        for (size_t position = 24; position + 16 <= bytes.size();)
        {
            const uint32_t size = bytes[position + 8] | bytes[position + 9] << 8 | bytes[position + 10] << 16 |
                                  static_cast<uint32_t>(bytes[position + 11]) << 24;
            const size_t packet = position + 16;
            // A record cut short ends the walk. Below 28 bytes, the IPv4 (20) and UDP (8) headers,
            // the payload would start after its own end.
            if (packet + size > bytes.size() || size < 28)
            {
                break;
            }
            payloads.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(packet + 28),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(packet + size));
            position = packet + size;
        }
        return payloads;
    }

    // Members are destroyed in reverse order, so the lock, declared first, is released only after
    // the manager and the simulator are gone. The settings root likewise outlives the manager.
    CLoopbackUdpLock m_lock;
    CTemporarySettingsRoot m_settings;
    CSimulatorProcess m_simulator;
    std::string m_capture;
    CInterfaceManager m_manager{0x4E60};
    uint32_t m_handle = 0;
};

// Frame data that the simulator hands back unchanged: from 12 bytes on, its first EtherCAT
// datagram header announces more data than the frame holds.
std::vector<uint8_t> Counting(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    if (size >= 12)
    {
        // Bytes 6 and 7 are the datagram's length field, lowest byte first: 0x07FF is 2047 in its
        // 11 bits, more than the 1470 bytes of the longest frame, so no working counter is found
        // to raise.
        bytes[6] = 0xFF;
        bytes[7] = 0x07;
    }
    return bytes;
}

TEST(SocketGateway, ItsPortIsTheAdaptersAndNamedWithoutRegardToCase)
{
    CTemporarySettingsRoot settings;
    const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, kSocketSettingsKey, true);
    // The list may hold blanks around a name, an empty last entry and a name no adapter has; none
    // of them keeps lo from being found.
    ASSERT_TRUE(key->WriteValue("AdmittedAdapters", CSettingsKey::kTypeString, std::string("nosuch; lo ;") + '\0'));
    CNetworkAdapterInfoHandling handling;
    std::vector<CStdStr> adapters;
    CGatewaySocketToSocketLib lister;
    EXPECT_FALSE(lister.UpdateDeviceInfos(&adapters));
    ASSERT_TRUE(lister.SetDeviceInfoHandling(&handling));
    ASSERT_TRUE(lister.UpdateDeviceInfos(&adapters));
    EXPECT_NE(std::find(adapters.begin(), adapters.end(), "lo"), adapters.end());
    CNetworkAdapterInfo found;
    // FindAdapter fills in the adapter's own fields and leaves the port name alone, so a value set
    // beforehand must survive.
    found.m_portName = "kept";
    ASSERT_TRUE(handling.FindAdapter("lo", &found));
    EXPECT_EQ(found.m_friendlyName, "lo");
    EXPECT_EQ(found.m_portName, "kept");
    EXPECT_FALSE(handling.FindAdapter("LO", &found));

    // A gateway made without prototype has no interface object name, so no port: the port keeps
    // no gateway.
    CPort_Socket port;
    port.SetDeviceInfoHandling(&handling);
    EXPECT_FALSE(port.InitGateway("SocketLib", nullptr));
    EXPECT_EQ(port.GetGateway(), nullptr);

    CGatewaySocketToSocketLib gateway;
    gateway.SetDeviceInfoHandling(&handling);
    ASSERT_TRUE(gateway.SetInterfaceObjectName("lo"));
    ASSERT_TRUE(gateway.ReadPortNames());
    EXPECT_EQ(gateway.GetPortNameList(), std::vector<CStdStr>{"ETH0"});
    EXPECT_TRUE(gateway.IsPortName("eth0"));
    EXPECT_FALSE(gateway.IsPortName("ETH1"));
    EXPECT_FALSE(gateway.ResetPort(nullptr));
    // Nothing was opened: the close answers false.
    EXPECT_FALSE(gateway.ClosePort(nullptr));
}

TEST_F(SocketRouteOnLoopback, TheAdapterOffersItsPortAndThePortSettingsAreKept)
{
    std::vector<CStdStr> ports;
    ASSERT_TRUE(m_manager.GetPortNames("lo", &ports, nullptr));
    EXPECT_EQ(ports, std::vector<CStdStr>{"ETH0"});
    EXPECT_FALSE(m_manager.ResetPort(m_handle, nullptr));
    ASSERT_TRUE(m_manager.SetPortSettings(m_handle, 1000000, 250, false, nullptr));
    // Starts at 1 so that the 0 expected below must have been written: the baudrate given is
    // accepted but not kept, while the timeout is.
    uint32_t baudrate = 1;
    uint32_t timeout = 0;
    ASSERT_TRUE(m_manager.GetPortSettings(m_handle, &baudrate, &timeout, nullptr));
    EXPECT_EQ(baudrate, 0u);
    EXPECT_EQ(timeout, 250u);
}

TEST_F(SocketRouteOnLoopback, FramesGoOutWithTheirHeaderAndComeBackWhole)
{
    // Nothing has come yet: the read fails at once, without a code.
    const SRead nothing = Read(4);
    EXPECT_EQ(nothing.status, CommandStatus::Failed);
    EXPECT_EQ(nothing.code, ErrorCode::kNoError);
    EXPECT_EQ(nothing.lengthRead, 0u);

    // A 1500-byte packet less 28 bytes of IPv4 and UDP headers and the 2-byte frame header leaves
    // 1470, the longest frame; 1469 lies just below it, and 10 is too short for a whole EtherCAT
    // datagram.
    for (const uint32_t length : {10u, 1469u, 1470u})
    {
        const std::vector<uint8_t> data = Counting(length);
        uint32_t written = 0;
        EXPECT_EQ(Write(length, data, &written), ErrorCode::kNoError) << length;
        EXPECT_EQ(written, length);
        // The simulator's answer of the largest frames is read whole, too.
        const SRead answer = ReadAnswer(length);
        EXPECT_EQ(answer.status, CommandStatus::Successful) << length;
        EXPECT_EQ(answer.lengthRead, length);
        EXPECT_EQ(answer.data, data) << length;
    }
    // Starts at 77 so that the 0 expected after a refused write must have been written.
    uint32_t written = 77;
    EXPECT_EQ(Write(1471, Counting(1471), &written), CGatewaySocketToSocketLib::kFrameTooLong);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(Write(0, {}, &written), CGatewaySocketToSocketLib::kNoLength);
    EXPECT_EQ(Read(0).code, CGatewaySocketToSocketLib::kNoLength);

    // The simulator got each frame with its header (length, type 1), and never the refused ones.
    int exitCode = 0;
    // Stopped before the capture is read, so that the file is no longer being written.
    ASSERT_TRUE(m_simulator.Stop(SIGTERM, 5000, exitCode));
    const std::vector<std::vector<uint8_t>> received = ReadCapture();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].size(), 12u);
    // The header holds the length in its low 11 bits and the type from bit 12, lowest byte first:
    // 10 with type 1 is 0x100A, sent as 0A 10; 1470 (0x5BE) gives 0x15BE, sent as BE 15.
    EXPECT_EQ(received[0][0], 0x0A);
    EXPECT_EQ(received[0][1], 0x10);
    EXPECT_EQ(received[2].size(), 1472u);
    EXPECT_EQ(received[2][0], 0xBE);
    EXPECT_EQ(received[2][1], 0x15);
}

TEST_F(SocketRouteOnLoopback, AnswersAreCheckedAndCutToTheLengthAsked)
{
    std::vector<uint8_t> twenty = {20, 0x10};
    const std::vector<uint8_t> data = Counting(20);
    twenty.insert(twenty.end(), data.begin(), data.end());
    SendAnswer(twenty);
    // Only 4 of the 20 bytes are asked for. The other 16 must not turn up in a later read, or the
    // reads below would succeed.
    const SRead cut = ReadAnswer(4);
    EXPECT_EQ(cut.status, CommandStatus::Successful);
    EXPECT_EQ(cut.lengthRead, 4u);
    EXPECT_EQ(cut.data, std::vector<uint8_t>(data.begin(), data.begin() + 4));

    // Type 2, a length field that does not fit the size, and a datagram of one byte.
    for (const std::vector<uint8_t>& bad :
         {std::vector<uint8_t>{0x02, 0x20, 1, 2}, std::vector<uint8_t>{0x03, 0x10, 1, 2}, std::vector<uint8_t>{0x01}})
    {
        SendAnswer(bad);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        SRead result = Read(8);
        // An empty socket and a refused datagram both read as Failed without a code, so the loop
        // goes by lengthRead and gives up after two seconds. The one-byte datagram gets a single
        // read.
        while (result.lengthRead == 0 && bad.size() > 2 && std::chrono::steady_clock::now() < deadline)
        {
            result = Read(8);
        }
        EXPECT_EQ(result.status, CommandStatus::Failed);
        EXPECT_EQ(result.code, ErrorCode::kNoError);
        EXPECT_TRUE(result.data.empty());
    }
}

TEST_F(SocketRouteOnLoopback, TheSimulatorCountsEachDatagramOfAFrame)
{
    // Two EtherCAT datagrams (header, 2 data bytes, working counter), the first with "more follows".
    const std::vector<uint8_t> frame = {0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x80, 0x00, 0x00, 0xAA, 0xBB, 0x05, 0x00,
                                        0x08, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xCC, 0xDD, 0xFF, 0x00};
    uint32_t written = 0;
    ASSERT_EQ(Write(static_cast<uint32_t>(frame.size()), frame, &written), ErrorCode::kNoError);
    const SRead answer = ReadAnswer(static_cast<uint32_t>(frame.size()));
    ASSERT_EQ(answer.status, CommandStatus::Successful);
    std::vector<uint8_t> expected = frame;
    // Each working counter goes up by one as a 16-bit number, lowest byte first: 5 becomes 6 at
    // byte 12, and 0x00FF becomes 0x0100 at bytes 26 and 27, so the carry is checked too.
    expected[12] = 0x06;
    expected[26] = 0x00;
    expected[27] = 0x01;
    EXPECT_EQ(answer.data, expected);
}

TEST_F(SocketRouteOnLoopback, TsharkDecodesTheCapturedFrames)
{
    // SetUp has already started the simulator here; TearDown still runs after the skip and stops
    // it.
    if (!IsOnPath("tshark"))
    {
        GTEST_SKIP() << "tshark is not installed (scripts/install-deps installs it)";
    }
    uint32_t written = 0;
    ASSERT_EQ(Write(10, Counting(10), &written), ErrorCode::kNoError);
    ASSERT_EQ(Write(1470, Counting(1470), &written), ErrorCode::kNoError);
    int exitCode = 0;
    ASSERT_TRUE(m_simulator.Stop(SIGTERM, 5000, exitCode));
    std::string text;
    ASSERT_TRUE(RunTshark(m_capture, {"ecatf.length", "ecatf.type"}, m_simulator.GetRuntimeFolder() + "/tshark.txt", text));
    // tshark shows both fields in hexadecimal: lengths 10 and 1470, type 1.
    EXPECT_EQ(text, "0x000a\t0x0001\n0x05be\t0x0001\n");
}
}
