#include "device_gateways/ethercat/EtherCatSdoExchange.h"

#include "core/error/ErrorCodes.h"
#include "core/log/Log.h"
#include "core/platform/DvxClock.h"
#include "protocol/ProtocolStackManager.h"

#include <algorithm>
#include <atomic>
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
constexpr uint8_t kToggle = 0x10;
constexpr uint8_t kLastSegment = 0x01;
constexpr uint32_t kToggleNotAlternated = 0x05030000;
constexpr uint32_t kLengthMismatch = 0x06070010;
// SyncManager 1's status byte; bit 3 says its mailbox is full.
constexpr uint16_t kReadMailboxStatus = 0x080D;
constexpr uint8_t kMailboxFull = 0x08;
// A slave holds one answer in the read mailbox and may have the next one ready behind it; more
// reads than this and the mailbox is stuck.
constexpr int kMaxMailboxReads = 4;
// How long the read mailbox is watched after a time-out, for an answer that comes late.
constexpr uint32_t kEmptyAfterTimeoutMs = 50;
// How long an abort after a time-out may take: it only has to reach a slave that may be gone,
// and the call it ends has spent its time already.
constexpr uint32_t kAbortAfterTimeoutMs = 50;

// The last mailbox counter per gateway class and station address (0 before the first).
std::mutex& CounterLock()
{
    static std::mutex lock;
    return lock;
}

// The entries stay once made, so that a gateway keeps its station's counter at hand and changes it
// without the lock, which guards only the map itself.
std::map<std::pair<EEtherCatGatewayClass, uint16_t>, std::atomic<uint8_t>>& Counters()
{
    static std::map<std::pair<EEtherCatGatewayClass, uint16_t>, std::atomic<uint8_t>> counters;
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

// The mailbox length of that many service bytes: cut to the mailbox behind its header (larger
// than the header), at least the minimum.
uint16_t MailboxLength(uint16_t dataLength, uint16_t minimumLength, uint16_t mailboxSize)
{
    const uint16_t capacity = static_cast<uint16_t>(mailboxSize - kMailboxHeaderSize);
    return dataLength > capacity ? capacity : std::max(dataLength, minimumLength);
}

// The requests that open an exchange; before them the read mailbox must be empty.
bool IsOpeningRequest(uint32_t requestId)
{
    using EtherCat = CCommand_PS_EtherCAT;
    return requestId == EtherCat::kSdoDownloadExpeditedRequest || requestId == EtherCat::kSdoUploadExpeditedRequest ||
           requestId == EtherCat::kSdoDownloadNormalRequest || requestId == EtherCat::kSdoUploadNormalRequest ||
           requestId == EtherCat::kAbortSdoTransferRequest;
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
    header.length = MailboxLength(dataLength, minimumLength, mailboxSize);
    header.address = 0;
    header.priority = 0;
    if (m_counter == nullptr || m_counterStation != station)
    {
        const std::lock_guard<std::mutex> guard(CounterLock());
        m_counter = &Counters().try_emplace({m_traits.gatewayClass, station}).first->second;
        m_counterStation = station;
    }
    uint8_t last = m_counter->load(std::memory_order_relaxed);
    uint8_t counter = 1;
    do
    {
        counter = last == 0 || last >= kCounterMax ? 1 : static_cast<uint8_t>(last + 1);
    } while (!m_counter->compare_exchange_weak(last, counter, std::memory_order_relaxed));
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

void CEtherCatSdoExchange::Exchange(const SEtherCatTarget& target, const SEtherCatMailboxConfiguration& mailboxes,
                                    uint16_t station, uint32_t timeoutMs, const SRequest& request,
                                    const CErrorProducer* producer, SResult& result)
{
    result.outcome = EOutcome::Failed;
    result.abortCode = 0;
    result.mailbox = SEtherCatMailboxHeader();
    result.errorInfo = CErrorInfo();
    // An abort that ends a transfer whose exchange ran out of time is bounded short; the read
    // mailbox was emptied after that time-out, or could not be.
    const bool abortAfterTimeout =
        request.requestId == CCommand_PS_EtherCAT::kAbortSdoTransferRequest && TimedOutLast(station);
    m_timedOutStation.reset();
    const bool knownEmpty = m_emptyMailbox == std::make_pair(station, mailboxes.readStart);
    m_emptyMailbox.reset();
    const uint64_t start = CDvxClock::NowMicroseconds();
    const uint64_t limit =
        static_cast<uint64_t>(abortAfterTimeout ? std::min(timeoutMs, kAbortAfterTimeoutMs) : timeoutMs) * 1000;
    if (IsOpeningRequest(request.requestId) && !abortAfterTimeout && !knownEmpty)
    {
        // An answer left from an earlier request would keep the slave from answering this one.
        EmptyReadMailbox(target, mailboxes, station, MillisecondsLeft(start, limit), nullptr);
    }
    SEtherCatMailboxHeader header;
    FillMailboxHeader(header, kMailboxTypeCoe, request.dataLength, m_traits.minimumMailboxLength, mailboxes.writeSize,
                      station);
    uint16_t coeHeader = 0;
    uint16_t workingCounter = 0;
    SEtherCatSdoRecord& echo = m_echo;
    SEtherCatMailboxHeader echoHeader;
    const bool sent = m_commands.ProcessSdoCommand(
        request.requestId, target.manager, target.handle, target.transactionHandle,
        Pdu(kFpwr, m_traits.gatewayClass, station, mailboxes.writeStart, mailboxes.writeSize), header, &echoHeader,
        CEtherCatMailboxCommands::kCoeSdoRequest, &coeHeader, request.record, &echo, &workingCounter,
        &result.errorInfo, MillisecondsLeft(start, limit));
    if (!sent || !CEtherCatMailboxCommands::IsAnsweredMailbox(header, echoHeader, coeHeader, kRequestService) ||
        !EchoMatches(request.echo, request.record, echo))
    {
        if (MillisecondsLeft(start, limit) == 0)
        {
            m_timedOutStation = station;
        }
        result.answer = SEtherCatSdoRecord();
        return;
    }
    if (request.responseId == 0)
    {
        result.outcome = EOutcome::Matched;
        result.answer = echo;
        return;
    }
    // The polls carry the request's mailbox counter; only a request takes a new one.
    SEtherCatMailboxHeader expectedHeader = header;
    expectedHeader.length = MailboxLength(request.expectedLength, m_traits.minimumMailboxLength, mailboxes.readSize);
    const uint16_t readCapacity = static_cast<uint16_t>(mailboxes.readSize - kMailboxHeaderSize);
    // A segment's answer holds at least its command byte, any other the 8-byte SDO part.
    const uint16_t shortest = request.responseId == CCommand_PS_EtherCAT::kSdoUploadSegmentResponse ? 3 : 10;
    bool answered = false;
    // The polls read into the result, whose data buffer the caller may keep from one exchange to
    // the next; it holds an answer only once one matched.
    SEtherCatSdoRecord& answer = result.answer;
    do
    {
        const uint32_t left = MillisecondsLeft(start, limit);
        SEtherCatMailboxHeader answerHeader;
        workingCounter = 0;
        result.errorInfo = CErrorInfo();
        const bool read = m_commands.ProcessSdoCommand(
            request.responseId, target.manager, target.handle, target.transactionHandle,
            Pdu(kFprd, m_traits.gatewayClass, station, mailboxes.readStart, mailboxes.readSize), expectedHeader,
            &answerHeader, CEtherCatMailboxCommands::kCoeSdoResponse, &coeHeader, request.expected, &answer,
            &workingCounter, &result.errorInfo, left);
        // Only a mailbox within the read mailbox is the slave's; what lies behind it is not.
        const bool mailbox = read && answerHeader.length <= readCapacity;
        answered = answered || mailbox;
        if (mailbox && answerHeader.length >= 10 && IsAbort(answerHeader, coeHeader, answer, request))
        {
            result.outcome = EOutcome::Aborted;
            result.abortCode = answer.value;
            // An abort is a failure whatever its code: one without a code gets the library's own.
            result.errorInfo.SetErrorWithProducer(answer.value != 0 ? answer.value : ErrorCode::kSdoAbortWithoutCode,
                                                  nullptr);
            answer = SEtherCatSdoRecord();
            return;
        }
        const bool headers = mailbox && answerHeader.length >= shortest &&
                             CEtherCatMailboxCommands::IsAnsweredMailbox(expectedHeader, answerHeader, coeHeader,
                                                                         kResponseService);
        if (mailbox && !headers && request.logChecks)
        {
            const bool mailboxPassed = CEtherCatMailboxCommands::IsAnsweredMailbox(
                expectedHeader, answerHeader, CEtherCatMailboxCommands::kCoeSdoResponse, kResponseService);
            Log(LogTypeError, CUserDefinedMessageLevel{CStdStr(m_traits.checkLevelName)},
                mailboxPassed ? "CheckCoeHeader failed!" : "CheckMailboxHeader failed!");
        }
        const uint32_t refusal = headers && request.refuses ? request.refuses(request.expected, answer) : 0;
        if (refusal != 0)
        {
            // The slave answered this request, but not by the rules: the transfer ends with
            // that code, on both sides.
            AbortTransfer(target, mailboxes, station, request.index, request.subIndex, refusal,
                          MillisecondsLeft(start, limit));
            result.outcome = EOutcome::Aborted;
            result.abortCode = refusal;
            result.errorInfo = CErrorInfo();
            result.errorInfo.SetErrorWithProducer(refusal, nullptr);
            answer = SEtherCatSdoRecord();
            return;
        }
        if (headers && request.matches(request.expected, answer))
        {
            result.outcome = EOutcome::Matched;
            result.mailbox = answerHeader;
            // The read that brought the answer emptied the read mailbox.
            m_emptyMailbox = std::make_pair(station, mailboxes.readStart);
            return;
        }
    } while (MillisecondsLeft(start, limit) > 0);
    answer = SEtherCatSdoRecord();
    m_timedOutStation = station;
    // The answer may still come: it must not be left in the read mailbox for the next request.
    EmptyReadMailbox(target, mailboxes, station, std::min(timeoutMs, kEmptyAfterTimeoutMs), nullptr);
    // The slave answered, but never as asked: the time-out is this exchange's own failure.
    if (answered || result.errorInfo.GetErrorCode() == 0)
    {
        result.errorInfo = CErrorInfo();
        result.errorInfo.SetErrorWithProducer(ErrorCode::kTimeout, producer);
    }
}

void CEtherCatSdoExchange::ExpectUploadSegment(SRequest& request, uint32_t remaining)
{
    request.matches = [](const SEtherCatSdoRecord& expected, const SEtherCatSdoRecord& answer) {
        return ((expected.command ^ answer.command) & (kSpecifierMask | kToggle)) == 0;
    };
    request.refuses = [remaining](const SEtherCatSdoRecord& expected, const SEtherCatSdoRecord& answer) {
        if ((answer.command & kSpecifierMask) != (expected.command & kSpecifierMask))
        {
            return 0u;
        }
        if (((expected.command ^ answer.command) & kToggle) != 0)
        {
            return kToggleNotAlternated;
        }
        // The answer's data are sized by its mailbox length behind the command byte.
        const uint32_t count = SegmentCount(static_cast<uint16_t>(answer.data.size() + 3), answer.command);
        const bool last = (answer.command & kLastSegment) != 0;
        const bool contradicts = remaining != kUnknownSize && (count > remaining || (last && count < remaining));
        return contradicts ? kLengthMismatch : 0u;
    };
}

uint32_t CEtherCatSdoExchange::RemainingAfterInitiate(const SEtherCatSdoRecord& answer, uint32_t dataRead)
{
    constexpr uint8_t kSizeIndicated = 0x01;
    if ((answer.command & kSizeIndicated) == 0)
    {
        return kUnknownSize;
    }
    return answer.value > dataRead ? answer.value - dataRead : 0;
}

uint32_t CEtherCatSdoExchange::TakeSegment(const SResult& result, uint32_t& remaining)
{
    const uint32_t count = std::min({SegmentCount(result.mailbox.length, result.answer.command),
                                     static_cast<uint32_t>(result.answer.data.size()), kSegmentDataSize});
    if (remaining != kUnknownSize)
    {
        remaining -= std::min(remaining, count);
    }
    return count;
}

uint32_t CEtherCatSdoExchange::SegmentCount(uint16_t mailboxLength, uint8_t command)
{
    constexpr uint16_t kShortSegment = 10;
    return mailboxLength == kShortSegment ? 7 - ((command >> 1) & 7u) : mailboxLength > 3 ? mailboxLength - 3u : 0u;
}

uint32_t CEtherCatSdoExchange::ExpeditedCount(uint8_t command)
{
    constexpr uint8_t kSizeIndicated = 0x01;
    return (command & kSizeIndicated) != 0 ? 4 - ((command >> 2) & 3u) : 4;
}

void CEtherCatSdoExchange::AbortTransfer(const SEtherCatTarget& target, const SEtherCatMailboxConfiguration& mailboxes,
                                         uint16_t station, uint16_t index, uint8_t subIndex, uint32_t abortCode,
                                         uint32_t timeoutMs)
{
    SEtherCatMailboxHeader header;
    if (!FillMailboxHeader(header, kMailboxTypeCoe, 10, m_traits.minimumMailboxLength, mailboxes.writeSize, station))
    {
        return;
    }
    m_commands.AbortSdoTransfer(target.manager, target.handle, target.transactionHandle, m_traits.gatewayClass,
                                station, mailboxes.writeStart, mailboxes.writeSize,
                                static_cast<uint8_t>(header.typeCount >> 4), index, subIndex, abortCode, nullptr,
                                TimedOutLast(station) ? std::min(timeoutMs, kAbortAfterTimeoutMs) : timeoutMs);
}

bool CEtherCatSdoExchange::TimedOutLast(uint16_t station) const
{
    return m_timedOutStation == station;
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
