// CGatewayNItoNiXnetLib: the interface-to-driver gateway of the NI-XNET interfaces ("NI XNET"),
// over the NI-XNET driver handle, with CNiXnetDeviceInfo records. A clone shares the two open
// frame streams of the gateway it was cloned from.
#pragma once

#include "drivers/gateways/GatewayNiBase.h"
#include "drivers/handles/DvxNiXnetHndl.h"

class CGatewayNItoNiXnetLib : public CGatewayNiBase
{
public:
    CGatewayNItoNiXnetLib();

    std::unique_ptr<CGateway> Clone() const override;

protected:
    CDvxNiHndlDef& GetNiHandle() override;

private:
    CDvxNiXnetHndl m_handle;
};
