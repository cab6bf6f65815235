/*
 * Supplies the VCI 4 gateway with the handle, names and record class of VCI 3.
 */
#include "drivers/gateways/GatewayIXXATtoVCIV3.h"

#include "drivers/handles/DvxVci3Hndl.h"

CGatewayIXXATtoVCIV3::CGatewayIXXATtoVCIV3()
    : CGatewayIXXATtoVCIV4("CGatewayIXXATtoVCIV3", "GatewayIXXATtoVCIV3", "CVci3DeviceInfo",
                           std::make_unique<CDvxVci3Hndl>())
{
}

std::unique_ptr<CGatewayIXXATtoVCIV4> CGatewayIXXATtoVCIV3::CreateEmpty() const
{
    // The base's Clone fills this object, so its class decides the handle.
    return std::make_unique<CGatewayIXXATtoVCIV3>();
}
