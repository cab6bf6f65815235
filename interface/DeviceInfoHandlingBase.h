// CDeviceInfoHandlingBase: the root of the per-bus device enumerators, each the list of the
// adapters, channels, ports or configurations that the drivers of one interface kind found.
// The interface and the gateways of a kind use the members of their own kind's class directly.
#pragma once

#include <cstdint>

class CDeviceInfoHandlingBase
{
public:
    CDeviceInfoHandlingBase() = default;
    CDeviceInfoHandlingBase(const CDeviceInfoHandlingBase&) = delete;
    CDeviceInfoHandlingBase& operator=(const CDeviceInfoHandlingBase&) = delete;
    virtual ~CDeviceInfoHandlingBase() = default;

    // The key of the communication model of the manager that made the handling.
    int32_t GetInstanceKey() const { return m_instanceKey; }
    void SetInstanceKey(int32_t instanceKey) { m_instanceKey = instanceKey; }

private:
    int32_t m_instanceKey = 0;
};
