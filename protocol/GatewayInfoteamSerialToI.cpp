/*
 * Runs the InfoteamSerial commands: the command id selects whether a chunk is sent, an answer
 * received or both, and one common routine carries that out under the gateway lock. The inputs
 * become one byte vector that goes out in a built frame; an answer is read in two steps, its
 * length first and then checksum and data. Receiving starts only after a successful send. Both
 * frames are members that every exchange reuses, so two exchanges running at once on one gateway
 * would overwrite each other's bytes.
 */
#include "protocol/GatewayInfoteamSerialToI.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "interface/InterfaceManager.h"
#include "protocol/Command_PS_InfoteamSerial.h"

#include <algorithm>

namespace
{
constexpr const char* kCallerText = "CGatewayInfoteamSerialToI";

// Input indices of the chunk commands; the typed form has PackageType and OpCode before its data.
constexpr int kPackageSize = 0;
constexpr int kChunkSize = 1;
constexpr int kLastChunkFlag = 2;
constexpr int kChecksum = 3;
constexpr int kData = 4;
// Index 4 holds the data in the plain form but the package type in the typed one, so the form must
// be known before it is read.
constexpr int kTypedPackageType = 4;
constexpr int kTypedOpCode = 5;
constexpr int kTypedData = 6;
constexpr int kTypedKeepLock = 7;
// Return indices: PackageSize, Checksum, then Data, or PackageType and Data in the typed form.
constexpr int kReturnPackageSize = 0;
constexpr int kReturnChecksum = 1;
constexpr int kReturnData = 2;
constexpr int kReturnTypedPackageType = 2;
constexpr int kReturnTypedData = 3;

// Lifts only the limit of the command: ReceiveAnswer still caps the length at kMaxAnswerLength.
constexpr uint32_t kNoMaximum = 0xFFFFFFFF;
constexpr uint32_t kLengthSize = 4;
}

// Maps the id to an SExchange, whose fields are in order: sends a chunk, receives an answer, typed
// form, longest answer. An id without a case returns false and no exchange runs.
int CGatewayInfoteamSerialToI::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                              uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    return RunCommandFrame(
        command, lowerLayer, kCallerText, [&](CCommandRoot& current, CInterfaceManager* interfaceManager) {
            const auto run = [&](const SExchange& exchange) {
                return RunExchange(&current, interfaceManager, lowerLayerHandle, transactionHandle, exchange);
            };
            switch (current.GetCommandId())
            {
            case CCommand_PS_InfoteamSerial::kProtocol:
                return run({true, true, false, kNoMaximum});
            case CCommand_PS_InfoteamSerial::kTypedProtocol:
                return run({true, true, true, kMaxTypedAnswerLength});
            case CCommand_PS_InfoteamSerial::kAbortProtocol:
                return AbortProtocol(&current);
            case CCommand_PS_InfoteamSerial::kSendChunk:
                // The 0 is never looked at, because this exchange receives no answer.
                return run({true, false, false, 0});
            case CCommand_PS_InfoteamSerial::kReceiveData:
                return run({false, true, false, kNoMaximum});
            default:
                return false;
            }
        });
}

bool CGatewayInfoteamSerialToI::RunExchange(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                            uint32_t interfaceHandle, uintptr_t transactionHandle,
                                            const SExchange& exchange)
{
    // The lock is taken last, so a null argument returns without holding it; from here on every
    // path has to reach ReleaseLock at the end.
    if (command == nullptr || interfaceManager == nullptr || !Lock(command))
    {
        return false;
    }
    std::vector<uint8_t> data;
    if (exchange.typed)
    {
        // Package type and op code travel as the first two data bytes and count towards
        // kMaxChunkSize, which leaves 132 - 2 = 130 bytes for the payload.
        data = {GetInputValue<uint8_t>(*command, kTypedPackageType), GetInputValue<uint8_t>(*command, kTypedOpCode)};
        const std::vector<uint8_t> payload = GetInputBytes(*command, kTypedData);
        data.insert(data.end(), payload.begin(), payload.end());
    }
    else if (exchange.sendsChunk)
    {
        data = GetInputBytes(*command, kData);
    }
    const uint8_t keepLock = exchange.typed ? GetInputValue<uint8_t>(*command, kTypedKeepLock) : 0;
    CErrorInfo errorInfo;
    SAnswer answer;
    uint32_t checksum = 0;
    bool result = true;
    if (exchange.sendsChunk)
    {
        result = TransmitChunk(interfaceManager, interfaceHandle, transactionHandle,
                               GetInputValue<uint32_t>(*command, kPackageSize),
                               GetInputValue<uint16_t>(*command, kChunkSize),
                               GetInputValue<uint8_t>(*command, kLastChunkFlag), &checksum, data, &errorInfo);
    }
    if (result && exchange.receivesAnswer)
    {
        result = ReceiveAnswer(interfaceManager, interfaceHandle, transactionHandle, exchange.maxAnswerLength, answer,
                               command->GetTimeout(), &errorInfo);
    }
    command->SetResult(result, &errorInfo);
    // TransmitChunk empties the frame at its start, so bytes in it mean that a chunk was built in
    // this call. The checksum is then stored even if the exchange failed; after a refused chunk
    // the input keeps its value.
    if (exchange.sendsChunk && !m_sendingFrame.GetBytes().empty())
    {
        SetInputValue(*command, kChecksum, checksum);
    }
    if (exchange.receivesAnswer)
    {
        // A failed exchange leaves no stale values of an earlier one behind.
        const SAnswer& values = result ? answer : SAnswer();
        SetReturnValue(*command, kReturnPackageSize, values.length);
        SetReturnValue(*command, kReturnChecksum, values.checksum);
        if (!exchange.typed)
        {
            SetReturnBytes(*command, kReturnData, values.data);
        }
        else
        {
            // The first data byte of a typed answer is its package type: 02 10 11 gives type 2 and
            // the data 10 11. An empty answer, which a failed exchange also yields, gives type 0
            // and no data.
            const bool hasData = !values.data.empty();
            SetReturnValue(*command, kReturnTypedPackageType, hasData ? values.data.front() : uint8_t{0});
            SetReturnBytes(*command, kReturnTypedData,
                           hasData ? std::vector<uint8_t>(values.data.begin() + 1, values.data.end())
                                   : std::vector<uint8_t>());
        }
    }
    ReleaseLock(*command, keepLock);
    return result;
}

bool CGatewayInfoteamSerialToI::TransmitChunk(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                              uintptr_t transactionHandle, uint32_t packageSize, uint16_t chunkSize,
                                              uint8_t lastChunkFlag, uint32_t* checksum,
                                              const std::vector<uint8_t>& data, CErrorInfo* errorInfo)
{
    m_sendingFrame = CInfoteamSerialSendingFrame();
    CErrorInfo local;
    bool result = false;
    // The loop counts sends, not rounds, and only a kRepeat reply leads to another round; every
    // other outcome breaks out.
    for (int sends = 0; sends < kMaxSends;)
    {
        local = CErrorInfo();
        if (interfaceManager == nullptr || interfaceHandle == 0 || checksum == nullptr)
        {
            SetError(ErrorCode::kInternal, &local);
            break;
        }
        // The device takes no more than kMaxChunkSize data bytes, whatever the header says.
        if (chunkSize > kMaxChunkSize || data.size() > kMaxChunkSize)
        {
            SetError(ErrorCode::kInfoteamChunkSizeTooHigh, &local);
            break;
        }
        // The reply is taken from the next byte read, so the port is reset before each send,
        // repeats included, to keep an earlier byte from passing as the acknowledgement.
        interfaceManager->ResetPort(interfaceHandle, nullptr);
        if (data.empty())
        {
            SetError(ErrorCode::kInternal, &local);
            break;
        }
        *checksum = m_sendingFrame.Build(packageSize, chunkSize, lastChunkFlag, data);
        ++sends;
        const std::vector<uint8_t>& chunk = m_sendingFrame.GetBytes();
        uint32_t written = 0;
        if (!I_WriteData(interfaceManager, interfaceHandle, transactionHandle, chunk.data(),
                         static_cast<uint32_t>(chunk.size()), &written, &local))
        {
            break;
        }
        if (written != chunk.size())
        {
            SetError(ErrorCode::kInternal, &local);
            break;
        }
        uint8_t reply = 0;
        uint32_t read = 0;
        if (!I_ReadData(interfaceManager, interfaceHandle, transactionHandle, &reply, 1, 1, &read, &local))
        {
            break;
        }
        if (read != 1)
        {
            SetError(ErrorCode::kInternal, &local);
            break;
        }
        if (reply == kAccepted)
        {
            result = true;
            break;
        }
        if (reply != kRepeat)
        {
            SetError(ErrorCode::kInfoteamBadAcknowledge, &local);
            break;
        }
        // Stays the reported error if this was the last permitted send; otherwise the next round
        // clears it.
        SetError(ErrorCode::kInfoteamRepeatAcknowledge, &local);
    }
    // On success the caller's error info is left as it was.
    if (!result && errorInfo != nullptr)
    {
        errorInfo->Assign(local);
    }
    return result;
}

bool CGatewayInfoteamSerialToI::ReceiveAnswer(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                              uintptr_t transactionHandle, uint32_t maxLength, SAnswer& answer,
                                              uint32_t timeout, CErrorInfo* errorInfo)
{
    if (interfaceManager == nullptr || interfaceHandle == 0 || errorInfo == nullptr)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    *errorInfo = CErrorInfo();
    const uint32_t start = CDvxClock::GetTickCount();
    uint8_t lengthBytes[kLengthSize] = {};
    for (;;)
    {
        uint32_t read = 0;
        if (I_ReadData(interfaceManager, interfaceHandle, transactionHandle, lengthBytes, kLengthSize, kLengthSize,
                       &read, errorInfo) &&
            read == kLengthSize)
        {
            break;
        }
        // A line that has gone answers every read at once: waiting on would only spin.
        if (IsLineGone(*errorInfo))
        {
            return false;
        }
        // Checked after each read, so that a time-out of 0 still allows the one read that the
        // port's own time-out bounds.
        if (CDvxClock::TicksSince(start) >= timeout)
        {
            // An error that the last read reported is kept, as it says more than a plain time-out.
            if (errorInfo->GetErrorCode() == 0)
            {
                SetError(ErrorCode::kTimeout, errorInfo);
            }
            return false;
        }
    }
    // The length arrives with its lowest byte first: 05 01 00 00 is 0x105 = 261, too long for a
    // typed answer (256). The cast keeps a top byte of 0x80 or more from being shifted into the
    // sign bit of an int.
    const uint32_t length = lengthBytes[0] | (lengthBytes[1] << 8) | (lengthBytes[2] << 16) |
                            (static_cast<uint32_t>(lengthBytes[3]) << 24);
    // A length from the line decides what is allocated and read next.
    if (length > std::min(maxLength, kMaxAnswerLength))
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    uint8_t* rest = m_receivingFrame.Begin(length);
    // The four extra bytes are the checksum, so even an answer of length 0 has something left to
    // read.
    const uint32_t restSize = length + 4;
    uint32_t read = 0;
    const bool complete =
        I_ReadData(interfaceManager, interfaceHandle, transactionHandle, rest, restSize, restSize, &read, errorInfo) &&
        read == restSize;
    // The checksum is looked at only when all bytes came, since a short read leaves part of the
    // buffer unfilled.
    const bool valid = complete && m_receivingFrame.IsChecksumValid();
    if (!valid)
    {
        // Done before the reply goes out, so that the reset cannot discard what the device sends
        // in response to it.
        interfaceManager->ResetPort(interfaceHandle, nullptr);
    }
    // If the reply cannot be written, the call fails with the write's error, even when the answer
    // itself was valid.
    if (!WriteReply(interfaceManager, interfaceHandle, transactionHandle, valid ? kAccepted : kRepeat, errorInfo))
    {
        return false;
    }
    if (!valid)
    {
        // Set after the reply, so that it is the error the caller sees: a bad checksum if all
        // bytes came, bad data if the read failed or fell short. No second read follows here.
        SetError(complete ? ErrorCode::kInfoteamBadCrc : ErrorCode::kInfoteamBadData, errorInfo);
        return false;
    }
    // The answer is filled only once it is valid and confirmed; on every failure it keeps what the
    // caller passed in.
    answer.length = length;
    answer.checksum = m_receivingFrame.GetChecksum();
    answer.data = m_receivingFrame.GetData();
    return true;
}

// Succeeds only if the one byte was really written: a write that reports success with a count of 0
// becomes an internal error.
bool CGatewayInfoteamSerialToI::WriteReply(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                           uintptr_t transactionHandle, uint8_t reply, CErrorInfo* errorInfo)
{
    uint32_t written = 0;
    if (!I_WriteData(interfaceManager, interfaceHandle, transactionHandle, &reply, 1, &written, errorInfo))
    {
        return false;
    }
    if (written != 1)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return true;
}
