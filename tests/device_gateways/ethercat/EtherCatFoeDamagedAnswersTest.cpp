// The file transfers of an EtherCAT gateway against the honest FoE slave whose answers and frames
// are damaged, one way per row, through the whole mailbox path (FoE engine, mailbox telegrams,
// datagram gateway, scripted socket): each row the code and the bytes the caller gets. No row
// gives success with bytes the slave did not send for the file asked for, and after every row an
// honest read works again.
#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "tests/device_gateways/ethercat/EtherCatFileRunner.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Bytes = std::vector<uint8_t>;
using Slave = CEtherCatFoeSlave;

Bytes Pattern(size_t size, uint8_t seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<uint8_t>(i * 13 + seed);
    }
    return bytes;
}

const Bytes kFileA = Pattern(50, 1);
const Bytes kFileB = Pattern(30, 2);
// Two full packets and the empty one that ends the file.
const Bytes kWholePackets = Pattern(2 * CEtherCatFileRunner::kPacket, 3);

// A damage of the first answer the slave sends.
std::function<void(Bytes&, int)> First(std::function<void(Bytes&)> damage)
{
    return [damage](Bytes& mailbox, int answer) {
        if (answer == 1)
        {
            damage(mailbox);
        }
    };
}

void SetLength(Bytes& mailbox, uint16_t length)
{
    mailbox[0] = static_cast<uint8_t>(length);
    mailbox[1] = static_cast<uint8_t>(length >> 8);
}

class EtherCatFoeDamagedAnswers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CDvxClock::Replace(&m_clock);
        m_runner.Manager().m_socket.m_clock = &m_clock;
        Slave& slave = m_runner.Slave();
        slave.m_files = {{"a.txt", kFileA}, {"b.txt", kFileB}, {"whole.bin", kWholePackets}};
    }
    void TearDown() override { CDvxClock::Replace(nullptr); }

    CDvxManualClock m_clock{1000};
    CEtherCatFileRunner m_runner;
};
}

TEST_F(EtherCatFoeDamagedAnswers, ReadsTakeOnlyTheAnswersOfTheirRequests)
{
    const struct
    {
        const char* what;
        const char* file;
        std::function<void(CEtherCatFileRunner&)> damage;
        bool ok;
        uint32_t code;
        Bytes data;
    } cases[] = {
        {"honest", "b.txt", [](CEtherCatFileRunner&) {}, true, 0, kFileB},
        {"a file of whole packets", "whole.bin", [](CEtherCatFileRunner&) {}, true, 0, kWholePackets},
        {"DATA with the opcode of an ACK", "b.txt",
         [](CEtherCatFileRunner& runner) { runner.Slave().m_damageAnswer = First([](Bytes& m) { m[6] = Slave::kAck; }); },
         false, ErrorCode::kTimeout, {}},
        {"DATA of another packet number", "b.txt",
         [](CEtherCatFileRunner& runner) { runner.Slave().m_damageAnswer = First([](Bytes& m) { m[8] = 2; }); }, false,
         ErrorCode::kTimeout, {}},
        {"the answer an earlier read left", "b.txt",
         [](CEtherCatFileRunner& runner) { runner.Slave().LeavePacket(Slave::kData, 1, kFileA); }, true, 0, kFileB},
        {"an earlier read that timed out before its answer could be read", "b.txt",
         [](CEtherCatFileRunner& runner) {
             runner.Slave().m_refusedReads = 400;
             const SEtherCatReadOutcome earlier = runner.ReadFile("a.txt");
             EXPECT_FALSE(earlier.ok);
             EXPECT_TRUE(earlier.data.empty());
             runner.Slave().m_refusedReads = 0;
         },
         true, 0, kFileB},
        // The read mailbox's status comes back as it went (0xBA, full) and never empties.
        {"every datagram back unserved (an echo)", "b.txt",
         [](CEtherCatFileRunner& runner) { runner.Slave().m_unserved = -1; }, false, ErrorCode::kTimeout, {}},
        {"DATA in a CoE mailbox", "b.txt",
         [](CEtherCatFileRunner& runner) {
             runner.Slave().m_damageAnswer = First([](Bytes& m) { m[5] = static_cast<uint8_t>((m[5] & 0xF0) | 3); });
         },
         false, ErrorCode::kTimeout, {}},
        {"a mailbox length beyond the read mailbox", "b.txt",
         [](CEtherCatFileRunner& runner) { runner.Slave().m_damageAnswer = First([](Bytes& m) { SetLength(m, 1019); }); },
         false, ErrorCode::kEtherCatFrameNotReceived, {}},
        {"a mailbox length short of the FoE header", "b.txt",
         [](CEtherCatFileRunner& runner) { runner.Slave().m_damageAnswer = First([](Bytes& m) { SetLength(m, 5); }); },
         false, ErrorCode::kEtherCatFrameNotReceived, {}},
        // The read request goes again after each BUSY, and for a later packet the ACK before it.
        {"BUSY before DATA", "b.txt", [](CEtherCatFileRunner& runner) { runner.Slave().m_busyAnswers = 2; }, true, 0,
         kFileB},
        {"BUSY before the second DATA", "whole.bin",
         [](CEtherCatFileRunner& runner) {
             runner.Slave().m_busyAnswers = 2;
             runner.Slave().m_busyFromPacket = 2;
         },
         true, 0, kWholePackets},
        {"BUSY for longer than the time-out", "b.txt",
         [](CEtherCatFileRunner& runner) { runner.Slave().m_busyAnswers = 1 << 30; }, false, ErrorCode::kTimeout, {}},
        {"ERROR", "none.txt", [](CEtherCatFileRunner&) {}, false, 0x8001, {}},
        {"ERROR in a CoE mailbox", "none.txt",
         [](CEtherCatFileRunner& runner) {
             runner.Slave().m_damageAnswer = First([](Bytes& m) { m[5] = static_cast<uint8_t>((m[5] & 0xF0) | 3); });
         },
         false, ErrorCode::kTimeout, {}},
        // Frame 1 reads the mailbox's status, 2 writes the read request, 3 fetches DATA 1.
        {"the poll that fetched DATA lost on its way back", "b.txt",
         [](CEtherCatFileRunner& runner) { runner.Slave().m_lostFrames = {{3, true}}; }, false,
         ErrorCode::kEtherCatFrameNotReceived, {}},
        {"the second packet's poll lost on its way back", "whole.bin",
         [](CEtherCatFileRunner& runner) { runner.Slave().m_lostFrames = {{5, true}}; }, false,
         ErrorCode::kEtherCatFrameNotReceived,
         Bytes(kWholePackets.begin(), kWholePackets.begin() + CEtherCatFileRunner::kPacket)},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.what);
        m_runner.Slave().m_answers = 0;
        m_runner.Slave().m_frames = 0;
        item.damage(m_runner);
        const uint64_t start = m_clock.NowMicroseconds();
        const SEtherCatReadOutcome outcome = m_runner.ReadFile(item.file);
        // Each packet within the time-out: no file here has more than three.
        EXPECT_LE(m_clock.NowMicroseconds() - start, 3 * uint64_t{m_runner.m_timeout} * 1000);
        EXPECT_EQ(outcome.ok, item.ok);
        EXPECT_EQ(outcome.code, item.code) << std::hex << outcome.code;
        EXPECT_EQ(outcome.data, item.data);
        EXPECT_TRUE(m_runner.Released());
        // The route is left clean: an honest read of another file gives that file.
        Slave& slave = m_runner.Slave();
        slave.m_damageAnswer = nullptr;
        slave.m_lostFrames.clear();
        slave.m_unserved = 0;
        slave.m_busyAnswers = 0;
        slave.m_busyFromPacket = 1;
        const SEtherCatReadOutcome next = m_runner.ReadFile("a.txt");
        EXPECT_TRUE(next.ok) << std::hex << next.code;
        EXPECT_EQ(next.data, kFileA);
    }
}

TEST_F(EtherCatFoeDamagedAnswers, WritesSucceedOnlyOnTheSlavesAcknowledgements)
{
    const Bytes data = Pattern(1500, 4);
    const struct
    {
        const char* what;
        std::function<void(CEtherCatFileRunner&)> damage;
        bool ok;
        uint32_t code;
    } cases[] = {
        {"honest", [](CEtherCatFileRunner&) {}, true, 0},
        {"BUSY for the first DATA packet, which goes again", [](CEtherCatFileRunner& runner) { runner.Slave().m_busyAnswers = 1; },
         true, 0},
        {"every datagram back unserved (an echo)", [](CEtherCatFileRunner& runner) { runner.Slave().m_unserved = -1; },
         false, ErrorCode::kTimeout},
        // Answer 1 is ACK 0 of the write request, answer 2 ACK 1.
        {"the ACK of another packet", [](CEtherCatFileRunner& runner) {
             runner.Slave().m_damageAnswer = [](Bytes& m, int answer) { m[8] = answer == 2 ? 2 : m[8]; };
         },
         false, ErrorCode::kTimeout},
        {"an ACK in a CoE mailbox", [](CEtherCatFileRunner& runner) {
             runner.Slave().m_damageAnswer = First([](Bytes& m) { m[5] = static_cast<uint8_t>((m[5] & 0xF0) | 3); });
         },
         false, ErrorCode::kTimeout},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.what);
        m_runner.Slave().m_files.erase("w.bin");
        m_runner.Slave().m_answers = 0;
        item.damage(m_runner);
        const SEtherCatReadOutcome outcome = m_runner.WriteFile("w.bin", data);
        EXPECT_EQ(outcome.ok, item.ok);
        EXPECT_EQ(outcome.code, item.code) << std::hex << outcome.code;
        EXPECT_TRUE(m_runner.Released());
        m_runner.Slave().m_damageAnswer = nullptr;
        m_runner.Slave().m_unserved = 0;
        const auto stored = m_runner.Slave().m_files.find("w.bin");
        // A write that succeeded left the file whole with the slave.
        if (outcome.ok)
        {
            ASSERT_NE(stored, m_runner.Slave().m_files.end());
            EXPECT_EQ(stored->second, data);
        }
        EXPECT_TRUE(m_runner.ReadFile("a.txt").ok);
    }
}
