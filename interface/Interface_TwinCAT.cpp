/*
 * Connects the bus interface to TwinCAT ADS and treats the gateway's routes as port entries.
 * Adding, removing and listing entries all go to the interface gateway held in m_gateway, so they
 * fail until one exists. The remaining methods supply the gateway, port template and record check.
 */
#include "interface/Interface_TwinCAT.h"

#include "drivers/gateways/GatewayTwinCATToTwinCatAdsLib.h"
#include "drivers/ports/Port_TwinCAT.h"
#include "drivers/ports/TwinCatAdsHandling.h"

CInterface_TwinCAT::CInterface_TwinCAT()
    : CBusInterface("TwinCAT", {"TwinCAT ADS"}, true, false)
{
}

std::unique_ptr<CInterfaceBase> CInterface_TwinCAT::Clone() const
{
    return CloneLeaf(*this);
}

bool CInterface_TwinCAT::AddPortEntry(const CStdStr& name)
{
    // The short circuit keeps a missing gateway from being dereferenced and reports it as false.
    return m_gateway && m_gateway->AddRoute(name);
}

bool CInterface_TwinCAT::RemovePortEntry(const CStdStr& name)
{
    return m_gateway && m_gateway->RemoveRoute(name);
}

bool CInterface_TwinCAT::GetPortNames(std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    if (names == nullptr)
    {
        return false;
    }
    // Emptied before the gateway is asked, so after a failure the caller sees an empty list and no
    // stale names.
    names->clear();
    // Filled separately so that names a failing gateway may already have written never reach the
    // caller; the list is moved over only on success.
    std::vector<CStdStr> routes;
    if (!m_gateway || !m_gateway->GetPortNames(&routes, errorInfo))
    {
        return false;
    }
    *names = std::move(routes);
    return true;
}

bool CInterface_TwinCAT::HasDriverRoute() const
{
    return true;
}

std::unique_ptr<CGatewayIToDrv> CInterface_TwinCAT::CreateDriverGateway(const CStdStr&) const
{
    return std::make_unique<CGatewayTwinCATToTwinCatAdsLib>();
}

std::unique_ptr<CPortBase> CInterface_TwinCAT::CreatePortTemplate() const
{
    return std::make_unique<CPort_TwinCAT>();
}

bool CInterface_TwinCAT::IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const
{
    return dynamic_cast<const CTwinCatAdsHandling*>(handling) != nullptr;
}
