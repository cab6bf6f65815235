/*
 * Registers devices in a list of owned device command set managers, looks up names and settings
 * there, and runs commands with a gateway and journal attached. Registrations share
 * RegisterDevice, which picks or makes the manager; selections go through FindDeviceManager and
 * hand the question on. Events travel the other way: AddDeviceManager advises this object to a
 * manager, and what arrives goes to the events source with m_name in front. Where a derived class
 * has to supply device names, gateway or clone, the base answers false or null. Journal and events
 * source are plain pointers that are not deleted here.
 */
#include "kmx/VirtualDeviceBase.h"

#include "core/error/ErrorCodes.h"
#include "core/text/AppendUniqueNames.h"
#include "kmx/IVirtualDeviceManagerEvents.h"

#include <algorithm>

namespace
{
// Clone() hands back the general gateway type, so the copy has to be cast down before it can be
// held as a KMX-to-DCS gateway. A null source gives null, which lets a device without a gateway be
// copied.
std::unique_ptr<CGatewayKMXtoDCS> CloneGateway(const CGatewayKMXtoDCS* gateway)
{
    if (gateway == nullptr)
    {
        return nullptr;
    }
    std::unique_ptr<CGateway> clone = gateway->Clone();
    if (auto* kmxGateway = dynamic_cast<CGatewayKMXtoDCS*>(clone.get()))
    {
        // Ownership moves to the returned pointer; without the release, two pointers would delete
        // the same object. When the cast fails, clone still owns the copy and deletes it on
        // return.
        clone.release();
        return std::unique_ptr<CGatewayKMXtoDCS>(kmxGateway);
    }
    return nullptr;
}
} // namespace

CVirtualDeviceBase::CVirtualDeviceBase()
{
    // A virtual call in a constructor does not reach a derived override, so a derived class that
    // wants its own stamp has to set up the error handling again in its own constructor.
    CVirtualDeviceBase::InitErrorHandling();
}

// Shares the journal and events source with the original but copies the gateway. The command group
// maker is not taken over either: it starts as null, so a derived Clone has to call
// SetCommandGroupMaker before the copy is first asked for its group.
CVirtualDeviceBase::CVirtualDeviceBase(const CVirtualDeviceBase& source)
    : CIDeviceManagerEvents(source),
      m_name(source.m_name),
      m_gateway(CloneGateway(source.m_gateway.get())),
      m_journal(source.m_journal),
      m_events(source.m_events),
      m_instanceKey(source.m_instanceKey)
{
    CVirtualDeviceBase::InitErrorHandling();
}

CVirtualDeviceBase::~CVirtualDeviceBase()
{
    // The group holds a plain pointer to the gateway, so it has to go before the gateway does. The
    // explicit resets fix this order whatever the order of the member declarations.
    m_commandGroup.reset();
    m_errorHandling.reset();
    m_gateway.reset();
    m_deviceManagers.clear();
}

CCommandGroupBase_KMX* CVirtualDeviceBase::GetCommandGroup() const
{
    // The flag makes concurrent first calls wait for one construction. It is also used up when no
    // maker is set: a maker that arrives after the first call has no effect, and the answer stays
    // null.
    std::call_once(m_commandGroupMade, [this] {
        if (m_makeCommandGroup != nullptr)
        {
            m_commandGroup = m_makeCommandGroup();
            // The group gets the gateway and journal of this moment. Later changes do not reach it
            // from here; a derived class has to pass them on through GetMadeCommandGroup, or the
            // group keeps a pointer to a deleted gateway.
            m_commandGroup->InitGateway(m_gateway.get());
            m_commandGroup->SetJournal(m_journal);
        }
    });
    return m_commandGroup.get();
}

void CVirtualDeviceBase::OnDeviceManagerEvent()
{
    ForwardEvent([this](CIVirtualDeviceManagerEvents& sink) { sink.OnVirtualDeviceEvent(m_name); });
}

void CVirtualDeviceBase::OnDeviceEvent(CStdStr deviceName)
{
    // Capturing by reference is enough because ForwardEvent calls the function before it returns
    // and does not store it.
    ForwardEvent([&](CIVirtualDeviceManagerEvents& sink) { sink.OnDeviceEvent(m_name, deviceName); });
}

void CVirtualDeviceBase::OnDeviceStackEvent(CStdStr deviceName, CStdStr stackName)
{
    ForwardEvent([&](CIVirtualDeviceManagerEvents& sink) { sink.OnProtocolStackEvent(m_name, deviceName, stackName); });
}

void CVirtualDeviceBase::OnDeviceInterfaceEvent(CStdStr deviceName, CStdStr stackName, CStdStr interfaceName)
{
    ForwardEvent([&](CIVirtualDeviceManagerEvents& sink)
                 { sink.OnInterfaceEvent(m_name, deviceName, stackName, interfaceName); });
}

void CVirtualDeviceBase::OnDevicePortEvent(CStdStr deviceName, CStdStr stackName, CStdStr interfaceName,
                                           CStdStr portName)
{
    // Port events do not pass through ForwardEvent: the events source delivers them itself, so the
    // null check is repeated here.
    if (m_events != nullptr)
    {
        m_events->FirePortEvent(m_name, deviceName, stackName, interfaceName, portName);
    }
}

// Runs the given sink call for the sinks in turn, on the caller's thread. The null check here
// serves the four event methods that use it.
void CVirtualDeviceBase::ForwardEvent(const std::function<void(CIVirtualDeviceManagerEvents&)>& event)
{
    if (m_events == nullptr)
    {
        return;
    }
    for (CIVirtualDeviceManagerEvents* sink : m_events->GetSinks())
    {
        event(*sink);
    }
}

std::unique_ptr<CVirtualDeviceBase> CVirtualDeviceBase::Clone() const
{
    return nullptr;
}

bool CVirtualDeviceBase::IsEqual(const CVirtualDeviceBase* other) const
{
    // Gateway, journal and registered devices do not count, so a clone equals its prototype as
    // long as name and key are unchanged.
    return other != nullptr && m_name == other->m_name && m_instanceKey == other->m_instanceKey;
}

bool CVirtualDeviceBase::GetSupportedDeviceNames(std::vector<CStdStr>* /*names*/) const
{
    return false;
}

bool CVirtualDeviceBase::GetSupportedProtocolStackNames(const CStdStr& deviceName, std::vector<CStdStr>* names,
                                                        CErrorInfo* /*errorInfo*/)
{
    // A manager of its own, so that the device made for the question is not registered anywhere.
    CDeviceCommandSetManager manager(m_instanceKey);
    // The null in place of the error info is why the caller's errorInfo stays untouched on
    // failure. The temporary manager and the device made in it are gone when the method returns.
    return manager.GetSupportedProtocolStackNames(deviceName, names, nullptr);
}

// Does the shared work of the four registrations: checks the name, finds the manager and calls the
// registration with it. Example: with an empty list and no default manager, the first device gets
// a new manager; a second, unknown device then goes into that same manager, and the list stays at
// one entry.
bool CVirtualDeviceBase::RegisterDevice(const CStdStr& deviceName, CErrorInfo* errorInfo,
                                        const std::function<bool(CDeviceCommandSetManager&)>& registration)
{
    if (deviceName.empty())
    {
        return true;
    }
    if (!IsDeviceSupported(deviceName))
    {
        SetError(ErrorCode::kBadDeviceName, errorInfo);
        return false;
    }
    // The manager that knows the device, else the first one, else a new one that is kept only
    // when the registration succeeds.
    CDeviceCommandSetManager* manager = nullptr;
    std::unique_ptr<CDeviceCommandSetManager> created;
    // On an empty list the lookup asks GetDefaultDeviceManager, which a derived class may
    // override, so a default manager takes precedence over making a new one.
    if (!FindDeviceManager(deviceName, &manager) || manager == nullptr)
    {
        if (!m_deviceManagers.empty())
        {
            manager = m_deviceManagers.front().get();
        }
        else
        {
            created = std::make_unique<CDeviceCommandSetManager>(m_instanceKey);
            manager = created.get();
        }
    }
    if (!registration(*manager))
    {
        // No code is set here, since the registration functions hand the caller's errorInfo to the
        // manager themselves. A newly made manager is deleted by created on this way out.
        return false;
    }
    if (created != nullptr)
    {
        // The list takes over ownership. This object is advised to a new manager only now, after
        // the registration has run, so events raised during that registration are not forwarded
        // from here.
        AddDeviceManager(created.release());
    }
    return true;
}

bool CVirtualDeviceBase::AddDevicePort(const CStdStr& deviceName, const CStdStr& stackName,
                                       const CStdStr& interfaceName, const CStdStr& portName, CErrorInfo* errorInfo)
{
    return RegisterDevice(deviceName, errorInfo, [&](CDeviceCommandSetManager& manager)
                          { return manager.AddDevicePort(deviceName, stackName, interfaceName, portName, errorInfo); });
}

bool CVirtualDeviceBase::AddDeviceInterface(const CStdStr& deviceName, const CStdStr& stackName,
                                            const CStdStr& interfaceName, CErrorInfo* errorInfo)
{
    return RegisterDevice(deviceName, errorInfo, [&](CDeviceCommandSetManager& manager)
                          { return manager.AddDeviceInterface(deviceName, stackName, interfaceName, errorInfo); });
}

bool CVirtualDeviceBase::AddSupportedDevice(const CStdStr& deviceName, CErrorInfo* errorInfo)
{
    return RegisterDevice(deviceName, errorInfo, [&](CDeviceCommandSetManager& manager)
                          { return manager.AddDevice(deviceName, errorInfo); });
}

bool CVirtualDeviceBase::InitSupportedDevices(CErrorInfo* /*errorInfo*/)
{
    return false;
}

bool CVirtualDeviceBase::AddGatewayProtocolStack(const CStdStr& deviceName, const CStdStr& stackName,
                                                 const CStdStr& gatewayDeviceName, const CStdStr& gatewayStackName,
                                                 CErrorInfo* errorInfo)
{
    return RegisterDevice(deviceName, errorInfo, [&](CDeviceCommandSetManager& manager) {
        return manager.AddDeviceGatewayProtocolStack(deviceName, stackName, gatewayDeviceName, gatewayStackName,
                                                     errorInfo);
    });
}

// Without managers the answer is true with an empty list. Names the caller had in the vector are
// lost, because it is cleared before the merge.
bool CVirtualDeviceBase::GetDeviceNameSelection(std::vector<CStdStr>* names, CErrorInfo* errorInfo)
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

// Any owned manager may hold the device, so the manager is looked up first and then answers alone.
// When the lookup fails, names is left as it was; the three selections below work the same way.
bool CVirtualDeviceBase::GetProtocolStackNameSelection(const CStdStr& deviceName, std::vector<CStdStr>* names,
                                                       CErrorInfo* errorInfo)
{
    CDeviceCommandSetManager* manager = nullptr;
    if (!FindDeviceManager(deviceName, &manager) || manager == nullptr)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return manager->GetProtocolStackNameSelection(deviceName, names, errorInfo);
}

bool CVirtualDeviceBase::GetInterfaceNameSelection(const CStdStr& deviceName, const CStdStr& stackName,
                                                   std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    CDeviceCommandSetManager* manager = nullptr;
    if (!FindDeviceManager(deviceName, &manager) || manager == nullptr)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return manager->GetInterfaceNameSelection(deviceName, stackName, names, errorInfo);
}

bool CVirtualDeviceBase::GetPortNameSelection(const CStdStr& deviceName, const CStdStr& stackName,
                                              const CStdStr& interfaceName, std::vector<CStdStr>* names,
                                              CErrorInfo* errorInfo)
{
    // The pointer is borrowed: the manager stays owned by the list, or by whoever supplies the
    // default.
    CDeviceCommandSetManager* manager = nullptr;
    if (!FindDeviceManager(deviceName, &manager) || manager == nullptr)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return manager->GetPortNameSelection(deviceName, stackName, interfaceName, names, errorInfo);
}

bool CVirtualDeviceBase::GetBaudrateSelection(const CStdStr& deviceName, const CStdStr& stackName,
                                              const CStdStr& interfaceName, const CStdStr& portName,
                                              std::vector<int32_t>* baudrates, CErrorInfo* errorInfo)
{
    CDeviceCommandSetManager* manager = nullptr;
    if (!FindDeviceManager(deviceName, &manager) || manager == nullptr)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return manager->GetBaudrateSelection(deviceName, stackName, interfaceName, portName, baudrates, errorInfo);
}

bool CVirtualDeviceBase::GetVirtualDeviceName(CStdStr* name) const
{
    // There is no error info to fill here, so a null pointer is reported by the result alone.
    if (name == nullptr)
    {
        return false;
    }
    *name = m_name;
    return true;
}

// Needs the device to be registered already; an unknown device ends in the internal error and no
// interface is touched.
bool CVirtualDeviceBase::UpdateInterface(const CStdStr& deviceName, const CStdStr& stackName,
                                         const CStdStr& interfaceName, CErrorInfo* errorInfo)
{
    CDeviceCommandSetManager* manager = nullptr;
    if (!FindDeviceManager(deviceName, &manager) || manager == nullptr)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return manager->UpdateInterface(deviceName, stackName, interfaceName, errorInfo);
}

bool CVirtualDeviceBase::AddDeviceManager(CDeviceCommandSetManager* manager)
{
    if (manager == nullptr)
    {
        return false;
    }
    manager->GetDeviceManagerEvents()->Advise(this);
    // The list owns each manager once; a second add of the same manager would delete it twice.
    const bool owned = std::any_of(m_deviceManagers.begin(), m_deviceManagers.end(),
                                   [manager](const auto& held) { return held.get() == manager; });
    if (!owned)
    {
        m_deviceManagers.emplace_back(manager);
    }
    return true;
}

// The caller must delete the manager or hand it on afterwards. True says only that the pointer was
// not null: a manager that was not in the list is unadvised and also answers true.
bool CVirtualDeviceBase::RemoveDeviceManager(CDeviceCommandSetManager* manager)
{
    if (manager == nullptr)
    {
        return false;
    }
    manager->GetDeviceManagerEvents()->Unadvise(this);
    for (auto position = m_deviceManagers.begin(); position != m_deviceManagers.end();)
    {
        if (position->get() == manager)
        {
            // The caller owns the manager again.
            static_cast<void>(position->release());
            // The entry is empty after the release, so erasing it deletes no manager. erase
            // returns the next position, which is why the loop header does not advance.
            position = m_deviceManagers.erase(position);
        }
        else
        {
            ++position;
        }
    }
    return true;
}

// The list is searched in the order the managers were added, so the earlier one wins if two hold
// the same device. The default is not asked once a manager is owned, even when none of them knows
// the device.
bool CVirtualDeviceBase::FindDeviceManager(const CStdStr& deviceName, CDeviceCommandSetManager** manager)
{
    if (manager == nullptr)
    {
        return false;
    }
    if (m_deviceManagers.empty())
    {
        return GetDefaultDeviceManager(deviceName, manager);
    }
    for (const auto& held : m_deviceManagers)
    {
        if (held->IsDeviceName(deviceName))
        {
            *manager = held.get();
            return true;
        }
    }
    return false;
}

bool CVirtualDeviceBase::GetDefaultDeviceManager(const CStdStr& /*deviceName*/, CDeviceCommandSetManager** manager)
{
    if (manager != nullptr)
    {
        *manager = nullptr;
    }
    return false;
}

bool CVirtualDeviceBase::CreateGateway(const CStdStr& /*deviceName*/)
{
    return false;
}

// A failure does not stop the loop. Example: if the second of three managers fails, the third
// still gets the setting and the result is false. The managers get no error info, so the cause is
// not reported.
bool CVirtualDeviceBase::SetProtocolStackSetting(const CStdStr& deviceName, const CStdStr& stackName,
                                                 const CStdStr& interfaceName, const std::vector<int32_t>& baudrates)
{
    bool allSucceeded = true;
    for (const auto& manager : m_deviceManagers)
    {
        if (!manager->SetProtocolStackSetting(deviceName, stackName, interfaceName, baudrates, nullptr))
        {
            allSucceeded = false;
        }
    }
    return allSucceeded;
}

bool CVirtualDeviceBase::SetProtocolStackSettings(const CStdStr& deviceName, const CStdStr& stackName,
                                                  const CStdStr& interfaceName, uint32_t baudrate, uint32_t timeout)
{
    bool allSucceeded = true;
    for (const auto& manager : m_deviceManagers)
    {
        if (!manager->SetProtocolStackSettingsByNames(deviceName, stackName, interfaceName, baudrate, timeout,
                                                      nullptr))
        {
            allSucceeded = false;
        }
    }
    return allSucceeded;
}

bool CVirtualDeviceBase::ExecuteCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return false;
    }
    // The command borrows both pointers for this one run. Anything attached to it before is
    // overwritten, and afterwards it holds null rather than the earlier values.
    command->SetGateway(m_gateway.get());
    command->SetJournal(m_journal);
    const int result = command->Execute(dcsManager, dcsHandle, transactionHandle);
    // Detaching keeps a command that outlives this virtual device from holding a pointer to its
    // deleted gateway.
    command->SetGateway(nullptr);
    command->SetJournal(nullptr);
    return result != 0;
}

bool CVirtualDeviceBase::GetCommandInfo(CStdStr* /*text*/)
{
    return false;
}

// Having no gateway counts as success, so the mode is not remembered for a gateway that is set
// later.
bool CVirtualDeviceBase::SetGatewayLockingMode(int mode)
{
    if (m_gateway == nullptr)
    {
        return true;
    }
    return m_gateway->SetMode(mode);
}

// The journal reaches the managers owned at the time of the call; AddDeviceManager does not pass
// it to one added later. It is not owned and has to stay alive until it is replaced or reset.
void CVirtualDeviceBase::SetJournal(CCommandJournal* journal)
{
    m_journal = journal;
    for (const auto& manager : m_deviceManagers)
    {
        manager->SetJournal(journal);
    }
}

void CVirtualDeviceBase::ResetJournal()
{
    m_journal = nullptr;
    for (const auto& manager : m_deviceManagers)
    {
        manager->ResetJournal();
    }
}

bool CVirtualDeviceBase::InitErrorHandling()
{
    // The qualified call keeps a derived override of DeleteErrorHandling out of this step. A
    // pointer taken earlier from GetErrorHandling is no longer valid after it.
    CVirtualDeviceBase::DeleteErrorHandling();
    m_errorHandling = std::make_unique<CErrorHandling>();
    return true;
}

bool CVirtualDeviceBase::DeleteErrorHandling()
{
    m_errorHandling.reset();
    return true;
}

// The key goes into managers made from now on; those already in the list keep the one they were
// made with. Set it before the first registration.
bool CVirtualDeviceBase::SetInstanceKey(int32_t instanceKey)
{
    m_instanceKey = instanceKey;
    return true;
}

void CVirtualDeviceBase::SetVirtualDeviceManagerEvents(CVirtualDeviceManagerEvents* events)
{
    m_events = events;
}

bool CVirtualDeviceBase::IsDeviceSupported(const CStdStr& /*deviceName*/) const
{
    // RegisterDevice asks this first, so a derived class that does not override it can register no
    // named device.
    return false;
}

// Without an error info or error handling the code is dropped silently, so callers can pass a null
// errorInfo and rely on the returned value.
void CVirtualDeviceBase::SetError(uint32_t code, CErrorInfo* errorInfo) const
{
    if (errorInfo != nullptr && m_errorHandling != nullptr)
    {
        m_errorHandling->SetError(code, errorInfo);
    }
}
