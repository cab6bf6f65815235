#include "device/DeviceCommandSetManager.h"

bool CDeviceCommandSetManager::GetLayerParameter(int, uint32_t, const CStdStr&, void*, uint32_t, CErrorInfo*)
{
    return false;
}
