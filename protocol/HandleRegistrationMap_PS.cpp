#include "protocol/HandleRegistrationMap_PS.h"

#include "core/command/CommandRoot.h"
#include "core/platform/DvxSemaphore.h"
#include "core/registry/HandleRegistryDirectory.h"
#include "interface/InterfaceManager.h"
#include "protocol/ProtocolStackBase.h"
#include "protocol/ProtocolStackErrors.h"

#include <unistd.h>

namespace
{
using CRegistryDirectory_PS = CHandleRegistryDirectory<CHandleRegistrationMap_PS>;

// Gives the stack copy the semaphore of its port; a copy that has one keeps it. False when the
// semaphore cannot be made.
bool CreatePortSemaphore(CProtocolStackBase& stackCopy, const CStdStr& interfaceName, const CStdStr& portName)
{
    if (stackCopy.HasPortSemaphore())
    {
        return false;
    }
    CStdStr name;
    name.Format(CHandleRegistrationMap_PS::kPortSemaphoreFormat, static_cast<unsigned int>(getpid()),
                interfaceName.c_str(), portName.c_str());
    try
    {
        return stackCopy.SetPortSemaphore(std::make_unique<CDvxSemaphore>(name));
    }
    catch (const CDvxResourceException&)
    {
        return false;
    }
}
}

CHandleRegistration_PS::CHandleRegistration_PS() = default;

CHandleRegistration_PS::~CHandleRegistration_PS() = default;

bool CHandleRegistration_PS::IsInUse() const
{
    return m_stack != nullptr && m_interfaceManager != nullptr && m_interfaceHandle != 0;
}

CHandleRegistrationMap_PS::CHandleRegistrationMap_PS()
    : CHandleRegistrationList<CHandleRegistration_PS>(kFirstHandle), m_errorHandling(std::make_unique<CErrorHandling>())
{
    CErrorProducer producer;
    producer.Init(Layer::Protocol, "HandleRegistrationMap_PS");
    m_errorHandling->SetProducer(&producer);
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
    if (stack == nullptr || interfaceManager == nullptr || interfaceHandle == 0)
    {
        return 0;
    }
    // Everything the new entry needs is made before the mutex is taken: the interface layer is
    // never called under it.
    CStdStr interfaceName;
    CStdStr portName;
    const bool namesKnown = interfaceManager->GetInterfaceName(interfaceHandle, &interfaceName, nullptr) &&
                            interfaceManager->GetPortName(interfaceHandle, &portName, nullptr);
    std::unique_ptr<CProtocolStackBase> stackCopy = stack->Clone();
    if (!stackCopy)
    {
        return 0;
    }
    if (namesKnown)
    {
        CreatePortSemaphore(*stackCopy, interfaceName, portName);
    }

    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& entry : GetEntriesLocked())
    {
        if (entry->IsInUse() && entry->m_stack->IsEqual(stack) && entry->m_interfaceHandle == interfaceHandle &&
            entry->m_interfaceName.CompareNoCase(interfaceName.c_str()) == 0)
        {
            return entry->GetHandle();
        }
    }
    CHandleRegistration_PS& entry = TakeFreeEntryLocked();
    entry.m_stack = std::move(stackCopy);
    entry.m_interfaceManager = interfaceManager;
    entry.m_interfaceHandle = interfaceHandle;
    entry.m_interfaceName = interfaceName;
    entry.m_portName = portName;
    return entry.GetHandle();
}

bool CHandleRegistrationMap_PS::ClearEntry(uint32_t handle)
{
    // Deleted after the mutex is released.
    std::unique_ptr<CProtocolStackBase> stackCopy;
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::shared_ptr<CHandleRegistration_PS> entry = FindEntryLocked(handle);
    if (!entry)
    {
        return false;
    }
    stackCopy = std::move(entry->m_stack);
    entry->m_interfaceManager = nullptr;
    entry->m_interfaceHandle = 0;
    entry->m_interfaceName.clear();
    entry->m_portName.clear();
    entry->SetHandle(0);
    return true;
}

bool CHandleRegistrationMap_PS::GetRoute(const CHandleRegistration_PS& entry, uint32_t handle, SRoute& route) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (handle == 0 || entry.GetHandle() != handle || !entry.IsInUse())
    {
        return false;
    }
    route.stack = entry.m_stack.get();
    route.interfaceManager = entry.m_interfaceManager;
    route.interfaceHandle = entry.m_interfaceHandle;
    return true;
}

void CHandleRegistrationMap_PS::ForEachEntry(const std::function<bool(const SEntryView&)>& visit) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& entry : GetEntriesLocked())
    {
        if (entry->IsInUse() &&
            !visit({entry->GetHandle(), entry->m_stack->GetStackName(), entry->m_interfaceName, entry->m_portName}))
        {
            return;
        }
    }
}

bool CHandleRegistrationMap_PS::SetLayerParameter(int layer, uint32_t handle, const CStdStr& name, const void* data,
                                                  uint32_t size, CErrorInfo* errorInfo)
{
    return AccessLayerParameter(handle, [&](const SRoute& route) {
        if (layer != Layer::Protocol)
        {
            return route.interfaceManager->SetParameterValue(layer, route.interfaceHandle, name, data, size,
                                                             errorInfo);
        }
        CGateway* gateway = route.stack->GetGateway();
        if (gateway == nullptr || !gateway->SetParameterValue(name, data, size))
        {
            SetProtocolStackError(m_errorHandling.get(), ProtocolStackError::kBadParameter, errorInfo);
            return false;
        }
        return true;
    });
}

bool CHandleRegistrationMap_PS::SetLayerParameterText(int layer, uint32_t handle, const CStdStr& name,
                                                      const CStdStr& text, CErrorInfo* errorInfo)
{
    return AccessLayerParameter(handle, [&](const SRoute& route) {
        if (layer != Layer::Protocol)
        {
            return route.interfaceManager->SetParameterText(layer, route.interfaceHandle, name, text, errorInfo);
        }
        CGateway* gateway = route.stack->GetGateway();
        if (gateway == nullptr || !gateway->SetParameterText(name, text))
        {
            SetProtocolStackError(m_errorHandling.get(), ProtocolStackError::kBadParameter, errorInfo);
            return false;
        }
        return true;
    });
}

bool CHandleRegistrationMap_PS::GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* data,
                                                  uint32_t size, CErrorInfo* errorInfo)
{
    return AccessLayerParameter(handle, [&](const SRoute& route) {
        if (layer != Layer::Protocol)
        {
            return route.interfaceManager->GetParameterValue(layer, route.interfaceHandle, name, data, size,
                                                             errorInfo);
        }
        CGateway* gateway = route.stack->GetGateway();
        if (gateway == nullptr || !gateway->GetParameterValue(name, data, size, nullptr))
        {
            SetProtocolStackError(m_errorHandling.get(), ProtocolStackError::kBadParameter, errorInfo);
            return false;
        }
        return true;
    });
}

bool CHandleRegistrationMap_PS::GetLayerParameterText(int layer, uint32_t handle, const CStdStr& name,
                                                      CStdStr* text, CErrorInfo* errorInfo)
{
    return AccessLayerParameter(handle, [&](const SRoute& route) {
        if (layer > Layer::Protocol)
        {
            return false;
        }
        if (layer < Layer::Protocol)
        {
            return route.interfaceManager->GetParameterText(layer, route.interfaceHandle, name, text, errorInfo);
        }
        CGateway* gateway = route.stack->GetGateway();
        if (gateway == nullptr || text == nullptr || !gateway->GetParameterText(name, *text))
        {
            SetProtocolStackError(m_errorHandling.get(), ProtocolStackError::kBadParameter, errorInfo);
            return false;
        }
        return true;
    });
}

bool CHandleRegistrationMap_PS::AccessLayerParameter(uint32_t handle, const LayerAccess& access)
{
    const std::shared_ptr<CHandleRegistration_PS> entry = FindEntry(handle);
    if (!entry)
    {
        return false;
    }
    CHandleRegistrationHold hold(*entry, 0);
    SRoute route;
    if (!hold.IsHeld() || !GetRoute(*entry, handle, route))
    {
        return false;
    }
    return access(route);
}
