// The USB leaf of ZeltoSerialV2: on a port of the FTDI bridge driver a request is sent again,
// 5 ms apart and at most three times, when its write failed without an answer, and also when a
// good write went unanswered once a device has answered a failed write (the answer flag); with
// the flag 0 an unanswered good write fails at once. Another driver name, also "ftd2xx" in other
// case, takes the plain exchange. The route below is a small interface manager that answers the
// USB transfer commands from a script, on a manual clock that also records the sleeps.
#include "protocol/GatewayZeltoSerialV2ToUSB.h"

#include "SerialTestLink.h"
#include "tests/protocol/ZeltoSerialV2FrameBytes.h"
#include "core/error/ErrorCodes.h"
#include "interface/Command_I_USB.h"
#include "protocol/Command_PS_ZeltoSerialV2.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr int kOpCode = 0;
constexpr int kData = 2;
constexpr uint32_t kHandle = 0x10001;
constexpr uint32_t kTimeout = 100;
constexpr uint32_t kPortTimeout = 30;

using serialtest::Frame;

// The manual clock, with every sleep asked of it.
class CRecordingClock : public CDvxClockBase
{
public:
    uint64_t NowMicroseconds() override { return m_clock.NowMicroseconds(); }
    void Sleep(uint32_t milliseconds) override
    {
        m_sleeps.push_back(milliseconds);
        m_clock.Sleep(milliseconds);
    }
    bool WaitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, uint32_t milliseconds,
                 const std::function<bool()>& predicate) override
    {
        return m_clock.WaitFor(condition, lock, milliseconds, predicate);
    }
    void Advance(uint64_t milliseconds) { m_clock.Advance(milliseconds); }

    std::vector<uint32_t> m_sleeps;

private:
    CDvxManualClock m_clock{1000};
};

// One attempt as the device and the bridge play it: whether the write fails and whether the
// device answers (an answer also comes to a failed write, as when the bridge lost only the
// acknowledgement).
struct SAttempt
{
    bool writeFails;
    bool answered;
};

class CUsbScriptedManager : public CInterfaceManager
{
public:
    explicit CUsbScriptedManager(CRecordingClock& clock) : CInterfaceManager(0x51B10001), m_clock(clock) {}

    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t) override
    {
        if (command == nullptr || handle != kHandle)
        {
            return false;
        }
        return command->GetCommandId() == CCommand_I_USB::kWriteData ? Write(*command) : Read(*command);
    }
    bool ResetPort(uint32_t, CErrorInfo*) override
    {
        m_pending.clear();
        return true;
    }
    bool GetPortSettings(uint32_t, uint32_t* baudrate, uint32_t* timeout, CErrorInfo*) override
    {
        *baudrate = 1000000;
        *timeout = m_portTimeout;
        return true;
    }
    bool SetPortSettings(uint32_t, uint32_t, uint32_t timeout, bool, CErrorInfo*) override
    {
        m_portTimeout = timeout;
        return true;
    }
    bool GetDeviceFilter(uint32_t, CStdStr* driverName, CStdStr* deviceFilter, CErrorInfo*) override
    {
        ++m_driverQueries;
        *driverName = m_driverName;
        *deviceFilter = "VID_0403&PID_6001";
        return true;
    }

    CStdStr m_driverName = "FTD2xx";
    std::deque<SAttempt> m_attempts;
    Bytes m_answer;
    int m_writes = 0;
    int m_driverQueries = 0;

private:
    bool Write(CCommandRoot& command)
    {
        ++m_writes;
        const SAttempt attempt = m_attempts.empty() ? SAttempt{false, false} : m_attempts.front();
        if (!m_attempts.empty())
        {
            m_attempts.pop_front();
        }
        if (attempt.answered)
        {
            m_pending.insert(m_pending.end(), m_answer.begin(), m_answer.end());
        }
        uint32_t written = attempt.writeFails ? 0 : command.GetParameterLength(0);
        command.SetReturnParameterData(0, &written, sizeof(written));
        return Finish(command, attempt.writeFails ? ErrorCode::kUsbWriteData : 0);
    }
    bool Read(CCommandRoot& command)
    {
        uint32_t count = 0;
        command.GetParameterData(0, &count, sizeof(count));
        const size_t delivered = std::min<size_t>(count, m_pending.size());
        const Bytes bytes(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(delivered));
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(delivered));
        command.SetReturnParameterData(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
        if (delivered < count)
        {
            // The bridge waits its read time-out three times before it gives up.
            m_clock.Advance(3 * m_portTimeout);
            return Finish(command, ErrorCode::kUsbReadData);
        }
        m_clock.Advance(1);
        return Finish(command, 0);
    }
    bool Finish(CCommandRoot& command, uint32_t code)
    {
        CErrorInfo errorInfo;
        if (code != 0)
        {
            errorInfo.SetError(code);
        }
        command.SetResult(code == 0, &errorInfo);
        return code == 0;
    }

    CRecordingClock& m_clock;
    uint32_t m_portTimeout = kPortTimeout;
    std::deque<uint8_t> m_pending;
};

class GatewayZeltoSerialV2ToUSBTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CDvxClock::Replace(&m_clock);
        m_manager.m_answer = Frame(0x00, {0x00, 0x00, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44});
    }
    void TearDown() override { CDvxClock::Replace(nullptr); }

    // One request through the gateway; the error code, 0 on success.
    uint32_t Request(CGatewayZeltoSerialV2ToUSB& gateway, std::vector<SAttempt> attempts)
    {
        m_manager.m_attempts.assign(attempts.begin(), attempts.end());
        m_manager.m_writes = 0;
        m_clock.m_sleeps.clear();
        CCommand_PS_ZeltoSerialV2 command(CCommand_PS_ZeltoSerialV2::kProtocol);
        const uint8_t opCode = 0x60;
        const Bytes data = {0x01, 0x00, 0x10, 0x00};
        command.SetParameterData(kOpCode, &opCode, 1);
        command.SetParameterData(kData, data.data(), static_cast<uint32_t>(data.size()));
        command.SetGateway(&gateway);
        command.SetTimeout(kTimeout);
        command.Execute(&m_manager, kHandle, 0);
        command.SetGateway(nullptr);
        uint32_t code = 0;
        command.GetErrorCode(&code);
        m_lastData = GetReturnBytes(command, kData);
        return code;
    }

    CRecordingClock m_clock;
    CUsbScriptedManager m_manager{m_clock};
    CGatewayZeltoSerialV2ToUSB m_gateway;
    Bytes m_lastData;
};

constexpr SAttempt kGood{false, true};
constexpr SAttempt kSilent{false, false};
constexpr SAttempt kFailedAnswered{true, true};
constexpr SAttempt kFailedSilent{true, false};
} // namespace

TEST_F(GatewayZeltoSerialV2ToUSBTest, FtdiExchangeRetriesByTheAnswerFlag)
{
    struct SCase
    {
        const char* name;
        std::vector<SAttempt> attempts;
        uint32_t code;
        int writes;
        std::vector<uint32_t> sleeps;
        int flagAfter;
    };
    // In order: each case starts with the flag the case before left.
    const SCase cases[] = {
        {"GoodWriteAnsweredClearsTheFlag", {kGood}, 0, 1, {}, 0},
        {"GoodWriteUnansweredFailsAtOnceWhileTheFlagIs0", {kSilent}, ErrorCode::kV2FrameNotReceived, 1, {}, 0},
        {"FailedWriteUnansweredIsRepeated", {kFailedSilent, kGood}, 0, 2, {5}, 0},
        {"ThreeFailedWritesGiveTheWriteErrorAfterThreeWaits", {kFailedSilent, kFailedSilent, kFailedSilent},
         ErrorCode::kV2FrameNotWritten, 3, {5, 5, 5}, 0},
        {"FailedWriteAnsweredSucceedsAndSetsTheFlag", {kFailedAnswered}, 0, 1, {}, 1},
        {"WithTheFlagAnUnansweredGoodWriteIsRepeated", {kSilent, kSilent, kSilent}, ErrorCode::kV2FrameNotReceived,
         3, {5, 5, 5}, 1},
        {"AnAnsweredGoodWriteClearsTheFlagAgain", {kSilent, kGood}, 0, 2, {5}, 0},
        {"AndThenAnUnansweredGoodWriteFailsAtOnceAgain", {kSilent, kGood}, ErrorCode::kV2FrameNotReceived, 1, {}, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Request(m_gateway, c.attempts), c.code);
        EXPECT_EQ(m_manager.m_writes, c.writes);
        EXPECT_EQ(m_clock.m_sleeps, c.sleeps);
        EXPECT_EQ(CGatewayZeltoSerialV2ToUSB::GetFtdiAnswerFlag(), c.flagAfter);
        if (c.code == 0)
        {
            EXPECT_EQ(m_lastData, Bytes({0x00, 0x00, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44}));
        }
    }
    // The driver name was asked once, by the first request.
    EXPECT_EQ(m_manager.m_driverQueries, 1);
}

TEST_F(GatewayZeltoSerialV2ToUSBTest, AnotherDriverNameTakesThePlainExchange)
{
    for (const char* driverName : {"ftd2xx", "HID"})
    {
        SCOPED_TRACE(driverName);
        m_manager.m_driverName = driverName;
        CGatewayZeltoSerialV2ToUSB gateway;
        // A failed write is not repeated, and its answer is not waited for.
        EXPECT_EQ(Request(gateway, {kFailedAnswered, kGood}), ErrorCode::kV2FrameNotWritten);
        EXPECT_EQ(m_manager.m_writes, 1);
        EXPECT_TRUE(m_clock.m_sleeps.empty());
    }
}

// A HID device fills the last input report of every answer with zero bytes, and the block buffer
// serves them after the frame. After a failed call they begin no frame: the next answer is taken,
// while a late answer that comes first is still known by the frame behind it.
TEST_F(GatewayZeltoSerialV2ToUSBTest, FillBytesAfterAnAnswerAreNoFrameThatFollowsIt)
{
    constexpr size_t kReportPayload = 63;
    const auto report = [](Bytes frame) {
        frame.resize((frame.size() + kReportPayload - 1) / kReportPayload * kReportPayload, 0);
        return frame;
    };
    const Bytes own = report(Frame(0x00, {0x00, 0x00, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44}));
    Bytes lateThenOwn = report(Frame(0x00, {0x00, 0x00, 0x00, 0x00, 0xA1, 0xA2, 0xA3, 0xA4}));
    lateThenOwn.insert(lateThenOwn.end(), own.begin(), own.end());
    struct SCase
    {
        const char* name;
        Bytes answer;
    };
    const SCase cases[] = {{"its own answer", own}, {"a late answer, then its own", lateThenOwn}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_manager.m_driverName = "HID";
        CGatewayZeltoSerialV2ToUSB gateway;
        EXPECT_EQ(Request(gateway, {kSilent}), ErrorCode::kV2FrameNotReceived);
        m_manager.m_answer = c.answer;
        EXPECT_EQ(Request(gateway, {kGood}), 0u);
        EXPECT_EQ(m_lastData, Bytes({0x00, 0x00, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44}));
        // Once an answer was taken the next one needs no look behind it.
        EXPECT_EQ(Request(gateway, {kGood}), 0u);
    }
}
