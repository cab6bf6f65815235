// CPort_Kvaser: the port of the CAN channel of a Kvaser card. Its gateway is the interface
// gateway's clone or, without one, the gateway of "Kvaser CAN".
#pragma once

#include "drivers/ports/CanPort.h"

class CPort_Kvaser : public CCanPort
{
public:
    CPort_Kvaser();

    std::unique_ptr<CPortBase> Clone() override;

protected:
    bool IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const override;

private:
    friend class CCanPort;
    CPort_Kvaser(CPort_Kvaser& source) = default;
};
