// CPort_IXXAT: the port of one CAN channel of an IXXAT adapter. Its gateway is the interface
// gateway's clone or, without one, the gateway of "VCI4" or "VCI3".
#pragma once

#include "drivers/ports/CanPort.h"

class CPort_IXXAT : public CCanPort
{
public:
    CPort_IXXAT();

    std::unique_ptr<CPortBase> Clone() override;

protected:
    bool IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const override;

private:
    friend class CCanPort;
    CPort_IXXAT(CPort_IXXAT& source) = default;
};
