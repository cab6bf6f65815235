// CProtocolStackManagerBase: the part of the protocol stack manager that owns the event source
// through which the device objects that use the manager hear of their stacks' interface events.
#pragma once

#include "core/layer/LayerManagerBase.h"
#include "protocol/ProtocolStackManagerEvents.h"

#include <memory>

class CProtocolStackManagerBase : public CLayerManagerBase
{
public:
    explicit CProtocolStackManagerBase(int32_t instanceKey);
    ~CProtocolStackManagerBase() override;

    // The source the device objects advise themselves to; never none.
    CProtocolStackManagerEvents* GetEventsSource() const { return m_eventsSource.get(); }

protected:
    std::unique_ptr<CProtocolStackManagerEvents> m_eventsSource;
};
