// CGatewayIXXATtoVCIV3: the interface-to-driver gateway of the IXXAT adapters behind the VCI
// library in its major version 3: the VCI 4 gateway's operations over the VCI 3 driver handle, with
// CVci3DeviceInfo records.
#pragma once

#include "drivers/gateways/GatewayIXXATtoVCIV4.h"

class CGatewayIXXATtoVCIV3 : public CGatewayIXXATtoVCIV4
{
public:
    CGatewayIXXATtoVCIV3();

protected:
    std::unique_ptr<CGatewayIXXATtoVCIV4> CreateEmpty() const override;
};
