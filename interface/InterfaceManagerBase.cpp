/*
 * Passes the instance key to the layer base and creates the event source at construction, so
 * GetEventsSource has an object to hand out.
 */
#include "interface/InterfaceManagerBase.h"

CInterfaceManagerBase::CInterfaceManagerBase(int32_t instanceKey)
    : CLayerManagerBase(instanceKey),
      m_eventsSource(std::make_unique<CInterfaceManagerEvents>())
{
}

CInterfaceManagerBase::~CInterfaceManagerBase() = default;
