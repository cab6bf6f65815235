// The USB drivers' listing of their devices by the USB device tree: the records of all devices of
// one vendor and product id, and the "UsbEnum" log line that shows a list of records.
#pragma once

#include "core/log/Log.h"
#include "drivers/handles/UsbDeviceInfo.h"

#include <cstdint>

// Refreshes the process's tree and appends a plain record (port chain, device path, ids, serial
// number) for every device with these ids, in tree order; false when the tree cannot be searched.
bool GetDeviceInfosFromUsbTree(CUsbDeviceInfoList& list, uint16_t vendorId, uint16_t productId);
// The log level of the USB device listings, "UsbEnum".
const CLogMessageLevel& UsbEnumLevel();
// With Info logging at level "UsbEnum": one line of the title and every record's long trace text.
template <class TList>
void LogUsbDeviceInfos(const char* title, const TList& records)
{
    if (!IsLogEnabled(LogTypeInfo, UsbEnumLevel()))
    {
        return;
    }
    CStdStr text(title);
    for (const auto& record : records)
    {
        CStdStr line;
        record->GetTraceText(line, 1);
        text += line;
    }
    Log(LogTypeInfo, UsbEnumLevel(), text);
}
