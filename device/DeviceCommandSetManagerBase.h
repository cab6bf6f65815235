// CDeviceCommandSetManagerBase: the part of the device command set manager that owns the events
// object, the list of sinks (the virtual devices of the layer above) that the manager's devices
// fire their notifications to. It is the manager that the protocol stack layer sees below a stack
// carried through a gateway device.
#pragma once

#include "device/DeviceManagerEvents.h"
#include "protocol/GatewayDeviceManager.h"

#include <cstdint>
#include <memory>

class CDeviceCommandSetManagerBase : public CGatewayDeviceManager
{
public:
    explicit CDeviceCommandSetManagerBase(int32_t instanceKey);
    ~CDeviceCommandSetManagerBase() override;

    // The list the virtual devices advise themselves to; never none.
    CDeviceManagerEvents* GetDeviceManagerEvents() const { return m_events.get(); }

protected:
    std::unique_ptr<CDeviceManagerEvents> m_events;
};
