// The driver handle of a USB-to-SPI bridge: the HID handle, whose records are CMcpDeviceInfo, so
// that the bridges stay apart from the other HID devices in the USB device cache.
#pragma once

#include "drivers/handles/DvxHidHndl.h"

class CDvxMcpHndlBase : public CDvxHidHndlBase
{
public:
    std::unique_ptr<CUsbDeviceInfo> CreateRecord() const override;
};

class CDvxMcpHndl : public CDvxMcpHndlBase
{
};
