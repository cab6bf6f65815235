/*
 * Each access to a node builds a KMX command, fills its parameters by position and sends it
 * through RunAtNode, which puts the node id into the command's layer stack before the manager
 * executes it on the gateway handle. The value and name readers both build on ReadNodeObject,
 * which limits the copy to the caller's size. Without a manager every access answers false, and
 * the callers' outputs are written only after the command succeeded.
 */
#include "api/GatewayNodeAccess.h"

#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/Command_KMX_ErrorHandling.h"
#include "core/command/KmxCommandIds.h"
#include "core/command/ParameterSet.h"
#include "kmx/VirtualCommandSet_Manager.h"

#include <cstring>
#include <vector>

namespace
{
constexpr uint8_t kSubIndex = 0;

// Runs the command on the gateway handle with the node as the device layer's "NodeId".
bool RunAtNode(CVirtualCommandSet_Manager* manager, uint32_t gatewayHandle, uint8_t nodeId, CCommandRoot& command)
{
    if (manager == nullptr)
    {
        return false;
    }
    CGatewayNodeAccess::PutNodeId(command, nodeId);
    // A command that was executed but ended with another status than Successful also counts as
    // failed.
    return manager->ExecuteCommand(&command, gatewayHandle, 0) && command.GetStatus() == CommandStatus::Successful;
}
}

void CGatewayNodeAccess::PutNodeId(CCommandRoot& command, uint8_t nodeId, uint32_t lockOwner)
{
    CLayerParameterStack stack;
    auto set = std::make_unique<CLayerParameterSet>();
    set->SetLayer(Layer::Device);
    set->AddEntry("NodeId", &nodeId, sizeof(nodeId));
    set->SetValue("NodeId", &nodeId, sizeof(nodeId));
    // The set is moved into the stack, so it has to be filled before this and is gone afterwards.
    stack.AddLayerParameterSet(std::move(set));
    stack.SetLockOwner(lockOwner);
    command.SetLayerParameterStack(stack);
}

bool CGatewayNodeAccess::ReadNodeObject(uint8_t nodeId, uint16_t index, void* buffer, uint32_t size,
                                        uint32_t* bytesRead) const
{
    CCommand_KMX_CanOpen command(KmxCommandId::CanOpen::kGetObject);
    command.SetParameterData(0, &index, sizeof(index));
    command.SetParameterData(1, &kSubIndex, sizeof(kSubIndex));
    command.SetParameterData(2, &size, sizeof(size));
    if (!RunAtNode(m_manager, m_gatewayHandle, nodeId, command))
    {
        return false;
    }
    // The answer's length may differ from the size asked for; the smaller one keeps the copy
    // inside the caller's buffer. With 4 asked and 2 answered, the last two bytes of the buffer
    // stay as they were.
    const uint32_t length = std::min(command.GetReturnParameterLength(0), size);
    std::vector<uint8_t> data(length);
    if (length != 0)
    {
        command.GetReturnParameterData(0, data.data(), length);
        std::memcpy(buffer, data.data(), length);
    }
    // The count the command reports is cut to the bytes really copied: 8 reported with 4 copied
    // gives 4.
    uint32_t count = 0;
    command.GetReturnParameterData(1, &count, sizeof(count));
    *bytesRead = std::min(count, length);
    return true;
}

bool CGatewayNodeAccess::ReadNodeValue(uint8_t nodeId, uint16_t index, uint32_t size, uint32_t* value) const
{
    uint8_t bytes[4] = {};
    uint32_t bytesRead = 0;
    if (!ReadNodeObject(nodeId, index, bytes, std::min<uint32_t>(size, sizeof(bytes)), &bytesRead))
    {
        return false;
    }
    *value = 0;
    // Goes from the last byte down to the first, so the bytes 34 12 give 0x12 and then 0x1234. An
    // answer without bytes leaves 0 and still counts as success.
    for (uint32_t i = bytesRead; i > 0; --i)
    {
        *value = (*value << 8) | bytes[i - 1];
    }
    return true;
}

bool CGatewayNodeAccess::WriteBitRateObject(uint8_t nodeId, uint32_t code) const
{
    // Low byte first, and only the lower 16 bits are sent: 0x12345 goes out as 45 23.
    const uint8_t data[kSettingWidth] = {static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8)};
    CCommand_KMX_CanOpen command(KmxCommandId::CanOpen::kSetObject);
    command.SetParameterData(0, &kBitRateObject, sizeof(kBitRateObject));
    command.SetParameterData(1, &kSubIndex, sizeof(kSubIndex));
    command.SetParameterData(2, data, sizeof(data));
    command.SetParameterData(3, &kSettingWidth, sizeof(kSettingWidth));
    return RunAtNode(m_manager, m_gatewayHandle, nodeId, command);
}

bool CGatewayNodeAccess::StoreNode(uint8_t nodeId) const
{
    CCommand_KMX_CanOpen command(KmxCommandId::CanOpen::kStore);
    return RunAtNode(m_manager, m_gatewayHandle, nodeId, command);
}

bool CGatewayNodeAccess::ResetNode(uint8_t nodeId) const
{
    CCommand_KMX_ErrorHandling command(KmxCommandId::ErrorHandling::kResetDevice);
    const uint32_t waitForReboot = 1;
    command.SetParameterData(0, &waitForReboot, sizeof(waitForReboot));
    return RunAtNode(m_manager, m_gatewayHandle, nodeId, command);
}

bool CGatewayNodeAccess::ReadDeviceName(uint8_t nodeId, CStdStr* name) const
{
    char buffer[kDeviceNameLength] = {};
    uint32_t bytesRead = 0;
    if (!ReadNodeObject(nodeId, kDeviceNameObject, buffer, kDeviceNameLength, &bytesRead))
    {
        return false;
    }
    // The length is bounded by bytesRead because a name that fills the whole buffer has no zero
    // byte to stop at.
    name->assign(buffer, strnlen(buffer, bytesRead));
    return true;
}
