/*
 * Routes each interface, port and device request of a protocol stack to the manager responsible
 * for it, and runs commands through the stack's gateway. Set-up calls fill the manager lists;
 * later calls look a manager up by name and pass the work on, so most answers are the manager's
 * own. The list lock covers the interface managers because the port-update worker's thread reaches
 * them too. Gateways, journal and event source are handed on as plain pointers, so replacing one
 * means pointing its users at the new one. Pre-built commands exist from the first description on
 * and are kept in step from then.
 */
#include "protocol/ProtocolStackBase.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxSingleLock.h"
#include "core/text/AppendUniqueNames.h"
#include "interface/InterfaceManager.h"
#include "protocol/GatewayDeviceManager.h"
#include "protocol/InterfacePlugInManager.h"
#include "protocol/ProtocolStackErrors.h"
#include "protocol/ProtocolStackManagerEvents.h"

#include <algorithm>

CProtocolStackBase::CProtocolStackBase()
{
    // The call names the base version because a virtual call in a constructor cannot reach a
    // derived class. A derived stack therefore stamps its producer in its own constructor.
    CProtocolStackBase::InitErrorHandling();
}

// Copies what a handle needs to run commands by itself. The atomic time-out cannot be copied, so
// its value is loaded and stored anew. The journal and the event source are shared plain pointers
// and must outlive the copy. The catalogue's ids and maker are copied, but not the commands built
// from them: the copy starts with a fresh once-flag and builds its own.
CProtocolStackBase::CProtocolStackBase(const CProtocolStackBase& other)
    : CIInterfaceManagerEvents(),
      m_name(other.m_name),
      m_timeout(other.GetTimeout()),
      m_baudrate(other.m_baudrate),
      m_instanceKey(other.m_instanceKey),
      m_journal(other.m_journal),
      m_eventSource(other.m_eventSource),
      m_commandIds(other.m_commandIds),
      m_makeCommand(other.m_makeCommand)
{
    // Each copy gets a gateway of its own, so replacing the gateway or setting its mode on one
    // stack does not go through the object that another stack holds.
    if (other.m_gateway)
    {
        m_gateway = other.m_gateway->Clone();
    }
    if (other.m_deviceGateway)
    {
        m_deviceGateway = other.m_deviceGateway->Clone();
    }
    // The copy gets a new stamp, not the other stack's, so the producer has to be stamped again on
    // the copy.
    CProtocolStackBase::InitErrorHandling();
}

// The order here is deliberate. The commands go first, as they hold plain pointers to a gateway.
// The worker goes before the interface managers, since its thread walks them; left to the member
// order, the managers would be destroyed first. The list lock is taken only once the worker is
// gone, because the worker's thread takes that lock too.
CProtocolStackBase::~CProtocolStackBase()
{
    m_commands.clear();
    DeletePlugInManager();
    m_portSemaphore.reset();
    m_errorHandling.reset();
    m_gateway.reset();
    m_deviceGateway.reset();
    m_deviceManagers.clear();
    CDvxSingleLock listLock(&m_managersLock, true);
    m_interfaceManagers.clear();
}

void CProtocolStackBase::OnInterfaceManagerEvent()
{
    // A stack without an event source drops the event.
    if (m_eventSource != nullptr)
    {
        m_eventSource->Fire([this](CIProtocolStackManagerEvents& sink) { sink.OnStackEvent(m_name); });
    }
}

void CProtocolStackBase::OnInterfaceEvent(CStdStr interfaceName)
{
    if (m_eventSource != nullptr)
    {
        // The names are captured by reference, so the sinks have to be called before Fire returns.
        m_eventSource->Fire(
            [&](CIProtocolStackManagerEvents& sink) { sink.OnInterfaceEvent(m_name, interfaceName); });
    }
}

void CProtocolStackBase::OnPortEvent(CStdStr interfaceName, CStdStr portName)
{
    if (m_eventSource != nullptr)
    {
        m_eventSource->Fire(
            [&](CIProtocolStackManagerEvents& sink) { sink.OnPortEvent(m_name, interfaceName, portName); });
    }
}

std::unique_ptr<CProtocolStackBase> CProtocolStackBase::Clone() const
{
    return nullptr;
}

// Time-out, baud rate, gateways and route do not count, so a stack and a copy made from it compare
// equal as long as neither key nor name changes.
bool CProtocolStackBase::IsEqual(const CProtocolStackBase* other) const
{
    return other != nullptr && other->m_name == m_name && other->m_instanceKey == m_instanceKey;
}

bool CProtocolStackBase::InitInterface(const CStdStr& interfaceName, CErrorInfo* errorInfo)
{
    return AddInterfaceToManager(interfaceName, nullptr, errorInfo);
}

// Finds the manager for the interface or makes the first one, adds the interface, gives its ports
// the defaults and tells the worker to watch it. The list lock is held throughout, so two threads
// adding at once cannot both find the list empty and make a manager each.
bool CProtocolStackBase::AddInterfaceToManager(const CStdStr& interfaceName, const SPortDefaults* portDefaults,
                                               CErrorInfo* errorInfo)
{
    if (interfaceName.empty())
    {
        return true;
    }
    if (!IsInterfaceSupported(interfaceName))
    {
        return false;
    }
    CDvxSingleLock listLock(&m_managersLock, true);
    // A new manager stays in this local until the interface has been added. Events it raises
    // before AddInterfaceManager subscribes the stack do not reach the stack's sinks.
    std::unique_ptr<CInterfaceManager> created;
    CInterfaceManager* manager = SelectInterfaceManagerLocked(interfaceName);
    if (manager == nullptr)
    {
        created = std::make_unique<CInterfaceManager>(m_instanceKey);
        manager = created.get();
    }
    // The defaults are applied only after the manager has taken the interface. The offered baud
    // rates are set before the default baud rate and time-out.
    if (manager->AddInterface(interfaceName, errorInfo) && portDefaults != nullptr)
    {
        manager->SetBaudrateSelection(interfaceName, portDefaults->baudrates, nullptr);
        manager->InitPortSettings(interfaceName, portDefaults->baudrate, portDefaults->timeout, nullptr);
    }
    if (m_plugInManager)
    {
        m_plugInManager->AddInterface(interfaceName);
    }
    if (created)
    {
        // AddInterfaceManager takes the list lock again on this thread, which works because the
        // lock is re-entrant.
        AddInterfaceManager(std::move(created));
    }
    return true;
}

bool CProtocolStackBase::InitInterfaces(CErrorInfo*)
{
    return false;
}

// Follows the same path as AddInterfaceToManager, down to making the first manager, but adds one
// named port and has the worker watch that port. No port defaults are applied here.
bool CProtocolStackBase::InitPort(const CStdStr& interfaceName, const CStdStr& portName, CErrorInfo* errorInfo)
{
    if (interfaceName.empty())
    {
        return true;
    }
    if (!IsInterfaceSupported(interfaceName))
    {
        return false;
    }
    CDvxSingleLock listLock(&m_managersLock, true);
    std::unique_ptr<CInterfaceManager> created;
    CInterfaceManager* manager = SelectInterfaceManagerLocked(interfaceName);
    if (manager == nullptr)
    {
        created = std::make_unique<CInterfaceManager>(m_instanceKey);
        manager = created.get();
    }
    manager->AddInterfacePort(interfaceName, portName, errorInfo);
    if (m_plugInManager)
    {
        m_plugInManager->AddPort(interfaceName, portName);
    }
    if (created)
    {
        AddInterfaceManager(std::move(created));
    }
    return true;
}

// Runs the work while the list lock is held, so the manager cannot be taken out of the list and
// destroyed meanwhile. Other threads that need the list wait that long, so the work should be
// short. The error set here covers only the failed lookup; errors of the work itself are up to the
// work.
template <class TWork>
bool CProtocolStackBase::WithKnownInterfaceManager(const CStdStr& interfaceName, CErrorInfo* errorInfo, TWork work)
{
    CDvxSingleLock listLock(&m_managersLock, true);
    CInterfaceManager* manager = FindInterfaceManagerLocked(interfaceName);
    if (manager == nullptr)
    {
        SetError(ErrorCode::kBadInterfaceName, errorInfo);
        return false;
    }
    return work(*manager);
}

// Differs from WithKnownInterfaceManager in falling back to the last manager, so it fails only
// while the list is empty. The work may therefore get a manager that does not know the interface
// yet, which is what the "only" set-up calls build on.
template <class TWork>
bool CProtocolStackBase::WithSelectedInterfaceManager(const CStdStr& interfaceName, CErrorInfo* errorInfo,
                                                      TWork work)
{
    CDvxSingleLock listLock(&m_managersLock, true);
    CInterfaceManager* manager = SelectInterfaceManagerLocked(interfaceName);
    if (manager == nullptr)
    {
        SetError(ErrorCode::kBadInterfaceName, errorInfo);
        return false;
    }
    return work(*manager);
}

bool CProtocolStackBase::InitInterfacePortOnly(const CStdStr& interfaceName, const CStdStr& portName,
                                               CErrorInfo* errorInfo)
{
    return WithSelectedInterfaceManager(interfaceName, errorInfo, [&](CInterfaceManager& manager) {
        return manager.UpdateInterfacePort(interfaceName, portName, errorInfo);
    });
}

bool CProtocolStackBase::InitInterfaceOnly(const CStdStr& interfaceName, CErrorInfo* errorInfo)
{
    return WithSelectedInterfaceManager(interfaceName, errorInfo, [&](CInterfaceManager& manager) {
        return manager.UpdateInterface(interfaceName, errorInfo);
    });
}

bool CProtocolStackBase::UpdateInterface(const CStdStr& interfaceName, CErrorInfo* errorInfo)
{
    return WithKnownInterfaceManager(interfaceName, errorInfo, [&](CInterfaceManager& manager) {
        return manager.UpdatePortNames(interfaceName, errorInfo);
    });
}

// Asks for the manager first and for the supported name second; either one missing answers false,
// with no error info to fill. The last manager may be chosen for a name that none knows.
bool CProtocolStackBase::UpdatePorts(const CStdStr& interfaceName, int)
{
    CDvxSingleLock listLock(&m_managersLock, true);
    CInterfaceManager* manager = SelectInterfaceManagerLocked(interfaceName);
    if (manager == nullptr || !IsInterfaceSupported(interfaceName))
    {
        return false;
    }
    return manager->OnInterfaceChanged(interfaceName);
}

bool CProtocolStackBase::GetInterfaceNames(std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    if (names == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    // The worker's update comes before the list lock is taken, so this thread does not hold the
    // lock while the worker is busy, and the names read below are those after the update.
    if (m_plugInManager)
    {
        m_plugInManager->UpdateInterfaces();
    }
    names->clear();
    CDvxSingleLock listLock(&m_managersLock, true);
    for (const auto& manager : m_interfaceManagers)
    {
        std::vector<CStdStr> managerNames;
        // A manager that cannot give its names is left out and the call still succeeds. With one
        // manager holding A and B and another holding B and C, the list ends up with three names,
        // B once.
        if (manager->GetInterfaceNames(&managerNames, nullptr))
        {
            AppendUniqueNames(names, &managerNames);
        }
    }
    return true;
}

bool CProtocolStackBase::GetPortNames(const CStdStr& interfaceName, std::vector<CStdStr>* names,
                                      CErrorInfo* errorInfo)
{
    return WithKnownInterfaceManager(interfaceName, errorInfo, [&](CInterfaceManager& manager) {
        return manager.GetPortNames(interfaceName, names, errorInfo);
    });
}

bool CProtocolStackBase::GetBaudrateSelection(const CStdStr& interfaceName, const CStdStr& portName,
                                              std::vector<int32_t>* baudrates, CErrorInfo* errorInfo)
{
    return WithKnownInterfaceManager(interfaceName, errorInfo, [&](CInterfaceManager& manager) {
        return manager.GetBaudrateSelection(interfaceName, portName, baudrates, errorInfo);
    });
}

bool CProtocolStackBase::GetDefaultPortSettings(const CStdStr& interfaceName, const CStdStr& portName,
                                                uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo)
{
    return WithKnownInterfaceManager(interfaceName, errorInfo, [&](CInterfaceManager& manager) {
        return manager.GetDefaultPortSettings(interfaceName, portName, baudrate, timeout, errorInfo);
    });
}

bool CProtocolStackBase::GetDefaultInterfaceSettings(const CStdStr& interfaceName, uint32_t* baudrate,
                                                     uint32_t* timeout, CErrorInfo* errorInfo)
{
    return WithKnownInterfaceManager(interfaceName, errorInfo, [&](CInterfaceManager& manager) {
        return manager.GetDefaultPortSettings(interfaceName, baudrate, timeout, errorInfo);
    });
}

bool CProtocolStackBase::SetDefaultPortSettings(const CStdStr& interfaceName, const CStdStr& portName,
                                                uint32_t baudrate, uint32_t timeout, CErrorInfo* errorInfo)
{
    return WithKnownInterfaceManager(interfaceName, errorInfo, [&](CInterfaceManager& manager) {
        return manager.SetDefaultPortSettings(interfaceName, portName, baudrate, timeout, errorInfo);
    });
}

bool CProtocolStackBase::SetDefaultInterfaceSettings(const CStdStr& interfaceName, uint32_t baudrate,
                                                     uint32_t timeout, CErrorInfo* errorInfo)
{
    return WithKnownInterfaceManager(interfaceName, errorInfo, [&](CInterfaceManager& manager) {
        return manager.SetDefaultPortSettings(interfaceName, baudrate, timeout, errorInfo);
    });
}

bool CProtocolStackBase::SetBaudRateList(const CStdStr& interfaceName, const std::vector<int32_t>& baudrates)
{
    CDvxSingleLock listLock(&m_managersLock, true);
    bool result = true;
    for (const auto& manager : m_interfaceManagers)
    {
        // The call stands left of the && so that it runs for each manager even after one has
        // failed; the other way round, the first failure would skip the rest. Answers of false and
        // then true give two calls and the result false.
        result = manager->SetBaudrateSelection(interfaceName, baudrates, nullptr) && result;
    }
    return result;
}

bool CProtocolStackBase::SetDefaultSettings(const CStdStr& interfaceName, uint32_t baudrate, uint32_t timeout)
{
    CDvxSingleLock listLock(&m_managersLock, true);
    bool result = true;
    for (const auto& manager : m_interfaceManagers)
    {
        // The call comes before the && here too, so one manager's failure does not keep the others
        // from getting the settings.
        result = manager->InitPortSettings(interfaceName, baudrate, timeout, nullptr) && result;
    }
    return result;
}

bool CProtocolStackBase::InterfaceKindCall(const CStdStr& interfaceName, const CStdStr& text, CErrorInfo*)
{
    return InterfaceKindCallWith(interfaceName, text, false);
}

bool CProtocolStackBase::InterfaceKindCall2(const CStdStr& interfaceName, const CStdStr& text, CErrorInfo*)
{
    return InterfaceKindCallWith(interfaceName, text, true);
}

// The lookup comes before the check of the name. A name that no manager knows answers false even
// if the stack does not accept it; a known name that the stack does not accept answers true
// without touching the manager. The flag selects between removing (true) and adding (false) a port
// entry.
bool CProtocolStackBase::InterfaceKindCallWith(const CStdStr& interfaceName, const CStdStr& text, bool second)
{
    CDvxSingleLock listLock(&m_managersLock, true);
    CInterfaceManager* manager = FindInterfaceManagerLocked(interfaceName);
    if (manager == nullptr)
    {
        return false;
    }
    if (!IsInterfaceSupported(interfaceName))
    {
        return true;
    }
    return second ? manager->RemovePortEntry(interfaceName, text) : manager->AddPortEntry(interfaceName, text);
}

bool CProtocolStackBase::GetName(CStdStr* name) const
{
    if (name == nullptr)
    {
        return false;
    }
    *name = m_name;
    return true;
}

bool CProtocolStackBase::AddInterfaceManager(std::unique_ptr<CInterfaceManager> manager)
{
    if (!manager)
    {
        return false;
    }
    // The subscription has to come first: the move into the list below leaves the local pointer
    // empty.
    manager->GetEventsSource()->Advise(this);
    CDvxSingleLock listLock(&m_managersLock, true);
    m_interfaceManagers.push_back(std::move(manager));
    return true;
}

std::unique_ptr<CInterfaceManager> CProtocolStackBase::RemoveInterfaceManager(CInterfaceManager* manager)
{
    if (manager == nullptr)
    {
        return nullptr;
    }
    // The caller owns the manager afterwards and may keep it longer than the stack lives, so its
    // event source must not go on calling this stack.
    manager->GetEventsSource()->Unadvise(this);
    CDvxSingleLock listLock(&m_managersLock, true);
    const auto found = std::find_if(m_interfaceManagers.begin(), m_interfaceManagers.end(),
                                    [manager](const auto& held) { return held.get() == manager; });
    if (found == m_interfaceManagers.end())
    {
        return nullptr;
    }
    std::unique_ptr<CInterfaceManager> removed = std::move(*found);
    // The move has left an empty slot in the list. It is erased under the same lock, because the
    // loops over the list use each entry without checking it for null.
    m_interfaceManagers.erase(found);
    return removed;
}

// The lock is released on return, so the manager handed out is protected only by staying in the
// list. The caller must not use it once it may have been removed and destroyed, or once the stack
// is gone.
bool CProtocolStackBase::FindInterfaceManager(const CStdStr& interfaceName, CInterfaceManager** manager)
{
    CDvxSingleLock listLock(&m_managersLock, true);
    CInterfaceManager* found = FindInterfaceManagerLocked(interfaceName);
    if (manager != nullptr)
    {
        *manager = found;
    }
    return found != nullptr;
}

CInterfaceManager* CProtocolStackBase::FindInterfaceManagerLocked(const CStdStr& interfaceName) const
{
    for (const auto& manager : m_interfaceManagers)
    {
        if (manager->IsInterfaceName(interfaceName))
        {
            return manager.get();
        }
    }
    return nullptr;
}

// With managers M1 and M2 in the list, a name that M1 knows gives M1, and a name neither knows
// gives M2, the last one added. Null comes back only for an empty list. The pointer is good only
// while the caller holds the list lock.
CInterfaceManager* CProtocolStackBase::SelectInterfaceManagerLocked(const CStdStr& interfaceName) const
{
    CInterfaceManager* manager = FindInterfaceManagerLocked(interfaceName);
    if (manager == nullptr && !m_interfaceManagers.empty())
    {
        manager = m_interfaceManagers.back().get();
    }
    return manager;
}

size_t CProtocolStackBase::GetInterfaceManagerCount() const
{
    CDvxSingleLock listLock(&m_managersLock, true);
    return m_interfaceManagers.size();
}

bool CProtocolStackBase::CreateGateway(const CStdStr&)
{
    return false;
}

// Works like the interface route, but without a lock, since the device managers are used only
// under the stack manager's lock. A newly made manager joins the list only after it has taken the
// device; an unsupported or refused device destroys it on return and leaves the list as it was.
bool CProtocolStackBase::AddGatewayDevice(const CStdStr& deviceName, const CStdStr& deviceStackName,
                                          CErrorInfo* errorInfo)
{
    if (deviceName.empty())
    {
        return true;
    }
    CGatewayDeviceManager* manager = nullptr;
    std::unique_ptr<CGatewayDeviceManager> created;
    if (!FindDeviceCommandSetManager(deviceName, &manager) || manager == nullptr)
    {
        if (!m_deviceManagers.empty())
        {
            manager = m_deviceManagers.back().get();
        }
        else
        {
            created = CGatewayDeviceManager::CreateManager(m_instanceKey);
            manager = created.get();
        }
    }
    if (manager == nullptr || !IsDeviceSupported(deviceName))
    {
        return false;
    }
    // The device gets its own stack without an interface: it is opened on a handle of that
    // stack that is open already.
    if (!manager->AddDeviceInterface(deviceName, deviceStackName, CStdStr(), errorInfo))
    {
        return false;
    }
    if (created)
    {
        m_deviceManagers.push_back(std::move(created));
    }
    return true;
}

bool CProtocolStackBase::CreateDeviceGateway(const CStdStr&)
{
    return false;
}

bool CProtocolStackBase::IsDeviceSupported(const CStdStr&) const
{
    return false;
}

// On a miss the out pointer is set to null, so a caller never keeps an older value. The out
// pointer may itself be null when only the answer matters.
bool CProtocolStackBase::FindDeviceCommandSetManager(const CStdStr& deviceName, CGatewayDeviceManager** manager)
{
    for (const auto& held : m_deviceManagers)
    {
        if (held->IsDeviceName(deviceName))
        {
            if (manager != nullptr)
            {
                *manager = held.get();
            }
            return true;
        }
    }
    if (manager != nullptr)
    {
        *manager = nullptr;
    }
    return false;
}

bool CProtocolStackBase::GetDeviceNames(std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    if (names == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    names->clear();
    for (const auto& manager : m_deviceManagers)
    {
        std::vector<CStdStr> managerNames;
        manager->GetDeviceNameSelection(&managerNames, errorInfo);
        AppendUniqueNames(names, &managerNames);
    }
    return true;
}

bool CProtocolStackBase::GetDeviceProtocolStackNameSelection(const CStdStr& deviceName, std::vector<CStdStr>* names,
                                                             CErrorInfo* errorInfo)
{
    CGatewayDeviceManager* manager = nullptr;
    if (!FindDeviceCommandSetManager(deviceName, &manager))
    {
        SetError(ErrorCode::kBadDeviceName, errorInfo);
        return false;
    }
    return manager->GetProtocolStackNameSelection(deviceName, names, errorInfo);
}

bool CProtocolStackBase::AddDeviceCommandSetManager(std::unique_ptr<CGatewayDeviceManager> manager)
{
    if (!manager)
    {
        return false;
    }
    m_deviceManagers.push_back(std::move(manager));
    return true;
}

bool CProtocolStackBase::ReadDeviceHandleSettings(CGatewayDeviceManager* manager, uint32_t deviceHandle)
{
    // The time-out goes through a local because the atomic field cannot be filled through a plain
    // pointer. It is stored only on success, so a failed read keeps the old time-out.
    uint32_t timeout = 0;
    if (manager == nullptr || !manager->GetProtocolStackSettings(deviceHandle, &m_baudrate, &timeout, nullptr))
    {
        return false;
    }
    SetTimeout(timeout);
    return true;
}

bool CProtocolStackBase::ReservedQuery(uint32_t, CErrorInfo*)
{
    return false;
}

bool CProtocolStackBase::ReservedValueCall(uint32_t, CErrorInfo*)
{
    return false;
}

bool CProtocolStackBase::ReservedWordCall(uint16_t, CErrorInfo*)
{
    return false;
}

// Lends the command what it needs from the stack for one run and takes it back afterwards, since
// the command belongs to the caller and may outlive the gateway and the journal. The port lock is
// declared first and so is released last, after the command has been restored.
int CProtocolStackBase::ExecuteCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer,
                                       uint32_t lowerLayerHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    // One command at a time per port of the process, whichever handle it comes through.
    CDvxSingleLock portLock(m_portSemaphore.get(), m_portSemaphore != nullptr);
    // Without a gateway the command keeps whatever gateway it came with, both before and after the
    // run.
    CGateway* gateway = GetGateway();
    if (gateway != nullptr)
    {
        command->SetGateway(gateway);
    }
    command->SetJournal(m_journal);
    // With a stack time-out of 500, a command marked kNoTimeout runs with 500 and is marked
    // kNoTimeout again afterwards, so its next run picks up the stack's time-out of that moment. A
    // command that carries 200 runs with 200 and keeps it.
    const bool stackTimeout = command->GetTimeout() == CCommandRoot::kNoTimeout;
    if (stackTimeout)
    {
        command->SetTimeout(GetTimeout());
    }
    const int result = command->Execute(lowerLayer, lowerLayerHandle, transactionHandle);
    if (stackTimeout)
    {
        command->SetTimeout(CCommandRoot::kNoTimeout);
    }
    if (gateway != nullptr)
    {
        command->SetGateway(nullptr);
    }
    command->SetJournal(nullptr);
    return result;
}

bool CProtocolStackBase::GetCommandInfo(CStdStr*)
{
    return false;
}

bool CProtocolStackBase::SetMode(int mode)
{
    // Both gateways are asked before the answers are combined, so the second gets the mode even
    // when the first refuses it. A gateway that is not there counts as accepting.
    const bool interfaceGateway = !m_gateway || m_gateway->SetMode(mode);
    const bool deviceGateway = !m_deviceGateway || m_deviceGateway->SetMode(mode);
    return interfaceGateway && deviceGateway;
}

// The stack and everything below it keep the plain pointer, so the journal must stay alive until
// ResetJournal or another SetJournal. Copies made earlier keep the journal they were copied with.
void CProtocolStackBase::SetJournal(CCommandJournal* journal)
{
    m_journal = journal;
    {
        CDvxSingleLock listLock(&m_managersLock, true);
        for (const auto& manager : m_interfaceManagers)
        {
            manager->SetJournal(journal);
        }
    }
    for (const auto& manager : m_deviceManagers)
    {
        manager->SetJournal(journal);
    }
    SetCommandJournal(journal);
}

void CProtocolStackBase::ResetJournal()
{
    m_journal = nullptr;
    {
        CDvxSingleLock listLock(&m_managersLock, true);
        for (const auto& manager : m_interfaceManagers)
        {
            manager->ResetJournal();
        }
    }
    for (const auto& manager : m_deviceManagers)
    {
        manager->ResetJournal();
    }
    SetCommandJournal(nullptr);
}

bool CProtocolStackBase::InitErrorHandling()
{
    // A new stamp replaces the old one together with its producer, so StampProducer has to follow
    // whenever this is called again.
    m_errorHandling = std::make_unique<CErrorHandling>();
    return true;
}

bool CProtocolStackBase::DeleteErrorHandling()
{
    m_errorHandling.reset();
    return true;
}

// Interface and device managers already in the lists are not told of the new key; those the stack
// makes itself take the key at that moment. Set it before the route is built.
bool CProtocolStackBase::SetInstanceKey(int32_t instanceKey)
{
    m_instanceKey = instanceKey;
    if (m_plugInManager)
    {
        m_plugInManager->SetInstanceKey(instanceKey);
    }
    return true;
}

void CProtocolStackBase::SetEventSource(CProtocolStackManagerEvents* eventSource)
{
    m_eventSource = eventSource;
}

// While this answers false, the set-up calls accept only the empty name, so a stack that has
// interfaces must override it.
bool CProtocolStackBase::IsInterfaceSupported(const CStdStr&) const
{
    return false;
}

bool CProtocolStackBase::InitPlugInManager()
{
    // An old worker is stopped and deleted first, so the stack never has two at work. The new one
    // has its owner and key before anyone can start it.
    DeletePlugInManager();
    m_plugInManager = std::make_unique<CInterfacePlugInManager>();
    m_plugInManager->SetOwner(this);
    m_plugInManager->SetInstanceKey(m_instanceKey);
    return true;
}

bool CProtocolStackBase::DeletePlugInManager()
{
    if (!m_plugInManager)
    {
        return false;
    }
    // Monitoring ends before the worker is deleted, because the monitor on the worker's thread
    // uses the worker through a plain pointer.
    m_plugInManager->StopMonitoring();
    m_plugInManager.reset();
    return true;
}

bool CProtocolStackBase::SetPortSemaphore(std::unique_ptr<CDvxProcessSemaphore> semaphore)
{
    // A semaphore once set stays for the life of the stack, as ExecuteCommand may be holding it
    // through a plain pointer. A refused semaphore is destroyed with the parameter.
    if (m_portSemaphore)
    {
        return false;
    }
    m_portSemaphore = std::move(semaphore);
    return true;
}

void CProtocolStackBase::ReplaceGateway(std::unique_ptr<CGateway> gateway)
{
    m_gateway = std::move(gateway);
    if (m_gateway && m_gateway->GetParameterSet() != nullptr)
    {
        m_gateway->GetParameterSet()->DeleteAllEntries();
    }
    // The old gateway is already destroyed here, so the commands must be pointed elsewhere before
    // they are used. GetGateway decides where: with a device gateway present they stay on that
    // one, whatever interface gateway has just been set.
    SetCommandGateway(GetGateway());
}

// Passing none removes the device gateway, and the commands fall back to the interface gateway.
// Unlike ReplaceGateway, this leaves the new gateway's parameter set as it comes.
void CProtocolStackBase::ReplaceDeviceGateway(std::unique_ptr<CGateway> gateway)
{
    m_deviceGateway = std::move(gateway);
    SetCommandGateway(GetGateway());
}

bool CProtocolStackBase::StampProducer(const char* producerName)
{
    if (!m_errorHandling)
    {
        return false;
    }
    CErrorProducer producer;
    producer.Init(Layer::Protocol, producerName);
    m_errorHandling->SetProducer(&producer);
    return true;
}

void CProtocolStackBase::SetError(uint32_t code, CErrorInfo* errorInfo) const
{
    SetProtocolStackError(m_errorHandling.get(), code, errorInfo);
}

// Has to be called before the first GetCommands, which builds the list once and does not look at
// the catalogue again. The span does not own the ids.
void CProtocolStackBase::SetCommandCatalogue(std::span<const uint32_t> commandIds, CommandMaker makeCommand)
{
    m_commandIds = commandIds;
    m_makeCommand = makeCommand;
}

// The once-flag lets several threads ask for the description at the same time while one of them
// builds the list. A stack without a catalogue gets an empty list, and the null maker is not
// called. The maker must return a command for each id, as the result is used unchecked.
const std::vector<std::unique_ptr<CCommand_PS>>& CProtocolStackBase::GetCommands() const
{
    std::call_once(m_commandsMade, [this] {
        m_commands.reserve(m_commandIds.size());
        for (const uint32_t commandId : m_commandIds)
        {
            std::unique_ptr<CCommand_PS> command = m_makeCommand(commandId);
            command->SetJournal(m_journal);
            command->SetGateway(GetGateway());
            m_commands.push_back(std::move(command));
        }
    });
    return m_commands;
}

// Reaches only commands already built. Before the first description the list is empty and nothing
// happens; GetCommands later takes the gateway and journal that are current then.
void CProtocolStackBase::SetCommandGateway(CGateway* gateway)
{
    for (const auto& command : m_commands)
    {
        command->SetGateway(gateway);
    }
}

void CProtocolStackBase::SetCommandJournal(CCommandJournal* journal)
{
    for (const auto& command : m_commands)
    {
        command->SetJournal(journal);
    }
}

bool CProtocolStackBase::WriteCommandInfo(CStdStr* text, bool answerWithoutText) const
{
    if (text == nullptr)
    {
        return answerWithoutText;
    }
    CXXMLFile file;
    CXXMLFile::CElement* info = CXXMLFile::CElement::AddChildElement(file.GetRootElement());
    if (info == nullptr)
    {
        return false;
    }
    info->SetName("CommandInfo");
    CXXMLFile::CElement* group = CXXMLFile::CElement::AddChildElement(info);
    if (group == nullptr)
    {
        return false;
    }
    group->SetName("CommandGroup");
    group->SetAttribute("Name", m_name);
    // The first command that cannot be described ends the whole call. The caller's text is written
    // only at the very end, so it is untouched when this happens.
    for (const auto& command : GetCommands())
    {
        if (command->WriteCommandInfo(&file, group, 0) == nullptr)
        {
            return false;
        }
    }
    return file.WriteText(text);
}
