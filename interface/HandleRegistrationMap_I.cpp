/*
 * Ties numeric handles to private clones of an interface and a port, so that callers can name an
 * open connection by number. Registering looks for an existing match, clones both objects and puts
 * them into a free list entry; look-ups by name or handle then lead back to that entry. The four
 * parameter calls meet in one helper, which runs on the entry through RunOnEntry and picks one of
 * its two gateways. Unregistering and replacing move the old clones out of the entry, so that
 * their destructors run outside the list's mutex.
 */
#include "interface/HandleRegistrationMap_I.h"

#include "core/error/ErrorCodes.h"
#include "core/registry/HandleRegistryDirectory.h"
#include "interface/InterfaceErrors.h"

namespace
{
constexpr int kPortGateway = 0;
constexpr int kInterfaceGateway = 1;
}

CHandleRegistration_I::CHandleRegistration_I() = default;

CHandleRegistration_I::~CHandleRegistration_I() = default;

// Registration fills both pointers within one hold of the mutex and unregistering empties both, so
// code under the mutex sees no half-filled entry. ReplaceCopies needs two non-null copies for the
// same reason: with one null, the entry would count as free while still carrying its handle.
bool CHandleRegistration_I::IsInUse() const
{
    return m_interface != nullptr && m_port != nullptr;
}

// Hands out borrowed pointers; the entry stays the owner. Both are null on an entry whose copies
// were moved out.
void CHandleRegistration_I::ReadRoute(SRoute& route) const
{
    route.interfaceCopy = m_interface.get();
    route.portCopy = m_port.get();
}

// The flag is atomic, so it can be set and read without the registry's mutex.
void CHandleRegistration_I::SetLockFlag(bool flag)
{
    m_lockFlag = flag;
}

bool CHandleRegistration_I::GetLockFlag() const
{
    return m_lockFlag;
}

// Numbering by position gives the first entry 0x10001 and the third 0x10003, which leaves 0 free
// to mean "no handle".
CHandleRegistrationMap_I::CHandleRegistrationMap_I()
    : CHandleRegistrationList<CHandleRegistration_I>(kFirstHandle, Layer::Interface, "HandleRegistrationMap_I",
                                                     EFreeEntryRule::PositionNumberOnly)
{
}

CHandleRegistrationMap_I::~CHandleRegistrationMap_I() = default;

CHandleRegistrationMap_I* CHandleRegistrationMap_I::GetRegistry(int32_t instanceKey, const void* user)
{
    return CHandleRegistryDirectory<CHandleRegistrationMap_I>::GetRegistry(instanceKey, user);
}

bool CHandleRegistrationMap_I::ReleaseRegistry(int32_t instanceKey, const void* user)
{
    return CHandleRegistryDirectory<CHandleRegistrationMap_I>::ReleaseRegistry(instanceKey, user);
}

uint32_t CHandleRegistrationMap_I::RegisterHandle(const CInterfaceBase* interfaceObject, CPortBase* port,
                                                  const CStdStr& portName, bool* interfaceOpen,
                                                  bool* registeredBefore)
{
    // Both flags are cleared before the first return, so a failed call never leaves a caller's old
    // value in registeredBefore.
    if (interfaceOpen != nullptr)
    {
        *interfaceOpen = false;
    }
    if (registeredBefore != nullptr)
    {
        *registeredBefore = false;
    }
    // Held from the search to the filled entry. Released in between, two threads could both miss
    // the same interface and port and register them twice.
    std::lock_guard<CDvxLightMutex> lock(m_mutex);
    // Runs before the null checks: a null interface finds nothing here and is rejected below,
    // while a null port still gets the handle of a pair that is already registered.
    if (const uint32_t handle = FindHandleLocked(interfaceObject, portName); handle != 0)
    {
        if (registeredBefore != nullptr)
        {
            *registeredBefore = true;
        }
        return handle;
    }
    if (interfaceObject == nullptr || port == nullptr)
    {
        return 0;
    }
    // Another port of the interface is open: the new entry copies that opened interface.
    const CInterfaceBase* prototype = interfaceObject;
    for (const auto& entry : GetEntriesLocked())
    {
        if (entry->IsInUse() && entry->m_interface->IsEqual(interfaceObject))
        {
            prototype = entry->m_interface.get();
            if (interfaceOpen != nullptr)
            {
                *interfaceOpen = true;
            }
            break;
        }
    }
    // Both clones are made before an entry is taken, so a failed Clone leaves the list as it was.
    // interfaceOpen may be true by then; it counts only together with a handle other than 0.
    std::unique_ptr<CInterfaceBase> interfaceCopy = prototype->Clone();
    std::unique_ptr<CPortBase> portCopy = port->Clone();
    if (!interfaceCopy || !portCopy)
    {
        return 0;
    }
    // FindHandleLocked compares against the port copy's name, so without this step a later search
    // for the requested port could miss the entry.
    portCopy->SetPortName(portName);
    CHandleRegistration_I& entry = TakeFreeEntryLocked();
    entry.m_interface = std::move(interfaceCopy);
    entry.m_port = std::move(portCopy);
    return entry.GetHandle();
}

uint32_t CHandleRegistrationMap_I::FindHandle(const CInterfaceBase* interfaceObject, const CStdStr& portName)
{
    std::lock_guard<CDvxLightMutex> lock(m_mutex);
    return FindHandleLocked(interfaceObject, portName);
}

bool CHandleRegistrationMap_I::UnregisterHandle(uint32_t handle, std::unique_ptr<CInterfaceBase>* interfaceCopy,
                                                std::unique_ptr<CPortBase>* portCopy)
{
    // Copies the caller does not take are deleted after the mutex was released.
    std::unique_ptr<CInterfaceBase> removedInterface;
    std::unique_ptr<CPortBase> removedPort;
    // Moving out leaves the entry's pointers null, which is what makes IsInUse answer false.
    const bool freed = FreeEntry(handle, [&](CHandleRegistration_I& entry) {
        removedInterface = std::move(entry.m_interface);
        removedPort = std::move(entry.m_port);
    });
    // A given out pointer is assigned whatever the result, so an object it owned before is deleted
    // here.
    if (interfaceCopy != nullptr)
    {
        *interfaceCopy = std::move(removedInterface);
    }
    if (portCopy != nullptr)
    {
        *portCopy = std::move(removedPort);
    }
    return freed;
}

// Answers true even when no entry matches; the result does not tell whether a flag was reset.
bool CHandleRegistrationMap_I::ResetReopenFlags(const CStdStr& interfaceName, const CStdStr& portName)
{
    std::lock_guard<CDvxLightMutex> lock(m_mutex);
    for (const auto& entry : GetEntriesLocked())
    {
        if (!entry->IsInUse())
        {
            continue;
        }
        CStdStr entryPort;
        entry->m_port->GetPortName(&entryPort);
        if (entry->m_interface->GetName() == interfaceName && entryPort == portName)
        {
            entry->m_port->ResetReopenFlag();
        }
    }
    return true;
}

// The shared pointer ends with this line, so the raw pointer is good only as long as the list
// itself keeps the entry.
CHandleRegistration_I* CHandleRegistrationMap_I::FindEntry(uint32_t handle) const
{
    return CHandleRegistrationList<CHandleRegistration_I>::FindEntry(handle).get();
}

bool CHandleRegistrationMap_I::GetCopies(CHandleRegistration_I* entry, uint32_t handle,
                                         CInterfaceBase** interfaceCopy, CPortBase** portCopy)
{
    SRoute route;
    // The handle is checked again because the entry may have been freed since the caller looked it
    // up. On failure the out values stay untouched.
    if (entry == nullptr || !GetRoute(*entry, handle, route))
    {
        return false;
    }
    if (interfaceCopy != nullptr)
    {
        *interfaceCopy = route.interfaceCopy;
    }
    if (portCopy != nullptr)
    {
        *portCopy = route.portCopy;
    }
    return true;
}

bool CHandleRegistrationMap_I::ReplaceCopies(uint32_t handle, std::unique_ptr<CInterfaceBase> interfaceCopy,
                                             std::unique_ptr<CPortBase> portCopy)
{
    // The guard is a local, so it is destroyed before the by-value parameters that receive the old
    // copies; taking them by reference would lose that order. When the handle is unknown, the
    // copies passed in are deleted.
    std::lock_guard<CDvxLightMutex> lock(m_mutex);
    const std::shared_ptr<CHandleRegistration_I> entry = FindEntryLocked(handle);
    if (!entry)
    {
        return false;
    }
    // The old copies go when this call returns, after the mutex was released.
    std::swap(entry->m_interface, interfaceCopy);
    std::swap(entry->m_port, portCopy);
    return true;
}

void CHandleRegistrationMap_I::ForEachEntry(const EntryVisitor& visit)
{
    std::lock_guard<CDvxLightMutex> lock(m_mutex);
    for (const auto& entry : GetEntriesLocked())
    {
        if (entry->IsInUse())
        {
            visit(entry->GetHandle(), *entry->m_interface, *entry->m_port, *entry);
        }
    }
}

// Like the three calls after it, this only packs its arguments into an access object, so look-up,
// locking and gateway choice stay in one place.
bool CHandleRegistrationMap_I::SetParameterValue(int kind, uint32_t handle, const CStdStr& name, const void* data,
                                                 uint32_t size, CErrorInfo* errorInfo)
{
    return AccessGatewaySettings(kind, handle, CLayerParameterAccess::SetValue(name, data, size), errorInfo);
}

bool CHandleRegistrationMap_I::SetParameterText(int kind, uint32_t handle, const CStdStr& name,
                                                const CStdStr& text, CErrorInfo* errorInfo)
{
    return AccessGatewaySettings(kind, handle, CLayerParameterAccess::SetText(name, text), errorInfo);
}

bool CHandleRegistrationMap_I::GetParameterValue(int kind, uint32_t handle, const CStdStr& name, void* buffer,
                                                 uint32_t size, CErrorInfo* errorInfo)
{
    return AccessGatewaySettings(kind, handle, CLayerParameterAccess::GetValue(name, buffer, size), errorInfo);
}

bool CHandleRegistrationMap_I::GetParameterText(int kind, uint32_t handle, const CStdStr& name, CStdStr* text,
                                                CErrorInfo* errorInfo)
{
    return AccessGatewaySettings(kind, handle, CLayerParameterAccess::GetText(name, text), errorInfo);
}

bool CHandleRegistrationMap_I::AccessGatewaySettings(int kind, uint32_t handle, const CLayerParameterAccess& access,
                                                     CErrorInfo* errorInfo)
{
    // A get inside a sequence that holds the entry leaves the hold in place; a set ends it.
    const EHandleHold rule = access.IsRead() ? EHandleHold::KeepOwnersHold : EHandleHold::ReleaseAtEnd;
    // The kind is checked inside the callback, so an unknown one such as 2 still passes through
    // the entry's look-up and hold rule, then fails without an error code from here.
    return RunOnEntry(handle, rule, SHandleFailures{}, [&](const SRoute& route) {
        if (kind != kPortGateway && kind != kInterfaceGateway)
        {
            return false;
        }
        // The interface gateway can be null, for instance after CloseInterface; ApplyTo receives
        // the pointer as it is.
        CGatewayIToDrv* gateway =
            kind == kInterfaceGateway ? route.interfaceCopy->GetInterfaceGateway() : route.portCopy->GetGateway();
        return access.ApplyTo(gateway, GetErrorHandling(), ErrorCode::kBadParameter, errorInfo);
    });
}

uint32_t CHandleRegistrationMap_I::FindHandleLocked(const CInterfaceBase* interfaceObject,
                                                    const CStdStr& portName) const
{
    if (interfaceObject == nullptr)
    {
        return 0;
    }
    for (const auto& entry : GetEntriesLocked())
    {
        // IsInUse comes first because it guards the two pointers used after it. With ports A and B
        // of one interface at positions 0 and 1, a search for B answers 0x10002.
        if (entry->IsInUse() && entry->m_interface->IsEqual(interfaceObject) && entry->m_port->HasPortName(portName))
        {
            return entry->GetHandle();
        }
    }
    return 0;
}
