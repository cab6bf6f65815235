// CPort_NI: the port of one CAN interface of an NI adapter. Its gateway is the interface gateway's
// clone or, without one, the gateway of "NI XNET" or "NI CAN".
#pragma once

#include "drivers/ports/CanPort.h"

class CPort_NI : public CCanPort
{
public:
    CPort_NI();

    std::unique_ptr<CPortBase> Clone() override;

protected:
    bool IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const override;

private:
    friend class CCanPort;
    CPort_NI(CPort_NI& source) = default;
};
