/*
 * Keeps a mutex-guarded list of unowned sinks and passes port events on to them. Adding, removing
 * and reading lock the list, while firing walks a copy, so no lock is held inside a sink's
 * handler. A sink must therefore outlive any event that has already copied its pointer.
 */
#include "kmx/VirtualDeviceManagerEvents.h"

#include "kmx/IVirtualDeviceManagerEvents.h"

#include <algorithm>

CVirtualDeviceManagerEvents::~CVirtualDeviceManagerEvents()
{
    std::lock_guard<std::mutex> guard(m_sinksMutex);
    m_sinks.clear();
}

bool CVirtualDeviceManagerEvents::AddSink(CIVirtualDeviceManagerEvents* sink)
{
    if (sink == nullptr)
    {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_sinksMutex);
    // Search and append share one lock, so two threads adding the same sink still leave one entry.
    if (std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end())
    {
        m_sinks.push_back(sink);
    }
    return true;
}

bool CVirtualDeviceManagerEvents::RemoveSink(CIVirtualDeviceManagerEvents* sink)
{
    if (sink == nullptr)
    {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_sinksMutex);
    // An unknown sink leaves the list as it is and still gives true.
    m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
    return true;
}

std::vector<CIVirtualDeviceManagerEvents*> CVirtualDeviceManagerEvents::GetSinks() const
{
    std::lock_guard<std::mutex> guard(m_sinksMutex);
    return m_sinks;
}

size_t CVirtualDeviceManagerEvents::GetSinkCount() const
{
    std::lock_guard<std::mutex> guard(m_sinksMutex);
    return m_sinks.size();
}

void CVirtualDeviceManagerEvents::FirePortEvent(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                const CStdStr& stackName, const CStdStr& interfaceName,
                                                const CStdStr& portName)
{
    for (CIVirtualDeviceManagerEvents* sink : GetSinks())
    {
        sink->OnPortEvent(virtualDeviceName, deviceName, stackName, interfaceName, portName);
    }
}
