/*
 * Stands in for the device: a command is copied into a record, the record is given to the test's
 * script, and the script's answer is written back into the command as returns, error and result.
 * Settings and names are looked up in plain members that a test fills before it runs the gateway.
 * Numbers travel as little-endian bytes, built by Bytes16 and Bytes32 and read back by Value.
 */
#include "tests/device_gateways/gateway_device/ScriptedDeviceLayer.h"

#include "core/error/ErrorCodes.h"

namespace GatewayDeviceTests
{
uint32_t SDeviceSent::Value(int index) const
{
    const auto found = inputs.find(index);
    uint32_t value = 0;
    if (found != inputs.end())
    {
        // Goes from the highest byte down, so 2C 01 gives 0x01 and then 0x012C = 300. Of a longer
        // input the first four bytes count.
        for (size_t position = std::min<size_t>(found->second.size(), 4); position > 0; --position)
        {
            value = (value << 8) | found->second[position - 1];
        }
    }
    return value;
}

DeviceBytes Bytes16(uint16_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}

DeviceBytes Bytes32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

bool CScriptedDeviceLayer::ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle)
{
    // A foreign handle is refused without a record, so a test would see it as a command that was
    // not sent.
    if (command == nullptr || handle != kHandle)
    {
        return false;
    }
    SDeviceSent sent;
    sent.commandId = command->GetCommandId();
    sent.transactionHandle = transactionHandle;
    for (int index = 0; index < command->GetParameterCount(); ++index)
    {
        DeviceBytes bytes(command->GetParameterLength(index));
        if (!bytes.empty())
        {
            command->GetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
        // An input without bytes is recorded too, as an empty entry.
        sent.inputs[index] = bytes;
    }
    if (const CLayerParameterStack* stack = command->GetLayerParameterStack())
    {
        sent.lockOwner = stack->GetLockOwner();
        for (size_t position = 0; position < stack->GetSetCount(); ++position)
        {
            sent.deviceSetCount += stack->GetSet(position)->GetLayer() == Layer::Device ? 1 : 0;
        }
        uint8_t node = 0;
        // Without such a parameter layerNodeId stays -1, which no node number can be.
        if (stack->GetParameter(Layer::Device, "NodeId", &node, 1))
        {
            sent.layerNodeId = node;
        }
    }
    // Recorded before the script runs, so a script that looks into m_sent finds the current
    // command last. The script gets the local record, whose reference stays valid when m_sent
    // grows.
    m_sent.push_back(sent);
    const SDeviceAnswer answer = m_answer ? m_answer(sent) : SDeviceAnswer();
    // Returns are set for a failed answer as well; the Lumo2 read that reports the object's size
    // along with its error depends on it.
    for (const auto& [index, bytes] : answer.returns)
    {
        command->SetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    CErrorInfo errorInfo;
    if (answer.errorCode != 0)
    {
        errorInfo.SetError(answer.errorCode);
    }
    // An answer that is not ok but has error code 0 fails the command with an empty error info.
    command->SetResult(answer.ok ? 1 : 0, &errorInfo);
    return answer.ok;
}

bool CScriptedDeviceLayer::GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer,
                                             uint32_t size, CErrorInfo* errorInfo)
{
    const auto found = m_settings.find(name.c_str());
    // The stored size must match exactly, which also keeps the copy below within the caller's
    // buffer. A setting stored with Bytes16 is therefore not found by a reader that asks for one
    // byte.
    if (layer != Layer::Device || handle != kHandle || found == m_settings.end() || found->second.size() != size)
    {
        if (errorInfo != nullptr)
        {
            errorInfo->SetError(ErrorCode::kBadParameter);
        }
        return false;
    }
    std::copy(found->second.begin(), found->second.end(), static_cast<uint8_t*>(buffer));
    return true;
}

// The name is written even when it is empty; the result tells the caller that it could not be
// read.
bool CScriptedDeviceLayer::GetProtocolStackName(uint32_t, CStdStr* name, CErrorInfo*)
{
    *name = m_stackName.c_str();
    return !m_stackName.empty();
}

bool CScriptedDeviceLayer::GetInterfaceName(uint32_t, CStdStr* name, CErrorInfo*)
{
    *name = m_interfaceName.c_str();
    return !m_interfaceName.empty();
}

// Returns copies in the order of sending, so the result stays usable while further commands are
// recorded.
std::vector<SDeviceSent> CScriptedDeviceLayer::SentOf(uint32_t commandId) const
{
    std::vector<SDeviceSent> found;
    for (const SDeviceSent& sent : m_sent)
    {
        if (sent.commandId == commandId)
        {
            found.push_back(sent);
        }
    }
    return found;
}

std::vector<uint32_t> CScriptedDeviceLayer::SentIds() const
{
    std::vector<uint32_t> ids;
    for (const SDeviceSent& sent : m_sent)
    {
        ids.push_back(sent.commandId);
    }
    return ids;
}
}
