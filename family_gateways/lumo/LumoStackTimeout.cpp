/*
 * Reads the baud rate and time-out through the route's manager and writes them back as a pair, so
 * the route, held by reference, must carry a manager and outlive the object.
 */
#include "family_gateways/lumo/LumoStackTimeout.h"

#include "device/DeviceCommandSetManager.h"

CLumoStackTimeout::CLumoStackTimeout(const SDcsRoute& route, uint32_t milliseconds) : m_route(route)
{
    m_saved = route.dcsManager->GetProtocolStackSettings(route.dcsHandle, &m_baudrate, &m_timeout, nullptr);
    if (m_saved)
    {
        route.dcsManager->SetProtocolStackSettings(route.dcsHandle, m_baudrate, milliseconds, true, nullptr);
    }
}

CLumoStackTimeout::~CLumoStackTimeout()
{
    if (m_saved)
    {
        m_route.dcsManager->SetProtocolStackSettings(m_route.dcsHandle, m_baudrate, m_timeout, true, nullptr);
    }
}
