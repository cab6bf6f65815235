/*
 * Runs one request and its answer through a protocol-stack command that is created once and then
 * reused. The constructor registers the process and abort commands; Exchange unpacks the target
 * and passes it to ProcessProtocol, which resets the process command, fills its parameters, lets
 * the lower layer execute it and copies the answer and error out. That command object is state
 * shared by successive requests, so the order of reset, inputs, execution and copying has to stay.
 */
#include "device_gateways/serial_canopen/GatewayDCStoZeltoSerialV2.h"

#include "core/error/ErrorCodes.h"
#include "core/layer/LayerManagerBase.h"
#include "core/log/CommunicationLevel.h"
#include "core/log/Log.h"

namespace
{
constexpr int kDeviceLogLayerType = 1;
}

CGatewayDCStoZeltoSerialV2::CGatewayDCStoZeltoSerialV2(const char* className, const char* producerName,
                                                       ELogging logging)
    : CGatewayDCStoSerial(className, producerName, ErrorCode::kV2BadDataSizeReceived), m_logging(logging)
{
    auto processCommand = std::make_unique<CCommand_PS_ZeltoSerialV2>(CCommand_PS_ZeltoSerialV2::kProtocol);
    // Ownership moves into AddProtocolCommand; the member keeps only the pointer it returns and
    // must not delete it.
    m_processCommand = AddProtocolCommand(std::move(processCommand));
    auto abortCommand = std::make_unique<CCommand_PS_ZeltoSerialV2>(0);
    // Built with 0 rather than a protocol constant, this command gets its identity here, before
    // the move below empties the local pointer.
    abortCommand->SetNameAndId("Zelto Serial V2 Abort Protocol", CCommand_PS_ZeltoSerialV2::kAbortProtocol);
    abortCommand->SetJournalingFlag(0);
    SetAbortCommand(AddProtocolCommand(std::move(abortCommand)));
}

CGatewayDCStoZeltoSerialV2::~CGatewayDCStoZeltoSerialV2() = default;

bool CGatewayDCStoZeltoSerialV2::Exchange(const STarget& target, uint8_t opCode, std::span<const uint8_t> request,
                                          uint8_t keepLock, std::vector<uint8_t>& answer, CErrorInfo& errorInfo)
{
    return ProcessProtocol(target.lowerLayer, target.handle, target.transactionHandle, opCode, request, keepLock,
                           answer, errorInfo);
}

bool CGatewayDCStoZeltoSerialV2::ProcessProtocol(CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                                                 uintptr_t transactionHandle, uint8_t opCode,
                                                 std::span<const uint8_t> request, uint8_t keepLock,
                                                 std::vector<uint8_t>& answer, CErrorInfo& errorInfo)
{
    // Emptied before the early return, so a reused vector shows no bytes of an earlier answer. The
    // request must therefore not be a view into this same vector.
    answer.clear();
    // On this path errorInfo stays as the caller passed it; only the return value reports the
    // failure.
    if (m_processCommand == nullptr || lowerLayer == nullptr)
    {
        return false;
    }
    // Clears what the previous request left in the reused command before new inputs go in.
    m_processCommand->ResetStatus();
    SetFrameInputs(*m_processCommand, opCode, request);
    m_processCommand->SetParameterData(kFrameKeepLock, &keepLock, 1);

    const CCommunicationMessageLevel& level = GetCommunicationLevel(kDeviceLogLayerType);
    const bool logged = m_logging == ELogging::Logged;
    if (logged && IsLogEnabled(LogTypeDebug, level))
    {
        CStdStr text;
        text.Format("%s, process protocol opcode = %d, data length = %ld", GetClassName(), opCode,
                    static_cast<long>(request.size()));
        Log(LogTypeDebug, level, text);
    }
    // The result is not tested before the copying below: answer and error are taken out after a
    // failure too, so the caller has the stack's error and must check the result before using the
    // answer.
    const bool result = lowerLayer->ExecuteCommand(m_processCommand, lowerLayerHandle, transactionHandle);

    GetFrameAnswer(*m_processCommand, answer);
    m_processCommand->GetErrorInfo(&errorInfo);
    if (logged && IsLogEnabled(LogTypeDebug, level))
    {
        // The zeros are what the log shows if a field is not filled in.
        uint8_t answerOpCode = 0;
        uint8_t answerLength = 0;
        m_processCommand->GetReturnParameterData(kFrameOpCode, &answerOpCode, 1);
        m_processCommand->GetReturnParameterData(kFrameLength, &answerLength, 1);
        CStdStr text;
        text.Format("%s, result = %s, process protocol retopcode = %d, ret data length = %d", GetClassName(),
                    result ? "Success" : "Failure", answerOpCode, answerLength);
        Log(LogTypeDebug, level, text);
    }
    return result;
}
