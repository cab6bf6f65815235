/*
 * Keeps one prototype device per name and turns names into device handles that calls can be routed
 * by. An open goes from the device name to the prototype, from there to the protocol stack manager
 * holding the stack, which yields a protocol stack (PS) handle; the registry then ties device,
 * manager and PS handle to a new handle of this layer. Later calls look up that route and go on to
 * the manager with the PS handle. Prototypes have to be added before a device can be opened by
 * name. Closing runs the other way round: devices behind a gateway first, then the handle itself.
 */
#include "device/DeviceCommandSetManager.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxSingleLock.h"
#include "device/DeviceErrors.h"
#include "device/DeviceFactory.h"
#include "device/GatewayDeviceMakers.h"
#include "interface/InterfaceManager.h"
#include "protocol/ProtocolStackManager.h"

#include <algorithm>

CDeviceCommandSetManager::CDeviceCommandSetManager(int32_t instanceKey)
    : CRoutedLayerManager(instanceKey)
{
    m_layer = Layer::Device;
    m_className = "CDeviceCommandSetManager";
    // The constructor of the base class cannot reach this override, so the producer of this layer
    // is stamped here, once the base is built.
    CDeviceCommandSetManager::InitErrorHandling();
    RegisterGatewayDeviceMakers();
}

CDeviceCommandSetManager::~CDeviceCommandSetManager()
{
    // The clones of open handles run on the prototypes' protocol stack managers: they go first.
    ReleaseRegistry();
    m_devices.clear();
}

// Reaches the prototypes in m_devices. A clone copies the journal pointer when it is made, so a
// handle opened afterwards takes this journal along.
void CDeviceCommandSetManager::SetJournal(CCommandJournal* journal)
{
    for (const auto& device : m_devices)
    {
        device->SetJournal(journal);
    }
}

void CDeviceCommandSetManager::ResetJournal()
{
    for (const auto& device : m_devices)
    {
        device->ResetJournal();
    }
}

bool CDeviceCommandSetManager::ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle)
{
    return ExecuteOnRoute(command, handle, transactionHandle, [] { return false; });
}

// Marks the errors of this manager as coming from the device layer. Without an error handling
// object there is nothing to stamp and the result is false.
bool CDeviceCommandSetManager::InitErrorHandling()
{
    if (!m_errorHandling)
    {
        return false;
    }
    CErrorProducer producer;
    producer.Init(Layer::Device, "DeviceCommandSetManager");
    m_errorHandling->SetProducer(&producer);
    return true;
}

// Compares names without regard to case and returns the first match, unlike CDeviceBase::IsEqual,
// which compares byte for byte. A device that cannot tell its name is passed over. The pointer
// stays owned by m_devices and is valid only as long as the prototype is in that list.
CDeviceBase* CDeviceCommandSetManager::FindDevice(const CStdStr& deviceName) const
{
    for (const auto& device : m_devices)
    {
        CStdStr name;
        if (device->GetDeviceName(&name) && name.CompareNoCase(deviceName.c_str()) == 0)
        {
            return device.get();
        }
    }
    return nullptr;
}

// Finds the prototype or makes a device that is not yet in the list. The pointer in device is for
// use in both cases; created owns the device only when it is new, so a caller that wants to keep
// it must move created into m_devices, and otherwise it dies with the caller's variable.
bool CDeviceCommandSetManager::CreateDevice(const CStdStr& deviceName, CDeviceBase** device,
                                            std::unique_ptr<CDeviceBase>& created, CErrorInfo* errorInfo)
{
    created.reset();
    *device = deviceName.empty() ? nullptr : FindDevice(deviceName);
    if (*device == nullptr)
    {
        // An empty name skips both the lookup and the factory and ends as a bad device name, as
        // does a name the factory cannot make.
        if (deviceName.empty() || !CDeviceFactory::CreateDeviceByName(deviceName, created))
        {
            SetDeviceError(m_errorHandling.get(), ErrorCode::kBadDeviceName, errorInfo);
            return false;
        }
        *device = created.get();
    }
    (*device)->SetInstanceKey(m_instanceKey);
    (*device)->SetDeviceManagerEvents(m_events.get());
    // Key and events were set again even on a prototype found in the list, so a clone made from it
    // later carries the current ones.
    return true;
}

// The common path of the adding methods: find or create the device, let work fill it, and list it
// only if it is new and work succeeded. A failure thus leaves no half-filled new prototype behind,
// but a device that was listed before keeps whatever work had already added to it.
bool CDeviceCommandSetManager::AddDeviceWith(const CStdStr& deviceName, CErrorInfo* errorInfo,
                                             const std::function<bool(CDeviceBase&)>& work)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    CDeviceBase* device = nullptr;
    std::unique_ptr<CDeviceBase> created;
    if (!CreateDevice(deviceName, &device, created, errorInfo))
    {
        return false;
    }
    if (!work(*device))
    {
        return false;
    }
    // Set only for a new device, so adding a second stack to a listed device does not list it
    // twice. Since an empty stack name counts as success in the device, adding a port with one
    // lists a new device without stacks.
    if (created)
    {
        m_devices.push_back(std::move(created));
    }
    return true;
}

// Also answers for a device that was never added: a temporary one is created, asked and destroyed
// on return, without entering m_devices.
bool CDeviceCommandSetManager::GetSupportedProtocolStackNames(const CStdStr& deviceName, std::vector<CStdStr>* names,
                                                              CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    CDeviceBase* device = nullptr;
    std::unique_ptr<CDeviceBase> created;
    if (!CreateDevice(deviceName, &device, created, errorInfo))
    {
        return false;
    }
    return device->GetSupportedProtocolStackNames(names, errorInfo);
}

// Drops the present prototypes and builds one for each name the factory knows, with all stacks of
// its family.
bool CDeviceCommandSetManager::InitDevices(CErrorInfo* errorInfo)
{
    std::vector<CStdStr> names;
    {
        // The lock covers only the clearing and the name list; the scope ends it before AddDevice
        // takes the lock itself for each name.
        CDvxSingleLock managerLock(&m_managerLock, true);
        m_devices.clear();
        CDeviceFactory::GetDeviceNames(&names);
    }
    // Stops at the first name that fails: if the second of four fails, the first stays listed, the
    // last two are not tried and the result is false.
    return std::all_of(names.begin(), names.end(), [&](const CStdStr& name) { return AddDevice(name, errorInfo); });
}

bool CDeviceCommandSetManager::AddDevicePort(const CStdStr& deviceName, const CStdStr& stackName,
                                             const CStdStr& interfaceName, const CStdStr& portName,
                                             CErrorInfo* errorInfo)
{
    return AddDeviceWith(deviceName, errorInfo, [&](CDeviceBase& device) {
        return device.AddProtocolStackPort(stackName, interfaceName, portName, errorInfo);
    });
}

bool CDeviceCommandSetManager::AddDeviceInterface(const CStdStr& deviceName, const CStdStr& stackName,
                                                  const CStdStr& interfaceName, CErrorInfo* errorInfo)
{
    return AddDeviceWith(deviceName, errorInfo, [&](CDeviceBase& device) {
        return device.AddProtocolStackInterface(stackName, interfaceName, errorInfo);
    });
}

bool CDeviceCommandSetManager::AddDeviceProtocolStack(const CStdStr& deviceName, const CStdStr& stackName,
                                                      CErrorInfo* errorInfo)
{
    return AddDeviceWith(deviceName, errorInfo,
                         [&](CDeviceBase& device) { return device.AddProtocolStack(stackName, errorInfo); });
}

bool CDeviceCommandSetManager::AddDeviceGatewayProtocolStack(const CStdStr& deviceName, const CStdStr& stackName,
                                                             const CStdStr& gatewayDeviceName,
                                                             const CStdStr& gatewayStackName, CErrorInfo* errorInfo)
{
    return AddDeviceWith(deviceName, errorInfo, [&](CDeviceBase& device) {
        return device.AddGatewayProtocolStack(stackName, gatewayDeviceName, gatewayStackName, errorInfo);
    });
}

// Unlike the narrower adding methods, this one takes every stack of the family. The base class
// answers false to InitProtocolStacks, so only a family that overrides it can be added this way.
bool CDeviceCommandSetManager::AddDevice(const CStdStr& deviceName, CErrorInfo* errorInfo)
{
    return AddDeviceWith(deviceName, errorInfo,
                         [&](CDeviceBase& device) { return device.InitProtocolStacks(errorInfo); });
}

bool CDeviceCommandSetManager::SetProtocolStackSetting(const CStdStr& deviceName, const CStdStr& stackName,
                                                       const CStdStr& interfaceName,
                                                       const std::vector<int32_t>& baudrates, CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    CDeviceBase* device = FindDevice(deviceName);
    // A device name that is not listed is no error here: there is nothing to set and the result is
    // true. False means that at least one manager of a listed device refused the list, while
    // others may have taken it.
    if (device != nullptr && !device->SetProtocolStackSetting(stackName, interfaceName, baudrates))
    {
        SetDeviceError(m_errorHandling.get(), ErrorCode::kInternal, errorInfo);
        return false;
    }
    return true;
}

bool CDeviceCommandSetManager::SetProtocolStackSettingsByNames(const CStdStr& deviceName, const CStdStr& stackName,
                                                               const CStdStr& interfaceName, uint32_t baudrate,
                                                               uint32_t timeout, CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    CDeviceBase* device = FindDevice(deviceName);
    // The same rule as for the transfer-rate list: an unlisted device counts as success, a refusal
    // by one of its managers as an internal error.
    if (device != nullptr && !device->SetProtocolStackSettings(stackName, interfaceName, baudrate, timeout))
    {
        SetDeviceError(m_errorHandling.get(), ErrorCode::kInternal, errorInfo);
        return false;
    }
    return true;
}

// Resolves the two names in order, so a wrong device name is reported before a wrong stack name.
// The manager is cleared first and is null after a failure on the device name. Callers pass a null
// errorInfo where they want only the yes or no.
bool CDeviceCommandSetManager::FindDeviceAndStackManager(const CStdStr& deviceName, const CStdStr& stackName,
                                                         CProtocolStackManager** manager, CErrorInfo* errorInfo)
{
    *manager = nullptr;
    CDeviceBase* device = FindDevice(deviceName);
    if (device == nullptr)
    {
        SetDeviceError(m_errorHandling.get(), ErrorCode::kBadDeviceName, errorInfo);
        return false;
    }
    // The lookup falls back to the default manager of the device when none holds the stack, so
    // both the result and the pointer are tested before the manager is used.
    if (!device->FindProtocolStackManager(stackName, manager) || *manager == nullptr)
    {
        SetDeviceError(m_errorHandling.get(), ErrorCode::kBadProtocolStackName, errorInfo);
        return false;
    }
    return true;
}

// Gives the prototype the gateway for the stack and registers the handle on it. The caller
// supplies the code for a stack the family does not speak, since its meaning depends on how the
// device was opened. It returns 0 on failure and leaves the PS handle as it is, for the caller to
// deal with.
uint32_t CDeviceCommandSetManager::RegisterDevice(CDeviceBase& device, const CStdStr& stackName,
                                                  CProtocolStackManager* manager, uint32_t psHandle,
                                                  uint32_t failureCode, CErrorInfo* errorInfo)
{
    // Has to come before the registration: the clone an open handle runs on gets a copy of the
    // prototype's gateway as it stands then. Handles opened earlier on another stack own their
    // copies and are not touched by the exchange.
    if (!device.InitGateway(stackName))
    {
        // A stack the family speaks but whose gateway the library does not have.
        const uint32_t code =
            device.IsProtocolStackSupported(stackName) ? ErrorCode::kFunctionNotSupported : failureCode;
        SetDeviceError(m_errorHandling.get(), code, errorInfo);
        return 0;
    }
    const uint32_t handle = m_registry->RegisterHandle(&device, manager, psHandle);
    if (handle == 0)
    {
        SetDeviceError(m_errorHandling.get(), ErrorCode::kInternal, errorInfo);
    }
    return handle;
}

// Testing the registry here, before a PS handle is opened, means that an open cannot fail later
// for want of it, and that RegisterOnOpenedHandle can use it untested.
bool CDeviceCommandSetManager::FindStackManagerToOpen(const CStdStr& deviceName, const CStdStr& stackName,
                                                      CProtocolStackManager** manager, CErrorInfo* errorInfo)
{
    if (m_registry == nullptr)
    {
        SetDeviceError(m_errorHandling.get(), ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    return FindDeviceAndStackManager(deviceName, stackName, manager, errorInfo);
}

// The last step of the opens that obtained the PS handle themselves, and which must therefore give
// it back when the registration fails. The device name must have been resolved under the same
// lock, because the result of FindDevice is dereferenced without a test.
uint32_t CDeviceCommandSetManager::RegisterOnOpenedHandle(const CStdStr& deviceName, const CStdStr& stackName,
                                                          CProtocolStackManager* manager, uint32_t psHandle,
                                                          CErrorInfo* errorInfo)
{
    const uint32_t handle = RegisterDevice(*FindDevice(deviceName), stackName, manager, psHandle,
                                           ErrorCode::kInternal, errorInfo);
    // The protocol stack layer answers an open of the same port with the handle it has open
    // already: a PS handle that another DCS handle runs on stays open.
    if (handle == 0 && m_registry->IsProtocolStackHandleUnshared(0, psHandle))
    {
        // The null error argument keeps the reason for the failed registration in errorInfo from
        // being replaced by the outcome of this close.
        manager->CloseProtocolStackHandle(psHandle, nullptr);
    }
    return handle;
}

// Opens the port below first and then registers the result. If the manager answers with PS handle
// 7 and the registry with 3, the caller gets 3 and later calls find 7 through the route. A return
// of 0 means failure, with the error set by the step that failed.
uint32_t CDeviceCommandSetManager::OpenDevice(const CStdStr& deviceName, const CStdStr& stackName,
                                              const CStdStr& interfaceName, const CStdStr& portName,
                                              CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    CProtocolStackManager* manager = nullptr;
    if (!FindStackManagerToOpen(deviceName, stackName, &manager, errorInfo))
    {
        return 0;
    }
    const uint32_t psHandle = manager->OpenProtocolStackHandle(stackName, interfaceName, portName, errorInfo);
    return psHandle == 0 ? 0 : RegisterOnOpenedHandle(deviceName, stackName, manager, psHandle, errorInfo);
}

// Puts a device on a PS handle the caller has already opened. The handle remains the caller's: it
// is not closed when this fails, and CloseDeviceOnProtocolStackHandle is the matching close, which
// leaves it open too.
uint32_t CDeviceCommandSetManager::OpenDeviceOnProtocolStackHandle(const CStdStr& deviceName, uint32_t psHandle,
                                                                   CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    if (m_registry == nullptr)
    {
        SetDeviceError(m_errorHandling.get(), ErrorCode::kInternal, errorInfo);
        return 0;
    }
    CDeviceBase* device = FindDevice(deviceName);
    CProtocolStackManager* manager = nullptr;
    CStdStr stackName;
    // The lookup by handle can fall back to a default manager, so finding a manager does not prove
    // that it knows the handle. Asking for the stack name settles that and also gives the name
    // needed to choose the gateway.
    if (device == nullptr || !device->FindProtocolStackManagerByHandle(psHandle, &manager) || manager == nullptr ||
        !manager->GetProtocolStackName(psHandle, &stackName, nullptr))
    {
        SetDeviceError(m_errorHandling.get(), ErrorCode::kBadProtocolStackHandle, errorInfo);
        return 0;
    }
    return RegisterDevice(*device, stackName, manager, psHandle, ErrorCode::kBadProtocolStackHandle, errorInfo);
}

// Opens a device that is reached through another open device instead of a port of its own. All
// checks on the gateway come before the PS handle is registered, so a refusal leaves nothing to
// undo.
uint32_t CDeviceCommandSetManager::OpenDeviceThroughGateway(const CStdStr& deviceName, const CStdStr& stackName,
                                                            uint32_t gatewayHandle, CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    CProtocolStackManager* manager = nullptr;
    if (!FindStackManagerToOpen(deviceName, stackName, &manager, errorInfo))
    {
        return 0;
    }
    SRoute gatewayRoute;
    CStdStr gatewayStackName;
    // The gateway must itself be an open handle of this manager; its route tells which stack it is
    // reached by.
    if (!m_registry->FindRoute(gatewayHandle, gatewayRoute) ||
        !gatewayRoute.protocolStackManager->GetProtocolStackName(gatewayRoute.psHandle, &gatewayStackName, nullptr))
    {
        SetDeviceError(m_errorHandling.get(), ErrorCode::kInternal, errorInfo);
        return 0;
    }
    // A device cannot carry the stack it is reached by.
    if (gatewayStackName.CompareNoCase(stackName.c_str()) == 0)
    {
        SetDeviceError(m_errorHandling.get(), ErrorCode::kBadDeviceHandle, errorInfo);
        return 0;
    }
    CStdStr gatewayDeviceName;
    if (!GetDeviceName(gatewayHandle, &gatewayDeviceName, errorInfo))
    {
        return 0;
    }
    // Takes the place of opening a port: the new PS handle refers to the gateway handle, which is
    // how IsSubDeviceHandle later recognises the device and CloseDevice closes it before its
    // gateway.
    const uint32_t psHandle =
        manager->RegisterGatewayProtocolStackHandle(stackName, gatewayHandle, gatewayDeviceName, errorInfo);
    return psHandle == 0 ? 0 : RegisterOnOpenedHandle(deviceName, stackName, manager, psHandle, errorInfo);
}

// Ends the registration only. The callback that could close something below just reports success,
// so the PS handle stays open for its owner; the second argument is not used, as the route is
// found by the handle alone.
bool CDeviceCommandSetManager::CloseDeviceOnProtocolStackHandle(uint32_t handle, uint32_t, CErrorInfo* errorInfo)
{
    return CloseOnRoute(handle, errorInfo, ErrorCode::kInternal, [](const SRoute&) { return true; });
}

// Closes the devices reached through this one first, because their traffic runs over this handle.
// If one of them cannot be closed, the handle stays open and the result is false.
bool CDeviceCommandSetManager::CloseDevice(uint32_t handle, CErrorInfo* errorInfo)
{
    if (!CloseSubDevices(handle, errorInfo))
    {
        return false;
    }
    return CloseOnRoute(handle, errorInfo, ErrorCode::kInternal, [&](const SRoute& route) {
        // The PS handle is closed only by its last user. With handles 1 and 2 both on PS handle 7,
        // closing 1 finds 7 shared and counts as success without touching it; closing 2 afterwards
        // finds it unshared and closes it.
        return !m_registry->IsProtocolStackHandleUnshared(handle, route.psHandle) ||
               route.protocolStackManager->CloseProtocolStackHandle(route.psHandle, errorInfo);
    });
}

// Works with CloseDevice recursively, so a chain is taken down from its far end: with 2 behind 1
// and 3 behind 2, closing 1 closes 3, then 2, then 1.
bool CDeviceCommandSetManager::CloseSubDevices(uint32_t gatewayHandle, CErrorInfo* errorInfo)
{
    if (m_registry == nullptr)
    {
        return false;
    }
    for (const uint32_t candidate : m_registry->GetHandles())
    {
        // Leaving out the gateway itself keeps the recursion from running in circles. A candidate
        // that a deeper call has already closed has no route any more, so IsSubDeviceHandle is
        // false and it is skipped.
        if (candidate != gatewayHandle && IsSubDeviceHandle(gatewayHandle, candidate) &&
            !CloseDevice(candidate, errorInfo))
        {
            return false;
        }
    }
    SRoute route;
    // A handle without a route has nothing left to close here and counts as success; CloseDevice
    // then meets the unknown handle in its own route lookup. Otherwise the gateway's manager is
    // told to close the PS handles it still has on this device.
    return !m_registry->FindRoute(gatewayHandle, route) ||
           route.protocolStackManager->CloseProtocolStackHandlesOnDevice(gatewayHandle, errorInfo);
}

// Ends the registrations but leaves the PS handles open, in contrast to CloseAllDevices. Without a
// registry the result is false.
bool CDeviceCommandSetManager::CloseAllDevicesOnProtocolStackHandles(uint32_t psHandle, CErrorInfo* errorInfo)
{
    return m_registry != nullptr && m_registry->CloseAllEntries([&](uint32_t handle) {
        return CloseDeviceOnProtocolStackHandle(handle, psHandle, errorInfo);
    });
}

// One CloseDevice can remove several entries, since it takes the devices behind a gateway with it,
// so a handle listed at the start may be gone when its turn comes.
bool CDeviceCommandSetManager::CloseAllDevices(CErrorInfo* errorInfo)
{
    return m_registry != nullptr &&
           m_registry->CloseAllEntries([&](uint32_t handle) { return CloseDevice(handle, errorInfo); });
}

// Without a registry the answer is false, not true, so false does not prove that a handle is open.
bool CDeviceCommandSetManager::IsEmpty()
{
    return m_registry != nullptr && m_registry->IsEmpty();
}

// Searches the open handles for one on exactly this device, stack, interface and port, without
// regard to case. The output is 0 unless a match is found; a null output pointer is accepted and
// turns the call into a mere test.
bool CDeviceCommandSetManager::FindHandle(const CStdStr& deviceName, const CStdStr& stackName,
                                          const CStdStr& interfaceName, const CStdStr& portName, uint32_t* handle,
                                          CErrorInfo* errorInfo)
{
    if (handle != nullptr)
    {
        *handle = 0;
    }
    if (m_registry == nullptr)
    {
        return false;
    }
    // How far each entry matches (device, stack, interface, port, in this order); only an entry
    // that matches all four is the answer, the deepest level reached names the error.
    int deepest = 0;
    uint32_t found = 0;
    for (const uint32_t candidate : m_registry->GetHandles())
    {
        // Holding the shared pointer keeps the entry alive while its route is read. An entry that
        // is gone or yields no route is skipped and does not affect the error.
        const std::shared_ptr<CHandleRegistration_DCS> entry = m_registry->FindEntry(candidate);
        SRoute route;
        if (!entry || !m_registry->GetRoute(*entry, candidate, route))
        {
            continue;
        }
        // One variable serves all four comparisons; each level is read only after the level above
        // has matched, so the previous name is no longer needed.
        CStdStr name;
        int depth = 0;
        if (route.device->GetDeviceName(&name) && name.CompareNoCase(deviceName.c_str()) == 0)
        {
            depth = 1;
            if (route.protocolStackManager->GetProtocolStackName(route.psHandle, &name, nullptr) &&
                name.CompareNoCase(stackName.c_str()) == 0)
            {
                depth = 2;
                if (route.protocolStackManager->GetInterfaceName(route.psHandle, &name, nullptr) &&
                    name.CompareNoCase(interfaceName.c_str()) == 0)
                {
                    depth = 3;
                    if (route.protocolStackManager->GetPortName(route.psHandle, &name, nullptr) &&
                        name.CompareNoCase(portName.c_str()) == 0)
                    {
                        depth = 4;
                        // The search goes on after a match, so if several handles are on the same
                        // port, the last one in the registry's order is returned.
                        found = candidate;
                    }
                }
            }
        }
        // The best entry decides the error: if one entry matches down to the interface (3) and
        // another only the device (1), 3 remains and the port name is reported as wrong.
        deepest = std::max(deepest, depth);
    }
    if (found != 0)
    {
        if (handle != nullptr)
        {
            *handle = found;
        }
        return true;
    }
    // Indexed by the number of levels matched, so each code names the first level that did not
    // match: 0, also the case with no open handles, gives the device name, and 2 gives the
    // interface name. Depth 4 cannot get here, because it sets found and returns above; a new
    // level would need a new code.
    constexpr uint32_t kCodeByDepth[] = {ErrorCode::kBadDeviceName, ErrorCode::kBadProtocolStackName,
                                         ErrorCode::kBadInterfaceName, ErrorCode::kBadPortName};
    SetDeviceError(m_errorHandling.get(), kCodeByDepth[deepest], errorInfo);
    return false;
}

// The output pointer may be null; the call then only tells whether the handle has a route.
bool CDeviceCommandSetManager::GetProtocolStackHandle(uint32_t handle, uint32_t* psHandle, CErrorInfo* errorInfo)
{
    return RunOnHandle(handle, errorInfo, [&](const SRoute& route) {
        if (psHandle != nullptr)
        {
            *psHandle = route.psHandle;
        }
        return true;
    });
}

bool CDeviceCommandSetManager::GetInterfaceHandle(uint32_t handle, uint32_t* interfaceHandle, CErrorInfo* errorInfo)
{
    return RunBelowQuietly(handle, errorInfo, &CProtocolStackManager::GetInterfaceHandle, interfaceHandle);
}

// A plain question without an error: an unknown handle or an absent registry gives false.
bool CDeviceCommandSetManager::IsOnInterfaceHandle(uint32_t interfaceHandle, uint32_t handle)
{
    SRoute route;
    return m_registry != nullptr && m_registry->FindRoute(handle, route) &&
           route.protocolStackManager->IsOnInterfaceHandle(interfaceHandle, route.psHandle);
}

bool CDeviceCommandSetManager::GetGatewayDeviceHandle(uint32_t handle, uint32_t* gatewayHandle, CErrorInfo* errorInfo)
{
    return RunBelowQuietly(handle, errorInfo, &CProtocolStackManager::GetGatewayDeviceHandle, gatewayHandle);
}

// Handle 0 stands for no device throughout this class, so it is refused as a gateway before the
// manager is asked.
bool CDeviceCommandSetManager::IsSubDeviceHandle(uint32_t gatewayHandle, uint32_t handle)
{
    SRoute route;
    return m_registry != nullptr && gatewayHandle != 0 && m_registry->FindRoute(handle, route) &&
           route.protocolStackManager->IsGatewayDeviceHandle(gatewayHandle, route.psHandle);
}

bool CDeviceCommandSetManager::GetInterfaceSettings(const CStdStr& deviceName, const CStdStr& stackName,
                                                    const CStdStr& interfaceName, uint32_t* baudrate,
                                                    uint32_t* timeout, CErrorInfo* errorInfo)
{
    CProtocolStackManager* manager = nullptr;
    return FindDeviceAndStackManager(deviceName, stackName, &manager, errorInfo) &&
           manager->GetDefaultInterfaceSettings(stackName, interfaceName, baudrate, timeout, errorInfo);
}

// Differs from GetInterfaceSettings only in its errors: an unknown device or stack gives false
// without filling errorInfo, whereas a failure in the manager is still reported.
bool CDeviceCommandSetManager::GetDefaultProtocolStackSettings(const CStdStr& deviceName, const CStdStr& stackName,
                                                               const CStdStr& interfaceName, uint32_t* baudrate,
                                                               uint32_t* timeout, CErrorInfo* errorInfo)
{
    CProtocolStackManager* manager = nullptr;
    return FindDeviceAndStackManager(deviceName, stackName, &manager, nullptr) &&
           manager->GetDefaultInterfaceSettings(stackName, interfaceName, baudrate, timeout, errorInfo);
}

bool CDeviceCommandSetManager::IsDeviceName(const CStdStr& deviceName)
{
    return FindDevice(deviceName) != nullptr;
}

// Replaces the contents of the list with one name per prototype, in the order in which they were
// added. The null test comes first, so a missing list is reported before anything is written.
bool CDeviceCommandSetManager::GetDeviceNameSelection(std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    if (names == nullptr)
    {
        SetDeviceError(m_errorHandling.get(), ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    names->clear();
    for (const auto& device : m_devices)
    {
        CStdStr name;
        device->GetDeviceName(&name);
        names->push_back(name);
    }
    return true;
}

// The counterpart of AddDeviceWith for questions to a listed device: it never creates one, and an
// unlisted name is an error. The lock is held until work returns, so the prototype cannot be
// removed by another holder of that lock meanwhile.
bool CDeviceCommandSetManager::WithDevice(const CStdStr& deviceName, CErrorInfo* errorInfo,
                                          const std::function<bool(CDeviceBase&)>& work)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    CDeviceBase* device = FindDevice(deviceName);
    if (device == nullptr)
    {
        SetDeviceError(m_errorHandling.get(), ErrorCode::kBadDeviceName, errorInfo);
        return false;
    }
    return work(*device);
}

bool CDeviceCommandSetManager::GetProtocolStackNameSelection(const CStdStr& deviceName, std::vector<CStdStr>* names,
                                                             CErrorInfo* errorInfo)
{
    return WithDevice(deviceName, errorInfo, [&](CDeviceBase& device) {
        return device.GetProtocolStackNameSelection(names, errorInfo);
    });
}

bool CDeviceCommandSetManager::GetInterfaceNameSelection(const CStdStr& deviceName, const CStdStr& stackName,
                                                         std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    return WithDevice(deviceName, errorInfo, [&](CDeviceBase& device) {
        return device.GetInterfaceNameSelection(stackName, names, errorInfo);
    });
}

bool CDeviceCommandSetManager::GetPortNameSelection(const CStdStr& deviceName, const CStdStr& stackName,
                                                    const CStdStr& interfaceName, std::vector<CStdStr>* names,
                                                    CErrorInfo* errorInfo)
{
    return WithDevice(deviceName, errorInfo, [&](CDeviceBase& device) {
        return device.GetPortNameSelection(stackName, interfaceName, names, errorInfo);
    });
}

bool CDeviceCommandSetManager::GetBaudrateSelection(const CStdStr& deviceName, const CStdStr& stackName,
                                                    const CStdStr& interfaceName, const CStdStr& portName,
                                                    std::vector<int32_t>* baudrates, CErrorInfo* errorInfo)
{
    return WithDevice(deviceName, errorInfo, [&](CDeviceBase& device) {
        return device.GetBaudrateSelection(stackName, interfaceName, portName, baudrates, errorInfo);
    });
}

// The scan acts on the managers of the prototype. Clones own none, so open handles of this device
// use the same managers.
bool CDeviceCommandSetManager::UpdateInterface(const CStdStr& deviceName, const CStdStr& stackName,
                                               const CStdStr& interfaceName, CErrorInfo* errorInfo)
{
    return WithDevice(deviceName, errorInfo, [&](CDeviceBase& device) {
        return device.UpdateInterface(stackName, interfaceName, errorInfo);
    });
}

bool CDeviceCommandSetManager::GetProtocolStackSettings(uint32_t handle, uint32_t* baudrate, uint32_t* timeout,
                                                        CErrorInfo* errorInfo)
{
    // The inherited helper calls the given manager method with the PS handle of the route in place
    // of this layer's handle, followed by the arguments listed here. The other RunBelow calls
    // follow the same pattern.
    return RunBelow(handle, errorInfo, &CProtocolStackManager::GetProtocolStackSettings, baudrate, timeout);
}

bool CDeviceCommandSetManager::SetProtocolStackSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout,
                                                        bool changeOnly, CErrorInfo* errorInfo)
{
    return RunBelow(handle, errorInfo, &CProtocolStackManager::SetProtocolStackSettings, baudrate, timeout,
                    changeOnly);
}

bool CDeviceCommandSetManager::GetDeviceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo)
{
    return RunOnHandle(handle, errorInfo, [&](const SRoute& route) {
        // The name comes from the device in the route, not from the list of prototypes. Its
        // failure carries no error of its own, so one is set here.
        if (route.device->GetDeviceName(name))
        {
            return true;
        }
        SetDeviceError(m_errorHandling.get(), ErrorCode::kInternal, errorInfo);
        return false;
    });
}

bool CDeviceCommandSetManager::GetProtocolStackName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo)
{
    return RunBelow(handle, errorInfo, &CProtocolStackManager::GetProtocolStackName, name);
}

bool CDeviceCommandSetManager::GetInterfaceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo)
{
    return RunBelow(handle, errorInfo, &CProtocolStackManager::GetInterfaceName, name);
}

bool CDeviceCommandSetManager::GetPortName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo)
{
    return RunBelow(handle, errorInfo, &CProtocolStackManager::GetPortName, name);
}

bool CDeviceCommandSetManager::StartLineTrace(uint32_t handle, const CStdStr& fileName, CErrorInfo* errorInfo)
{
    return RunBelow(handle, errorInfo, &CProtocolStackManager::StartLineTrace, fileName);
}

bool CDeviceCommandSetManager::StopLineTrace(uint32_t handle, CErrorInfo* errorInfo)
{
    return RunBelow(handle, errorInfo, &CProtocolStackManager::StopLineTrace);
}

// Takes ownership in any case: if the device or stack is unknown, the interface manager passed in
// is destroyed with the parameter and the result is false.
bool CDeviceCommandSetManager::AddInterfaceManager(const CStdStr& deviceName, const CStdStr& stackName,
                                                   std::unique_ptr<CInterfaceManager> interfaceManager)
{
    CProtocolStackManager* manager = nullptr;
    return FindDeviceAndStackManager(deviceName, stackName, &manager, nullptr) &&
           manager->AddInterfaceManager(stackName, std::move(interfaceManager));
}

bool CDeviceCommandSetManager::FindInterfaceManager(const CStdStr& deviceName, const CStdStr& stackName,
                                                    const CStdStr& interfaceName,
                                                    CInterfaceManager** interfaceManager)
{
    CProtocolStackManager* manager = nullptr;
    return FindDeviceAndStackManager(deviceName, stackName, &manager, nullptr) &&
           manager->GetInterfaceManager(stackName, interfaceName, interfaceManager);
}

// Hands ownership back to the caller. A null result also covers an unknown device or stack name.
std::unique_ptr<CInterfaceManager> CDeviceCommandSetManager::RemoveInterfaceManager(
    const CStdStr& deviceName, const CStdStr& stackName, CInterfaceManager* interfaceManager)
{
    CProtocolStackManager* manager = nullptr;
    if (!FindDeviceAndStackManager(deviceName, stackName, &manager, nullptr))
    {
        return nullptr;
    }
    return manager->RemoveInterfaceManager(stackName, interfaceManager);
}

// As with interface managers, the argument is given up even on failure: with an unknown device
// name it is destroyed and not returned.
bool CDeviceCommandSetManager::AddProtocolStackManager(const CStdStr& deviceName,
                                                       std::unique_ptr<CProtocolStackManager> manager)
{
    CDeviceBase* device = FindDevice(deviceName);
    return device != nullptr && device->AddProtocolStackManager(std::move(manager));
}

// Works on a local pointer, so the caller's variable is written only on success and keeps its old
// value otherwise.
bool CDeviceCommandSetManager::FindProtocolStackManager(const CStdStr& deviceName, const CStdStr& stackName,
                                                        CProtocolStackManager** manager)
{
    CProtocolStackManager* found = nullptr;
    if (manager == nullptr || !FindDeviceAndStackManager(deviceName, stackName, &found, nullptr))
    {
        return false;
    }
    *manager = found;
    return true;
}

// The caller owns the result, or gets null for an unknown device or a manager the device does not
// hold. Routes of open handles refer to the manager by pointer, so those handles must be closed
// before it is deleted.
std::unique_ptr<CProtocolStackManager> CDeviceCommandSetManager::RemoveProtocolStackManager(
    const CStdStr& deviceName, CProtocolStackManager* manager)
{
    CDeviceBase* device = FindDevice(deviceName);
    return device != nullptr ? device->RemoveProtocolStackManager(manager) : nullptr;
}

// Yields an empty manager of the same class with instance key 0, not a copy: prototypes, open
// handles and the key are not taken over, so InitDevices or the adding methods have to fill it
// before a device can be opened.
std::unique_ptr<CDeviceCommandSetManager> CDeviceCommandSetManager::Clone() const
{
    return std::make_unique<CDeviceCommandSetManager>(0);
}
