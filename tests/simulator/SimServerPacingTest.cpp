// The serving loop's slow line in-process: an answer goes out at the byte delay's pace, never a
// byte early, and a sleep that takes longer than it asked (a busy machine) does not make the line
// slower, as the bytes that came due meanwhile go out together.
#include "core/platform/DvxClock.h"
#include "simulator/SimConfigFile.h"
#include "simulator/SimDeviceFactory.h"
#include "simulator/SimServer.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/simulator/TestSerialV2Line.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
// A clock whose sleeps take a whole number of times what they ask; in place while it lives.
class COverrunClock : public CDvxManualClock
{
public:
    explicit COverrunClock(uint32_t factor) : CDvxManualClock(1000), m_factor(factor) { CDvxClock::Replace(this); }
    ~COverrunClock() override { CDvxClock::Replace(nullptr); }
    COverrunClock(const COverrunClock&) = delete;
    COverrunClock& operator=(const COverrunClock&) = delete;
    void Sleep(uint32_t milliseconds) override { Advance(uint64_t{milliseconds} * m_factor); }

private:
    uint32_t m_factor;
};

// The host's side of the line: the request waits in a pipe that then ends; every write of the
// server is kept with the time it was made.
class CRecordingTransport : public CSimTransport
{
public:
    struct SWrite
    {
        uint64_t at = 0;
        std::vector<uint8_t> bytes;
    };

    explicit CRecordingTransport(int readFd) : m_readFd(readFd) {}
    int GetPollFd() const override { return m_readFd; }
    ERead Read(std::vector<uint8_t>& bytes) override { return ReadFd(m_readFd, bytes); }
    bool Write(const uint8_t* bytes, size_t count) override
    {
        m_writes.push_back({CDvxClock::NowMilliseconds(), std::vector<uint8_t>(bytes, bytes + count)});
        return true;
    }
    void HangUp() override {}

    std::vector<SWrite> m_writes;

private:
    int m_readFd;
};

// A device that answers every request with the same data.
class CFixedAnswer : public CSimSerialV2Commands
{
public:
    explicit CFixedAnswer(std::vector<uint8_t> answer) : m_answer(std::move(answer)) {}
    std::vector<uint8_t> Answer(uint8_t, const std::vector<uint8_t>&) override { return m_answer; }
    std::vector<uint8_t> AnswerError(uint8_t, uint32_t) override { return {}; }

private:
    std::vector<uint8_t> m_answer;
};

} // namespace

TEST(SimServerPacing, BytesKeepTheLinesClockWhenSleepsOverrun)
{
    constexpr uint32_t kByteDelay = 2;
    std::vector<uint8_t> answer(40);
    for (size_t position = 0; position < answer.size(); ++position)
    {
        answer[position] = static_cast<uint8_t>(position + 1);
    }
    CSimDeviceConfig config;
    CStdStr error;
    ASSERT_TRUE(CSimConfigFile::Parse(GetKora4ModelText(""), "kora4", config, error)) << error;
    std::unique_ptr<CSimDevice> device = CreateSimDevice(config.m_family, std::move(config.m_dictionary), error);
    ASSERT_NE(device, nullptr) << error;
    CFixedAnswer commands(answer);
    const CSimFaultPlan faults;

    for (const uint32_t overrun : {1u, 3u, 7u})
    {
        SCOPED_TRACE(overrun);
        const COverrunClock clock(overrun);
        int line[2] = {-1, -1};
        int stop[2] = {-1, -1};
        ASSERT_EQ(pipe(line), 0);
        ASSERT_EQ(pipe(stop), 0);
        const std::vector<uint8_t> request = EncodeTestFrame(0x60, {0x01, 0x00, 0x10, 0x00});
        ASSERT_EQ(write(line[1], request.data(), request.size()), static_cast<ssize_t>(request.size()));
        close(line[1]);
        CRecordingTransport transport(line[0]);
        CSimServer server(*device, commands, faults, CSimServer::kDefaultResetMilliseconds, {kByteDelay, 0});
        EXPECT_EQ(server.Run(transport, stop[0]), CSimServer::EEnd::LineClosed);
        close(line[0]);
        close(stop[0]);
        close(stop[1]);

        ASSERT_FALSE(transport.m_writes.empty());
        std::vector<uint8_t> sent;
        const uint64_t start = transport.m_writes.front().at;
        for (const CRecordingTransport::SWrite& piece : transport.m_writes)
        {
            sent.insert(sent.end(), piece.bytes.begin(), piece.bytes.end());
            // Byte i is due i delays after the first: none goes before its time.
            EXPECT_LE(sent.size(), (piece.at - start) / kByteDelay + 1) << "at " << piece.at - start << " ms";
            if (overrun == 1)
            {
                EXPECT_EQ(piece.bytes.size(), 1u) << "a sleep as long as asked sends a byte at a time";
            }
        }
        CTestFrame frame;
        size_t consumed = 0;
        ASSERT_TRUE(DecodeTestFrame(sent, frame, consumed));
        EXPECT_EQ(consumed, sent.size());
        EXPECT_TRUE(frame.crcGood);
        EXPECT_EQ(frame.data, answer);
        // The last byte goes no later than its time plus one overrun sleep.
        EXPECT_LE(transport.m_writes.back().at - start, (sent.size() - 1) * kByteDelay + overrun * kByteDelay);
    }
}
