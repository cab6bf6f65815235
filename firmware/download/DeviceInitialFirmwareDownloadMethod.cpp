/*
 * Both version checks pass without looking at the package or showing a message.
 */
#include "firmware/download/DeviceInitialFirmwareDownloadMethod.h"

int CDeviceInitialFirmwareDownloadMethod::CheckHardwareVersion(const CStdStr&, int)
{
    return 1;
}

int CDeviceInitialFirmwareDownloadMethod::CheckSoftwareVersion(const CStdStr&, int)
{
    return 1;
}
