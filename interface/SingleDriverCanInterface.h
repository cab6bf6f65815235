// CSingleDriverCanInterface: what the interfaces of the CAN kinds with one driver share (Vector,
// Kvaser): the interface gateway and the port template of that driver, and the bus's device-info
// handling class. A leaf names its kind and driver and copies itself.
#pragma once

#include "interface/BusInterface.h"

#include <memory>

template <class TGateway, class TPort, class THandling>
class CSingleDriverCanInterface : public CBusInterface
{
public:
    bool HasDriverRoute() const override { return true; }

protected:
    CSingleDriverCanInterface(const char* kind, const char* driverName)
        : CBusInterface(kind, {driverName}, true, true), m_driverName(driverName)
    {
    }
    CSingleDriverCanInterface(const CSingleDriverCanInterface& source) = default;

    std::unique_ptr<CGatewayIToDrv> CreateDriverGateway(const CStdStr& driverName) const override
    {
        return driverName == m_driverName ? std::make_unique<TGateway>() : nullptr;
    }
    std::unique_ptr<CPortBase> CreatePortTemplate() const override { return std::make_unique<TPort>(); }
    bool IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const override
    {
        return dynamic_cast<const THandling*>(handling) != nullptr;
    }

private:
    const char* m_driverName;
};
