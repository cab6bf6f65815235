/*
 * Holds a device's protocol stack managers and routes each request about a stack, interface or
 * port to the manager that has the stack. The managers are owned here and report events to the
 * device, which adds its own name and passes them to the device manager's sinks. Stacks are added
 * by reusing a held manager or by creating one that is kept only on success. ExecuteCommand lends
 * a command the device's gateway and journal for one run. Several methods just return false or
 * null and leave the real behaviour to derived classes.
 */
#include "device/DeviceBase.h"

#include "core/error/ErrorCodes.h"
#include "core/text/AppendUniqueNames.h"
#include "device/DeviceErrors.h"
#include "device/DeviceManagerEvents.h"
#include "protocol/ProtocolStackManager.h"

#include <algorithm>

CDeviceBase::CDeviceBase()
{
    CDeviceBase::InitErrorHandling();
}

// The copy shares the journal and the event sink with the source but gets its own gateway, cloned
// because a device is the sole owner of its gateway. Stack managers are not taken over: the copy
// starts with none, and its stacks have to be added again. Error handling is created anew as well.
CDeviceBase::CDeviceBase(const CDeviceBase& source)
    : CIProtocolStackManagerEvents(source),
      m_name(source.m_name),
      m_journal(source.m_journal),
      m_deviceManagerEvents(source.m_deviceManagerEvents),
      m_gateway(source.m_gateway ? source.m_gateway->Clone() : nullptr),
      m_instanceKey(source.m_instanceKey)
{
    CDeviceBase::InitErrorHandling();
}

CDeviceBase::~CDeviceBase() = default;

// With no sink set the event is dropped. The callbacks that carry stack, interface or port names
// capture them by reference, so Fire has to run them before it returns.
template <class TEvent>
void CDeviceBase::FireDeviceEvent(TEvent event)
{
    if (m_deviceManagerEvents != nullptr)
    {
        m_deviceManagerEvents->Fire(event);
    }
}

void CDeviceBase::OnStackManagerEvent()
{
    FireDeviceEvent([this](CIDeviceManagerEvents& sink) { sink.OnDeviceEvent(m_name); });
}

void CDeviceBase::OnStackEvent(CStdStr stackName)
{
    FireDeviceEvent([&](CIDeviceManagerEvents& sink) { sink.OnDeviceStackEvent(m_name, stackName); });
}

void CDeviceBase::OnInterfaceEvent(CStdStr stackName, CStdStr interfaceName)
{
    FireDeviceEvent(
        [&](CIDeviceManagerEvents& sink) { sink.OnDeviceInterfaceEvent(m_name, stackName, interfaceName); });
}

void CDeviceBase::OnPortEvent(CStdStr stackName, CStdStr interfaceName, CStdStr portName)
{
    FireDeviceEvent([&](CIDeviceManagerEvents& sink) {
        sink.OnDevicePortEvent(m_name, stackName, interfaceName, portName);
    });
}

std::unique_ptr<CDeviceBase> CDeviceBase::Clone() const
{
    return nullptr;
}

// Identity is the name plus the instance key; devices that hold different stacks or gateways still
// compare equal.
bool CDeviceBase::IsEqual(const CDeviceBase* other) const
{
    return other != nullptr && other->m_name == m_name && other->m_instanceKey == m_instanceKey;
}

bool CDeviceBase::GetSupportedProtocolStackNames(std::vector<CStdStr>*, CErrorInfo*)
{
    return false;
}

bool CDeviceBase::GetProtocolStackNameSelection(std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    if (names == nullptr)
    {
        SetDeviceError(m_errorHandling.get(), ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    names->clear();
    // A manager's failure is not reported: its result is ignored and it gets no error object. The
    // call succeeds with the names that were collected, or with an empty list when no manager is
    // held.
    for (const auto& manager : m_protocolStackManagers)
    {
        std::vector<CStdStr> managerNames;
        manager->GetProtocolStackNameSelection(&managerNames, nullptr);
        AppendUniqueNames(names, &managerNames);
    }
    return true;
}

// Shared first step of the requests that name a stack. It fills errorInfo itself, so a caller that
// gets null only has to return false. A successful search that yields a null manager counts as not
// found too.
CProtocolStackManager* CDeviceBase::GetStackManagerOrError(const CStdStr& stackName, CErrorInfo* errorInfo)
{
    CProtocolStackManager* manager = nullptr;
    if (!FindProtocolStackManager(stackName, &manager) || manager == nullptr)
    {
        SetDeviceError(m_errorHandling.get(), ErrorCode::kBadProtocolStackName, errorInfo);
        return nullptr;
    }
    return manager;
}

bool CDeviceBase::GetInterfaceNameSelection(const CStdStr& stackName, std::vector<CStdStr>* names,
                                            CErrorInfo* errorInfo)
{
    CProtocolStackManager* manager = GetStackManagerOrError(stackName, errorInfo);
    return manager != nullptr && manager->GetInterfaceNameSelection(stackName, names, errorInfo);
}

bool CDeviceBase::GetPortNameSelection(const CStdStr& stackName, const CStdStr& interfaceName,
                                       std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    CProtocolStackManager* manager = GetStackManagerOrError(stackName, errorInfo);
    return manager != nullptr && manager->GetPortNameSelection(stackName, interfaceName, names, errorInfo);
}

bool CDeviceBase::GetBaudrateSelection(const CStdStr& stackName, const CStdStr& interfaceName,
                                       const CStdStr& portName, std::vector<int32_t>* baudrates,
                                       CErrorInfo* errorInfo)
{
    CProtocolStackManager* manager = GetStackManagerOrError(stackName, errorInfo);
    return manager != nullptr &&
           manager->GetBaudrateSelection(stackName, interfaceName, portName, baudrates, errorInfo);
}

bool CDeviceBase::GetDeviceName(CStdStr* name) const
{
    if (name == nullptr)
    {
        return false;
    }
    *name = m_name;
    return true;
}

bool CDeviceBase::UpdateInterface(const CStdStr& stackName, const CStdStr& interfaceName, CErrorInfo* errorInfo)
{
    CProtocolStackManager* manager = GetStackManagerOrError(stackName, errorInfo);
    return manager != nullptr && manager->UpdateInterface(stackName, interfaceName, errorInfo);
}

bool CDeviceBase::AddProtocolStackManager(std::unique_ptr<CProtocolStackManager> manager)
{
    if (!manager)
    {
        return false;
    }
    const bool held = std::any_of(m_protocolStackManagers.begin(), m_protocolStackManagers.end(),
                                  [&manager](const auto& heldManager) { return heldManager == manager; });
    if (held)
    {
        // The device owns it already; the second owner lets go without deleting it.
        static_cast<void>(manager.release());
        return false;
    }
    // Subscribing comes before the move, which leaves the local pointer null. From here on the
    // manager's events arrive in the On...Event methods above.
    manager->GetEventsSource()->Advise(this);
    m_protocolStackManagers.push_back(std::move(manager));
    return true;
}

std::unique_ptr<CProtocolStackManager> CDeviceBase::RemoveProtocolStackManager(CProtocolStackManager* manager)
{
    const auto found = std::find_if(m_protocolStackManagers.begin(), m_protocolStackManagers.end(),
                                    [manager](const auto& held) { return held.get() == manager; });
    if (manager == nullptr || found == m_protocolStackManagers.end())
    {
        return nullptr;
    }
    // Moved out first, since erasing the element while it still owned the manager would delete it.
    // Unsubscribing then keeps the manager, which may live on with the caller, from reporting to a
    // device that no longer holds it.
    std::unique_ptr<CProtocolStackManager> removed = std::move(*found);
    m_protocolStackManagers.erase(found);
    removed->GetEventsSource()->Unadvise(this);
    return removed;
}

bool CDeviceBase::FindProtocolStackManagerByHandle(uint32_t psHandle, CProtocolStackManager** manager)
{
    if (manager == nullptr)
    {
        return false;
    }
    for (const auto& held : m_protocolStackManagers)
    {
        CStdStr stackName;
        // A handle is accepted only if the manager can name its stack and also holds a stack of
        // that name; the first manager that passes both tests wins.
        if (held->GetProtocolStackName(psHandle, &stackName, nullptr) && held->HasProtocolStack(stackName))
        {
            *manager = held.get();
            return true;
        }
    }
    return GetDefaultProtocolStackManagerByHandle(psHandle, manager);
}

bool CDeviceBase::FindProtocolStackManager(const CStdStr& stackName, CProtocolStackManager** manager)
{
    if (manager == nullptr)
    {
        return false;
    }
    for (const auto& held : m_protocolStackManagers)
    {
        if (held->HasProtocolStack(stackName))
        {
            *manager = held.get();
            return true;
        }
    }
    // No held manager has the stack, so the fallback decides; the one in this class sets the
    // output to null and returns false.
    return GetDefaultProtocolStackManager(stackName, manager);
}

bool CDeviceBase::GetDefaultProtocolStackManagerByHandle(uint32_t, CProtocolStackManager** manager)
{
    if (manager != nullptr)
    {
        *manager = nullptr;
    }
    return false;
}

bool CDeviceBase::GetDefaultProtocolStackManager(const CStdStr&, CProtocolStackManager** manager)
{
    if (manager != nullptr)
    {
        *manager = nullptr;
    }
    return false;
}

bool CDeviceBase::AddProtocolStackPort(const CStdStr& stackName, const CStdStr& interfaceName,
                                       const CStdStr& portName, CErrorInfo* errorInfo)
{
    return AddProtocolStackWith(EAddScope::Port, stackName, interfaceName, portName, errorInfo);
}

bool CDeviceBase::AddProtocolStackInterface(const CStdStr& stackName, const CStdStr& interfaceName,
                                            CErrorInfo* errorInfo)
{
    return AddProtocolStackWith(EAddScope::Interface, stackName, interfaceName, CStdStr(), errorInfo);
}

bool CDeviceBase::AddProtocolStack(const CStdStr& stackName, CErrorInfo* errorInfo)
{
    return AddProtocolStackWith(EAddScope::Stack, stackName, CStdStr(), CStdStr(), errorInfo);
}

// Common path of the three add calls above. An empty stack name counts as success with nothing to
// do. The scope decides which manager call is made and which interfaces get default settings.
bool CDeviceBase::AddProtocolStackWith(EAddScope scope, const CStdStr& stackName, const CStdStr& interfaceName,
                                       const CStdStr& portName, CErrorInfo* errorInfo)
{
    if (stackName.empty())
    {
        return true;
    }
    std::unique_ptr<CProtocolStackManager> created;
    CProtocolStackManager* manager = SelectProtocolStackManager(stackName, created);
    // Refused before the manager is asked to add anything, and without filling errorInfo.
    // IsProtocolStackSupported returns false in this class, so a derived class has to accept the
    // name first.
    if (!IsProtocolStackSupported(stackName))
    {
        return false;
    }
    bool added = false;
    switch (scope)
    {
    case EAddScope::Port:
        added = manager->AddProtocolStackPort(stackName, interfaceName, portName, errorInfo);
        break;
    case EAddScope::Interface:
        added = manager->AddProtocolStackInterface(stackName, interfaceName, errorInfo);
        break;
    case EAddScope::Stack:
        added = manager->AddProtocolStack(stackName, errorInfo);
        break;
    }
    if (!added)
    {
        return false;
    }
    // A whole stack gets defaults for each interface the manager lists, so two listed interfaces
    // mean two calls; the other scopes set them for the named interface only. The results are
    // ignored, so missing defaults do not undo the add.
    if (scope == EAddScope::Stack)
    {
        std::vector<CStdStr> interfaceNames;
        manager->GetInterfaceNameSelection(stackName, &interfaceNames, nullptr);
        for (const CStdStr& name : interfaceNames)
        {
            SetDefaultProtocolStackSettings(manager, stackName, name);
        }
    }
    else
    {
        SetDefaultProtocolStackSettings(manager, stackName, interfaceName);
    }
    // A new manager joins the device only now; on the earlier returns it is deleted with its
    // pointer and the device keeps its old list. The device is not subscribed before this point
    // either, so events raised during the setup do not reach it.
    if (created)
    {
        AddProtocolStackManager(std::move(created));
    }
    return true;
}

// Tries three sources in turn: the manager that has the stack, else the first one held, else a new
// one, owned by created, which stays empty in the other two cases. On a device without managers,
// adding stack A creates one, and adding stack B then goes to that same manager.
CProtocolStackManager* CDeviceBase::SelectProtocolStackManager(const CStdStr& stackName,
                                                              std::unique_ptr<CProtocolStackManager>& created)
{
    CProtocolStackManager* manager = nullptr;
    if (FindProtocolStackManager(stackName, &manager) && manager != nullptr)
    {
        return manager;
    }
    if (!m_protocolStackManagers.empty())
    {
        return m_protocolStackManagers.front().get();
    }
    created = std::make_unique<CProtocolStackManager>(m_instanceKey);
    return created.get();
}

bool CDeviceBase::AddGatewayProtocolStack(const CStdStr& stackName, const CStdStr& gatewayDeviceName,
                                          const CStdStr& gatewayStackName, CErrorInfo* errorInfo)
{
    if (stackName.empty())
    {
        return true;
    }
    std::unique_ptr<CProtocolStackManager> created;
    CProtocolStackManager* manager = SelectProtocolStackManager(stackName, created);
    // The support check stands first, so an unsupported name does not reach the manager. Unlike
    // the other add calls, this one applies no default settings.
    if (!IsProtocolStackSupported(stackName) ||
        !manager->AddGatewayProtocolStack(stackName, gatewayDeviceName, gatewayStackName, errorInfo))
    {
        return false;
    }
    if (created)
    {
        AddProtocolStackManager(std::move(created));
    }
    return true;
}

bool CDeviceBase::InitProtocolStacks(CErrorInfo*)
{
    return false;
}

bool CDeviceBase::InitGateway(const CStdStr&)
{
    return false;
}

bool CDeviceBase::SetProtocolStackSetting(const CStdStr& stackName, const CStdStr& interfaceName,
                                          const std::vector<int32_t>& baudrates)
{
    bool all = true;
    for (const auto& manager : m_protocolStackManagers)
    {
        // The call stands left of && so that each manager gets the setting even after another has
        // failed; with the operands swapped, the first failure would skip the rest. Without
        // managers the result is true.
        all = manager->SetBaudRateList(stackName, interfaceName, baudrates, nullptr) && all;
    }
    return all;
}

bool CDeviceBase::SetDefaultProtocolStackSettings(CProtocolStackManager*, const CStdStr&, const CStdStr&)
{
    return false;
}

bool CDeviceBase::SetProtocolStackSettings(const CStdStr& stackName, const CStdStr& interfaceName, uint32_t baudrate,
                                           uint32_t timeout)
{
    bool all = true;
    for (const auto& manager : m_protocolStackManagers)
    {
        all = manager->SetDefaultSettings(stackName, interfaceName, baudrate, timeout, nullptr) && all;
    }
    return all;
}

// Keeps the journal for ExecuteCommand, which lends it to commands, and passes it to the managers
// held at this moment. The device does not own it.
void CDeviceBase::SetJournal(CCommandJournal* journal)
{
    m_journal = journal;
    for (const auto& manager : m_protocolStackManagers)
    {
        manager->SetJournal(journal);
    }
}

void CDeviceBase::ResetJournal()
{
    m_journal = nullptr;
    for (const auto& manager : m_protocolStackManagers)
    {
        manager->ResetJournal();
    }
}

bool CDeviceBase::ExecuteCommand(CCommandRoot* command, CProtocolStackManager* manager, uint32_t psHandle,
                                 uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return false;
    }
    // Both pointers are on loan and may be null. They are taken back right after the run, so a
    // command that outlives the device does not keep them.
    command->SetGateway(m_gateway.get());
    command->SetJournal(m_journal);
    const bool result = command->Execute(manager, psHandle, transactionHandle) != 0;
    command->SetGateway(nullptr);
    command->SetJournal(nullptr);
    return result;
}

bool CDeviceBase::GetCommandInfo(CStdStr*)
{
    return false;
}

bool CDeviceBase::SetGatewayLockingMode(int mode)
{
    return m_gateway && m_gateway->SetMode(mode);
}

bool CDeviceBase::InitErrorHandling()
{
    m_errorHandling = std::make_unique<CErrorHandling>();
    return true;
}

bool CDeviceBase::DeleteErrorHandling()
{
    // From here on SetDeviceError is handed null, until InitErrorHandling runs again.
    m_errorHandling.reset();
    return true;
}

bool CDeviceBase::SetInstanceKey(int32_t instanceKey)
{
    m_instanceKey = instanceKey;
    return true;
}

// The sink is stored but not owned; null stops the forwarding of events.
void CDeviceBase::SetDeviceManagerEvents(CDeviceManagerEvents* events)
{
    m_deviceManagerEvents = events;
}

bool CDeviceBase::IsProtocolStackSupported(const CStdStr&)
{
    return false;
}

// Takes ownership and deletes the gateway held before. Null leaves the device without one:
// commands then run with a null gateway and SetGatewayLockingMode returns false.
void CDeviceBase::SetGateway(std::unique_ptr<CGateway> gateway)
{
    m_gateway = std::move(gateway);
}
