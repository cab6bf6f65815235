// CDeviceCommandSetManager: the manager of the device command set layer (layer 3). The gateways
// above it read the layer settings of a DCS handle through it.
#pragma once

#include "core/error/ErrorInfo.h"
#include "core/text/StdStr.h"

#include <cstdint>

class CDeviceCommandSetManager
{
public:
    virtual ~CDeviceCommandSetManager() = default;

    // The named value of the handle's layer settings, exact size: layer 3 from the settings of
    // the handle's device gateway, layers 2 and below from its protocol stack manager. A handle
    // that is not registered with the manager answers false and sets nothing.
    virtual bool GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                                   CErrorInfo* errorInfo);
};
