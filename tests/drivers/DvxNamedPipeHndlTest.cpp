// The named-pipe driver handle against the built simulator: the open starts it and connects as
// soon as its socket accepts (also when the socket comes late), refuses a second open, bounds
// every read, and the close ends and reaps the simulator; a simulator that never gets ready, or
// ends at once, fails the open within its bound and is gone afterwards.
#include "drivers/handles/DvxNamedPipeHndl.h"

#include "core/platform/DvxClock.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/support/TemporaryRuntimeFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>

namespace
{
const uint8_t kSomeBytes[] = {0x90, 0x02, 0x60, 0x02};

class DvxNamedPipeHndlTest : public ::testing::Test
{
protected:
    void SetUp() override { m_configuration = m_runtime.WriteFile("kora4.sim", GetKora4ModelText()); }

    // A stand-in simulator path: a script that starts the simulator with extra options first.
    std::string WriteDelayedSimulator(const std::string& name, int listenDelay) const
    {
        return m_runtime.WriteFile(name,
                                   "#!/bin/sh\nexec '" + std::string(PRAXSIMULATOR_PATH) + "' --listen-delay:" +
                                       std::to_string(listenDelay) + " \"$@\"\n",
                                   true);
    }

    static bool IsGone(pid_t process) { return process > 0 && ::kill(process, 0) != 0 && errno == ESRCH; }

    CTemporaryRuntimeFolder m_runtime;
    std::string m_configuration;
};

TEST_F(DvxNamedPipeHndlTest, AnEmptyTextOrAMissingProgramStartsNothing)
{
    const std::string simulator = PRAXSIMULATOR_PATH;
    const struct
    {
        const char* pipeName;
        std::string configuration;
        std::string simulator;
    } cases[] = {
        {"", m_configuration, simulator},
        {"P1", "", simulator},
        {"P1", m_configuration, ""},
        {"P1", m_configuration, m_runtime.GetFolder() + "/NoSuchSimulator"},
    };
    for (const auto& testCase : cases)
    {
        CDvxNamedPipeHndl handle;
        EXPECT_FALSE(handle.OpenPipe(testCase.pipeName, testCase.configuration, testCase.simulator));
        EXPECT_FALSE(handle.IsConnected());
        EXPECT_EQ(handle.GetLastError(), CDvxErrorHndl::kPortNotOpen);
        EXPECT_EQ(handle.GetSimulatorProcessId(), -1);
    }
    EXPECT_TRUE(CTemporaryRuntimeFolder::ListChildren().empty());
}

TEST_F(DvxNamedPipeHndlTest, OpenTalkAndCloseEndTheSimulatorWithoutLeavingAnything)
{
    CDvxNamedPipeHndl handle;
    ASSERT_TRUE(handle.OpenPipe("P1", m_configuration, PRAXSIMULATOR_PATH));
    EXPECT_EQ(handle.GetLastError(), CDvxErrorHndl::kNoError);
    const pid_t simulator = handle.GetSimulatorProcessId();
    ASSERT_GT(simulator, 0);

    // A second open would start another simulator and lose this one: refused, this one stays.
    EXPECT_FALSE(handle.OpenPipe("P2", m_configuration, PRAXSIMULATOR_PATH));
    EXPECT_TRUE(handle.IsConnected());
    EXPECT_EQ(handle.GetSimulatorProcessId(), simulator);
    EXPECT_EQ(CTemporaryRuntimeFolder::ListChildren(), std::vector<int>{simulator});

    // Nothing was asked: the read ends at its time-out without bytes.
    uint8_t answer[64] = {};
    uint32_t read = 77;
    EXPECT_FALSE(handle.ReadBytes(answer, sizeof(answer), &read, 50));
    EXPECT_EQ(read, 0u);
    EXPECT_FALSE(handle.ReadBytes(answer, 0, &read, 50));
    uint32_t written = 0;
    EXPECT_FALSE(handle.WriteBytes(kSomeBytes, 0, &written, 100));

    // The bytes reach the simulator (the exports' tests over this route check the answers).
    ASSERT_TRUE(handle.WriteBytes(kSomeBytes, sizeof(kSomeBytes), &written, 1000));
    EXPECT_EQ(written, sizeof(kSomeBytes));

    EXPECT_TRUE(handle.ClosePipe());
    EXPECT_FALSE(handle.IsConnected());
    EXPECT_TRUE(IsGone(simulator));
    EXPECT_TRUE(CTemporaryRuntimeFolder::ListChildren().empty());
    EXPECT_TRUE(m_runtime.ListSocketFolder().empty());
    EXPECT_FALSE(handle.ClosePipe());
    EXPECT_FALSE(handle.ReadBytes(answer, sizeof(answer), &read, 10));
}

TEST_F(DvxNamedPipeHndlTest, ASocketThatComesLateIsStillReached)
{
    CDvxNamedPipeHndl handle;
    ASSERT_TRUE(handle.OpenPipe("Late", m_configuration, WriteDelayedSimulator("late.sh", 400)));
    const pid_t simulator = handle.GetSimulatorProcessId();
    handle.ClosePipe();
    EXPECT_TRUE(IsGone(simulator));
}

TEST_F(DvxNamedPipeHndlTest, ASimulatorThatNeverGetsReadyFailsWithinTheBoundAndIsEnded)
{
    // The manual clock runs the 7,500 ms of waiting at once; the simulator waits a real minute.
    CDvxManualClock clock;
    CDvxClock::Replace(&clock);
    CDvxNamedPipeHndl handle;
    const auto start = std::chrono::steady_clock::now();
    const bool opened = handle.OpenPipe("Never", m_configuration, WriteDelayedSimulator("never.sh", 60000));
    const auto waited = std::chrono::steady_clock::now() - start;
    const uint64_t clockWaited = clock.NowMilliseconds();
    CDvxClock::Replace(nullptr);
    EXPECT_FALSE(opened);
    EXPECT_GE(clockWaited, CDvxNamedPipeHndl::kReadyTimeout);
    EXPECT_LT(waited, std::chrono::seconds(30));
    EXPECT_EQ(handle.GetLastError(), CDvxErrorHndl::kPortNotOpen);
    EXPECT_TRUE(CTemporaryRuntimeFolder::ListChildren().empty());
}

TEST_F(DvxNamedPipeHndlTest, ASimulatorThatEndsAtOnceFailsTheOpenAtOnce)
{
    const std::string badConfiguration = m_runtime.WriteFile("bad.sim", "Family NoSuchFamily\n");
    CDvxNamedPipeHndl handle;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(handle.OpenPipe("Bad", badConfiguration, PRAXSIMULATOR_PATH));
    // Far below the ready bound: the ended simulator is noticed, not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(CDvxNamedPipeHndl::kReadyTimeout));
    EXPECT_TRUE(CTemporaryRuntimeFolder::ListChildren().empty());
}
}
