// The notifications of the device command set layer: CIDeviceManagerEvents is the sink that the
// virtual devices of the layer above implement, CDeviceManagerEvents the device command set
// manager's list of them, which every device of the manager fires to with its name first.
#pragma once

#include "core/platform/EventsSourceBase.h"
#include "core/text/StdStr.h"

#include <algorithm>
#include <vector>

class CIDeviceManagerEvents : public CIEventsBase
{
public:
    ~CIDeviceManagerEvents() override = default;

    virtual void OnDeviceManagerEvent() = 0;
    virtual void OnDeviceEvent(CStdStr deviceName) = 0;
    virtual void OnDeviceStackEvent(CStdStr deviceName, CStdStr stackName) = 0;
    virtual void OnDeviceInterfaceEvent(CStdStr deviceName, CStdStr stackName, CStdStr interfaceName) = 0;
    virtual void OnDevicePortEvent(CStdStr deviceName, CStdStr stackName, CStdStr interfaceName,
                                   CStdStr portName) = 0;
};

class CDeviceManagerEvents : public CEventsSourceBase
{
public:
    // Calls the event on every device-manager sink, in the order of advising, under the list's
    // lock. It works on a copy of the list, so that a sink may leave the list during the call; a
    // sink that has left it is not called any more.
    template <class TEvent>
    void Fire(TEvent event)
    {
        CSinkListGuard guard(*this);
        const std::vector<CIEventsBase*> sinks = m_sinks;
        for (CIEventsBase* sink : sinks)
        {
            if (std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end())
            {
                continue;
            }
            if (auto* deviceSink = dynamic_cast<CIDeviceManagerEvents*>(sink))
            {
                event(*deviceSink);
            }
        }
    }
};
