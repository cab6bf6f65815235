// CInterfaceManagerBase: the part of the interface manager that owns the event source through
// which the protocol stacks listening to the manager hear about changed port names.
#pragma once

#include "core/layer/LayerManagerBase.h"
#include "interface/InterfaceManagerEvents.h"

#include <memory>

class CInterfaceManagerBase : public CLayerManagerBase
{
public:
    explicit CInterfaceManagerBase(int32_t instanceKey);
    ~CInterfaceManagerBase() override;

    // The source the protocol stacks advise themselves to; never none.
    CInterfaceManagerEvents* GetEventsSource() const { return m_eventsSource.get(); }

protected:
    std::unique_ptr<CInterfaceManagerEvents> m_eventsSource;
};
