// The notifications of the protocol stack layer: CIProtocolStackManagerEvents is the sink that
// the device objects implement, CProtocolStackManagerEvents the protocol stack manager's source,
// which the manager hands to its stacks; a stack passes its interface managers' events on to
// the sinks with its own name first.
#pragma once

#include "core/platform/EventsSourceBase.h"
#include "core/text/StdStr.h"

class CIProtocolStackManagerEvents : public CIEventsBase
{
public:
    ~CIProtocolStackManagerEvents() override = default;

    virtual void OnStackEvent(CStdStr stackName) = 0;
    virtual void OnInterfaceEvent(CStdStr stackName, CStdStr interfaceName) = 0;
    virtual void OnPortEvent(CStdStr stackName, CStdStr interfaceName, CStdStr portName) = 0;
};

class CProtocolStackManagerEvents : public CEventsSourceBase
{
public:
    // Calls the event on every protocol-stack sink, in the order of advising, under the
    // source's lock, so that a sink cannot go away while it is called.
    template <class TEvent>
    void Fire(TEvent event)
    {
        CSinkListGuard guard(*this);
        for (size_t position = 0; position < m_sinks.size(); ++position)
        {
            if (auto* sink = dynamic_cast<CIProtocolStackManagerEvents*>(m_sinks[position]))
            {
                event(*sink);
            }
        }
    }
};
