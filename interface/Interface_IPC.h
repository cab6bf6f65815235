// CInterface_IPC: the interface "IPC" to the device simulator over a named pipe; its ports are the
// simulator configurations.
#pragma once

#include "interface/BusInterface.h"

class CInterface_IPC : public CBusInterface
{
public:
    CInterface_IPC();

    std::unique_ptr<CInterfaceBase> Clone() const override;
    bool HasDriverRoute() const override;

protected:
    std::unique_ptr<CGatewayIToDrv> CreateDriverGateway(const CStdStr& driverName) const override;
    std::unique_ptr<CPortBase> CreatePortTemplate() const override;
    bool IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const override;
};
