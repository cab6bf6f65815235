#include "core/gateway/Gateway.h"
#include "core/platform/DvxClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace
{
constexpr uint32_t kSegment = 0x1;
constexpr auto kBlockedFor = std::chrono::milliseconds(200);
constexpr auto kLetInWithin = std::chrono::seconds(10);

// A gateway whose "Segment" command keeps the lock for its owner until the segment flagged as the
// last one, as a segmented transfer does; a handler that locks twice is re-entered at once.
class CSegmentGateway : public CGateway
{
public:
    CSegmentGateway()
    {
        m_upperLayer = Layer::Device;
        m_lowerLayer = Layer::Protocol;
    }

    int ProcessCommand(CCommandRoot* command, CLayerManagerBase*, uint32_t, uintptr_t) override
    {
        if (command == nullptr || command->GetLayer() != m_upperLayer || command->GetCommandId() != kSegment)
        {
            return 0;
        }
        if (!Lock(command) || !Lock(command))
        {
            return 0;
        }
        ++m_segments;
        uint8_t last = 0;
        command->GetParameterData(0, &last, 1);
        command->SetResult(1, nullptr);
        if (last != 0)
        {
            Unlock(command);
        }
        return 1;
    }

    std::atomic<int> m_segments{0};
};

// Releases the owner's hold when a check fails early, so that the waiting thread can finish.
struct SRelease
{
    CGateway& gateway;
    CCommandRoot& owner;
    ~SRelease() { gateway.Unlock(&owner); }
};

// A device command "Segment" run on the gateway; its owner is the calling thread.
class CSegmentCommand : public CCommandRoot
{
public:
    explicit CSegmentCommand(CSegmentGateway& gateway)
    {
        SetCommand("Segment", Layer::Device, kSegment);
        AddParameter(0, "last", ParameterType::UInt8);
        SetGateway(&gateway);
    }

    int Run(bool last)
    {
        const uint8_t flag = last ? 1 : 0;
        SetParameterData(0, &flag, 1);
        Execute(nullptr, 0, 0);
        return GetKeepLock();
    }
};
}

TEST(GatewayLockConcurrency, SecondOwnerWaitsWhileTheFirstKeepsTheLock)
{
    CSegmentGateway gateway;
    CSegmentCommand first(gateway);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(first.Run(false), 1) << "the owner keeps the lock across its segments";
    }

    auto second = std::async(std::launch::async, [&gateway] {
        CSegmentCommand command(gateway);
        return command.Run(true);
    });
    const SRelease release{gateway, first};
    EXPECT_EQ(second.wait_for(kBlockedFor), std::future_status::timeout) << "another owner got in";
    EXPECT_EQ(gateway.m_segments.load(), 3);

    EXPECT_EQ(first.Run(true), 0) << "the last segment releases the lock";
    ASSERT_EQ(second.wait_for(kLetInWithin), std::future_status::ready);
    EXPECT_EQ(second.get(), 0);
    EXPECT_EQ(gateway.m_segments.load(), 5);
}

TEST(GatewayLockConcurrency, OneUnlockAfterTwoLocksLetsTheOtherOwnerIn)
{
    CSegmentGateway gateway;
    CCommandRoot owner;
    ASSERT_TRUE(gateway.Lock(&owner));
    ASSERT_TRUE(gateway.Lock(&owner));

    auto other = std::async(std::launch::async, [&gateway] {
        CCommandRoot command;
        const bool locked = gateway.Lock(&command);
        const bool checked = gateway.CheckLock(&command);
        gateway.Unlock(&command);
        return locked && checked;
    });
    const SRelease release{gateway, owner};
    EXPECT_EQ(other.wait_for(kBlockedFor), std::future_status::timeout);
    EXPECT_TRUE(gateway.Unlock(&owner));
    ASSERT_EQ(other.wait_for(kLetInWithin), std::future_status::ready);
    EXPECT_TRUE(other.get());
    EXPECT_FALSE(gateway.CheckLock(&owner));
}

// The bounded wait on the manual clock, from a thread other than the holder's (the holder's own
// thread passes the lock): it gives up at its time-out while another owner holds the lock, keeps
// out while mayTake says no even of a free lock, and takes a free lock at the first look.
TEST(GatewayLockConcurrency, LockWithinWaitsNoLongerThanItsTimeout)
{
    CDvxManualClock clock;
    CDvxClock::Replace(&clock);
    CSegmentGateway gateway;
    CCommandRoot owner;
    ASSERT_TRUE(gateway.Lock(&owner));
    struct SResult
    {
        bool held;
        uint64_t waited;
    };
    const auto lockWithin = [&](bool mayTake) {
        return std::async(std::launch::async, [&gateway, &clock, mayTake] {
                   CCommandRoot command;
                   const uint64_t before = clock.NowMilliseconds();
                   const bool held = gateway.LockWithin(&command, 200, [mayTake] { return mayTake; });
                   const SResult result{held && gateway.CheckLock(&command), clock.NowMilliseconds() - before};
                   gateway.Unlock(&command);
                   return result;
               })
            .get();
    };
    const SResult whileHeld = lockWithin(true);
    EXPECT_FALSE(whileHeld.held);
    EXPECT_EQ(whileHeld.waited, 200u);
    EXPECT_TRUE(gateway.CheckLock(&owner)) << "the holder keeps the lock";

    ASSERT_TRUE(gateway.Unlock(&owner));
    const SResult keptOut = lockWithin(false);
    EXPECT_FALSE(keptOut.held);
    EXPECT_EQ(keptOut.waited, 200u);
    const SResult free = lockWithin(true);
    EXPECT_TRUE(free.held);
    EXPECT_EQ(free.waited, 0u);
    CDvxClock::Replace(nullptr);
}
