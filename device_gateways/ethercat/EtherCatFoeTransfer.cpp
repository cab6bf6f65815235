/*
 * Moves files to and from an EtherCAT slave as File over EtherCAT (FoE) telegrams in its
 * mailboxes. ProcessFileCommand takes or checks the gateway's lock, empties the read mailbox
 * before a new transfer, runs the step for the command id, and gives mailbox and lock back unless
 * that step leaves a segmented transfer open. Steps are built from sends, which go out once, and
 * receives, which poll the read mailbox until a fitting answer or the time-out. Password and file
 * name of the last read request are kept, so that a busy slave can be asked again, even in a later
 * segment command.
 */
#include "device_gateways/ethercat/EtherCatFoeTransfer.h"

#include "core/error/ErrorCodes.h"
#include "core/gateway/Gateway.h"
#include "core/log/Log.h"
#include "core/platform/DvxClock.h"
#include "device_gateways/ethercat/EtherCatCommandFields.h"

#include <algorithm>
#include <optional>

namespace
{
using EtherCatCommandFields::Input;
using EtherCatCommandFields::InputBytes;
using EtherCatCommandFields::Return;

using EtherCat = CCommand_PS_EtherCAT;

constexpr uint8_t kFprd = 4;
constexpr uint8_t kFpwr = 5;
// The length field of an EtherCAT datagram has eleven bits; the bits above it in the same word are
// flags.
constexpr uint16_t kLengthMask = 0x07FF;
// Two bytes of opcode and reserved byte, then the four-byte field. The mailbox header in front is
// six bytes long as well, and the size checks below use this constant for it too.
constexpr uint16_t kFoeHeaderLength = 6;
constexpr uint8_t kPriorityBits = 0xC0;
constexpr uint8_t kTypeBits = 0x0F;
constexpr uint8_t kKeepLock = 1;
constexpr uint8_t kFiller = 0xBA;
constexpr int kDeviceLogLayerType = 1;
// How long the read mailbox is watched after a time-out, for an answer that comes late.
constexpr uint32_t kEmptyAfterTimeoutMs = 50;

void LogLine(const char* prefix, const char* name, bool lineFeed)
{
    Log(LogTypeInfo, CCommunicationMessageLevel(kDeviceLogLayerType),
        CStdStr(std::string(prefix) + name + (lineFeed ? "\n" : "")));
}

// The file name: the bytes up to the first zero, at most 259 of them.
std::vector<uint8_t> FileName(const CCommandRoot& command)
{
    std::vector<uint8_t> name = InputBytes(command, 1);
    // Cuts at the first zero before limiting the length, so bytes behind a terminator do not reach
    // the slave: 'a' 'b' 0 'c' gives "ab". Without a zero the whole parameter is the name.
    name.erase(std::find(name.begin(), name.end(), uint8_t{0}), name.end());
    name.resize(std::min<size_t>(name.size(), CEtherCatFoeTransfer::kLongestFileName));
    return name;
}

// One FoE telegram as it is sent, and what came back.
struct SPacket
{
    uint32_t commandId = 0;
    const char* name = "";
    // Picks the direction: true reads the slave's read mailbox, false writes its write mailbox.
    // The same stack command serves both, so DATA and ACK telegrams exist in either direction.
    bool fromSlave = false;
    uint8_t opcode = 0;
    // What this holds depends on the opcode: the password of a read or write request, the packet
    // number of DATA and ACK, the error code of an ERROR, and the progress of a BUSY.
    uint32_t field = 0;
    std::vector<uint8_t> bytes;
    uint16_t minimumLength = 0;
    uint8_t keepLock = kKeepLock;
};

struct SReturned
{
    // True when the datagram itself went through. It does not say that the slave agreed: after a
    // send, the other members describe the telegram that was written, and the slave's answer has
    // to be fetched by a receive.
    bool ran = false;
    SEtherCatMailboxHeader mailbox;
    // Address, priority bits and type as sent.
    bool sameHeader = false;
    uint8_t opcode = 0;
    uint32_t field = 0;
    std::vector<uint8_t> bytes;
    CErrorInfo errorInfo;
};

// A request carries the whole file name, or is not sent: a name cut to the mailbox names another
// file.
bool FitsWriteMailbox(const CEtherCatFoeTransfer::SContext& context, const std::vector<uint8_t>& fileName,
                      CErrorInfo& errorInfo)
{
    // Checked against the write mailbox, since requests travel in that direction.
    if (CEtherCatFoeTransfer::kPacketOverhead + fileName.size() <= context.mailboxes.writeSize)
    {
        return true;
    }
    errorInfo.SetErrorWithProducer(ErrorCode::kBadParameter, context.producer);
    return false;
}

// A failure of the slave's ERROR with a code of its own, else the telegram's error, else the code.
void Fail(const SReturned& returned, uint32_t code, const CErrorProducer* producer, CErrorInfo& errorInfo)
{
    // The slave's code is set without a producer, which marks it apart from the gateway's own
    // errors. An ERROR whose field is 0 has no code to pass on and takes the path below.
    if (returned.ran && returned.opcode == CEtherCatFoeTransfer::kError && returned.field != 0)
    {
        errorInfo = CErrorInfo();
        errorInfo.SetError(returned.field);
        return;
    }
    errorInfo.Assign(returned.errorInfo);
    if (errorInfo.GetErrorCode() == 0)
    {
        errorInfo.SetErrorWithProducer(code, producer);
    }
}
}

// The command a file command runs for, and where its requests go.
struct CEtherCatFoeTransfer::SFileCommand
{
    // Lives for one ProcessFileCommand call; the steps read their inputs from the command, leave
    // their error here and tell through keepOpen whether the locks are to stay.
    CCommandRoot& command;
    CGateway& gateway;
    SContext context;
    CErrorInfo errorInfo;
    // Whether the transfer stays open for the next command of the owner.
    bool keepOpen = false;

    const CErrorProducer* Producer() const
    {
        return gateway.GetErrorHandling() != nullptr ? gateway.GetErrorHandling()->GetProducer() : nullptr;
    }
};

namespace
{
// Carries out one telegram: picks mailbox and direction, builds the mailbox and datagram headers,
// calls the stack method for the command id and gathers the outcome in one form. It judges nothing
// itself; the callers decide from ran, sameHeader and opcode whether the telegram was what they
// needed.
SReturned Run(CEtherCatMailboxCommands& commands, CEtherCatSdoExchange& exchange, const CEtherCatFoeTransfer::SContext& context,
              const SPacket& packet)
{
    LogLine("Begin Command: ", packet.name, true);
    SReturned returned;
    const uint16_t start = packet.fromSlave ? context.mailboxes.readStart : context.mailboxes.writeStart;
    const uint16_t size = packet.fromSlave ? context.mailboxes.readSize : context.mailboxes.writeSize;
    SEtherCatMailboxHeader header;
    if (packet.fromSlave)
    {
        // A read of the read mailbox carries placeholders that the slave's mailbox replaces: type
        // and opcode 0, which no answer has, so that a datagram that comes back as it went is never
        // taken for one; and it takes no mailbox counter, which counts the requests only.
        const auto length = static_cast<uint16_t>(
            std::max<size_t>(kFoeHeaderLength + packet.bytes.size(), packet.minimumLength));
        // Keeps the announced length within what is left behind the mailbox header: for a mailbox
        // of 128 bytes, 6 + 200 is cut to 122.
        header.length = std::min<uint16_t>(length, static_cast<uint16_t>(size - kFoeHeaderLength));
    }
    else
    {
        exchange.FillMailboxHeader(header, CEtherCatFoeTransfer::kMailboxTypeFoe,
                                   static_cast<uint16_t>(kFoeHeaderLength + packet.bytes.size()), packet.minimumLength,
                                   size, context.station);
    }
    SEtherCatPduHeader pdu;
    pdu.cmd = packet.fromSlave ? kFprd : kFpwr;
    pdu.idx = CEtherCatEscRegisterRequests::NextDatagramIndex(exchange.GetTraits().gatewayClass);
    pdu.adp = context.station;
    pdu.ado = start;
    // The datagram spans the whole mailbox, however short the telegram is, because a SyncManager
    // hands a mailbox over when its last byte is accessed.
    pdu.len = static_cast<uint16_t>(size & kLengthMask);
    SEtherCatMailboxHeader answered;
    uint16_t foeHeader = 0;
    uint16_t workingCounter = 0;
    const SEtherCatTarget& target = context.target;
    switch (packet.commandId)
    {
    case EtherCat::kFoeReadRequest:
    case EtherCat::kFoeWriteRequest:
    {
        std::vector<uint8_t> name;
        returned.ran = packet.commandId == EtherCat::kFoeReadRequest
                           ? commands.ProcessFoeReadRequest(target.manager, target.handle, target.transactionHandle,
                                                            pdu, header, &answered, packet.opcode, &foeHeader,
                                                            packet.field, packet.bytes, &name, &workingCounter,
                                                            &returned.errorInfo)
                           : commands.ProcessFoeWriteRequest(target.manager, target.handle, target.transactionHandle,
                                                             pdu, header, &answered, packet.opcode, &foeHeader,
                                                             packet.field, packet.bytes, &name, &workingCounter,
                                                             packet.keepLock, &returned.errorInfo);
        // The request methods give back no field, so the one that was sent is filled in.
        returned.field = packet.field;
        break;
    }
    case EtherCat::kFoeDataRequest:
        // The vector goes in holding the bytes to send, or the filler that makes room for a
        // received packet, and comes back with those of the answer.
        returned.bytes = packet.bytes;
        returned.ran = commands.ProcessFoeDataRequest(target.manager, target.handle, target.transactionHandle, pdu,
                                                      header, &answered, packet.opcode, &foeHeader, packet.field,
                                                      &returned.field, &returned.bytes, &workingCounter,
                                                      packet.keepLock, &returned.errorInfo);
        break;
    // Both sending and receiving an ACK end up here, and so does a BUSY or ERROR that comes in
    // place of one.
    default:
        returned.ran = commands.ProcessFoeAckRequest(target.manager, target.handle, target.transactionHandle, pdu,
                                                     header, &answered, packet.opcode, &foeHeader, packet.field,
                                                     &returned.field, &workingCounter, packet.keepLock,
                                                     &returned.errorInfo);
        break;
    }
    // The opcode is the low byte of the header word; the high byte is reserved. If the call leaves
    // the word alone, the opcode stays 0, which none of the checks accept.
    returned.opcode = static_cast<uint8_t>(foeHeader & 0xFF);
    returned.mailbox = answered;
    // The upper bits of the type byte hold the mailbox counter and are left out of the comparison.
    returned.sameHeader = answered.address == header.address &&
                          (answered.priority & kPriorityBits) == (header.priority & kPriorityBits) &&
                          (answered.typeCount & kTypeBits) == (header.typeCount & kTypeBits);
    LogLine("End Command: ", packet.name, false);
    return returned;
}

// Whether the read mailbox held an FoE mailbox of the slave: type 4, address and priority 0, and a
// length that covers the FoE header and stays within the read mailbox.
bool IsFoeMailbox(const SReturned& returned, const CEtherCatFoeTransfer::SContext& context)
{
    const SEtherCatMailboxHeader& mailbox = returned.mailbox;
    // With a read mailbox of 128 bytes, lengths from 6 to 122 pass.
    return returned.ran && (mailbox.typeCount & kTypeBits) == CEtherCatFoeTransfer::kMailboxTypeFoe &&
           mailbox.address == 0 && (mailbox.priority & kPriorityBits) == 0 && mailbox.length >= kFoeHeaderLength &&
           mailbox.length + kFoeHeaderLength <= context.mailboxes.readSize;
}

// Reads the read mailbox until it holds an answer that isAnswer takes, for at most the command's
// time-out; whatever else it held is dropped. Without an answer the error is 0x1000000B when the
// slave's mailbox came but never answered (or the transport raised no error), else the
// transport's.
bool Poll(CEtherCatSdoExchange& exchange, const CEtherCatFoeTransfer::SContext& context, const SPacket& packet,
          const std::function<bool(const SReturned&)>& isAnswer, SReturned& returned, CErrorInfo& errorInfo)
{
    const uint64_t start = CDvxClock::NowMicroseconds();
    // Widened before the multiplication: as 32-bit microseconds, a time-out beyond about 71
    // minutes would overflow.
    const uint64_t limit = static_cast<uint64_t>(context.timeoutMs) * 1000;
    bool came = false;
    do
    {
        // The loop tests the time after the read, so even a time-out of 0 gives one attempt.
        returned = Run(exchange.GetCommands(), exchange, context, packet);
        if (returned.ran && isAnswer(returned))
        {
            return true;
        }
        // Remembers that at least one read went through. The outcome is then a time-out even if
        // the last read ended with a transport error.
        came = came || returned.ran;
    } while (CDvxClock::NowMicroseconds() - start < limit);
    errorInfo.Assign(returned.errorInfo);
    if (came || errorInfo.GetErrorCode() == 0)
    {
        errorInfo = CErrorInfo();
        errorInfo.SetErrorWithProducer(ErrorCode::kTimeout, context.producer);
    }
    return false;
}
}

CEtherCatFoeTransfer::CEtherCatFoeTransfer(CEtherCatSdoExchange& exchange, const SEtherCatFoeTraits& traits)
    : m_exchange(exchange), m_traits(traits)
{
}

uint32_t CEtherCatFoeTransfer::SentPacketSize(const SEtherCatMailboxConfiguration& mailboxes)
{
    // The comparison comes before the subtraction because the unsigned result would wrap for a
    // small mailbox. A 0 means that no packet fits, and ProcessFileCommand then refuses the
    // command.
    return mailboxes.writeSize > kPacketOverhead
               ? std::min<uint32_t>(mailboxes.writeSize - kPacketOverhead, kLargestSentPacket)
               : 0;
}

uint32_t CEtherCatFoeTransfer::ReceivedPacketSize(const SEtherCatMailboxConfiguration& mailboxes)
{
    // Has no upper cap of its own, unlike the sent size. The result also serves as the mark of a
    // full packet, so a received packet shorter than this ends the file.
    return mailboxes.readSize > kPacketOverhead ? mailboxes.readSize - kPacketOverhead : 0u;
}

uint32_t CEtherCatFoeTransfer::BusyProgress(uint32_t field)
{
    // Progress in thousandths: 50 done of 200 (field 0x00C80032) gives 250. Without an entire
    // amount, done is taken as a percentage, so 45 gives 450. The largest product, 65535 * 1000,
    // still fits 32 bits.
    const uint32_t done = field & 0xFFFF;
    const uint32_t entire = field >> 16;
    return entire != 0 ? done * 1000 / entire : done * 10;
}

bool CEtherCatFoeTransfer::SendReadRequest(const SContext& context, uint32_t password,
                                           const std::vector<uint8_t>& fileName, CErrorInfo& errorInfo)
{
    if (!FitsWriteMailbox(context, fileName, errorInfo))
    {
        return false;
    }
    SPacket packet{EtherCat::kFoeReadRequest, m_traits.readRequestName, false, kReadRequest, password, fileName,
                   m_traits.minimumRequestLength, kKeepLock};
    const SReturned returned = Run(m_exchange.GetCommands(), m_exchange, context, packet);
    // Confirms that the request went out as built. The slave's answer is its first DATA packet, or
    // a BUSY or ERROR, and is picked up by ReceiveData.
    if (returned.ran && returned.sameHeader && returned.opcode == kReadRequest)
    {
        return true;
    }
    Fail(returned, ErrorCode::kCommandFailed, context.producer, errorInfo);
    return false;
}

bool CEtherCatFoeTransfer::SendWriteRequest(const SContext& context, uint32_t password,
                                            const std::vector<uint8_t>& fileName, uint8_t keepLock,
                                            CErrorInfo& errorInfo)
{
    if (!FitsWriteMailbox(context, fileName, errorInfo))
    {
        return false;
    }
    SPacket packet{EtherCat::kFoeWriteRequest, m_traits.writeRequestName, false, kWriteRequest, password, fileName,
                   m_traits.minimumRequestLength, keepLock};
    const SReturned returned = Run(m_exchange.GetCommands(), m_exchange, context, packet);
    // As for the read request, this covers the sending alone. The slave accepts the write with an
    // ACK of packet 0, which the caller waits for with ReceiveAck.
    if (returned.ran && returned.sameHeader && returned.opcode == kWriteRequest)
    {
        return true;
    }
    Fail(returned, ErrorCode::kCommandFailed, context.producer, errorInfo);
    return false;
}

bool CEtherCatFoeTransfer::ReceiveAck(const SContext& context, uint32_t packetNumber, SAck& ack, uint8_t keepLock,
                                      CErrorInfo& errorInfo)
{
    const SPacket packet{EtherCat::kFoeAckRequest, m_traits.receiveAckName, true, 0, 0, {}, m_traits.minimumAckLength,
                         keepLock};
    // BUSY and ERROR carry no packet number and are taken as they come. An ACK must name the
    // awaited packet: while waiting for 4, a late ACK of 3 is dropped and the polling goes on.
    const auto isAnswer = [&](const SReturned& returned) {
        return IsFoeMailbox(returned, context) &&
               (returned.opcode == kBusy || returned.opcode == kError ||
                (returned.opcode == kAck && returned.field == packetNumber));
    };
    SReturned returned;
    // Cleared first, so a failed receive does not leave an earlier busy or progress with the
    // caller.
    ack = SAck();
    if (!Poll(m_exchange, context, packet, isAnswer, returned, errorInfo))
    {
        return false;
    }
    if (returned.opcode == kError)
    {
        Fail(returned, ErrorCode::kCommandFailed, context.producer, errorInfo);
        return false;
    }
    ack.busy = returned.opcode == kBusy;
    ack.progress = ack.busy ? BusyProgress(returned.field) : 0;
    return true;
}

bool CEtherCatFoeTransfer::SendAck(const SContext& context, uint32_t packetNumber, CErrorInfo& errorInfo)
{
    // Acknowledging packet n also asks the slave for packet n + 1, which is why ReadPacket repeats
    // an ACK when the slave was busy.
    SPacket packet{EtherCat::kFoeAckRequest, m_traits.sendAckName, false, kAck, packetNumber, {},
                   m_traits.minimumAckLength, kKeepLock};
    const SReturned returned = Run(m_exchange.GetCommands(), m_exchange, context, packet);
    if (returned.ran && returned.sameHeader && returned.opcode == kAck)
    {
        return true;
    }
    Fail(returned, ErrorCode::kCommandFailed, context.producer, errorInfo);
    return false;
}

bool CEtherCatFoeTransfer::ReceiveData(const SContext& context, uint32_t packetNumber, uint32_t capacity,
                                       std::vector<uint8_t>& data, bool& busy, CErrorInfo& errorInfo)
{
    // The filler sets the room for the answer to capacity bytes. Opcode and field stay 0 as
    // placeholders.
    const SPacket packet{EtherCat::kFoeDataRequest, m_traits.receiveDataName, true, 0, 0,
                         std::vector<uint8_t>(capacity, kFiller), m_traits.minimumRequestLength, kKeepLock};
    // DATA of the packet asked for, its bytes those its mailbox length counts.
    const auto isAnswer = [&](const SReturned& returned) {
        // The byte count must agree with the mailbox length: 100 bytes of data belong to a length
        // of 106. Otherwise a packet with missing bytes could pass for a short one and end the
        // file early.
        return IsFoeMailbox(returned, context) &&
               (returned.opcode == kError || returned.opcode == kBusy ||
                (returned.opcode == kData && returned.field == packetNumber &&
                 returned.bytes.size() + kFoeHeaderLength == returned.mailbox.length));
    };
    SReturned returned;
    data.clear();
    busy = false;
    if (!Poll(m_exchange, context, packet, isAnswer, returned, errorInfo))
    {
        return false;
    }
    if (returned.opcode == kError)
    {
        Fail(returned, ErrorCode::kCommandFailed, context.producer, errorInfo);
        return false;
    }
    busy = returned.opcode == kBusy;
    if (!busy)
    {
        data = std::move(returned.bytes);
    }
    return true;
}

bool CEtherCatFoeTransfer::SendData(const SContext& context, uint32_t packetNumber, const uint8_t* data,
                                    uint32_t length, uint8_t keepLock, uint32_t& sentNumber, uint32_t& written,
                                    CErrorInfo& errorInfo)
{
    const uint32_t count = std::min(length, kLargestSentPacket);
    // An empty packet is the end mark of a file that fills its last packet, so it goes without the
    // minimum length that other packets get.
    SPacket packet{EtherCat::kFoeDataRequest, m_traits.sendDataName, false, kData, packetNumber,
                   std::vector<uint8_t>(data, data + count), count == 0 ? uint16_t{0} : m_traits.minimumRequestLength,
                   keepLock};
    const SReturned returned = Run(m_exchange.GetCommands(), m_exchange, context, packet);
    // Zeroed before the outcome is known, so a failed send reports no bytes. The sent number, in
    // contrast, is assigned on success alone.
    written = 0;
    if (returned.ran && returned.sameHeader && returned.opcode == kData)
    {
        sentNumber = returned.field;
        written = static_cast<uint32_t>(std::min<size_t>(returned.bytes.size(), count));
        return true;
    }
    Fail(returned, ErrorCode::kCommandFailed, context.producer, errorInfo);
    return false;
}

bool CEtherCatFoeTransfer::Serves(uint32_t commandId) const
{
    return commandId == m_traits.readFile || commandId == m_traits.writeFile ||
           commandId == m_traits.initiateSegmentedWriteFile || commandId == m_traits.initiateSegmentedReadFile ||
           commandId == m_traits.segmentWriteFile || commandId == m_traits.segmentReadFile;
}

bool CEtherCatFoeTransfer::ProcessFileCommand(CCommandRoot& command, const SEtherCatTarget& target,
                                              CGateway& gateway,
                                              const std::function<SEtherCatMailboxConfiguration()>& mailboxes,
                                              CCommandRoot& unlockCommand)
{
    const uint32_t id = command.GetCommandId();
    using Step = bool (CEtherCatFoeTransfer::*)(SFileCommand&);
    // Built on each call, because the command ids come from the traits of the gateway. The segment
    // flag marks the steps that continue a transfer.
    const struct
    {
        uint32_t id;
        Step step;
        bool segment;
    } steps[] = {
        {m_traits.readFile, &CEtherCatFoeTransfer::ReadFile, false},
        {m_traits.writeFile, &CEtherCatFoeTransfer::WriteFile, false},
        {m_traits.initiateSegmentedWriteFile, &CEtherCatFoeTransfer::InitiateSegmentedWriteFile, false},
        {m_traits.initiateSegmentedReadFile, &CEtherCatFoeTransfer::InitiateSegmentedReadFile, false},
        {m_traits.segmentWriteFile, &CEtherCatFoeTransfer::SegmentWriteFile, true},
        {m_traits.segmentReadFile, &CEtherCatFoeTransfer::SegmentReadFile, true},
    };
    const auto found =
        std::find_if(std::begin(steps), std::end(steps), [id](const auto& entry) { return entry.id == id; });
    // An id of 0 is refused first, as it would match a traits entry that is 0. Opening commands
    // take the lock, while segments need it to be held already. On this return the command gets no
    // result and nothing is unlocked.
    if (id == 0 || found == std::end(steps) ||
        !(found->segment ? gateway.CheckLock(&command) : gateway.Lock(&command)))
    {
        return false;
    }
    // The mailbox configuration is asked for here, with the lock already held. Station and
    // producer start empty and are filled in by the next lines.
    SFileCommand file{command, gateway, SContext{target, mailboxes(), 0, nullptr, command.GetTimeout()}, CErrorInfo(),
                      false};
    file.context.producer = file.Producer();
    CEtherCatEscRegisterRequests::GetStationId(gateway, &command, &file.context.station);
    bool ok = false;
    if (SentPacketSize(file.context.mailboxes) == 0 || ReceivedPacketSize(file.context.mailboxes) == 0)
    {
        // No packet fits behind the headers: nothing is sent.
        file.errorInfo.SetErrorWithProducer(ErrorCode::kBadParameter, file.Producer());
        if (id == m_traits.segmentWriteFile)
        {
            // The segment write step, which sets these values otherwise, does not run on this
            // path.
            Return<uint32_t>(command, 1, 0);
            Return<uint32_t>(command, 2, 0);
            Return<uint32_t>(command, 3, 0);
        }
    }
    else
    {
        // An answer left from an earlier command would be taken for this one's, or keep the slave
        // from answering it: a command that opens a transfer starts with the read mailbox empty or
        // not at all. A segment runs inside its transfer, which keeps the read mailbox to itself.
        if (!found->segment && !m_exchange.EmptyReadMailbox(target, file.context.mailboxes, file.context.station,
                                                            file.context.timeoutMs, &file.errorInfo))
        {
            // Emptying can fail without an error of its own; the command must still not fail with
            // code 0.
            if (file.errorInfo.GetErrorCode() == 0)
            {
                file.errorInfo.SetErrorWithProducer(ErrorCode::kTimeout, file.Producer());
            }
        }
        else
        {
            ok = (this->*found->step)(file);
        }
    }
    command.SetResult(ok ? 1 : 0, &file.errorInfo);
    const uint32_t code = file.errorInfo.GetErrorCode();
    Return<uint32_t>(command, 0, code);
    // A failure closes the transfer even if it was open before this command, so a failed segment
    // cannot be repeated without a new initiate. The mailbox is released first, while the
    // gateway's lock is still held.
    if (!ok || !file.keepOpen)
    {
        m_exchange.UnlockMailbox(target, unlockCommand);
        gateway.Unlock(&command);
    }
    if (code == ErrorCode::kTimeout || code == ErrorCode::kEtherCatFrameNotReceived)
    {
        // The answer may still come: it must not be left in the read mailbox for the next command.
        m_exchange.EmptyReadMailbox(target, file.context.mailboxes, file.context.station,
                                    std::min(file.context.timeoutMs, kEmptyAfterTimeoutMs), nullptr);
    }
    return ok;
}

bool CEtherCatFoeTransfer::RequestRead(SFileCommand& file)
{
    // Stored before sending, since ReadPacket repeats the request from these members. In a
    // segmented read that happens in a later command, which does not carry the password or the
    // name.
    m_readPassword = Input<uint32_t>(file.command, 0);
    m_readFileName = FileName(file.command);
    return SendReadRequest(file.context, m_readPassword, m_readFileName, file.errorInfo);
}

bool CEtherCatFoeTransfer::ReadPacket(SFileCommand& file, uint32_t packetNumber, std::vector<uint8_t>& data)
{
    const uint32_t packetSize = ReceivedPacketSize(file.context.mailboxes);
    const uint64_t start = CDvxClock::NowMicroseconds();
    const uint64_t limit = static_cast<uint64_t>(file.context.timeoutMs) * 1000;
    // Every poll for the packet runs within what is left of the one time-out.
    SContext context = file.context;
    for (;;)
    {
        // Each round waits for DATA or BUSY. On BUSY the slave has dropped the request, so the
        // telegram that asks for this packet goes out again and the next round waits for its
        // answer.
        bool busy = false;
        if (!ReceiveData(context, packetNumber, packetSize, data, busy, file.errorInfo))
        {
            return false;
        }
        if (!busy)
        {
            return true;
        }
        const uint64_t elapsed = CDvxClock::NowMicroseconds() - start;
        if (elapsed >= limit)
        {
            // The slave stayed busy with this packet for the whole time-out.
            file.errorInfo.SetErrorWithProducer(ErrorCode::kTimeout, file.Producer());
            return false;
        }
        // Rounded up to whole milliseconds, so 300 microseconds left become 1 and not 0. The check
        // above ensures that the difference is positive.
        context.timeoutMs = static_cast<uint32_t>((limit - elapsed + 999) / 1000);
        // Packet 1 is asked for by the read request and packet n by the ACK of n - 1: a BUSY in
        // place of packet 5 repeats the ACK of 4.
        const bool asked = packetNumber <= 1
                               ? SendReadRequest(context, m_readPassword, m_readFileName, file.errorInfo)
                               : SendAck(context, packetNumber - 1, file.errorInfo);
        if (!asked)
        {
            return false;
        }
    }
}

bool CEtherCatFoeTransfer::ReadFile(SFileCommand& file)
{
    const uint32_t packetSize = ReceivedPacketSize(file.context.mailboxes);
    std::vector<uint8_t> data;
    bool ok = RequestRead(file);
    for (uint32_t number = 1; ok; ++number)
    {
        std::vector<uint8_t> packet;
        ok = ReadPacket(file, number, packet);
        // Tested before the packet is appended and acknowledged, so the buffer stays within the
        // limit and the slave gets no ACK for the excess.
        if (ok && data.size() + packet.size() > m_traits.largestFile)
        {
            // A file larger than any this transfer carries.
            file.errorInfo.SetErrorWithProducer(ErrorCode::kBadDataSizeReceived, file.Producer());
            ok = false;
        }
        if (!ok)
        {
            break;
        }
        data.insert(data.end(), packet.begin(), packet.end());
        // The last packet is acknowledged too, before the loop ends. If that ACK fails, the whole
        // read fails although the data is complete.
        ok = SendAck(file.context, number, file.errorInfo);
        // With packets of 100 bytes, a file of 250 arrives as 100, 100, 50, and one of 200 as 100,
        // 100 and an empty packet.
        if (packet.size() < packetSize)
        {
            break;
        }
    }
    // Also reached after a failure; the packets gathered until then are returned together with the
    // failed result.
    file.command.SetReturnParameterData(1, data.data(), static_cast<uint32_t>(data.size()));
    return ok;
}

bool CEtherCatFoeTransfer::WritePacket(SFileCommand& file, uint32_t packetNumber, const uint8_t* data,
                                       uint32_t length, uint32_t& written)
{
    const uint64_t limit = static_cast<uint64_t>(file.context.timeoutMs) * 1000;
    // The limit on BUSY answers starts with the first of them, not with the first send, because
    // ReceiveAck already limits the wait for each answer.
    std::optional<uint64_t> firstBusy;
    for (;;)
    {
        uint32_t sent = 0;
        SAck ack;
        // A BUSY means the slave did not take the packet, so the next round sends the same number
        // and bytes again. Here written is that of the latest send.
        if (!SendData(file.context, packetNumber, data, length, kKeepLock, sent, written, file.errorInfo) ||
            !ReceiveAck(file.context, packetNumber, ack, kKeepLock, file.errorInfo))
        {
            return false;
        }
        if (sent != packetNumber)
        {
            file.errorInfo.SetErrorWithProducer(ErrorCode::kCommandFailed, file.Producer());
            return false;
        }
        if (!ack.busy)
        {
            return true;
        }
        const uint64_t now = CDvxClock::NowMicroseconds();
        // Keeps the time of the first BUSY through later rounds. With a time-out of 0 the test
        // below fails the packet at once.
        firstBusy = firstBusy.value_or(now);
        if (now - *firstBusy >= limit)
        {
            // The slave stayed busy with this packet for the whole time-out.
            file.errorInfo.SetErrorWithProducer(ErrorCode::kTimeout, file.Producer());
            return false;
        }
    }
}

bool CEtherCatFoeTransfer::WriteFile(SFileCommand& file)
{
    const uint32_t packetSize = SentPacketSize(file.context.mailboxes);
    const std::vector<uint8_t> data = InputBytes(file.command, 2);
    // Refused before the write request, so the slave does not open a file that cannot be sent.
    if (data.size() > m_traits.largestFile)
    {
        file.errorInfo.SetErrorWithProducer(ErrorCode::kBadParameter, file.Producer());
        return false;
    }
    SAck ack;
    if (!SendWriteRequest(file.context, Input<uint32_t>(file.command, 0), FileName(file.command), kKeepLock,
                          file.errorInfo) ||
        !ReceiveAck(file.context, 0, ack, kKeepLock, file.errorInfo))
    {
        return false;
    }
    // The file ends with a packet shorter than a full one: an empty one after a last full packet.
    size_t offset = 0;
    for (uint32_t number = 1;; ++number)
    {
        // With packets of 100 bytes, 250 bytes go out as 100, 100, 50 and 200 bytes as 100, 100,
        // 0. An empty file is a single empty packet with number 1.
        const auto length = static_cast<uint32_t>(std::min<size_t>(packetSize, data.size() - offset));
        uint32_t written = 0;
        if (!WritePacket(file, number, data.data() + offset, length, written))
        {
            return false;
        }
        if (written != length)
        {
            // A shorter packet than meant: the slave has taken it as the file's last.
            file.errorInfo.SetErrorWithProducer(ErrorCode::kBadDataSizeReceived, file.Producer());
            return false;
        }
        offset += written;
        if (length < packetSize)
        {
            return true;
        }
    }
}

bool CEtherCatFoeTransfer::InitiateSegmentedWriteFile(SFileCommand& file)
{
    SAck ack;
    const bool ok = SendWriteRequest(file.context, Input<uint32_t>(file.command, 0), FileName(file.command),
                                     kKeepLock, file.errorInfo) &&
                    ReceiveAck(file.context, 0, ack, kKeepLock, file.errorInfo);
    // A slave that is busy at this point has not opened the file. The command fails with keepOpen
    // still false, so the locks are given back and the caller starts over.
    if (ok && ack.busy)
    {
        file.errorInfo.SetErrorWithProducer(ErrorCode::kCommandFailed, file.Producer());
        return false;
    }
    file.keepOpen = ok;
    return ok;
}

bool CEtherCatFoeTransfer::InitiateSegmentedReadFile(SFileCommand& file)
{
    // Returns once the request is out, without waiting for data: packet 1 is fetched by the first
    // segment command, which also sees any refusal by the slave.
    file.keepOpen = RequestRead(file);
    return file.keepOpen;
}

bool CEtherCatFoeTransfer::SegmentWriteFile(SFileCommand& file)
{
    const uint32_t packetSize = SentPacketSize(file.context.mailboxes);
    const auto number = Input<uint32_t>(file.command, 0);
    const bool moreSegments = Input<uint32_t>(file.command, 1) != 0;
    const std::vector<uint8_t> given = InputBytes(file.command, 2);
    // A segment larger than a packet is cut, and return value 1 tells the caller how many bytes
    // went, so that the rest can follow under the next number.
    const auto length = static_cast<uint32_t>(std::min<size_t>(given.size(), packetSize));
    uint32_t sent = 0;
    uint32_t written = 0;
    SAck ack;
    // Sends once and does not repeat on BUSY as WritePacket does. The caller gets the busy flag
    // and progress and repeats the segment itself.
    bool ok = SendData(file.context, number, given.data(), length, kKeepLock, sent, written, file.errorInfo) &&
              ReceiveAck(file.context, number, ack, kKeepLock, file.errorInfo);
    if (ok && sent != number)
    {
        file.errorInfo.SetErrorWithProducer(ErrorCode::kCommandFailed, file.Producer());
        ok = false;
    }
    // The last segment is the one whose data went out whole; when it was a full packet, an empty
    // one ends the file.
    const bool last = ok && !ack.busy && !moreSegments && written == given.size();
    if (last && written == packetSize)
    {
        uint32_t none = 0;
        // Takes the number after the segment just sent and goes through WritePacket, so a BUSY to
        // this closing packet is handled here and not by the caller.
        ok = WritePacket(file, number + 1, nullptr, 0, none);
    }
    Return<uint32_t>(file.command, 1, written);
    Return<uint32_t>(file.command, 2, ok && ack.busy ? 1 : 0);
    Return<uint32_t>(file.command, 3, ok && ack.busy ? ack.progress : 0);
    file.keepOpen = ok && !last;
    return ok;
}

bool CEtherCatFoeTransfer::SegmentReadFile(SFileCommand& file)
{
    const uint32_t packetSize = ReceivedPacketSize(file.context.mailboxes);
    const auto number = Input<uint32_t>(file.command, 0);
    std::vector<uint8_t> data;
    bool ok = ReadPacket(file, number, data);
    // A full packet means that another follows, even if that one is empty. It is judged before the
    // ACK, while ok still speaks for the received packet alone.
    const bool more = ok && data.size() == packetSize;
    ok = ok && SendAck(file.context, number, file.errorInfo);
    // If the ACK fails, the data is still handed back, but with the flag at 0 and the transfer
    // closed.
    Return<uint32_t>(file.command, 1, ok && more ? 1 : 0);
    file.command.SetReturnParameterData(2, data.data(), static_cast<uint32_t>(data.size()));
    file.keepOpen = ok && more;
    return ok;
}
