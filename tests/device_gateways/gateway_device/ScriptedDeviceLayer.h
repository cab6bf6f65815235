// The gateway device's command set layer for the tests of the gateways through a gateway device:
// it records each device command a gateway runs (id, every input's bytes, the layer-3 sets it
// carries, lock owner, transaction handle), answers it from a script (by default a success
// without returns) and holds the handle's device-layer settings and its stack and interface
// names.
#pragma once

#include "device/DeviceCommandSetManager.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace GatewayDeviceTests
{
using DeviceBytes = std::vector<uint8_t>;

struct SDeviceSent
{
    uint32_t commandId = 0;
    // The inputs by index.
    std::map<int, DeviceBytes> inputs;
    // The layer-3 sets of the command's layer parameter stack, and the "NodeId" of the first.
    size_t deviceSetCount = 0;
    int layerNodeId = -1;
    uint32_t lockOwner = 0;
    uintptr_t transactionHandle = 0;

    // An input as a little-endian number (0 when missing).
    uint32_t Value(int index) const;
};

struct SDeviceAnswer
{
    bool ok = true;
    uint32_t errorCode = 0;
    // The returns by index.
    std::map<int, DeviceBytes> returns;
};

class CScriptedDeviceLayer : public CDeviceCommandSetManager
{
public:
    static constexpr uint32_t kHandle = 0x30001;

    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override;
    bool GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                           CErrorInfo* errorInfo) override;
    bool GetProtocolStackName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override;
    bool GetInterfaceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override;

    // The commands sent with this id.
    std::vector<SDeviceSent> SentOf(uint32_t commandId) const;
    std::vector<uint32_t> SentIds() const;

    // Answers each command; unset: success without returns.
    std::function<SDeviceAnswer(const SDeviceSent&)> m_answer;
    std::vector<SDeviceSent> m_sent;
    // The handle's layer-3 settings by name.
    std::map<std::string, DeviceBytes> m_settings;
    // Empty: the name cannot be read.
    std::string m_stackName = "ZELTO SERIAL V2";
    std::string m_interfaceName = "USB";
};

// Little-endian bytes of a number.
DeviceBytes Bytes16(uint16_t value);
DeviceBytes Bytes32(uint32_t value);
}
