/*
 * Turns CANopen commands into CAN frames, sends and reads them through the interface manager with
 * nested transmit and receive commands, and writes what comes back into the command's return
 * values. ProcessCommand picks a handler by command id; the handler gets or checks the lock, fills
 * m_requestFrame and, for a confirmed SDO service, calls Exchange, which sends, waits for a
 * matching m_answerFrame and aborts a transfer left unanswered. The lock guards these shared
 * frames and commands, so AbortSdoTransfer, which runs without it, has its own. A segmented
 * transfer keeps the lock from its initiate to its last segment, and a network indication keeps it
 * for the transfer that follows. Finish sets the result and gives the lock back when the sequence
 * is over.
 */
#include "protocol/GatewayCANopenToI.h"

#include "core/command/LayerParameterStack.h"
#include "core/platform/DvxClock.h"
#include "interface/InterfaceManager.h"
#include "protocol/Command_PS_CANopen.h"
#include "protocol/InterfaceCommandPair.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace
{
using C = CCommand_PS_CANopen;

constexpr const char* kCallerText = "CGatewayCANopenToI";

// Ids of the interface commands that the nested commands are constructed with: the first for
// m_transmitCommand and m_abortCommand, the second for m_receiveCommand.
constexpr uint32_t kTransmitCanFrame = 0x00010001;
constexpr uint32_t kReceiveCanFrame = 0x00010003;
// "Transmit CAN-Frame" inputs and "Receive CAN-Frame" returns; the receive's filter inputs.
constexpr int kFrameCobId = 0;
constexpr int kFrameRtr = 1;
constexpr int kFrameDlc = 2;
constexpr int kFrameData = 3;
constexpr int kFilterCobId = 0;
constexpr int kFilterRtr = 1;

// The NMT and LSS services have fixed COB-IDs, so their commands carry none; the SDO commands
// bring theirs as inputs.
constexpr uint32_t kNmtCobId = 0;
constexpr uint32_t kLssRequestCobId = 0x7E5;
constexpr uint32_t kLssAnswerCobId = 0x7E4;

// Command specifiers (byte 0 shifted right by 5) of the client's requests and the server's answers.
constexpr uint8_t kClientDownloadSegment = 0;
constexpr uint8_t kClientInitiateDownload = 1;
constexpr uint8_t kClientInitiateUpload = 2;
constexpr uint8_t kClientUploadSegment = 3;
constexpr uint8_t kClientNetworkIndication = 7;
// The server numbers its answers differently from the client's requests: 1 is an initiate download
// from the client but a download segment from the server. The two must not be compared directly;
// MatchesRequest pairs them by a table.
constexpr uint8_t kServerUploadSegment = 0;
constexpr uint8_t kServerDownloadSegment = 1;
constexpr uint8_t kServerInitiateUpload = 2;
constexpr uint8_t kServerInitiateDownload = 3;
constexpr uint8_t kAbort = 4;
constexpr uint8_t kServerNetworkIndication = 7;

// Whole command bytes with the specifier already in the top three bits: 0x60 >> 5 is 3,
// kClientUploadSegment. A download segment needs no such constant because its specifier is 0.
constexpr uint8_t kInitiateDownloadRequest = 0x20;
constexpr uint8_t kInitiateUploadRequest = 0x40;
constexpr uint8_t kUploadSegmentRequest = 0x60;
constexpr uint8_t kAbortRequest = 0x80;
constexpr uint8_t kNetworkIndicationRequest = 0xE0;
constexpr uint8_t kToggleBit = 0x10;
// The widest values of the unused-bytes fields: three bits in a segment's command byte, two bits
// in an expedited one.
constexpr uint8_t kLargestUnusedSegmentBytes = 7;
constexpr uint8_t kLargestUnusedExpeditedBytes = 3;
// CiA 301 "SDO protocol timed out".
constexpr uint32_t kSdoTimeoutAbortCode = 0x05040000;

// Parameter indices shared by the SDO commands.
constexpr int kClientToServer = 0;
// AbortSdoTransfer takes only the first of these two, as no answer is awaited; its own inputs
// therefore start at 1, where those of the other SDO commands start at 2.
constexpr int kServerToClient = 1;

uint8_t Specifier(const CCANopenFrame& frame)
{
    return static_cast<uint8_t>(frame.data[0] >> 5);
}

bool IsAbort(const CCANopenFrame& answer)
{
    return Specifier(answer) == kAbort;
}

// The bytes a server's answer must carry for what its command byte states: the command byte and
// the multiplexer, the data an expedited upload or a segment announces, the size of a segmented
// upload, the code of an abort.
uint16_t StatedLength(const CCANopenFrame& answer)
{
    const uint8_t commandByte = answer.data[0];
    // Bit 0 states a size only in the answer to an initiate upload. In an upload segment the same
    // bit marks the last one, so that case leaves it out.
    const bool sizeIndicated = (commandByte & 0x01) != 0;
    switch (Specifier(answer))
    {
    case kServerUploadSegment:
        // Bits 3 to 1 count the unused bytes. A command byte of 0x05 leaves 2 unused, so the frame
        // needs 8 - 2 = 6 bytes: the command byte and five of data.
        return static_cast<uint16_t>(CCANopenFrame::kMaximumLength - (commandByte >> 1 & 0x07));
    case kServerDownloadSegment:
        return 1;
    case kServerInitiateUpload:
        if ((commandByte & 0x02) != 0)
        {
            // Bits 3 and 2 count the unused bytes, but only when the size is indicated. 0x4B
            // leaves 2 unused, so 6 bytes are needed: four of header and two of data. Without a
            // size all eight must be there.
            return static_cast<uint16_t>(CCANopenFrame::kMaximumLength - (sizeIndicated ? commandByte >> 2 & 0x03 : 0));
        }
        // A segmented upload carries its total size in bytes 4 to 7 if it states one; otherwise
        // the frame may end after the multiplexer.
        return sizeIndicated ? CCANopenFrame::kMaximumLength : 4;
    case kServerInitiateDownload:
    case kServerNetworkIndication:
        return 4;
    default:
        // An abort needs all eight bytes, as its code fills the last four. Specifiers without a
        // case of their own are held to the same length.
        return CCANopenFrame::kMaximumLength;
    }
}

uint16_t ReadUInt16(const CCANopenFrame& frame, size_t offset)
{
    // CANopen sends the low byte first: the bytes 0x18, 0x10 give 0x1018.
    return static_cast<uint16_t>(frame.data[offset] | frame.data[offset + 1] << 8);
}

uint32_t ReadUInt32(const CCANopenFrame& frame, size_t offset)
{
    // Each byte is widened before its shift. As a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<uint32_t>(frame.data[offset]) | static_cast<uint32_t>(frame.data[offset + 1]) << 8 |
           static_cast<uint32_t>(frame.data[offset + 2]) << 16 | static_cast<uint32_t>(frame.data[offset + 3]) << 24;
}

void WriteUInt16(CCANopenFrame& frame, size_t offset, uint16_t value)
{
    frame.data[offset] = static_cast<uint8_t>(value);
    frame.data[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void WriteUInt32(CCANopenFrame& frame, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
    {
        // The lowest byte goes first: 0x05040000 is written as 00 00 04 05.
        frame.data[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// An 8-byte request: the command byte, then index and subindex (or network and node) and zeros.
void BuildRequest(CCANopenFrame& frame, uint32_t cobId, uint8_t commandByte, uint16_t index = 0, uint8_t subIndex = 0)
{
    // The frames are members used again by one command after another, so what the last one left
    // must go first. The callers write only the bytes they need and count on the rest being zero.
    frame.Clear();
    frame.cobId = cobId;
    frame.dlc = CCANopenFrame::kMaximumLength;
    frame.data[0] = commandByte;
    WriteUInt16(frame, 1, index);
    frame.data[3] = subIndex;
}

// The abort code of an abort answer, else 0.
uint32_t AbortCodeOf(const CCANopenFrame& answer)
{
    // An abort whose code is 0 looks like no abort here. Exchange turns that case into a failure,
    // so after a successful Exchange a 0 does mean that the server did not abort.
    return IsAbort(answer) ? ReadUInt32(answer, 4) : 0;
}

// Up to count bytes from the offset, only those within the frame's length (a view of the frame).
std::span<const uint8_t> DataBytes(const CCANopenFrame& frame, size_t offset, size_t count)
{
    // The inner max keeps the end from falling before the offset, where the subtraction below
    // would wrap. With offset 1, count 7 and a length of 4 the end is 4 and three bytes are given;
    // with a length of 0 the view is empty.
    const size_t end = std::min<size_t>(offset + count, std::max<size_t>(frame.dlc, offset));
    return std::span<const uint8_t>(frame.data).subspan(offset, end - offset);
}

// Needs static storage, because AnswerBytes hands out a view of it that outlives the call.
constexpr std::array<uint8_t, CCANopenFrame::kMaximumLength> kNoData{};

// The data of an upload answer: none without an answer, zeros for an abort.
std::span<const uint8_t> AnswerBytes(const CCANopenFrame& answer, bool ok, bool answered, size_t offset, size_t count)
{
    if (!ok)
    {
        return {};
    }
    // With ok set, a missing answer means an abort, and the return keeps its full size. The count
    // must not exceed kMaximumLength, the number of zeros there are to view.
    return answered ? DataBytes(answer, offset, count) : std::span<const uint8_t>(kNoData).first(count);
}

// A return of bytes, copied straight from the frame: the answer path allocates nothing.
void SetReturnView(CCommandRoot& command, int index, std::span<const uint8_t> bytes)
{
    command.SetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool IsSdoTransferRequest(const CCANopenFrame& request)
{
    // Covers the specifiers 0 to 3, initiates and segments in both directions. A network
    // indication is left out, so Exchange sends no abort when one stays unanswered.
    return Specifier(request) <= kClientUploadSegment;
}

bool IsInitiateRequest(const CCANopenFrame& request)
{
    return Specifier(request) == kClientInitiateDownload || Specifier(request) == kClientInitiateUpload;
}
}

CGatewayCANopenToI::CGatewayCANopenToI() : CGatewayCANopenToI(nullptr)
{
}

CGatewayCANopenToI::CGatewayCANopenToI(const char* producerName)
    : m_producerName(producerName),
      m_transmitCommand(kTransmitCanFrame),
      m_receiveCommand(kReceiveCanFrame),
      m_abortCommand(kTransmitCanFrame)
{
    if (m_producerName != nullptr)
    {
        StampProducer(m_producerName);
    }
}

CGatewayCANopenToI::~CGatewayCANopenToI() = default;

std::unique_ptr<CGateway> CGatewayCANopenToI::Clone() const
{
    return CloneAs<CGatewayCANopenToI>();
}

bool CGatewayCANopenToI::InitErrorHandling()
{
    CGateway::InitErrorHandling();
    // Stamped after the base class has run, so that the name given to the constructor is the last
    // producer set. Without a name the base class's producer stays.
    if (m_producerName != nullptr)
    {
        StampProducer(m_producerName);
    }
    return true;
}

int CGatewayCANopenToI::SetLayerParameterStack(CCommandRoot* command)
{
    const std::lock_guard<CDvxLightMutex> guard(m_indicationMutex);
    // Only a command whose owner holds the lock may change the parameters of the shared commands;
    // others get false and nothing is handed down. m_abortCommand is not in the list below because
    // AbortSdoTransfer, which needs no lock, gives it a stack on each call.
    if (command == nullptr || !m_lock || !m_lock->IsLockedBy(LockOwnerOf(*command)))
    {
        return false;
    }
    return m_handedDown.HandDown(command, {&m_transmitCommand, &m_receiveCommand});
}

int CGatewayCANopenToI::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                       uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    using Handler = bool (CGatewayCANopenToI::*)(CCommandRoot&, const SLink&);
    // The first row with the command's id decides the handler, and an id without a row ends in
    // false. A new command needs its row and a larger array size.
    static constexpr std::array<std::pair<uint32_t, Handler>, 12> kHandlers = {{
        {C::kInitiateSdoDownload, &CGatewayCANopenToI::InitiateSdoDownload},
        {C::kDownloadSdoSegment, &CGatewayCANopenToI::DownloadSdoSegment},
        {C::kInitiateSdoUpload, &CGatewayCANopenToI::InitiateSdoUpload},
        {C::kUploadSdoSegment, &CGatewayCANopenToI::UploadSdoSegment},
        {C::kAbortSdoTransfer, &CGatewayCANopenToI::AbortSdoTransfer},
        {C::kNetworkIndication, &CGatewayCANopenToI::NetworkIndication},
        {C::kSendNmtService, &CGatewayCANopenToI::SendNmtService},
        {C::kSendCanFrame, &CGatewayCANopenToI::SendCanFrame},
        {C::kRequestCanFrame, &CGatewayCANopenToI::RequestCanFrame},
        {C::kReadCanFrame, &CGatewayCANopenToI::ReadCanFrame},
        {C::kSendLssFrame, &CGatewayCANopenToI::SendLssFrame},
        {C::kReadLssFrame, &CGatewayCANopenToI::ReadLssFrame},
    }};
    return RunCommandFrame(command, lowerLayer, kCallerText,
                           [&](CCommandRoot& current, CInterfaceManager* interfaceManager) {
                               // Tested before a handler runs, so that without an interface
                               // manager neither the lock nor the shared frames are touched.
                               // SendFrame relies on this when it is called directly.
                               if (interfaceManager == nullptr)
                               {
                                   return false;
                               }
                               // Lives only as long as this call, so a handler may pass it down
                               // but must not keep it.
                               const SLink link{interfaceManager, lowerLayerHandle, transactionHandle};
                               for (const auto& [commandId, handler] : kHandlers)
                               {
                                   if (commandId == current.GetCommandId())
                                   {
                                       return (this->*handler)(current, link);
                                   }
                               }
                               return false;
                           });
}

// Decides whether a received frame belongs to the request in three steps: its length, its
// specifier against the request's, and bytes 1 to 3 where the request names an object or a node.
// AwaitAnswer skips a frame that fails one of them and goes on reading.
bool CGatewayCANopenToI::MatchesRequest(const CCANopenFrame& request, const CCANopenFrame& answer)
{
    // A frame shorter than its command byte states would be read with bytes the server never sent.
    if (answer.rtr != 0 || answer.dlc == 0 || answer.dlc < StatedLength(answer))
    {
        return false;
    }
    const uint8_t client = Specifier(request);
    const uint8_t server = Specifier(answer);
    // An abort can come in place of the answer to any request, so it skips the pairing but still
    // has to pass the multiplexer test below.
    if (server != kAbort)
    {
        static constexpr std::array<std::pair<uint8_t, uint8_t>, 5> kAnswerOf = {{
            {kClientDownloadSegment, kServerDownloadSegment},
            {kClientInitiateDownload, kServerInitiateDownload},
            {kClientInitiateUpload, kServerInitiateUpload},
            {kClientUploadSegment, kServerUploadSegment},
            {kClientNetworkIndication, kServerNetworkIndication},
        }};
        const auto pair = std::find_if(kAnswerOf.begin(), kAnswerOf.end(),
                                       [&](const auto& entry) { return entry.first == client; });
        if (pair == kAnswerOf.end() || pair->second != server)
        {
            return false;
        }
    }
    // Segment requests and their answers name no object, so for them the specifier alone decides.
    // For the others bytes 1 to 3 must be equal: an upload of 0x1018 subindex 1 sends 18 10 01,
    // and an answer with 18 10 02 is refused, even if it is an abort.
    const bool multiplexed =
        client == kClientInitiateDownload || client == kClientInitiateUpload || client == kClientNetworkIndication;
    return !multiplexed || std::equal(request.data.begin() + 1, request.data.begin() + 4, answer.data.begin() + 1);
}

bool CGatewayCANopenToI::TransmitFrame(const SLink& link, const CCANopenFrame& frame, CErrorInfo* errorInfo)
{
    if (link.interfaceManager == nullptr)
    {
        return false;
    }
    // Drops what still waits at the port, so that a late answer to an earlier request is not taken
    // for the answer to this one. It has to come before the send; after it, the awaited answer
    // could be dropped.
    link.interfaceManager->ResetPort(link.interfaceHandle, nullptr);
    return SendFrame(link, m_transmitCommand, frame, errorInfo);
}

// Sends without resetting the port, on the transmit command the caller names. It does not test the
// interface manager, which must not be null.
bool CGatewayCANopenToI::SendFrame(const SLink& link, CCommandRoot& transmitCommand, const CCANopenFrame& frame,
                                   CErrorInfo* errorInfo)
{
    // The error info is the command's result (cleared when it has none) once the command ran.
    transmitCommand.ResetStatus();
    // One capped length serves both the DLC input and the data, so the two agree and no more than
    // kMaximumLength bytes are read from the frame.
    const uint8_t dlc = static_cast<uint8_t>(std::min<uint16_t>(frame.dlc, CCANopenFrame::kMaximumLength));
    SetInputValue<uint32_t>(transmitCommand, kFrameCobId, frame.cobId);
    SetInputValue<uint32_t>(transmitCommand, kFrameRtr, frame.rtr);
    SetInputValue<uint8_t>(transmitCommand, kFrameDlc, dlc);
    transmitCommand.SetParameterData(kFrameData, frame.data.data(), dlc);
    const bool result =
        link.interfaceManager->ExecuteCommand(&transmitCommand, link.interfaceHandle, link.transactionHandle);
    transmitCommand.GetErrorInfo(errorInfo);
    return result;
}

bool CGatewayCANopenToI::ReceiveFrame(const SLink& link, uint32_t cobIdFilter, uint32_t timeout,
                                      CErrorInfo* errorInfo, CCANopenFrame& frame)
{
    if (link.interfaceManager == nullptr)
    {
        return false;
    }
    m_receiveCommand.ResetStatus();
    // The nested command is reused, so the time-out is set for each read; the callers pass a
    // shrinking one.
    m_receiveCommand.SetTimeout(timeout);
    SetInputValue<uint32_t>(m_receiveCommand, kFilterCobId, cobIdFilter);
    SetInputValue<uint32_t>(m_receiveCommand, kFilterRtr, 0);
    const bool result =
        link.interfaceManager->ExecuteCommand(&m_receiveCommand, link.interfaceHandle, link.transactionHandle);
    // The frame is refilled whatever the result, so a failed read leaves nothing of an earlier
    // answer. Its content counts only when the method returns true.
    frame.Clear();
    m_receiveCommand.GetReturnParameterData(kFrameCobId, &frame.cobId, sizeof(frame.cobId));
    m_receiveCommand.GetReturnParameterData(kFrameRtr, &frame.rtr, sizeof(frame.rtr));
    // The return is a single byte while the frame's field is wider, so it is read into a byte
    // first and then capped.
    uint8_t dlc = 0;
    m_receiveCommand.GetReturnParameterData(kFrameDlc, &dlc, sizeof(dlc));
    frame.dlc = std::min<uint16_t>(dlc, CCANopenFrame::kMaximumLength);
    // Taken from the data return itself, not from the DLC. If fewer bytes came than the DLC
    // states, the rest stay as Clear left them.
    const uint32_t length = std::min<uint32_t>(m_receiveCommand.GetReturnParameterLength(kFrameData),
                                               CCANopenFrame::kMaximumLength);
    if (length != 0)
    {
        m_receiveCommand.GetReturnParameterData(kFrameData, frame.data.data(), length);
    }
    m_receiveCommand.GetErrorInfo(errorInfo);
    return result;
}

bool CGatewayCANopenToI::AwaitAnswer(const SLink& link, uint32_t answerCobId, uint32_t timeout,
                                     CErrorInfo* errorInfo)
{
    // Each read waits only for what is left of the time-out, so that other answers coming now and
    // then cannot stretch the wait.
    const uint32_t start = CDvxClock::GetTickCount();
    // Tells a server that answered something else from one that was silent; the error reported at
    // the end depends on it.
    bool otherAnswerSeen = false;
    uint32_t elapsed = 0;
    do
    {
        CErrorInfo readError;
        // The subtraction cannot wrap, because the loop goes on only while elapsed is below the
        // time-out. With a time-out of 1000 and a stray answer after 300, the next read waits 700.
        // A time-out of 0 still gets one read.
        if (ReceiveFrame(link, answerCobId, timeout - elapsed, &readError, m_answerFrame))
        {
            if (MatchesRequest(m_requestFrame, m_answerFrame))
            {
                *errorInfo = CErrorInfo();
                return true;
            }
            otherAnswerSeen = true;
        }
        else
        {
            *errorInfo = readError;
            // Once the line is gone, waiting out the rest of the time could bring no answer.
            if (IsLineGone(readError))
            {
                break;
            }
        }
        elapsed = CDvxClock::TicksSince(start);
    } while (elapsed < timeout);
    // Replaces the error of the last read. It is also the only error set when each read brought a
    // frame but none matched, so that a failure has a reason.
    if (otherAnswerSeen)
    {
        SetError(ErrorCode::kSdoResponseNotReceived, errorInfo);
    }
    return false;
}

// Runs one confirmed service: send, await, and check for an abort. True means that m_answerFrame
// holds a matching frame, which may still be an abort with a code, so the handlers test
// AbortCodeOf before they use it as a normal answer.
bool CGatewayCANopenToI::Exchange(CCommandRoot& command, const SLink& link, CErrorInfo* errorInfo)
{
    // Index and subindex are kept for the whole transfer, because segment requests do not carry
    // them and a later abort has to name the object. For 0x1018 subindex 1 the bytes kept are 18
    // 10 01.
    if (IsInitiateRequest(m_requestFrame))
    {
        std::copy_n(m_requestFrame.data.begin() + 1, m_transferMultiplexer.size(), m_transferMultiplexer.begin());
    }
    // A request that could not be sent is not followed by an abort; that is only for one that went
    // out and stayed unanswered.
    if (!TransmitFrame(link, m_requestFrame, errorInfo))
    {
        return false;
    }
    if (!AwaitAnswer(link, GetInputValue<uint32_t>(command, kServerToClient), command.GetTimeout(), errorInfo))
    {
        if (IsSdoTransferRequest(m_requestFrame))
        {
            AbortUnansweredTransfer(link);
        }
        return false;
    }
    // An abort is an abort whatever its code; one without a code cannot be passed on as the
    // server's reason.
    if (IsAbort(m_answerFrame) && AbortCodeOf(m_answerFrame) == 0)
    {
        SetError(ErrorCode::kSdoAbortWithoutCode, errorInfo);
        return false;
    }
    return true;
}

void CGatewayCANopenToI::AbortUnansweredTransfer(const SLink& link)
{
    // The server may hold the transfer open half-way; the abort ends it there, so that the next
    // transfer starts clean. Its own outcome changes nothing for the command.
    BuildRequest(m_requestFrame, m_requestFrame.cobId, kAbortRequest);
    // Names the object of the initiate even when it was a segment that got no answer. The request
    // frame is reused for the abort; its COB-ID was passed by value and so survives the clearing
    // in BuildRequest.
    std::copy(m_transferMultiplexer.begin(), m_transferMultiplexer.end(), m_requestFrame.data.begin() + 1);
    WriteUInt32(m_requestFrame, 4, kSdoTimeoutAbortCode);
    CErrorInfo ignored;
    // No answer is awaited, so the port is not reset here; the next TransmitFrame does that.
    SendFrame(link, m_transmitCommand, m_requestFrame, &ignored);
}

bool CGatewayCANopenToI::IsDataSizeValid(std::span<const uint8_t> data, size_t largest, CErrorInfo* errorInfo) const
{
    // With a largest size of 8, sizes 1 to 8 pass while 0 and 9 fail. The callers copy the data
    // into a frame without a further test, so they must ask here first.
    if (data.empty() || data.size() > largest)
    {
        SetError(ErrorCode::kBadParameter, errorInfo);
        return false;
    }
    return true;
}

// Unlike AwaitAnswer it takes the first frame that passes the COB-ID filter, whatever it holds. A
// failed read is tried again while time is left, and in the end the caller's missingCode is
// reported in place of the read's own error.
bool CGatewayCANopenToI::ReceiveAnyFrame(const SLink& link, uint32_t cobIdFilter, uint32_t timeout,
                                         uint32_t missingCode, CErrorInfo* errorInfo)
{
    const uint32_t start = CDvxClock::GetTickCount();
    uint32_t elapsed = 0;
    do
    {
        CErrorInfo readError;
        if (ReceiveFrame(link, cobIdFilter, timeout - elapsed, &readError, m_answerFrame))
        {
            *errorInfo = CErrorInfo();
            return true;
        }
        if (IsLineGone(readError))
        {
            break;
        }
        elapsed = CDvxClock::TicksSince(start);
    } while (elapsed < timeout);
    SetError(missingCode, errorInfo);
    return false;
}

void CGatewayCANopenToI::Finish(CCommandRoot& command, bool ok, const CErrorInfo& errorInfo, bool release)
{
    // The result is set while the lock is still held. Handlers must have written their return
    // values by now, since after the release another command may overwrite the shared frames.
    command.SetResult(ok, &errorInfo);
    if (release)
    {
        {
            const std::lock_guard<CDvxLightMutex> guard(m_indicationMutex);
            // The owner is compared because AbortSdoTransfer comes here without having taken the
            // lock: it must not wipe out another owner's indication. The owner's own one goes
            // before Unlock, so that it does not outlast the lock.
            if (m_indication.hold.GetOwner() == LockOwnerOf(command))
            {
                m_indication = SIndication();
            }
        }
        Unlock(&command);
    }
}

// The condition LockCommand hands to LockWithin: it says whether this owner may have the lock in
// view of a network indication that may be holding it.
bool CGatewayCANopenToI::MayTakeLock(uint32_t owner)
{
    const std::lock_guard<CDvxLightMutex> guard(m_indicationMutex);
    // Brought up to date before it is judged. An owner that comes too late must find its hold
    // expired, and not revive it through Follow.
    m_indication.hold.ExpireIfDue(m_lock.get());
    if (m_indication.hold.GetOwner() == owner && !m_indication.hold.HasExpired())
    {
        // The owner goes on in time: its hold no longer runs out, least of all under the command
        // it runs now.
        m_indication.hold.Follow();
    }
    return !m_indication.hold.KeepsOut(owner);
}

bool CGatewayCANopenToI::LockCommand(CCommandRoot& command, const SLink& link)
{
    const uint32_t owner = LockOwnerOf(command);
    // The wait is bounded by the command's own time-out. On failure the result is set here, so
    // callers just return false and must not call Finish.
    if (!LockWithin(&command, command.GetTimeout(), [this, owner] { return MayTakeLock(owner); }))
    {
        CErrorInfo errorInfo;
        SetError(ErrorCode::kTimeout, &errorInfo);
        command.SetResult(false, &errorInfo);
        return false;
    }
    uint32_t staleRoute = 0;
    {
        const std::lock_guard<CDvxLightMutex> guard(m_indicationMutex);
        // The mark makes the clearing abort go out once for an expired indication. The indication
        // itself stays, because IndicationStands still has to tell its owner that the time ran
        // out.
        if (m_indication.hold.HasExpired() && !m_indication.routeCleared)
        {
            m_indication.routeCleared = true;
            staleRoute = m_indication.cobId;
        }
    }
    // 0 stands for no route to clear. The COB-ID was copied out so that the mutex is free again
    // while the frame is sent.
    if (staleRoute != 0)
    {
        // The server routes the next transfer on that COB-ID to the indication's target; the
        // abort ends that before anything else reaches it.
        BuildRequest(m_requestFrame, staleRoute, kAbortRequest);
        // Index and subindex stay 0 in this abort, as it ends a route and not the transfer of a
        // known object.
        WriteUInt32(m_requestFrame, 4, kSdoTimeoutAbortCode);
        CErrorInfo ignored;
        TransmitFrame(link, m_requestFrame, &ignored);
    }
    return true;
}

bool CGatewayCANopenToI::IndicationStands(uint32_t owner, CErrorInfo& errorInfo)
{
    const std::lock_guard<CDvxLightMutex> guard(m_indicationMutex);
    // True also when there is no indication or it belongs to someone else. Only the owner of an
    // expired one is stopped, and just once: the indication is cleared below, so its next initiate
    // passes.
    if (m_indication.hold.GetOwner() != owner || !m_indication.hold.HasExpired())
    {
        return true;
    }
    // The route is gone: the transfer would reach the server's own objects.
    m_indication = SIndication();
    SetError(ErrorCode::kTimeout, &errorInfo);
    return false;
}

// Common start of both initiate commands. True means that the lock is held and the handler has to
// end with Finish; false means that the result is already set and the handler only returns.
bool CGatewayCANopenToI::BeginInitiate(CCommandRoot& command, const SLink& link)
{
    // An owner whose network indication succeeded holds the lock already and passes at once.
    if (!LockCommand(command, link))
    {
        return false;
    }
    CErrorInfo errorInfo;
    if (IndicationStands(LockOwnerOf(command), errorInfo))
    {
        return true;
    }
    Finish(command, false, errorInfo, true);
    return false;
}

bool CGatewayCANopenToI::InitiateSdoDownload(CCommandRoot& command, const SLink& link)
{
    if (!BeginInitiate(command, link))
    {
        return false;
    }
    enum : int
    {
        kExpedited = 2,
        kSizeIndicated,
        kUnusedBytes,
        kIndex,
        kSubIndex,
        kData
    };
    const uint32_t expedited = GetInputValue<uint32_t>(command, kExpedited);
    const uint32_t sizeIndicated = GetInputValue<uint32_t>(command, kSizeIndicated);
    const uint8_t unusedBytes = GetInputValue<uint8_t>(command, kUnusedBytes);
    const std::span<const uint8_t> data = command.GetParameterBytes(kData);
    CErrorInfo errorInfo;
    bool ok = false;
    if (IsDataSizeValid(data, C::kExpeditedDataSize, &errorInfo))
    {
        const bool expeditedWithSize = expedited != 0 && sizeIndicated != 0;
        // The count has a meaning only for expedited data with its size indicated, and a value
        // above 3 is sent as 0, since 4 << 2 would reach beyond its two bits. Two data bytes with
        // 2 unused give 0x20 | 0x08 | 0x02 | 0x01 = 0x2B.
        const uint8_t n = expeditedWithSize && unusedBytes <= kLargestUnusedExpeditedBytes ? unusedBytes : 0;
        BuildRequest(m_requestFrame, GetInputValue<uint32_t>(command, kClientToServer),
                     static_cast<uint8_t>(kInitiateDownloadRequest | n << 2 | (expedited != 0) << 1 | (sizeIndicated != 0)),
                     GetInputValue<uint16_t>(command, kIndex), GetInputValue<uint8_t>(command, kSubIndex));
        // Bytes 1 to 3 hold the multiplexer, so the data starts at 4. Bytes the caller did not
        // give stay 0, and the frame still goes out at full length.
        std::copy(data.begin(), data.end(), m_requestFrame.data.begin() + 4);
        ok = Exchange(command, link, &errorInfo);
    }
    const uint32_t abortCode = ok ? AbortCodeOf(m_answerFrame) : 0;
    // All returns are written in each case, as zeros after a failure. After an abort the COB-ID,
    // index and subindex are still given, together with the code.
    SetReturnValue<uint32_t>(command, 0, ok ? m_answerFrame.cobId : 0);
    SetReturnValue<uint16_t>(command, 1, ok ? ReadUInt16(m_answerFrame, 1) : 0);
    SetReturnValue<uint8_t>(command, 2, ok ? m_answerFrame.data[3] : 0);
    SetReturnValue<uint32_t>(command, 3, abortCode);
    // A segmented download that the server took keeps the lock for its segments.
    Finish(command, ok, errorInfo, !ok || expedited != 0 || abortCode != 0);
    return ok;
}

bool CGatewayCANopenToI::DownloadSdoSegment(CCommandRoot& command, const SLink& link)
{
    // Only the owner of the initiated transfer may send its segments.
    if (!CheckLock(&command))
    {
        return false;
    }
    enum : int
    {
        kToggle = 2,
        kUnusedBytes,
        kNoMoreSegments,
        kSegmentData
    };
    const uint32_t noMoreSegments = GetInputValue<uint32_t>(command, kNoMoreSegments);
    const std::span<const uint8_t> data = command.GetParameterBytes(kSegmentData);
    CErrorInfo errorInfo;
    bool ok = false;
    if (IsDataSizeValid(data, C::kSegmentDataSize, &errorInfo))
    {
        // Here a count that is too large is cut to 7, not dropped to 0 as in the expedited case.
        // Toggle set, 3 unused and no more segments give 0x10 | 0x06 | 0x01 = 0x17.
        const uint8_t n = std::min(GetInputValue<uint8_t>(command, kUnusedBytes), kLargestUnusedSegmentBytes);
        const uint8_t toggle = GetInputValue<uint32_t>(command, kToggle) != 0 ? kToggleBit : 0;
        BuildRequest(m_requestFrame, GetInputValue<uint32_t>(command, kClientToServer),
                     static_cast<uint8_t>(toggle | n << 1 | (noMoreSegments != 0)));
        std::copy(data.begin(), data.end(), m_requestFrame.data.begin() + 1);
        ok = Exchange(command, link, &errorInfo);
    }
    const uint32_t abortCode = ok ? AbortCodeOf(m_answerFrame) : 0;
    // The server's toggle goes back to the caller, who can compare it with the one sent. It is
    // read only from a real answer, since an abort's command byte has no such bit.
    const bool toggle = ok && abortCode == 0 && (m_answerFrame.data[0] & kToggleBit) != 0;
    SetReturnValue<uint32_t>(command, 0, ok ? m_answerFrame.cobId : 0);
    SetReturnValue<uint32_t>(command, 1, toggle ? 1 : 0);
    SetReturnValue<uint32_t>(command, 2, abortCode);
    // Any failure ends the sequence, a refused data size included: the lock goes and the caller
    // has to initiate again. Otherwise it is kept until the segment marked as the last.
    Finish(command, ok, errorInfo, noMoreSegments != 0 || !ok || abortCode != 0);
    return ok;
}

bool CGatewayCANopenToI::InitiateSdoUpload(CCommandRoot& command, const SLink& link)
{
    if (!BeginInitiate(command, link))
    {
        return false;
    }
    enum : int
    {
        kIndex = 2,
        kSubIndex
    };
    BuildRequest(m_requestFrame, GetInputValue<uint32_t>(command, kClientToServer), kInitiateUploadRequest,
                 GetInputValue<uint16_t>(command, kIndex), GetInputValue<uint8_t>(command, kSubIndex));
    CErrorInfo errorInfo;
    const bool ok = Exchange(command, link, &errorInfo);
    const uint32_t abortCode = ok ? AbortCodeOf(m_answerFrame) : 0;
    // The numbers of a server's answer; an abort or no answer leaves them 0.
    const bool answered = ok && abortCode == 0;
    // With 0 in place of an abort's command byte, the flags and the count below come out as 0
    // without tests of their own. 0x4F gives expedited 1, size indicated 1 and 3 unused bytes.
    const uint8_t commandByte = answered ? m_answerFrame.data[0] : 0;
    const bool expedited = (commandByte & 0x02) != 0;
    SetReturnValue<uint32_t>(command, 0, ok ? m_answerFrame.cobId : 0);
    SetReturnValue<uint32_t>(command, 1, expedited ? 1 : 0);
    SetReturnValue<uint32_t>(command, 2, commandByte & 0x01);
    SetReturnValue<uint8_t>(command, 3, static_cast<uint8_t>(commandByte >> 2 & 0x03));
    SetReturnValue<uint16_t>(command, 4, answered ? ReadUInt16(m_answerFrame, 1) : 0);
    SetReturnValue<uint8_t>(command, 5, answered ? m_answerFrame.data[3] : 0);
    // The bytes are cut at the frame's length, not by the unused count. The caller has to apply
    // return 3 to know how many of them are data.
    SetReturnView(command, 6, AnswerBytes(m_answerFrame, ok, answered, 4, C::kExpeditedDataSize));
    SetReturnValue<uint32_t>(command, 7, abortCode);
    // A segmented upload that the server began keeps the lock for its segments.
    Finish(command, ok, errorInfo, !answered || expedited);
    return ok;
}

bool CGatewayCANopenToI::UploadSdoSegment(CCommandRoot& command, const SLink& link)
{
    // A segment does not take the lock but must find it held by its own owner since the initiate;
    // otherwise it could land in another owner's transfer.
    if (!CheckLock(&command))
    {
        return false;
    }
    constexpr int kToggle = 2;
    BuildRequest(m_requestFrame, GetInputValue<uint32_t>(command, kClientToServer),
                 static_cast<uint8_t>(kUploadSegmentRequest |
                                      (GetInputValue<uint32_t>(command, kToggle) != 0 ? kToggleBit : 0)));
    CErrorInfo errorInfo;
    const bool ok = Exchange(command, link, &errorInfo);
    const uint32_t abortCode = ok ? AbortCodeOf(m_answerFrame) : 0;
    const bool answered = ok && abortCode == 0;
    const uint8_t commandByte = answered ? m_answerFrame.data[0] : 0;
    // An abort ends the transfer as a last segment does.
    const bool noMoreSegments = abortCode != 0 || (commandByte & 0x01) != 0;
    SetReturnValue<uint32_t>(command, 0, ok ? m_answerFrame.cobId : 0);
    SetReturnValue<uint32_t>(command, 1, (commandByte & kToggleBit) != 0 ? 1 : 0);
    // A command byte of 0x1B gives toggle 1, 5 unused bytes and no more segments, so two of the
    // seven data bytes count. As with the initiate, the data return is not shortened by this
    // count.
    SetReturnValue<uint8_t>(command, 2, static_cast<uint8_t>(commandByte >> 1 & 0x07));
    SetReturnValue<uint32_t>(command, 3, noMoreSegments ? 1 : 0);
    SetReturnView(command, 4, AnswerBytes(m_answerFrame, ok, answered, 1, C::kSegmentDataSize));
    SetReturnValue<uint32_t>(command, 5, abortCode);
    // The lock stays with the owner only while the server has more segments to give.
    Finish(command, ok, errorInfo, !ok || noMoreSegments);
    return ok;
}

bool CGatewayCANopenToI::AbortSdoTransfer(CCommandRoot& command, const SLink& link)
{
    enum : int
    {
        kIndex = 1,
        kSubIndex,
        kAbortCode
    };
    CErrorInfo errorInfo;
    bool ok = false;
    {
        // Its own frame and command: another owner's exchange may be running on the gateway's, and
        // the port is not reset, so that exchange's answer is not thrown away.
        const std::lock_guard<CDvxLightMutex> guard(m_abortMutex);
        BuildRequest(m_abortFrame, GetInputValue<uint32_t>(command, kClientToServer), kAbortRequest,
                     GetInputValue<uint16_t>(command, kIndex), GetInputValue<uint8_t>(command, kSubIndex));
        WriteUInt32(m_abortFrame, 4, GetInputValue<uint32_t>(command, kAbortCode));
        CLayerParameterStack stack;
        CInterfaceCommandPair::MakeInterfaceStack(&command, stack);
        // The stack is made from this very command, as SetLayerParameterStack does not reach
        // m_abortCommand. It is set under m_abortMutex, so that two aborts at once cannot mix
        // their stacks and frames.
        m_abortCommand.SetLayerParameterStack(stack);
        ok = SendFrame(link, m_abortCommand, m_abortFrame, &errorInfo);
    }
    // Success means only that the frame was sent, as an abort is not confirmed. The release is
    // asked for in either case, so an owner that gives up its transfer does not go on holding the
    // gateway.
    Finish(command, ok, errorInfo, true);
    return ok;
}

bool CGatewayCANopenToI::NetworkIndication(CCommandRoot& command, const SLink& link)
{
    // IndicationStands is not asked here: an expired indication of this owner need not stop it
    // from making a new one.
    if (!LockCommand(command, link))
    {
        return false;
    }
    enum : int
    {
        kNetwork = 2,
        kNode
    };
    BuildRequest(m_requestFrame, GetInputValue<uint32_t>(command, kClientToServer), kNetworkIndicationRequest,
                 GetInputValue<uint16_t>(command, kNetwork), GetInputValue<uint8_t>(command, kNode));
    CErrorInfo errorInfo;
    const bool ok = Exchange(command, link, &errorInfo);
    const uint32_t abortCode = ok ? AbortCodeOf(m_answerFrame) : 0;
    const bool routed = ok && abortCode == 0;
    SetReturnValue<uint32_t>(command, 0, ok ? m_answerFrame.cobId : 0);
    SetReturnValue<uint16_t>(command, 1, routed ? ReadUInt16(m_answerFrame, 1) : 0);
    SetReturnValue<uint8_t>(command, 2, routed ? m_answerFrame.data[3] : 0);
    SetReturnValue<uint32_t>(command, 3, abortCode);
    if (routed)
    {
        // The owner keeps the lock for the transfer the indication routes, within the
        // indication's time-out.
        const std::lock_guard<CDvxLightMutex> guard(m_indicationMutex);
        // Starts from a fresh one, so that no mark of an earlier indication is carried over. The
        // COB-ID stored below is the one LockCommand sends its abort on if the hold runs out.
        m_indication = SIndication();
        m_indication.hold.Begin(LockOwnerOf(command), command.GetTimeout());
        m_indication.cobId = m_requestFrame.cobId;
    }
    // Only a routed indication keeps the lock; an abort or a missing answer gives it back at once.
    Finish(command, ok, errorInfo, !routed);
    return ok;
}

bool CGatewayCANopenToI::SendNmtService(CCommandRoot& command, const SLink& link)
{
    if (!LockCommand(command, link))
    {
        return false;
    }
    // An NMT message is just these two bytes, in the order of the inputs. It is not confirmed, so
    // success means that the frame was sent.
    const uint8_t bytes[2] = {GetInputValue<uint8_t>(command, 0), GetInputValue<uint8_t>(command, 1)};
    m_requestFrame.Init(kNmtCobId, bytes, sizeof(bytes));
    CErrorInfo errorInfo;
    const bool ok = TransmitFrame(link, m_requestFrame, &errorInfo);
    Finish(command, ok, errorInfo, true);
    return ok;
}

// Serves SendCanFrame and SendLssFrame, which differ only in the COB-ID and in the index of the
// data input. The data's size becomes the frame's length.
bool CGatewayCANopenToI::SendDataFrame(CCommandRoot& command, const SLink& link, uint32_t cobId, int dataIndex)
{
    if (!LockCommand(command, link))
    {
        return false;
    }
    const std::span<const uint8_t> data = command.GetParameterBytes(dataIndex);
    CErrorInfo errorInfo;
    bool ok = false;
    // A frame is sent with the bytes given, all of them: never one without data in place of the
    // request, never a part of them.
    if (IsDataSizeValid(data, CCANopenFrame::kMaximumLength, &errorInfo))
    {
        m_requestFrame.Init(cobId, data.data(), static_cast<uint32_t>(data.size()));
        ok = TransmitFrame(link, m_requestFrame, &errorInfo);
    }
    Finish(command, ok, errorInfo, true);
    return ok;
}

bool CGatewayCANopenToI::SendCanFrame(CCommandRoot& command, const SLink& link)
{
    constexpr int kData = 2;
    return SendDataFrame(command, link, GetInputValue<uint32_t>(command, 0), kData);
}

bool CGatewayCANopenToI::SendLssFrame(CCommandRoot& command, const SLink& link)
{
    // Only sends: the LSS answer is fetched by a separate ReadLssFrame command, and the lock is
    // given back in between.
    return SendDataFrame(command, link, kLssRequestCobId, 0);
}

bool CGatewayCANopenToI::RequestCanFrame(CCommandRoot& command, const SLink& link)
{
    if (!LockCommand(command, link))
    {
        return false;
    }
    const uint32_t cobId = GetInputValue<uint32_t>(command, 0);
    BuildRequest(m_requestFrame, cobId, 0);
    // These two must follow BuildRequest, which clears the frame and sets the full length. The
    // length asked for is capped, so 12 becomes 8.
    m_requestFrame.rtr = 1;
    m_requestFrame.dlc = std::min<uint16_t>(GetInputValue<uint8_t>(command, 1), CCANopenFrame::kMaximumLength);
    CErrorInfo errorInfo;
    // If the send fails nothing is read, so the error of the send stands and is not replaced by
    // the code for a missing frame.
    const bool ok = TransmitFrame(link, m_requestFrame, &errorInfo) &&
                    ReceiveAnyFrame(link, cobId, command.GetTimeout(), ErrorCode::kRequestedCanFrameNotReceived,
                                    &errorInfo);
    SetReturnView(command, 0, ok ? DataBytes(m_answerFrame, 0, m_answerFrame.dlc) : std::span<const uint8_t>());
    Finish(command, ok, errorInfo, true);
    return ok;
}

bool CGatewayCANopenToI::ReadDataFrame(CCommandRoot& command, const SLink& link, uint32_t cobId, uint32_t timeout)
{
    if (!LockCommand(command, link))
    {
        return false;
    }
    CErrorInfo errorInfo;
    // Two time-outs apply: the command's own one bounded the wait for the lock, and this one, an
    // input of the command, bounds the read. The port is not reset before it, so a frame that has
    // already arrived can still be read.
    const bool ok = ReceiveAnyFrame(link, cobId, timeout, ErrorCode::kCanFrameNotReceived, &errorInfo);
    SetReturnView(command, 0, ok ? DataBytes(m_answerFrame, 0, m_answerFrame.dlc) : std::span<const uint8_t>());
    Finish(command, ok, errorInfo, true);
    return ok;
}

bool CGatewayCANopenToI::ReadCanFrame(CCommandRoot& command, const SLink& link)
{
    constexpr int kTimeout = 2;
    return ReadDataFrame(command, link, GetInputValue<uint32_t>(command, 0), GetInputValue<uint32_t>(command, kTimeout));
}

bool CGatewayCANopenToI::ReadLssFrame(CCommandRoot& command, const SLink& link)
{
    // The time-out input has 16 bits here, so the wait is at most 65535, while ReadCanFrame takes
    // 32 bits.
    return ReadDataFrame(command, link, kLssAnswerCobId, GetInputValue<uint16_t>(command, 0));
}
