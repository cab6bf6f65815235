#include "protocol/UdevDeviceChangeSource.h"

#include <algorithm>
#include <cstring>
#include <libudev.h>
#include <mutex>
#include <poll.h>
#include <vector>

namespace
{
constexpr int kMaxEventsPerRound = 64;
// More than a socket's receive buffer holds.
constexpr int kMaxDroppedEvents = 4096;
}

// The monitor shared by the sources, and where each of them keeps what it has not yet taken.
struct CUdevDeviceChangeSource::SMonitor
{
    SMonitor(udev* context, udev_monitor* monitor)
        : context(context), monitor(monitor)
    {
    }
    SMonitor(const SMonitor&) = delete;
    SMonitor& operator=(const SMonitor&) = delete;
    ~SMonitor()
    {
        udev_monitor_unref(monitor);
        udev_unref(context);
    }

    // Takes the waiting events (bounded: those that arrive meanwhile wait for the next round) and
    // tells each source of its first arrival or removal. Called under the mutex.
    void TakeEvents()
    {
        pollfd ready{udev_monitor_get_fd(monitor), POLLIN, 0};
        for (int taken = 0; taken < kMaxEventsPerRound && ::poll(&ready, 1, 0) == 1; ++taken)
        {
            udev_device* device = udev_monitor_receive_device(monitor);
            if (device == nullptr)
            {
                break;
            }
            const char* action = udev_device_get_action(device);
            const bool added = action != nullptr && std::strcmp(action, "add") == 0;
            const bool removed = action != nullptr && std::strcmp(action, "remove") == 0;
            udev_device_unref(device);
            for (SPending* pending : sources)
            {
                if (!pending->told && (added || removed))
                {
                    pending->arrival = added;
                    pending->told = true;
                }
            }
        }
    }

    // Throws away the events that wait: those that came while no source listened are old news
    // to the one that comes now (its stack's first listing sees the devices as they are).
    // Called under the mutex.
    void DropEvents()
    {
        pollfd ready{udev_monitor_get_fd(monitor), POLLIN, 0};
        for (int dropped = 0; dropped < kMaxDroppedEvents && ::poll(&ready, 1, 0) == 1; ++dropped)
        {
            if (udev_device* device = udev_monitor_receive_device(monitor))
            {
                udev_device_unref(device);
            }
        }
    }

    udev* const context;
    udev_monitor* const monitor;
    std::mutex mutex;
    std::vector<SPending*> sources;
};

namespace
{
// The monitor, made with the first source and kept from then on: every open of a device after a
// time with none open makes the port-update workers anew, and they find it listening.
std::shared_ptr<CUdevDeviceChangeSource::SMonitor> OpenSharedMonitor()
{
    static std::mutex mutex;
    static std::shared_ptr<CUdevDeviceChangeSource::SMonitor> shared;
    std::lock_guard<std::mutex> lock(mutex);
    if (shared)
    {
        return shared;
    }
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
    auto opened = std::make_shared<CUdevDeviceChangeSource::SMonitor>(context, monitor);
    shared = opened;
    return opened;
}
} // namespace

std::unique_ptr<CIDeviceChangeSource> CUdevDeviceChangeSource::Create()
{
    std::shared_ptr<SMonitor> monitor = OpenSharedMonitor();
    if (!monitor)
    {
        return nullptr;
    }
    return std::unique_ptr<CIDeviceChangeSource>(new CUdevDeviceChangeSource(std::move(monitor)));
}

CUdevDeviceChangeSource::CUdevDeviceChangeSource(std::shared_ptr<SMonitor> monitor)
    : m_monitor(std::move(monitor))
{
    std::lock_guard<std::mutex> lock(m_monitor->mutex);
    if (m_monitor->sources.empty())
    {
        m_monitor->DropEvents();
    }
    m_monitor->sources.push_back(&m_pending);
}

CUdevDeviceChangeSource::~CUdevDeviceChangeSource()
{
    std::lock_guard<std::mutex> lock(m_monitor->mutex);
    auto& sources = m_monitor->sources;
    sources.erase(std::remove(sources.begin(), sources.end(), &m_pending), sources.end());
}

bool CUdevDeviceChangeSource::TakeNotification(bool& arrival)
{
    std::lock_guard<std::mutex> lock(m_monitor->mutex);
    m_monitor->TakeEvents();
    if (!m_pending.told)
    {
        return false;
    }
    arrival = m_pending.arrival;
    m_pending.told = false;
    return true;
}
