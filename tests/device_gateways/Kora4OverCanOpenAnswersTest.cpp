// The exports on the CANopen route end to end, against the simulator's Kora4 node 5 on the
// simulated CAN bus (IXXAT stand-in), with a raw client on the bus that sees every frame: a read
// counts the bytes the node sent and zero-fills the rest of the buffer, whichever buffer the
// caller gives; a short write stores its bytes and no more; a read that times out on a silent
// node costs next to no CPU time, sends the node the SDO abort, and the next call works.
#include "api/Tarvex.h"

#include "simulator/launcher/CanHubRawClient.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/device_gateways/Kora4OverCanOpenDevice.h"
#include "tests/support/SimulatedCanBus.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <ctime>
#include <string>
#include <vector>

namespace
{
constexpr DWORD kNodeId = 5;
constexpr WORD kByteIndex = 0x2200;
constexpr WORD kStringIndex = 0x2202;
constexpr uint32_t kTimedOut = 0x05040000;

double ProcessCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

class Kora4OverCanOpenAnswers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.Start());
        m_bus.WriteAdapters("vci | USB-to-CAN V2 | HW000001 | 2 | HS\n");
        const std::string model = m_simulator.WriteFile(
            "kora4.sim", GetKora4ModelText("Object 0x2200 1 UInt8 rw 0x5A\n"
                                           "Object 0x2202 0 String rw \"abcdefgh\" size=8\n"));
        ASSERT_TRUE(m_simulator.Start(
            {"--can-hub:" + std::to_string(m_bus.GetPort()), "--can-node:" + std::to_string(kNodeId) + "," + model}));
        std::string printed;
        ASSERT_TRUE(m_simulator.ReadLine(printed, 5000)) << m_simulator.GetErrorOutput();
        ASSERT_TRUE(m_raw.Connect(m_bus.GetPort()));
        m_handle = OpenKora4OverCanOpen("IXXAT_USB-to-CAN V2 0", "CAN0", kNodeId);
        ASSERT_NE(m_handle, nullptr);
    }

    void TearDown() override
    {
        KMX2_CloseAllDevices(nullptr);
        int exitCode = 0;
        m_simulator.Stop(SIGTERM, 5000, exitCode);
    }

    // Stops (0x02) or starts (0x01) the node from the raw client.
    void Nmt(uint8_t commandSpecifier)
    {
        CCanHubRawClient::SFrame frame;
        frame.identifier = 0;
        frame.dlc = 2;
        frame.data = {commandSpecifier, static_cast<uint8_t>(kNodeId)};
        ASSERT_TRUE(m_raw.Send(frame));
    }

    // Stops the node; it has taken the stop once an SDO request of the raw client goes unanswered
    // (a bounded number of tries).
    bool StopNode()
    {
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            Nmt(0x02);
            CCanHubRawClient::SFrame request;
            request.identifier = 0x600 + kNodeId;
            request.dlc = 8;
            request.data = {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0};
            if (!m_raw.Send(request))
            {
                return false;
            }
            CCanHubRawClient::SFrame frame;
            bool answered = false;
            while (!answered && m_raw.Receive(300, frame))
            {
                answered = frame.identifier == 0x580 + kNodeId;
            }
            if (!answered)
            {
                return true;
            }
        }
        return false;
    }

    // Whether the SDO abort of the code for the object reached the bus within the time (the
    // frames before it are dropped).
    bool AbortSeen(WORD index, BYTE subIndex, uint32_t code, int milliseconds)
    {
        const std::array<uint8_t, 8> abort = {0x80,
                                              static_cast<uint8_t>(index),
                                              static_cast<uint8_t>(index >> 8),
                                              subIndex,
                                              static_cast<uint8_t>(code),
                                              static_cast<uint8_t>(code >> 8),
                                              static_cast<uint8_t>(code >> 16),
                                              static_cast<uint8_t>(code >> 24)};
        CCanHubRawClient::SFrame frame;
        while (m_raw.Receive(milliseconds, frame))
        {
            if (frame.identifier == 0x600 + kNodeId && frame.data == abort)
            {
                return true;
            }
        }
        return false;
    }

    CTemporarySettingsRoot m_root;
    CSimulatedCanBus m_bus;
    CSimulatorProcess m_simulator;
    CCanHubRawClient m_raw;
    HANDLE m_handle = nullptr;
};
}

TEST_F(Kora4OverCanOpenAnswers, AReadCountsTheBytesSentWhateverTheBuffer)
{
    // The node answers the 1-byte object expedited, with its size, into a buffer of 4 and of 10.
    for (const DWORD size : {1u, 4u, 10u})
    {
        SCOPED_TRACE(size);
        std::vector<BYTE> buffer(size, 0xEE);
        DWORD read = 0;
        DWORD code = 0xABCD;
        ASSERT_TRUE(KMX2_GetObject(m_handle, kByteIndex, 1, buffer.data(), size, &read, &code)) << std::hex << code;
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(read, 1u);
        std::vector<BYTE> expected(size, 0);
        expected[0] = 0x5A;
        EXPECT_EQ(buffer, expected);
    }
}

TEST_F(Kora4OverCanOpenAnswers, AThreeByteWriteStoresThreeBytes)
{
    BYTE text[3] = {'x', 'y', 'z'};
    DWORD written = 0;
    DWORD code = 0;
    ASSERT_TRUE(KMX2_SetObject(m_handle, kStringIndex, 0, text, sizeof(text), &written, &code)) << std::hex << code;
    EXPECT_EQ(written, 3u);
    std::vector<BYTE> buffer(8, 0xEE);
    DWORD read = 0;
    ASSERT_TRUE(KMX2_GetObject(m_handle, kStringIndex, 0, buffer.data(), 8, &read, &code)) << std::hex << code;
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(buffer, (std::vector<BYTE>{'x', 'y', 'z', 0, 0, 0, 0, 0}));
}

TEST_F(Kora4OverCanOpenAnswers, ATimeOutWaitsWithoutSpinningSendsTheAbortAndTheNextCallWorks)
{
    DWORD code = 0;
    ASSERT_TRUE(KMX2_SetProtocolStackSettings(m_handle, 1000000, 2000, &code)) << std::hex << code;
    ASSERT_TRUE(StopNode());
    BYTE buffer[4] = {};
    DWORD read = 0;
    const auto start = std::chrono::steady_clock::now();
    const double cpuBefore = ProcessCpuMilliseconds();
    EXPECT_FALSE(KMX2_GetObject(m_handle, kByteIndex, 1, buffer, sizeof(buffer), &read, &code));
    const double cpu = ProcessCpuMilliseconds() - cpuBefore;
    const auto wall =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(code, 0u);
    EXPECT_EQ(read, 0u);
    EXPECT_GE(wall, 1900);
    // Under 5 % of one core while it waits.
    EXPECT_LT(cpu, 0.05 * static_cast<double>(wall)) << cpu << " ms of CPU in " << wall << " ms";
    EXPECT_TRUE(AbortSeen(kByteIndex, 1, kTimedOut, 1000));

    Nmt(0x01);
    ASSERT_TRUE(KMX2_SetProtocolStackSettings(m_handle, 1000000, 500, &code)) << std::hex << code;
    bool answered = false;
    for (int attempt = 0; attempt < 3 && !answered; ++attempt)
    {
        answered = KMX2_GetObject(m_handle, kByteIndex, 1, buffer, sizeof(buffer), &read, &code) != 0;
    }
    ASSERT_TRUE(answered) << std::hex << code;
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(buffer[0], 0x5A);
}
