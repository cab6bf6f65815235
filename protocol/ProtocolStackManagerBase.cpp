/*
 * Creates the event source together with the manager, so it exists before any device object
 * advises itself.
 */
#include "protocol/ProtocolStackManagerBase.h"

CProtocolStackManagerBase::CProtocolStackManagerBase(int32_t instanceKey)
    : CLayerManagerBase(instanceKey), m_eventsSource(std::make_unique<CProtocolStackManagerEvents>())
{
    m_className = "CProtocolStackManagerBase";
}

CProtocolStackManagerBase::~CProtocolStackManagerBase() = default;
