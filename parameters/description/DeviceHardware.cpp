/*
 * Creates the connectors list at construction, so GetConnectors always has an object to return.
 */
#include "parameters/description/DeviceHardware.h"

#include "parameters/description/Connectors.h"

CDeviceHardware::CDeviceHardware() : m_connectors(std::make_unique<CConnectorsList>())
{
}

CDeviceHardware::~CDeviceHardware() = default;
