#include "kmx/HandleRegistrationMap_KMX.h"

#include "core/registry/HandleRegistryDirectory.h"
#include "device/DeviceCommandSetManager.h"
#include "kmx/VirtualDeviceBase.h"

#include <algorithm>

namespace
{
constexpr uint32_t kBadParameter = 0x1000000C;
}

CHandleRegistration_KMX::CHandleRegistration_KMX() = default;

CHandleRegistration_KMX::~CHandleRegistration_KMX() = default;

bool CHandleRegistration_KMX::IsInUse() const
{
    return m_virtualDevice != nullptr && m_dcsManager != nullptr && m_dcsHandle != 0;
}

CHandleRegistrationMap_KMX::CHandleRegistrationMap_KMX()
    : CHandleRegistrationList<CHandleRegistration_KMX>(kFirstHandle),
      m_errorHandling(std::make_unique<CErrorHandling>())
{
    CErrorProducer producer;
    producer.Init(Layer::Application, "HandleRegistrationMap_KMX");
    m_errorHandling->SetProducer(&producer);
}

CHandleRegistrationMap_KMX::~CHandleRegistrationMap_KMX() = default;

CHandleRegistrationMap_KMX* CHandleRegistrationMap_KMX::GetRegistry(int32_t instanceKey, const void* user)
{
    return CHandleRegistryDirectory<CHandleRegistrationMap_KMX>::GetRegistry(instanceKey, user);
}

bool CHandleRegistrationMap_KMX::ReleaseRegistry(int32_t instanceKey, const void* user)
{
    return CHandleRegistryDirectory<CHandleRegistrationMap_KMX>::ReleaseRegistry(instanceKey, user);
}

uint32_t CHandleRegistrationMap_KMX::RegisterHandle(const CVirtualDeviceBase* virtualDevice,
                                                    CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle)
{
    if (virtualDevice == nullptr || dcsManager == nullptr || dcsHandle == 0)
    {
        return 0;
    }
    std::shared_ptr<CVirtualDeviceBase> copy = virtualDevice->Clone();
    if (!copy)
    {
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    CHandleRegistration_KMX& entry = TakeFreeEntryLocked();
    entry.m_virtualDevice = std::move(copy);
    entry.m_dcsManager = dcsManager;
    entry.m_dcsHandle = dcsHandle;
    return entry.GetHandle();
}

bool CHandleRegistrationMap_KMX::ClearEntry(uint32_t handle)
{
    std::shared_ptr<CVirtualDeviceBase> released;
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::shared_ptr<CHandleRegistration_KMX> entry = FindEntryLocked(handle);
    if (!entry)
    {
        return false;
    }
    // Let go after the mutex is released: deleting the copy deletes its gateway.
    released = std::move(entry->m_virtualDevice);
    entry->m_dcsManager = nullptr;
    entry->m_dcsHandle = 0;
    entry->SetHandle(0);
    return true;
}

size_t CHandleRegistrationMap_KMX::CountEntriesSharingDcsHandle(uint32_t handle, uint32_t dcsHandle) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto& entries = GetEntriesLocked();
    return static_cast<size_t>(std::count_if(entries.begin(), entries.end(), [&](const auto& entry) {
        return entry->IsInUse() && entry->GetHandle() != handle && entry->m_dcsHandle == dcsHandle;
    }));
}

bool CHandleRegistrationMap_KMX::GetRoute(const CHandleRegistration_KMX& entry, uint32_t handle,
                                          SRoute& route) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (handle == 0 || !entry.IsInUse() || entry.GetHandle() != handle)
    {
        return false;
    }
    route.handle = handle;
    route.virtualDevice = entry.m_virtualDevice;
    route.dcsManager = entry.m_dcsManager;
    route.dcsHandle = entry.m_dcsHandle;
    return true;
}

std::vector<CHandleRegistrationMap_KMX::SRoute> CHandleRegistrationMap_KMX::GetRoutes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<SRoute> routes;
    for (const auto& entry : GetEntriesLocked())
    {
        SRoute route;
        if (entry->IsInUse())
        {
            route.handle = entry->GetHandle();
            route.virtualDevice = entry->m_virtualDevice;
            route.dcsManager = entry->m_dcsManager;
            route.dcsHandle = entry->m_dcsHandle;
        }
        routes.push_back(std::move(route));
    }
    return routes;
}

bool CHandleRegistrationMap_KMX::AccessLayerParameter(int layer, uint32_t handle, const GatewayAccess& gatewayAccess,
                                                      const DeviceAccess& deviceAccess, CErrorInfo* errorInfo)
{
    const std::shared_ptr<CHandleRegistration_KMX> entry = FindEntry(handle);
    if (!entry)
    {
        return false;
    }
    // A command chain of this thread that keeps the entry lock keeps it after the call as well.
    CHandleRegistrationHold hold(*entry, 0);
    SRoute route;
    if (!hold.IsHeld() || !GetRoute(*entry, handle, route))
    {
        return false;
    }
    if (layer == Layer::Application)
    {
        CGateway* gateway = route.virtualDevice->GetGateway();
        if (gateway != nullptr && gatewayAccess(*gateway))
        {
            return true;
        }
        m_errorHandling->SetError(kBadParameter, errorInfo);
        return false;
    }
    if (layer >= Layer::Interface && layer <= Layer::Device)
    {
        return deviceAccess(*route.dcsManager, route.dcsHandle);
    }
    return false;
}

bool CHandleRegistrationMap_KMX::SetLayerParameter(int layer, uint32_t handle, const CStdStr& name, const void* data,
                                                   uint32_t size, CErrorInfo* errorInfo)
{
    return AccessLayerParameter(
        layer, handle, [&](CGateway& gateway) { return gateway.SetParameterValue(name, data, size); },
        [&](CDeviceCommandSetManager& manager, uint32_t dcsHandle) {
            return manager.SetLayerParameter(layer, dcsHandle, name, data, size, errorInfo);
        },
        errorInfo);
}

bool CHandleRegistrationMap_KMX::SetLayerParameterText(int layer, uint32_t handle, const CStdStr& name,
                                                       const CStdStr& text, CErrorInfo* errorInfo)
{
    return AccessLayerParameter(
        layer, handle, [&](CGateway& gateway) { return gateway.SetParameterText(name, text); },
        [&](CDeviceCommandSetManager& manager, uint32_t dcsHandle) {
            return manager.SetLayerParameterText(layer, dcsHandle, name, text, errorInfo);
        },
        errorInfo);
}

bool CHandleRegistrationMap_KMX::GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer,
                                                   uint32_t size, CErrorInfo* errorInfo)
{
    return AccessLayerParameter(
        layer, handle, [&](CGateway& gateway) { return gateway.GetParameterValue(name, buffer, size, nullptr); },
        [&](CDeviceCommandSetManager& manager, uint32_t dcsHandle) {
            return manager.GetLayerParameter(layer, dcsHandle, name, buffer, size, errorInfo);
        },
        errorInfo);
}

bool CHandleRegistrationMap_KMX::GetLayerParameterText(int layer, uint32_t handle, const CStdStr& name,
                                                       CStdStr* text, CErrorInfo* errorInfo)
{
    return AccessLayerParameter(
        layer, handle,
        [&](CGateway& gateway) { return text != nullptr && gateway.GetParameterText(name, *text); },
        [&](CDeviceCommandSetManager& manager, uint32_t dcsHandle) {
            return manager.GetLayerParameterText(layer, dcsHandle, name, text, errorInfo);
        },
        errorInfo);
}
