// CGatewayVectorToXLDrvLib: the interface-to-driver gateway of the Vector CAN interfaces behind the
// XL driver library ("XL Driver"). It selects the channel of the interface name's record, opens the
// XL port on it, and carries the frames with 11-bit identifiers; the handle accepts only the seven
// CAN rates from 20000 bit/s up.
#pragma once

#include "drivers/gateways/GatewayCanLibrary.h"
#include "drivers/handles/DvxVectorHndl.h"
#include "interface/VectorDeviceInfoHandling.h"

class CGatewayVectorToXLDrvLib : public CGatewayCanLibrary<CDvxVectorHndl, CVectorDeviceInfoHandling>
{
public:
    CGatewayVectorToXLDrvLib();

    std::unique_ptr<CGateway> Clone() const override;

private:
    friend class CGatewayCanLibrary<CDvxVectorHndl, CVectorDeviceInfoHandling>;
};
