/*
 * Hands out handles for pairs of a protocol stack and the interface or device handle below it.
 * Registering clones the caller's stack, looks for an equal entry in use and returns that entry's
 * handle, or else fills a free entry with the clone. An entry's kind shows in which of its two
 * typed manager pointers is set, and the searches and listings filter on that. The entries are
 * searched and changed under m_mutex, while calls into the lower layers that prepare a
 * registration come before it.
 */
#include "protocol/HandleRegistrationMap_PS.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/platform/DvxCurrentIds.h"
#include "core/platform/DvxProcessSemaphore.h"
#include "core/registry/HandleRegistryDirectory.h"
#include "interface/InterfaceManager.h"
#include "protocol/GatewayDeviceManager.h"
#include "protocol/ProtocolStackBase.h"

namespace
{
using CRegistryDirectory_PS = CHandleRegistryDirectory<CHandleRegistrationMap_PS>;

// Gives the stack copy the semaphore of its port; a copy that has one keeps it. The name holds
// the process id, so the semaphore serves this process only and is kept in memory.
bool CreatePortSemaphore(CProtocolStackBase& stackCopy, const CStdStr& interfaceName, const CStdStr& portName)
{
    if (stackCopy.HasPortSemaphore())
    {
        return false;
    }
    // Built from process id, interface name and port name, so different stacks registered on one
    // port arrive at the same semaphore name.
    CStdStr name;
    name.Format(CHandleRegistrationMap_PS::kPortSemaphoreFormat, static_cast<unsigned int>(DvxGetCurrentProcessId()),
                interfaceName.c_str(), portName.c_str());
    return stackCopy.SetPortSemaphore(std::make_unique<CDvxProcessSemaphore>(name));
}
}

CHandleRegistration_PS::CHandleRegistration_PS() = default;

CHandleRegistration_PS::~CHandleRegistration_PS() = default;

// The one lower handle is reported under the kind whose manager is set: an interface entry on
// handle 7 gives interfaceHandle 7 and deviceHandle 0. The stack pointer is borrowed, as the entry
// keeps ownership of its copy.
void CHandleRegistration_PS::ReadRoute(SRoute& route) const
{
    route.stack = m_copy.get();
    route.lowerManager = m_lowerManager;
    route.lowerHandle = m_lowerHandle;
    route.interfaceManager = m_interfaceManager;
    route.interfaceHandle = m_interfaceManager != nullptr ? m_lowerHandle : 0;
    route.deviceManager = m_deviceManager;
    route.deviceHandle = m_deviceManager != nullptr ? m_lowerHandle : 0;
}

uint32_t CHandleRegistration_PS::GetCommandWaitLimit() const
{
    // An entry without a stack copy has no time-out to take the limit from, so the wait is
    // unbounded.
    return m_copy != nullptr ? m_copy->GetTimeout() : kWaitWithoutLimit;
}

// Both manager pointers must go, since registering sets only the one of its own kind: a device
// manager left behind would make a reused entry count as an interface and a device entry at once.
void CHandleRegistration_PS::ClearRouteDetails()
{
    m_interfaceManager = nullptr;
    m_deviceManager = nullptr;
    m_interfaceName.clear();
    m_portName.clear();
    m_deviceName.clear();
}

CHandleRegistrationMap_PS::CHandleRegistrationMap_PS()
    : CLayerHandleRegistrationMap<CHandleRegistration_PS>(kFirstHandle, Layer::Protocol, "HandleRegistrationMap_PS")
{
}

CHandleRegistrationMap_PS::~CHandleRegistrationMap_PS() = default;

CHandleRegistrationMap_PS* CHandleRegistrationMap_PS::GetRegistry(int32_t instanceKey, const void* user)
{
    return CRegistryDirectory_PS::GetRegistry(instanceKey, user);
}

bool CHandleRegistrationMap_PS::ReleaseRegistry(int32_t instanceKey, const void* user)
{
    return CRegistryDirectory_PS::ReleaseRegistry(instanceKey, user);
}

uint32_t CHandleRegistrationMap_PS::RegisterInterfaceHandle(const CProtocolStackBase* stack,
                                                            CInterfaceManager* interfaceManager,
                                                            uint32_t interfaceHandle)
{
    // 0 is the failure result, so callers must test for it before using the handle.
    if (stack == nullptr || interfaceManager == nullptr || interfaceHandle == 0)
    {
        return 0;
    }
    // Everything the new entry needs is made before the mutex is taken: the interface layer is
    // never called under it.
    CStdStr interfaceName;
    CStdStr portName;
    // If either name cannot be read, the registration still goes ahead, but the copy is given no
    // port semaphore here.
    const bool namesKnown = interfaceManager->GetInterfaceName(interfaceHandle, &interfaceName, nullptr) &&
                            interfaceManager->GetPortName(interfaceHandle, &portName, nullptr);
    // Cloned even when an equal entry may exist. The unused clone is then destroyed on return,
    // after the mutex is released, because the lock is declared later and so goes first.
    std::unique_ptr<CProtocolStackBase> stackCopy = stack->Clone();
    if (!stackCopy)
    {
        return 0;
    }
    if (namesKnown)
    {
        CreatePortSemaphore(*stackCopy, interfaceName, portName);
    }

    std::lock_guard<CDvxLightMutex> lock(m_mutex);
    for (const auto& entry : GetEntriesLocked())
    {
        // The manager test keeps out device entries, whose lower handle may have the same number.
        // The in-use test comes first because m_copy is dereferenced after it. Interface names
        // match without regard to case, so an equal stack on handle 3 of "USB" and of "usb" shares
        // one entry.
        if (entry->IsInUse() && entry->m_interfaceManager != nullptr && entry->m_copy->IsEqual(stack) &&
            entry->m_lowerHandle == interfaceHandle &&
            entry->m_interfaceName.CompareNoCase(interfaceName.c_str()) == 0)
        {
            return entry->GetHandle();
        }
    }
    CHandleRegistration_PS& entry = TakeFreeEntryLocked();
    entry.SetObjects(std::move(stackCopy), interfaceManager, interfaceHandle);
    entry.m_interfaceManager = interfaceManager;
    entry.m_interfaceName = interfaceName;
    entry.m_portName = portName;
    return entry.GetHandle();
}

// Works like the interface registration, but compares the device name and creates no port
// semaphore.
uint32_t CHandleRegistrationMap_PS::RegisterDeviceHandle(const CProtocolStackBase* stack,
                                                         CGatewayDeviceManager* deviceManager, uint32_t deviceHandle)
{
    if (stack == nullptr || deviceManager == nullptr || deviceHandle == 0)
    {
        return 0;
    }
    CStdStr deviceName;
    deviceManager->GetDeviceName(deviceHandle, &deviceName, nullptr);
    std::unique_ptr<CProtocolStackBase> stackCopy = stack->Clone();
    if (!stackCopy)
    {
        return 0;
    }

    std::lock_guard<CDvxLightMutex> lock(m_mutex);
    for (const auto& entry : GetEntriesLocked())
    {
        // An interface entry with the same lower handle number is passed over here, as its device
        // manager is null.
        if (entry->IsInUse() && entry->m_deviceManager != nullptr && entry->m_copy->IsEqual(stack) &&
            entry->m_lowerHandle == deviceHandle && entry->m_deviceName.CompareNoCase(deviceName.c_str()) == 0)
        {
            return entry->GetHandle();
        }
    }
    CHandleRegistration_PS& entry = TakeFreeEntryLocked();
    entry.SetObjects(std::move(stackCopy), deviceManager, deviceHandle);
    entry.m_deviceManager = deviceManager;
    entry.m_deviceName = deviceName;
    return entry.GetHandle();
}

// The list is built under the mutex and returned, so the caller can walk it without holding the
// lock; entries registered or freed later do not show in it.
std::vector<CHandleRegistrationMap_PS::SDeviceEntry> CHandleRegistrationMap_PS::GetDeviceEntries() const
{
    std::vector<SDeviceEntry> entries;
    std::lock_guard<CDvxLightMutex> lock(m_mutex);
    for (const auto& entry : GetEntriesLocked())
    {
        if (entry->IsInUse() && entry->m_deviceManager != nullptr)
        {
            entries.push_back({entry->GetHandle(), entry->m_copy->GetStackName(), entry->m_deviceName,
                               entry->m_deviceManager, entry->m_lowerHandle});
        }
    }
    return entries;
}

bool CHandleRegistrationMap_PS::IsOnDeviceHandle(uint32_t handle, uint32_t deviceHandle) const
{
    std::lock_guard<CDvxLightMutex> lock(m_mutex);
    const std::shared_ptr<CHandleRegistration_PS> entry = FindEntryLocked(handle);
    // An unknown handle, a device handle of 0 and an interface entry whose lower handle happens to
    // have the same number all give false.
    return entry && entry->m_deviceManager != nullptr && deviceHandle != 0 && entry->m_lowerHandle == deviceHandle;
}

bool CHandleRegistrationMap_PS::ClearEntry(uint32_t handle)
{
    // The note must stay a named local: it is constructed before the route is freed and destroyed
    // only after FreeRoute has returned, so it spans the whole release.
    const CInterfaceManager::CSettingsChangeNote note;
    return FreeRoute(handle);
}

// The visitor runs with the mutex held, so other threads that need the map wait for it; it should
// be quick and not call back into methods that lock the map. Returning false ends the walk, and
// device entries are skipped without a call. The view passed in is a temporary that ends with the
// call.
void CHandleRegistrationMap_PS::ForEachEntry(const std::function<bool(const SEntryView&)>& visit) const
{
    std::lock_guard<CDvxLightMutex> lock(m_mutex);
    for (const auto& entry : GetEntriesLocked())
    {
        if (entry->IsInUse() && entry->m_interfaceManager != nullptr &&
            !visit({entry->GetHandle(), entry->m_copy->GetStackName(), entry->m_interfaceName, entry->m_portName}))
        {
            return;
        }
    }
}

// The protocol layer's own parameters are applied to the stack's gateway, the others are passed
// down with the layer number and the route's lower handle. The stack or the lower manager is
// dereferenced unchecked, so the route must come from a filled entry.
bool CHandleRegistrationMap_PS::AccessLayerParameter(int layer, const SRoute& route,
                                                     const CLayerParameterAccess& access, CErrorInfo* errorInfo)
{
    if (layer == Layer::Protocol)
    {
        return access.ApplyTo(route.stack->GetGateway(), GetErrorHandling(), ErrorCode::kBadParameter,
                              errorInfo);
    }
    // A text query for a layer numbered above the protocol layer ends here with false and leaves
    // errorInfo untouched; other kinds of access to such a layer still go to the lower manager.
    if (layer > Layer::Protocol && access.GetKind() == CLayerParameterAccess::EKind::GetText)
    {
        return false;
    }
    return access.ApplyTo(*route.lowerManager, layer, route.lowerHandle, errorInfo);
}
