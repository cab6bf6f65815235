// The NI-CAN route over the stand-in NI-CAN library on the simulated CAN bus: the cards the handle
// lists (form factor, transceiver, interfaces), frames and their data lengths as a raw hub client
// sees them, filters and time-outs, the rate stored for the next open, port names without regard to
// case, a clone's close and the drained read queue.
#include "core/error/ErrorCodes.h"
#include "drivers/gateways/GatewayNItoNiCanLib.h"
#include "drivers/handles/DvxNiCanHndl.h"
#include "interface/InterfaceManager.h"
#include "interface/NiDeviceInfoHandling.h"
#include "simulator/launcher/CanHubRawClient.h"
#include "tests/drivers/can/CanFrames.h"
#include "tests/support/SimulatedCanBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

// An identifier no test below uses for its own frames, so a handshake frame can't be mistaken for
// a test frame. It is just below 0x7FF, the highest standard identifier.
constexpr uint32_t kPing = 0x7FE;

// Measured on the steady clock, so a change of the system time can't upset the time-out checks.
// The cast cuts off fractions: 199.9 ms counts as 199.
long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(NiCanListing, CardsByFormFactorAndTransceiver)
{
    CSimulatedCanBus bus;
    ASSERT_TRUE(bus.Start());
    // The fourth field is the number of interfaces, and these are numbered on across the cards: 2
    // + 1 + 1 + 1 + 1 gives CAN0 to CAN5. The USB-CAN row is expected under the plain name NI_CAN,
    // and its HS as an empty transceiver.
    bus.WriteAdapters("nican | PCI-CAN | 1 | 2 | LS\n"
                      "nican | PXI-CAN | 2 | 1 | XS\n"
                      "nican | PCMCIA-CAN | 3 | 1 | 5\n"
                      "nican | AT-CAN | 4 | 1 | SW\n"
                      "nican | USB-CAN | 5 | 1 | HS\n");
    CDvxNiCanHndl handle;
    CNiDeviceInfoList list;
    ASSERT_TRUE(handle.GetDeviceInfos(list));
    struct SExpected
    {
        const char* name;
        const char* transceiver;
        std::vector<CStdStr> channels;
    };
    // The unusable card (transceiver 5) is left out; its interface CAN3 keeps its number.
    const SExpected expected[] = {
        {"NI_PCI-CAN", "LS", {"CAN0", "CAN1"}},
        {"NI_PXI-CAN", "XS", {"CAN2"}},
        {"NI_AT-CAN", "SW", {"CAN4"}},
        {"NI_CAN", "", {"CAN5"}},
    };
    // Has to be fatal: the loop runs over the list but indexes expected, so a longer list would
    // read past the array.
    ASSERT_EQ(list.size(), std::size(expected));
    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ(list[i]->GetName(), expected[i].name);
        EXPECT_EQ(list[i]->GetTransceiver(), expected[i].transceiver) << expected[i].name;
        EXPECT_EQ(list[i]->GetChannelNames(), expected[i].channels) << expected[i].name;
        // CNiDeviceInfoHandling is asked for the records of one driver by this class name, so it
        // has to be exact.
        EXPECT_EQ(GetClassNameFromTypeChain(list[i].get()), "CNiCanDeviceInfo");
    }

    // A card left out last does not lose the card before it; a listing without a usable card, or
    // without a card at all, fails.
    struct SCase
    {
        const char* adapters;
        bool listed;
        size_t records;
    };
    const SCase cases[] = {
        {"nican | PCI-CAN | 1 | 1 | HS\nnican | PXI-CAN | 2 | 1 | 5\n", true, 1},
        {"nican | PXI-CAN | 2 | 1 | 5\n", false, 0},
        {"", false, 0},
    };
    for (const SCase& listing : cases)
    {
        // The same handle lists again after each rewrite, so records kept from the listing before
        // would show as a wrong count.
        bus.WriteAdapters(listing.adapters);
        CNiDeviceInfoList records;
        EXPECT_EQ(handle.GetDeviceInfos(records), listing.listed) << listing.adapters;
        EXPECT_EQ(records.size(), listing.records) << listing.adapters;
    }
}

// One card with two interfaces: CAN0 is opened here, CAN1 stays free for the test that opens a
// second port. If a step of SetUp fails, GoogleTest skips the test body but still runs TearDown.
class NiCanOnHub : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.Start());
        m_bus.WriteAdapters("nican | PCI-CAN | 1 | 2 | HS\n");
        ASSERT_TRUE(m_handle.OpenPort("CAN0"));
        ASSERT_TRUE(m_raw.Connect(m_bus.GetPort()));
        // Once the port has the raw client's frame, the hub serves it.
        CCanHubRawClient::SFrame ping;
        ping.identifier = kPing;
        ASSERT_TRUE(m_raw.Send(ping));
        // The filtered receive also takes the ping out of the queue, so a test starts without it.
        ASSERT_TRUE(Receive(&kPing, 2000));
    }
    // The result is not checked, because ClosePort answers false when no port is open, as after a
    // SetUp that failed early.
    void TearDown() override { m_handle.ClosePort(); }

    // Without a filter the next frame is taken, whatever it is. With one, only data frames match,
    // since the wanted remote flag is fixed to false. Only m_data is cleared beforehand, so the
    // other outputs mean something only after a true result.
    bool Receive(const uint32_t* filter, uint32_t timeout, bool extended = false)
    {
        m_data.clear();
        return filter != nullptr ? m_handle.ReceiveFilteredFrame(extended, *filter, false, timeout, &m_identifier,
                                                                 &m_remote, &m_dlc, &m_data)
                                 : m_handle.ReceiveFrame(extended, timeout, &m_identifier, &m_remote, &m_dlc, &m_data);
    }

    // Declared first and so destroyed last: the handle and the raw client go while the bus still
    // exists.
    CSimulatedCanBus m_bus;
    CDvxNiCanHndl m_handle;
    CCanHubRawClient m_raw;
    uint32_t m_identifier = 0;
    bool m_remote = false;
    uint8_t m_dlc = 0;
    std::vector<uint8_t> m_data;
};

TEST_F(NiCanOnHub, TransmittedFramesAsTheBusSeesThem)
{
    struct SCase
    {
        // The first five fields are the arguments of TransmitFrame, the others its result and what
        // the raw client then gets.
        bool extended;
        uint32_t identifier;
        bool remote;
        uint8_t dlc;
        std::vector<uint8_t> data;
        bool sent;
        uint8_t flags;
        uint8_t sentDlc;
        std::vector<uint8_t> sentData;
    };
    const std::vector<uint8_t> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The length sent is the smallest of the length asked for, the bytes given and 8: 12 with ten
    // bytes gives 8, and 8 with three bytes gives 3, where the NI-XNET handle would fill up to 8.
    // A remote frame keeps its length of 6 but loses its two bytes. In the flags, 1 is extended
    // and 2 is remote.
    const SCase cases[] = {
        {false, 0x181, false, 12, ten, true, 0, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {false, 0x182, false, 8, {1, 2, 3}, true, 0, 3, {1, 2, 3}},
        {false, 0x183, true, 6, {9, 9}, true, 2, 6, {}},
        {true, 0x123, false, 1, {0x42}, true, 1, 1, {0x42}},
        {false, 0x184, false, 0, {}, true, 0, 0, {}},
        // Data length without data is refused.
        {false, 0x185, false, 2, {}, false, 0, 0, {}},
    };
    for (const SCase& frame : cases)
    {
        EXPECT_EQ(m_handle.TransmitFrame(frame.extended, frame.identifier, frame.remote, frame.dlc,
                                         frame.data.empty() ? nullptr : frame.data.data(),
                                         static_cast<uint32_t>(frame.data.size())),
                  frame.sent)
            << frame.identifier;
        // Nothing reaches the bus for a refused frame, so a receive would wait the full two
        // seconds and then fail the test.
        if (!frame.sent)
        {
            continue;
        }
        CCanHubRawClient::SFrame raw;
        ASSERT_TRUE(m_raw.Receive(2000, raw)) << frame.identifier;
        EXPECT_EQ(raw.identifier, frame.identifier);
        EXPECT_EQ(raw.flags, frame.flags) << frame.identifier;
        EXPECT_EQ(raw.dlc, frame.sentDlc) << frame.identifier;
        std::vector<uint8_t> sentData = frame.sentData;
        // The raw frame has eight data bytes whatever its length, so the unused ones are compared
        // too and must be zero. For the remote frame this shows that its 9, 9 stayed behind.
        sentData.resize(8, 0);
        EXPECT_EQ(std::vector<uint8_t>(raw.data.begin(), raw.data.end()), sentData) << frame.identifier;
    }
}

TEST_F(NiCanOnHub, ReceivesFiltersAndTimeOuts)
{
    CCanHubRawClient::SFrame raw;
    raw.identifier = 0x701;
    raw.dlc = 1;
    ASSERT_TRUE(m_raw.Send(raw));
    raw.identifier = 0x581;
    raw.dlc = 2;
    raw.data = {0xAB, 0xCD};
    ASSERT_TRUE(m_raw.Send(raw));
    const uint32_t wanted = 0x581;
    ASSERT_TRUE(Receive(&wanted, 1000));
    EXPECT_EQ(m_identifier, 0x581u);
    EXPECT_EQ(m_data, (std::vector<uint8_t>{0xAB, 0xCD}));
    // The 0x701 before it was dropped.
    auto start = Clock::now();
    // A time-out of 0 only looks into the queue. Had the filter put 0x701 back, it would turn up
    // here.
    EXPECT_FALSE(Receive(nullptr, 0));
    EXPECT_LT(MillisecondsSince(start), 200);

    // An extended frame keeps its 29 bits, also in a standard receive; a remote frame has no data.
    raw.identifier = 0x18FF0001;
    // Both flags, extended (1) and remote (2). The frame still holds 0xAB and 0xCD from the one
    // before, so the empty data below is not owed to a blank frame.
    raw.flags = 3;
    raw.dlc = 5;
    ASSERT_TRUE(m_raw.Send(raw));
    ASSERT_TRUE(Receive(nullptr, 1000));
    // Cut to 11 bits, this identifier would read 0x001.
    EXPECT_EQ(m_identifier, 0x18FF0001u);
    EXPECT_TRUE(m_remote);
    EXPECT_EQ(m_dlc, 5);
    EXPECT_TRUE(m_data.empty());

    start = Clock::now();
    EXPECT_FALSE(Receive(&wanted, 150));
    // Only the upper limit is checked; the extra 200 ms leave room for a busy machine.
    EXPECT_LT(MillisecondsSince(start), 150 + 200);
    EXPECT_FALSE(m_handle.ReceiveFrame(false, 10, nullptr, &m_remote, &m_dlc, &m_data));
}

TEST_F(NiCanOnHub, TheStoredRateConfiguresTheNextOpenAndACloseHappensOnce)
{
    // The adapters stay the same; the rewrite makes the list of calls start afresh, so the opening
    // of CAN0 in SetUp is not in it.
    m_bus.WriteAdapters("nican | PCI-CAN | 1 | 2 | HS\n");
    ASSERT_TRUE(m_handle.SetPortSettings(250000, 300));
    ASSERT_TRUE(m_handle.ClosePort());
    EXPECT_FALSE(m_handle.ClosePort());
    EXPECT_EQ(m_handle.GetLastError(), CDvxErrorHndl::kPortNotOpen);
    // Without a port the rate is refused by the library but kept.
    EXPECT_FALSE(m_handle.SetPortSettings(50000, 200));
    uint32_t bitRate = 0;
    uint32_t timeout = 0;
    // The settings can be read without a port and give the values of the refused call, not the
    // 250000 and 300 set before.
    ASSERT_TRUE(m_handle.GetPortSettings(&bitRate, &timeout));
    EXPECT_EQ(bitRate, 50000u);
    EXPECT_EQ(timeout, 200u);
    ASSERT_TRUE(m_handle.OpenPort("CAN1"));
    // The open port got 250000 at once, while CAN1 is configured with the 50000 stored when no
    // port was open. The second close and the refused rate leave no call.
    EXPECT_EQ(m_bus.ReadCalls(), (std::vector<std::string>{"ncSetAttribute CAN0 bit rate 250000",
                                                           "ncCloseObject CAN0", "ncConfig CAN1 10 bit rate 50000"}));
}

TEST_F(NiCanOnHub, AResetDrainsTheReadQueue)
{
    for (uint32_t i = 0; i < 25; ++i)
    {
        CCanHubRawClient::SFrame raw;
        raw.identifier = 0x100 + i;
        ASSERT_TRUE(m_raw.Send(raw));
    }
    // The frames arrive on their own time. Without this wait, one that came in after the reset
    // would be received below and fail the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(m_handle.ResetPort());
    EXPECT_FALSE(Receive(nullptr, 50));
}

// The gateway through the interface manager.
class NiCanRoute : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.Start());
        // Written before the manager gets its NI interface, because no UpdateInterface follows to
        // fetch a later listing.
        m_bus.WriteAdapters("nican | PCI-CAN | 1 | 2 | HS\n");
        ASSERT_TRUE(m_manager.AddInterface("NI", nullptr));
        // The lower-case name has to find CAN0. Both interfaces of the card are then open at once,
        // each with its own handle; 0 means the port was not opened.
        m_first = m_manager.OpenInterfacePort("NI_PCI-CAN 0", "can0", nullptr);
        m_second = m_manager.OpenInterfacePort("NI_PCI-CAN 0", "CAN1", nullptr);
        ASSERT_NE(m_first, 0u);
        ASSERT_NE(m_second, 0u);
    }
    void TearDown() override { m_manager.CloseAllPorts(nullptr); }

    CSimulatedCanBus m_bus;
    CInterfaceManager m_manager{0x4E63};
    uint32_t m_first = 0;
    uint32_t m_second = 0;
};

TEST_F(NiCanRoute, PortNamesIgnoreCaseButAreNotNumbers)
{
    // A bare number is not taken as short for CAN1.
    EXPECT_EQ(m_manager.OpenInterfacePort("NI_PCI-CAN 0", "1", nullptr), 0u);
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    // Nobody has set a rate on this port, so these are the defaults.
    ASSERT_TRUE(m_manager.GetPortSettings(m_first, &baudrate, &timeout, nullptr));
    EXPECT_EQ(baudrate, 1000000u);
    EXPECT_EQ(timeout, 100u);
}

TEST(NiCanGateway, ACloneSharesTheOpenPortAndOneCloseReachesTheLibrary)
{
    CSimulatedCanBus bus;
    ASSERT_TRUE(bus.Start());
    bus.WriteAdapters("nican | PCI-CAN | 1 | 1 | LS\n");
    CNiDeviceInfoHandling handling;
    CGatewayNItoNiCanLib gateway;
    gateway.SetDeviceInfoHandling(&handling);
    std::vector<CStdStr> names;
    // Fills the shared handling with the records that OpenInterface looks its names up in, so it
    // has to come first.
    ASSERT_TRUE(gateway.UpdateDeviceInfos(&names));
    EXPECT_EQ(names, (std::vector<CStdStr>{"NI_PCI-CAN 0"}));
    CErrorInfo errorInfo;
    // The number is the record's place in the list. With a single card only 0 exists, and the
    // refusal does not stop the gateway from opening the right name next.
    EXPECT_FALSE(gateway.OpenInterface("NI_PCI-CAN 1", &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kBadInterfaceName);
    ASSERT_TRUE(gateway.OpenInterface("NI_PCI-CAN 0", &errorInfo));
    ASSERT_TRUE(gateway.OpenPort("CAN0", &errorInfo));
    // Cloned after OpenPort, so that there is an open port to share.
    const std::unique_ptr<CGateway> clone = gateway.Clone();
    // The cast to a reference throws if the clone is of another class, which ends the test.
    auto& cloned = dynamic_cast<CGatewayNItoNiCanLib&>(*clone);
    // Starts the list of calls afresh, so that only the closing is in it.
    bus.WriteAdapters("nican | PCI-CAN | 1 | 1 | LS\n");
    ASSERT_TRUE(cloned.ClosePort(&errorInfo));
    // The clone's close counts for the original too, which now has no open port and reports an
    // error without a second ncCloseObject.
    EXPECT_FALSE(gateway.ClosePort(&errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kClosingPort);
    EXPECT_EQ(bus.ReadCalls(), (std::vector<std::string>{"ncCloseObject CAN0"}));
}
}
