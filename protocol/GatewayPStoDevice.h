// CGatewayPStoDevice: what a protocol stack knows of a gateway that carries its commands through a
// gateway device (a device of the layer above that forwards them to the bus behind it) in place of
// an interface: a CGateway that also hands the stack's time-out on to that device. The device
// command set layer makes these gateways; the stack reaches them by name through
// CProtocolStack_CANopen::CreateDeviceGatewayByName.
#pragma once

#include "core/gateway/Gateway.h"

#include <cstdint>

class CLayerManagerBase;

class CGatewayPStoDevice : public CGateway
{
public:
    // Gives the gateway device the time-out (ms) of the stack's commands when the stack's settings
    // change; the manager and handle are those of the gateway device. The base answers true.
    virtual bool SetTimeout(CLayerManagerBase* /*deviceLayer*/, uint32_t /*deviceHandle*/, uint32_t /*timeout*/)
    {
        return true;
    }
};
