// CDeviceStandardFirmwareDownloadMethod: the device level of the standard download method (program
// download through the device's object dictionary). Its package checks fail until the product
// method gives them; it keeps the base's body.
#pragma once

#include "firmware/download/FirmwareDownloadMethod.h"

class CDeviceStandardFirmwareDownloadMethod : public CFirmwareDownloadMethod
{
};
