// CInterface_NI: the interface of one NI CAN adapter, served by the NI-XNET or the NI-CAN driver;
// its interfaces are the adapters the drivers find, its ports the adapter's CAN interfaces.
#pragma once

#include "interface/BusInterface.h"

class CInterface_NI : public CBusInterface
{
public:
    CInterface_NI();

    std::unique_ptr<CInterfaceBase> Clone() const override;
    // InitPort with the driver whose records hold the interface's name ("NI XNET" before
    // "NI CAN"); false without handling or record.
    bool InitPorts(CErrorInfo* errorInfo) override;
    bool HasDriverRoute() const override;

protected:
    std::unique_ptr<CGatewayIToDrv> CreateDriverGateway(const CStdStr& driverName) const override;
    std::unique_ptr<CPortBase> CreatePortTemplate() const override;
    bool IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const override;
};
