#include "device_gateways/ethercat/EtherCatSdoExchange.h"

#include "core/error/ErrorCodes.h"
#include "core/log/Log.h"
#include "core/platform/DvxClock.h"
#include "protocol/ProtocolStackManager.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace
{
constexpr uint8_t kFprd = 4;
constexpr uint8_t kFpwr = 5;
constexpr uint16_t kLengthMask = 0x07FF;
constexpr uint8_t kMailboxHeaderSize = 6;
constexpr uint8_t kCounterMax = 7;
constexpr uint8_t kRequestService = 2;
constexpr uint8_t kResponseService = 3;
constexpr uint8_t kSpecifierMask = 0xE0;
// SyncManager 1's status byte; bit 3 says its mailbox is full.
constexpr uint16_t kReadMailboxStatus = 0x080D;
constexpr uint8_t kMailboxFull = 0x08;
// A slave holds one answer in the read mailbox and may have the next one ready behind it; more
// reads than this and the mailbox is stuck.
constexpr int kMaxMailboxReads = 4;

// The last mailbox counter per gateway class and station address.
std::mutex& CounterLock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::pair<EEtherCatGatewayClass, uint16_t>, uint8_t>& Counters()
{
    static std::map<std::pair<EEtherCatGatewayClass, uint16_t>, uint8_t> counters;
    return counters;
}

SEtherCatPduHeader Pdu(uint8_t command, EEtherCatGatewayClass gatewayClass, uint16_t station, uint16_t start,
                       uint16_t size)
{
    SEtherCatPduHeader pdu;
    pdu.cmd = command;
    pdu.idx = CEtherCatEscRegisterRequests::NextDatagramIndex(gatewayClass);
    pdu.adp = station;
    pdu.ado = start;
    pdu.len = static_cast<uint16_t>(size & kLengthMask);
    return pdu;
}

bool EchoMatches(const SEtherCatEchoCheck& check, const SEtherCatSdoRecord& sent, const SEtherCatSdoRecord& echo)
{
    return ((sent.command ^ echo.command) & check.commandMask) == 0 &&
           (!check.object || (sent.index == echo.index && sent.subIndex == echo.subIndex)) &&
           (!check.value || sent.value == echo.value);
}

// The milliseconds left of a time-out that started at start (microseconds), rounded up.
uint32_t MillisecondsLeft(uint64_t start, uint64_t limitMicroseconds)
{
    const uint64_t elapsed = CDvxClock::NowMicroseconds() - start;
    if (elapsed >= limitMicroseconds)
    {
        return 0;
    }
    return static_cast<uint32_t>(std::min<uint64_t>((limitMicroseconds - elapsed + 999) / 1000, UINT32_MAX - 1));
}
}

CEtherCatSdoExchange::CEtherCatSdoExchange(const SEtherCatSdoTraits& traits)
    : m_traits(traits), m_registers(traits.gatewayClass)
{
}

void CEtherCatSdoExchange::SetLayerParameterStack(const CLayerParameterStack& stack)
{
    m_commands.SetLayerParameterStack(stack);
    m_registers.SetLayerParameterStack(stack);
}

bool CEtherCatSdoExchange::EmptyReadMailbox(const SEtherCatTarget& target,
                                            const SEtherCatMailboxConfiguration& mailboxes, uint16_t station,
                                            uint32_t timeoutMs, CErrorInfo* errorInfo)
{
    const uint64_t start = CDvxClock::NowMicroseconds();
    const uint64_t limit = static_cast<uint64_t>(timeoutMs) * 1000;
    for (int reads = 0;; ++reads)
    {
        uint8_t status = 0;
        uint16_t answered = 0;
        m_registers.SetTimeout(MillisecondsLeft(start, limit));
        if (!m_registers.ProcessFprd(target.manager, target.handle, target.transactionHandle, station,
                                     kReadMailboxStatus, sizeof(status), &status, &answered, errorInfo))
        {
            return false;
        }
        if ((status & kMailboxFull) == 0)
        {
            return true;
        }
        if (reads == kMaxMailboxReads || MillisecondsLeft(start, limit) == 0)
        {
            return false;
        }
        // What the mailbox held is thrown away; the status read that follows says whether it went.
        std::vector<uint8_t> mailbox(mailboxes.readSize, 0);
        m_registers.SetTimeout(MillisecondsLeft(start, limit));
        m_registers.ProcessFprd(target.manager, target.handle, target.transactionHandle, station, mailboxes.readStart,
                                mailboxes.readSize, mailbox.data(), &answered, nullptr);
    }
}

bool CEtherCatSdoExchange::FillMailboxHeader(SEtherCatMailboxHeader& header, uint8_t type, uint16_t dataLength,
                                             uint16_t minimumLength, uint16_t mailboxSize, uint16_t station) const
{
    if (mailboxSize <= kMailboxHeaderSize)
    {
        return false;
    }
    const uint16_t capacity = static_cast<uint16_t>(mailboxSize - kMailboxHeaderSize);
    header.length = dataLength > capacity ? capacity : std::max(dataLength, minimumLength);
    header.address = 0;
    header.priority = 0;
    uint8_t counter = 1;
    {
        const std::lock_guard<std::mutex> guard(CounterLock());
        auto& counters = Counters();
        const auto found = counters.find({m_traits.gatewayClass, station});
        if (found != counters.end() && found->second < kCounterMax)
        {
            counter = static_cast<uint8_t>(found->second + 1);
        }
        counters[{m_traits.gatewayClass, station}] = counter;
    }
    header.typeCount = static_cast<uint8_t>((type & 0x0F) | counter << 4);
    return true;
}

bool CEtherCatSdoExchange::IsAbort(const SEtherCatMailboxHeader& mailbox, uint16_t coeHeader,
                                   const SEtherCatSdoRecord& answer, const SRequest& request)
{
    const uint8_t service = static_cast<uint8_t>(coeHeader >> 12);
    return (mailbox.typeCount & 0x0F) == kMailboxTypeCoe && (coeHeader & 0x01FF) == 0 &&
           (service == kRequestService || service == kResponseService) &&
           (answer.command & kSpecifierMask) == CEtherCatMailboxCommands::kSdoAbort && answer.index == request.index &&
           answer.subIndex == request.subIndex;
}

CEtherCatSdoExchange::SResult CEtherCatSdoExchange::Exchange(const SEtherCatTarget& target,
                                                             const SEtherCatMailboxConfiguration& mailboxes,
                                                             uint16_t station, uint32_t timeoutMs,
                                                             const SRequest& request, const CErrorProducer* producer)
{
    SResult result;
    SEtherCatMailboxHeader header;
    FillMailboxHeader(header, kMailboxTypeCoe, request.dataLength, m_traits.minimumMailboxLength, mailboxes.writeSize,
                      station);
    uint16_t coeHeader = 0;
    uint16_t workingCounter = 0;
    SEtherCatSdoRecord echo;
    SEtherCatMailboxHeader echoHeader;
    const bool sent = m_commands.ProcessSdoCommand(
        request.requestId, target.manager, target.handle, target.transactionHandle,
        Pdu(kFpwr, m_traits.gatewayClass, station, mailboxes.writeStart, mailboxes.writeSize), header, &echoHeader,
        CEtherCatMailboxCommands::kCoeSdoRequest, &coeHeader, request.record, &echo, &workingCounter,
        &result.errorInfo);
    if (!sent || !CEtherCatMailboxCommands::IsAnsweredMailbox(header, echoHeader, coeHeader, kRequestService) ||
        !EchoMatches(request.echo, request.record, echo))
    {
        return result;
    }
    if (request.responseId == 0)
    {
        result.outcome = EOutcome::Matched;
        result.answer = echo;
        return result;
    }
    const uint64_t start = CDvxClock::NowMicroseconds();
    const uint64_t limit = static_cast<uint64_t>(timeoutMs) * 1000;
    const CUserDefinedMessageLevel checkLevel{CStdStr(m_traits.checkLevelName)};
    bool answered = false;
    do
    {
        SEtherCatMailboxHeader expectedHeader;
        FillMailboxHeader(expectedHeader, kMailboxTypeCoe, request.expectedLength, m_traits.minimumMailboxLength,
                          mailboxes.readSize, station);
        SEtherCatMailboxHeader answerHeader;
        SEtherCatSdoRecord answer;
        workingCounter = 0;
        result.errorInfo = CErrorInfo();
        const bool read = m_commands.ProcessSdoCommand(
            request.responseId, target.manager, target.handle, target.transactionHandle,
            Pdu(kFprd, m_traits.gatewayClass, station, mailboxes.readStart, mailboxes.readSize), expectedHeader,
            &answerHeader, CEtherCatMailboxCommands::kCoeSdoResponse, &coeHeader, request.expected, &answer,
            &workingCounter, &result.errorInfo);
        answered = answered || read;
        if (read && IsAbort(answerHeader, coeHeader, answer, request))
        {
            result.outcome = EOutcome::Aborted;
            result.abortCode = answer.value;
            result.errorInfo.SetErrorWithProducer(answer.value, nullptr);
            return result;
        }
        const bool headers = CEtherCatMailboxCommands::IsAnsweredMailbox(expectedHeader, answerHeader, coeHeader,
                                                                          kResponseService);
        if (read && !headers && request.logChecks)
        {
            const bool mailboxPassed = CEtherCatMailboxCommands::IsAnsweredMailbox(
                expectedHeader, answerHeader, CEtherCatMailboxCommands::kCoeSdoResponse, kResponseService);
            Log(LogTypeError, checkLevel, mailboxPassed ? "CheckCoeHeader failed!" : "CheckMailboxHeader failed!");
        }
        if (read && headers && request.matches(request.expected, answer))
        {
            result.outcome = EOutcome::Matched;
            result.mailbox = answerHeader;
            result.answer = std::move(answer);
            return result;
        }
    } while (CDvxClock::NowMicroseconds() - start < limit);
    // The slave answered, but never as asked: the time-out is this exchange's own failure.
    if (answered || result.errorInfo.GetErrorCode() == 0)
    {
        result.errorInfo.SetErrorWithProducer(ErrorCode::kTimeout, producer);
    }
    return result;
}

bool CEtherCatSdoExchange::UnlockMailbox(const SEtherCatTarget& target, CCommandRoot& unlockCommand)
{
    if (target.manager == nullptr)
    {
        return false;
    }
    unlockCommand.ResetStatus();
    return target.manager->ExecuteCommand(&unlockCommand, target.handle, target.transactionHandle) != 0;
}
