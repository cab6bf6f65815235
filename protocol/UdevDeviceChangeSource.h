// CUdevDeviceChangeSource: the system's device-change source, a udev monitor of the kernel's
// events for USB devices (usb/usb_device), serial ports (tty) and HID devices (hidraw). An added
// device tells of an arrival, a removed one of a removal; every other event tells of nothing. The
// events that wait are taken together and tell of their first arrival or removal, so that the
// burst of one device (its usb_device, tty and hidraw events) is one change.
#pragma once

#include "protocol/DeviceChangeSource.h"

#include <memory>

struct udev;
struct udev_monitor;

class CUdevDeviceChangeSource : public CIDeviceChangeSource
{
public:
    // The monitor, listening; none when the system does not let it listen.
    static std::unique_ptr<CIDeviceChangeSource> Create();

    CUdevDeviceChangeSource(const CUdevDeviceChangeSource&) = delete;
    CUdevDeviceChangeSource& operator=(const CUdevDeviceChangeSource&) = delete;
    ~CUdevDeviceChangeSource() override;

    // Takes the waiting events without waiting for more.
    bool TakeNotification(bool& arrival) override;

private:
    CUdevDeviceChangeSource(udev* context, udev_monitor* monitor);

    udev* m_context;
    udev_monitor* m_monitor;
};
