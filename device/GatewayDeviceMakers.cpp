/*
 * Gives the protocol stack layer the function that makes device command set managers, set a single
 * time however many callers or threads ask.
 */
#include "device/GatewayDeviceMakers.h"

#include "device/DeviceCommandSetManager.h"
#include "protocol/GatewayDeviceManager.h"

#include <mutex>

namespace
{
std::unique_ptr<CGatewayDeviceManager> CreateManager(int32_t instanceKey)
{
    return std::make_unique<CDeviceCommandSetManager>(instanceKey);
}
}

void RegisterGatewayDeviceMakers()
{
    static std::once_flag once;
    std::call_once(once, [] { CGatewayDeviceManager::SetMaker(&CreateManager); });
}
