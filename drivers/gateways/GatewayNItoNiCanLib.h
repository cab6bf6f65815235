// CGatewayNItoNiCanLib: the interface-to-driver gateway of the NI-CAN interfaces ("NI CAN"), over
// the NI-CAN driver handle, with CNiCanDeviceInfo records. Port names are compared without regard
// to case. A clone shares the open CAN object of the gateway it was cloned from.
#pragma once

#include "drivers/gateways/GatewayNiBase.h"
#include "drivers/handles/DvxNiCanHndl.h"

class CGatewayNItoNiCanLib : public CGatewayNiBase
{
public:
    CGatewayNItoNiCanLib();

    std::unique_ptr<CGateway> Clone() const override;
    bool IsPortName(const CStdStr& name) override;

protected:
    CDvxNiHndlDef& GetNiHandle() override;

private:
    CDvxNiCanHndl m_handle;
};
