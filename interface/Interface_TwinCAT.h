// CInterface_TwinCAT: the interface "TwinCAT" of the TwinCAT ADS route for EtherCAT frames; its
// port entries are the ADS routes of its gateway.
#pragma once

#include "interface/BusInterface.h"

class CInterface_TwinCAT : public CBusInterface
{
public:
    CInterface_TwinCAT();

    std::unique_ptr<CInterfaceBase> Clone() const override;
    // The routes of the interface gateway: AddRoute and RemoveRoute with the name, and its port
    // names; false without an interface gateway.
    bool AddPortEntry(const CStdStr& name) override;
    bool RemovePortEntry(const CStdStr& name) override;
    bool GetPortNames(std::vector<CStdStr>* names, CErrorInfo* errorInfo) override;
    bool HasDriverRoute() const override;

protected:
    std::unique_ptr<CGatewayIToDrv> CreateDriverGateway(const CStdStr& driverName) const override;
    std::unique_ptr<CPortBase> CreatePortTemplate() const override;
    bool IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const override;
};
