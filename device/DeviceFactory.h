// CDeviceFactory: the fourteen device names of the system in their fixed order, and the making
// of a device of the right family class from a name.
#pragma once

#include "core/text/StdStr.h"
#include "device/DeviceBase.h"

#include <memory>
#include <vector>

class CDeviceFactory
{
public:
    // Empties the list and appends the fourteen names, "KORA" first and "DEKT" last; true.
    static bool GetDeviceNames(std::vector<CStdStr>* names);
    // A new device of the family whose name equals the name without regard to case, named as
    // the list writes it; false and none for any other name.
    static bool CreateDeviceByName(const CStdStr& name, std::unique_ptr<CDeviceBase>& device);
};
