/*
 * Runs a ZeltoSerialV1 request step by step over the read and write calls that a derived class
 * supplies. ProcessProtocol and SendFrame both end in RunRequest, which takes the gateway lock,
 * sends through SendRequest, fetches the answer through ReceiveAnswer when one is wanted, writes
 * the results into the command and releases the lock. The send and receive frames are members
 * shared by successive commands, so they are used only while RunRequest holds the lock. The first
 * step that fails ends the exchange, and its error goes into the command's result.
 */
#include "protocol/GatewayZeltoSerialV1ToI.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "interface/InterfaceManager.h"
#include "protocol/Command_PS_ZeltoSerialV1.h"

namespace
{
constexpr const char* kCallerText = "CGatewayZeltoSerialV1ToI";

// Parameter indices of "Zelto Serial V1 Protocol" and "Zelto Serial V1 SendFrame" (inputs and
// returns alike for the first four).
constexpr int kOpCode = 0;
constexpr int kLenMinusOne = 1;
constexpr int kData = 2;
constexpr int kCrc = 3;
constexpr int kKeepLock = 4;
}

int CGatewayZeltoSerialV1ToI::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                             uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    return RunCommandFrame(command, lowerLayer, kCallerText,
                           [&](CCommandRoot& current, CInterfaceManager* interfaceManager) {
                               switch (current.GetCommandId())
                               {
                               case CCommand_PS_ZeltoSerialV1::kProtocol:
                                   return ProcessProtocol(&current, interfaceManager, lowerLayerHandle,
                                                          transactionHandle);
                               case CCommand_PS_ZeltoSerialV1::kSendFrame:
                                   return SendFrame(&current, interfaceManager, lowerLayerHandle,
                                                    transactionHandle);
                               case CCommand_PS_ZeltoSerialV1::kAbortProtocol:
                                   return AbortProtocol(&current);
                               default:
                                   // An unknown command id is refused without a result being set
                                   // or the lock being touched.
                                   return false;
                               }
                           });
}

bool CGatewayZeltoSerialV1ToI::ProcessProtocol(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                               uint32_t interfaceHandle, uintptr_t transactionHandle)
{
    return RunRequest(command, interfaceManager, interfaceHandle, transactionHandle, true);
}

bool CGatewayZeltoSerialV1ToI::SendFrame(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                         uint32_t interfaceHandle, uintptr_t transactionHandle)
{
    return RunRequest(command, interfaceManager, interfaceHandle, transactionHandle, false);
}

bool CGatewayZeltoSerialV1ToI::AbortProtocol(CCommandRoot* command)
{
    return CGatewayPStoI::AbortProtocol(command);
}

bool CGatewayZeltoSerialV1ToI::RunRequest(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                          uint32_t interfaceHandle, uintptr_t transactionHandle, bool withAnswer)
{
    // Lock comes last in the condition, so a missing command or interface manager is refused
    // before the lock is taken. From here on the method has one exit, which passes through
    // ReleaseLock.
    if (command == nullptr || interfaceManager == nullptr || !Lock(command))
    {
        return false;
    }
    const uint8_t opCode = GetInputValue<uint8_t>(*command, kOpCode);
    std::vector<uint8_t> data = GetInputBytes(*command, kData);
    // A request without answer does not read "KeepLock"; the 0 makes ReleaseLock unlock the
    // gateway.
    const uint8_t keepLock = withAnswer ? GetInputValue<uint8_t>(*command, kKeepLock) : 0;
    CErrorInfo errorInfo;
    SAnswer answer;
    bool result = SendRequest(opCode, data, interfaceManager, interfaceHandle, transactionHandle, &errorInfo);
    if (result && withAnswer)
    {
        result = ReceiveAnswer(interfaceManager, interfaceHandle, transactionHandle, answer, command->GetTimeout(),
                               &errorInfo);
    }
    command->SetResult(result, &errorInfo);
    const std::vector<uint8_t>& sent = m_sendFrame.GetBytes();
    // SendRequest empties the frame first, so no bytes here means the request was refused before
    // it was built, and the inputs stay as the caller gave them. A built frame is written back
    // even when sending it failed.
    if (!sent.empty())
    {
        SetInputValue(*command, kLenMinusOne, sent[1]);
        // Build receives the data through a pointer it may write to, so the command gets the data
        // back as Build left them.
        SetInputBytes(*command, kData, data);
        // The CRC ends the frame with its low byte first: last bytes 0x34 0x12 give 0x1234.
        SetInputValue(*command, kCrc, static_cast<uint16_t>(sent[sent.size() - 2] | (sent.back() << 8)));
    }
    if (withAnswer)
    {
        // After a failure the returns are zeros and empty data, so values of an earlier run do not
        // remain in the command. The conditional makes a temporary, which the reference keeps
        // alive to the end of the block.
        const SAnswer& values = result ? answer : SAnswer();
        SetReturnValue(*command, kOpCode, values.opCode);
        SetReturnValue(*command, kLenMinusOne, values.lenMinusOne);
        SetReturnBytes(*command, kData, values.data);
        SetReturnValue(*command, kCrc, values.crc);
    }
    // The lock goes last because the code above still reads the shared send frame.
    ReleaseLock(*command, keepLock);
    return result;
}

bool CGatewayZeltoSerialV1ToI::SendRequest(uint8_t opCode, std::vector<uint8_t>& data,
                                           CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                           uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    // Clears the frame of the previous request before any check can fail; RunRequest takes an
    // empty frame as "nothing was built".
    m_sendFrame = CZeltoSerialV1Frame();
    if (interfaceHandle == 0)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    // Len-1 is one byte: longer data would go out with a wrong length and CRC.
    if (data.size() > CZeltoSerialV1Frame::kMaxDataSize)
    {
        SetError(ErrorCode::kBadParameter, errorInfo);
        return false;
    }
    *errorInfo = CErrorInfo();
    // The reset comes before the first byte of the exchange is written, and its outcome is not
    // looked at.
    interfaceManager->ResetPort(interfaceHandle, nullptr);
    uint8_t lenMinusOne = 0;
    uint16_t crc = 0;
    if (!m_sendFrame.Build(opCode, &data, &lenMinusOne, &crc))
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    const std::vector<uint8_t>& frame = m_sendFrame.GetBytes();
    // The && chain fixes the order and stops at the first failure. A frame of 8 bytes goes out as
    // 1 byte, an acknowledge, 7 bytes and a second acknowledge; without the first acknowledge the
    // other 7 are not written.
    return WriteAll(interfaceManager, interfaceHandle, transactionHandle, frame.data(), 1, errorInfo) &&
           ReadAcknowledge(interfaceManager, interfaceHandle, transactionHandle, errorInfo) &&
           WriteAll(interfaceManager, interfaceHandle, transactionHandle, frame.data() + 1,
                    static_cast<uint32_t>(frame.size() - 1), errorInfo) &&
           ReadAcknowledge(interfaceManager, interfaceHandle, transactionHandle, errorInfo);
}

bool CGatewayZeltoSerialV1ToI::WriteAll(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                        uintptr_t transactionHandle, const uint8_t* bytes, uint32_t count,
                                        CErrorInfo* errorInfo)
{
    uint32_t written = 0;
    if (!I_WriteData(interfaceManager, interfaceHandle, transactionHandle, bytes, count, &written, errorInfo))
    {
        return false;
    }
    // A short write is not continued, it fails the request.
    if (written != count)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayZeltoSerialV1ToI::ReadByte(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                        uintptr_t transactionHandle, uint8_t* byte, CErrorInfo* errorInfo)
{
    uint32_t read = 0;
    if (!I_ReadData(interfaceManager, interfaceHandle, transactionHandle, byte, 1, 1, &read, errorInfo))
    {
        return false;
    }
    if (read != 1)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayZeltoSerialV1ToI::ReadAcknowledge(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                               uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    uint8_t acknowledge = 0;
    if (!ReadByte(interfaceManager, interfaceHandle, transactionHandle, &acknowledge, errorInfo))
    {
        return false;
    }
    // Any byte other than 'O' counts as a refusal, not just 'F'.
    if (acknowledge != kAccept)
    {
        SetError(ErrorCode::kV1NegativeAcknowledge, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayZeltoSerialV1ToI::ReceiveAnswer(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                             uintptr_t transactionHandle, SAnswer& answer, uint32_t timeout,
                                             CErrorInfo* errorInfo)
{
    if (interfaceManager == nullptr || interfaceHandle == 0 || errorInfo == nullptr)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    *errorInfo = CErrorInfo();
    const uint32_t start = CDvxClock::GetTickCount();
    uint8_t opCode = 0;
    for (;;)
    {
        uint32_t read = 0;
        // A read that fails or brings nothing is repeated until the time-out has passed. If each
        // read takes 500 ms and the time-out is 1200, the checks at 500 and 1000 go on and the one
        // at 1500 gives up, so the wait can overrun by almost one read.
        if (I_ReadData(interfaceManager, interfaceHandle, transactionHandle, &opCode, 1, 1, &read, errorInfo) &&
            read == 1)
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
            // An error reported by the interface is kept; the time-out code is set only when the
            // reads gave no error of their own.
            if (errorInfo->GetErrorCode() == 0)
            {
                SetError(ErrorCode::kTimeout, errorInfo);
            }
            return false;
        }
    }
    const uint8_t accept = kAccept;
    uint8_t lenMinusOne = 0;
    // The OpCode is accepted whatever its value, and the acknowledge goes out before Len-1 is
    // read.
    if (!WriteAll(interfaceManager, interfaceHandle, transactionHandle, &accept, 1, errorInfo) ||
        !ReadByte(interfaceManager, interfaceHandle, transactionHandle, &lenMinusOne, errorInfo))
    {
        return false;
    }
    uint32_t count = 0;
    // BeginReceived supplies both the place for the remaining bytes and their count, so the read
    // below puts data and CRC straight into the receive frame, where the CRC check finds them.
    uint8_t* rest = m_receiveFrame.BeginReceived(opCode, lenMinusOne, &count);
    uint32_t read = 0;
    if (!I_ReadData(interfaceManager, interfaceHandle, transactionHandle, rest, count, count, &read, errorInfo))
    {
        return false;
    }
    if (read != count)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    uint16_t crc = 0;
    const bool valid = m_receiveFrame.IsReceivedCrcValid(&crc);
    const uint8_t reply = valid ? kAccept : kReject;
    // The verdict is sent before it is acted on, so the device also hears of a bad CRC. If this
    // write fails, its error is the one reported, even when the CRC was wrong.
    if (!WriteAll(interfaceManager, interfaceHandle, transactionHandle, &reply, 1, errorInfo))
    {
        return false;
    }
    if (!valid)
    {
        SetError(ErrorCode::kV1BadData, errorInfo);
        return false;
    }
    // The answer is filled only after the last check, so a failed reception leaves it as it was
    // passed in.
    answer.opCode = opCode;
    answer.lenMinusOne = lenMinusOne;
    answer.data = m_receiveFrame.GetReceivedData();
    answer.crc = crc;
    return true;
}
