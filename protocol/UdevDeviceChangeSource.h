// CUdevDeviceChangeSource: the system's device-change source, a udev monitor of the kernel's
// events for USB devices (usb/usb_device), serial ports (tty) and HID devices (hidraw). An added
// device tells of an arrival, a removed one of a removal; every other event tells of nothing. The
// events that wait are taken together and tell of their first arrival or removal, so that the
// burst of one device (its usb_device, tty and hidraw events) is one change.
//
// All sources of the process share one monitor (each protocol stack's port-update worker has a
// source, and opening a monitor costs a netlink socket with a filter program): whichever source
// takes the waiting events hands each of the others its own first arrival or removal. The monitor
// stays open once made; the events that came while no source listened are dropped when the next
// source comes.
#pragma once

#include "protocol/DeviceChangeSource.h"

#include <memory>

class CUdevDeviceChangeSource : public CIDeviceChangeSource
{
public:
    // A source on the shared monitor, which starts listening with the first source of the
    // process; none when the system does not let it listen.
    static std::unique_ptr<CIDeviceChangeSource> Create();

    CUdevDeviceChangeSource(const CUdevDeviceChangeSource&) = delete;
    CUdevDeviceChangeSource& operator=(const CUdevDeviceChangeSource&) = delete;
    ~CUdevDeviceChangeSource() override;

    // Takes the waiting events without waiting for more.
    bool TakeNotification(bool& arrival) override;

    struct SMonitor;
    // What the events taken so far told this source and it has not yet taken.
    struct SPending
    {
        bool told = false;
        bool arrival = false;
    };

private:
    explicit CUdevDeviceChangeSource(std::shared_ptr<SMonitor> monitor);

    std::shared_ptr<SMonitor> m_monitor;
    SPending m_pending;
};
