/*
 * Gives every manager its own events object, created in the constructor and freed with the
 * manager.
 */
#include "device/DeviceCommandSetManagerBase.h"

CDeviceCommandSetManagerBase::CDeviceCommandSetManagerBase(int32_t instanceKey)
    : CGatewayDeviceManager(instanceKey), m_events(std::make_unique<CDeviceManagerEvents>())
{
}

CDeviceCommandSetManagerBase::~CDeviceCommandSetManagerBase() = default;
