// CVirtualDeviceCommunicationModelEvents: the communication model's events relay. It is a sink of
// the KMX layer's events and passes every event it receives on to the listeners advised to the
// model, in the order they were advised. The listeners are not owned.
#pragma once

#include "kmx/IVirtualDeviceManagerEvents.h"

#include <vector>

class CVirtualDeviceCommunicationModelEvents : public CIVirtualDeviceManagerEvents
{
public:
    CVirtualDeviceCommunicationModelEvents() = default;
    CVirtualDeviceCommunicationModelEvents(const CVirtualDeviceCommunicationModelEvents&) = delete;
    CVirtualDeviceCommunicationModelEvents& operator=(const CVirtualDeviceCommunicationModelEvents&) = delete;
    ~CVirtualDeviceCommunicationModelEvents() override = default;

    // Appends the listener unless it is in the list already; a null listener is ignored.
    void AddListener(CIVirtualDeviceManagerEvents* listener);
    // Removes every occurrence of the listener.
    void RemoveListener(CIVirtualDeviceManagerEvents* listener);
    const std::vector<CIVirtualDeviceManagerEvents*>& GetListeners() const { return m_listeners; }

    // Each event goes to every listener of the list as it was when the event arrived, so that a
    // listener may advise or unadvise listeners while it handles the event.
    void OnManagerEvent() override;
    void OnVirtualDeviceEvent(CStdStr virtualDeviceName) override;
    void OnDeviceEvent(CStdStr virtualDeviceName, CStdStr deviceName) override;
    void OnProtocolStackEvent(CStdStr virtualDeviceName, CStdStr deviceName, CStdStr stackName) override;
    void OnInterfaceEvent(CStdStr virtualDeviceName, CStdStr deviceName, CStdStr stackName,
                          CStdStr interfaceName) override;
    void OnPortEvent(CStdStr virtualDeviceName, CStdStr deviceName, CStdStr stackName, CStdStr interfaceName,
                     CStdStr portName) override;

private:
    template <class TEvent>
    void Relay(TEvent event) const;

    std::vector<CIVirtualDeviceManagerEvents*> m_listeners;
};
