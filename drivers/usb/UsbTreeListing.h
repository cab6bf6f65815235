// The USB drivers' listing of their devices by the USB device tree: the records of all devices of
// one vendor and product id, and the "UsbEnum" log line that shows a list of records.
#pragma once

#include "drivers/handles/UsbDeviceInfo.h"

#include <cstdint>

// Refreshes the process's tree and appends a plain record (port chain, device path, ids, serial
// number) for every device with these ids, in tree order; false when the tree cannot be searched.
bool GetDeviceInfosFromUsbTree(CUsbDeviceInfoList& list, uint16_t vendorId, uint16_t productId);
// With Info logging at level "UsbEnum": one line of the title and every record's long trace text.
void LogUsbDeviceInfos(const char* title, const CUsbDeviceInfoList& records);
