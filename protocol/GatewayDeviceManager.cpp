#include "protocol/GatewayDeviceManager.h"

#include <mutex>

namespace
{
std::mutex& MakersMutex()
{
    static std::mutex mutex;
    return mutex;
}

CGatewayDeviceManager::SMakers& Makers()
{
    static CGatewayDeviceManager::SMakers makers{};
    return makers;
}

CGatewayDeviceManager::SMakers ReadMakers()
{
    std::lock_guard<std::mutex> lock(MakersMutex());
    return Makers();
}
}

void CGatewayDeviceManager::SetMakers(const SMakers& makers)
{
    std::lock_guard<std::mutex> lock(MakersMutex());
    Makers() = makers;
}

std::unique_ptr<CGatewayDeviceManager> CGatewayDeviceManager::CreateManager(int32_t instanceKey)
{
    const SMakers makers = ReadMakers();
    return makers.createManager != nullptr ? makers.createManager(instanceKey) : nullptr;
}

std::unique_ptr<CGateway> CGatewayDeviceManager::CreateCanOpenGateway(const CStdStr& deviceName)
{
    const SMakers makers = ReadMakers();
    return makers.createCanOpenGateway != nullptr ? makers.createCanOpenGateway(deviceName) : nullptr;
}

bool CGatewayDeviceManager::SetGatewayTimeout(CGateway& gateway, CGatewayDeviceManager& manager,
                                              uint32_t deviceHandle, uint32_t timeout)
{
    const SMakers makers = ReadMakers();
    return makers.setGatewayTimeout != nullptr && makers.setGatewayTimeout(gateway, manager, deviceHandle, timeout);
}
