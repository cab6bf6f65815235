// CInterface_Socket: the interface of one network adapter that carries EtherCAT frames in UDP
// datagrams; its interfaces are the adapters found.
#pragma once

#include "interface/BusInterface.h"

class CInterface_Socket : public CBusInterface
{
public:
    CInterface_Socket();

    std::unique_ptr<CInterfaceBase> Clone() const override;
    bool HasDriverRoute() const override;

protected:
    std::unique_ptr<CGatewayIToDrv> CreateDriverGateway(const CStdStr& driverName) const override;
    std::unique_ptr<CPortBase> CreatePortTemplate() const override;
    bool IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const override;
};
