// The process-wide list of the USB devices the USB gateways serve: pairs of vendor id and product
// id, each under the driver name of the gateway that registered it ("FTD2xx", "HID", "MCP",
// "CDC"). Every gateway's scan asks for all of them, so that the USB device cache sees all USB
// devices in one merge. For every pair the machine-wide flag "IgnoreHWSerNum%.4X%.4X" can be set
// below the machine's "System\CurrentControlSet\Control\usbflags" in the settings store.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <vector>

// The maker's USB vendor id, of the default device ids of its HID, SPI-bridge and CDC devices.
constexpr uint16_t kMakerUsbVendorId = 0x1234;

struct SUsbDeviceId
{
    CStdStr driverName;
    uint16_t vendorId = 0;
    uint16_t productId = 0;

    bool operator==(const SUsbDeviceId& other) const = default;
};

// Adds every "VID_vvvv&PID_pppp" of the blank-separated text under the driver name, unless an
// equal entry is there; parsing ends at the first part that is not such an id. Always true.
bool AddIgnoreSerialNumberDevices(const CStdStr& driverName, const CStdStr& deviceIds);
// Appends copies of all entries in the order they were added.
bool GetIgnoreSerialNumberDevices(std::vector<SUsbDeviceId>& entries);
// Counts the changes of the list: while it answers the same number, the list is the same.
uint64_t GetIgnoreSerialNumberDevicesVersion();
bool IsIgnoreSerialNumberDevice(const CStdStr& driverName, uint16_t vendorId, uint16_t productId);
// Writes the one-byte binary value 1 named "IgnoreHWSerNum%.4X%.4X" for every entry; false when
// the key cannot be opened or a value cannot be written (the others are still written).
bool WriteIgnoreSerialNumberFlags();
// The value name of one pair.
CStdStr GetIgnoreSerialNumberValueName(uint16_t vendorId, uint16_t productId);
// Empties the list, so that a test starts from none.
void ClearIgnoreSerialNumberDevices();
