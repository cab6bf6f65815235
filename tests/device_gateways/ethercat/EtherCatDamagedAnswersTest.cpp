// The object reads of the Kora4, Kora3 and Soriv EtherCAT gateways through the whole mailbox
// path (SDO engine, mailbox telegrams, datagram gateway, scripted socket) against an honest
// slave whose answers are damaged one way per row: what the caller gets, that nothing the slave
// did not send is taken, and that the next read works without a reopen. Beside them the
// segmented reads with a wrong toggle or a last segment that fills the read mailbox, failed
// segmented reads that end within one time-out with their abort, and the CPU time of a read that
// waits out its time-out on a silent slave.
#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "core/settings/SettingsKey.h"
#include "core/settings/TemporarySettingsRoot.h"
#include "drivers/handles/NetworkAdapters.h"
#include "tests/device_gateways/ethercat/EtherCatObjectReader.h"
#include "tests/support/LoopbackUdpLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>

namespace
{
using Bytes = std::vector<uint8_t>;

const Bytes kVendorId = {0xFB, 0x00, 0x00, 0x00};
const Bytes kStatusword = {0x37, 0x02};

Bytes Pattern(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return bytes;
}

class EtherCatDamagedAnswers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CDvxClock::Replace(&m_clock);
        m_reader.Manager().m_socket.m_clock = &m_clock;
    }
    void TearDown() override { CDvxClock::Replace(nullptr); }

    void Use(const SEtherCatFamily& family)
    {
        m_reader.Use(family);
        auto& objects = m_reader.Slave().m_objects;
        objects[{0x1018, 1}] = kVendorId;
        objects[{0x6041, 0}] = kStatusword;
        objects[{0x2201, 0}] = Pattern(1100);
        objects[{0x1008, 0}] = Pattern(15);
        objects[{0x2202, 0}] = Pattern(1000);
        // The initiate of a fixed mailbox carries 1008 bytes, the last segment fills it.
        objects[{0x2203, 0}] = Pattern(2023);
        objects[{0x2205, 0}] = Pattern(4);
    }

    SEtherCatReadOutcome ReadObject(uint16_t index, uint8_t subIndex, uint32_t length)
    {
        return m_reader.ReadObject(index, subIndex, length);
    }
    SEtherCatReadOutcome ReadSegmented(uint16_t index, uint32_t length) { return m_reader.ReadSegmented(index, length); }
    bool Released() { return m_reader.Released(); }

    CDvxManualClock m_clock{1000};
    CEtherCatObjectReader m_reader;
};

// Damages of the first answer to enter the read mailbox.
void SetLength(Bytes& mailbox, uint16_t length)
{
    mailbox[0] = static_cast<uint8_t>(length);
    mailbox[1] = static_cast<uint8_t>(length >> 8);
}

// What a row reads: an object read of up to 4 bytes, or a segmented read.
struct SRead
{
    uint16_t index;
    uint8_t subIndex;
    uint32_t length;
    bool segmented;
};
constexpr SRead kVendorIdRead = {0x1018, 1, 4, false};

Bytes Front(const Bytes& bytes, size_t count)
{
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count)};
}

// The first answer turned into the slave's abort of the object with that code.
std::function<void(CEtherCatCoeSlave&, const SEtherCatFamily&)> AbortWith(uint32_t code)
{
    return [code](CEtherCatCoeSlave& slave, const SEtherCatFamily&) {
        slave.m_damageAnswer = [code](Bytes& mailbox, int answer) {
            if (answer == 1)
            {
                mailbox[7] = 0x20;
                mailbox[8] = 0x80;
                for (int byte = 0; byte < 4; ++byte)
                {
                    mailbox[12 + byte] = static_cast<uint8_t>(code >> (8 * byte));
                }
            }
        };
    };
}
}

TEST_F(EtherCatDamagedAnswers, NoDamagedAnswerIsTakenAndTheNextReadWorks)
{
    using Slave = CEtherCatCoeSlave;
    // Past the call's start, so that a row's hold counts from there.
    uint64_t start = 0;
    const uint64_t timeout = m_reader.m_timeout * uint64_t{1000};
    const struct
    {
        const char* damage;
        std::function<void(Slave& slave, const SEtherCatFamily& family)> apply;
        bool ok;
        uint32_t code;
        Bytes data;
        SRead read = kVendorIdRead;
        // Whether the read mailbox is empty once the call is over.
        bool emptied = true;
    } rows[] = {
        {"none", [](Slave&, const SEtherCatFamily&) {}, true, 0, kVendorId},
        {"echo: every datagram counted, none served", [](Slave& slave, const SEtherCatFamily&) { slave.m_unserved = -1; },
         false, ErrorCode::kEtherCatFrameNotReceived, {}},
        {"wrong mailbox type",
         [](Slave& slave, const SEtherCatFamily&) {
             slave.m_damageAnswer = [](Bytes& mailbox, int answer) { mailbox[5] = answer == 1 ? 0x15 : mailbox[5]; };
         },
         false, ErrorCode::kEtherCatFrameNotReceived, {}},
        {"mailbox length shorter than the SDO part",
         [](Slave& slave, const SEtherCatFamily&) {
             slave.m_damageAnswer = [](Bytes& mailbox, int answer) { SetLength(mailbox, answer == 1 ? 9 : 10); };
         },
         false, ErrorCode::kTimeout, {}},
        {"mailbox length 203 beyond the mailbox",
         [](Slave& slave, const SEtherCatFamily& family) {
             slave.m_damageAnswer = [&family](Bytes& mailbox, int answer) {
                 SetLength(mailbox, answer == 1 ? static_cast<uint16_t>(family.read.size + 187) : 10);
             };
         },
         false, ErrorCode::kEtherCatFrameNotReceived, {}},
        {"short delivery: one byte more announced than the mailbox holds",
         [](Slave& slave, const SEtherCatFamily& family) {
             slave.m_damageAnswer = [&family](Bytes& mailbox, int answer) {
                 SetLength(mailbox, answer == 1 ? static_cast<uint16_t>(family.read.size - 5) : 10);
             };
         },
         false, ErrorCode::kEtherCatFrameNotReceived, {}},
        {"stale answer of another object left in the read mailbox",
         [](Slave& slave, const SEtherCatFamily&) { slave.LeaveAnswer({0x4B, 0x41, 0x60, 0, 0x37, 0x02, 0, 0}); }, true, 0,
         kVendorId},
        {"wrong index",
         [](Slave& slave, const SEtherCatFamily&) {
             slave.m_damageAnswer = [](Bytes& mailbox, int answer) { mailbox[9] ^= answer == 1 ? 1 : 0; };
         },
         false, ErrorCode::kTimeout, {}},
        {"wrong sub-index",
         [](Slave& slave, const SEtherCatFamily&) {
             slave.m_damageAnswer = [](Bytes& mailbox, int answer) { mailbox[11] ^= answer == 1 ? 2 : 0; };
         },
         false, ErrorCode::kTimeout, {}},
        {"wrong CoE service: a request",
         [](Slave& slave, const SEtherCatFamily&) {
             slave.m_damageAnswer = [](Bytes& mailbox, int answer) { mailbox[7] = answer == 1 ? 0x20 : mailbox[7]; };
         },
         false, ErrorCode::kTimeout, {}},
        {"wrong SDO service: a download answer",
         [](Slave& slave, const SEtherCatFamily&) {
             slave.m_damageAnswer = [](Bytes& mailbox, int answer) { mailbox[8] = answer == 1 ? 0x60 : mailbox[8]; };
         },
         false, ErrorCode::kTimeout, {}},
        {"empty poll twice, then the answer", [](Slave& slave, const SEtherCatFamily&) { slave.m_refusedReads = 2; }, true, 0,
         kVendorId},
        {"lost poll: the frame that read the answer never comes back",
         [](Slave& slave, const SEtherCatFamily&) {
             // Frame 1 reads the status, 2 writes the request, 3 reads the answer.
             slave.m_lostFrames[3] = true;
         },
         false, ErrorCode::kEtherCatFrameNotReceived, {}},
        {"lost request echo: the answer waits in the read mailbox",
         [](Slave& slave, const SEtherCatFamily&) { slave.m_lostFrames[2] = true; }, false,
         ErrorCode::kEtherCatFrameNotReceived, {}, kVendorIdRead, false},
        {"lost poll: the frame that reads the answer never reaches the slave",
         [](Slave& slave, const SEtherCatFamily&) { slave.m_droppedFrames[3] = true; }, true, 0, kVendorId},
        {"answer held back for 150 ms",
         [&](Slave& slave, const SEtherCatFamily&) {
             slave.m_holdAnswer = [&] { return m_clock.NowMicroseconds() < start + 150000; };
         },
         true, 0, kVendorId},
        {"answer held back past the time-out: it is emptied from the read mailbox",
         [&](Slave& slave, const SEtherCatFamily&) {
             slave.m_holdAnswer = [&] { return m_clock.NowMicroseconds() < start + timeout + 20000; };
         },
         false, ErrorCode::kEtherCatFrameNotReceived, {}},
        {"normal answer to a read of 4 bytes from an object of 15", [](Slave&, const SEtherCatFamily&) {}, true, 0,
         Front(Pattern(15), 4), {0x1008, 0, 4, false}},
        {"expedited answer to a segmented read of 8 bytes from an object of 4", [](Slave&, const SEtherCatFamily&) {},
         true, 0, Pattern(4), {0x2205, 0, 8, true}},
        {"size announced short: 3 of the 4 bytes",
         [](Slave& slave, const SEtherCatFamily&) {
             slave.m_damageAnswer = [](Bytes& mailbox, int answer) { mailbox[8] = answer == 1 ? 0x47 : mailbox[8]; };
         },
         true, 0, {0xFB, 0x00, 0x00}},
        {"abort of the object", AbortWith(0x06020000), false, 0x06020000, {}},
        {"abort with code 0", AbortWith(0), false, ErrorCode::kSdoAbortWithoutCode, {}},
    };
    for (const SEtherCatFamily* family : kEtherCatFamilies)
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE(std::string(family->name) + ": " + row.damage);
            Use(*family);
            row.apply(m_reader.Slave(), *family);
            start = m_clock.NowMicroseconds();
            const SEtherCatReadOutcome outcome = row.read.segmented
                                                     ? ReadSegmented(row.read.index, row.read.length)
                                                     : ReadObject(row.read.index, row.read.subIndex, row.read.length);
            const uint64_t elapsed = m_clock.NowMicroseconds() - start;
            EXPECT_EQ(outcome.ok, row.ok);
            EXPECT_EQ(outcome.code, row.code) << std::hex << outcome.code;
            EXPECT_EQ(outcome.data, row.data);
            EXPECT_TRUE(Released());
            EXPECT_EQ(m_reader.Slave().IsReadMailboxFull(), !row.emptied);
            // Only a call that got no answer it could take waits out its time-out.
            if (row.code != ErrorCode::kTimeout && row.code != ErrorCode::kEtherCatFrameNotReceived)
            {
                EXPECT_LT(elapsed, timeout);
            }
            // Undamaged, the slave answers the next read at once.
            m_reader.Slave().m_unserved = 0;
            m_reader.Slave().m_damageAnswer = nullptr;
            m_reader.Slave().m_holdAnswer = nullptr;
            m_reader.Slave().m_lostFrames.clear();
            m_reader.Slave().m_droppedFrames.clear();
            const SEtherCatReadOutcome next = ReadObject(0x6041, 0, 4);
            EXPECT_TRUE(next.ok) << std::hex << next.code;
            EXPECT_EQ(next.data, kStatusword);
        }
    }
}

namespace
{
// The answer turned into the slave's abort of the transfer of object 0x2201 with that code, in a
// mailbox of an abort's length, whatever the answer was.
void AbortTransferOf2201(Bytes& mailbox, uint32_t code)
{
    const Bytes abort = {10,   0,    0,    0,    0,    mailbox[5],
                         0x00, 0x20, 0x80, 0x01, 0x22, 0x00,
                         static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code >> 16),
                         static_cast<uint8_t>(code >> 24)};
    std::fill(mailbox.begin(), mailbox.end(), 0);
    std::copy(abort.begin(), abort.end(), mailbox.begin());
}
}

TEST_F(EtherCatDamagedAnswers, ASegmentThatBreaksTheTransferEndsTheReadWithItsAbortAtOnce)
{
    const struct
    {
        const char* damage;
        std::function<void(Bytes& mailbox, int answer)> apply;
        uint32_t code;
        // Whether the slave's abort ended the transfer, so that the master sends none.
        bool slaveAborts = false;
    } rows[] = {
        // The first segment's answer carries the other toggle.
        {"wrong toggle", [](Bytes& mailbox, int answer) { mailbox[8] ^= answer == 2 ? 0x10 : 0; }, 0x05030000},
        // The initiate announces one byte more than the object has: the last segment comes short.
        {"size announced one byte more", [](Bytes& mailbox, int answer) { mailbox[12] += answer == 1 ? 1 : 0; },
         0x06070010},
        // The slave aborts in place of the first segment: its code, at once.
        {"the slave's abort answering a segment",
         [](Bytes& mailbox, int answer) {
             if (answer == 2)
             {
                 AbortTransferOf2201(mailbox, 0x08000020);
             }
         },
         0x08000020, true},
    };
    for (const SEtherCatFamily* family : kEtherCatFamilies)
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE(std::string(family->name) + ": " + row.damage);
            Use(*family);
            uint64_t start = m_clock.NowMicroseconds();
            ASSERT_TRUE(ReadSegmented(0x2201, 1100).ok);
            const uint64_t undamaged = m_clock.NowMicroseconds() - start;
            // The answers counted from this read's first.
            const int before = m_reader.Slave().m_answers;
            m_reader.Slave().m_damageAnswer = [&row, before](Bytes& mailbox, int answer) {
                row.apply(mailbox, answer - before);
            };
            start = m_clock.NowMicroseconds();
            const SEtherCatReadOutcome outcome = ReadSegmented(0x2201, 1100);
            EXPECT_FALSE(outcome.ok);
            EXPECT_EQ(outcome.code, row.code) << std::hex << outcome.code;
            // At once: not after the 200 ms of a time-out.
            EXPECT_LT(m_clock.NowMicroseconds() - start, undamaged + 50000);
            EXPECT_TRUE(Released());
            if (row.slaveAborts)
            {
                EXPECT_TRUE(m_reader.Slave().m_aborts.empty());
                continue;
            }
            ASSERT_EQ(m_reader.Slave().m_aborts.size(), 1u);
            const Bytes abort = {0x80,
                                 0x01,
                                 0x22,
                                 0x00,
                                 static_cast<uint8_t>(row.code),
                                 static_cast<uint8_t>(row.code >> 8),
                                 static_cast<uint8_t>(row.code >> 16),
                                 static_cast<uint8_t>(row.code >> 24)};
            EXPECT_EQ(m_reader.Slave().m_aborts[0], abort);
        }
    }
}

TEST_F(EtherCatDamagedAnswers, TheSlavesAbortAnsweringADownloadSegmentEndsTheWriteWithItsCodeAtOnce)
{
    Use(kEtherCatKora4);
    m_reader.Slave().m_damageAnswer = [](Bytes& mailbox, int answer) {
        if (answer == 2)
        {
            AbortTransferOf2201(mailbox, 0x06010000);
        }
    };
    CCommand_DCS_Kora4 initiate(CGatewayKora4ToEtherCAT::kInitiateSegmentedWrite);
    CEtherCatObjectReader::Set(initiate, 0, uint16_t{0x2201});
    CEtherCatObjectReader::Set(initiate, 1, uint8_t{0});
    CEtherCatObjectReader::Set(initiate, 2, uint32_t{20});
    ASSERT_TRUE(m_reader.Run(initiate, 0).ok);
    CCommand_DCS_Kora4 segment(CGatewayKora4ToEtherCAT::kSegmentedWrite);
    CEtherCatObjectReader::Set(segment, 0, uint8_t{0});
    const Bytes data = Pattern(7);
    segment.SetParameterData(1, data.data(), static_cast<uint32_t>(data.size()));
    const uint64_t start = m_clock.NowMicroseconds();
    const SEtherCatReadOutcome outcome = m_reader.Run(segment, 0);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.code, 0x06010000u) << std::hex << outcome.code;
    EXPECT_LT(m_clock.NowMicroseconds() - start, m_reader.m_timeout * uint64_t{1000});
    EXPECT_TRUE(m_reader.Slave().m_aborts.empty());
    EXPECT_TRUE(Released());
}

TEST_F(EtherCatDamagedAnswers, AFailedSegmentedReadEndsWithinOneTimeOutItsAbortIncluded)
{
    // From which frame on no frame comes back: the initiate's first, the first segment's
    // request, or its first poll.
    enum class ESilence
    {
        None,
        FromInitiate,
        FromSegmentRequest,
        FromSegmentPoll,
    };
    constexpr uint32_t kLayerAbortCode = 0xFFFFFFFF;
    const struct
    {
        const char* fault;
        ESilence silence;
        std::function<void(Bytes& mailbox, int answer)> damage;
        uint32_t code;
        // What the failed call may take beyond its one time-out (or, when it meets no time-out,
        // beyond an undamaged read): the read mailbox watched after a time-out for a late
        // answer, the abort's own short bound, and the clock steps of the scripted socket.
        uint64_t marginMs;
        // The code of the abort that goes out.
        uint32_t abortCode;
    } rows[] = {
        // The gateway aborts the transfer its failed initiate opened.
        {"silent from the initiate on", ESilence::FromInitiate, nullptr, ErrorCode::kEtherCatFrameNotReceived, 55,
         CEtherCatSdoExchange::kSdoTimedOut},
        // The device layer aborts the transfer that the failed segment left open.
        {"silent from the segment's request on", ESilence::FromSegmentRequest, nullptr,
         ErrorCode::kEtherCatFrameNotReceived, 55, kLayerAbortCode},
        {"silent from the segment's first poll on", ESilence::FromSegmentPoll, nullptr,
         ErrorCode::kEtherCatFrameNotReceived, 105, kLayerAbortCode},
        {"wrong toggle", ESilence::None, [](Bytes& mailbox, int answer) { mailbox[8] ^= answer == 2 ? 0x10 : 0; },
         0x05030000, 50, 0x05030000},
        {"size announced one byte more", ESilence::None,
         [](Bytes& mailbox, int answer) { mailbox[12] += answer == 1 ? 1 : 0; }, 0x06070010, 50, 0x06070010},
    };
    for (const SEtherCatFamily* family : kEtherCatFamilies)
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE(std::string(family->name) + ": " + row.fault);
            Use(*family);
            auto& socket = m_reader.Manager().m_socket;
            const auto honest = socket.m_peer;
            // Past the frames that still get through, no frame reaches the slave, none comes back.
            int through = 0;
            const auto silent = [&](const Bytes& frame) {
                return through-- > 0 ? honest(frame) : std::optional<Bytes>();
            };
            uint64_t start = m_clock.NowMicroseconds();
            ASSERT_TRUE(ReadSegmented(0x2201, 1100).ok);
            const uint64_t undamaged = m_clock.NowMicroseconds() - start;
            const int before = m_reader.Slave().m_answers;
            if (row.damage)
            {
                m_reader.Slave().m_damageAnswer = [&row, before](Bytes& mailbox, int answer) {
                    row.damage(mailbox, answer - before);
                };
            }
            if (row.silence == ESilence::FromInitiate)
            {
                socket.m_peer = silent;
            }
            const size_t written = socket.m_written.size();
            start = m_clock.NowMicroseconds();
            // The time-out counts from the frame that the slave left unanswered.
            uint64_t silentSince = start;
            const SEtherCatReadOutcome outcome = m_reader.ReadSegmented(0x2201, 1100, [&] {
                if (row.silence == ESilence::FromSegmentRequest || row.silence == ESilence::FromSegmentPoll)
                {
                    through = row.silence == ESilence::FromSegmentPoll ? 1 : 0;
                    socket.m_peer = silent;
                    silentSince = m_clock.NowMicroseconds();
                }
            });
            // As the device layer does: a segment that failed without an SDO abort code leaves
            // the transfer open on the slave, and the layer aborts it.
            const bool sdoAbort = outcome.code >= 0x05000000 && outcome.code < 0x09000000;
            if (outcome.initiated && !outcome.ok && !sdoAbort)
            {
                m_reader.AbortTransfer(0x2201, 0, kLayerAbortCode);
            }
            const uint64_t end = m_clock.NowMicroseconds();
            EXPECT_FALSE(outcome.ok);
            EXPECT_EQ(outcome.code, row.code) << std::hex << outcome.code;
            if (row.silence != ESilence::None)
            {
                const uint64_t timeout = m_reader.m_timeout * uint64_t{1000};
                EXPECT_GE(end - silentSince, timeout);
                EXPECT_LE(end - silentSince, timeout + row.marginMs * 1000);
            }
            else
            {
                EXPECT_LE(end - start, undamaged + row.marginMs * 1000);
            }
            // The abort went out (again while its echo does not come back), and no other: the
            // SDO part of an FPWR behind its datagram, mailbox and CoE headers.
            constexpr size_t kSdo = 18;
            std::vector<Bytes> aborts;
            for (size_t frame = written; frame < socket.m_written.size(); ++frame)
            {
                const Bytes& sent = socket.m_written[frame];
                if (sent.size() >= kSdo + 8 && sent[0] == 5 && (sent[kSdo] & 0xE0) == 0x80)
                {
                    aborts.emplace_back(sent.begin() + kSdo, sent.begin() + kSdo + 8);
                }
            }
            EXPECT_FALSE(aborts.empty());
            for (const Bytes& abort : aborts)
            {
                EXPECT_EQ(abort, (Bytes{0x80, 0x01, 0x22, 0x00, static_cast<uint8_t>(row.abortCode),
                                        static_cast<uint8_t>(row.abortCode >> 8),
                                        static_cast<uint8_t>(row.abortCode >> 16),
                                        static_cast<uint8_t>(row.abortCode >> 24)}));
            }
            EXPECT_TRUE(Released());
            // The slave back, the next read gets the full time-out and works.
            socket.m_peer = honest;
            m_reader.Slave().m_damageAnswer = nullptr;
            const SEtherCatReadOutcome next = ReadObject(0x6041, 0, 4);
            EXPECT_TRUE(next.ok) << std::hex << next.code;
            EXPECT_EQ(next.data, kStatusword);
        }
    }
}

TEST_F(EtherCatDamagedAnswers, SegmentedReadsTakeTheObjectAsTheSlaveSendsIt)
{
    const struct
    {
        uint16_t index;
        uint32_t length;
        size_t size;
    } cases[] = {
        // Objects shorter than the caller's count: the count is what came.
        {0x1008, 16, 15},
        {0x1008, 64, 15},
        {0x2202, 1200, 1000},
        {0x2202, 1000, 1000},
        // A last segment that fills the read mailbox to its end.
        {0x2203, 2023, 2023},
    };
    for (const SEtherCatFamily* family : kEtherCatFamilies)
    {
        for (const auto& item : cases)
        {
            SCOPED_TRACE(std::string(family->name) + " " + std::to_string(item.index) + " into " +
                         std::to_string(item.length));
            Use(*family);
            const SEtherCatReadOutcome outcome = ReadSegmented(item.index, item.length);
            EXPECT_TRUE(outcome.ok) << std::hex << outcome.code;
            EXPECT_EQ(outcome.data, Pattern(item.size));
            EXPECT_TRUE(Released());
            EXPECT_FALSE(m_reader.Slave().IsReadMailboxFull());
        }
    }
}

TEST(EtherCatSilentSlave, AReadThatWaitsOutItsTimeOutWaitsOnTheSocket)
{
    CLoopbackUdpLock lock;
    ASSERT_TRUE(lock.IsLocked());
    CTemporarySettingsRoot settings;
    const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, kSocketSettingsKey, true);
    ASSERT_TRUE(key->WriteValue("AdmittedAdapters", CSettingsKey::kTypeString, std::string("lo") + '\0'));
    CProtocolStackManager manager(0x5171);
    ASSERT_TRUE(manager.AddProtocolStackInterface("EtherCAT-CoE", "Socket", nullptr));
    CErrorInfo error;
    const uint32_t handle = manager.OpenProtocolStackHandle("EtherCAT-CoE", "lo", "ETH0", &error);
    ASSERT_NE(handle, 0u) << std::hex << error.GetErrorCode();
    CGatewayKora4ToEtherCAT gateway;
    CCommand_DCS_Kora4 read(0x70010);
    const uint16_t index = 0x1018;
    const uint8_t subIndex = 1;
    const uint32_t length = 4;
    read.SetParameterData(0, &index, sizeof(index));
    read.SetParameterData(1, &subIndex, sizeof(subIndex));
    read.SetParameterData(2, &length, sizeof(length));
    read.SetTimeout(2000);
    read.SetGateway(&gateway);
    const std::clock_t cpuStart = std::clock();
    const auto start = std::chrono::steady_clock::now();
    read.Execute(&manager, handle, 0);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const double cpuMilliseconds = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    read.SetGateway(nullptr);
    manager.CloseAllProtocolStackHandles(nullptr);
    EXPECT_NE(read.GetStatus(), CommandStatus::Successful);
    EXPECT_GE(elapsed, std::chrono::milliseconds(1900));
    EXPECT_LT(elapsed, std::chrono::milliseconds(2600));
    // Under 5 % of one core for the two seconds.
    EXPECT_LT(cpuMilliseconds, 100.0);
}
