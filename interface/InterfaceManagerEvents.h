// The notifications of the interface layer: CIInterfaceManagerEvents is the sink that every
// protocol stack implements, CInterfaceManagerEvents the interface manager's source that the
// manager hands to its interfaces, ports and driver gateways, which tell the sinks when the
// port names of an interface changed.
#pragma once

#include "core/platform/EventsSourceBase.h"
#include "core/text/StdStr.h"

class CIInterfaceManagerEvents : public CIEventsBase
{
public:
    ~CIInterfaceManagerEvents() override = default;

    // Something of the manager changed.
    virtual void OnInterfaceManagerEvent() = 0;
    // The port names of the interface changed.
    virtual void OnInterfaceEvent(CStdStr interfaceName) = 0;
    // Something of one port changed.
    virtual void OnPortEvent(CStdStr interfaceName, CStdStr portName) = 0;
};

class CInterfaceManagerEvents : public CEventsSourceBase
{
};
