// CGatewayNodeAccess: object access to the CANopen nodes behind a gateway device, through the
// gateway's KMX handle with the node addressed by the command's layer-3 "NodeId" (node 0: the
// gateway itself). The sub-device search uses it from its dialog and its worker alike: it touches
// nothing but the manager and the handle.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CCommandRoot;
class CVirtualCommandSet_Manager;

class CGatewayNodeAccess
{
public:
    // The gateway's CAN bit-rate code and its interface time-outs are 16-bit objects.
    static constexpr uint16_t kOwnNodeIdObject = 0x2000;
    static constexpr uint16_t kBitRateObject = 0x2001;
    static constexpr uint16_t kRs232TimeoutObject = 0x2005;
    static constexpr uint16_t kUsbTimeoutObject = 0x2006;
    static constexpr uint32_t kSettingWidth = 2;
    static constexpr uint16_t kDeviceTypeObject = 0x1000;
    static constexpr uint16_t kDeviceNameObject = 0x1008;
    static constexpr uint32_t kDeviceNameLength = 50;

    CGatewayNodeAccess() = default;
    CGatewayNodeAccess(CVirtualCommandSet_Manager* manager, uint32_t gatewayHandle)
        : m_manager(manager), m_gatewayHandle(gatewayHandle)
    {
    }

    // Gives the command a layer parameter stack of the one device-layer set "NodeId" (1 byte),
    // with the lock owner.
    static void PutNodeId(CCommandRoot& command, uint8_t nodeId, uint32_t lockOwner = 0);

    CVirtualCommandSet_Manager* GetManager() const { return m_manager; }
    uint32_t GetGatewayHandle() const { return m_gatewayHandle; }

    // "GetObject" of sub-index 0: at most size bytes into the buffer, and how many came.
    bool ReadNodeObject(uint8_t nodeId, uint16_t index, void* buffer, uint32_t size, uint32_t* bytesRead) const;
    // A read of an unsigned number of at most 4 bytes, little-endian.
    bool ReadNodeValue(uint8_t nodeId, uint16_t index, uint32_t size, uint32_t* value) const;
    // "SetObject" of the bit-rate code with the object's width.
    bool WriteBitRateObject(uint8_t nodeId, uint32_t code) const;
    // "Store" of the node's parameters.
    bool StoreNode(uint8_t nodeId) const;
    // "ResetDevice", waiting for the node to be back.
    bool ResetNode(uint8_t nodeId) const;
    // The node's device name (object 0x1008, up to its first zero byte, at most 50 bytes).
    bool ReadDeviceName(uint8_t nodeId, CStdStr* name) const;

private:
    CVirtualCommandSet_Manager* m_manager = nullptr;
    uint32_t m_gatewayHandle = 0;
};
