/*
 * Exchanges one stuffed request frame for one answer frame, where 0x90 0x02 starts a frame and a
 * 0x90 inside it is doubled. ProcessProtocol takes the lock, then settles the line, writes and
 * receives, and the first failure skips the rest. ReceiveFrame is a state machine fed from a
 * buffer that FillReceiveBuffer refills. When a built request fails, its answer may still arrive
 * late: NoteUnsettled records that, SettleLine makes the next request wait for a quiet line, and
 * FrameFollows lets ReceiveFrame drop an answer that another frame follows.
 */
#include "protocol/GatewayZeltoSerialV2ToI.h"

#include "core/error/ErrorCodes.h"
#include "core/log/CommunicationLevel.h"
#include "core/log/Log.h"
#include "core/platform/DvxClock.h"
#include "interface/InterfaceManager.h"
#include "protocol/Command_PS_ZeltoSerialV2.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr const char* kCallerText = "CGatewayZeltoSerialV2ToI";
constexpr int kProtocolLogLayerType = 2;

// Parameter indices of "Zelto Serial V2 Protocol" (inputs and returns alike for the first four).
constexpr int kOpCode = 0;
constexpr int kLen = 1;
constexpr int kData = 2;
constexpr int kCrc = 3;
constexpr int kKeepLock = 4;

// These debug lines come on top of the info lines of RunCommandFrame and do not depend on the
// command's trace flag.
void TraceDebug(const CCommandRoot& command, int isOut)
{
    const CCommunicationMessageLevel& level = GetCommunicationLevel(kProtocolLogLayerType);
    if (IsLogEnabled(LogTypeDebug, level))
    {
        CStdStr text;
        command.GetTraceText(text, kCallerText, isOut);
        Log(LogTypeDebug, level, text);
    }
}

// How far the reception has come within a frame. The states are passed from top to bottom; a new
// start inside a frame leads back to OpCode, and a frame that proves to be a late answer leads
// back to HuntStart.
enum class EReceiveState
{
    HuntStart,
    ExpectStx,
    OpCode,
    Len,
    DataAndCrc,
};

// What one byte inside a frame is once the stuffing is undone.
enum class EDestuffed
{
    // A 0x90 that waits for the byte after it.
    Pending,
    Byte,
    // 0x90 0x02: a new frame starts.
    Restart,
    // 0x90 followed by anything else.
    Bad,
};

// The caller keeps the escape flag between calls, so a pair may be split across two reads. 0x90
// 0x90 gives Pending, then Byte with the value 0x90; 0x90 0x02 gives Pending, then Restart; 0x90
// 0x41 gives Pending, then Bad.
EDestuffed Destuff(uint8_t byte, bool& escape)
{
    if (!escape)
    {
        escape = byte == CZeltoSerialV2Frame::kDle;
        return escape ? EDestuffed::Pending : EDestuffed::Byte;
    }
    escape = false;
    if (byte == CZeltoSerialV2Frame::kDle)
    {
        return EDestuffed::Byte;
    }
    return byte == CZeltoSerialV2Frame::kStx ? EDestuffed::Restart : EDestuffed::Bad;
}

// The slowest rate a serial port runs at; what the frame bound assumes when the port does not
// tell its own.
constexpr uint32_t kSlowestBaudRate = 9600;
// Bits on the line per byte: start, 8 data, stop.
constexpr uint32_t kBitsPerByte = 10;
}

// The buffer has room for the longest frame with its stuffing, so a single read can bring in a
// whole answer.
CGatewayZeltoSerialV2ToI::CGatewayZeltoSerialV2ToI()
    : m_receiveBuffer(kMaxStuffedFrameSize)
{
}

int CGatewayZeltoSerialV2ToI::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                             uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    return RunCommandFrame(command, lowerLayer, kCallerText,
                           [&](CCommandRoot& current, CInterfaceManager* interfaceManager) {
                               switch (current.GetCommandId())
                               {
                               case CCommand_PS_ZeltoSerialV2::kProtocol:
                                   return ProcessProtocol(&current, interfaceManager, lowerLayerHandle,
                                                          transactionHandle);
                               case CCommand_PS_ZeltoSerialV2::kAbortProtocol:
                                   return AbortProtocol(&current);
                               default:
                                   return false;
                               }
                           });
}

bool CGatewayZeltoSerialV2ToI::AbortProtocol(CCommandRoot* command)
{
    return CGatewayPStoI::AbortProtocol(command);
}

void CGatewayZeltoSerialV2ToI::ReadRequest(const CCommandRoot& command, SRequest& request)
{
    request.opCode = GetInputValue<uint8_t>(command, kOpCode);
    request.len = GetInputValue<uint8_t>(command, kLen);
    const CParameter* data = command.GetParameterInfo()->FindParameter(kData);
    if (data != nullptr && data->GetValueData() != nullptr)
    {
        request.data.assign(data->GetValueData(), data->GetValueData() + data->GetValueLength());
    }
    else
    {
        request.data.clear();
    }
    request.crc = GetInputValue<uint16_t>(command, kCrc);
    request.keepLock = GetInputValue<uint8_t>(command, kKeepLock);
    // The size the caller set up for the returned data is the only measure of an answer whose Len
    // is 0. It has to be read here, before WriteResults writes that parameter.
    request.expectedDataSize = command.GetReturnParameterLength(kData);
    // The request object is reused from command to command. A flag left over from the last one
    // would make an unsent request look sent, both to NoteUnsettled and to WriteResults.
    request.built = false;
}

bool CGatewayZeltoSerialV2ToI::ProcessProtocol(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                               uint32_t interfaceHandle, uintptr_t transactionHandle)
{
    // Lock is tried last, so the other refusals do not take it. The request, both frames and the
    // receive buffer are members and are used only after this point.
    if (command == nullptr || interfaceManager == nullptr || !Lock(command))
    {
        return false;
    }
    ReadRequest(*command, m_request);
    TraceDebug(*command, 0);
    CErrorInfo errorInfo;
    SAnswer answer;
    const uint32_t timeout = command->GetTimeout();
    // A request that the settle stops is not sent and leaves the line as unsettled as it was.
    const bool result =
        SettleLine(interfaceManager, interfaceHandle, transactionHandle, &errorInfo) &&
        WriteRequest(m_request, interfaceManager, interfaceHandle, transactionHandle, &errorInfo) &&
        ReceiveFrame(interfaceManager, interfaceHandle, transactionHandle, m_request.expectedDataSize, answer,
                     timeout, &errorInfo);
    // Only a built request can have put bytes on the line. One that was refused earlier leaves no
    // answer to wait for.
    if (!result && m_request.built)
    {
        NoteUnsettled(timeout);
    }
    command->SetResult(result, &errorInfo);
    // The answer points into the receive frame instead of owning its data, so it is copied into
    // the command before the lock is released and another command can overwrite the frame.
    WriteResults(*command, m_request, result ? &answer : nullptr);
    TraceDebug(*command, 1);
    ReleaseLock(*command, m_request.keepLock);
    return result;
}

bool CGatewayZeltoSerialV2ToI::WriteRequest(SRequest& request, CInterfaceManager* interfaceManager,
                                            uint32_t interfaceHandle, uintptr_t transactionHandle,
                                            CErrorInfo* errorInfo)
{
    *errorInfo = CErrorInfo();
    if (interfaceHandle == 0)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    // Len is one byte: longer data would go out with a wrong length and CRC.
    if (request.data.size() > CZeltoSerialV2Frame::kMaxDataSize)
    {
        SetError(ErrorCode::kBadParameter, errorInfo);
        return false;
    }
    interfaceManager->ResetPort(interfaceHandle, nullptr);
    // Len, data and CRC are passed by pointer so that Build can fill them in; WriteResults hands
    // the built values back to the caller.
    if (!m_sendFrame.Build(request.opCode, &request.len, &request.data, &request.crc))
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    // Set before the write, because a write that fails or stops short may still have sent part of
    // the frame and so leaves the line unsettled.
    request.built = true;
    const std::vector<uint8_t>& frame = m_sendFrame.GetBytes();
    const auto size = static_cast<uint32_t>(frame.size());
    uint32_t written = 0;
    if (!I_WriteData(interfaceManager, interfaceHandle, transactionHandle, frame.data(), size, &written, errorInfo))
    {
        // The interface's own error is replaced by the protocol's code here.
        SetError(ErrorCode::kV2FrameNotWritten, errorInfo);
        return false;
    }
    if (written != size)
    {
        SetError(ErrorCode::kV2BadDataSizeWritten, errorInfo);
        return false;
    }
    return true;
}

void CGatewayZeltoSerialV2ToI::WriteResults(CCommandRoot& command, const SRequest& request, const SAnswer* answer)
{
    if (request.built)
    {
        SetInputValue(command, kLen, request.len);
        SetInputBytes(command, kData, request.data);
        SetInputValue(command, kCrc, request.crc);
    }
    SAnswer values;
    // Declared outside the branch because the values only point to these bytes, which must live
    // until the return parameter has been set.
    std::vector<uint8_t> zeros;
    if (answer != nullptr)
    {
        values = *answer;
    }
    else
    {
        // A failure returns zeros in the size the caller expected, so the data parameter keeps its
        // length for the next run of the same command.
        zeros.assign(request.expectedDataSize, 0);
        values.data = zeros.data();
        values.dataSize = request.expectedDataSize;
    }
    SetReturnValue(command, kOpCode, values.opCode);
    SetReturnValue(command, kLen, values.len);
    command.SetReturnParameterData(kData, values.data, values.dataSize);
    SetReturnValue(command, kCrc, values.crc);
}

// Each fill overwrites the buffer from the start, so unread bytes are lost. False does not mean
// that nothing came: a read that failed after 3 bytes leaves a size of 3, and ReceiveFrame still
// parses them.
bool CGatewayZeltoSerialV2ToI::FillReceiveBuffer(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                                 uintptr_t transactionHandle, uint32_t minimum,
                                                 CErrorInfo* readError)
{
    uint32_t read = 0;
    const auto capacity = static_cast<uint32_t>(m_receiveBuffer.size());
    // The minimum is capped at the buffer size, since a read cannot be asked to bring more than
    // there is room for.
    const bool result = I_ReadData(interfaceManager, interfaceHandle, transactionHandle, m_receiveBuffer.data(),
                                   std::min(minimum, capacity), capacity, &read, readError);
    m_receiveSize = std::min(read, capacity);
    m_receivePosition = 0;
    return result && m_receiveSize > 0;
}

bool CGatewayZeltoSerialV2ToI::ReadWithin(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                          uintptr_t transactionHandle, uint32_t wait, bool* lineGone)
{
    // The port's time-out is shortened to the wait for this read.
    uint32_t baudrate = 0;
    uint32_t portTimeout = 0;
    // If the port's settings cannot be read or changed, the read still takes place, bounded by
    // whatever time-out the port has.
    const bool shortened = interfaceManager->GetPortSettings(interfaceHandle, &baudrate, &portTimeout, nullptr) &&
                           interfaceManager->SetPortSettings(interfaceHandle, baudrate, wait, true, nullptr);
    CErrorInfo readError;
    const bool arrived = FillReceiveBuffer(interfaceManager, interfaceHandle, transactionHandle, 1, &readError);
    if (shortened)
    {
        // The old time-out is put back whether or not the read succeeded; otherwise later reads
        // would run with the short wait.
        interfaceManager->SetPortSettings(interfaceHandle, baudrate, portTimeout, true, nullptr);
    }
    if (lineGone != nullptr)
    {
        *lineGone = IsLineGone(readError);
    }
    return arrived;
}

// Tells whether another frame starts within the settle gap. The 0x90 it finds is left unread, so
// that ReceiveFrame can take up its hunt at that byte; one 0x90 is enough, and what follows it is
// not examined here.
bool CGatewayZeltoSerialV2ToI::FrameFollows(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                            uintptr_t transactionHandle)
{
    const uint32_t start = CDvxClock::GetTickCount();
    for (;;)
    {
        // Bytes before a 0x90 begin no frame: the fill bytes of a HID device's last input report
        // follow every answer.
        while (m_receivePosition < m_receiveSize && m_receiveBuffer[m_receivePosition] != CZeltoSerialV2Frame::kDle)
        {
            ++m_receivePosition;
        }
        if (m_receivePosition < m_receiveSize)
        {
            return true;
        }
        const uint32_t elapsed = CDvxClock::TicksSince(start);
        // The gap is counted from the start of the call, not anew for each read: once 3 ms have
        // passed, the next read may wait only kSettleGap - 3. Fill bytes that keep coming
        // therefore cannot prolong the wait without end.
        if (elapsed >= kSettleGap ||
            !ReadWithin(interfaceManager, interfaceHandle, transactionHandle, kSettleGap - elapsed, nullptr))
        {
            return false;
        }
    }
}

void CGatewayZeltoSerialV2ToI::NoteUnsettled(uint32_t timeout)
{
    // The product is formed in 64 bits, so a very long time-out cannot wrap round to a short
    // window.
    const uint64_t window = std::max<uint64_t>(uint64_t{kSettleTimeouts} * timeout, kSettleGap);
    // A window still open from an earlier failure is not shortened.
    const uint32_t open = m_unsettled ? m_settleWindow - std::min(m_settleWindow, CDvxClock::TicksSince(m_quietSince)) : 0;
    // The rest of the old window had to be worked out before these members change. With an old
    // window of 1000 ms of which 300 have passed, 700 remain, and the longer of 700 and the new
    // window applies.
    m_unsettled = true;
    m_afterFailure = true;
    // The cap at half the 32-bit range lets SettleLine add a line time, capped in the same way,
    // without overflow.
    m_settleWindow = static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(window, open), UINT32_MAX / 2));
    m_quietSince = CDvxClock::GetTickCount();
}

// Waits until the line has been silent for the whole settle window. The silence counts from the
// failure or from the last bytes seen, so a request that comes late enough passes without a read.
bool CGatewayZeltoSerialV2ToI::SettleLine(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                          uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    if (!m_unsettled)
    {
        return true;
    }
    if (interfaceHandle == 0)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    const uint32_t start = CDvxClock::GetTickCount();
    // Limits the whole wait to one window plus the time the longest frame needs on the line,
    // enough for a late answer to pass if it starts within the window.
    const uint32_t bound = m_settleWindow + GetLineTime(interfaceManager, interfaceHandle, kMaxStuffedFrameSize);
    for (;;)
    {
        const uint32_t quiet = CDvxClock::TicksSince(m_quietSince);
        if (quiet >= m_settleWindow)
        {
            // The bytes still buffered belong to an earlier exchange and are dropped. The
            // after-failure mark stays set, so ReceiveFrame still checks whether a second frame
            // follows the first answer.
            m_unsettled = false;
            m_receiveSize = 0;
            m_receivePosition = 0;
            return true;
        }
        if (CDvxClock::TicksSince(start) >= bound)
        {
            // Bytes kept coming: the request is not sent on a line that may still carry an answer.
            SetError(ErrorCode::kV2FrameNotReceived, errorInfo);
            // The line stays marked as unsettled, so the next request resumes the wait from the
            // last bytes seen.
            return false;
        }
        bool lineGone = false;
        if (ReadWithin(interfaceManager, interfaceHandle, transactionHandle, m_settleWindow - quiet, &lineGone))
        {
            // Late bytes are discarded unread; they only start the silence anew.
            m_quietSince = CDvxClock::GetTickCount();
        }
        else if (lineGone)
        {
            // Nothing more comes; the request finds the line gone itself.
            m_unsettled = false;
            return true;
        }
    }
}

uint32_t CGatewayZeltoSerialV2ToI::GetLineTime(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                               uint32_t bytes)
{
    uint32_t baudrate = 0;
    uint32_t portTimeout = 0;
    if (!interfaceManager->GetPortSettings(interfaceHandle, &baudrate, &portTimeout, nullptr) || baudrate == 0)
    {
        baudrate = kSlowestBaudRate;
    }
    // Rounds up to whole milliseconds: 100 bytes at 9600 baud are 1000 bits, or 104.2 ms, and give
    // 105. The product needs 64 bits for large byte counts.
    const uint64_t lineTime = (uint64_t{bytes} * kBitsPerByte * 1000 + baudrate - 1) / baudrate;
    return static_cast<uint32_t>(std::min<uint64_t>(lineTime, UINT32_MAX / 2));
}

bool CGatewayZeltoSerialV2ToI::ReceiveFrame(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                            uintptr_t transactionHandle, uint32_t expectedDataSize, SAnswer& answer,
                                            uint32_t timeout, CErrorInfo* errorInfo)
{
    if (interfaceManager == nullptr || interfaceHandle == 0 || errorInfo == nullptr)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    // Bytes left in the buffer were read before this request was answered, so the hunt starts with
    // an empty buffer.
    m_receiveSize = 0;
    m_receivePosition = 0;
    *errorInfo = CErrorInfo();
    const uint32_t start = CDvxClock::GetTickCount();
    bool filled = false;
    // The line time of the longest frame, which covers every frame's, at the port's rate.
    uint32_t lineTime = 0;
    EReceiveState state = EReceiveState::HuntStart;
    bool escape = false;
    uint8_t opCode = 0;
    uint8_t len = 0;
    uint32_t frameSize = 0;
    uint32_t stored = 0;
    const auto fail = [&](uint32_t code) {
        SetError(code, errorInfo);
        return false;
    };
    // The bytes still missing of the current part of the frame if no stuffing follows.
    const auto missing = [&]() -> uint32_t {
        // This is the minimum asked of the next read. Asking for more could wait out the port's
        // time-out for bytes the device has no reason to send. After the first 0x90 there remain
        // 0x02, OpCode and Len, hence 3, 2 and 1; each stuffed byte costs a further read.
        switch (state)
        {
        case EReceiveState::HuntStart:
            return CZeltoSerialV2Frame::kHeaderSize;
        case EReceiveState::ExpectStx:
            return 3;
        case EReceiveState::OpCode:
            return 2;
        case EReceiveState::Len:
            return 1;
        case EReceiveState::DataAndCrc:
            break;
        }
        return frameSize - stored;
    };
    for (;;)
    {
        // The buffer is refilled only when it is used up, since a fill overwrites it.
        if (m_receivePosition == m_receiveSize)
        {
            // The time-out bounds the hunt for the start; a frame that has begun may take the line
            // time of the longest frame beyond it. The first fill comes as the time-out begins.
            const uint32_t elapsed = filled ? CDvxClock::TicksSince(start) : 0;
            filled = true;
            if (elapsed >= timeout)
            {
                if (state == EReceiveState::HuntStart)
                {
                    return fail(ErrorCode::kV2FrameNotReceived);
                }
                if (lineTime == 0)
                {
                    lineTime = GetLineTime(interfaceManager, interfaceHandle, kMaxStuffedFrameSize);
                }
                // With a time-out of 500 ms and a line time of 105, a frame that has begun may go
                // on until 605 ms, while a hunt that has found no start ends at 500.
                if (elapsed - timeout >= lineTime)
                {
                    return fail(ErrorCode::kV2FrameNotReceived);
                }
            }
            // A read that came up short inside a frame is read on: the frame may still be
            // arriving at the line's pace. One that brought nothing in the port's time-out, or
            // found the line gone, ends the reception.
            CErrorInfo readError;
            // While still hunting, an empty read only leads to another round until the time-out
            // ends it. Bytes from a read that failed are parsed below like any others.
            if (!FillReceiveBuffer(interfaceManager, interfaceHandle, transactionHandle, missing(), &readError) &&
                (IsLineGone(readError) || (state != EReceiveState::HuntStart && m_receiveSize == 0)))
            {
                return fail(ErrorCode::kV2FrameNotReceived);
            }
        }
        while (m_receivePosition < m_receiveSize)
        {
            // After a lone 0x90 the next byte decides its meaning, so it must go through Destuff
            // and not into a run.
            if (state == EReceiveState::DataAndCrc && !escape)
            {
                // A run of bytes without 0x90 is stored at once.
                const uint8_t* next = m_receiveBuffer.data() + m_receivePosition;
                // The run stops at the end of the frame, so bytes behind it stay in the buffer for
                // FrameFollows.
                const uint32_t available = std::min(m_receiveSize - m_receivePosition, frameSize - stored);
                const void* dle = std::memchr(next, CZeltoSerialV2Frame::kDle, available);
                // For 0x11 0x22 0x90 0x90 the run is 2, and the pair then goes through Destuff
                // byte by byte. A 0x90 in first place gives a run of 0.
                const auto run =
                    dle != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(dle) - next) : available;
                m_receiveFrame.StoreReceived(stored, next, run);
                stored += run;
                m_receivePosition += run;
                if (stored < frameSize && m_receivePosition == m_receiveSize)
                {
                    break;
                }
            }
            // If the run has completed the frame, no further byte is taken and the CRC check
            // follows at once.
            if (state != EReceiveState::DataAndCrc || stored < frameSize)
            {
                const uint8_t byte = m_receiveBuffer[m_receivePosition++];
                if (state == EReceiveState::HuntStart)
                {
                    state = byte == CZeltoSerialV2Frame::kDle ? EReceiveState::ExpectStx : state;
                    continue;
                }
                if (state == EReceiveState::ExpectStx)
                {
                    // A further 0x90 may itself be the one before 0x02, so the state stays: 0x90
                    // 0x90 0x02 also starts a frame.
                    if (byte == CZeltoSerialV2Frame::kStx)
                    {
                        state = EReceiveState::OpCode;
                    }
                    else if (byte != CZeltoSerialV2Frame::kDle)
                    {
                        return fail(ErrorCode::kV2Destuffing);
                    }
                    continue;
                }
                switch (Destuff(byte, escape))
                {
                case EDestuffed::Pending:
                    continue;
                case EDestuffed::Restart:
                    // The frame begun so far is given up without an error. Its stored bytes need
                    // no clearing, because the next Len sets up the receive frame and the count
                    // again.
                    state = EReceiveState::OpCode;
                    continue;
                case EDestuffed::Bad:
                    return fail(ErrorCode::kV2Destuffing);
                case EDestuffed::Byte:
                    break;
                }
                if (state == EReceiveState::OpCode)
                {
                    opCode = byte;
                    state = EReceiveState::Len;
                    continue;
                }
                if (state == EReceiveState::Len)
                {
                    len = byte;
                    // Len counts pairs of bytes: 3 means 6 data bytes, and 255 means 510. A Len of
                    // 0 leaves the size open, and the size of the caller's return parameter is
                    // used.
                    const uint32_t dataSize = len != 0 ? 2u * len : expectedDataSize;
                    m_receiveFrame.BeginReceived(opCode, len, dataSize);
                    frameSize = dataSize + CZeltoSerialV2Frame::kCrcSize;
                    stored = 0;
                    state = EReceiveState::DataAndCrc;
                    continue;
                }
                m_receiveFrame.StoreReceived(stored, &byte, 1);
                ++stored;
                if (stored < frameSize)
                {
                    continue;
                }
            }
            uint16_t crc = 0;
            if (!m_receiveFrame.IsReceivedCrcValid(&crc))
            {
                return fail(ErrorCode::kV2BadCrc);
            }
            // The extra wait for a following frame is paid only after a failure. FrameFollows may
            // refill the receive buffer, but the checked frame lies in the receive frame and is
            // not touched by that.
            if (m_afterFailure && FrameFollows(interfaceManager, interfaceHandle, transactionHandle))
            {
                // This frame answered an earlier request.
                state = EReceiveState::HuntStart;
                // The hunt goes on at the 0x90 that FrameFollows found, still under the time-out
                // that began with this reception.
                escape = false;
                continue;
            }
            // Cleared only by an accepted answer, so after repeated failures the check for a
            // following frame stays in force.
            m_afterFailure = false;
            answer.opCode = opCode;
            answer.len = len;
            // Points into the receive frame and holds only until the next frame is received there.
            answer.data = m_receiveFrame.GetReceivedData();
            answer.dataSize = frameSize - CZeltoSerialV2Frame::kCrcSize;
            answer.crc = crc;
            return true;
        }
    }
}
