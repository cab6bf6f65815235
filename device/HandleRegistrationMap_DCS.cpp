/*
 * Maps DCS handles to the device clones that run their commands and to the protocol stack handles
 * below. A registered device is copied into an entry, a route read from that entry leads a command
 * to the clone and the lower handle, and unregistering frees the entry for reuse. Managers with
 * the same instance key share one map through the registry directory, which tracks them by their
 * user pointer.
 */
#include "device/HandleRegistrationMap_DCS.h"

#include "core/error/ErrorCodes.h"
#include "core/registry/HandleRegistryDirectory.h"
#include "device/DeviceBase.h"
#include "device/DeviceErrors.h"
#include "protocol/ProtocolStackManager.h"

CHandleRegistration_DCS::CHandleRegistration_DCS() = default;

CHandleRegistration_DCS::~CHandleRegistration_DCS() = default;

// The route receives plain pointers and owns nothing, so the device in it is valid only as long as
// the entry keeps its clone.
void CHandleRegistration_DCS::ReadRoute(SRoute& route) const
{
    route.device = m_copy.get();
    route.protocolStackManager = m_lowerManager;
    route.psHandle = m_lowerHandle;
}

CHandleRegistrationMap_DCS::CHandleRegistrationMap_DCS()
    : CLayerHandleRegistrationMap<CHandleRegistration_DCS>(kFirstHandle, Layer::Device, "HandleRegistrationMap_DCS")
{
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
    return RegisterCopy(device, protocolStackManager, psHandle);
}

bool CHandleRegistrationMap_DCS::UnregisterHandle(uint32_t handle)
{
    return FreeRoute(handle);
}

bool CHandleRegistrationMap_DCS::IsProtocolStackHandleUnshared(uint32_t handle, uint32_t psHandle) const
{
    // The handle's own entry is left out of the count, so 0 means that closing the lower handle
    // disturbs no other entry.
    return CountEntriesOnLowerHandle(handle, psHandle) == 0;
}

std::vector<uint32_t> CHandleRegistrationMap_DCS::GetHandles() const
{
    // The answer is a snapshot: once the mutex is released, a handle in it may be freed by another
    // thread.
    std::lock_guard<CDvxLightMutex> lock(m_mutex);
    std::vector<uint32_t> handles;
    for (const auto& entry : GetEntriesLocked())
    {
        // Freed entries stay in the list for reuse and are passed over.
        if (entry->IsInUse())
        {
            handles.push_back(entry->GetHandle());
        }
    }
    return handles;
}

bool CHandleRegistrationMap_DCS::AccessLayerParameter(int layer, const SRoute& route,
                                                      const CLayerParameterAccess& access, CErrorInfo* errorInfo)
{
    if (layer == Layer::Device)
    {
        return access.ApplyTo(route.device->GetGateway(), GetErrorHandling(), ErrorCode::kBadParameter, errorInfo);
    }
    return layer <= Layer::Protocol && access.ApplyTo(*route.protocolStackManager, layer, route.psHandle, errorInfo);
}
