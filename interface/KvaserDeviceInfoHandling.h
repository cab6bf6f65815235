// CKvaserDeviceInfoHandling: the device-info handling of the interface kind "Kvaser", the cards
// that the Kvaser gateway found, looked up by their port names ("<name> <position>").
#pragma once

#include "drivers/handles/KvaserDeviceInfo.h"
#include "interface/CanDeviceInfoList.h"

class CKvaserDeviceInfoHandling : public CCanDeviceInfoList<CKvaserDeviceInfo>
{
};
