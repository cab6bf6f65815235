/*
 * Shared groundwork for gateways that turn device commands into protocol-stack commands. The owned
 * protocol commands are reused from call to call, so a command's layer parameters are copied down
 * to them, and the abort command is reset before it runs again. Derived gateways do the
 * translating and rely on the acceptance check, node id search, error producer and trace kept
 * here.
 */
#include "device_gateways/serial_canopen/GatewayDCStoPS.h"

#include "core/layer/LayerManagerBase.h"
#include "core/log/CommunicationLevel.h"
#include "core/log/Log.h"

namespace
{
// The communication level of the device command set layer in the log.
constexpr int kDeviceLogLayerType = 1;
constexpr uint8_t kNoNodeId = 255;
}

CGatewayDCStoPS::CGatewayDCStoPS()
{
    m_upperLayer = Layer::Device;
    m_lowerLayer = Layer::Protocol;
}

CGatewayDCStoPS::~CGatewayDCStoPS() = default;

std::unique_ptr<CGateway> CGatewayDCStoPS::Clone() const
{
    return nullptr;
}

int CGatewayDCStoPS::ProcessCommand(CCommandRoot*, CLayerManagerBase*, uint32_t, uintptr_t)
{
    return 0;
}

int CGatewayDCStoPS::SetLayerParameterStack(CCommandRoot* command)
{
    // The callback runs only when the settings or lock owner differ from those handed down last.
    // AddProtocolCommand invalidates that memory, so a command added later still gets its
    // settings.
    return m_handedDown.HandDownWith(command, [this](const CLayerParameterStack& handedDown) {
        for (const auto& protocolCommand : m_protocolCommands)
        {
            protocolCommand->SetLayerParameterStack(handedDown);
        }
    });
}

bool CGatewayDCStoPS::GetHandedDownStack(const CCommandRoot* command, CLayerParameterStack& handedDown)
{
    if (command == nullptr || command->GetLayerParameterStack() == nullptr)
    {
        return false;
    }
    // The device layer's own settings (such as "NodeId") do not travel further down.
    CHandedDownStack::Copy(*command->GetLayerParameterStack(), Layer::Device, handedDown);
    return true;
}

bool CGatewayDCStoPS::AbortProtocol(CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                                    uintptr_t transactionHandle)
{
    if (m_abortCommand == nullptr || lowerLayer == nullptr)
    {
        return false;
    }
    // The same command object serves one abort after another, so the status left by the previous
    // run has to go first.
    m_abortCommand->ResetStatus();
    return lowerLayer->ExecuteCommand(m_abortCommand, lowerLayerHandle, transactionHandle);
}

bool CGatewayDCStoPS::GetNodeId(CCommandRoot* command, uint8_t& nodeId) const
{
    uint8_t value = 0;
    if (!FindNodeId(command, value))
    {
        return false;
    }
    nodeId = value;
    return value != kNoNodeId;
}

bool CGatewayDCStoPS::FindNodeId(const CCommandRoot* command, uint8_t& value) const
{
    // The command's own layer parameter wins; the gateway's setting is consulted only when the
    // command carries none.
    return (command != nullptr && command->GetLayerParameter(Layer::Device, m_nodeIdSetting.GetName(), &value, 1,
                                                              nullptr)) ||
           GetParameterValue(m_nodeIdSetting, &value, 1, nullptr);
}

bool CGatewayDCStoPS::StampProducer(const char* producerName)
{
    if (!m_errorHandling)
    {
        return false;
    }
    CErrorProducer producer;
    producer.Init(Layer::Device, producerName);
    m_errorHandling->SetProducer(&producer);
    return true;
}

void CGatewayDCStoPS::SetGatewayError(uint32_t code, CErrorInfo& errorInfo) const
{
    // Without an error stamp the code is still set, with a null producer.
    errorInfo.SetErrorWithProducer(code, m_errorHandling ? m_errorHandling->GetProducer() : nullptr);
}

bool CGatewayDCStoPS::IsAccepted(const CCommandRoot* command, const CLayerManagerBase* lowerLayer) const
{
    return command != nullptr && command->GetLayer() == m_upperLayer &&
           (lowerLayer == nullptr || lowerLayer->GetLayerNumber() == m_lowerLayer);
}

void CGatewayDCStoPS::TraceCommand(const CCommandRoot& command, const char* className, int isOut)
{
    const CCommunicationMessageLevel& level = GetCommunicationLevel(kDeviceLogLayerType);
    // Checked first so that no trace text is built for a line that would not be logged.
    if (IsLogEnabled(LogTypeInfo, level))
    {
        CStdStr text;
        command.GetTraceText(text, className, isOut);
        Log(LogTypeInfo, level, text);
    }
}
