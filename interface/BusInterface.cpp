/*
 * Sets up the ports of a bus interface from its list of driver names and reports the adapters its
 * drivers find. What is particular to a bus comes from virtual hooks, whose versions here all
 * refuse: no driver route, no gateway, no port, no handling accepted. InitPorts runs InitPort per
 * driver name, which makes the interface gateway where the bus has one and then a port template
 * set up from it. The device-info handling is handed on while gateways and ports are being made,
 * so it has to be set before them.
 */
#include "interface/BusInterface.h"

#include "core/error/ErrorCodes.h"
#include "interface/InterfaceErrors.h"

#include <algorithm>

CBusInterface::CBusInterface(const char* kind, std::initializer_list<const char*> driverNames,
                             bool hasInterfaceGateway, bool listsAdapters)
    : m_kind(kind),
      m_driverNames(driverNames.begin(), driverNames.end()),
      m_hasInterfaceGateway(hasInterfaceGateway),
      m_listsAdapters(listsAdapters)
{
    // During construction a leaf's overrides do not run yet, and the qualified calls make that
    // plain. Both read m_kind, which the initializer list has already set.
    CBusInterface::InitClassName();
    CBusInterface::InitErrorHandling();
}

// m_portDrivers is left out on purpose: the copy has no port templates, and a copied name would
// make InitPort answer true without making one.
CBusInterface::CBusInterface(const CBusInterface& source)
    : CInterfaceBase(source),
      m_deviceInfoHandling(source.m_deviceInfoHandling),
      m_kind(source.m_kind),
      m_driverNames(source.m_driverNames),
      m_hasInterfaceGateway(source.m_hasInterfaceGateway),
      m_listsAdapters(source.m_listsAdapters)
{
}

void CBusInterface::InitClassName()
{
    m_className = "CInterface_" + m_kind;
}

bool CBusInterface::InitPort(const CStdStr& driverName, CErrorInfo* errorInfo)
{
    if (!HasDriverRoute())
    {
        SetError(ErrorCode::kFunctionNotSupported, errorInfo);
        return false;
    }
    // Each family that runs a stack over this interface asks for its ports again. The ports already
    // made stay as they are: their gateways share the adapter that the interface's gateway opens, so
    // a new interface gateway would leave them on an adapter nobody opens.
    if (std::find(m_portDrivers.begin(), m_portDrivers.end(), driverName) != m_portDrivers.end())
    {
        return true;
    }
    if (m_hasInterfaceGateway)
    {
        // The old gateway goes before the name is checked, and the new one stays local until it is
        // fully set up, so a failure up to that point leaves m_gateway null.
        m_gateway.reset();
        if (!IsDriverName(driverName))
        {
            return false;
        }
        std::unique_ptr<CGatewayIToDrv> gateway = CreateDriverGateway(driverName);
        if (!gateway)
        {
            SetError(ErrorCode::kFunctionNotSupported, errorInfo);
            return false;
        }
        const bool handlingSet = gateway->SetDeviceInfoHandling(m_deviceInfoHandling);
        if (!gateway->SetInterfaceObjectName(m_interfaceName) || !handlingSet)
        {
            return false;
        }
        if (CParameterSet* settings = gateway->GetParameterSet())
        {
            settings->DeleteAllEntries();
        }
        m_gateway = std::move(gateway);
    }
    return AddPortTemplate(driverName, errorInfo);
}

bool CBusInterface::InitPorts(CErrorInfo* errorInfo)
{
    // Ports made before a failure stay. If the second of three names fails, the third is not
    // tried, and a repeated call passes the first through InitPort's early return and resumes at
    // the second.
    for (const CStdStr& driverName : m_driverNames)
    {
        if (!InitPort(driverName, errorInfo))
        {
            return false;
        }
    }
    return true;
}

void CBusInterface::DeletePorts()
{
    CInterfaceBase::DeletePorts();
    // A name left here would make the next InitPort answer true with no port behind it.
    m_portDrivers.clear();
}

bool CBusInterface::OpenInterface(CErrorInfo* errorInfo)
{
    return !m_hasInterfaceGateway || CInterfaceBase::OpenInterface(errorInfo);
}

bool CBusInterface::CloseInterface(CErrorInfo* errorInfo)
{
    return !m_hasInterfaceGateway || CInterfaceBase::CloseInterface(errorInfo);
}

bool CBusInterface::InitErrorHandling()
{
    if (!m_errorHandling)
    {
        return false;
    }
    StampProducer(m_errorHandling, Layer::Interface, ("Interface_" + m_kind).c_str());
    return true;
}

bool CBusInterface::SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling)
{
    // A handling that is refused also clears the one held before, and the answer is still true.
    // Ports and gateways already made are not told here.
    m_deviceInfoHandling = IsBusDeviceInfoHandling(handling) ? handling : nullptr;
    return true;
}

bool CBusInterface::GetInterfaceNames(const CStdStr& driverName, std::vector<CStdStr>* names)
{
    if (!m_listsAdapters)
    {
        return CInterfaceBase::GetInterfaceNames(driverName, names);
    }
    if (names == nullptr || !IsDriverName(driverName))
    {
        return false;
    }
    // The gateway lives only for this query and m_gateway is untouched. The handling and the name
    // must be set before the scan, and the first step that fails ends the chain.
    std::unique_ptr<CGatewayIToDrv> gateway = CreateDriverGateway(driverName);
    return gateway && gateway->SetDeviceInfoHandling(m_deviceInfoHandling) &&
           gateway->SetInterfaceObjectName(m_interfaceName) && gateway->UpdateDeviceInfos(names);
}

bool CBusInterface::GetInterfaceNames(std::vector<CStdStr>* names)
{
    if (!m_listsAdapters)
    {
        return CInterfaceBase::GetInterfaceNames(names);
    }
    if (names == nullptr)
    {
        return false;
    }
    bool result = true;
    for (const CStdStr& driverName : m_driverNames)
    {
        // Emptied for every driver, so that a driver that answers without listing anything does
        // not hand on the names of the driver before it.
        std::vector<CStdStr> driverInterfaces;
        // The call stands left of the && so that a failed driver does not keep later ones from
        // being asked: with false then true the result is false, yet the second driver's names are
        // in the list.
        result = GetInterfaceNames(driverName, &driverInterfaces) && result;
        names->insert(names->end(), driverInterfaces.begin(), driverInterfaces.end());
    }
    return result;
}

bool CBusInterface::HasDriverRoute() const
{
    return false;
}

std::unique_ptr<CGatewayIToDrv> CBusInterface::CreateDriverGateway(const CStdStr&) const
{
    return nullptr;
}

std::unique_ptr<CPortBase> CBusInterface::CreatePortTemplate() const
{
    return nullptr;
}

bool CBusInterface::IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase*) const
{
    return false;
}

bool CBusInterface::IsDriverName(const CStdStr& driverName) const
{
    return std::find(m_driverNames.begin(), m_driverNames.end(), driverName) != m_driverNames.end();
}

bool CBusInterface::AddPortTemplate(const CStdStr& driverName, CErrorInfo* errorInfo)
{
    std::unique_ptr<CPortBase> port = CreatePortTemplate();
    if (!port)
    {
        SetError(ErrorCode::kFunctionNotSupported, errorInfo);
        return false;
    }
    port->SetDeviceInfoHandling(m_deviceInfoHandling);
    port->SetInterfaceName(m_interfaceName);
    port->SetEventsSource(m_eventsSource);
    // The port gets a plain pointer, null on a bus without an interface gateway; m_gateway remains
    // the owner.
    if (!port->InitGateway(driverName, m_gateway.get()))
    {
        return false;
    }
    m_ports.push_back(std::move(port));
    // Recorded only once the port is kept, so a driver whose setup failed can be tried again.
    m_portDrivers.push_back(driverName);
    return true;
}
