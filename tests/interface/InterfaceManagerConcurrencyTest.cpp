/*
 * Checks with real threads that a handle's lock keeps other owners and a close waiting, and that
 * managers with one key can work side by side. In the first two tests, promises fix the order: the
 * owner thread reports when it holds the lock and goes on only when told to. Blocking is shown by
 * a future that is not ready after a short wait, and by driver counters that have not moved.
 */
#include "FakeRoute.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace
{
// That a call blocks can only be seen by waiting, so each such check costs this time in full. The
// longer limit is reached only when something hangs.
constexpr auto kStaysBlockedFor = std::chrono::milliseconds(200);
constexpr auto kFinishesWithin = std::chrono::seconds(10);
}

TEST(InterfaceManagerConcurrency, AnOwnerThatKeepsTheLockHoldsOffOtherOwnersUntilItReleases)
{
    auto driver = std::make_shared<SFakeDriver>();
    CTestInterfaceManager manager(0x4E30);
    manager.AddFakeInterface("Fake", driver, {"P1"});
    const uint32_t handle = manager.OpenInterfacePort("Fake", "P1", nullptr);
    ASSERT_NE(handle, 0u);

    // Owner A runs a sequence on its own thread, which lives until the sequence ends: two
    // commands that keep the lock, then, when told, one that does not.
    constexpr uint32_t kOwnerA = 0xA0001;
    // The first argument says whether the command keeps the lock (1) or gives it up (0). The owner
    // is named explicitly, so it does not depend on the thread.
    CFakeCommand first(1, kOwnerA);
    CFakeCommand second(1, kOwnerA);
    CFakeCommand last(0, kOwnerA);
    std::promise<void> started;
    std::promise<void> release;
    std::thread ownerA([&] {
        EXPECT_TRUE(manager.ExecuteCommand(&first, handle, 0));
        EXPECT_TRUE(manager.ExecuteCommand(&second, handle, 0));
        started.set_value();
        release.get_future().wait();
        EXPECT_TRUE(manager.ExecuteCommand(&last, handle, 0));
    });
    // Once this is signalled, both commands are done and the lock is held; without it, B could get
    // in first.
    ASSERT_EQ(started.get_future().wait_for(kFinishesWithin), std::future_status::ready);
    ASSERT_EQ(driver->commands, 2);

    // Owner B, the thread it runs on, waits for the handle.
    CFakeCommand other(0);
    // The launch policy matters: a deferred call would not start at all, and wait_for would then
    // report deferred and not timeout.
    auto ownerB = std::async(std::launch::async, [&] { return manager.ExecuteCommand(&other, handle, 0); });
    EXPECT_EQ(ownerB.wait_for(kStaysBlockedFor), std::future_status::timeout);
    EXPECT_EQ(driver->commands, 2);

    // A's last command of the sequence does not keep the lock: B runs then.
    release.set_value();
    ownerA.join();
    ASSERT_EQ(ownerB.wait_for(kFinishesWithin), std::future_status::ready);
    EXPECT_TRUE(ownerB.get());
    // Two commands that kept the lock, A's last one and B's make four. The overlap counter shows
    // that no two of them were in the driver at once.
    EXPECT_EQ(driver->commands, 4);
    EXPECT_EQ(driver->overlaps, 0);
    EXPECT_FALSE(manager.GetRegistry()->FindEntry(handle)->IsLockedBy(kOwnerA));
    EXPECT_TRUE(manager.ClosePort(handle, nullptr));
}

TEST(InterfaceManagerConcurrency, CloseWaitsForTheOwnerThatHoldsTheHandle)
{
    auto driver = std::make_shared<SFakeDriver>();
    CTestInterfaceManager manager(0x4E31);
    manager.AddFakeInterface("Fake", driver, {"P1"});
    const uint32_t handle = manager.OpenInterfacePort("Fake", "P1", nullptr);
    constexpr uint32_t kOwner = 0xA0002;
    CFakeCommand keep(1, kOwner);
    CFakeCommand release(0, kOwner);
    std::promise<void> started;
    std::promise<void> ending;
    std::thread owner([&] {
        EXPECT_TRUE(manager.ExecuteCommand(&keep, handle, 0));
        started.set_value();
        ending.get_future().wait();
        EXPECT_TRUE(manager.ExecuteCommand(&release, handle, 0));
    });
    ASSERT_EQ(started.get_future().wait_for(kFinishesWithin), std::future_status::ready);

    // The close runs on a thread that is not the owner and so has to wait, just as a command
    // would.
    auto closing = std::async(std::launch::async, [&] { return manager.ClosePort(handle, nullptr); });
    EXPECT_EQ(closing.wait_for(kStaysBlockedFor), std::future_status::timeout);
    // No port close may reach the driver while the owner is in the middle of its sequence.
    EXPECT_EQ(driver->portCloses, 0);
    ending.set_value();
    owner.join();
    ASSERT_EQ(closing.wait_for(kFinishesWithin), std::future_status::ready);
    EXPECT_TRUE(closing.get());
    EXPECT_EQ(driver->portCloses, 1);
}

TEST(InterfaceManagerConcurrency, ManagersOfOneKeyOpenUseAndCloseAtTheSameTime)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 20;
    constexpr int32_t kKey = 0x4E32;
    auto driver = std::make_shared<SFakeDriver>();
    std::vector<std::unique_ptr<CTestInterfaceManager>> managers;
    for (int i = 0; i < kThreads; ++i)
    {
        // The managers have one key and thus one set of handles, and they also share one driver,
        // whose counters therefore cover all threads.
        managers.push_back(std::make_unique<CTestInterfaceManager>(kKey));
        managers.back()->AddFakeInterface("Fake", driver, {"P0", "P1", "P2", "P3"});
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        // The index is captured by value because the loop changes it while the thread runs. Each
        // thread uses only its own manager and port.
        threads.emplace_back([&, i] {
            CTestInterfaceManager& manager = *managers[i];
            const CStdStr port = "P" + std::to_string(i);
            for (int round = 0; round < kRounds; ++round)
            {
                const uint32_t handle = manager.OpenInterfacePort("Fake", port, nullptr);
                CFakeCommand command;
                uint32_t found = 0;
                // The order matters: the chain stops at the first failed step, so a round counts
                // at most one failure, and the close comes last because the steps before it need
                // the handle.
                if (handle == 0 || !manager.ExecuteCommand(&command, handle, 0) ||
                    !manager.GetHandle("Fake", port, &found, nullptr) || found != handle ||
                    !manager.ClosePort(handle, nullptr))
                {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(failures, 0);
    // 4 threads with 20 rounds make 80 commands. Interface opens are not compared with a number,
    // since they depend on how the threads happen to overlap.
    EXPECT_EQ(driver->commands, kThreads * kRounds);
    EXPECT_EQ(driver->portOpens, driver->portCloses);
    // Asking one manager is enough, because they all look at the same handles.
    EXPECT_TRUE(managers.front()->AreAllPortsClosed());
}
