#include "core/platform/DvxCriticalSection.h"
#include "core/platform/DvxCriticalSectionEx.h"
#include "core/platform/DvxSingleLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace
{
constexpr uint32_t kOwnerA = 0x1111;
constexpr uint32_t kOwnerB = 0x2222;
constexpr uint32_t kOwnerC = 0x3333;
}

TEST(DvxCriticalSectionEx, OwnerPassesAgainAndOneUnlockReleases)
{
    CDvxCriticalSectionEx lock;
    EXPECT_FALSE(lock.IsLockedBy(kOwnerA));
    // Unlocking an owner that holds nothing fails and changes nothing.
    EXPECT_FALSE(lock.UnlockForOwner(kOwnerA));
    EXPECT_FALSE(lock.IsLockedBy(kOwnerA));

    EXPECT_TRUE(lock.LockForOwner(kOwnerA, "Gateway"));
    EXPECT_TRUE(lock.LockForOwner(kOwnerA));
    EXPECT_TRUE(lock.LockForOwner(kOwnerA, "Gateway"));
    EXPECT_TRUE(lock.IsLockedBy(kOwnerA));
    EXPECT_FALSE(lock.IsLockedBy(kOwnerB));

    EXPECT_TRUE(lock.UnlockForOwner(kOwnerA, "Gateway"));
    EXPECT_FALSE(lock.IsLockedBy(kOwnerA));
    EXPECT_FALSE(lock.UnlockForOwner(kOwnerA));
}

// The thread that holds the lock enters it for further owners; each owner's hold is told apart
// while one, several and again one of them hold it.
TEST(DvxCriticalSectionEx, SeveralOwnersOfOneThreadAreToldApart)
{
    CDvxCriticalSectionEx lock;
    const auto holders = [&lock] {
        return std::vector<bool>{lock.IsLockedBy(kOwnerA), lock.IsLockedBy(kOwnerB), lock.IsLockedBy(kOwnerC)};
    };
    ASSERT_TRUE(lock.LockForOwner(kOwnerA));
    ASSERT_TRUE(lock.LockForOwner(kOwnerB));
    EXPECT_EQ(holders(), (std::vector<bool>{true, true, false}));
    ASSERT_TRUE(lock.LockForOwner(kOwnerB));
    ASSERT_TRUE(lock.UnlockForOwner(kOwnerA));
    EXPECT_EQ(holders(), (std::vector<bool>{false, true, false}));
    ASSERT_TRUE(lock.LockForOwner(kOwnerC));
    ASSERT_TRUE(lock.UnlockForOwner(kOwnerB));
    EXPECT_EQ(holders(), (std::vector<bool>{false, false, true}));
    ASSERT_TRUE(lock.UnlockForOwner(kOwnerC));
    EXPECT_EQ(holders(), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(lock.UnlockForOwner(kOwnerC));
    // Free again, the lock is taken and released as at first.
    ASSERT_TRUE(lock.LockForOwner(kOwnerB));
    EXPECT_EQ(holders(), (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(lock.UnlockForOwner(kOwnerA));
    EXPECT_TRUE(lock.UnlockForOwner(kOwnerB));
    EXPECT_EQ(holders(), (std::vector<bool>{false, false, false}));
}

TEST(DvxCriticalSectionEx, OwnerZeroIsTheCallingThread)
{
    CDvxCriticalSectionEx lock;
    const uint32_t self = DvxGetCurrentThreadId();
    ASSERT_NE(self, 0u);

    EXPECT_TRUE(lock.Lock());
    EXPECT_TRUE(lock.IsLockedBy(self));
    EXPECT_TRUE(lock.IsLockedBy(0));
    // The explicit id of this thread names the same owner: it passes and one unlock frees it.
    EXPECT_TRUE(lock.LockForOwner(self));
    EXPECT_TRUE(lock.UnlockForOwner(self));
    EXPECT_FALSE(lock.IsLockedBy(0));
    EXPECT_FALSE(lock.Unlock());
}

TEST(DvxCriticalSection, ReentrantForItsThreadAndReleasedBySingleLock)
{
    CDvxCriticalSection section;
    {
        CDvxSingleLock outer(&section, true);
        EXPECT_TRUE(outer.IsLocked());
        CDvxSingleLock inner(&section);
        EXPECT_FALSE(inner.IsLocked());
        EXPECT_TRUE(inner.Lock(0));
        EXPECT_TRUE(inner.Lock());
        EXPECT_TRUE(inner.Unlock());
        EXPECT_FALSE(inner.IsLocked());
        EXPECT_TRUE(inner.Unlock());
    }
    CDvxSingleLock none(nullptr, true);
    EXPECT_FALSE(none.IsLocked());
    EXPECT_FALSE(none.Lock());
}

TEST(DvxCriticalSectionConcurrency, SingleLockReleasesOnLeavingScope)
{
    CDvxCriticalSection section;
    std::atomic<bool> entered{false};
    std::future<void> other;
    {
        CDvxSingleLock guard(&section, true);
        other = std::async(std::launch::async, [&] {
            CDvxSingleLock inner(&section, true);
            entered = true;
        });
        EXPECT_EQ(other.wait_for(100ms), std::future_status::timeout);
        EXPECT_FALSE(entered);
    }
    ASSERT_EQ(other.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(entered);
}

TEST(DvxCriticalSectionConcurrency, AnotherThreadsUnlockLeavesTheHoldAsItIs)
{
    CDvxCriticalSection section;
    ASSERT_TRUE(section.Lock());
    ASSERT_TRUE(section.Lock());
    auto stranger = std::async(std::launch::async, [&] { return section.Unlock(); });
    ASSERT_EQ(stranger.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(stranger.get());
    // Still held twice by this thread: one unlock keeps it, the second lets a waiter in.
    std::atomic<bool> entered{false};
    auto waiter = std::async(std::launch::async, [&] {
        section.Lock();
        entered = true;
        section.Unlock();
    });
    EXPECT_TRUE(section.Unlock());
    EXPECT_EQ(waiter.wait_for(100ms), std::future_status::timeout);
    EXPECT_FALSE(entered);
    EXPECT_TRUE(section.Unlock());
    ASSERT_EQ(waiter.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(entered);
    EXPECT_FALSE(section.Unlock());
}

TEST(DvxCriticalSectionExConcurrency, SecondOwnerWaitsUntilOneUnlock)
{
    CDvxCriticalSectionEx lock;
    // Owner A locks twice and unlocks once: owner B can then lock.
    ASSERT_TRUE(lock.LockForOwner(kOwnerA));
    ASSERT_TRUE(lock.LockForOwner(kOwnerA));
    std::atomic<bool> acquired{false};
    std::promise<void> release;
    std::future<void> released = release.get_future();
    auto other = std::async(std::launch::async, [&] {
        lock.LockForOwner(kOwnerB);
        acquired = true;
        released.wait_for(5s);
        lock.UnlockForOwner(kOwnerB);
    });
    EXPECT_EQ(other.wait_for(150ms), std::future_status::timeout);
    EXPECT_FALSE(acquired);
    EXPECT_FALSE(lock.IsLockedBy(kOwnerB));

    EXPECT_TRUE(lock.UnlockForOwner(kOwnerA));
    for (int i = 0; i < 500 && !acquired; ++i)
    {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(acquired);
    EXPECT_TRUE(lock.IsLockedBy(kOwnerB));
    EXPECT_FALSE(lock.IsLockedBy(kOwnerA));
    release.set_value();
    ASSERT_EQ(other.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(lock.IsLockedBy(kOwnerB));
}

TEST(DvxCriticalSectionExConcurrency, AWaiterHasItsTurnBeforeTheHolderTakesTheLockAgain)
{
    CDvxCriticalSectionEx lock;
    ASSERT_TRUE(lock.LockForOwner(kOwnerA));
    std::atomic<bool> acquired{false};
    auto waiter = std::async(std::launch::async, [&] {
        lock.LockForOwner(kOwnerB);
        acquired = true;
        lock.UnlockForOwner(kOwnerB);
    });
    EXPECT_EQ(waiter.wait_for(150ms), std::future_status::timeout);
    // The holder lets go and takes the lock again at once, as a thread running one call after
    // another does: by the time it holds it again, the waiter has had it.
    EXPECT_TRUE(lock.UnlockForOwner(kOwnerA));
    EXPECT_TRUE(lock.LockForOwner(kOwnerA));
    EXPECT_TRUE(acquired);
    EXPECT_TRUE(lock.IsLockedBy(kOwnerA));
    EXPECT_FALSE(lock.IsLockedBy(kOwnerB));
    EXPECT_TRUE(lock.UnlockForOwner(kOwnerA));
    ASSERT_EQ(waiter.wait_for(5s), std::future_status::ready);
}

TEST(DvxCriticalSectionExConcurrency, ThreadThatHoldsTheLockIsNotBlockedByAnotherOwnerId)
{
    // Like the platform critical section under it, the lock never blocks the thread that
    // entered it: a second owner id on that thread passes, and the lock stays held until
    // every owner has unlocked.
    CDvxCriticalSectionEx lock;
    ASSERT_TRUE(lock.LockForOwner(kOwnerA));
    ASSERT_TRUE(lock.LockForOwner(kOwnerC));
    EXPECT_TRUE(lock.IsLockedBy(kOwnerC));

    std::atomic<bool> acquired{false};
    auto other = std::async(std::launch::async, [&] {
        lock.LockForOwner(kOwnerB);
        acquired = true;
        lock.UnlockForOwner(kOwnerB);
    });
    EXPECT_TRUE(lock.UnlockForOwner(kOwnerA));
    EXPECT_EQ(other.wait_for(150ms), std::future_status::timeout);
    EXPECT_FALSE(acquired);
    EXPECT_TRUE(lock.UnlockForOwner(kOwnerC));
    ASSERT_EQ(other.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(acquired);
}

// A thread starts waiting while one owner holds the lock: the holder re-enters, its thread enters
// for a further owner, and the waiter gets the lock once both owners have unlocked.
TEST(DvxCriticalSectionExConcurrency, HolderKeepsItsRightsWhileAnotherThreadWaits)
{
    CDvxCriticalSectionEx lock;
    std::promise<void> aLocked;
    std::promise<void> goOn;
    std::promise<void> cLocked;
    std::promise<void> release;
    auto holder = std::async(std::launch::async, [&] {
        lock.LockForOwner(kOwnerA);
        aLocked.set_value();
        goOn.get_future().wait_for(5s);
        lock.LockForOwner(kOwnerA);
        lock.LockForOwner(kOwnerC);
        cLocked.set_value();
        release.get_future().wait_for(5s);
        lock.UnlockForOwner(kOwnerA);
        lock.UnlockForOwner(kOwnerC);
    });
    ASSERT_EQ(aLocked.get_future().wait_for(5s), std::future_status::ready);
    std::atomic<bool> acquired{false};
    auto waiter = std::async(std::launch::async, [&] {
        lock.LockForOwner(kOwnerB);
        acquired = true;
        return lock.UnlockForOwner(kOwnerB);
    });
    EXPECT_EQ(waiter.wait_for(100ms), std::future_status::timeout);
    goOn.set_value();
    EXPECT_EQ(cLocked.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(lock.IsLockedBy(kOwnerA));
    EXPECT_TRUE(lock.IsLockedBy(kOwnerC));
    EXPECT_FALSE(lock.IsLockedBy(kOwnerB));
    EXPECT_FALSE(acquired);
    release.set_value();
    ASSERT_EQ(waiter.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(waiter.get());
    ASSERT_EQ(holder.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(lock.IsLockedBy(kOwnerA));
    EXPECT_FALSE(lock.IsLockedBy(kOwnerC));
}

// A try takes what a lock would take at once, and nothing that it would wait for: with the lock
// in its one-owner word and with several owners of one thread listed.
TEST(DvxCriticalSectionExConcurrency, TryLockTakesOnlyWhatNeedsNoWait)
{
    CDvxCriticalSectionEx lock;
    const auto tryFromOtherThread = [&lock] {
        auto other = std::async(std::launch::async, [&lock] { return lock.TryLockForOwner(kOwnerB); });
        EXPECT_EQ(other.wait_for(5s), std::future_status::ready);
        return other.get();
    };
    for (const bool severalOwners : {false, true})
    {
        ASSERT_TRUE(lock.TryLockForOwner(kOwnerA));
        EXPECT_TRUE(lock.TryLockForOwner(kOwnerA));
        if (severalOwners)
        {
            EXPECT_TRUE(lock.TryLockForOwner(kOwnerC));
        }
        EXPECT_FALSE(tryFromOtherThread()) << severalOwners;
        EXPECT_FALSE(lock.IsLockedBy(kOwnerB));
        EXPECT_TRUE(lock.IsLockedBy(kOwnerA));
        EXPECT_EQ(lock.IsLockedBy(kOwnerC), severalOwners);
        // One unlock still ends the hold of an owner, however often it was taken.
        EXPECT_TRUE(lock.UnlockForOwner(kOwnerA));
        EXPECT_FALSE(lock.IsLockedBy(kOwnerA));
        EXPECT_EQ(lock.UnlockForOwner(kOwnerC), severalOwners);
    }
    EXPECT_TRUE(tryFromOtherThread());
    EXPECT_TRUE(lock.IsLockedBy(kOwnerB));
    EXPECT_FALSE(lock.TryLockForOwner(kOwnerA));
    EXPECT_TRUE(lock.UnlockForOwner(kOwnerB));
}

TEST(DvxCriticalSectionExConcurrency, ReleaseFromAnotherThreadFreesTheLock)
{
    CDvxCriticalSectionEx lock;
    ASSERT_TRUE(lock.LockForOwner(kOwnerA));
    auto releaser = std::async(std::launch::async, [&] { return lock.UnlockForOwner(kOwnerA); });
    ASSERT_EQ(releaser.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(releaser.get());
    auto taker = std::async(std::launch::async, [&] {
        lock.LockForOwner(kOwnerB);
        return lock.UnlockForOwner(kOwnerB);
    });
    ASSERT_EQ(taker.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(taker.get());
}

TEST(DvxCriticalSectionExConcurrency, ManyNewOwnersExcludeEachOther)
{
    CDvxCriticalSectionEx lock;
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    int inside = 0;
    std::atomic<int> overlaps{0};
    std::vector<std::future<void>> workers;
    for (int t = 0; t < kThreads; ++t)
    {
        workers.push_back(std::async(std::launch::async, [&] {
            for (int round = 0; round < kRounds; ++round)
            {
                lock.Lock();
                lock.Lock();
                if (++inside != 1)
                {
                    ++overlaps;
                }
                --inside;
                lock.Unlock();
            }
        }));
    }
    for (auto& worker : workers)
    {
        ASSERT_EQ(worker.wait_for(30s), std::future_status::ready);
    }
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(inside, 0);
}
