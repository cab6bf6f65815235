#include "protocol/GatewayZeltoSerialV2ToI.h"

#include "core/log/Log.h"
#include "core/platform/DvxClock.h"
#include "interface/InterfaceManager.h"
#include "protocol/Command_PS_ZeltoSerialV2.h"
#include "protocol/SerialProtocolErrors.h"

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

void TraceDebug(const CCommandRoot& command, int isOut)
{
    const CCommunicationMessageLevel level(kProtocolLogLayerType);
    if (IsLogEnabled(LogTypeDebug, level))
    {
        CStdStr text;
        command.GetTraceText(text, kCallerText, isOut);
        Log(LogTypeDebug, level, text);
    }
}

enum class EReceiveState
{
    HuntStart,
    ExpectStx,
    OpCode,
    Len,
    DataAndCrc,
};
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

CGatewayZeltoSerialV2ToI::SRequest CGatewayZeltoSerialV2ToI::ReadRequest(const CCommandRoot& command)
{
    SRequest request;
    request.opCode = GetInputValue<uint8_t>(command, kOpCode);
    request.len = GetInputValue<uint8_t>(command, kLen);
    request.data = GetInputBytes(command, kData);
    request.crc = GetInputValue<uint16_t>(command, kCrc);
    request.keepLock = GetInputValue<uint8_t>(command, kKeepLock);
    request.expectedDataSize = command.GetReturnParameterLength(kData);
    return request;
}

bool CGatewayZeltoSerialV2ToI::ProcessProtocol(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                               uint32_t interfaceHandle, uintptr_t transactionHandle)
{
    if (command == nullptr || interfaceManager == nullptr || !Lock(command))
    {
        return false;
    }
    SRequest request = ReadRequest(*command);
    TraceDebug(*command, 0);
    CErrorInfo errorInfo;
    SAnswer answer;
    const bool result =
        WriteRequest(request, interfaceManager, interfaceHandle, transactionHandle, &errorInfo) &&
        ReceiveFrame(interfaceManager, interfaceHandle, transactionHandle, request.expectedDataSize, answer,
                     command->GetTimeout(), &errorInfo);
    command->SetResult(result, &errorInfo);
    WriteResults(*command, request, result ? &answer : nullptr);
    TraceDebug(*command, 1);
    ReleaseLock(*command, request.keepLock);
    return result;
}

bool CGatewayZeltoSerialV2ToI::WriteRequest(SRequest& request, CInterfaceManager* interfaceManager,
                                            uint32_t interfaceHandle, uintptr_t transactionHandle,
                                            CErrorInfo* errorInfo)
{
    *errorInfo = CErrorInfo();
    if (interfaceHandle == 0)
    {
        SetError(ProtocolStackError::kInternal, errorInfo);
        return false;
    }
    // Len is one byte: longer data would go out with a wrong length and CRC.
    if (request.data.size() > CZeltoSerialV2Frame::kMaxDataSize)
    {
        SetError(ProtocolStackError::kBadParameter, errorInfo);
        return false;
    }
    interfaceManager->ResetPort(interfaceHandle, nullptr);
    if (!m_sendFrame.Build(request.opCode, &request.len, &request.data, &request.crc))
    {
        SetError(ProtocolStackError::kInternal, errorInfo);
        return false;
    }
    request.built = true;
    const std::vector<uint8_t>& frame = m_sendFrame.GetBytes();
    const auto size = static_cast<uint32_t>(frame.size());
    uint32_t written = 0;
    if (!I_WriteData(interfaceManager, interfaceHandle, transactionHandle, frame.data(), size, &written, errorInfo))
    {
        SetError(SerialProtocolError::kV2FrameNotWritten, errorInfo);
        return false;
    }
    if (written != size)
    {
        SetError(SerialProtocolError::kV2BadDataSizeWritten, errorInfo);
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
    const SAnswer none{0, 0, std::vector<uint8_t>(request.expectedDataSize, 0), 0};
    const SAnswer& values = answer != nullptr ? *answer : none;
    SetReturnValue(command, kOpCode, values.opCode);
    SetReturnValue(command, kLen, values.len);
    SetReturnBytes(command, kData, values.data);
    SetReturnValue(command, kCrc, values.crc);
}

bool CGatewayZeltoSerialV2ToI::ReadBufferedByte(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                                uintptr_t transactionHandle, uint8_t* byte, uint32_t requestCount)
{
    if (m_receivePosition < m_receiveBuffer.size())
    {
        *byte = m_receiveBuffer[m_receivePosition++];
        return true;
    }
    m_receiveBuffer.assign(requestCount, 0);
    m_receivePosition = 0;
    uint32_t read = 0;
    CErrorInfo dropped;
    const bool result = I_ReadData(interfaceManager, interfaceHandle, transactionHandle, m_receiveBuffer.data(),
                                   requestCount, &read, &dropped);
    m_receiveBuffer.resize(std::min(read, requestCount));
    if (!result || read != requestCount || m_receiveBuffer.empty())
    {
        return false;
    }
    *byte = m_receiveBuffer[m_receivePosition++];
    return true;
}

bool CGatewayZeltoSerialV2ToI::ReceiveFrame(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                            uintptr_t transactionHandle, uint32_t expectedDataSize, SAnswer& answer,
                                            uint32_t timeout, CErrorInfo* errorInfo)
{
    if (interfaceManager == nullptr || interfaceHandle == 0 || errorInfo == nullptr)
    {
        SetError(ProtocolStackError::kInternal, errorInfo);
        return false;
    }
    m_receiveBuffer.clear();
    m_receivePosition = 0;
    *errorInfo = CErrorInfo();
    const uint32_t start = CDvxClock::GetTickCount();
    // The bytes to ask for when the buffer is empty: what completes the current part of the
    // frame if no stuffing follows.
    uint32_t request = 4;
    bool escape = false;
    EReceiveState state = EReceiveState::HuntStart;
    uint8_t opCode = 0;
    uint8_t len = 0;
    uint32_t dataSize = 0;
    uint32_t stored = 0;
    const auto fail = [&](uint32_t code) {
        SetError(code, errorInfo);
        return false;
    };
    const auto restart = [&]() {
        request = 2;
        opCode = 0;
        escape = false;
        state = EReceiveState::OpCode;
    };
    for (;;)
    {
        // The time-out bounds the whole reception: a line that keeps sending noise, DLE bytes
        // or restarts cannot hold the caller (and every lock above) any longer.
        if (m_receivePosition >= m_receiveBuffer.size() && CDvxClock::TicksSince(start) >= timeout)
        {
            return fail(SerialProtocolError::kV2FrameNotReceived);
        }
        uint8_t byte = 0;
        if (!ReadBufferedByte(interfaceManager, interfaceHandle, transactionHandle, &byte, request))
        {
            if (state == EReceiveState::HuntStart)
            {
                continue;
            }
            return fail(SerialProtocolError::kV2FrameNotReceived);
        }
        switch (state)
        {
        case EReceiveState::HuntStart:
            if (byte == CZeltoSerialV2Frame::kDle)
            {
                request = 3;
                state = EReceiveState::ExpectStx;
            }
            break;
        case EReceiveState::ExpectStx:
            if (byte == CZeltoSerialV2Frame::kStx)
            {
                restart();
            }
            else if (byte != CZeltoSerialV2Frame::kDle)
            {
                return fail(SerialProtocolError::kV2Destuffing);
            }
            break;
        case EReceiveState::OpCode:
        case EReceiveState::Len:
            if (escape && byte == CZeltoSerialV2Frame::kStx)
            {
                restart();
                break;
            }
            if (escape && byte != CZeltoSerialV2Frame::kDle)
            {
                return fail(SerialProtocolError::kV2Destuffing);
            }
            if (!escape && byte == CZeltoSerialV2Frame::kDle)
            {
                escape = true;
                break;
            }
            escape = false;
            if (state == EReceiveState::OpCode)
            {
                opCode = byte;
                request = 1;
                state = EReceiveState::Len;
                break;
            }
            len = byte;
            dataSize = len != 0 ? 2u * len : expectedDataSize;
            m_receiveFrame.BeginReceived(opCode, len, dataSize);
            stored = 0;
            request = dataSize + CZeltoSerialV2Frame::kCrcSize;
            state = EReceiveState::DataAndCrc;
            break;
        case EReceiveState::DataAndCrc:
            if (escape && byte == CZeltoSerialV2Frame::kStx)
            {
                restart();
                break;
            }
            if (escape && byte != CZeltoSerialV2Frame::kDle)
            {
                return fail(SerialProtocolError::kV2Destuffing);
            }
            if (!escape && byte == CZeltoSerialV2Frame::kDle)
            {
                escape = true;
                break;
            }
            escape = false;
            m_receiveFrame.StoreReceived(stored++, byte);
            --request;
            if (request == 0)
            {
                uint16_t crc = 0;
                if (!m_receiveFrame.IsReceivedCrcValid(&crc))
                {
                    return fail(SerialProtocolError::kV2BadCrc);
                }
                answer.opCode = opCode;
                answer.len = len;
                answer.data = m_receiveFrame.GetReceivedData();
                answer.crc = crc;
                return true;
            }
            break;
        }
    }
}
