// The IXXAT route through the interface manager over the stand-in VCI library on the simulated CAN
// bus: adapters and channels by name, frames between two adapters and a raw hub client (the exact
// record), data lengths, remote frames, time-outs, filters, rates and their bit timing, the drained
// receive queue, clones that close once, bad hub clients and a hub that goes away.
#include "core/error/ErrorCodes.h"
#include "tests/drivers/can/CanFrames.h"
#include "tests/drivers/can/CanHubPortsFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace
{
// Runs the whole route from manager commands down to records on the hub's socket. The set-up
// starts the bus, writes the adapter list and opens one port on each of two adapters, m_first and
// m_second; m_raw is a third party on the same hub that sees and sends frames as bytes. Tests send
// at one of these ends and check what arrives at another. Where the library's calls matter, the
// adapter list is written again first, which empties the call log.
constexpr const char* kFirst = "IXXAT_USB-to-CAN V2 0";
constexpr const char* kSecond = "IXXAT_USB-to-CAN V2 1";
// Both adapters have the same description, so their interface names differ just in the position at
// the end.
constexpr const char* kAdapters = "vci | USB-to-CAN V2 | HW000001 | 2 | HS\n"
                                  "vci | USB-to-CAN V2 | HW000002 | 2 | HS\n";

class IxxatRouteOnHub : public CCanHubPortsTest
{
protected:
    IxxatRouteOnHub() : CCanHubPortsTest(0x4E60) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_bus.Start(true));
        m_bus.WriteAdapters(kAdapters);
        // A fatal failure inside a helper ends that helper alone. The macro passes it on to SetUp,
        // so that no test body runs on ports that did not open.
        ASSERT_NO_FATAL_FAILURE(OpenPorts(kFirst, "CAN0", kSecond, "CAN1"));
    }
};

TEST_F(IxxatRouteOnHub, ListsTheAdaptersWithTheirChannels)
{
    std::vector<CStdStr> names;
    ASSERT_TRUE(m_manager.GetInterfaceNames(&names, nullptr));
    EXPECT_EQ(names, (std::vector<CStdStr>{kFirst, kSecond}));
    std::vector<CStdStr> ports;
    ASSERT_TRUE(m_manager.GetPortNames(kFirst, &ports, nullptr));
    EXPECT_EQ(ports, (std::vector<CStdStr>{"CAN0", "CAN1"}));
    // The CAN name rule: 1 names CAN1 as well.
    const uint32_t byNumber = m_manager.OpenInterfacePort(kFirst, "1", nullptr);
    EXPECT_NE(byNumber, 0u);
    EXPECT_NE(byNumber, m_first);
}

TEST_F(IxxatRouteOnHub, FramesPassBetweenAdaptersAndReachARawClientExactly)
{
    struct SCase
    {
        uint32_t from;
        uint32_t to;
        uint32_t cobId;
        std::vector<uint8_t> data;
    };
    const SCase cases[] = {
        {m_first, m_second, 0x181, {1, 2, 3}},
        {m_second, m_first, 0x7FF, {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}},
        {m_first, m_second, 0x000, {}},
    };
    for (const SCase& frame : cases)
    {
        ASSERT_EQ(TransmitCan(m_manager, frame.from, frame.cobId, false, static_cast<uint8_t>(frame.data.size()),
                              frame.data),
                  0u);
        // The filter is passed by address, so identifier 0 can be filtered for like any other and
        // a null pointer means no filter.
        const uint32_t filter = frame.cobId;
        const SCanAnswer answer = ReceiveCan(m_manager, frame.to, false, &filter, false, 1000);
        EXPECT_EQ(answer.code, 0u) << frame.cobId;
        EXPECT_EQ(answer.cobId, frame.cobId);
        EXPECT_EQ(answer.dlc, frame.data.size());
        EXPECT_EQ(answer.data, frame.data);
        // A record has 18 bytes: the length 14 of what follows and the identifier, both in four
        // bytes with the high byte first, then flags, data length and eight data bytes padded with
        // zeros. Identifier 0x181 with data 1, 2, 3 gives 0 0 0 14, 0 0 1 0x81, 0, 3, 1 2 3 0 0 0
        // 0 0.
        std::vector<uint8_t> record = {0, 0, 0, 14, 0, 0, static_cast<uint8_t>(frame.cobId >> 8),
                                       static_cast<uint8_t>(frame.cobId), 0, static_cast<uint8_t>(frame.data.size())};
        record.insert(record.end(), frame.data.begin(), frame.data.end());
        record.resize(18, 0);
        EXPECT_EQ(RawRecord(), record) << frame.cobId;
    }
    // And from a raw client to the adapter.
    CCanHubRawClient::SFrame raw;
    raw.identifier = 0x2A5;
    raw.dlc = 2;
    raw.data = {0x11, 0x22};
    ASSERT_TRUE(m_raw.Send(raw));
    // Without a filter the receive takes the next waiting frame. That this is 0x2A5 also shows
    // that the 0x000 frame m_first sent last did not come back to it.
    const SCanAnswer answer = ReceiveCan(m_manager, m_first, false, nullptr, false, 1000);
    EXPECT_EQ(answer.code, 0u);
    EXPECT_EQ(answer.cobId, 0x2A5u);
    EXPECT_EQ(answer.data, (std::vector<uint8_t>{0x11, 0x22}));
}

// The kind of command is refused, not the identifier: the receive with filter 0x181, which fits a
// standard frame, fails with the same code.
TEST_F(IxxatRouteOnHub, ExtendedCommandsAreNotSupported)
{
    EXPECT_EQ(TransmitCan(m_manager, m_first, 0x1234567, false, 1, {1}, true), ErrorCode::kFunctionNotSupported);
    EXPECT_EQ(ReceiveCan(m_manager, m_first, true).code, ErrorCode::kFunctionNotSupported);
    const uint32_t filter = 0x181;
    EXPECT_EQ(ReceiveCan(m_manager, m_first, true, &filter).code, ErrorCode::kFunctionNotSupported);
}

// A data frame goes out with the smallest of the asked length, the data at hand and 8: 12 with ten
// bytes gives 8, and 8 with three bytes gives 3. A remote frame keeps its length of 4, carries no
// data and sets flag 2.
TEST_F(IxxatRouteOnHub, DataLengthsAndFramesWithoutData)
{
    struct SCase
    {
        bool rtr;
        uint8_t dlc;
        std::vector<uint8_t> data;
        uint32_t code;
        uint8_t sentDlc;
        uint8_t sentFlags;
        std::vector<uint8_t> sentData;
    };
    const std::vector<uint8_t> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const SCase cases[] = {
        {false, 12, ten, 0, 8, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
        {false, 8, {1, 2, 3}, 0, 3, 0, {1, 2, 3}},
        // A frame of length 0 and a remote frame need no data; a data length without data fails.
        {false, 0, {}, 0, 0, 0, {}},
        {true, 4, {}, 0, 4, 2, {}},
        {false, 2, {}, ErrorCode::kCanTransmitFrame, 0, 0, {}},
    };
    for (const SCase& frame : cases)
    {
        EXPECT_EQ(TransmitCan(m_manager, m_first, 0x301, frame.rtr, frame.dlc, frame.data), frame.code);
        if (frame.code != 0)
        {
            continue;
        }
        std::vector<uint8_t> record = {0, 0, 0, 14, 0, 0, 0x03, 0x01, frame.sentFlags, frame.sentDlc};
        record.insert(record.end(), frame.sentData.begin(), frame.sentData.end());
        record.resize(18, 0);
        EXPECT_EQ(RawRecord(), record) << static_cast<int>(frame.dlc);
    }
    CCanHubRawClient::SFrame frame;
    // The refused case stands last in the table and the records of the others were taken above, so
    // a frame that arrives now could only be the refused one.
    EXPECT_FALSE(m_raw.Receive(200, frame)) << "the refused frame went out";
}

// The sender fills in five data bytes although the remote flag is set. The receive keeps the
// length of 5 and drops the bytes.
TEST_F(IxxatRouteOnHub, ARemoteFrameArrivesWithItsLengthAndNoData)
{
    CCanHubRawClient::SFrame raw;
    raw.identifier = 0x701;
    raw.flags = 2;
    raw.dlc = 5;
    raw.data = {9, 9, 9, 9, 9};
    ASSERT_TRUE(m_raw.Send(raw));
    const uint32_t filter = 0x701;
    const SCanAnswer answer = ReceiveCan(m_manager, m_first, false, &filter, true, 1000);
    EXPECT_EQ(answer.code, 0u);
    EXPECT_EQ(answer.rtr, 1u);
    EXPECT_EQ(answer.dlc, 5);
    EXPECT_TRUE(answer.data.empty());
}

TEST_F(IxxatRouteOnHub, ReceivesWaitTheirTimeOutAndAFilterDropsOtherFrames)
{
    // Without a time-out of its own a receive waits the gateway's 100 ms, also after the driver got
    // other settings.
    ASSERT_TRUE(m_manager.SetPortSettings(m_first, 500000, 300, false, nullptr));
    auto start = Clock::now();
    SCanAnswer answer = ReceiveCan(m_manager, m_first);
    EXPECT_GE(MillisecondsSince(start), 100);
    EXPECT_LT(MillisecondsSince(start), 300);
    EXPECT_EQ(answer.code, ErrorCode::kCanReceiveFrame);

    const uint32_t filter = 0x581;
    start = Clock::now();
    answer = ReceiveCan(m_manager, m_first, false, &filter, false, 150);
    EXPECT_GE(MillisecondsSince(start), 150);
    EXPECT_LT(MillisecondsSince(start), 150 + 200);
    EXPECT_EQ(answer.status, CommandStatus::Failed);
    EXPECT_EQ(answer.code, ErrorCode::kCanReceiveFrame);
    // A receive that times out still answers with the identifier it was asked to filter for, with
    // no length and no data.
    EXPECT_EQ(answer.cobId, 0x581u);
    EXPECT_EQ(answer.rtr, 0u);
    EXPECT_EQ(answer.dlc, 0);
    EXPECT_TRUE(answer.data.empty());

    // The data byte is the low byte of the identifier, 0x01 or 0x81, so the answer shows which
    // frame was taken. The two 0x701 frames come first and must be passed over to reach 0x581.
    for (uint32_t identifier : {0x701u, 0x701u, 0x581u})
    {
        CCanHubRawClient::SFrame raw;
        raw.identifier = identifier;
        raw.dlc = 1;
        raw.data = {static_cast<uint8_t>(identifier)};
        ASSERT_TRUE(m_raw.Send(raw));
    }
    answer = ReceiveCan(m_manager, m_first, false, &filter, false, 1000);
    EXPECT_EQ(answer.code, 0u);
    EXPECT_EQ(answer.data, (std::vector<uint8_t>{0x81}));
    // The 0x701 frames were dropped on the way.
    EXPECT_EQ(ReceiveCan(m_manager, m_first, false, nullptr, false, 100).code, ErrorCode::kCanReceiveFrame);
}

// The pairs fit the usual BTR0 and BTR1 registers at a clock of 8 MHz. For 20000, 0x18 divides by
// 25 and 0x1C makes a bit of 16 steps: 8000000 / (25 * 16). For 800000, 0x00 divides by 1 and 0x16
// makes 1 + 7 + 2 = 10 steps. 33000 is refused before the library is called.
TEST_F(IxxatRouteOnHub, RatesReachTheControllerAsTheirBitTiming)
{
    struct SCase
    {
        uint32_t rate;
        bool taken;
        const char* programmed;
    };
    const SCase cases[] = {
        {100000, true, "0x04 0x1C"}, {20000, true, "0x18 0x1C"}, {1000000, true, "0x00 0x14"},
        {800000, true, "0x00 0x16"}, {33000, false, nullptr},
    };
    for (const SCase& rate : cases)
    {
        // Empties the call log in each round, so that the comparison below can ask for exactly one
        // call and would catch an extra one.
        m_bus.WriteAdapters(kAdapters);
        CErrorInfo errorInfo;
        EXPECT_EQ(m_manager.SetPortSettings(m_first, rate.rate, 100, false, &errorInfo), rate.taken) << rate.rate;
        const std::vector<std::string> calls = m_bus.ReadCalls();
        if (rate.taken)
        {
            EXPECT_EQ(calls, (std::vector<std::string>{std::string("canControlInitialize USB-to-CAN V2 CAN0 1 ") +
                                                       rate.programmed}));
        }
        else
        {
            EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kConfiguringPortSettings);
            EXPECT_TRUE(calls.empty());
        }
    }
}

TEST_F(IxxatRouteOnHub, ResetDrainsTheWaitingFrames)
{
    ExpectAResetDrainsTheQueue();
}

// Closing a port here closes its device as well, without a separate call for the interface. The
// adapters share a description, so the channel closes are told apart by CAN0 and CAN1, and the
// device closes are counted together.
TEST_F(IxxatRouteOnHub, EveryCloseReachesTheLibraryOnce)
{
    m_bus.WriteAdapters(kAdapters);
    ASSERT_TRUE(m_manager.ClosePort(m_first, nullptr));
    ASSERT_TRUE(m_manager.ClosePort(m_second, nullptr));
    const std::vector<std::string> calls = m_bus.ReadCalls();
    EXPECT_EQ(CountCalls(calls, "canChannelClose USB-to-CAN V2 CAN0"), 1u);
    EXPECT_EQ(CountCalls(calls, "canChannelClose USB-to-CAN V2 CAN1"), 1u);
    EXPECT_EQ(CountCalls(calls, "vciDeviceClose"), 2u);
}

TEST_F(IxxatRouteOnHub, BadClientsAreDisconnectedAndTheBusGoesOn)
{
    // Both records would be a frame 0x181 but for one byte: the first gives a length of 13 where
    // 14 is due, the second a data length of 9 where 8 is the most. The hub must drop the client
    // and relay nothing.
    const std::vector<std::vector<uint8_t>> bad = {
        {0, 0, 0, 13, 0, 0, 1, 0x81, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 14, 0, 0, 1, 0x81, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& bytes : bad)
    {
        CCanHubRawClient client;
        ASSERT_TRUE(client.Connect(m_bus.GetPort()));
        ASSERT_TRUE(client.SendBytes(bytes));
        EXPECT_TRUE(client.IsClosedByHub(2000));
        const uint32_t filter = 0x181;
        EXPECT_EQ(ReceiveCan(m_manager, m_first, false, &filter, false, 100).code, ErrorCode::kCanReceiveFrame);
    }
    ASSERT_EQ(TransmitCan(m_manager, m_second, 0x182, false, 1, {7}), 0u);
    const uint32_t filter = 0x182;
    EXPECT_EQ(ReceiveCan(m_manager, m_first, false, &filter, false, 1000).code, 0u);
}

TEST_F(IxxatRouteOnHub, AHubThatGoesAwayFailsTransmitsAndLetsReceivesTimeOut)
{
    m_bus.StopHub();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The first send may still be taken by the socket; the loss shows on the next.
    TransmitCan(m_manager, m_first, 0x181, false, 1, {1});
    EXPECT_EQ(TransmitCan(m_manager, m_first, 0x181, false, 1, {1}), ErrorCode::kCanTransmitFrame);
    const auto start = Clock::now();
    // A receive does not report the lost hub. It waits out its 150 ms and gives the same code as
    // on a silent bus.
    EXPECT_EQ(ReceiveCan(m_manager, m_second, false, nullptr, false, 150).code, ErrorCode::kCanReceiveFrame);
    EXPECT_LT(MillisecondsSince(start), 150 + 200);
}

TEST_F(IxxatRouteOnHub, TheHubCapturesWhatItRelaysAsSocketCan)
{
    ASSERT_EQ(TransmitCan(m_manager, m_first, 0x123, true, 3, {}), 0u);
    // The record itself is not checked. Taking it makes sure that the hub has relayed the frame
    // before the capture file is read.
    RawRecord();
    std::ifstream file(m_bus.GetCapturePath(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The file header, then the ping of the set-up and this frame, each a record header of 16 bytes
    // and the 16 bytes of the frame.
    ASSERT_EQ(bytes.size(), 24u + 2 * 32u);
    // In the 24-byte header of a pcap file the link type starts at byte 20, and 227 is the one for
    // SocketCAN.
    EXPECT_EQ(bytes[20], 227);
    // Identifier in network byte order with the remote flag in bit 30, then the length.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 72, bytes.begin() + 77),
              (std::vector<uint8_t>{0x40, 0x00, 0x01, 0x23, 3}));
}
}
