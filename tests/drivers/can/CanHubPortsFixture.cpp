/*
 * Puts two ports and a raw client on one simulated bus and checks what passes between them.
 * OpenPorts comes first, since the other bus steps use its handles and connection. A failed ASSERT
 * leaves only the method it stands in, so the calling test runs on.
 */
#include "tests/drivers/can/CanHubPortsFixture.h"

#include "core/error/ErrorCodes.h"
#include "tests/drivers/can/CanFrames.h"

#include <algorithm>
#include <thread>

namespace
{
constexpr uint32_t kPing = 0x7FE;
}

void CCanHubPortsTest::OpenPorts(const char* firstAdapter, const char* firstPort, const char* secondAdapter,
                                 const char* secondPort)
{
    ASSERT_TRUE(m_manager.AddInterface("IXXAT", nullptr));
    m_first = m_manager.OpenInterfacePort(firstAdapter, firstPort, nullptr);
    m_second = m_manager.OpenInterfacePort(secondAdapter, secondPort, nullptr);
    ASSERT_NE(m_first, 0u);
    ASSERT_NE(m_second, 0u);
    ASSERT_TRUE(m_raw.Connect(m_bus.GetPort()));
    CCanHubRawClient::SFrame ping;
    ping.identifier = kPing;
    ASSERT_TRUE(m_raw.Send(ping));
    for (const uint32_t handle : {m_first, m_second})
    {
        ASSERT_EQ(ReceiveCan(m_manager, handle, false, &kPing, false, 2000).code, 0u);
    }
}

std::vector<uint8_t> CCanHubPortsTest::RawRecord()
{
    CCanHubRawClient::SFrame frame;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(m_raw.Receive(2000, frame, &bytes));
    return bytes;
}

void CCanHubPortsTest::ExpectAResetDrainsTheQueue()
{
    for (uint32_t i = 0; i < 25; ++i)
    {
        CCanHubRawClient::SFrame raw;
        raw.identifier = 0x100 + i;
        ASSERT_TRUE(m_raw.Send(raw));
    }
    // Sending does not wait for the port: without this pause, one of the 25 frames (0x100 to
    // 0x118) could arrive after the reset and be received below.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(m_manager.ResetPort(m_first, nullptr));
    EXPECT_EQ(ReceiveCan(m_manager, m_first, false, nullptr, false, 100).code, ErrorCode::kCanReceiveFrame);
}

long long CCanHubPortsTest::MillisecondsSince(Clock::time_point start)
{
    // The cast cuts off fractions: 1.9 ms counts as 1.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

size_t CCanHubPortsTest::CountCalls(const std::vector<std::string>& calls, const std::string& prefix)
{
    // Searching backwards from position 0 matches only at the start: "xlClose" counts both
    // "xlClosePort VN1610 Channel 1" and "xlCloseDriver".
    return static_cast<size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
}
