/*
 * Handles the object dictionary, register and state machine commands of an EtherCAT family whose
 * gateway starts with preset mailboxes. RunCommand finds the handler by the command's offset from
 * the family's base; a handler reads its inputs and passes the exchange and its closing step to
 * the base class's frame. A segmented transfer holds its locks from the initiating command through
 * the segments, and the handler that sees the last part or a failure releases them. InitEsm must
 * have succeeded in creating the state machine before ChangeEsmState can run, and ChangeEsmState
 * then replaces the mailboxes that size every later transfer.
 */
#include "device_gateways/ethercat/GatewayEtherCatFixedMailbox.h"

#include "core/error/ErrorCodes.h"
#include "device_gateways/ethercat/EtherCatCommandFields.h"
#include "device_gateways/ethercat/EtherCatSdoRequests.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
using EtherCatCommandFields::Input;
using EtherCatCommandFields::InputBytes;
using EtherCatCommandFields::Return;
using EtherCatSdoRequests::ExpectDownloadResponse;
using EtherCatSdoRequests::ObjectRequest;
using EtherCat = CCommand_PS_EtherCAT;

// Counted into dataLength ahead of the object's bytes: an initiate that carries 20 bytes has a
// dataLength of 30.
constexpr uint16_t kFixedLength = 10;
// The mailbox header and the 10 bytes of an SDO initiate.
constexpr uint16_t kInitiateOverhead = 16;
// Callers may pass a running segment number as the toggle, since only bit 0 is kept: 2 gives 0 and
// 3 gives 1.
constexpr uint8_t kToggleBit = 0x01;
}

// Offsets are relative to the family's commandBase, so families with different id ranges share
// this one table. The first entry that matches wins, so an offset must not appear twice.
const CGatewayEtherCatFixedMailbox::SHandler CGatewayEtherCatFixedMailbox::kHandlers[] = {
    {kReadObject, &CGatewayEtherCatFixedMailbox::ReadObject},
    {kWriteObject, &CGatewayEtherCatFixedMailbox::WriteObject},
    {kInitiateSegmentedRead, &CGatewayEtherCatFixedMailbox::InitiateSegmentedRead},
    {kInitiateSegmentedWrite, &CGatewayEtherCatFixedMailbox::InitiateSegmentedWrite},
    {kSegmentRead, &CGatewayEtherCatFixedMailbox::SegmentRead},
    {kSegmentWrite, &CGatewayEtherCatFixedMailbox::SegmentWrite},
    {kAbortTransfer, &CGatewayEtherCatFixedMailbox::AbortTransfer},
    {kReadRegister, &CGatewayEtherCatFixedMailbox::ReadEscRegister},
    {kWriteRegister, &CGatewayEtherCatFixedMailbox::WriteEscRegister},
    {kInitEsm, &CGatewayEtherCatFixedMailbox::InitEsm},
    {kChangeEsmState, &CGatewayEtherCatFixedMailbox::ChangeEsmState},
};

// These mailboxes apply until ChangeEsmState takes over those of the state machine.
CGatewayEtherCatFixedMailbox::CGatewayEtherCatFixedMailbox(const SEtherCatFixedMailboxFamily& family)
    : CGatewayEtherCatDevice(family.device, {0x1000, 0x400, 0x1400, 0x400}), m_family(family)
{
}

CGatewayEtherCatFixedMailbox::~CGatewayEtherCatFixedMailbox() = default;

bool CGatewayEtherCatFixedMailbox::RunCommand(CCommandRoot& command, const SEtherCatTarget& target)
{
    // The subtraction is unsigned: an id below the base wraps to a huge offset, matches no entry
    // and ends as false.
    const uint32_t offset = command.GetCommandId() - m_family.commandBase;
    for (const SHandler& entry : kHandlers)
    {
        if (entry.offset == offset)
        {
            return (this->*entry.handler)(command, target);
        }
    }
    return false;
}

bool CGatewayEtherCatFixedMailbox::CompleteAccess(const CCommandRoot& command) const
{
    // The caller's wish counts only for a family that supports complete access; for others
    // parameter 3 is ignored.
    return m_family.device.traits.completeAccess && Input<uint32_t>(command, 3) != 0;
}

void CGatewayEtherCatFixedMailbox::EscRegisterLogWords(bool write, bool byStation, std::string& begin,
                                                       std::string& end) const
{
    // Access by position has the same words at both ends. By station, a write's begin line alone
    // gets a suffix, so its two lines differ.
    const std::string word = write ? "WriteEscRegister" : "ReadEscRegister";
    begin = !byStation ? word + " - Position Addr" : write ? word + "- Station Id" : word;
    end = !byStation ? word + " - Position Addr" : word;
}

bool CGatewayEtherCatFixedMailbox::WriteObject(CCommandRoot& command, const SEtherCatTarget& target)
{
    const std::vector<uint8_t> given = InputBytes(command, 2);
    // An expedited download holds at most 4 bytes, so a larger announced length is cut to 4 rather
    // than refused.
    const uint32_t length = std::min<uint32_t>(Input<uint32_t>(command, 3), 4);
    // Nothing to write, or fewer bytes than announced: the download would write filler.
    const bool valid = length != 0 && given.size() >= length;
    // Starts at zero so that bytes beyond length stay zero: the two bytes 34 12 become 0x1234 on a
    // little-endian host.
    uint32_t value = 0;
    if (valid)
    {
        std::memcpy(&value, given.data(), length);
    }
    return WriteExpedited(command, target, valid, value, length);
}

bool CGatewayEtherCatFixedMailbox::InitiateSegmentedWrite(CCommandRoot& command, const SEtherCatTarget& target)
{
    const auto index = Input<uint16_t>(command, 0);
    const auto subIndex = Input<uint8_t>(command, 1);
    const auto completeSize = Input<uint32_t>(command, 2);
    const std::vector<uint8_t> given = InputBytes(command, 4);
    // Needs a write mailbox of at least 16 bytes, the lower bound InitEsm checks, or the
    // subtraction would wrap. A mailbox of 1024 bytes leaves 1008 for data.
    const uint32_t sizeMax = m_mailboxes.writeSize - kInitiateOverhead;
    // The first part of the object, no more than "data" holds.
    const auto count = static_cast<uint32_t>(std::min<size_t>(
        {completeSize, CEtherCatSdoExchange::kNormalDataSize, sizeMax, given.size()}));
    // Captures the locals by reference, which is sound because RunObjectCommand calls it in place
    // before this method returns.
    const auto exchange = [&](uint16_t station, uint32_t& code, CErrorInfo& errorInfo) {
        SRequest request = ObjectRequest(EtherCat::kSdoDownloadNormalRequest, 0x21, index, subIndex, completeSize);
        request.record.data.assign(given.begin(), given.begin() + count);
        request.dataLength = static_cast<uint16_t>(kFixedLength + count);
        request.echo = {0xFF, true, true};
        ExpectDownloadResponse(request, EtherCat::kSdoDownloadNormalResponse);
        SResult result;
        return Exchange(target, command, station, request, result, code, errorInfo);
    };
    return RunObjectCommand(command, "InitiateSegmentedWrite", false, exchange, [&](bool ok) {
        Return<uint32_t>(command, 1, sizeMax);
        Return<uint32_t>(command, 2, ok ? count : 0);
        // The transfer is over when it failed or the initiate carried the whole object, a size of
        // 0 included. With 2000 bytes announced and 1008 sent, the locks stay for the SegmentWrite
        // commands that follow.
        if (!ok || completeSize <= count)
        {
            ReleaseLocks(command, target);
            return;
        }
        m_transferIndex = index;
        m_transferSubIndex = subIndex;
    });
}

bool CGatewayEtherCatFixedMailbox::SegmentRead(CCommandRoot& command, const SEtherCatTarget& target)
{
    const auto toggle = static_cast<uint8_t>(Input<uint32_t>(command, 0) & kToggleBit);
    const auto expectedBytes = Input<uint32_t>(command, 1);
    bool more = false;
    uint32_t count = 0;
    // The buffers outlive this command and may hold an earlier segment. When the exchange fails,
    // count is still 0, so none of those old bytes are handed back.
    SResult& result = m_segmentResult;
    const auto exchange = [&](uint16_t station, uint32_t& code, CErrorInfo& errorInfo) {
        SRequest& request = UploadSegmentRequest(toggle);
        // Widened to 64 bits so that a huge expectedBytes cannot wrap and seem to fit. With a read
        // mailbox of 1024 bytes, 1015 fit and 1016 do not.
        const bool fits = static_cast<uint64_t>(m_mailboxes.readSize) >= static_cast<uint64_t>(expectedBytes) + 9;
        const uint32_t unused = expectedBytes < 7 ? 7 - expectedBytes : 0;
        // Toggle in bit 4, unused bytes of the 7-byte minimum from bit 1, last-segment flag in bit
        // 0. Toggle 1 with 5 expected bytes that fit gives 0x10 + 0x04 + 0x01 = 0x15.
        request.expected.command = static_cast<uint8_t>(toggle << 4 | unused << 1 | (fits ? 1 : 0));
        // The segment must be the one expected whole: its size and whether it is the last.
        request.matches = [](const SEtherCatSdoRecord& expected, const SEtherCatSdoRecord& answer) {
            return answer.command == expected.command;
        };
        if (!Exchange(target, command, station, request, result, code, errorInfo) ||
            !TakeUploadSegment(result, count, errorInfo))
        {
            return false;
        }
        // Since the answer had to equal the expected command byte, this is the opposite of fits:
        // the caller's expectedBytes decides whether the transfer goes on.
        more = (result.answer.command & 1) == 0;
        return true;
    };
    return RunObjectCommand(command, "SegmentRead", true, exchange, [&](bool ok) {
        Return<uint32_t>(command, 1, ok && more ? 1 : 0);
        Return<uint32_t>(command, 2, count);
        command.SetReturnParameterData(3, result.answer.data.data(), count);
        if (!ok || !more)
        {
            ReleaseLocks(command, target);
        }
    });
}

bool CGatewayEtherCatFixedMailbox::SegmentWrite(CCommandRoot& command, const SEtherCatTarget& target)
{
    const auto toggle = static_cast<uint8_t>(Input<uint32_t>(command, 0) & kToggleBit);
    const bool moreSegments = Input<uint32_t>(command, 1) != 0;
    const auto dataSize = Input<uint32_t>(command, 2);
    const std::vector<uint8_t> given = InputBytes(command, 3);
    const uint32_t capacity = SegmentCapacity();
    // Bytes beyond the capacity are not sent; the count returned tells the caller where the next
    // segment has to start.
    const uint32_t count = std::min(dataSize, capacity);
    // The segment ends the download only when it carries all the bytes announced.
    const bool last = !moreSegments && count == dataSize;
    const auto exchange = [&](uint16_t station, uint32_t& code, CErrorInfo& errorInfo) {
        // Checked inside the exchange so that a refusal still sets the result and releases the
        // transfer's locks through the closing step.
        if (given.size() < count)
        {
            SetGatewayFailure(ErrorCode::kBadParameter, errorInfo);
            return false;
        }
        SResult result;
        return Exchange(target, command, station, DownloadSegmentRequest(toggle, given, count, last), result, code,
                        errorInfo);
    };
    return RunObjectCommand(command, "SegmentWrite", true, exchange, [&](bool ok) {
        Return<uint32_t>(command, 1, ok ? count : 0);
        Return<uint32_t>(command, 2, capacity);
        if (!ok || last)
        {
            ReleaseLocks(command, target);
        }
    });
}

bool CGatewayEtherCatFixedMailbox::InitEsm(CCommandRoot& command, const SEtherCatTarget&)
{
    if (!Lock(&command))
    {
        return false;
    }
    const SEtherCatEsmInputs inputs = EsmInputs(command);
    // Mailboxes that cannot carry an SDO initiate, or that no datagram can carry, are refused
    // before "Change ESM State" could adopt them.
    const auto usable = [](uint64_t image) {
        return MailboxLength(image) >= kInitiateOverhead && MailboxLength(image) <= CEtherCatSdoExchange::kLargestMailbox;
    };
    const bool ok = usable(inputs.smMBoxOut) && usable(inputs.smMBoxIn);
    // Created once, by the first accepted inputs, and reused by later ones. Refused inputs leave
    // an existing state machine in place, and BuildEsm gets none.
    if (ok && !m_stateMachine)
    {
        m_stateMachine = m_family.makeStateMachine();
    }
    return BuildEsm(command, ok ? m_stateMachine.get() : nullptr, inputs);
}

bool CGatewayEtherCatFixedMailbox::ChangeEsmState(CCommandRoot& command, const SEtherCatTarget& target)
{
    // The state machine is tested first, so that a command sent before a successful InitEsm
    // returns without taking the lock.
    if (!m_stateMachine || !Lock(&command))
    {
        return false;
    }
    LogBegin("ChangeEsmState");
    uint16_t position = 0;
    CEtherCatEscRegisterRequests::GetPositionAddr(*this, &command, &position);
    const auto requested = Input<uint16_t>(command, 0);
    CErrorInfo errorInfo;
    bool ok = false;
    uint16_t status = 0;
    if (!IsEsmState(requested))
    {
        SetGatewayFailure(ErrorCode::kBadParameter, errorInfo);
    }
    else
    {
        // Adopted before the slave is asked for anything, and kept even if the state change then
        // fails.
        m_mailboxes =
            MailboxesOf(m_stateMachine->GetStandardWriteMailbox(), m_stateMachine->GetStandardReadMailbox());
        ok = m_executor.ReadAlStatus(target, position, status, errorInfo);
    }
    // A slave already in the requested state succeeds without any transition. The whole status is
    // compared here, so 0x12 for a requested 0x02 still goes through a path, while the check
    // afterwards masks with 0x1F.
    if (ok && status != requested)
    {
        std::vector<uint16_t> path;
        m_stateMachine->BuildTransitionPath(status, requested, path);
        // Without a path, or when the slave does not show the state afterwards (without its
        // error indication), the change failed.
        ok = !path.empty() && m_executor.RunPath(*m_stateMachine, path, target, GetProducer(), errorInfo) &&
             m_executor.ReadAlStatus(target, position, status, errorInfo) && (status & 0x1F) == requested;
        // An empty path or a wrong final state brings no error code of its own; without this one
        // the command would fail with code 0.
        if (!ok && errorInfo.GetErrorCode() == 0)
        {
            SetGatewayFailure(ErrorCode::kBadDeviceState, errorInfo);
        }
    }
    LogEnd("ChangeEsmState");
    command.SetResult(ok ? 1 : 0, &errorInfo);
    Return<uint32_t>(command, 0, ok ? 0 : errorInfo.GetErrorCode());
    // Every route after the lock ends here, refused states included, so the lock never outlasts
    // the command.
    Unlock(&command);
    return ok;
}
