#include "protocol/UdevDeviceChangeSource.h"

#include <cstring>
#include <libudev.h>
#include <poll.h>

namespace
{
constexpr int kMaxEventsPerRound = 64;
}

std::unique_ptr<CIDeviceChangeSource> CUdevDeviceChangeSource::Create()
{
    udev* context = udev_new();
    if (context == nullptr)
    {
        return nullptr;
    }
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    if (monitor == nullptr || udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device") < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor, "tty", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0)
    {
        udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::unique_ptr<CIDeviceChangeSource>(new CUdevDeviceChangeSource(context, monitor));
}

CUdevDeviceChangeSource::CUdevDeviceChangeSource(udev* context, udev_monitor* monitor)
    : m_context(context), m_monitor(monitor)
{
}

CUdevDeviceChangeSource::~CUdevDeviceChangeSource()
{
    udev_monitor_unref(m_monitor);
    udev_unref(m_context);
}

bool CUdevDeviceChangeSource::TakeNotification(bool& arrival)
{
    bool told = false;
    pollfd ready{udev_monitor_get_fd(m_monitor), POLLIN, 0};
    // Bounded: the events that arrive while this runs wait for the next round.
    for (int taken = 0; taken < kMaxEventsPerRound && ::poll(&ready, 1, 0) == 1; ++taken)
    {
        udev_device* device = udev_monitor_receive_device(m_monitor);
        if (device == nullptr)
        {
            break;
        }
        const char* action = udev_device_get_action(device);
        const bool added = action != nullptr && std::strcmp(action, "add") == 0;
        const bool removed = action != nullptr && std::strcmp(action, "remove") == 0;
        udev_device_unref(device);
        if (!told && (added || removed))
        {
            arrival = added;
            told = true;
        }
    }
    return told;
}
