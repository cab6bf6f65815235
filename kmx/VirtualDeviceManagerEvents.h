// CVirtualDeviceManagerEvents: the KMX manager's events source, handed to every virtual device.
// It keeps the sinks (CIVirtualDeviceManagerEvents) that the virtual devices forward the events of
// the device command set layer to, with the virtual device's name in front. The sinks are not
// owned.
#pragma once

#include "core/text/StdStr.h"

#include <mutex>
#include <vector>

class CIVirtualDeviceManagerEvents;

class CVirtualDeviceManagerEvents
{
public:
    CVirtualDeviceManagerEvents() = default;
    CVirtualDeviceManagerEvents(const CVirtualDeviceManagerEvents&) = delete;
    CVirtualDeviceManagerEvents& operator=(const CVirtualDeviceManagerEvents&) = delete;
    // Empties the list; the sinks stay alive.
    ~CVirtualDeviceManagerEvents();

    // Appends the sink unless it is in the list already; false for a null sink.
    bool AddSink(CIVirtualDeviceManagerEvents* sink);
    // Removes every occurrence of the sink; false for a null sink.
    bool RemoveSink(CIVirtualDeviceManagerEvents* sink);
    // A copy of the list in the order of adding; events are delivered over such a copy, so that
    // a sink may change the list while it handles an event.
    std::vector<CIVirtualDeviceManagerEvents*> GetSinks() const;
    size_t GetSinkCount() const;

    // The port event: OnPortEvent on every sink of a copy of the list, in order.
    void FirePortEvent(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                       const CStdStr& interfaceName, const CStdStr& portName);

private:
    // Only guards the list against adding and removing on other threads while it is copied.
    mutable std::mutex m_sinksMutex;
    std::vector<CIVirtualDeviceManagerEvents*> m_sinks;
};
