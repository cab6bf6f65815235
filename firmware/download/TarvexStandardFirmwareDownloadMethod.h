// CTarvexStandardFirmwareDownloadMethod: the Prax2 and Brel devices' standard download method
// ("Standard Download"): detected while the device's program runs, it programs the package's code
// file through the device's program download objects.
#pragma once

#include "firmware/download/DeviceStandardFirmwareDownloadMethod.h"
#include "firmware/download/TarvexProgramDownloadMethod.h"

class CTarvexStandardFirmwareDownloadMethod
    : public CTarvexProgramDownloadMethod<CDeviceStandardFirmwareDownloadMethod>
{
public:
    static constexpr int kMethodId = 1;
    static constexpr unsigned int kNameId = 1200;

    CTarvexStandardFirmwareDownloadMethod() : CTarvexProgramDownloadMethod(kMethodId, kNameId, false) {}
};
