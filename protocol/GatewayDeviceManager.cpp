/*
 * Stores one process-wide maker function and makes gateway device managers through it.
 */
#include "protocol/GatewayDeviceManager.h"

#include <atomic>

namespace
{
std::atomic<CGatewayDeviceManager::Maker> managerMaker{nullptr};
}

void CGatewayDeviceManager::SetMaker(Maker maker)
{
    managerMaker.store(maker);
}

std::unique_ptr<CGatewayDeviceManager> CGatewayDeviceManager::CreateManager(int32_t instanceKey)
{
    // One load, so a concurrent SetMaker cannot change the pointer between test and call.
    const Maker maker = managerMaker.load();
    return maker != nullptr ? maker(instanceKey) : nullptr;
}
