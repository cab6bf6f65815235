// CEtherCatSdoExchange: the CoE SDO exchange of the EtherCAT device gateways, one engine for every
// gateway class, told apart by a traits record. An exchange empties the read mailbox when it
// opens a transfer, writes one SDO request into the slave's write mailbox (FPWR), checks the echo
// the written datagram brings back, then reads the read mailbox (FPRD) until an answer passes the
// caller's check, the slave aborts, the answer breaks the transfer's rules or the time-out ends;
// every telegram runs with the time left. The mailbox header builder keeps, per gateway class and
// station address, the mailbox counter (1 to 7) under one process-wide lock; only requests take
// one. The SDO telegrams keep the locks below held ("KeepLock"); UnlockMailbox releases them.
#pragma once

#include "core/error/ErrorInfo.h"
#include "protocol/Command_PS_EtherCAT.h"
#include "protocol/EtherCatEscRegisterRequests.h"
#include "protocol/EtherCatMailboxCommands.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class CProtocolStackManager;

// What sets one gateway class's exchanges apart.
struct SEtherCatSdoTraits
{
    EEtherCatGatewayClass gatewayClass;
    // Log level of the failed answer checks.
    const char* checkLevelName;
    // The smallest mailbox length of a request (0: the data length as it is).
    uint16_t minimumMailboxLength;
    // Whether the begin line of a command ends with a line feed.
    bool beginLineFeed = true;
    // Whether object reads offer complete access (all subindices from subindex 0).
    bool completeAccess = false;
};

// Where the write and the read mailbox are and how large they are (header included).
struct SEtherCatMailboxConfiguration
{
    uint16_t writeStart = 0x1000;
    uint16_t writeSize = 16;
    uint16_t readStart = 0x1080;
    uint16_t readSize = 16;
};

// The manager, handle and transaction handle that every telegram of a command runs with.
struct SEtherCatTarget
{
    CProtocolStackManager* manager = nullptr;
    uint32_t handle = 0;
    uintptr_t transactionHandle = 0;
};

// Which parts of a written request's echo must equal the request.
struct SEtherCatEchoCheck
{
    uint8_t commandMask;
    bool object;
    bool value;
};

class CEtherCatSdoExchange
{
public:
    static constexpr uint8_t kMailboxTypeCoe = 3;
    // The data of a normal upload answer or download request, and behind a segment's command byte.
    static constexpr uint32_t kNormalDataSize = 1442;
    static constexpr uint32_t kSegmentDataSize = 1449;
    // The most data one datagram carries, and so the largest mailbox.
    static constexpr uint16_t kLargestMailbox = 1456;
    // The abort code of a transfer that ended because its answer did not come in time.
    static constexpr uint32_t kSdoTimedOut = 0x05040000;

    // One SDO request and what answers it.
    struct SRequest
    {
        uint32_t requestId = 0;
        SEtherCatSdoRecord record;
        // Bytes behind the mailbox header.
        uint16_t dataLength = 10;
        SEtherCatEchoCheck echo{0xFF, true, false};
        // 0: no answer is polled.
        uint32_t responseId = 0;
        SEtherCatSdoRecord expected;
        uint16_t expectedLength = 10;
        // The SDO check of an answer whose headers passed.
        std::function<bool(const SEtherCatSdoRecord& expected, const SEtherCatSdoRecord& answer)> matches;
        // An answer to this request that breaks the transfer's rules (a wrong toggle, a size that
        // contradicts itself): the abort code it ends with, 0 for none. The code goes to the slave
        // in an abort, and to the caller.
        std::function<uint32_t(const SEtherCatSdoRecord& expected, const SEtherCatSdoRecord& answer)> refuses;
        // The object an abort must name.
        uint16_t index = 0;
        uint8_t subIndex = 0;
        // Failed header checks of answers are logged.
        bool logChecks = false;
    };

    enum class EOutcome
    {
        Matched,
        Aborted,
        Failed,
    };

    struct SResult
    {
        EOutcome outcome = EOutcome::Failed;
        uint32_t abortCode = 0;
        SEtherCatMailboxHeader mailbox;
        SEtherCatSdoRecord answer;
        CErrorInfo errorInfo;
    };

    // How many bytes at the front of a matched upload segment answer's data are the segment's (at
    // most one segment buffer), and what remains of the upload after them.
    static uint32_t TakeSegment(const SResult& result, uint32_t& remaining);

    explicit CEtherCatSdoExchange(const SEtherCatSdoTraits& traits);

    // Sends the request and, when it has a response id, polls for the answer, all within
    // timeoutMs: before a request that opens an exchange the read mailbox is emptied (unless this
    // engine's last telegrams were an exchange with the station that took its answer from that
    // read mailbox, which leaves it empty), and each telegram runs with the time left. An answer
    // counts only within the read mailbox, with the request's mailbox type, CoE service and
    // object. A time-out after answers that never matched, or without an error of the transport,
    // fails with 0x1000000B (with the producer given); when no poll got through it keeps the
    // transport's error; after it the read mailbox is emptied again. An abort carries the slave's
    // code, a refused answer its own. An abort request right after an exchange with the station
    // that ran out of time (the slave fell silent, or never answered as asked) goes out within a
    // short bound of its own, without emptying the read mailbox first, so that the failed call
    // ends within about one time-out. The result is written over whole (its answer is empty unless
    // one matched); the answer's data buffer keeps its capacity, so that a caller that keeps the
    // result allocates nothing for the answers of later exchanges.
    void Exchange(const SEtherCatTarget& target, const SEtherCatMailboxConfiguration& mailboxes, uint16_t station,
                  uint32_t timeoutMs, const SRequest& request, const CErrorProducer* producer, SResult& result);
    // The answer checks of an upload segment (the expected command byte set before): one of the
    // request's toggle, whose size and last bit are the slave's, while one of the other toggle is
    // refused with 0x05030000, and one that contradicts the size the initiate announced (more
    // bytes than remain, or the last before all came) with 0x06070010.
    static void ExpectUploadSegment(SRequest& request, uint32_t remaining);
    // The bytes an expedited upload answer carries: 4 less the unused ones it announces.
    static uint32_t ExpeditedCount(uint8_t command);
    // The bytes an upload segment answer carries: in a mailbox of 10 bytes 7 less the unused ones
    // it announces, in a longer one all behind its command byte.
    static uint32_t SegmentCount(uint16_t mailboxLength, uint8_t command);
    // The size of an upload that announced none.
    static constexpr uint32_t kUnknownSize = UINT32_MAX;
    // The bytes of an upload initiate's answer that remain for the segments (kUnknownSize
    // when it announced no size, 0 when it carried more than it announced).
    static uint32_t RemainingAfterInitiate(const SEtherCatSdoRecord& answer, uint32_t dataRead);
    // The abort of the object's transfer with the code, into the write mailbox (no answer); after
    // an exchange with the station that ran out of time, within the same short bound.
    void AbortTransfer(const SEtherCatTarget& target, const SEtherCatMailboxConfiguration& mailboxes, uint16_t station,
                       uint16_t index, uint8_t subIndex, uint32_t abortCode,
                       uint32_t timeoutMs = CCommandRoot::kNoTimeout);
    // Runs the unlock-mailbox command, which releases the locks the telegrams kept.
    bool UnlockMailbox(const SEtherCatTarget& target, CCommandRoot& unlockCommand);
    // Reads the read mailbox (FPRD of all of it) while SyncManager 1's status says it is full, so
    // that an answer left there by a lost or late poll cannot keep the slave from answering the
    // next request; at most timeoutMs in all. True once the status shows the mailbox empty;
    // false when the status cannot be read (the transport's error in the error info) or the
    // mailbox stays full. Its datagrams release the locks below: run it outside a kept exchange.
    bool EmptyReadMailbox(const SEtherCatTarget& target, const SEtherCatMailboxConfiguration& mailboxes,
                          uint16_t station, uint32_t timeoutMs, CErrorInfo* errorInfo);
    // The pre-built telegrams run with this lock owner and these layer parameters.
    void SetLayerParameterStack(const CLayerParameterStack& stack);

    // The 6-byte mailbox header of a mailbox of that size: the length (cut to the mailbox, at
    // least the minimum), address and priority 0, the type and the station's next counter.
    // False for a mailbox of 6 bytes or less (header untouched).
    bool FillMailboxHeader(SEtherCatMailboxHeader& header, uint8_t type, uint16_t dataLength, uint16_t minimumLength,
                           uint16_t mailboxSize, uint16_t station) const;

    // The commands for telegrams of the caller's own; what they leave in the read mailbox is
    // not known, so the next opening request empties it again.
    CEtherCatMailboxCommands& GetCommands()
    {
        m_emptyMailbox.reset();
        return m_commands;
    }
    const SEtherCatSdoTraits& GetTraits() const { return m_traits; }

private:
    // Whether the answer is the slave's abort of this request's object.
    static bool IsAbort(const SEtherCatMailboxHeader& mailbox, uint16_t coeHeader, const SEtherCatSdoRecord& answer,
                        const SRequest& request);

    // Whether the last exchange was with that station and ran out of time.
    bool TimedOutLast(uint16_t station) const;

    SEtherCatSdoTraits m_traits;
    // The station of the last exchange when it ran out of time.
    std::optional<uint16_t> m_timedOutStation;
    // The station and read mailbox start of the last exchange when it took its answer from there.
    std::optional<std::pair<uint16_t, uint16_t>> m_emptyMailbox;
    // The echo of the last request, whose data buffer the next one reuses.
    SEtherCatSdoRecord m_echo;
    CEtherCatMailboxCommands m_commands{true};
    // The mailbox status and the mailbox reads of EmptyReadMailbox.
    CEtherCatEscRegisterRequests m_registers;
    // The process-wide mailbox counter of the station of the last header filled, and that station.
    mutable std::atomic<uint8_t>* m_counter = nullptr;
    mutable uint16_t m_counterStation = 0;
};
