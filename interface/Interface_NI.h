// CInterface_NI: the interface of one NI CAN adapter, served by the NI-XNET library; its interfaces
// are the adapters the library finds, its ports the system's CAN interfaces.
#pragma once

#include "drivers/gateways/GatewayNItoNiXnetLib.h"
#include "drivers/ports/Port_NI.h"
#include "interface/NiDeviceInfoHandling.h"
#include "interface/SingleDriverCanInterface.h"

class CInterface_NI : public CSingleDriverCanInterface<CGatewayNItoNiXnetLib, CPort_NI, CNiDeviceInfoHandling>
{
public:
    CInterface_NI();

    std::unique_ptr<CInterfaceBase> Clone() const override;
};
