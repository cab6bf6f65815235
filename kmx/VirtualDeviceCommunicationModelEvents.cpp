/*
 * Fans one incoming event out to a list of listeners. The event methods wrap their arguments in a
 * lambda, and Relay calls that lambda for one listener after another before the event method
 * returns.
 */
#include "kmx/VirtualDeviceCommunicationModelEvents.h"

#include <algorithm>

void CVirtualDeviceCommunicationModelEvents::AddListener(CIVirtualDeviceManagerEvents* listener)
{
    // Refusing null here lets Relay dereference every entry unchecked, and refusing duplicates
    // means a listener advised twice still hears an event once.
    if (listener != nullptr && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    {
        m_listeners.push_back(listener);
    }
}

void CVirtualDeviceCommunicationModelEvents::RemoveListener(CIVirtualDeviceManagerEvents* listener)
{
    // std::remove moves the kept pointers forward in their order and erase cuts off the tail:
    // removing B from A, B, C leaves A, C. An unknown listener changes nothing.
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

template <class TEvent>
void CVirtualDeviceCommunicationModelEvents::Relay(TEvent event) const
{
    // Looping over m_listeners itself would break if a handler called AddListener and the vector
    // reallocated. With the copy, a listener added meanwhile first hears the next event, and one
    // removed meanwhile still gets this one, so it must stay alive until Relay returns.
    const std::vector<CIVirtualDeviceManagerEvents*> snapshot = m_listeners;
    for (CIVirtualDeviceManagerEvents* listener : snapshot)
    {
        event(*listener);
    }
}

void CVirtualDeviceCommunicationModelEvents::OnManagerEvent()
{
    Relay([](CIVirtualDeviceManagerEvents& listener) { listener.OnManagerEvent(); });
}

void CVirtualDeviceCommunicationModelEvents::OnVirtualDeviceEvent(CStdStr virtualDeviceName)
{
    // Capturing by reference is enough because Relay finishes before the parameters go out of
    // scope.
    Relay([&](CIVirtualDeviceManagerEvents& listener) { listener.OnVirtualDeviceEvent(virtualDeviceName); });
}

void CVirtualDeviceCommunicationModelEvents::OnDeviceEvent(CStdStr virtualDeviceName, CStdStr deviceName)
{
    Relay([&](CIVirtualDeviceManagerEvents& listener) { listener.OnDeviceEvent(virtualDeviceName, deviceName); });
}

void CVirtualDeviceCommunicationModelEvents::OnProtocolStackEvent(CStdStr virtualDeviceName, CStdStr deviceName,
                                                                  CStdStr stackName)
{
    Relay([&](CIVirtualDeviceManagerEvents& listener) {
        listener.OnProtocolStackEvent(virtualDeviceName, deviceName, stackName);
    });
}

void CVirtualDeviceCommunicationModelEvents::OnInterfaceEvent(CStdStr virtualDeviceName, CStdStr deviceName,
                                                              CStdStr stackName, CStdStr interfaceName)
{
    Relay([&](CIVirtualDeviceManagerEvents& listener) {
        listener.OnInterfaceEvent(virtualDeviceName, deviceName, stackName, interfaceName);
    });
}

void CVirtualDeviceCommunicationModelEvents::OnPortEvent(CStdStr virtualDeviceName, CStdStr deviceName,
                                                         CStdStr stackName, CStdStr interfaceName, CStdStr portName)
{
    Relay([&](CIVirtualDeviceManagerEvents& listener) {
        listener.OnPortEvent(virtualDeviceName, deviceName, stackName, interfaceName, portName);
    });
}
