#include "device/HandleRegistrationMap_DCS.h"

#include "core/registry/HandleRegistryDirectory.h"
#include "device/DeviceBase.h"
#include "device/DeviceErrors.h"
#include "protocol/ProtocolStackManager.h"

#include <algorithm>

CHandleRegistration_DCS::CHandleRegistration_DCS() = default;

CHandleRegistration_DCS::~CHandleRegistration_DCS() = default;

bool CHandleRegistration_DCS::IsInUse() const
{
    return m_device != nullptr && m_protocolStackManager != nullptr && m_psHandle != 0;
}

CHandleRegistrationMap_DCS::CHandleRegistrationMap_DCS()
    : CHandleRegistrationList<CHandleRegistration_DCS>(kFirstHandle),
      m_errorHandling(std::make_unique<CErrorHandling>())
{
    CErrorProducer producer;
    producer.Init(Layer::Device, "HandleRegistrationMap_DCS");
    m_errorHandling->SetProducer(&producer);
}

CHandleRegistrationMap_DCS::~CHandleRegistrationMap_DCS() = default;

CHandleRegistrationMap_DCS* CHandleRegistrationMap_DCS::GetInstance(int32_t instanceKey, const void* user)
{
    return CHandleRegistryDirectory<CHandleRegistrationMap_DCS>::GetRegistry(instanceKey, user);
}

bool CHandleRegistrationMap_DCS::ReleaseInstance(int32_t instanceKey, const void* user)
{
    return CHandleRegistryDirectory<CHandleRegistrationMap_DCS>::ReleaseRegistry(instanceKey, user);
}

uint32_t CHandleRegistrationMap_DCS::RegisterHandle(const CDeviceBase* device,
                                                    CProtocolStackManager* protocolStackManager, uint32_t psHandle)
{
    if (device == nullptr || protocolStackManager == nullptr || psHandle == 0)
    {
        return 0;
    }
    std::unique_ptr<CDeviceBase> clone = device->Clone();
    if (!clone)
    {
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    CHandleRegistration_DCS& entry = TakeFreeEntryLocked();
    entry.m_device = std::move(clone);
    entry.m_protocolStackManager = protocolStackManager;
    entry.m_psHandle = psHandle;
    return entry.GetHandle();
}

bool CHandleRegistrationMap_DCS::UnregisterHandle(uint32_t handle)
{
    std::unique_ptr<CDeviceBase> released;
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::shared_ptr<CHandleRegistration_DCS> entry = FindEntryLocked(handle);
    if (!entry)
    {
        return false;
    }
    // Deleted after the mutex is released: the clone's destruction reaches the layers below.
    released = std::move(entry->m_device);
    entry->m_protocolStackManager = nullptr;
    entry->m_psHandle = 0;
    entry->SetHandle(0);
    return true;
}

bool CHandleRegistrationMap_DCS::IsProtocolStackHandleUnshared(uint32_t handle, uint32_t psHandle) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto& entries = GetEntriesLocked();
    return std::none_of(entries.begin(), entries.end(), [&](const auto& entry) {
        return entry->IsInUse() && entry->GetHandle() != handle && entry->m_psHandle == psHandle;
    });
}

bool CHandleRegistrationMap_DCS::GetRoute(const CHandleRegistration_DCS& entry, uint32_t handle,
                                          SRoute& route) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (handle == 0 || !entry.IsInUse() || entry.GetHandle() != handle)
    {
        return false;
    }
    route.device = entry.m_device.get();
    route.protocolStackManager = entry.m_protocolStackManager;
    route.psHandle = entry.m_psHandle;
    return true;
}

std::vector<uint32_t> CHandleRegistrationMap_DCS::GetHandles() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<uint32_t> handles;
    for (const auto& entry : GetEntriesLocked())
    {
        if (entry->IsInUse())
        {
            handles.push_back(entry->GetHandle());
        }
    }
    return handles;
}

bool CHandleRegistrationMap_DCS::AccessLayerParameter(int layer, uint32_t handle, const DeviceAccess& deviceAccess,
                                                      const StackAccess& stackAccess, CErrorInfo* errorInfo)
{
    const std::shared_ptr<CHandleRegistration_DCS> entry = FindEntry(handle);
    if (!entry)
    {
        return false;
    }
    // A transfer of this thread that keeps the entry lock keeps it after the call as well.
    CHandleRegistrationHold hold(*entry, 0);
    SRoute route;
    if (!hold.IsHeld() || !GetRoute(*entry, handle, route))
    {
        return false;
    }
    if (layer == Layer::Device)
    {
        CGateway* gateway = route.device->GetGateway();
        if (gateway != nullptr && deviceAccess(*gateway))
        {
            return true;
        }
        SetDeviceError(m_errorHandling.get(), DeviceError::kBadParameter, errorInfo);
        return false;
    }
    if (layer <= Layer::Protocol)
    {
        return stackAccess(*route.protocolStackManager, route.psHandle);
    }
    return false;
}

bool CHandleRegistrationMap_DCS::SetLayerParameter(int layer, uint32_t handle, const CStdStr& name, const void* data,
                                                   uint32_t size, CErrorInfo* errorInfo)
{
    return AccessLayerParameter(
        layer, handle, [&](CGateway& gateway) { return gateway.SetParameterValue(name, data, size); },
        [&](CProtocolStackManager& manager, uint32_t psHandle) {
            return manager.SetParameterValue(layer, psHandle, name, data, size, errorInfo);
        },
        errorInfo);
}

bool CHandleRegistrationMap_DCS::SetLayerParameterText(int layer, uint32_t handle, const CStdStr& name,
                                                       const CStdStr& text, CErrorInfo* errorInfo)
{
    return AccessLayerParameter(
        layer, handle, [&](CGateway& gateway) { return gateway.SetParameterText(name, text); },
        [&](CProtocolStackManager& manager, uint32_t psHandle) {
            return manager.SetParameterText(layer, psHandle, name, text, errorInfo);
        },
        errorInfo);
}

bool CHandleRegistrationMap_DCS::GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer,
                                                   uint32_t size, CErrorInfo* errorInfo)
{
    return AccessLayerParameter(
        layer, handle, [&](CGateway& gateway) { return gateway.GetParameterValue(name, buffer, size, nullptr); },
        [&](CProtocolStackManager& manager, uint32_t psHandle) {
            return manager.GetParameterValue(layer, psHandle, name, buffer, size, errorInfo);
        },
        errorInfo);
}

bool CHandleRegistrationMap_DCS::GetLayerParameterText(int layer, uint32_t handle, const CStdStr& name,
                                                       CStdStr* text, CErrorInfo* errorInfo)
{
    return AccessLayerParameter(
        layer, handle,
        [&](CGateway& gateway) { return text != nullptr && gateway.GetParameterText(name, *text); },
        [&](CProtocolStackManager& manager, uint32_t psHandle) {
            return manager.GetParameterText(layer, psHandle, name, text, errorInfo);
        },
        errorInfo);
}
