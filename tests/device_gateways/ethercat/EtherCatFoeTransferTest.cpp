// The FoE engine on a scripted protocol stack manager, with the traits a gateway without minimum
// mailbox lengths gives it: packet sizes from each direction's mailbox, the refusal of mailboxes
// without room for a packet, BUSY's progress and its bound by the command's time-out, and the
// answers that fail a transfer with their codes.
#include "core/error/ErrorCodes.h"
#include "core/gateway/Gateway.h"
#include "core/platform/DvxClock.h"
#include "device/Command_DCS_Kora4.h"
#include "device_gateways/ethercat/EtherCatFoeTransfer.h"
#include "protocol/ProtocolStackManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <optional>

namespace
{
using EtherCat = CCommand_PS_EtherCAT;

constexpr uint32_t kReadFile = 0x70070;
constexpr uint32_t kWriteFile = 0x70071;
constexpr uint32_t kInitiateSegmentedWriteFile = 0x70072;
constexpr uint32_t kSegmentWriteFile = 0x70074;

constexpr SEtherCatFoeTraits kTraits = {
    .readFile = kReadFile,
    .writeFile = kWriteFile,
    .initiateSegmentedWriteFile = kInitiateSegmentedWriteFile,
    .initiateSegmentedReadFile = 0x70073,
    .segmentWriteFile = kSegmentWriteFile,
    .segmentReadFile = 0x70075,
    .readRequestName = "FoE - ReadRequest",
    .writeRequestName = "FoE - ReadRequest",
    .receiveAckName = "FoE - AckWrite",
    .sendAckName = "FoE - AckWrite",
    .receiveDataName = "FoE - DataRequest",
    .sendDataName = "FoE - DataRequest",
    .minimumRequestLength = 0,
    .minimumAckLength = 0,
};

// What the slave puts into its read mailbox: the type byte, opcode, 32-bit field and bytes.
struct SSlavePacket
{
    uint8_t typeCount;
    uint8_t opcode;
    uint32_t field;
    std::vector<uint8_t> bytes;
};

// A telegram as the gateway sent it.
struct SSent
{
    uint8_t cmd;
    uint8_t opcode;
    uint32_t field;
    uint16_t mailboxLength;
    uint16_t pduLength;
    uint8_t typeCount;
};

// Writes come back as they went; each read takes the next scripted packet (or, without one, the
// standing answer when there is one) and moves the manual clock on by a second.
class CScriptedFoeManager : public CProtocolStackManager
{
public:
    explicit CScriptedFoeManager(CDvxManualClock* clock) : CProtocolStackManager(0x5F0E), m_clock(clock) {}

    bool ExecuteCommand(CCommandRoot* command, uint32_t, uintptr_t) override
    {
        CErrorInfo none;
        if (command->GetCommandId() == EtherCat::kUnlockMailboxService)
        {
            ++m_unlocks;
            command->SetResult(1, &none);
            return true;
        }
        for (int i = 0; i < command->GetParameterCount() && i < command->GetReturnParameterCount(); ++i)
        {
            std::vector<uint8_t> value(command->GetParameterLength(i));
            command->GetParameterData(i, value.data(), static_cast<uint32_t>(value.size()));
            command->SetReturnParameterData(i, value.data(), static_cast<uint32_t>(value.size()));
        }
        if (command->GetCommandId() == EtherCat::kFprd)
        {
            // The read mailbox's status: empty, as it went out.
            ++m_statusReads;
            const uint8_t empty = 0;
            command->SetReturnParameterData(6, &empty, 1);
            command->SetResult(1, &none);
            return true;
        }
        const auto cmd = Get<uint8_t>(*command, 0);
        m_sent.push_back({cmd, static_cast<uint8_t>(Get<uint16_t>(*command, 10) & 0xFF), Get<uint32_t>(*command, 11),
                          Get<uint16_t>(*command, 6), Get<uint16_t>(*command, 4), Get<uint8_t>(*command, 9)});
        if (cmd == 4)
        {
            m_clock->AdvanceMicroseconds(1000000);
            if (m_answers.empty() && !m_standing)
            {
                CErrorInfo lost;
                lost.SetError(ErrorCode::kEtherCatFrameNotReceived);
                command->SetResult(0, &lost);
                return true;
            }
            const SSlavePacket packet = m_answers.empty() ? *m_standing : m_answers.front();
            if (!m_answers.empty())
            {
                m_answers.pop_front();
            }
            Put<uint16_t>(*command, 6, static_cast<uint16_t>(6 + packet.bytes.size()));
            Put<uint8_t>(*command, 9, packet.typeCount);
            Put<uint16_t>(*command, 10, packet.opcode);
            Put<uint32_t>(*command, 11, packet.field);
            if (command->GetCommandId() == EtherCat::kFoeDataRequest)
            {
                command->SetReturnParameterData(12, packet.bytes.data(), static_cast<uint32_t>(packet.bytes.size()));
            }
        }
        command->SetResult(1, &none);
        return true;
    }

    template <class T>
    static T Get(const CCommandRoot& command, int index)
    {
        T value{};
        command.GetParameterData(index, &value, sizeof(value));
        return value;
    }

    template <class T>
    static void Put(CCommandRoot& command, int index, T value)
    {
        command.SetReturnParameterData(index, &value, sizeof(value));
    }

    CDvxManualClock* m_clock;
    std::deque<SSlavePacket> m_answers;
    std::optional<SSlavePacket> m_standing;
    std::vector<SSent> m_sent;
    int m_unlocks = 0;
    int m_statusReads = 0;
};

SSlavePacket Ack(uint32_t number)
{
    return {0x14, 4, number, {}};
}

class EtherCatFoeTransferTest : public ::testing::Test
{
protected:
    void SetUp() override { CDvxClock::Replace(&m_clock); }
    void TearDown() override { CDvxClock::Replace(nullptr); }

    // Runs the file command with the mailboxes; whether it was answered.
    bool Run(CCommandRoot& command, uint32_t timeout = 3000)
    {
        command.SetTimeout(timeout);
        const bool succeeded = m_files.ProcessFileCommand(command, SEtherCatTarget{&m_manager, 1, 0}, m_gateway,
                                                          [this] { return m_mailboxes; }, m_unlock);
        EXPECT_EQ(succeeded, command.GetStatus() == CommandStatus::Successful);
        return command.GetStatus() != CommandStatus::Idle;
    }

    static void FillWrite(CCommand_DCS_Kora4& command, size_t size)
    {
        command.SetParameterData(1, "a.bin", 6);
        const std::vector<uint8_t> data(size, 0x5A);
        command.SetParameterData(2, data.data(), static_cast<uint32_t>(data.size()));
    }

    // The gateway lock is free again: another owner's command takes it at once (else, after two
    // seconds, this owner's hold is released so that the other one ends).
    bool LockIsFree()
    {
        CCommand_DCS_Kora4 ours(kReadFile);
        if (m_gateway.CheckLock(&ours))
        {
            return false;
        }
        auto other = std::async(std::launch::async, [this] {
            CCommand_DCS_Kora4 probe(kReadFile);
            const bool taken = m_gateway.Lock(&probe);
            m_gateway.Unlock(&probe);
            return taken;
        });
        if (other.wait_for(std::chrono::seconds(2)) != std::future_status::ready)
        {
            m_gateway.Unlock(&ours);
            other.wait();
            return false;
        }
        return other.get();
    }

    static uint32_t Code(const CCommandRoot& command)
    {
        uint32_t code = 0;
        command.GetReturnParameterData(0, &code, sizeof(code));
        return code;
    }

    CDvxManualClock m_clock{1000};
    CScriptedFoeManager m_manager{&m_clock};
    CGateway m_gateway;
    CEtherCatSdoExchange m_exchange{SEtherCatSdoTraits{EEtherCatGatewayClass::Soriv, "Test", 0, false}};
    CEtherCatFoeTransfer m_files{m_exchange, kTraits};
    CCommand_PS_EtherCAT m_unlock{EtherCat::kUnlockMailboxService};
    SEtherCatMailboxConfiguration m_mailboxes{0x1000, 0x400, 0x1400, 0x400};
};
}

TEST_F(EtherCatFoeTransferTest, EachDirectionSizesItsPacketsFromItsOwnMailbox)
{
    const struct
    {
        uint16_t writeSize;
        uint16_t readSize;
        size_t fileSize;
        std::vector<uint16_t> dataLengths;
    } cases[] = {
        // A small write mailbox does not cut packets sized from a large read mailbox.
        {0x80, 0x400, 300, {122, 122, 74}},
        // At most 1024 bytes a packet; a file of whole packets ends with an empty one.
        {0x5A0, 0x400, 2048, {1030, 1030, 6}},
        {0x400, 0x400, 0, {6}},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.fileSize);
        m_mailboxes = {0x1000, item.writeSize, 0x1800, item.readSize};
        m_manager.m_sent.clear();
        m_manager.m_answers = {Ack(0)};
        for (uint32_t number = 1; number <= item.dataLengths.size(); ++number)
        {
            m_manager.m_answers.push_back(Ack(number));
        }
        CCommand_DCS_Kora4 command(kWriteFile);
        FillWrite(command, item.fileSize);
        ASSERT_TRUE(Run(command));
        EXPECT_EQ(command.GetStatus(), CommandStatus::Successful) << std::hex << Code(command);
        std::vector<uint16_t> lengths;
        for (const SSent& sent : m_manager.m_sent)
        {
            if (sent.cmd == 5 && sent.opcode == 3)
            {
                lengths.push_back(sent.mailboxLength);
                EXPECT_EQ(sent.pduLength, item.writeSize);
            }
            else if (sent.cmd == 4)
            {
                EXPECT_EQ(sent.pduLength, item.readSize);
            }
        }
        EXPECT_EQ(lengths, item.dataLengths);
    }
    // A read asks for a full packet of the read mailbox.
    m_mailboxes = {0x1000, 0x80, 0x1800, 0x400};
    m_manager.m_sent.clear();
    m_manager.m_answers = {{0x24, 3, 1, std::vector<uint8_t>(1012, 1)}, {0x34, 3, 2, {7}}};
    CCommand_DCS_Kora4 read(kReadFile);
    read.SetParameterData(1, "a.bin", 6);
    ASSERT_TRUE(Run(read));
    EXPECT_EQ(read.GetReturnParameterLength(1), 1013u);
    ASSERT_GE(m_manager.m_sent.size(), 2u);
    EXPECT_EQ(m_manager.m_sent[1].mailboxLength, 1018);
}

TEST_F(EtherCatFoeTransferTest, MailboxesWithoutRoomForAPacketAreRefused)
{
    const struct
    {
        uint16_t writeSize;
        uint16_t readSize;
        bool refused;
    } cases[] = {{12, 0x400, true}, {0x400, 12, true}, {6, 6, true}, {16, 0x400, true}, {17, 13, false}};
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.writeSize * 0x10000 + item.readSize);
        m_mailboxes = {0x1000, item.writeSize, 0x1400, item.readSize};
        m_manager.m_sent.clear();
        m_manager.m_answers = {Ack(0), Ack(1)};
        CCommand_DCS_Kora4 command(kWriteFile);
        FillWrite(command, 0);
        ASSERT_TRUE(Run(command));
        EXPECT_EQ(Code(command), item.refused ? ErrorCode::kBadParameter : 0u);
        EXPECT_EQ(m_manager.m_sent.empty(), item.refused);
        EXPECT_TRUE(LockIsFree());
    }
}

TEST_F(EtherCatFoeTransferTest, BusyOfAnFoeMailboxReportsProgress)
{
    const struct
    {
        uint8_t typeCount;
        uint32_t field;
        uint32_t progress;
    } cases[] = {{0x14, 37, 370}, {0x24, 0x000A0005, 500}, {0x34, 0x00030003, 1000}};
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.progress);
        // BUSY in a CoE mailbox is no answer: it is dropped and the mailbox read again.
        m_manager.m_answers = {Ack(0), {0x13, 6, 0x00020001, {}}, {item.typeCount, 6, item.field, {}}};
        CCommand_DCS_Kora4 initiate(kInitiateSegmentedWriteFile);
        initiate.SetParameterData(1, "a.bin", 6);
        ASSERT_TRUE(Run(initiate));
        CCommand_DCS_Kora4 segment(kSegmentWriteFile);
        const uint32_t number = 1;
        segment.SetParameterData(0, &number, sizeof(number));
        const std::vector<uint8_t> data(100, 1);
        segment.SetParameterData(2, data.data(), static_cast<uint32_t>(data.size()));
        ASSERT_TRUE(Run(segment));
        uint32_t busy = 0;
        uint32_t progress = 0;
        segment.GetReturnParameterData(2, &busy, sizeof(busy));
        segment.GetReturnParameterData(3, &progress, sizeof(progress));
        EXPECT_EQ(busy, 1u);
        EXPECT_EQ(progress, item.progress);
        // The last segment, busy: the transfer stays open for the same segment again.
        EXPECT_FALSE(LockIsFree());
        m_manager.m_answers = {Ack(1)};
        ASSERT_TRUE(Run(segment));
        EXPECT_EQ(segment.GetStatus(), CommandStatus::Successful);
        EXPECT_TRUE(LockIsFree());
    }
}

TEST_F(EtherCatFoeTransferTest, ASlaveThatStaysBusyEndsTheWriteAtTheTimeOut)
{
    m_manager.m_answers = {Ack(0)};
    m_manager.m_standing = SSlavePacket{0x14, 6, 1, {}};
    CCommand_DCS_Kora4 command(kWriteFile);
        FillWrite(command, 10);
    const int unlocks = m_manager.m_unlocks;
    ASSERT_TRUE(Run(command, 3000));
    EXPECT_EQ(command.GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(Code(command), ErrorCode::kTimeout);
    // A second passes with every BUSY: the packet went four times, the last at the time-out.
    size_t packets = 0;
    for (const SSent& sent : m_manager.m_sent)
    {
        packets += sent.cmd == 5 && sent.opcode == 3 && sent.field == 1 ? 1 : 0;
    }
    EXPECT_EQ(packets, 4u);
    EXPECT_EQ(m_manager.m_unlocks, unlocks + 1);
    EXPECT_TRUE(LockIsFree());
}

TEST_F(EtherCatFoeTransferTest, AnswersThatFailAWriteGiveACode)
{
    // What answers no request of the write is read past until the time-out, which then fails it.
    const struct
    {
        const char* what;
        SSlavePacket answer;
        uint32_t code;
    } cases[] = {
        {"ERROR with its code", {0x14, 5, 0x8001, {}}, 0x8001},
        {"ERROR in another mailbox type", {0x13, 5, 0x8003, {}}, ErrorCode::kTimeout},
        {"ERROR without a code", {0x14, 5, 0, {}}, ErrorCode::kCommandFailed},
        {"ACK of another packet", Ack(2), ErrorCode::kTimeout},
        {"ACK in a CoE mailbox", {0x13, 4, 1, {}}, ErrorCode::kTimeout},
        {"DATA", {0x14, 3, 1, {}}, ErrorCode::kTimeout},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.what);
        m_manager.m_answers = {Ack(0), item.answer};
        CCommand_DCS_Kora4 command(kWriteFile);
        FillWrite(command, 10);
        ASSERT_TRUE(Run(command));
        EXPECT_EQ(command.GetStatus(), CommandStatus::Failed);
        EXPECT_EQ(Code(command), item.code);
        EXPECT_TRUE(LockIsFree());
    }
    // A slave that never answers: the transport's own code.
    m_manager.m_answers.clear();
    CCommand_DCS_Kora4 command(kWriteFile);
        FillWrite(command, 10);
    ASSERT_TRUE(Run(command));
    EXPECT_EQ(Code(command), ErrorCode::kEtherCatFrameNotReceived);
}

TEST_F(EtherCatFoeTransferTest, FilesStopAtTheLargestSizeATransferCarries)
{
    SEtherCatFoeTraits traits = kTraits;
    traits.largestFile = 2524;
    CEtherCatFoeTransfer files{m_exchange, traits};
    const auto run = [&](CCommandRoot& command) {
        command.SetTimeout(3000);
        files.ProcessFileCommand(command, SEtherCatTarget{&m_manager, 1, 0}, m_gateway, [this] { return m_mailboxes; },
                                 m_unlock);
    };
    const struct
    {
        size_t lastPacket;
        bool ok;
        size_t received;
    } cases[] = {{500, true, 2524}, {501, false, 2024}};
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.lastPacket);
        m_manager.m_answers = {{0x14, 3, 1, std::vector<uint8_t>(1012, 1)},
                               {0x24, 3, 2, std::vector<uint8_t>(1012, 2)},
                               {0x34, 3, 3, std::vector<uint8_t>(item.lastPacket, 3)}};
        CCommand_DCS_Kora4 read(kReadFile);
        read.SetParameterData(1, "a.bin", 6);
        run(read);
        EXPECT_EQ(read.GetStatus() == CommandStatus::Successful, item.ok);
        EXPECT_EQ(Code(read), item.ok ? 0u : ErrorCode::kBadDataSizeReceived);
        // What came within the bound is handed back.
        EXPECT_EQ(read.GetReturnParameterLength(1), item.received);
        EXPECT_TRUE(LockIsFree());
    }
    // A write of more is refused before anything goes out.
    m_manager.m_sent.clear();
    CCommand_DCS_Kora4 write(kWriteFile);
    FillWrite(write, 2525);
    run(write);
    EXPECT_EQ(Code(write), ErrorCode::kBadParameter);
    EXPECT_TRUE(std::none_of(m_manager.m_sent.begin(), m_manager.m_sent.end(),
                             [](const SSent& sent) { return sent.cmd == 5; }));
}

TEST_F(EtherCatFoeTransferTest, RequestsTakeTheMailboxCountersAndPollsNone)
{
    m_manager.m_answers = {Ack(0), Ack(1), Ack(2), {0x14, 3, 1, std::vector<uint8_t>(1012, 1)}, {0x24, 3, 2, {7}}};
    CCommand_DCS_Kora4 write(kWriteFile);
    FillWrite(write, 1500);
    ASSERT_TRUE(Run(write));
    CCommand_DCS_Kora4 read(kReadFile);
    read.SetParameterData(1, "a.bin", 6);
    ASSERT_TRUE(Run(read));
    ASSERT_EQ(read.GetStatus(), CommandStatus::Successful) << std::hex << Code(read);
    // Write request, DATA 1 and 2, read request, ACK 1 and 2: one counter each, 1 to 7 in turn;
    // the reads of the read mailbox carry none, nor anything an answer could be taken from.
    std::vector<int> counters;
    for (const SSent& sent : m_manager.m_sent)
    {
        if (sent.cmd == 5)
        {
            counters.push_back(sent.typeCount >> 4);
            EXPECT_EQ(sent.typeCount & 0x0F, 4);
        }
        else
        {
            EXPECT_EQ(sent.typeCount, 0);
            EXPECT_EQ(sent.opcode, 0);
        }
    }
    ASSERT_EQ(counters.size(), 6u);
    for (size_t i = 1; i < counters.size(); ++i)
    {
        EXPECT_EQ(counters[i], counters[i - 1] % 7 + 1) << i;
    }
}
