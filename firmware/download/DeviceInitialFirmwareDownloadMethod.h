// CDeviceInitialFirmwareDownloadMethod: the device level of the initial download method (the
// chip's serial boot loader). Its file check fails until the product method gives it; it asks
// for no hardware or software version, so those checks pass.
#pragma once

#include "firmware/download/FirmwareDownloadMethod.h"

class CDeviceInitialFirmwareDownloadMethod : public CFirmwareDownloadMethod
{
public:
    int CheckHardwareVersion(const CStdStr& packagePath, int showMessages) override;
    int CheckSoftwareVersion(const CStdStr& packagePath, int showMessages) override;
};
