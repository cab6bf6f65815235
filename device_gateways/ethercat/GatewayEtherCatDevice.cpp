/*
 * Turns gateway commands into SDO exchanges, ESC register telegrams and init command lists for one
 * EtherCAT slave. ProcessCommand lends the command a time-out and hands it to the file transfer or
 * to RunCommand. The object commands give RunObjectCommand one function for the exchange and one
 * for the end, where results are returned and locks released. A segmented read keeps its object
 * and the bytes still to come in the m_transfer members, from which the segment requests are
 * built, so an initiate has to come before any segment.
 */
#include "device_gateways/ethercat/GatewayEtherCatDevice.h"

#include "core/error/ErrorCodes.h"
#include "core/layer/LayerManagerCast.h"
#include "core/log/CommunicationLevel.h"
#include "core/log/Log.h"
#include "device_gateways/ethercat/EtherCatCommandFields.h"
#include "device_gateways/ethercat/EtherCatEscRegisterAccess.h"
#include "device_gateways/ethercat/EtherCatSdoRequests.h"
#include "protocol/ProtocolStackManager.h"

#include <algorithm>
#include <array>

namespace
{
using EtherCatCommandFields::Input;
using EtherCatCommandFields::Return;
using EtherCatSdoRequests::ExpectDownloadResponse;
using EtherCatSdoRequests::InitiateUploadCount;
using EtherCatSdoRequests::InitiateUploadData;
using EtherCatSdoRequests::ObjectRequest;
using EtherCatSdoRequests::SameCommandAndObject;
using EtherCatSdoRequests::SameObject;
using EtherCat = CCommand_PS_EtherCAT;
using SRequest = CEtherCatSdoExchange::SRequest;
using EOutcome = CEtherCatSdoExchange::EOutcome;

constexpr int kDeviceLogLayerType = 1;
// Fills the expected data of a request. Its value is not compared by the answer checks set here;
// the number of these bytes is what counts.
constexpr uint8_t kFiller = 0xBA;
constexpr uint16_t kFixedLength = 10;
// The CoE header (2 bytes) and the command byte in front of a segment's data.
constexpr uint16_t kSegmentHeader = 3;
// The 6-byte mailbox header and the 3 bytes of the segment header.
constexpr uint16_t kSegmentOverhead = 9;
constexpr uint8_t kSdoToggle = 0x10;
// The same bit as the toggle: it means complete access in an initiate command and the toggle in a
// segment command.
constexpr uint8_t kCompleteAccess = 0x10;
constexpr uint8_t kExpedited = 0x02;
constexpr uint8_t kLastSegment = 0x01;
// The abort of an upload of which the caller has all the bytes it asked for.
constexpr uint32_t kUploadNotContinued = 0x08000000;
// The bits an upload answer shares with its request: the specifier and complete access.
constexpr uint8_t kUploadAnswerMask = 0xF0;

// The line that text() makes, built only when the log takes it.
template <class TText>
void LogText(TText text)
{
    const CCommunicationMessageLevel& level = GetCommunicationLevel(kDeviceLogLayerType);
    if (IsLogEnabled(LogTypeInfo, level))
    {
        Log(LogTypeInfo, level, CStdStr(text()));
    }
}

// An upload request, with complete access (command bit 4, subindex 0) when asked.
SRequest UploadRequest(uint32_t requestId, uint16_t index, uint8_t subIndex, bool completeAccess)
{
    // The command byte is 0x40, or 0x50 with complete access, which always starts at subindex 0
    // whatever the caller named.
    SRequest request = ObjectRequest(requestId, static_cast<uint8_t>(0x40 | (completeAccess ? kCompleteAccess : 0)),
                                     index, completeAccess ? 0 : subIndex, 0);
    // The echo must agree in the upper four command bits and the object; the value is not
    // compared.
    request.echo = {0xF0, true, false};
    request.matches = SameCommandAndObject;
    return request;
}

// The bytes an expedited upload answer carries, at most room of them.
uint32_t TakeExpedited(const SEtherCatSdoRecord& answer, uint32_t room, uint8_t* data)
{
    const uint32_t count = std::min(room, CEtherCatSdoExchange::ExpeditedCount(answer.command));
    for (uint32_t i = 0; i < count; ++i)
    {
        // The value holds the data low byte first: command 0x4B announces 2 unused bytes, so the
        // value 0x1234 gives 0x34 and then 0x12.
        data[i] = static_cast<uint8_t>(answer.value >> (8 * i));
    }
    return count;
}
}

CGatewayEtherCatDevice::CGatewayEtherCatDevice(const SEtherCatDeviceFamily& family,
                                               const SEtherCatMailboxConfiguration& mailboxes)
    : m_exchange(family.traits), m_registers(family.traits.gatewayClass), m_mailboxes(mailboxes), m_family(family)
{
    // Without a files record m_files stays null, and ProcessCommand then gives each command to
    // RunCommand.
    if (family.files != nullptr)
    {
        m_files = std::make_unique<CEtherCatFoeTransfer>(m_exchange, *family.files);
    }
    auto unlock = std::make_unique<CCommand_PS_EtherCAT>(EtherCat::kUnlockMailboxService);
    if (!family.journaledUnlock)
    {
        unlock->SetJournalingFlag(0);
    }
    // The pointer is kept because this one command serves each release of the mailbox locks and is
    // also the abort command.
    m_unlockCommand = AddProtocolCommand(std::move(unlock));
    SetAbortCommand(m_unlockCommand);
    // Called from the constructor, this runs the version of this class, even if a derived class
    // has its own.
    InitErrorHandling();
}

CGatewayEtherCatDevice::~CGatewayEtherCatDevice() = default;

bool CGatewayEtherCatDevice::InitErrorHandling()
{
    return StampProducer(m_family.producerName);
}

// Passes the settings and the lock owner on to the prepared telegrams. Successive commands often
// bring the same ones, so a copy of the last stack is kept and compared first. Returns 0 when the
// command yields no stack.
int CGatewayEtherCatDevice::SetLayerParameterStack(CCommandRoot* command)
{
    CLayerParameterStack handedDown;
    if (!GetHandedDownStack(command, handedDown))
    {
        return 0;
    }
    // The telegrams still hold the settings and the owner of the last command that brought them.
    if (m_handedDownValid && handedDown.GetLockOwner() == m_handedDown.GetLockOwner() &&
        handedDown.IsEqual(m_handedDown))
    {
        return 1;
    }
    m_exchange.SetLayerParameterStack(handedDown);
    m_registers.SetLayerParameterStack(handedDown);
    // The copy must follow what the exchange and the registers were just given; if it differed, a
    // later call would skip an update that the telegrams need.
    m_handedDown.AssignStack(handedDown);
    // Until this is set the comparison is not made, so a default stack cannot pass for one already
    // handed down.
    m_handedDownValid = true;
    // The unlock service releases the locks of the same owner.
    return CGatewayDCStoPS::SetLayerParameterStack(command);
}

// Runs one command against the protocol stack below. The result is 1 when the command succeeded
// and 0 when it failed or was refused.
int CGatewayEtherCatDevice::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                           uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    auto* manager = LayerManagerCast<CProtocolStackManager>(lowerLayer);
    // A lower layer that is not a protocol stack manager is refused here, before a time-out is
    // lent or the begin is traced.
    if (!IsAccepted(command, lowerLayer) || lowerLayer == nullptr || manager == nullptr)
    {
        return 0;
    }
    // Has to live until the command has run: Exchange reads the time-out from the command, and the
    // destructor takes a lent one back on return.
    const CEtherCatStackTimeout stackTimeout(*command, *manager, lowerLayerHandle, m_stackTimeout);
    TraceCommand(*command, m_family.className, 0);
    const SEtherCatTarget target{manager, lowerLayerHandle, transactionHandle};
    // The mailboxes are passed as a function, so they are looked up when the file transfer asks
    // for them.
    const bool result = m_files && m_files->Serves(command->GetCommandId())
                            ? m_files->ProcessFileCommand(*command, target, *this, [this] { return FileMailboxes(); },
                                                          *m_unlockCommand)
                            : RunCommand(*command, target);
    TraceCommand(*command, m_family.className, 1);
    return result ? 1 : 0;
}

SEtherCatMailboxConfiguration CGatewayEtherCatDevice::FileMailboxes()
{
    return m_mailboxes;
}

// Finds the station an exchange goes to. This version always succeeds and leaves the error info
// alone.
bool CGatewayEtherCatDevice::BeginExchange(CCommandRoot& command, uint16_t& station, CErrorInfo&)
{
    // Set first, so that the caller has a defined station whatever the lookup finds.
    station = 0;
    CEtherCatEscRegisterRequests::GetStationId(*this, &command, &station);
    return true;
}

// This version never asks for complete access, so the reads request the subindex named in the
// command.
bool CGatewayEtherCatDevice::CompleteAccess(const CCommandRoot&) const
{
    return false;
}

void CGatewayEtherCatDevice::EscRegisterLogWords(bool write, bool byStation, std::string& begin,
                                                 std::string& end) const
{
    // Gives for example "ReadEscRegister - Station Id"; the caller puts "Begin Command: " or "End
    // Command: " in front.
    begin = std::string(write ? "WriteEscRegister" : "ReadEscRegister") +
            (byStation ? " - Station Id" : " - Position Addr");
    end = begin;
}

void CGatewayEtherCatDevice::LogBegin(const char* word) const
{
    LogText([&] { return std::string("Begin Command: ") + word + (m_family.traits.beginLineFeed ? "\n" : ""); });
}

void CGatewayEtherCatDevice::LogEnd(const char* word)
{
    LogText([&] { return std::string("End Command: ") + word; });
}

void CGatewayEtherCatDevice::Finish(CCommandRoot& command, bool ok, const CErrorInfo& errorInfo, uint32_t code)
{
    command.SetResult(ok ? 1 : 0, &errorInfo);
    // Return parameter 0 is written on success too, with whatever code was handed in.
    Return<uint32_t>(command, 0, code);
}

void CGatewayEtherCatDevice::ReleaseLocks(CCommandRoot& command, const SEtherCatTarget& target)
{
    // The locks below go first, while this gateway's own lock is still held, because the unlock
    // command is shared by the commands of this gateway.
    m_exchange.UnlockMailbox(target, *m_unlockCommand);
    Unlock(&command);
}

void CGatewayEtherCatDevice::SetGatewayFailure(uint32_t code, CErrorInfo& errorInfo) const
{
    SetGatewayError(code, errorInfo);
}

const CErrorProducer* CGatewayEtherCatDevice::GetProducer() const
{
    return m_errorHandling ? m_errorHandling->GetProducer() : nullptr;
}

// Runs one exchange with the SDO mailboxes and the command's time-out. The time-out bounds this
// exchange alone: a read over several segments has it anew for each. Abort code and error info are
// handed out for each outcome, and true means that an answer matched, or that the echo did where
// no answer was asked for.
bool CGatewayEtherCatDevice::Exchange(const SEtherCatTarget& target, const CCommandRoot& command, uint16_t station,
                                      const SRequest& request, SResult& result, uint32_t& abortCode,
                                      CErrorInfo& errorInfo)
{
    m_exchange.Exchange(target, m_mailboxes, station, command.GetTimeout(), request, GetProducer(), result);
    abortCode = result.abortCode;
    errorInfo = result.errorInfo;
    return result.outcome == EOutcome::Matched;
}

// Reads up to 4 bytes of an object within one command. The slave decides the form of its answer:
// expedited bytes are taken from the value, while a normal answer is followed by as many segments
// as needed.
bool CGatewayEtherCatDevice::ReadObject(CCommandRoot& command, const SEtherCatTarget& target)
{
    const auto index = Input<uint16_t>(command, 0);
    const auto subIndex = Input<uint8_t>(command, 1);
    // The cap matches the 4-byte buffer below, which both ways of reading fill up to this length.
    const uint32_t length = std::min<uint32_t>(Input<uint32_t>(command, 2), 4);
    const bool completeAccess = CompleteAccess(command);
    std::array<uint8_t, 4> data{};
    uint32_t count = 0;
    const auto exchange = [&](uint16_t station, uint32_t& code, CErrorInfo& errorInfo) {
        // A member, so that its data buffer is reused by the next read.
        SResult& result = m_uploadResult;
        const SRequest& request =
            InitiateUploadRequest(EtherCat::kSdoUploadExpeditedRequest, index, subIndex, completeAccess);
        if (!Exchange(target, command, station, request, result, code, errorInfo))
        {
            return false;
        }
        // The bytes the slave sent, however many the caller asked for, in the form it chose.
        if ((result.answer.command & kExpedited) != 0)
        {
            count = TakeExpedited(result.answer, length, data.data());
            return true;
        }
        return ReadUploadStart(command, target, station, result, completeAccess ? 0 : subIndex, length, data.data(),
                               count, code, errorInfo);
    };
    return RunObjectCommand(command, "ReadObject", false, exchange, [&](bool ok) {
        // A failed read returns no bytes, even if some had arrived.
        command.SetReturnParameterData(1, data.data(), ok ? count : 0);
        // Released in either case, since the transfer does not outlive this command.
        ReleaseLocks(command, target);
    });
}

// Takes the bytes of a normal initiate answer and fetches segments until length is reached or the
// upload ends. Example: length 4, 10 bytes announced, none in the initiate and 7 in the first
// segment. Then 4 bytes are copied, 3 remain, and the transfer is aborted because the slave still
// has data to send.
bool CGatewayEtherCatDevice::ReadUploadStart(CCommandRoot& command, const SEtherCatTarget& target, uint16_t station,
                                             const SResult& initiate, uint8_t subIndex, uint32_t length,
                                             uint8_t* data, uint32_t& count, uint32_t& code, CErrorInfo& errorInfo)
{
    const auto first = static_cast<uint32_t>(InitiateUploadCount(initiate));
    // Neither the caller's buffer nor the answer's data is overrun: the count is the smaller of
    // both.
    count = std::min(length, first);
    std::copy_n(initiate.answer.data.begin(), count, data);
    // UploadSegmentRequest reads these three members, so they must be set before the loop.
    m_transferIndex = initiate.answer.index;
    m_transferSubIndex = subIndex;
    m_transferRemaining = CEtherCatSdoExchange::RemainingAfterInitiate(initiate.answer, first);
    // With 0 remaining the initiate brought everything, and neither a segment nor an abort is
    // sent. An unknown size is not 0, so then the last-segment bit decides.
    bool ended = m_transferRemaining == 0;
    // The first segment has toggle 0 and each further one the opposite of the one before.
    for (uint8_t toggle = 0; count < length && !ended; toggle ^= 1)
    {
        SRequest& request = UploadSegmentRequest(toggle);
        // A segment answer has the specifier 0, so just the toggle is expected: 0x00, 0x10, 0x00
        // and so on.
        request.expected.command = static_cast<uint8_t>(toggle << 4);
        SResult& result = m_segmentResult;
        uint32_t carried = 0;
        // The segment is taken only after a matched exchange; otherwise the result holds no answer
        // to count.
        if (!Exchange(target, command, station, request, result, code, errorInfo) ||
            !TakeUploadSegment(result, carried, errorInfo))
        {
            // An abort, the slave's or one of the refused answer, ended the transfer already.
            if (code == 0)
            {
                m_exchange.AbortTransfer(target, m_mailboxes, station, m_transferIndex, subIndex,
                                         CEtherCatSdoExchange::kSdoTimedOut);
            }
            // Bytes already copied are disowned, so that a broken upload does not pass as a short
            // one.
            count = 0;
            return false;
        }
        // A segment may carry more than the caller has room for; the surplus is dropped here,
        // though m_transferRemaining has already counted it.
        const uint32_t taken = std::min(carried, length - count);
        std::copy_n(result.answer.data.begin(), taken, data + count);
        count += taken;
        ended = (result.answer.command & kLastSegment) != 0 || m_transferRemaining == 0;
    }
    if (!ended)
    {
        // The caller has the bytes it asked for; the slave is told that no more are wanted.
        m_exchange.AbortTransfer(target, m_mailboxes, station, m_transferIndex, subIndex, kUploadNotContinued);
    }
    return true;
}

// Writes 1 to 4 bytes that travel in the request itself. The caller decides whether its parameters
// are valid and passes that in.
bool CGatewayEtherCatDevice::WriteExpedited(CCommandRoot& command, const SEtherCatTarget& target, bool valid,
                                            uint32_t value, uint32_t length)
{
    const auto index = Input<uint16_t>(command, 0);
    const auto subIndex = Input<uint8_t>(command, 1);
    const auto exchange = [&](uint16_t station, uint32_t& code, CErrorInfo& errorInfo) {
        // Checked inside the exchange function so that a bad parameter ends the command the same
        // way as a failed exchange, with no telegram sent.
        if (!valid)
        {
            SetGatewayFailure(ErrorCode::kBadParameter, errorInfo);
            return false;
        }
        SResult result;
        return Exchange(target, command, station, ExpeditedDownloadRequest(index, subIndex, value, length), result,
                        code, errorInfo);
    };
    return RunObjectCommand(command, "WriteObject", false, exchange, [&](bool) { ReleaseLocks(command, target); });
}

// Opens an upload and returns the complete size and the bytes the first answer brought. If more
// are to come, the transfer and its locks stay open for the segments; otherwise the command ends
// both itself.
bool CGatewayEtherCatDevice::InitiateSegmentedRead(CCommandRoot& command, const SEtherCatTarget& target)
{
    const auto index = Input<uint16_t>(command, 0);
    const auto subIndex = Input<uint8_t>(command, 1);
    const bool completeAccess = CompleteAccess(command);
    // These variables link the two functions below: the exchange fills them and the end function
    // returns them and decides from them how to leave the transfer.
    bool sent = false;
    uint16_t station = 0;
    uint32_t abortCode = 0;
    uint32_t completeSize = 0;
    uint32_t remaining = CEtherCatSdoExchange::kUnknownSize;
    std::vector<uint8_t> data;
    const auto exchange = [&](uint16_t address, uint32_t& code, CErrorInfo& errorInfo) {
        // Set before the request goes out, so the end function knows whether there may be a
        // transfer to abort.
        sent = true;
        station = address;
        SResult& result = m_uploadResult;
        const SRequest& request =
            InitiateUploadRequest(EtherCat::kSdoUploadNormalRequest, index, subIndex, completeAccess);
        const bool ok = Exchange(target, command, station, request, result, code, errorInfo);
        abortCode = code;
        if (ok && (result.answer.command & kExpedited) != 0)
        {
            // The whole object: the transfer ends with the bytes the answer carries.
            data.resize(4);
            // An expedited answer is complete in itself, so the size returned is the number of
            // bytes it carries, 1 to 4.
            completeSize = TakeExpedited(result.answer, 4, data.data());
            data.resize(completeSize);
            remaining = 0;
        }
        else if (ok)
        {
            // In a normal answer the value field holds the size of the whole object, not of this
            // part.
            completeSize = result.answer.value;
            data = InitiateUploadData(result);
            remaining = CEtherCatSdoExchange::RemainingAfterInitiate(result.answer, static_cast<uint32_t>(data.size()));
        }
        return ok;
    };
    return RunObjectCommand(command, "InitiateSegmentedRead", false, exchange, [&](bool ok) {
        const auto dataRead = static_cast<uint32_t>(data.size());
        // After a failure these are still 0 and empty, as just a matched answer sets them.
        Return<uint32_t>(command, 1, completeSize);
        Return<uint32_t>(command, 2, dataRead);
        command.SetReturnParameterData(3, data.data(), dataRead);
        if (!ok)
        {
            if (sent)
            {
                // The slave's own code, or the time-out's when it never answered.
                m_exchange.AbortTransfer(target, m_mailboxes, station, index, subIndex,
                                         abortCode != 0 ? abortCode : CEtherCatSdoExchange::kSdoTimedOut);
            }
            Unlock(&command);
        }
        else if (dataRead >= completeSize)
        {
            ReleaseLocks(command, target);
        }
        else
        {
            // Nothing is unlocked here: the segments that follow rely on the locks and on these
            // members. With a size of 100 and a mailbox length of 30, 20 bytes are returned now
            // and 80 remain.
            m_transferIndex = index;
            m_transferSubIndex = completeAccess ? 0 : subIndex;
            m_transferRemaining = remaining;
        }
    });
}

// Sends the caller's abort code for an object and gives up the locks that an open transfer kept.
// No response id is set, so the command is done once the echo has been checked.
bool CGatewayEtherCatDevice::AbortTransfer(CCommandRoot& command, const SEtherCatTarget& target)
{
    // Without the lock nothing is sent and the command gets no result from here.
    if (!Lock(&command))
    {
        return false;
    }
    LogBegin("AbortTransfer");
    uint16_t station = 0;
    CErrorInfo errorInfo;
    const auto index = Input<uint16_t>(command, 0);
    const auto subIndex = Input<uint8_t>(command, 1);
    const auto abortCode = Input<uint32_t>(command, 2);
    bool ok = false;
    if (BeginExchange(command, station, errorInfo))
    {
        // The abort code takes the place of the value in the SDO record.
        SRequest request = ObjectRequest(EtherCat::kAbortSdoTransferRequest, CEtherCatMailboxCommands::kSdoAbort,
                                         index, subIndex, abortCode);
        // The mask 0xEF leaves the toggle bit out of the echo comparison.
        request.echo = {static_cast<uint8_t>(~kSdoToggle), true, false};
        SResult result;
        uint32_t unused = 0;
        const bool sent = Exchange(target, command, station, request, result, unused, errorInfo);
        // An abort sent with a code other than 0 gives result 0 with that code as the error; just
        // code 0 gives result 1.
        ok = sent && abortCode == 0;
        if (sent && abortCode != 0)
        {
            errorInfo.SetErrorWithProducer(abortCode, nullptr);
        }
    }
    LogEnd("AbortTransfer");
    command.SetResult(ok ? 1 : 0, &errorInfo);
    // Runs even when the abort could not be sent, so that the locks of the transfer are not left
    // behind.
    ReleaseLocks(command, target);
    return ok;
}

bool CGatewayEtherCatDevice::ReadEscRegister(CCommandRoot& command, const SEtherCatTarget& target)
{
    return AccessEscRegister(command, target, false);
}

bool CGatewayEtherCatDevice::WriteEscRegister(CCommandRoot& command, const SEtherCatTarget& target)
{
    return AccessEscRegister(command, target, true);
}

// Common path of register reads and writes. The slave is addressed by station or by position,
// depending on what the command names, and the write flag selects datagram, buffer and log words.
bool CGatewayEtherCatDevice::AccessEscRegister(CCommandRoot& command, const SEtherCatTarget& target, bool write)
{
    if (!Lock(&command))
    {
        return false;
    }
    int station = 0;
    int position = 0;
    uint16_t address = 0;
    const auto escRegister = Input<uint16_t>(command, 0);
    const auto length = Input<uint16_t>(command, 1);
    std::vector<uint8_t> buffer = EtherCatEscRegisterAccess::Buffer(command, length, write);
    uint16_t answered = 0;
    CErrorInfo errorInfo;
    bool ok = false;
    // A command whose addressing cannot be determined ends with a bad parameter error, without a
    // telegram or log lines.
    if (!CEtherCatEscRegisterRequests::SelectAddressing(*this, command, &station, &position, &address))
    {
        SetGatewayFailure(ErrorCode::kBadParameter, errorInfo);
    }
    else
    {
        // A station of 0 stands for addressing by position.
        const uint8_t code = EtherCatEscRegisterAccess::DatagramCode(station != 0, write);
        std::string begin;
        std::string end;
        EscRegisterLogWords(write, station != 0, begin, end);
        LogText([&] { return "Begin Command: " + begin + "\n"; });
        ok = m_executor.RunRegisterRequest(code, target, address, escRegister, length, buffer.data(), &answered,
                                           errorInfo);
        LogEnd(end.c_str());
    }
    // Reached on success and failure alike, so the command receives a result in both cases.
    EtherCatEscRegisterAccess::ReturnResult(command, ok, errorInfo, answered, buffer, write);
    Unlock(&command);
    return ok;
}

SRequest CGatewayEtherCatDevice::ExpeditedDownloadRequest(uint16_t index, uint8_t subIndex, uint32_t value,
                                                          uint32_t length)
{
    // Bits 2 and 3 hold the number of unused bytes: length 4 gives 0x23, 3 gives 0x27, 2 gives
    // 0x2B and 1 gives 0x2F.
    SRequest request = ObjectRequest(EtherCat::kSdoDownloadExpeditedRequest,
                                     static_cast<uint8_t>(0x23 | ((4 - length) & 3) << 2), index, subIndex, value);
    request.echo = {0xFF, true, false};
    ExpectDownloadResponse(request, EtherCat::kSdoDownloadExpeditedResponse);
    return request;
}

// Prepares the first request of an upload in m_uploadRequest. The reference returned is to that
// member, so the next call overwrites it.
SRequest& CGatewayEtherCatDevice::InitiateUploadRequest(uint32_t requestId, uint16_t index, uint8_t subIndex,
                                                        bool completeAccess)
{
    // A new request in the buffers of the last one.
    std::vector<uint8_t> placeholders = std::move(m_uploadRequest.expected.data);
    // Replaces the whole request, so no field of the last one survives; the placeholder buffer was
    // moved out first to save it from this.
    m_uploadRequest = UploadRequest(requestId, index, subIndex, completeAccess);
    SRequest& request = m_uploadRequest;
    // Set for the expedited request too, because the slave may answer either request in either
    // form.
    request.responseId = EtherCat::kSdoUploadNormalResponse;
    request.expected.command = static_cast<uint8_t>(request.record.command | 0x01);
    request.matches = [](const SEtherCatSdoRecord& expected, const SEtherCatSdoRecord& answer) {
        // The lower four bits are the slave's choice: with 0x41 expected, an expedited 0x43 passes
        // and 0x60 does not. Complete access lies within the mask, so the answer must agree on it.
        return ((expected.command ^ answer.command) & kUploadAnswerMask) == 0 && SameObject(expected, answer);
    };
    // Room for all a normal answer holds, whatever size the caller expects: the bytes taken are
    // those the answer carries. The placeholders stay as they were made: the exchange only reads
    // them.
    if (placeholders.size() != CEtherCatSdoExchange::kNormalDataSize)
    {
        placeholders.assign(CEtherCatSdoExchange::kNormalDataSize, kFiller);
    }
    request.expected.data = std::move(placeholders);
    request.expectedLength = static_cast<uint16_t>(kFixedLength + CEtherCatSdoExchange::kNormalDataSize);
    return request;
}

// Prepares the request for the next segment of the open upload in m_segmentRequest, which the next
// call overwrites. Object and remaining size come from the m_transfer members.
SRequest& CGatewayEtherCatDevice::UploadSegmentRequest(uint8_t toggle)
{
    // A new request in the buffers of the last one.
    std::vector<uint8_t> reserved = std::move(m_segmentRequest.record.data);
    std::vector<uint8_t> placeholders = std::move(m_segmentRequest.expected.data);
    // Clears all other fields; both buffers were moved out beforehand so that their memory can be
    // used again.
    m_segmentRequest = SRequest();
    SRequest& request = m_segmentRequest;
    request.requestId = EtherCat::kSdoUploadSegmentRequest;
    // Gives 0x60 for toggle 0 and 0x70 for toggle 1.
    request.record.command = static_cast<uint8_t>(0x60 | toggle << 4);
    // Seven zero bytes fill the request up to the fixed 10 bytes: 3 of segment header and 7 of
    // data.
    reserved.assign(7, 0);
    request.record.data = std::move(reserved);
    // A segment request names no object, so the echo is checked by its command bits alone.
    request.echo = {0xF0, false, false};
    // Not part of the telegram: this is the object by which an abort of the slave is recognised.
    request.index = m_transferIndex;
    request.subIndex = m_transferSubIndex;
    request.responseId = EtherCat::kSdoUploadSegmentResponse;
    // The placeholders stay as they were made: the exchange only reads them.
    if (placeholders.size() != CEtherCatSdoExchange::kSegmentDataSize)
    {
        placeholders.assign(CEtherCatSdoExchange::kSegmentDataSize, kFiller);
    }
    request.expected.data = std::move(placeholders);
    request.expectedLength = static_cast<uint16_t>(kSegmentHeader + CEtherCatSdoExchange::kSegmentDataSize);
    // The size check works with the count as it is now, so the request has to be built anew after
    // each segment taken.
    CEtherCatSdoExchange::ExpectUploadSegment(request, m_transferRemaining);
    return request;
}

bool CGatewayEtherCatDevice::TakeUploadSegment(const SResult& result, uint32_t& count, CErrorInfo& errorInfo)
{
    // An answer below the fixed 10 bytes is refused before anything is counted; count and
    // m_transferRemaining keep their values.
    if (result.mailbox.length < kFixedLength)
    {
        SetGatewayFailure(ErrorCode::kBadDataSizeReceived, errorInfo);
        return false;
    }
    // Also lowers m_transferRemaining, so it must run exactly once for each matched segment.
    count = CEtherCatSdoExchange::TakeSegment(result, m_transferRemaining);
    return true;
}

// Builds one segment of a download from the first count bytes of given, which must hold at least
// that many. The toggle must be 0 or 1.
SRequest CGatewayEtherCatDevice::DownloadSegmentRequest(uint8_t toggle, const std::vector<uint8_t>& given,
                                                        size_t count, bool last) const
{
    SRequest request;
    request.requestId = EtherCat::kSdoDownloadSegmentRequest;
    // Bits 1 to 3 hold the unused bytes of a short segment and bit 0 marks the last: toggle 1 with
    // 3 last bytes gives 0x10, 0x08 and 0x01, together 0x19.
    request.record.command = static_cast<uint8_t>(toggle << 4 | (count < 7 ? 7 - count : 0) << 1 | (last ? 1 : 0));
    request.record.data.assign(given.begin(), given.begin() + static_cast<std::ptrdiff_t>(count));
    // A short segment is padded with zeros to 7 bytes, the least a segment carries.
    request.record.data.resize(std::max<size_t>(count, 7), 0);
    // Up to 7 bytes the length is the fixed 10; 20 bytes give 23.
    request.dataLength = static_cast<uint16_t>(count <= 7 ? kFixedLength : count + kSegmentHeader);
    request.echo = {0xFF, false, false};
    request.index = m_transferIndex;
    request.subIndex = m_transferSubIndex;
    request.responseId = EtherCat::kSdoDownloadSegmentResponse;
    request.expected.command = static_cast<uint8_t>(0x20 | toggle << 4);
    request.expected.data.assign(7, kFiller);
    request.matches = [](const SEtherCatSdoRecord& expected, const SEtherCatSdoRecord& answer) {
        // The specifier and the toggle must agree (0x20 or 0x30). The answer names no object, so
        // none is compared.
        return ((expected.command ^ answer.command) & 0xF0) == 0;
    };
    return request;
}

// The data bytes one download segment can carry: a write mailbox of 16 bytes leaves 7, one of 128
// leaves 119.
uint32_t CGatewayEtherCatDevice::SegmentCapacity() const
{
    // A segment never holds more than its buffer, whatever the mailbox.
    return std::min<uint32_t>(m_mailboxes.writeSize - kSegmentOverhead, CEtherCatSdoExchange::kSegmentDataSize);
}

// Collects what the init command tables need. The parameter numbers are tied to the layout of the
// command, so their order must not change.
SEtherCatEsmInputs CGatewayEtherCatDevice::EsmInputs(CCommandRoot& command)
{
    SEtherCatEsmInputs inputs;
    CEtherCatEscRegisterRequests::GetPositionAddr(*this, &command, &inputs.positionAddress);
    CEtherCatEscRegisterRequests::GetStationId(*this, &command, &inputs.stationAddress);
    inputs.vendorId = Input<uint32_t>(command, 0);
    inputs.productCode = Input<uint32_t>(command, 1);
    inputs.revisionNo = Input<uint32_t>(command, 2);
    inputs.smMBoxOut = Input<uint64_t>(command, 3);
    inputs.smMBoxIn = Input<uint64_t>(command, 4);
    inputs.smOutputs = Input<uint64_t>(command, 5);
    inputs.smInputs = Input<uint64_t>(command, 6);
    command.GetParameterData(7, inputs.fmmu0.data(), static_cast<uint32_t>(inputs.fmmu0.size()));
    command.GetParameterData(8, inputs.fmmu1.data(), static_cast<uint32_t>(inputs.fmmu1.size()));
    return inputs;
}

// Builds the init command list and ends the command. It unlocks without locking, so the caller
// must already hold the gateway's lock.
bool CGatewayEtherCatDevice::BuildEsm(CCommandRoot& command, CEtherCatStateMachine* stateMachine,
                                      const SEtherCatEsmInputs& inputs)
{
    CErrorInfo errorInfo;
    bool ok = false;
    if (stateMachine != nullptr)
    {
        LogBegin("InitEsm");
        ok = stateMachine->BuildInitCommands(inputs);
        LogEnd("InitEsm");
    }
    else
    {
        // Without a state machine the command fails with a bad parameter error instead of
        // dereferencing null.
        SetGatewayFailure(ErrorCode::kBadParameter, errorInfo);
    }
    command.SetResult(ok ? 1 : 0, &errorInfo);
    Return<uint32_t>(command, 0, errorInfo.GetErrorCode());
    Unlock(&command);
    return ok;
}

// Compares the whole word: a raw AL status with its error bit set, such as 0x12, is no state here
// and has to be masked to the low four bits first.
bool CGatewayEtherCatDevice::IsEsmState(uint16_t state)
{
    return state == EsmState::kInit || state == EsmState::kPreOperational || state == EsmState::kBoot ||
           state == EsmState::kSafeOperational || state == EsmState::kOperational;
}

uint64_t CGatewayEtherCatDevice::MailboxLength(uint64_t image)
{
    // The shift binds before the mask, so this takes bits 16 to 31.
    return image >> 16 & 0xFFFF;
}

SEtherCatMailboxConfiguration CGatewayEtherCatDevice::MailboxesOf(uint64_t writeImage, uint64_t readImage)
{
    // In the order start and size of the write mailbox, then of the read mailbox. An image with
    // the low half 0x00801000 gives start 0x1000 and size 0x80.
    return {static_cast<uint16_t>(writeImage & 0xFFFF), static_cast<uint16_t>(MailboxLength(writeImage)),
            static_cast<uint16_t>(readImage & 0xFFFF), static_cast<uint16_t>(MailboxLength(readImage))};
}
