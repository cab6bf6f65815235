// CInterface_Kvaser: the interface of one Kvaser CAN card, served by the CANlib library; its
// interfaces are the cards the library finds.
#pragma once

#include "drivers/gateways/GatewayKvaserToKvaserCanLib.h"
#include "drivers/ports/Port_Kvaser.h"
#include "interface/SingleDriverCanInterface.h"
#include "interface/KvaserDeviceInfoHandling.h"

class CInterface_Kvaser
    : public CSingleDriverCanInterface<CGatewayKvaserToKvaserCanLib, CPort_Kvaser, CKvaserDeviceInfoHandling>
{
public:
    CInterface_Kvaser();

    std::unique_ptr<CInterfaceBase> Clone() const override;
};
