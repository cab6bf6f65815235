/*
 * Checks how a handle registry numbers, frees and removes its entries, how a scoped hold shares an
 * entry's lock, and how a directory hands out one registry per key. The small registry here builds
 * on the list template: registering takes a free entry and marks it in use under the list's mutex,
 * while freeing clears the mark and the handle but leaves the entry at its position for reuse. A
 * handle is the first handle plus the position, until a removal shifts the entries.
 */
#include "core/registry/HandleRegistration.h"
#include "core/registry/HandleRegistrationList.h"
#include "core/registry/HandleRegistryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace
{
class CTestEntry : public CHandleRegistration
{
public:
    bool IsInUse() const override { return m_inUse; }

    bool m_inUse = false;
};

class CTestRegistry : public CHandleRegistrationList<CTestEntry>
{
public:
    static constexpr uint32_t kFirstHandle = 0x30001;

    CTestRegistry() : CHandleRegistrationList<CTestEntry>(kFirstHandle) {}

    uint32_t Register()
    {
        // Taking the entry and marking it belong under one lock: until the mark is set the entry
        // still counts as free, and a second caller could be given it too.
        std::lock_guard<CDvxLightMutex> lock(m_mutex);
        CTestEntry& entry = TakeFreeEntryLocked();
        entry.m_inUse = true;
        return entry.GetHandle();
    }

    bool Free(uint32_t handle)
    {
        std::lock_guard<CDvxLightMutex> lock(m_mutex);
        const std::shared_ptr<CTestEntry> entry = FindEntryLocked(handle);
        if (!entry)
        {
            return false;
        }
        entry->m_inUse = false;
        // With handle 0 the old number is no longer found, so freeing it twice answers false; the
        // entry itself stays in the list.
        entry->SetHandle(0);
        return true;
    }
};

TEST(HandleRegistrationList, HandlesFollowPositionsUntilARemovalShiftsThem)
{
    CTestRegistry registry;
    EXPECT_TRUE(registry.IsEmpty());
    EXPECT_EQ(registry.Register(), 0x30001u);
    EXPECT_EQ(registry.Register(), 0x30002u);
    EXPECT_TRUE(registry.Free(0x30001));
    EXPECT_EQ(registry.Register(), 0x30001u);

    // [0x30001 free, 0x30002] -> remove the first -> [0x30002]
    EXPECT_TRUE(registry.Free(0x30001));
    // Preset to 1 so that the 0 below proves a write: the call succeeds for a freed first entry
    // and hands out its cleared handle.
    uint32_t first = 1;
    EXPECT_TRUE(registry.GetFirstEntryHandle(&first));
    EXPECT_EQ(first, 0u);
    EXPECT_TRUE(registry.RemoveFirstEntry());
    // Appended at position 1, whose number is taken: the lowest free number instead.
    EXPECT_EQ(registry.Register(), 0x30001u);
    // [0x30002 free, 0x30001]: the free entry at position 0 cannot take 0x30001.
    EXPECT_TRUE(registry.Free(0x30002));
    EXPECT_EQ(registry.Register(), 0x30002u);
    EXPECT_EQ(registry.Register(), 0x30003u);
    EXPECT_EQ(registry.GetEntryCount(), 3u);
}

TEST(HandleRegistrationList, ARemovedEntryLivesOnForItsHolder)
{
    CTestRegistry registry;
    const uint32_t handle = registry.Register();
    const std::shared_ptr<CTestEntry> entry = registry.FindEntry(handle);
    ASSERT_TRUE(registry.RemoveEntry(entry.get()));
    EXPECT_FALSE(registry.RemoveEntry(entry.get()));
    EXPECT_EQ(registry.FindEntry(handle), nullptr);
    EXPECT_TRUE(entry->Lock(0));
    EXPECT_TRUE(entry->Unlock(0));
    EXPECT_EQ(registry.FindEntry(0), nullptr);
}

TEST(HandleRegistrationHold, KeepsAnEarlierHoldAndReleasesOnlyWhatItTook)
{
    CTestEntry entry;
    {
        CHandleRegistrationHold hold(entry, 0);
        EXPECT_TRUE(hold.IsHeld());
        EXPECT_TRUE(entry.IsLockedBy(0));
    }
    EXPECT_FALSE(entry.IsLockedBy(0));

    ASSERT_TRUE(entry.Lock(0));
    {
        CHandleRegistrationHold hold(entry, 0);
        EXPECT_TRUE(hold.IsHeld());
    }
    EXPECT_TRUE(entry.IsLockedBy(0));
    EXPECT_TRUE(entry.Unlock(0));
    // A single unlock ended the lock, so the inner hold had added no second level to it.
    EXPECT_FALSE(entry.Unlock(0));
}

TEST(HandleRegistrationHoldConcurrency, AnotherOwnerWaitsForTheHolder)
{
    CTestEntry entry;
    ASSERT_TRUE(entry.Lock(0));
    auto other = std::async(std::launch::async, [&] {
        // Owner 0 stands for the calling thread, so two threads that both pass 0 still exclude
        // each other.
        CHandleRegistrationHold hold(entry, 0);
        return hold.IsHeld();
    });
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    entry.Unlock(0);
    ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(other.get());
}

TEST(HandleRegistryDirectory, OneRegistryPerKeyForAllItsUsers)
{
    using CDirectory = CHandleRegistryDirectory<CTestRegistry>;
    int first = 0;
    int second = 0;
    CTestRegistry* registry = CDirectory::GetRegistry(1, &first);
    EXPECT_EQ(CDirectory::GetRegistry(1, &second), registry);
    EXPECT_NE(CDirectory::GetRegistry(2, &first), registry);
    EXPECT_TRUE(CDirectory::ReleaseRegistry(1, &first));
    // A user, known by its address, counts once per key: its second release fails, while the other
    // user's release still succeeds.
    EXPECT_FALSE(CDirectory::ReleaseRegistry(1, &first));
    EXPECT_TRUE(CDirectory::ReleaseRegistry(1, &second));
    EXPECT_FALSE(CDirectory::ReleaseRegistry(1, &second));
    EXPECT_TRUE(CDirectory::ReleaseRegistry(2, &first));
    EXPECT_FALSE(CDirectory::ReleaseRegistry(3, &first));
}
}
