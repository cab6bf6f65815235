#include "interface/HandleRegistrationMap_I.h"

#include "interface/InterfaceErrors.h"

#include <algorithm>
#include <map>

namespace
{
// The record of one instance key: its registry and the managers that use it.
struct CSingleton
{
    std::unique_ptr<CHandleRegistrationMap_I> registry;
    std::vector<const void*> users;
};

// The process-wide map of registries and the mutex that guards it.
struct SRegistryHolder
{
    std::mutex mutex;
    std::unique_ptr<std::map<int32_t, CSingleton>> map;
};

SRegistryHolder& GetHolder()
{
    static SRegistryHolder holder;
    return holder;
}
}

CHandleRegistration_I::CHandleRegistration_I()
    : m_lock(std::make_unique<CDvxCriticalSectionEx>())
{
}

CHandleRegistration_I::~CHandleRegistration_I() = default;

bool CHandleRegistration_I::Lock(uint32_t owner)
{
    return m_lock && m_lock->LockForOwner(owner);
}

bool CHandleRegistration_I::Unlock(uint32_t owner)
{
    return m_lock && m_lock->UnlockForOwner(owner);
}

bool CHandleRegistration_I::IsLockedBy(uint32_t owner)
{
    return m_lock && m_lock->IsLockedBy(owner);
}

void CHandleRegistration_I::SetLockFlag(bool flag)
{
    m_lockFlag = flag;
}

bool CHandleRegistration_I::GetLockFlag() const
{
    return m_lockFlag;
}

CHandleRegistrationMap_I::CHandleRegistrationMap_I()
{
    StampProducer(m_errorHandling, Layer::Interface, "HandleRegistrationMap_I");
}

CHandleRegistrationMap_I::~CHandleRegistrationMap_I() = default;

CHandleRegistrationMap_I* CHandleRegistrationMap_I::GetRegistry(int32_t instanceKey, const void* user)
{
    SRegistryHolder& holder = GetHolder();
    std::lock_guard<std::mutex> lock(holder.mutex);
    if (!holder.map)
    {
        holder.map = std::make_unique<std::map<int32_t, CSingleton>>();
    }
    CSingleton& record = (*holder.map)[instanceKey];
    if (!record.registry)
    {
        record.registry = std::make_unique<CHandleRegistrationMap_I>();
    }
    if (std::find(record.users.begin(), record.users.end(), user) == record.users.end())
    {
        record.users.push_back(user);
    }
    return record.registry.get();
}

bool CHandleRegistrationMap_I::ReleaseRegistry(int32_t instanceKey, const void* user)
{
    std::unique_ptr<CHandleRegistrationMap_I> released;
    SRegistryHolder& holder = GetHolder();
    std::lock_guard<std::mutex> lock(holder.mutex);
    if (!holder.map)
    {
        return false;
    }
    const auto found = holder.map->find(instanceKey);
    if (found == holder.map->end())
    {
        return false;
    }
    std::vector<const void*>& users = found->second.users;
    const auto removed = std::remove(users.begin(), users.end(), user);
    const bool wasUser = removed != users.end();
    users.erase(removed, users.end());
    if (users.empty())
    {
        released = std::move(found->second.registry);
        holder.map->erase(found);
        if (holder.map->empty())
        {
            holder.map.reset();
        }
    }
    return wasUser;
}

uint32_t CHandleRegistrationMap_I::RegisterHandle(const CInterfaceBase* interfaceObject, CPortBase* port,
                                                  const CStdStr& portName, bool* interfaceOpen,
                                                  bool* registeredBefore)
{
    if (interfaceOpen != nullptr)
    {
        *interfaceOpen = false;
    }
    if (registeredBefore != nullptr)
    {
        *registeredBefore = false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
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
    for (const auto& entry : m_entries)
    {
        if (entry->m_interface && entry->m_port && entry->m_interface->IsEqual(interfaceObject))
        {
            prototype = entry->m_interface.get();
            if (interfaceOpen != nullptr)
            {
                *interfaceOpen = true;
            }
            break;
        }
    }
    std::unique_ptr<CInterfaceBase> interfaceCopy = prototype->Clone();
    std::unique_ptr<CPortBase> portCopy = port->Clone();
    if (!interfaceCopy || !portCopy)
    {
        return 0;
    }
    portCopy->SetPortName(portName);
    CHandleRegistration_I* entry = GetFreeEntryLocked();
    entry->m_interface = std::move(interfaceCopy);
    entry->m_port = std::move(portCopy);
    return entry->m_handle;
}

uint32_t CHandleRegistrationMap_I::FindHandle(const CInterfaceBase* interfaceObject, const CStdStr& portName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return FindHandleLocked(interfaceObject, portName);
}

bool CHandleRegistrationMap_I::UnregisterHandle(uint32_t handle, std::unique_ptr<CInterfaceBase>* interfaceCopy,
                                                std::unique_ptr<CPortBase>* portCopy)
{
    // Copies the caller does not take are deleted after the mutex was released.
    std::unique_ptr<CInterfaceBase> removedInterface;
    std::unique_ptr<CPortBase> removedPort;
    std::lock_guard<std::mutex> lock(m_mutex);
    CHandleRegistration_I* entry = FindEntryLocked(handle);
    if (entry == nullptr)
    {
        return false;
    }
    removedInterface = std::move(entry->m_interface);
    removedPort = std::move(entry->m_port);
    entry->m_handle = 0;
    if (interfaceCopy != nullptr)
    {
        *interfaceCopy = std::move(removedInterface);
    }
    if (portCopy != nullptr)
    {
        *portCopy = std::move(removedPort);
    }
    return true;
}

bool CHandleRegistrationMap_I::ResetReopenFlags(const CStdStr& interfaceName, const CStdStr& portName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& entry : m_entries)
    {
        if (!entry->m_interface || !entry->m_port)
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

CHandleRegistration_I* CHandleRegistrationMap_I::FindEntry(uint32_t handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return FindEntryLocked(handle);
}

bool CHandleRegistrationMap_I::GetCopies(CHandleRegistration_I* entry, uint32_t handle,
                                         CInterfaceBase** interfaceCopy, CPortBase** portCopy)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (entry == nullptr || handle == 0 || entry->m_handle != handle || !entry->m_interface || !entry->m_port)
    {
        return false;
    }
    if (interfaceCopy != nullptr)
    {
        *interfaceCopy = entry->m_interface.get();
    }
    if (portCopy != nullptr)
    {
        *portCopy = entry->m_port.get();
    }
    return true;
}

bool CHandleRegistrationMap_I::ReplaceCopies(uint32_t handle, std::unique_ptr<CInterfaceBase> interfaceCopy,
                                             std::unique_ptr<CPortBase> portCopy)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CHandleRegistration_I* entry = FindEntryLocked(handle);
    if (entry == nullptr)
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
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& entry : m_entries)
    {
        if (entry->m_interface && entry->m_port)
        {
            visit(entry->m_handle, *entry->m_interface, *entry->m_port, *entry);
        }
    }
}

bool CHandleRegistrationMap_I::GetFirstEntryHandle(uint32_t* handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_entries.empty())
    {
        return false;
    }
    if (handle != nullptr)
    {
        *handle = m_entries.front()->m_handle;
    }
    return true;
}

bool CHandleRegistrationMap_I::RemoveFirstEntry()
{
    std::unique_ptr<CHandleRegistration_I> removed;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_entries.empty())
    {
        return false;
    }
    removed = std::move(m_entries.front());
    m_entries.erase(m_entries.begin());
    return true;
}

bool CHandleRegistrationMap_I::SetParameterValue(int kind, uint32_t handle, const CStdStr& name, const void* data,
                                                 uint32_t size, CErrorInfo* errorInfo)
{
    return AccessGatewaySettings(kind, handle, false, errorInfo, [&](CGatewayIToDrv& gateway) {
        return gateway.SetParameterValue(name, data, size);
    });
}

bool CHandleRegistrationMap_I::SetParameterText(int kind, uint32_t handle, const CStdStr& name,
                                                const CStdStr& text, CErrorInfo* errorInfo)
{
    return AccessGatewaySettings(kind, handle, false, errorInfo, [&](CGatewayIToDrv& gateway) {
        return gateway.SetParameterText(name, text);
    });
}

bool CHandleRegistrationMap_I::GetParameterValue(int kind, uint32_t handle, const CStdStr& name, void* buffer,
                                                 uint32_t size, CErrorInfo* errorInfo)
{
    return AccessGatewaySettings(kind, handle, true, errorInfo, [&](CGatewayIToDrv& gateway) {
        return gateway.GetParameterValue(name, buffer, size, nullptr);
    });
}

bool CHandleRegistrationMap_I::GetParameterText(int kind, uint32_t handle, const CStdStr& name, CStdStr* text,
                                                CErrorInfo* errorInfo)
{
    return AccessGatewaySettings(kind, handle, true, errorInfo, [&](CGatewayIToDrv& gateway) {
        return text != nullptr && gateway.GetParameterText(name, *text);
    });
}

bool CHandleRegistrationMap_I::AccessGatewaySettings(int kind, uint32_t handle, bool isGet, CErrorInfo* errorInfo,
                                                     const std::function<bool(CGatewayIToDrv&)>& access)
{
    CHandleRegistration_I* entry = FindEntry(handle);
    if (entry == nullptr)
    {
        return false;
    }
    // A get inside a sequence that holds the entry leaves the hold in place.
    const bool alreadyHeld = isGet && entry->IsLockedBy(0);
    if (!alreadyHeld && !entry->Lock(0))
    {
        return false;
    }
    bool result = false;
    CInterfaceBase* interfaceCopy = nullptr;
    CPortBase* portCopy = nullptr;
    if (GetCopies(entry, handle, &interfaceCopy, &portCopy) && (kind == 0 || kind == 1))
    {
        CGatewayIToDrv* gateway = kind == 1 ? interfaceCopy->GetInterfaceGateway() : portCopy->GetGateway();
        result = gateway != nullptr && access(*gateway);
        if (!result)
        {
            SetInterfaceError(m_errorHandling.get(), InterfaceError::kBadParameter, errorInfo);
        }
    }
    if (!alreadyHeld)
    {
        entry->Unlock(0);
    }
    return result;
}

CHandleRegistration_I* CHandleRegistrationMap_I::FindEntryLocked(uint32_t handle) const
{
    if (handle == 0)
    {
        return nullptr;
    }
    for (const auto& entry : m_entries)
    {
        if (entry->m_handle == handle)
        {
            return entry.get();
        }
    }
    return nullptr;
}

uint32_t CHandleRegistrationMap_I::FindHandleLocked(const CInterfaceBase* interfaceObject,
                                                    const CStdStr& portName) const
{
    if (interfaceObject == nullptr)
    {
        return 0;
    }
    for (const auto& entry : m_entries)
    {
        if (entry->m_interface && entry->m_port && entry->m_interface->IsEqual(interfaceObject) &&
            entry->m_port->HasPortName(portName))
        {
            return entry->m_handle;
        }
    }
    return 0;
}

CHandleRegistration_I* CHandleRegistrationMap_I::GetFreeEntryLocked()
{
    // The first free entry takes the number of its position, unless an entry that kept its
    // number through a partial close-all holds that number.
    uint32_t number = kFirstHandle;
    for (const auto& entry : m_entries)
    {
        if ((!entry->m_interface || !entry->m_port) && !IsHandleHeldLocked(number))
        {
            entry->m_handle = number;
            return entry.get();
        }
        ++number;
    }
    while (IsHandleHeldLocked(number))
    {
        ++number;
    }
    auto entry = std::make_unique<CHandleRegistration_I>();
    entry->m_handle = number;
    m_entries.push_back(std::move(entry));
    return m_entries.back().get();
}

bool CHandleRegistrationMap_I::IsHandleHeldLocked(uint32_t handle) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [handle](const auto& entry) {
        return entry->m_handle == handle && entry->m_interface && entry->m_port;
    });
}
