// CVectorDeviceInfoHandling: the device-info handling of the interface kind "Vector", the channels
// of the Vector interfaces that the Vector gateway found, looked up by their names.
#pragma once

#include "drivers/handles/VectorDeviceInfo.h"
#include "interface/CanDeviceInfoList.h"

class CVectorDeviceInfoHandling : public CCanDeviceInfoList<CVectorDeviceInfo>
{
};
