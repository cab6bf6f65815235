// CIVirtualDeviceManagerEvents: the sink interface of the KMX manager's events source. The virtual
// devices forward the events of their device command set managers to it, with their own name in
// front of the names of the device, protocol stack, interface and port the event is about.
#pragma once

#include "core/text/StdStr.h"

class CIVirtualDeviceManagerEvents
{
public:
    virtual ~CIVirtualDeviceManagerEvents() = default;

    // An event of the KMX manager itself.
    virtual void OnManagerEvent() = 0;
    // An event of a virtual device or of one of its device command set managers.
    virtual void OnVirtualDeviceEvent(CStdStr virtualDeviceName) = 0;
    virtual void OnDeviceEvent(CStdStr virtualDeviceName, CStdStr deviceName) = 0;
    virtual void OnProtocolStackEvent(CStdStr virtualDeviceName, CStdStr deviceName, CStdStr stackName) = 0;
    virtual void OnInterfaceEvent(CStdStr virtualDeviceName, CStdStr deviceName, CStdStr stackName,
                                  CStdStr interfaceName) = 0;
    virtual void OnPortEvent(CStdStr virtualDeviceName, CStdStr deviceName, CStdStr stackName,
                             CStdStr interfaceName, CStdStr portName) = 0;
};
