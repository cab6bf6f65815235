// CGatewayKvaserToKvaserCanLib: the interface-to-driver gateway of the Kvaser CAN interfaces behind
// CANlib ("Kvaser CAN"). It selects the card of the interface name's record, opens its channels and
// carries the frames with 11-bit identifiers; the handle takes the nine rates from 10000 bit/s up.
#pragma once

#include "drivers/gateways/GatewayCanLibrary.h"
#include "drivers/handles/DvxKvaserHndl.h"
#include "interface/KvaserDeviceInfoHandling.h"

class CGatewayKvaserToKvaserCanLib : public CGatewayCanLibrary<CDvxKvaserHndl, CKvaserDeviceInfoHandling>
{
public:
    CGatewayKvaserToKvaserCanLib();

    std::unique_ptr<CGateway> Clone() const override;

private:
    friend class CGatewayCanLibrary<CDvxKvaserHndl, CKvaserDeviceInfoHandling>;
};
