// CIDeviceChangeSource: where the port-update worker's thread hears of devices being plugged in
// or pulled out. The thread asks it once per round; the source behind it (a device-change
// monitor of the system, or a scripted one in tests) is chosen by the factory that the worker's
// thread calls when it starts.
#pragma once

#include <functional>
#include <memory>

class CIDeviceChangeSource
{
public:
    virtual ~CIDeviceChangeSource() = default;

    // Takes at most one pending notification; true when it told of a port or a device interface
    // that arrived (arrival true) or whose removal completed (arrival false). False when nothing
    // was pending or the notification was about something else.
    virtual bool TakeNotification(bool& arrival) = 0;
};

// Makes the source of one run of the worker's thread; none means the thread hears of nothing.
using DeviceChangeSourceFactory = std::function<std::unique_ptr<CIDeviceChangeSource>()>;
