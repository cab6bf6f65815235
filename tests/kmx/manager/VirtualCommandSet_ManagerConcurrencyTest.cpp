// Commands of several threads on the KMX manager: one handle's commands run one after another in
// the order its entry lock gives, commands on different handles run side by side, a command chain
// that keeps the lock holds back other threads until it ends, and closes wait for a running
// command.
#include "KmxManagerTestSupport.h"

#include "core/command/Command_KMX_Device.h"
#include "core/command/Command_KMX_StateMachine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
constexpr uint32_t kOtherCommandId = 0xE0001;
// Long enough for a thread that was not held back to reach the gateway.
constexpr auto kSettleTime = std::chrono::milliseconds(100);

class VirtualCommandSet_ManagerConcurrency : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestGatewayLog() = std::make_shared<STestGatewayLog>();
        ASSERT_TRUE(m_manager.AddTestCombination("/dev/ttyS0"));
        ASSERT_TRUE(m_manager.AddTestCombination("/dev/ttyS1"));
        m_first = m_manager.OpenTestDevice("/dev/ttyS0");
        m_second = m_manager.OpenTestDevice("/dev/ttyS1");
        ASSERT_NE(m_first, 0u);
        ASSERT_NE(m_second, 0u);
    }

    void TearDown() override { TestGatewayLog()->Release(); }

    bool Run(uint32_t commandId, uint32_t handle)
    {
        if ((commandId >> 16) != 0x4)
        {
            CCommand_KMX_StateMachine command(commandId);
            return m_manager.ExecuteCommand(&command, handle, 0);
        }
        CCommand_KMX_Device command(commandId);
        return m_manager.ExecuteCommand(&command, handle, 0);
    }

    std::vector<std::pair<uint32_t, uint32_t>> CallsByDcsHandle()
    {
        std::vector<std::pair<uint32_t, uint32_t>> calls;
        for (const auto& call : TestGatewayLog()->Calls())
        {
            calls.emplace_back(call.commandId, call.dcsHandle);
        }
        return calls;
    }

    CTestKmxManager m_manager{0x7E81};
    uint32_t m_first = 0;
    uint32_t m_second = 0;
};
}

TEST_F(VirtualCommandSet_ManagerConcurrency, CommandsOnOneHandleWaitAndOtherHandlesRunOn)
{
    std::thread holder([&] { EXPECT_TRUE(Run(kHeldCommandId, m_first)); });
    ASSERT_TRUE(TestGatewayLog()->WaitForHeld(1));
    std::thread waiter([&] { EXPECT_TRUE(Run(kOtherCommandId, m_first)); });
    // The other handle is not held back.
    EXPECT_TRUE(Run(kOtherCommandId, m_second));
    std::this_thread::sleep_for(kSettleTime);
    EXPECT_EQ(TestGatewayLog()->Calls().size(), 2u);

    TestGatewayLog()->Release();
    holder.join();
    waiter.join();
    const uint32_t firstDcs = 0x30001;
    const uint32_t secondDcs = 0x30002;
    EXPECT_EQ(CallsByDcsHandle(), (std::vector<std::pair<uint32_t, uint32_t>>{
                                      {kHeldCommandId, firstDcs}, {kOtherCommandId, secondDcs},
                                      {kOtherCommandId, firstDcs}}));
}

// A command that leaves the gateway lock held for its owner keeps the handle's entry lock too: the
// owner's next command runs at once, another thread's waits until that chain has ended.
TEST_F(VirtualCommandSet_ManagerConcurrency, AKeptLockHoldsOtherThreadsBackUntilTheChainEnds)
{
    ASSERT_TRUE(Run(kKeepLockCommandId, m_first));
    EXPECT_TRUE(m_manager.GetRegistry()->FindEntry(m_first)->IsLockedBy(0));
    std::atomic<bool> otherDone{false};
    std::thread other([&] {
        EXPECT_TRUE(Run(kOtherCommandId, m_first));
        otherDone = true;
    });
    std::this_thread::sleep_for(kSettleTime);
    EXPECT_FALSE(otherDone);
    // Per-handle operations of the chain's thread leave its hold as it was.
    CStdStr name;
    EXPECT_TRUE(m_manager.GetDeviceName(m_first, &name, nullptr));
    EXPECT_TRUE(m_manager.GetRegistry()->FindEntry(m_first)->IsLockedBy(0));

    ASSERT_TRUE(Run(kOtherCommandId + 1, m_first));
    other.join();
    EXPECT_TRUE(otherDone);
    EXPECT_FALSE(m_manager.GetRegistry()->FindEntry(m_first)->IsLockedBy(0));
    const auto calls = CallsByDcsHandle();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].first, kKeepLockCommandId);
    EXPECT_EQ(calls[1].first, kOtherCommandId + 1);
    EXPECT_EQ(calls[2].first, kOtherCommandId);
}

TEST_F(VirtualCommandSet_ManagerConcurrency, ACloseWaitsForTheRunningCommand)
{
    std::thread holder([&] { EXPECT_TRUE(Run(kHeldCommandId, m_first)); });
    ASSERT_TRUE(TestGatewayLog()->WaitForHeld(1));
    std::thread closer([&] {
        EXPECT_TRUE(m_manager.CloseDevice(m_first, nullptr));
        std::lock_guard<std::mutex> lock(TestGatewayLog()->mutex);
        EXPECT_EQ(TestGatewayLog()->finished, 1);
    });
    std::this_thread::sleep_for(kSettleTime);
    TestGatewayLog()->Release();
    holder.join();
    closer.join();
    CCommand_KMX_StateMachine command(kOtherCommandId);
    EXPECT_FALSE(m_manager.ExecuteCommand(&command, m_first, 0));
    EXPECT_EQ(ResultCode(command), 0x10000003u);
}

// Commands keep running on a handle while other threads close everything and open again: a
// command either runs on an open handle or fails with "Handle not valid", never on a deleted entry.
TEST_F(VirtualCommandSet_ManagerConcurrency, CommandsSurviveCloseAllAndReopen)
{
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0};
    std::thread runner([&] {
        while (!stop)
        {
            CCommand_KMX_StateMachine command(kOtherCommandId);
            if (!m_manager.ExecuteCommand(&command, 0x40001, 0))
            {
                EXPECT_EQ(ResultCode(command), 0x10000003u);
                ++refused;
            }
        }
    });
    for (int round = 0; round < 50; ++round)
    {
        EXPECT_TRUE(m_manager.CloseAllDevices(nullptr));
        EXPECT_EQ(m_manager.OpenTestDevice("/dev/ttyS0"), 0x40001u);
    }
    stop = true;
    runner.join();
    EXPECT_TRUE(m_manager.CloseAllDevices(nullptr));
    EXPECT_TRUE(m_manager.IsEmpty());
}
