// CInterface_IXXAT: the interface of one IXXAT CAN adapter, served by the VCI 4 or VCI 3 driver;
// its interfaces are the adapters the drivers find, its ports the adapter's CAN channels.
#pragma once

#include "interface/BusInterface.h"

class CInterface_IXXAT : public CBusInterface
{
public:
    CInterface_IXXAT();

    std::unique_ptr<CInterfaceBase> Clone() const override;
    // InitPort with the driver whose records hold the interface's name ("VCI4" before "VCI3");
    // false without handling or record.
    bool InitPorts(CErrorInfo* errorInfo) override;
    bool HasDriverRoute() const override;

protected:
    std::unique_ptr<CGatewayIToDrv> CreateDriverGateway(const CStdStr& driverName) const override;
    std::unique_ptr<CPortBase> CreatePortTemplate() const override;
    bool IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const override;
};
