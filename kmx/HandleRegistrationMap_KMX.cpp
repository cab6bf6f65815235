/*
 * Implements the registry that ties each KMX handle to its virtual device copy, its DCS manager
 * and its DCS handle. Registration, freeing and counting go to the shared base class, while this
 * code adds the KMX view of an entry and the choice of layer for settings. Callers work on SRoute
 * snapshots, which keep the virtual device copy alive after the lock is released.
 */
#include "kmx/HandleRegistrationMap_KMX.h"

#include "core/error/ErrorCodes.h"
#include "core/registry/HandleRegistryDirectory.h"
#include "device/DeviceCommandSetManager.h"
#include "kmx/VirtualDeviceBase.h"

// Copying m_copy adds a shared owner, whereas the DCS manager stays a plain pointer that the route
// does not keep alive.
void CHandleRegistration_KMX::ReadRoute(SRoute& route) const
{
    route.handle = GetHandle();
    route.virtualDevice = m_copy;
    route.dcsManager = m_lowerManager;
    route.dcsHandle = m_lowerHandle;
}

CHandleRegistrationMap_KMX::CHandleRegistrationMap_KMX()
    : CLayerHandleRegistrationMap<CHandleRegistration_KMX>(kFirstHandle, Layer::Application,
                                                           "HandleRegistrationMap_KMX")
{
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
    return RegisterCopy(virtualDevice, dcsManager, dcsHandle);
}

bool CHandleRegistrationMap_KMX::ClearEntry(uint32_t handle)
{
    return FreeRoute(handle);
}

size_t CHandleRegistrationMap_KMX::CountEntriesSharingDcsHandle(uint32_t handle, uint32_t dcsHandle) const
{
    return CountEntriesOnLowerHandle(handle, dcsHandle);
}

std::vector<CHandleRegistrationMap_KMX::SRoute> CHandleRegistrationMap_KMX::GetRoutes() const
{
    std::lock_guard<CDvxLightMutex> lock(m_mutex);
    std::vector<SRoute> routes;
    for (const auto& entry : GetEntriesLocked())
    {
        SRoute route;
        // A free entry still yields a route, with handle 0 and null pointers, so users of the list
        // must test before they dereference.
        if (entry->IsInUse())
        {
            entry->ReadRoute(route);
        }
        routes.push_back(std::move(route));
    }
    return routes;
}

bool CHandleRegistrationMap_KMX::AccessLayerParameter(int layer, const SRoute& route,
                                                      const CLayerParameterAccess& access, CErrorInfo* errorInfo)
{
    // The route must belong to an entry in use, because both branches dereference its pointers.
    if (layer == Layer::Application)
    {
        return access.ApplyTo(route.virtualDevice->GetGateway(), GetErrorHandling(), ErrorCode::kBadParameter,
                              errorInfo);
    }
    // The range test comes first, so a layer outside 1 to 3 never reaches the DCS manager.
    return layer >= Layer::Interface && layer <= Layer::Device &&
           access.ApplyTo(*route.dcsManager, layer, route.dcsHandle, errorInfo);
}
