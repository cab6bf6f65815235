// CDeviceSerialBootLoader: the device level of the serial boot-loader record of the initial
// download method; its check of a firmware file decides whether a package holds a complete
// firmware folder for a device definition.
#pragma once

#include "firmware/package/FirmwareDeviceDefinition.h"

#include "core/text/StdStr.h"

class CDeviceSerialBootLoader
{
public:
    // 1 when the package at the path opens, holds a folder whose path ends with the definition's
    // folder name (the first, depth first) and that folder passes the content check of a package
    // given the definition; else 0. The package is closed again before the answer, whatever it is;
    // messages are the content check's, shown only with showMessages.
    int CheckFirmwarePackage(CStdStr packagePath, CFirmwareDeviceDefinition definition, int showMessages) const;
};
