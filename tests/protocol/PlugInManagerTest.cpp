#include "protocol/InterfacePlugInManager.h"
#include "protocol/PortUpdateThread.h"

#include "ProtocolTestSupport.h"
#include "support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <thread>

namespace
{
// The update semaphore is system-wide: test processes running side by side would wait for each
// other, and on the manual clock such a wait moves the time. Each process gets its own lock folder.
struct SPrivateLockFolder
{
    SPrivateLockFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "plugin-locks-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
        {
            m_path = pattern;
            m_variable = std::make_unique<CScopedEnvironmentVariable>("XDG_RUNTIME_DIR", m_path);
        }
    }
    ~SPrivateLockFolder()
    {
        m_variable.reset();
        if (!m_path.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    std::string m_path;
    std::unique_ptr<CScopedEnvironmentVariable> m_variable;
};
const SPrivateLockFolder g_privateLockFolder;
}

namespace
{
TEST(SplitPortName, SplitsAtTheFirstSpaceOfTheTrimmedName)
{
    struct SCase
    {
        const char* portName;
        const char* head;
        const char* tail;
    };
    const SCase cases[] = {
        {"USB0", "USB0", ""},
        {"  FTDI A1B2  ", "FTDI", "A1B2"},
        {"Kora 4 (USB)", "Kora", "4 (USB)"},
        {" \tCOM3\n", "COM3", ""},
    };
    for (const SCase& test : cases)
    {
        CStdStr head = "old";
        CStdStr tail = "old";
        EXPECT_TRUE(SplitPortName(test.portName, head, tail)) << test.portName;
        EXPECT_EQ(head, test.head) << test.portName;
        EXPECT_EQ(tail, test.tail) << test.portName;
    }
    CStdStr head = "kept";
    CStdStr tail = "kept";
    EXPECT_FALSE(SplitPortName("", head, tail));
    EXPECT_EQ(head, "kept");
    EXPECT_EQ(tail, "kept");
}

TEST(InterfacePlugInManager, StartsDefaultsAndWatchesEachInterfaceNameOnce)
{
    CInterfacePlugInManager worker;
    EXPECT_EQ(worker.GetSettleTime(), 100u);
    EXPECT_EQ(worker.GetOwner(), nullptr);
    EXPECT_FALSE(worker.IsMonitoring());
    // Without entries a start stops the (idle) thread and succeeds.
    EXPECT_TRUE(worker.StartMonitoring());
    EXPECT_FALSE(worker.IsMonitoring());

    EXPECT_TRUE(worker.AddInterface("RS232"));
    EXPECT_TRUE(worker.IsMonitoring());
    EXPECT_TRUE(worker.AddInterface("RS232"));
    EXPECT_EQ(worker.GetEntryCount(), 1u);
    // The key is compared byte for byte.
    EXPECT_TRUE(worker.AddInterface("rs232"));
    EXPECT_EQ(worker.GetEntryCount(), 2u);

    EXPECT_TRUE(worker.AddPort("USB", "  FTDI A1B2  "));
    EXPECT_TRUE(worker.AddPort("USB", "HID 7E01"));
    ASSERT_EQ(worker.GetEntryCount(), 3u);
    size_t index = 0;
    ASSERT_TRUE(worker.FindEntry("USB", &index));
    EXPECT_EQ(index, 2u);
    CInterfacePlugInManager::SPlugInEntry entry;
    ASSERT_TRUE(worker.GetEntry(index, entry));
    EXPECT_EQ(entry.portNameHead, "FTDI");
    EXPECT_EQ(entry.portNameTail, "A1B2");
    EXPECT_FALSE(worker.FindEntry("usb", nullptr));

    EXPECT_TRUE(worker.StopMonitoring());
    EXPECT_FALSE(worker.IsMonitoring());
}

// A model makes a worker for each serial protocol stack and deletes them all with the last close:
// the update semaphore's lock file is made only when an update asks for it.
TEST(InterfacePlugInManager, MakesItsUpdateSemaphoreWhenAnUpdateFirstAsksForIt)
{
    const std::filesystem::path lockFile =
        std::string(CDvxSemaphore::GetLockFolder() + "/" +
                    CDvxSemaphore::GetLockFileName(CInterfacePlugInManager::kUpdateSemaphoreName));
    {
        CInterfacePlugInManager worker;
        EXPECT_TRUE(worker.AddInterface("RS232"));
        EXPECT_TRUE(worker.StopMonitoring());
        EXPECT_FALSE(std::filesystem::exists(lockFile));
        CDvxSemaphore* const semaphore = worker.GetUpdateSemaphore();
        ASSERT_NE(semaphore, nullptr);
        EXPECT_EQ(worker.GetUpdateSemaphore(), semaphore);
        EXPECT_TRUE(std::filesystem::exists(lockFile));
    }
    EXPECT_FALSE(std::filesystem::exists(lockFile));
}

TEST(InterfacePlugInManager, UpdatesEveryWatchedInterfaceOfItsOwner)
{
    CInterfacePlugInManager worker;
    // Without entries there is nothing to fail.
    EXPECT_TRUE(worker.UpdateInterfaces());
    worker.AddInterface("RS232");
    worker.AddInterface("USB");
    worker.StopMonitoring();
    // Entries without an owner cannot be updated.
    EXPECT_FALSE(worker.UpdateInterfaces());

    CTestStack owner(std::make_shared<SGatewayRecord>());
    auto interfaceManager = std::make_unique<CFakeInterfaceManager>(0, std::vector<CStdStr>{"RS232", "USB"});
    CFakeInterfaceManager* fake = interfaceManager.get();
    owner.AddInterfaceManager(std::move(interfaceManager));
    worker.SetOwner(&owner);
    EXPECT_TRUE(worker.UpdateInterfaces());
    EXPECT_EQ(owner.GetUpdates(), (std::vector<CStdStr>{"RS232", "USB"}));
    EXPECT_EQ(fake->Read(fake->m_changedInterfaces), (std::vector<CStdStr>{"RS232", "USB"}));
}

// The monitor on the manual clock: a change counts once it has rested longer than the settle
// time since its first notification.
TEST(DeviceChangeMonitor, AnswersABurstWithOneUpdateAfterTheSettleTime)
{
    CScopedManualClock clock;
    CInterfacePlugInManager worker;
    worker.SetSettleTime(500);
    CTestStack owner(std::make_shared<SGatewayRecord>());
    worker.SetOwner(&owner);
    worker.AddInterface("RS232");
    worker.StopMonitoring();

    CDeviceChangeMonitor monitor(&worker, nullptr);
    monitor.OnDeviceChange(true);
    const uint32_t first = CDvxClock::GetTickCount();
    clock.Get().Advance(200);
    monitor.OnDeviceChange(false);
    monitor.RunEventStep();
    clock.Get().Advance(300);
    // Exactly the settle time is not enough.
    monitor.RunEventStep();
    EXPECT_TRUE(monitor.IsEventPending());
    EXPECT_TRUE(owner.GetUpdates().empty());
    clock.Get().Advance(1);
    monitor.RunEventStep();
    EXPECT_FALSE(monitor.IsEventPending());
    ASSERT_EQ(owner.GetUpdateTicks().size(), 1u);
    EXPECT_EQ(owner.GetUpdateTicks()[0] - first, 501u);
    clock.Get().Advance(1000);
    monitor.RunEventStep();
    EXPECT_EQ(owner.GetUpdates().size(), 1u);

    // Without a worker nothing is ever marked.
    CDeviceChangeMonitor unlinked(nullptr, nullptr);
    unlinked.OnDeviceChange(true);
    EXPECT_FALSE(unlinked.IsEventPending());
}

// A source that tells of nothing: the test hands the monitors their changes.
class CSilentSource : public CIDeviceChangeSource
{
public:
    bool TakeNotification(bool&) override { return false; }
};

// Every worker of the process hears every change: of the monitors whose workers watch an
// interface with the same instance key, the one whose change settles first updates it. A worker of
// another key and an interface that only a later worker watches are updated by their own monitors;
// when the first monitor goes, the next one takes its interfaces over; a monitor without a source
// hears nothing and updates for no other.
TEST(DeviceChangeMonitor, OneChangeIsOneUpdateOfAnInterfaceAmongTheWorkersOfTheProcess)
{
    CScopedManualClock clock;
    struct SWorker
    {
        int32_t instanceKey;
        uint32_t settleTime;
        std::vector<CStdStr> interfaces;
        CInterfacePlugInManager worker;
        std::unique_ptr<CTestStack> owner;
        std::unique_ptr<CDeviceChangeMonitor> monitor;
    };
    // The first two share the interface "USB" of their key; the first made updates it.
    SWorker workers[3] = {{1, 500, {"USB"}, {}, nullptr, nullptr},
                          {1, 500, {"USB", "RS232"}, {}, nullptr, nullptr},
                          {2, 500, {"USB"}, {}, nullptr, nullptr}};
    for (SWorker& entry : workers)
    {
        entry.owner = std::make_unique<CTestStack>(std::make_shared<SGatewayRecord>());
        entry.worker.SetOwner(entry.owner.get());
        entry.worker.SetInstanceKey(entry.instanceKey);
        entry.worker.SetSettleTime(entry.settleTime);
        for (const CStdStr& name : entry.interfaces)
        {
            entry.worker.AddInterface(name);
        }
        entry.worker.StopMonitoring();
        entry.monitor = std::make_unique<CDeviceChangeMonitor>(&entry.worker, std::make_unique<CSilentSource>());
    }
    using Names = std::vector<CStdStr>;
    auto change = [&] {
        for (SWorker& entry : workers)
        {
            if (entry.monitor)
            {
                entry.monitor->OnDeviceChange(false);
            }
        }
        clock.Get().Advance(501);
        for (SWorker& entry : workers)
        {
            if (entry.monitor)
            {
                entry.monitor->RunEventStep();
                EXPECT_FALSE(entry.monitor->IsEventPending());
            }
        }
    };

    change();
    EXPECT_EQ(workers[0].owner->GetUpdates(), Names{"USB"});
    EXPECT_EQ(workers[1].owner->GetUpdates(), Names{"RS232"});
    EXPECT_EQ(workers[2].owner->GetUpdates(), Names{"USB"});

    workers[0].monitor.reset();
    change();
    EXPECT_EQ(workers[1].owner->GetUpdates(), (Names{"RS232", "USB", "RS232"}));
    EXPECT_EQ(workers[2].owner->GetUpdates(), (Names{"USB", "USB"}));

    // A worker that settles sooner takes the shared interface: its update is the first one due.
    workers[0].worker.SetSettleTime(100);
    workers[0].monitor =
        std::make_unique<CDeviceChangeMonitor>(&workers[0].worker, std::make_unique<CSilentSource>());
    change();
    EXPECT_EQ(workers[0].owner->GetUpdates(), (Names{"USB", "USB"}));
    EXPECT_EQ(workers[1].owner->GetUpdates(), (Names{"RS232", "USB", "RS232", "RS232"}));

    workers[0].monitor = std::make_unique<CDeviceChangeMonitor>(&workers[0].worker, nullptr);
    change();
    EXPECT_EQ(workers[0].owner->GetUpdates(), (Names{"USB", "USB", "USB"}));
    EXPECT_EQ(workers[1].owner->GetUpdates(), (Names{"RS232", "USB", "RS232", "RS232", "USB", "RS232"}));
}

// A device-change source whose notifications the test scripts by round; it records the tick of
// every round and lets the test wait for a number of rounds.
class CScriptedSource : public CIDeviceChangeSource
{
public:
    struct SState
    {
        std::mutex mutex;
        std::condition_variable changed;
        // Rounds in which a notification is pending, with its kind.
        std::map<int, bool> script;
        std::vector<uint32_t> roundTicks;
    };

    explicit CScriptedSource(std::shared_ptr<SState> state) : m_state(std::move(state)) {}

    bool TakeNotification(bool& arrival) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        const int round = static_cast<int>(m_state->roundTicks.size());
        m_state->roundTicks.push_back(CDvxClock::GetTickCount());
        m_state->changed.notify_all();
        const auto found = m_state->script.find(round);
        if (found == m_state->script.end())
        {
            return false;
        }
        arrival = found->second;
        return true;
    }

private:
    std::shared_ptr<SState> m_state;
};

class InterfacePlugInManagerConcurrency : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_state = std::make_shared<CScriptedSource::SState>();
        auto state = m_state;
        CInterfacePlugInManager::SetDeviceChangeSourceFactory(
            [state] { return std::make_unique<CScriptedSource>(state); });
    }

    void TearDown() override { CInterfacePlugInManager::SetDeviceChangeSourceFactory(nullptr); }

    // Waits (in real time, bounded) until the source has seen that many rounds.
    bool WaitForRounds(size_t rounds)
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        return m_state->changed.wait_for(lock, std::chrono::seconds(10),
                                         [&] { return m_state->roundTicks.size() >= rounds; });
    }

    std::vector<uint32_t> GetRoundTicks()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->roundTicks;
    }

    std::shared_ptr<CScriptedSource::SState> m_state;
};

// Two notifications 200 ms apart with a settle time of 500 ms give one update, within the
// thread's 100 ms rhythm after the first notification's 500 ms have passed. Every round moves the
// manual clock by 100 ms, so the round in which the update runs tells when it was decided (a
// wait for the update semaphore, held by another process, does not change it).
TEST_F(InterfacePlugInManagerConcurrency, OneUpdateFollowsABurstOnTheThreadsRhythm)
{
    m_state->script = {{0, true}, {2, false}};
    CScopedManualClock clock;
    CTestStack owner(std::make_shared<SGatewayRecord>());
    std::vector<size_t> updateRounds;
    owner.m_onUpdate = [&] { updateRounds.push_back(GetRoundTicks().size() - 1); };
    {
        CInterfacePlugInManager worker;
        worker.SetOwner(&owner);
        worker.SetSettleTime(500);
        worker.AddInterface("RS232");
        ASSERT_TRUE(WaitForRounds(12));
        EXPECT_TRUE(worker.StopMonitoring());
    }
    const std::vector<uint32_t> rounds = GetRoundTicks();
    ASSERT_EQ(updateRounds.size(), 1u);
    // Round 5 ends 600 ms after the first notification; round 4 (500 ms) only when the start's
    // last 10 ms poll fell into the first round.
    const size_t round = updateRounds[0];
    ASSERT_TRUE(round == 4 || round == 5) << round;
    EXPECT_GT(rounds[round + 1] - rounds[0], 500u);
}

// The update waits for the system-wide update semaphore, which another holder has.
TEST_F(InterfacePlugInManagerConcurrency, UpdateWaitsForTheUpdateSemaphore)
{
    m_state->script = {{0, true}};
    CTestStack owner(std::make_shared<SGatewayRecord>());
    CDvxSemaphore otherHolder(CInterfacePlugInManager::kUpdateSemaphoreName);
    ASSERT_TRUE(otherHolder.Lock(10000));
    {
        CScopedManualClock clock;
        CInterfacePlugInManager worker;
        worker.SetOwner(&owner);
        worker.SetSettleTime(0);
        worker.AddInterface("USB");
        EXPECT_TRUE(WaitForRounds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(owner.GetUpdates().empty());
        otherHolder.Unlock();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (owner.GetUpdates().empty() && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(owner.GetUpdates(), std::vector<CStdStr>{"USB"});
    }
    // The worker gave the semaphore back.
    EXPECT_TRUE(otherHolder.Lock(10000));
    otherHolder.Unlock();
}
}
