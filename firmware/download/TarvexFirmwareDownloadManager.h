// CTarvexFirmwareDownloadManager: the firmware download manager of the product, the one the
// firmware download export creates: the device level's parts with the product's method factory
// and serial-number handler.
#pragma once

#include "firmware/download/DeviceFirmwareDownloadManager.h"

class CTarvexFirmwareDownloadManager : public CDeviceFirmwareDownloadManager
{
public:
    CTarvexFirmwareDownloadManager();
};
