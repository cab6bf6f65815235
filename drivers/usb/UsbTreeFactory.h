// CUsbTreeFactory: builds the USB device tree from sysfs. Its root is $ZELTO_USB_SYSFS_ROOT when
// that is set and not empty (tests put a fixture tree there), else /sys/bus/usb/devices. An entry
// "usbN" is bus N with its root hub; "B-P.P.." is a device or hub on the port chain B-P-P..;
// "B-P..:C.I" is an interface of that device, its child node, whose path is the device node of
// the interface's hidraw or tty child (/dev/hidraw0, /dev/ttyUSB0; the folder is
// $ZELTO_USB_DEV_ROOT when that is set and not empty, where tests put their stand-in nodes), else
// empty. A device's own path is its usbfs node /dev/bus/usb/BBB/DDD.
#pragma once

#include "drivers/usb/UsbDeviceBase.h"

#include <memory>
#include <string>
#include <vector>

class CUsbTreeFactory
{
public:
    static constexpr const char* kRootVariable = "ZELTO_USB_SYSFS_ROOT";
    static constexpr const char* kDefaultRoot = "/sys/bus/usb/devices";
    static constexpr const char* kDeviceNodeRootVariable = "ZELTO_USB_DEV_ROOT";
    static constexpr const char* kDefaultDeviceNodeRoot = "/dev";

    // The sysfs folder as the environment names it now.
    static std::string GetRoot();
    // The folder of the interfaces' device nodes as the environment names it now.
    static std::string GetDeviceNodeRoot();

    // Replaces the list by the buses found, in bus-number order, each with its root hub and
    // everything below; false (and an empty list) when the root cannot be read.
    bool CreateTree(std::vector<std::unique_ptr<CUsbHostController>>& hostControllers) const;
};
