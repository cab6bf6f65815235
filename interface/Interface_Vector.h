// CInterface_Vector: the interface of one Vector CAN channel, served by the XL driver library; its
// interfaces are the channels the driver finds.
#pragma once

#include "drivers/gateways/GatewayVectorToXLDrvLib.h"
#include "drivers/ports/Port_Vector.h"
#include "interface/SingleDriverCanInterface.h"
#include "interface/VectorDeviceInfoHandling.h"

class CInterface_Vector
    : public CSingleDriverCanInterface<CGatewayVectorToXLDrvLib, CPort_Vector, CVectorDeviceInfoHandling>
{
public:
    CInterface_Vector();

    std::unique_ptr<CInterfaceBase> Clone() const override;
};
