// The SDO exchange engine on a scripted protocol stack manager: which read-mailbox contents count
// as the slave's abort of the request, the time-out's code, a time-out above 4,294,967 ms, and
// when an opening request empties the read mailbox first.
#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "device_gateways/ethercat/EtherCatSdoExchange.h"
#include "protocol/ProtocolStackManager.h"
#include "tests/device_gateways/ethercat/FreshStationAddress.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using EtherCat = CCommand_PS_EtherCAT;

// Every telegram comes back as it went; a response carries the scripted mailbox instead. Each
// poll moves the manual clock on by a second.
class CScriptedEtherCatManager : public CProtocolStackManager
{
public:
    explicit CScriptedEtherCatManager(CDvxManualClock* clock) : CProtocolStackManager(0x5EC7), m_clock(clock) {}

    // Copies each parameter to the return parameter of the same index, then overwrites the ones
    // the script controls. Reads of the mailbox status and the mailbox itself are counted here,
    // and SDO telegrams have their counter recorded.
    bool ExecuteCommand(CCommandRoot* command, uint32_t, uintptr_t) override
    {
        for (int i = 0; i < command->GetParameterCount() && i < command->GetReturnParameterCount(); ++i)
        {
            std::vector<uint8_t> value(command->GetParameterLength(i));
            command->GetParameterData(i, value.data(), static_cast<uint32_t>(value.size()));
            command->SetReturnParameterData(i, value.data(), static_cast<uint32_t>(value.size()));
        }
        if (command->GetCommandId() == EtherCat::kFprd)
        {
            uint16_t ado = 0;
            command->GetParameterData(3, &ado, sizeof(ado));
            // 0x080D is the status register of sync manager 1, the read mailbox. Bit 3 means full,
            // so 0x0C reports a waiting answer and 0x04 an empty mailbox.
            if (ado == 0x080D)
            {
                // Counted before the unanswered branch, so a status read that fails still shows up
                // in the count.
                ++m_statusReads;
                if (m_statusUnanswered)
                {
                    command->SetResult(0, nullptr);
                    return false;
                }
                Put<uint8_t>(*command, 6, m_fullMailboxes > 0 ? 0x0C : 0x04);
            }
            else if (ado == SEtherCatMailboxConfiguration{}.readStart)
            {
                ++m_mailboxReads;
                // Each read takes one answer away and never goes below 0. A stuck mailbox keeps
                // its count, so its status says full for ever.
                m_fullMailboxes -= m_fullMailboxes > 0 && !m_stuck ? 1 : 0;
            }
        }
        if (command->GetCommandId() == EtherCat::kSdoUploadExpeditedRequest ||
            command->GetCommandId() == EtherCat::kSdoUploadExpeditedResponse)
        {
            uint8_t typeCount = 0;
            command->GetParameterData(9, &typeCount, sizeof(typeCount));
            // The high nibble holds the mailbox counter and the low one the mailbox type: 0x13 is
            // counter 1, type 3 (CoE).
            m_counters.push_back(typeCount >> 4);
        }
        if (command->GetCommandId() == EtherCat::kSdoUploadExpeditedResponse)
        {
            ++m_polls;
            // Only polls move the time, so the number of polls tells how long the engine kept
            // trying.
            m_clock->AdvanceMicroseconds(1000000);
            uint8_t typeCount = m_typeCount;
            if (m_echoCounter)
            {
                command->GetParameterData(9, &typeCount, sizeof(typeCount));
                // Keeps the counter of the poll and forces type CoE, so a poll with 0x5 in its
                // high nibble is answered with 0x53.
                typeCount = static_cast<uint8_t>((typeCount & 0xF0) | 0x03);
            }
            Put<uint8_t>(*command, 9, typeCount);
            Put<uint16_t>(*command, 10, m_coeHeader);
            Put<uint8_t>(*command, 11, m_command);
            Put<uint16_t>(*command, 12, m_index);
            Put<uint8_t>(*command, 13, 0);
            // This is the abort code when the command is 0x80, and plain upload data when it is
            // 0x43.
            Put<uint32_t>(*command, 14, 0x06020000);
        }
        CErrorInfo none;
        command->SetResult(1, &none);
        return true;
    }

    // Callers name T explicitly, because a bare literal would be an int and write four bytes into
    // a narrower parameter.
    template <class T>
    static void Put(CCommandRoot& command, int index, T value)
    {
        command.SetReturnParameterData(index, &value, sizeof(value));
    }

    CDvxManualClock* m_clock;
    uint8_t m_typeCount = 0x13;
    // Whether an answer carries its poll's mailbox counter instead of m_typeCount.
    bool m_echoCounter = false;
    // The top four bits are the CoE service: 1 is an emergency, 2 an SDO request, 3 an SDO
    // response. The low nine bits are the number, which is 0 here.
    uint16_t m_coeHeader = 0x2000;
    uint8_t m_command = 0x80;
    uint16_t m_index = 0x2000;
    uint32_t m_polls = 0;
    // The read mailbox: how many answers wait in it, whether reading it takes none away, whether
    // its status goes unanswered.
    int m_fullMailboxes = 0;
    bool m_stuck = false;
    bool m_statusUnanswered = false;
    int m_statusReads = 0;
    int m_mailboxReads = 0;
    // The mailbox counter of each request and poll, in order.
    std::vector<int> m_counters;
};

class EtherCatSdoExchangeTest : public ::testing::Test
{
protected:
    void SetUp() override { CDvxClock::Replace(&m_clock); }
    void TearDown() override { CDvxClock::Replace(nullptr); }

    // Runs one upload of object 0x2000, subindex 0, with the time-out in milliseconds. Calls
    // within a test share m_exchange, so what one exchange leaves behind affects the next.
    CEtherCatSdoExchange::SResult Read(uint32_t timeout, uint16_t station = 0x1001,
                                       const SEtherCatMailboxConfiguration& mailboxes = {})
    {
        CEtherCatSdoExchange::SRequest request;
        request.requestId = EtherCat::kSdoUploadExpeditedRequest;
        request.record = {0x40, 0x2000, 0, 0, {}};
        request.echo = {0xF0, true, false};
        request.responseId = EtherCat::kSdoUploadExpeditedResponse;
        request.expected = {0x43, 0x2000, 0, 0xBABABABA, {}};
        request.index = 0x2000;
        // Only the command byte is compared, so an answer with 0x43 matches although its data are
        // not the expected 0xBABABABA.
        request.matches = [](const SEtherCatSdoRecord& expected, const SEtherCatSdoRecord& answer) {
            return expected.command == answer.command;
        };
        CEtherCatSdoExchange::SResult result;
        m_exchange.Exchange(SEtherCatTarget{&m_manager, 1, 0}, mailboxes, station, timeout, request, nullptr, result);
        return result;
    }

    // The manager takes this clock's address in its own initializer, so the clock must be declared
    // first.
    CDvxManualClock m_clock{1000};
    CScriptedEtherCatManager m_manager{&m_clock};
    CEtherCatSdoExchange m_exchange{SEtherCatSdoTraits{EEtherCatGatewayClass::Kora4, "Test", 10}};
};
}

TEST_F(EtherCatSdoExchangeTest, OnlyAnSdoAbortOfTheRequestsObjectEndsTheExchange)
{
    // The first two rows are accepted aborts. Each of the others changes one field of the first
    // row, so a failure points at the check of that field.
    const struct
    {
        const char* what;
        uint8_t typeCount;
        uint16_t coeHeader;
        uint8_t command;
        uint16_t index;
        bool aborted;
    } cases[] = {
        {"abort of the object", 0x13, 0x2000, 0x80, 0x2000, true},
        {"abort as a response", 0x23, 0x3000, 0x80, 0x2000, true},
        {"another object", 0x13, 0x2000, 0x80, 0x2001, false},
        {"an FoE mailbox", 0x14, 0x2000, 0x80, 0x2000, false},
        {"an emergency", 0x13, 0x1000, 0x80, 0x2000, false},
        {"a CoE number", 0x13, 0x2001, 0x80, 0x2000, false},
        {"another specifier", 0x13, 0x2000, 0xA0, 0x2000, false},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.what);
        m_manager.m_typeCount = item.typeCount;
        m_manager.m_coeHeader = item.coeHeader;
        m_manager.m_command = item.command;
        m_manager.m_index = item.index;
        // Even a time-out of 0 allows one poll, without which the aborted rows could not see their
        // answer.
        const auto result = Read(0);
        EXPECT_EQ(result.outcome, item.aborted ? CEtherCatSdoExchange::EOutcome::Aborted
                                               : CEtherCatSdoExchange::EOutcome::Failed);
        EXPECT_EQ(result.abortCode, item.aborted ? 0x06020000u : 0u);
        // Answers that never match end in the time-out's code.
        EXPECT_EQ(result.errorInfo.GetErrorCode(), item.aborted ? 0x06020000u : ErrorCode::kTimeout);
    }
}

TEST_F(EtherCatSdoExchangeTest, ATimeOutAbove4294967MillisecondsDoesNotWrap)
{
    // 0x4F is neither the expected 0x43 nor the abort 0x80, so the engine passes over each answer
    // and polls on.
    m_manager.m_command = 0x4F;
    // 4,294,968 s: a 32-bit product of milliseconds and 1000 would be 704 microseconds.
    const auto result = Read(4294968);
    EXPECT_EQ(result.outcome, CEtherCatSdoExchange::EOutcome::Failed);
    // Polls start at 0, 1, and so on up to 4294 s, all before 4294.968 s, which makes 4295. A
    // wrapped time-out of 704 microseconds would end after the first.
    EXPECT_EQ(m_manager.m_polls, 4294968u / 1000 + 1);
}

TEST_F(EtherCatSdoExchangeTest, MailboxHeadersCountOneToSevenPerStation)
{
    const uint16_t station = FreshStationAddress();
    SEtherCatMailboxHeader header;
    // A mailbox of 6 bytes holds nothing but the mailbox header, so the call fails. It uses up no
    // counter either: the loop below still starts at 1 for the same station.
    EXPECT_FALSE(m_exchange.FillMailboxHeader(header, 3, 10, 10, 6, station));
    std::vector<int> counters;
    for (int i = 0; i < 9; ++i)
    {
        ASSERT_TRUE(m_exchange.FillMailboxHeader(header, 3, 4, 10, 16, station));
        counters.push_back(header.typeCount >> 4);
        EXPECT_EQ(header.typeCount & 0x0F, 3);
        EXPECT_EQ(header.length, 10);
    }
    // After 7 the count goes back to 1 and leaves out 0.
    EXPECT_EQ(counters, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 1, 2}));
    // Cut to the mailbox behind its header.
    ASSERT_TRUE(m_exchange.FillMailboxHeader(header, 3, 1452, 10, 128, FreshStationAddress()));
    // 128 bytes less the 6 of the header leave 122, whatever the 1452 asked for.
    EXPECT_EQ(header.length, 122);
    // A new station starts at 1 although the first one has already reached 2, so the counts are
    // kept apart.
    EXPECT_EQ(header.typeCount >> 4, 1);
}

TEST_F(EtherCatSdoExchangeTest, TheReadMailboxIsReadWhileItsStatusSaysFull)
{
    // The status is read before each mailbox read and once more after the last. Two waiting
    // answers thus take three status reads and two mailbox reads. The stuck row shows the limit:
    // four reads, then a fifth status that still says full, and the result is false.
    const struct
    {
        const char* what;
        int full;
        bool stuck;
        bool unanswered;
        bool emptied;
        int statusReads;
        int mailboxReads;
    } cases[] = {
        {"already empty", 0, false, false, true, 1, 0},
        {"one answer left", 1, false, false, true, 2, 1},
        {"a second answer behind it", 2, false, false, true, 3, 2},
        {"a mailbox that never empties", 1, true, false, false, 5, 4},
        {"a status that goes unanswered", 0, false, true, false, 1, 0},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.what);
        m_manager.m_fullMailboxes = item.full;
        m_manager.m_stuck = item.stuck;
        m_manager.m_statusUnanswered = item.unanswered;
        // The manager lives through all rows, so its counts must restart for each.
        m_manager.m_statusReads = 0;
        m_manager.m_mailboxReads = 0;
        CErrorInfo errorInfo;
        EXPECT_EQ(m_exchange.EmptyReadMailbox(SEtherCatTarget{&m_manager, 1, 0}, SEtherCatMailboxConfiguration{},
                                              0x1001, 100, &errorInfo),
                  item.emptied);
        EXPECT_EQ(m_manager.m_statusReads, item.statusReads);
        EXPECT_EQ(m_manager.m_mailboxReads, item.mailboxReads);
    }
}

TEST_F(EtherCatSdoExchangeTest, PollsCarryTheirRequestsMailboxCounter)
{
    // Answers that never match: every exchange polls until its time-out, each poll a second.
    m_manager.m_command = 0x4F;
    for (int i = 0; i < 3; ++i)
    {
        Read(2000);
    }
    // Each exchange: the request, then its two polls (at 0 and 1 s; the second ends at 2 s).
    std::vector<int> expected;
    // The first counter is taken from the record and not assumed to be 1, because counts belong to
    // the station and other tests use 0x1001 too. With nothing recorded, 0 avoids reading an empty
    // vector and the comparison below fails.
    const int first = m_manager.m_counters.empty() ? 0 : m_manager.m_counters[0];
    for (int i = 0; i < 3; ++i)
    {
        // Starting from 6 the three exchanges give 6, 7 and 1: taking 1 off before the remainder
        // and adding it after keeps the result between 1 and 7.
        const int counter = (first - 1 + i) % 7 + 1;
        expected.insert(expected.end(), {counter, counter, counter});
    }
    EXPECT_EQ(m_manager.m_counters, expected);
}

TEST_F(EtherCatSdoExchangeTest, AnOpeningRequestEmptiesTheReadMailboxUnlessTheLastExchangeTookItsAnswerFromIt)
{
    // The slave answers every poll with the upload's answer.
    m_manager.m_echoCounter = true;
    // Service 3 and command 0x43 make every answer a matching upload response, so a read with a
    // time-out of 100 ms succeeds on its first poll although that poll takes a second.
    m_manager.m_coeHeader = 0x3000;
    m_manager.m_command = 0x43;
    const SEtherCatMailboxConfiguration boot{0x1800, 16, 0x1880, 16};
    // Sets the answer back to 0x43 afterwards, so that the read measured next can match.
    const auto timedOutRead = [&] {
        m_manager.m_command = 0x4F;
        Read(2000);
        m_manager.m_command = 0x43;
    };
    const struct
    {
        const char* what;
        std::function<void()> before;
        // 1 means the mailbox was checked once and found empty, as m_fullMailboxes stays 0 here; 0
        // means the check was left out.
        int statusReads;
    } cases[] = {
        {"a read of the station that took its answer", [&] { Read(100); }, 0},
        {"a read of another station", [&] { Read(100, 0x1002); }, 1},
        {"a read through another read mailbox", [&] { Read(100, 0x1001, boot); }, 1},
        {"a read that timed out", timedOutRead, 1},
        {"telegrams of the caller's own", [&] {
             Read(100);
             // Asking for the commands is enough to bring the check back, even though the read
             // just before took its answer.
             m_exchange.GetCommands();
         },
         1},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.what);
        item.before();
        // Reset after the preparation, whose own reads may check the status too. The very first
        // one does not follow any exchange that took its answer.
        m_manager.m_statusReads = 0;
        EXPECT_EQ(Read(100).outcome, CEtherCatSdoExchange::EOutcome::Matched);
        EXPECT_EQ(m_manager.m_statusReads, item.statusReads);
    }
}
