// CTarvexRecoveryFirmwareDownloadMethod: the Prax2 and Brel devices' recovery download method
// ("Recovery Download"): detected while the device's program is stopped or cleared, it checks the
// package against the device's recovery versions and programs it as the standard method does.
#pragma once

#include "firmware/download/DeviceRecoveryFirmwareDownloadMethod.h"
#include "firmware/download/TarvexProgramDownloadMethod.h"

class CTarvexRecoveryFirmwareDownloadMethod
    : public CTarvexProgramDownloadMethod<CDeviceRecoveryFirmwareDownloadMethod>
{
public:
    static constexpr int kMethodId = 2;
    static constexpr unsigned int kNameId = 1199;

    CTarvexRecoveryFirmwareDownloadMethod() : CTarvexProgramDownloadMethod(kMethodId, kNameId, true) {}
};
