// CPort_Vector: the port of the CAN channel of a Vector interface. Its gateway is the interface
// gateway's clone or, without one, the gateway of "XL Driver".
#pragma once

#include "drivers/ports/CanPort.h"

class CPort_Vector : public CCanPort
{
public:
    CPort_Vector();

    std::unique_ptr<CPortBase> Clone() override;

protected:
    bool IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const override;

private:
    friend class CCanPort;
    CPort_Vector(CPort_Vector& source) = default;
};
