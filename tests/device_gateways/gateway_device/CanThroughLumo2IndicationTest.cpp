// The Lumo2 network indication across owners and threads: an indication that no transfer follows
// ends with the indication's time-out, so that another owner's transfer goes ahead and the
// indication's owner learns that it timed out; a transfer that follows in time keeps its target
// to the end; an owner waits for the lock no longer than its command's time-out, also when it
// began to wait before the indication came.
#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "device_gateways/gateway_device/GatewayCANopenToLumo2.h"
#include "tests/device_gateways/gateway_device/GatewayDeviceDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace
{
using namespace GatewayDeviceTests;
using C = CCommand_PS_CANopen;

constexpr uint32_t kLumo2WriteObject = 0x30011;
constexpr uint32_t kLumo2SegmentWrite = 0x30015;
constexpr uint32_t kIndicationOwner = 0x1111;
constexpr uint32_t kOtherOwner = 0x2222;
constexpr uint32_t kIndicationTimeout = 100;

// Runs a network indication on COB-ID 0x601 for the driver's owner.
std::unique_ptr<CCommand_PS_CANopen> RunIndication(const CGatewayDeviceDriver& driver, uint16_t network, uint8_t node,
                                                   uint32_t timeout)
{
    auto command = driver.Make(C::kNetworkIndication);
    command->SetTimeout(timeout);
    SetInput<uint32_t>(*command, 0, 0x601);
    SetInput(*command, 2, network);
    SetInput(*command, 3, node);
    driver.Run(*command);
    return command;
}

class Lumo2IndicationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CDvxClock::Replace(&m_clock);
        m_layer.m_settings["RemoteNetworkId"] = Bytes16(7);
    }
    void TearDown() override { CDvxClock::Replace(nullptr); }

    void Indicate(const CGatewayDeviceDriver& driver, uint16_t network, uint8_t node)
    {
        ASSERT_EQ(RunIndication(driver, network, node, kIndicationTimeout)->GetStatus(), CommandStatus::Successful);
    }

    CDvxManualClock m_clock;
    CGatewayCANopenToLumo2 m_gateway;
    CScriptedDeviceLayer m_layer;
    CGatewayDeviceDriver m_owner{m_gateway, m_layer, kIndicationOwner};
    CGatewayDeviceDriver m_other{m_gateway, m_layer, kOtherOwner};
};

class CanThroughLumo2IndicationConcurrency : public Lumo2IndicationFixture
{
};

TEST_F(CanThroughLumo2IndicationConcurrency, IndicationWithoutTransferEndsWithItsTimeout)
{
    std::thread indicating([this] { Indicate(m_owner, 2, 5); });
    indicating.join();
    ASSERT_TRUE(m_owner.HoldsLock());

    const uint64_t before = m_clock.NowMilliseconds();
    auto download = m_other.InitiateDownload(0x603, 0x2000, 1, true, false, 0, {1, 2, 3, 4});
    EXPECT_EQ(download->GetStatus(), CommandStatus::Successful);
    EXPECT_GE(m_clock.NowMilliseconds() - before, kIndicationTimeout);
    EXPECT_LE(m_clock.NowMilliseconds() - before, kIndicationTimeout + 10);
    ASSERT_EQ(m_layer.SentOf(kLumo2WriteObject).size(), 1u);
    EXPECT_EQ(m_layer.SentOf(kLumo2WriteObject)[0].Value(0), 7u);
    EXPECT_EQ(m_layer.SentOf(kLumo2WriteObject)[0].Value(1), 3u);
    EXPECT_FALSE(m_owner.HoldsLock());

    auto late = m_owner.InitiateDownload(0x601, 0x2000, 1, true, false, 0, {1, 2, 3, 4});
    EXPECT_EQ(late->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(CGatewayDeviceDriver::ErrorOf(*late), ErrorCode::kTimeout);
    EXPECT_EQ(m_layer.SentOf(kLumo2WriteObject).size(), 1u);
    EXPECT_FALSE(m_owner.HoldsLock());

    // The indication is over: the owner's next transfer is an ordinary one.
    auto next = m_owner.InitiateDownload(0x601, 0x2000, 1, true, false, 0, {1, 2, 3, 4});
    EXPECT_EQ(next->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_layer.SentOf(kLumo2WriteObject).back().Value(1), 1u);
}

TEST_F(CanThroughLumo2IndicationConcurrency, AWaitEndsWithTheWaitingCommandsTimeout)
{
    constexpr uint32_t kLongIndication = 20 * kIndicationTimeout;
    std::thread indicating([this] { RunIndication(m_owner, 2, 5, kLongIndication); });
    indicating.join();
    ASSERT_TRUE(m_owner.HoldsLock());

    const uint64_t before = m_clock.NowMilliseconds();
    auto download = m_other.InitiateDownload(0x603, 0x2000, 1, true, false, 0, {1, 2, 3, 4});
    const uint64_t waited = m_clock.NowMilliseconds() - before;
    EXPECT_EQ(download->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(CGatewayDeviceDriver::ErrorOf(*download), ErrorCode::kTimeout);
    EXPECT_GE(waited, download->GetTimeout());
    EXPECT_LT(waited, kLongIndication);
    EXPECT_TRUE(m_layer.SentOf(kLumo2WriteObject).empty());
    // The indication still stands for its owner.
    EXPECT_TRUE(m_owner.HoldsLock());
    EXPECT_EQ(m_owner.InitiateDownload(0x601, 0x2000, 1, true, false, 0, {1, 2, 3, 4})->GetStatus(),
              CommandStatus::Successful);
    ASSERT_EQ(m_layer.SentOf(kLumo2WriteObject).size(), 1u);
    EXPECT_EQ(m_layer.SentOf(kLumo2WriteObject)[0].Value(1), 5u);
}

// On the system clock: owner A's indication and owner B's transfer both begin to wait while a third
// owner's segmented transfer holds the lock, A first. Whichever gets the lock first, B's transfer
// runs within the indication's time-out; it must not wait behind an indication that nobody follows.
TEST(CanThroughLumo2RaceConcurrency, AnOwnerWaitingBeforeAnIndicationGetsTheLockInTime)
{
    using namespace std::chrono_literals;
    CGatewayCANopenToLumo2 gateway;
    CScriptedDeviceLayer layer;
    layer.m_settings["RemoteNetworkId"] = Bytes16(7);
    layer.m_answer = [](const SDeviceSent& sent) {
        SDeviceAnswer answer;
        if (sent.commandId == kLumo2SegmentWrite)
        {
            answer.returns[1] = {static_cast<uint8_t>(sent.Value(0))};
        }
        return answer;
    };
    const CGatewayDeviceDriver holder(gateway, layer, 0x3333);
    const CGatewayDeviceDriver indicating(gateway, layer, kIndicationOwner);
    const CGatewayDeviceDriver other(gateway, layer, kOtherOwner);
    ASSERT_EQ(holder.InitiateDownload(0x602, 0x2000, 1, false, true, 0, Bytes32(7))->GetStatus(),
              CommandStatus::Successful);

    std::future<void> indication =
        std::async(std::launch::async, [&] { RunIndication(indicating, 2, 5, kIndicationTimeout); });
    std::this_thread::sleep_for(30ms);
    std::future<bool> transfer = std::async(std::launch::async, [&] {
        return other.InitiateDownload(0x603, 0x2000, 1, true, false, 0, {1, 2, 3, 4})->GetStatus() ==
               CommandStatus::Successful;
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(holder.DownloadSegment(0x602, Counting(7), true)->GetStatus(), CommandStatus::Successful);

    const bool ended = transfer.wait_for(3s) == std::future_status::ready;
    EXPECT_TRUE(ended);
    indication.wait();
    if (!ended)
    {
        // Frees the waiting transfer where the indication keeps the lock for good.
        indicating.InitiateDownload(0x601, 0x2000, 1, true, false, 0, {1, 2, 3, 4});
    }
    EXPECT_TRUE(transfer.get());
}

TEST_F(Lumo2IndicationFixture, FollowedIndicationKeepsItsTargetPastTheTimeout)
{
    m_layer.m_answer = [](const SDeviceSent& sent) {
        SDeviceAnswer answer;
        if (sent.commandId == kLumo2SegmentWrite)
        {
            answer.returns[1] = {static_cast<uint8_t>(sent.Value(0))};
        }
        return answer;
    };
    Indicate(m_owner, 2, 5);
    ASSERT_EQ(m_owner.InitiateDownload(0x601, 0x2000, 1, false, true, 0, Bytes32(14))->GetStatus(),
              CommandStatus::Successful);
    m_clock.Advance(10 * kIndicationTimeout);
    EXPECT_EQ(m_owner.DownloadSegment(0x601, Counting(7), false)->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_owner.DownloadSegment(0x601, Counting(7), true)->GetStatus(), CommandStatus::Successful);
    EXPECT_FALSE(m_owner.HoldsLock());
    const auto initiates = m_layer.SentOf(0x30013);
    ASSERT_EQ(initiates.size(), 1u);
    EXPECT_EQ(initiates[0].Value(0), 2u);
    EXPECT_EQ(initiates[0].Value(1), 5u);
    ASSERT_EQ(m_layer.SentOf(kLumo2SegmentWrite).size(), 1u);
    EXPECT_EQ(m_layer.SentOf(kLumo2SegmentWrite)[0].Value(0), 14u);

    // The transfer ended the indication: the next one uses the setting and the COB-ID.
    auto next = m_other.InitiateDownload(0x604, 0x2000, 1, true, false, 0, {1, 2, 3, 4});
    EXPECT_EQ(next->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_layer.SentOf(kLumo2WriteObject).back().Value(0), 7u);
    EXPECT_EQ(m_layer.SentOf(kLumo2WriteObject).back().Value(1), 4u);
}
}
