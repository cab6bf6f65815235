// CTarvexFirmwareDownloadMethodFactory: the method factory of the product: the device level's
// support rule with the product methods, standard (1), recovery (2) and initial (7), in this order.
#pragma once

#include "firmware/download/DeviceFirmwareDownloadMethodFactory.h"

class CTarvexFirmwareDownloadMethodFactory : public CDeviceFirmwareDownloadMethodFactory
{
public:
    // Lists the product methods in place of the device level's.
    CTarvexFirmwareDownloadMethodFactory();

    // 1 only when all three were added.
    int CreateMethods() override;
};
