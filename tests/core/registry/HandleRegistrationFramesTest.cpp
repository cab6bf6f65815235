// The frames in which managers and registries work on the entry of a handle: the numbering rule
// of a registry, the hold rules of an operation, the failures it reports, a command's hold for
// its owner, and the close-all.
#include "core/command/CommandRoot.h"
#include "core/platform/DvxCriticalSectionEx.h"
#include "core/registry/HandleRegistration.h"
#include "core/registry/HandleRegistrationList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

namespace
{
constexpr uint32_t kNotRegistered = 0x10000003;
constexpr uint32_t kNotLocked = 0x10000001;
constexpr uint32_t kLost = 0x10000017;

class CRouteEntry : public CHandleRegistration
{
public:
    struct SRoute
    {
        int payload = 0;
    };

    bool IsInUse() const override { return m_payload != 0; }
    void ReadRoute(SRoute& route) const { route.payload = m_payload; }
    uint32_t GetCommandWaitLimit() const override { return m_waitLimit; }

    int m_payload = 0;
    uint32_t m_waitLimit = kWaitWithoutLimit;
};

class CRouteRegistry : public CHandleRegistrationList<CRouteEntry>
{
public:
    explicit CRouteRegistry(EFreeEntryRule rule = EFreeEntryRule::LowestFreeNumber)
        : CHandleRegistrationList<CRouteEntry>(0x50001, Layer::Protocol, "RouteRegistry", rule)
    {
    }

    uint32_t Register(int payload)
    {
        std::lock_guard<CDvxLightMutex> lock(m_mutex);
        CRouteEntry& entry = TakeFreeEntryLocked();
        entry.m_payload = payload;
        return entry.GetHandle();
    }

    bool Free(uint32_t handle, int* taken = nullptr)
    {
        return FreeEntry(handle, [&](CRouteEntry& entry) {
            if (taken != nullptr)
            {
                *taken = entry.m_payload;
            }
            entry.m_payload = 0;
        });
    }
};

// The stamp of the manager that reports the failures.
class CReporter
{
public:
    CReporter()
    {
        CErrorProducer producer;
        producer.Init(Layer::Device, "ManagerUnderTest");
        m_stamp.SetProducer(&producer);
    }

    SHandleFailures Failures() { return {kNotRegistered, kNotLocked, kLost, &m_stamp, &m_errorInfo}; }

    CErrorHandling m_stamp;
    CErrorInfo m_errorInfo;
};

void ExpectReported(const CErrorInfo& errorInfo, uint32_t code)
{
    EXPECT_EQ(errorInfo.GetErrorCode(), code);
    ASSERT_NE(errorInfo.GetProducer(), nullptr);
    EXPECT_EQ(errorInfo.GetProducer()->GetProducerName(), "ManagerUnderTest");
}
}

// [0x50002 live, free]: the free entry's own number is taken by the live one before it.
TEST(HandleRegistrationList, AFreeEntryBehindALiveNumberFollowsTheRegistrysRule)
{
    const struct
    {
        EFreeEntryRule rule;
        uint32_t next;
        uint32_t afterThat;
        size_t entries;
    } cases[] = {
        {EFreeEntryRule::LowestFreeNumber, 0x50001, 0x50003, 3},
        {EFreeEntryRule::PositionNumberOnly, 0x50003, 0x50004, 4},
    };
    for (const auto& item : cases)
    {
        CRouteRegistry registry(item.rule);
        ASSERT_EQ(registry.Register(1), 0x50001u);
        ASSERT_EQ(registry.Register(2), 0x50002u);
        ASSERT_EQ(registry.Register(3), 0x50003u);
        ASSERT_TRUE(registry.Free(0x50001));
        ASSERT_TRUE(registry.RemoveFirstEntry());
        int taken = 0;
        ASSERT_TRUE(registry.Free(0x50003, &taken));
        EXPECT_EQ(taken, 3);
        EXPECT_FALSE(registry.Free(0x50003));
        EXPECT_EQ(registry.Register(4), item.next);
        EXPECT_EQ(registry.Register(5), item.afterThat);
        EXPECT_EQ(registry.GetEntryCount(), item.entries);
    }
}

TEST(HandleRegistrationFrames, AnOperationKeepsOrEndsAHoldOfItsThreadByItsRule)
{
    CRouteRegistry registry;
    const uint32_t handle = registry.Register(7);
    const std::shared_ptr<CRouteEntry> entry = registry.FindEntry(handle);
    CReporter reporter;
    int seen = 0;
    auto work = [&](const CRouteEntry::SRoute& route) {
        seen = route.payload;
        return true;
    };

    // Without a hold the lock is taken for the work and released after it, by either rule.
    for (const EHandleHold rule : {EHandleHold::KeepOwnersHold, EHandleHold::ReleaseAtEnd})
    {
        EXPECT_TRUE(registry.RunOnEntry(handle, rule, reporter.Failures(), [&](const CRouteEntry::SRoute& route) {
            EXPECT_TRUE(entry->IsLockedBy(0));
            return work(route);
        }));
        EXPECT_EQ(seen, 7);
        EXPECT_FALSE(entry->IsLockedBy(0));
    }
    // A hold of the thread stays with the one rule and ends with the other.
    ASSERT_TRUE(entry->Lock(0));
    EXPECT_TRUE(registry.RunOnEntry(handle, EHandleHold::KeepOwnersHold, reporter.Failures(), work));
    EXPECT_TRUE(entry->IsLockedBy(0));
    EXPECT_TRUE(registry.RunOnEntry(handle, EHandleHold::ReleaseAtEnd, reporter.Failures(), work));
    EXPECT_FALSE(entry->IsLockedBy(0));
    // A work that takes the hold may end a hold the thread had before it.
    ASSERT_TRUE(entry->Lock(0));
    EXPECT_TRUE(registry.RunOnEntry(handle, EHandleHold::KeepOwnersHold, reporter.Failures(),
                                    [&](const CRouteEntry::SRoute&, CHandleRegistrationHold& hold) {
                                        hold.Release();
                                        return true;
                                    }));
    EXPECT_FALSE(entry->IsLockedBy(0));
    // The work's answer is the answer; nothing is reported for it.
    EXPECT_FALSE(registry.RunOnEntry(handle, EHandleHold::KeepOwnersHold, reporter.Failures(),
                                     [](const CRouteEntry::SRoute&) { return false; }));
    EXPECT_EQ(reporter.m_errorInfo.GetErrorCode(), 0u);

    for (const uint32_t unknown : {0u, 0x50009u})
    {
        CReporter other;
        EXPECT_FALSE(registry.RunOnEntry(unknown, EHandleHold::KeepOwnersHold, other.Failures(), work));
        ExpectReported(other.m_errorInfo, kNotRegistered);
    }
    EXPECT_FALSE(registry.RunOnEntry(0x50009, EHandleHold::KeepOwnersHold, SHandleFailures{}, work));
}

TEST(HandleRegistrationFrames, ACommandThatKeepsTheLockLeavesItWithItsOwner)
{
    CRouteRegistry registry;
    const uint32_t handle = registry.Register(7);
    const std::shared_ptr<CRouteEntry> entry = registry.FindEntry(handle);
    CCommandRoot command;
    command.GetLayerParameterStack()->SetLockOwner(4711);
    int lost = 0;
    auto onLost = [&] {
        ++lost;
        return false;
    };
    auto run = [](bool keep) {
        return [keep](const CRouteEntry::SRoute& route, bool& keepLock) {
            keepLock = keep;
            return route.payload == 7;
        };
    };

    EXPECT_TRUE(registry.RunCommandOnEntry(handle, command, run(true), onLost));
    EXPECT_TRUE(entry->IsLockedBy(4711));
    // The owner's next command passes its own hold; one that does not keep the lock ends it.
    EXPECT_TRUE(registry.RunCommandOnEntry(handle, command, run(false), onLost));
    EXPECT_FALSE(entry->IsLockedBy(4711));
    EXPECT_EQ(lost, 0);

    EXPECT_FALSE(registry.RunCommandOnEntry(0x50009, command, run(false), onLost));
    EXPECT_FALSE(registry.RunCommandOnEntry(0, command, run(false), onLost));
    EXPECT_EQ(lost, 2);
}

TEST(HandleRegistrationFrames, CloseAllStopsAtTheFirstCloseThatFails)
{
    CRouteRegistry registry;
    for (int payload = 1; payload <= 3; ++payload)
    {
        registry.Register(payload);
    }
    ASSERT_TRUE(registry.Free(0x50001));
    std::vector<uint32_t> closed;
    EXPECT_FALSE(registry.CloseAllEntries([&](uint32_t handle) {
        closed.push_back(handle);
        return handle != 0x50003 && registry.Free(handle);
    }));
    // The free first entry is only removed; the one whose close failed stays, with its handle.
    EXPECT_EQ(closed, (std::vector<uint32_t>{0x50002, 0x50003}));
    EXPECT_EQ(registry.GetEntryCount(), 1u);
    EXPECT_NE(registry.FindEntry(0x50003), nullptr);
    EXPECT_TRUE(registry.CloseAllEntries([&](uint32_t handle) { return registry.Free(handle); }));
    EXPECT_EQ(registry.GetEntryCount(), 0u);
}

// An operation that waited for the lock while the holder closed the handle finds it lost.
TEST(HandleRegistrationFramesConcurrency, AHandleClosedWhileTheOperationWaitedIsLost)
{
    CRouteRegistry registry;
    const uint32_t handle = registry.Register(7);
    const std::shared_ptr<CRouteEntry> entry = registry.FindEntry(handle);
    ASSERT_TRUE(entry->Lock(0));
    CReporter reporter;
    bool worked = false;
    std::promise<void> started;
    auto waiting = std::async(std::launch::async, [&] {
        started.set_value();
        return registry.RunOnEntry(handle, EHandleHold::KeepOwnersHold, reporter.Failures(),
                                   [&](const CRouteEntry::SRoute&) {
                                       worked = true;
                                       return true;
                                   });
    });
    ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Long enough for the operation to find the entry and wait for its lock.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    ASSERT_TRUE(registry.Free(handle));
    entry->Unlock(0);
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(waiting.get());
    EXPECT_FALSE(worked);
    ExpectReported(reporter.m_errorInfo, kLost);
    EXPECT_FALSE(entry->IsLockedBy(0));
}

// A command that waited for the entry lock runs on what the handle carries once it has the lock:
// the route of a registration that took the entry meanwhile, or none when the handle was closed.
TEST(HandleRegistrationFramesConcurrency, ACommandThatWaitedReadsTheRouteAfterTheWait)
{
    for (const bool registeredAgain : {true, false})
    {
        CRouteRegistry registry;
        const uint32_t handle = registry.Register(7);
        const std::shared_ptr<CRouteEntry> entry = registry.FindEntry(handle);
        ASSERT_TRUE(entry->Lock(0));
        CCommandRoot command;
        command.GetLayerParameterStack()->SetLockOwner(4711);
        int seen = 0;
        int lost = 0;
        auto waiting = std::async(std::launch::async, [&] {
            return registry.RunCommandOnEntry(
                handle, command,
                [&](const CRouteEntry::SRoute& route, bool&) {
                    seen = route.payload;
                    return true;
                },
                [&] {
                    ++lost;
                    return false;
                });
        });
        // Long enough for the command to find the entry and wait for its lock.
        EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        ASSERT_TRUE(registry.Free(handle));
        if (registeredAgain)
        {
            ASSERT_EQ(registry.Register(8), handle);
        }
        entry->Unlock(0);
        ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(waiting.get(), registeredAgain);
        EXPECT_EQ(seen, registeredAgain ? 8 : 0);
        EXPECT_EQ(lost, registeredAgain ? 0 : 1);
        EXPECT_FALSE(entry->IsLockedBy(4711));
    }
}

// A transfer of one owner keeps the entry; another owner's command waits for it at most its own
// time-out, or the entry's limit when it has none, and fails with 0x1000000B. Once the transfer
// ends, the entry serves every owner again.
TEST(HandleRegistrationFramesConcurrency, ACommandWaitsForAnotherOwnersTransferAtMostItsTimeout)
{
    constexpr uint32_t kWait = 200;
    const struct
    {
        const char* name;
        uint32_t commandTimeout;
        uint32_t entryLimit;
    } cases[] = {
        {"the command's time-out", kWait, CHandleRegistration::kWaitWithoutLimit},
        {"the entry's limit", CCommandRoot::kNoTimeout, kWait},
        {"the command's time-out before the entry's limit", kWait, 60000},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        CRouteRegistry registry;
        const uint32_t handle = registry.Register(7);
        registry.FindEntry(handle)->m_waitLimit = item.entryLimit;
        auto run = [](bool keep, int* runs) {
            return [keep, runs](const CRouteEntry::SRoute&, bool& keepLock) {
                ++*runs;
                keepLock = keep;
                return true;
            };
        };
        int lost = 0;
        auto onLost = [&lost] {
            ++lost;
            return false;
        };
        CCommandRoot transfer;
        transfer.GetLayerParameterStack()->SetLockOwner(4711);
        int transferRuns = 0;
        ASSERT_TRUE(registry.RunCommandOnEntry(handle, transfer, run(true, &transferRuns), onLost));

        int otherRuns = 0;
        CCommandRoot command;
        command.GetLayerParameterStack()->SetLockOwner(4712);
        command.SetTimeout(item.commandTimeout);
        bool result = true;
        std::chrono::steady_clock::duration waited{};
        auto other = std::async(std::launch::async, [&] {
            const auto start = std::chrono::steady_clock::now();
            result = registry.RunCommandOnEntry(handle, command, run(false, &otherRuns), onLost);
            waited = std::chrono::steady_clock::now() - start;
        });
        // The bound is generous for loaded machines; a wait without one ends only with the transfer.
        const bool ended = other.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        EXPECT_TRUE(ended);
        if (!ended)
        {
            registry.RunCommandOnEntry(handle, transfer, run(false, &transferRuns), onLost);
            other.wait();
            continue;
        }
        EXPECT_FALSE(result);
        EXPECT_GE(waited, std::chrono::milliseconds(kWait - 10));
        EXPECT_LT(waited, std::chrono::seconds(5));
        uint32_t code = 0;
        EXPECT_TRUE(command.GetErrorCode(&code));
        EXPECT_EQ(code, 0x1000000Bu);
        EXPECT_EQ(command.GetStatus(), CommandStatus::Failed);
        const CErrorInfo* errorInfo = command.GetResultErrorInfo();
        ASSERT_NE(errorInfo, nullptr);
        ASSERT_NE(errorInfo->GetProducer(), nullptr);
        EXPECT_EQ(errorInfo->GetProducer()->GetProducerName(), "RouteRegistry");
        EXPECT_EQ(otherRuns, 0);
        EXPECT_EQ(lost, 0);

        // The transfer goes on and ends; then a third owner on this thread passes at once, which
        // it cannot while the lock is handed to the waiter that gave up.
        ASSERT_TRUE(registry.RunCommandOnEntry(handle, transfer, run(false, &transferRuns), onLost));
        EXPECT_EQ(transferRuns, 2);
        CCommandRoot next;
        next.GetLayerParameterStack()->SetLockOwner(4713);
        next.SetTimeout(0);
        EXPECT_TRUE(registry.RunCommandOnEntry(handle, next, run(false, &otherRuns), onLost));
        EXPECT_EQ(otherRuns, 1);
        EXPECT_FALSE(registry.FindEntry(handle)->IsLockedBy(4713));
    }
}
