/*
 * Wraps each command that a derived gateway runs: RunCommandFrame checks the layers, silences
 * nested traces and calls the handler the derived class passes in. The handler uses the parameter
 * helpers to read inputs and write results, then ReleaseLock to end its hold of the gateway.
 * AbortProtocol is the way out for a lock that an earlier command kept.
 */
#include "protocol/GatewayPStoI.h"

#include "core/layer/LayerManagerCast.h"
#include "core/log/CommunicationLevel.h"
#include "core/log/Log.h"
#include "interface/InterfaceErrors.h"
#include "interface/InterfaceManager.h"
#include "protocol/ProtocolStackErrors.h"

namespace
{
// The communication level of the protocol stack layer in the log.
constexpr int kProtocolLogLayerType = 2;
}

CGatewayPStoI::CGatewayPStoI()
{
    m_upperLayer = Layer::Protocol;
    m_lowerLayer = Layer::Interface;
}

int CGatewayPStoI::RunCommandFrame(CCommandRoot* command, CLayerManagerBase* lowerLayer, const char* callerText,
                                   Handler handler)
{
    if (command == nullptr || command->GetLayer() != m_upperLayer ||
        (lowerLayer != nullptr && lowerLayer->GetLayerNumber() != m_lowerLayer))
    {
        return false;
    }
    const CCommunicationMessageLevel& level = GetCommunicationLevel(kProtocolLogLayerType);
    const int traceFlag = command->GetTraceFlag();
    // The text is built only when the level is enabled, so a disabled log costs no formatting.
    if (traceFlag != 0 && IsLogEnabled(LogTypeInfo, level))
    {
        CStdStr text;
        command->GetTraceText(text, callerText, 0);
        Log(LogTypeInfo, level, text);
    }
    // With the flag at 0, a further frame run on this same command inside the handler writes no
    // lines. The value read above decides about the OUT line, since the command itself no longer
    // tells.
    command->SetTraceFlag(0);
    const bool result = handler(*command, LayerManagerCast<CInterfaceManager>(lowerLayer));
    if (traceFlag != 0)
    {
        if (IsLogEnabled(LogTypeInfo, level))
        {
            CStdStr text;
            command->GetTraceText(text, callerText, 1);
            Log(LogTypeInfo, level, text);
        }
        // The flag comes back as 1, whatever nonzero value it had before.
        command->SetTraceFlag(1);
    }
    return result;
}

bool CGatewayPStoI::AbortProtocol(CCommandRoot* command)
{
    if (command == nullptr)
    {
        return false;
    }
    Unlock(command);
    const CErrorInfo noError;
    command->SetResult(1, &noError);
    return true;
}

void CGatewayPStoI::ReleaseLock(CCommandRoot& command, uint8_t keepLock)
{
    if (keepLock == 0)
    {
        Unlock(&command);
    }
}

void CGatewayPStoI::StampProducer(const char* producerName)
{
    ::StampProducer(m_errorHandling, Layer::Protocol, producerName);
}

void CGatewayPStoI::SetError(uint32_t code, CErrorInfo* errorInfo) const
{
    SetProtocolStackError(m_errorHandling.get(), code, errorInfo);
}

void CGatewayPStoI::CopySettingsTo(CGatewayPStoI& clone) const
{
    clone.m_upperLayer = m_upperLayer;
    clone.m_lowerLayer = m_lowerLayer;
    // Without a parameter set on both sides nothing is copied, and the clone keeps the settings it
    // was made with.
    if (m_parameterSet && clone.m_parameterSet)
    {
        clone.m_parameterSet->Assign(*m_parameterSet);
    }
}

std::vector<uint8_t> CGatewayPStoI::GetInputBytes(const CCommandRoot& command, int index)
{
    std::vector<uint8_t> bytes(command.GetParameterLength(index));
    // A parameter of length 0 gives an empty vector and is not read.
    if (!bytes.empty())
    {
        command.GetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}

void CGatewayPStoI::SetInputBytes(CCommandRoot& command, int index, const std::vector<uint8_t>& bytes)
{
    command.SetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void CGatewayPStoI::SetReturnBytes(CCommandRoot& command, int index, const std::vector<uint8_t>& bytes)
{
    command.SetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
}
