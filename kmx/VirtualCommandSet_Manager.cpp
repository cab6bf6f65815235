/*
 * Turns names and KMX handles into calls on the device command set (DCS) managers below. Virtual
 * devices are added first and kept in m_virtualDevices; opening then finds one by name, opens the
 * device on its DCS manager and registers a copy with the DCS handle under a new KMX handle. Later
 * calls start from that handle, fetch its route from the registry and go on to the DCS manager.
 * Adding, opening and closing single devices hold m_managerLock across their steps. Failures are
 * reported through the optional errorInfo, mostly with a code that names the part that did not
 * match.
 */
#include "kmx/VirtualCommandSet_Manager.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxSingleLock.h"
#include "kmx/VirtualDeviceBase.h"

#include <algorithm>

namespace
{
// Names match without regard to case, so "Drive" and "DRIVE" mean the same virtual device or port.
bool IsSameName(const CStdStr& name, const CStdStr& wanted)
{
    return name.CompareNoCase(wanted.c_str()) == 0;
}
}

CVirtualCommandSet_Manager::CVirtualCommandSet_Manager(int32_t instanceKey)
    : CRoutedLayerManager(instanceKey)
{
    // During construction a call resolves to this class's version even if the method is virtual;
    // the qualifier makes that visible.
    CVirtualCommandSet_Manager::InitErrorHandling();
}

CVirtualCommandSet_Manager::~CVirtualCommandSet_Manager()
{
    // The copies of open handles run on the DCS managers that the virtual devices own: they go
    // first.
    ReleaseRegistry();
    m_virtualDevices.clear();
}

// Answers false when there is no error handling object to set up. Otherwise errors raised through
// it name layer 4 and this manager as their producer.
bool CVirtualCommandSet_Manager::InitErrorHandling()
{
    if (!m_errorHandling)
    {
        return false;
    }
    CErrorProducer producer;
    producer.Init(Layer::Application, "VirtualCommandSetManager");
    m_errorHandling->SetProducer(&producer);
    return true;
}

std::unique_ptr<CVirtualCommandSet_ManagerBase> CVirtualCommandSet_Manager::CreateInstance() const
{
    // Built without arguments, so the new manager takes over neither this one's instance key nor
    // its virtual devices.
    return std::make_unique<CVirtualCommandSet_Manager>();
}

// Hands the new object to the caller and leaves m_virtualDevices unchanged; AddCombination decides
// whether it is kept.
bool CVirtualCommandSet_Manager::MakeVirtualDevice(const CStdStr& virtualDeviceName,
                                                   std::unique_ptr<CVirtualDeviceBase>& virtualDevice) const
{
    return CreateVirtualDevice(virtualDeviceName, virtualDevice);
}

// Searches in the order of adding and answers the first match. The pointer is borrowed:
// m_virtualDevices stays the owner. It may be null when only the existence matters, and it is not
// written when nothing matches. No lock is taken here, so callers that change the list or depend
// on it staying the same hold m_managerLock themselves.
bool CVirtualCommandSet_Manager::FindVirtualDevice(const CStdStr& virtualDeviceName,
                                                   CVirtualDeviceBase** virtualDevice) const
{
    for (const auto& held : m_virtualDevices)
    {
        CStdStr name;
        // A virtual device that cannot tell its name counts as no match, and the search goes on.
        if (held->GetVirtualDeviceName(&name) && IsSameName(name, virtualDeviceName))
        {
            if (virtualDevice != nullptr)
            {
                *virtualDevice = held.get();
            }
            return true;
        }
    }
    return false;
}

// Answers a usable virtual device whether or not the name was added before. For a held one created
// stays empty; for a new one created owns it, and *virtualDevice is valid only as long as the
// caller keeps created alive. Either way the device receives the instance key and the events
// source again, so a held device follows the current values too.
bool CVirtualCommandSet_Manager::FindOrCreateVirtualDevice(const CStdStr& virtualDeviceName,
                                                           CVirtualDeviceBase** virtualDevice,
                                                           std::unique_ptr<CVirtualDeviceBase>& created,
                                                           CErrorInfo* errorInfo)
{
    *virtualDevice = nullptr;
    created.reset();
    // An empty name answers false without setting an error, unlike a name for which no virtual
    // device can be made.
    if (virtualDeviceName.empty())
    {
        return false;
    }
    if (!FindVirtualDevice(virtualDeviceName, virtualDevice))
    {
        // A factory that answers true but delivers no object is treated as a failure too, since
        // the pointer is dereferenced below.
        if (!MakeVirtualDevice(virtualDeviceName, created) || !created)
        {
            SetError(ErrorCode::kBadVirtualDeviceName, errorInfo);
            return false;
        }
        *virtualDevice = created.get();
    }
    (*virtualDevice)->SetInstanceKey(m_instanceKey);
    (*virtualDevice)->SetVirtualDeviceManagerEvents(m_eventsSource.get());
    return true;
}

// Resolves two names to the DCS manager in two steps, each with its own error code: first the
// virtual device, then the device within it. After true *dcsManager is not null and can be
// dereferenced at once; after false it is null. The manager still belongs to the virtual device.
bool CVirtualCommandSet_Manager::CheckNames(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                            CDeviceCommandSetManager** dcsManager, CErrorInfo* errorInfo)
{
    *dcsManager = nullptr;
    CVirtualDeviceBase* virtualDevice = nullptr;
    if (!FindVirtualDevice(virtualDeviceName, &virtualDevice))
    {
        SetError(ErrorCode::kBadVirtualDeviceName, errorInfo);
        return false;
    }
    // A true answer with a null manager is turned into a bad device name, which upholds the
    // promise to the callers.
    if (!virtualDevice->FindDeviceManager(deviceName, dcsManager) || *dcsManager == nullptr)
    {
        *dcsManager = nullptr;
        SetError(ErrorCode::kBadDeviceName, errorInfo);
        return false;
    }
    return true;
}

// Runs the command on the route of its handle. The callback given to ExecuteOnRoute is the branch
// for a handle without a route.
bool CVirtualCommandSet_Manager::ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle)
{
    // A handle that is not (or no longer) registered fails the command with 0x10000003.
    return ExecuteOnRoute(command, handle, transactionHandle, [&]() {
        // The method has no errorInfo parameter, so the error is built locally and travels back
        // inside the command's result.
        CErrorInfo errorInfo;
        SetError(ErrorCode::kHandleNotValid, &errorInfo);
        command->SetResult(0, &errorInfo);
        return false;
    });
}

// A null list answers false before any names are gathered. For the virtual devices this manager
// holds, use GetVirtualDeviceNameSelection.
bool CVirtualCommandSet_Manager::GetVirtualDeviceNames(std::vector<CStdStr>* names)
{
    return names != nullptr && VirtualDeviceNameList(names);
}

// Also works for a virtual device that was never added: a temporary one is created for the
// question and destroyed on return, and m_virtualDevices does not change. This lets a host ask
// what is supported before it registers a combination.
bool CVirtualCommandSet_Manager::GetSupportedDeviceNames(const CStdStr& virtualDeviceName,
                                                         std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    CVirtualDeviceBase* virtualDevice = nullptr;
    std::unique_ptr<CVirtualDeviceBase> created;
    // Only the lookup can fill errorInfo; the query itself has no error parameter and just answers
    // true or false.
    return FindOrCreateVirtualDevice(virtualDeviceName, &virtualDevice, created, errorInfo) &&
           virtualDevice->GetSupportedDeviceNames(names);
}

// Follows the same path with a temporary virtual device, but here the query can report an error of
// its own.
bool CVirtualCommandSet_Manager::GetSupportedProtocolStackNames(const CStdStr& virtualDeviceName,
                                                                const CStdStr& deviceName,
                                                                std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    CVirtualDeviceBase* virtualDevice = nullptr;
    std::unique_ptr<CVirtualDeviceBase> created;
    return FindOrCreateVirtualDevice(virtualDeviceName, &virtualDevice, created, errorInfo) &&
           virtualDevice->GetSupportedProtocolStackNames(deviceName, names, errorInfo);
}

// Common frame of the three Add methods: find or create the virtual device, run the registration
// on it, and keep a new device only when that succeeded. A failed first registration therefore
// leaves no empty virtual device behind. A second registration under the same name finds the held
// device and extends it.
bool CVirtualCommandSet_Manager::AddCombination(const CStdStr& virtualDeviceName, CErrorInfo* errorInfo,
                                                const std::function<bool(CVirtualDeviceBase&)>& registration)
{
    // The lock spans the search and the insertion; otherwise two threads adding the same new name
    // could each create a device and both would be stored.
    CDvxSingleLock managerLock(&m_managerLock, true);
    CVirtualDeviceBase* virtualDevice = nullptr;
    std::unique_ptr<CVirtualDeviceBase> created;
    if (!FindOrCreateVirtualDevice(virtualDeviceName, &virtualDevice, created, errorInfo) ||
        !registration(*virtualDevice))
    {
        return false;
    }
    // Set only for a new device. A held one is already in the list and must not be added twice.
    if (created)
    {
        m_virtualDevices.push_back(std::move(created));
    }
    return true;
}

// The first port under a new virtual device name creates that device, and each further port goes
// to the same one. The lambda runs before AddCombination returns, so capturing the arguments by
// reference is enough.
bool CVirtualCommandSet_Manager::AddDevicePort(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                               const CStdStr& stackName, const CStdStr& interfaceName,
                                               const CStdStr& portName, CErrorInfo* errorInfo)
{
    return AddCombination(virtualDeviceName, errorInfo, [&](CVirtualDeviceBase& virtualDevice) {
        return virtualDevice.AddDevicePort(deviceName, stackName, interfaceName, portName, errorInfo);
    });
}

bool CVirtualCommandSet_Manager::AddDeviceInterface(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                    const CStdStr& stackName, const CStdStr& interfaceName,
                                                    CErrorInfo* errorInfo)
{
    return AddCombination(virtualDeviceName, errorInfo, [&](CVirtualDeviceBase& virtualDevice) {
        return virtualDevice.AddDeviceInterface(deviceName, stackName, interfaceName, errorInfo);
    });
}

// Registers a protocol stack that is reached through another device, so it takes a second pair of
// device and stack names for the gateway side.
bool CVirtualCommandSet_Manager::AddGatewayProtocolStack(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                         const CStdStr& stackName, const CStdStr& gatewayDeviceName,
                                                         const CStdStr& gatewayStackName, CErrorInfo* errorInfo)
{
    return AddCombination(virtualDeviceName, errorInfo, [&](CVirtualDeviceBase& virtualDevice) {
        return virtualDevice.AddGatewayProtocolStack(deviceName, stackName, gatewayDeviceName, gatewayStackName,
                                                     errorInfo);
    });
}

// An unknown virtual device is not an error here: nothing is set and the answer is true. Only a
// device that was found and refuses the setting gives false with the internal error code.
bool CVirtualCommandSet_Manager::SetProtocolStackSetting(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                         const CStdStr& stackName, const CStdStr& interfaceName,
                                                         const std::vector<int32_t>& baudrates,
                                                         CErrorInfo* errorInfo)
{
    CVirtualDeviceBase* virtualDevice = nullptr;
    if (FindVirtualDevice(virtualDeviceName, &virtualDevice) &&
        !virtualDevice->SetProtocolStackSetting(deviceName, stackName, interfaceName, baudrates))
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return true;
}

// Has the same rule for unknown names, with one baud rate and a time-out in place of the list of
// baud rates. The overload that takes a handle works on an open device instead.
bool CVirtualCommandSet_Manager::SetProtocolStackSettingsByName(const CStdStr& virtualDeviceName,
                                                                const CStdStr& deviceName, const CStdStr& stackName,
                                                                const CStdStr& interfaceName, uint32_t baudrate,
                                                                uint32_t timeout, CErrorInfo* errorInfo)
{
    CVirtualDeviceBase* virtualDevice = nullptr;
    if (FindVirtualDevice(virtualDeviceName, &virtualDevice) &&
        !virtualDevice->SetProtocolStackSettings(deviceName, stackName, interfaceName, baudrate, timeout))
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return true;
}

// Last step of every open: gives the DCS handle a KMX handle or takes the open back. The caller
// has already checked m_registry and passes a DCS handle that is not 0. undo has to close the
// device in the way that fits how it was opened.
uint32_t CVirtualCommandSet_Manager::RegisterOpenedDevice(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                          CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                          const std::function<void()>& undo, CErrorInfo* errorInfo)
{
    CVirtualDeviceBase* virtualDevice = nullptr;
    uint32_t handle = 0;
    // The gateway must be created before RegisterHandle, because the registry clones the virtual
    // device and the handle then works with that clone.
    if (FindVirtualDevice(virtualDeviceName, &virtualDevice) && virtualDevice->CreateGateway(deviceName))
    {
        handle = m_registry->RegisterHandle(virtualDevice, dcsManager, dcsHandle);
    }
    // Covers all three failures: the virtual device was not found, the gateway could not be made,
    // or the registry gave no handle. Without undo the DCS handle would stay open with no KMX
    // handle to close it by.
    if (handle == 0)
    {
        undo();
        SetError(ErrorCode::kInternal, errorInfo);
    }
    return handle;
}

// Shared frame for opening by name; open and undo supply the part that differs. The sequence is
// registry check, name check, open, registration, and 0 is answered as soon as one of them fails.
// The value returned is the KMX handle, not the DCS handle that open gave.
uint32_t CVirtualCommandSet_Manager::OpenOnDeviceManager(
    const CStdStr& virtualDeviceName, const CStdStr& deviceName, CErrorInfo* errorInfo,
    const std::function<uint32_t(CDeviceCommandSetManager&)>& open,
    const std::function<void(CDeviceCommandSetManager&, uint32_t)>& undo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    // Tested before anything is opened, since a device opened without a registry could not be
    // given a handle.
    if (m_registry == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return 0;
    }
    CDeviceCommandSetManager* dcsManager = nullptr;
    if (!CheckNames(virtualDeviceName, deviceName, &dcsManager, errorInfo))
    {
        return 0;
    }
    // The open callback received errorInfo from its maker and reports its own failure, so a 0 is
    // passed on without a further code.
    const uint32_t dcsHandle = open(*dcsManager);
    if (dcsHandle == 0)
    {
        return 0;
    }
    // The inner lambda refers to local variables; that holds because RegisterOpenedDevice calls
    // it, if at all, before this method returns.
    return RegisterOpenedDevice(
        virtualDeviceName, deviceName, dcsManager, dcsHandle, [&]() { undo(*dcsManager, dcsHandle); }, errorInfo);
}

// Opens by the full chain of names. In a registry without entries the first device opened gets the
// KMX handle 0x40001.
uint32_t CVirtualCommandSet_Manager::OpenDevice(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                const CStdStr& stackName, const CStdStr& interfaceName,
                                                const CStdStr& portName, CErrorInfo* errorInfo)
{
    return OpenOnDeviceManager(
        virtualDeviceName, deviceName, errorInfo,
        [&](CDeviceCommandSetManager& dcsManager) {
            return dcsManager.OpenDevice(deviceName, stackName, interfaceName, portName, errorInfo);
        },
        [](CDeviceCommandSetManager& dcsManager, uint32_t dcsHandle) { dcsManager.CloseDevice(dcsHandle, nullptr); });
}

// Opens a device that is reached through one already open. The DCS manager is taken from the
// gateway's route and not from the names, because the gateway's DCS handle is known to that
// manager. The virtual device is still looked up by name, since the new handle gets its own copy
// of it.
uint32_t CVirtualCommandSet_Manager::OpenSubDevice(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                   const CStdStr& stackName, uint32_t gatewayHandle,
                                                   CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    if (m_registry == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return 0;
    }
    CDeviceCommandSetManager* namedManager = nullptr;
    if (!CheckNames(virtualDeviceName, deviceName, &namedManager, errorInfo) && namedManager != nullptr)
    {
        return 0;
    }
    // The device is opened through the gateway entry's DCS manager.
    SRoute gatewayRoute;
    // The snapshot supplies both parts that the open needs from the gateway: its DCS manager and
    // its DCS handle.
    if (!m_registry->FindRoute(gatewayHandle, gatewayRoute))
    {
        SetError(ErrorCode::kHandleNotValid, errorInfo);
        return 0;
    }
    CVirtualDeviceBase* virtualDevice = nullptr;
    // No error is set at this point; CheckNames has already reported an unknown virtual device
    // above.
    if (!FindVirtualDevice(virtualDeviceName, &virtualDevice))
    {
        return 0;
    }
    CDeviceCommandSetManager* dcsManager = gatewayRoute.dcsManager;
    const uint32_t dcsHandle =
        dcsManager->OpenDeviceThroughGateway(deviceName, stackName, gatewayRoute.dcsHandle, errorInfo);
    if (dcsHandle == 0)
    {
        return 0;
    }
    // The undo goes to the gateway's manager as well, because the new DCS handle was issued there.
    return RegisterOpenedDevice(
        virtualDeviceName, deviceName, dcsManager, dcsHandle, [&]() { dcsManager->CloseDevice(dcsHandle, nullptr); },
        errorInfo);
}

// Opens on a protocol stack that the caller already has a handle for. The undo mirrors this by
// closing through the same stack handle in place of the plain CloseDevice, and it passes no
// errorInfo, so the registration error is the one the caller sees.
uint32_t CVirtualCommandSet_Manager::OpenDeviceOnProtocolStack(const CStdStr& virtualDeviceName,
                                                               const CStdStr& deviceName,
                                                               uint32_t protocolStackHandle, CErrorInfo* errorInfo)
{
    return OpenOnDeviceManager(
        virtualDeviceName, deviceName, errorInfo,
        [&](CDeviceCommandSetManager& dcsManager) {
            return dcsManager.OpenDeviceOnProtocolStackHandle(deviceName, protocolStackHandle, errorInfo);
        },
        [&](CDeviceCommandSetManager& dcsManager, uint32_t dcsHandle) {
            dcsManager.CloseDeviceOnProtocolStackHandle(dcsHandle, protocolStackHandle, nullptr);
        });
}

// Closes the devices behind a gateway before the gateway itself, since they are reached through
// it. The method calls itself for each of them while it holds m_managerLock, so that lock must
// allow the same thread to enter again. If a sub-device fails to close, the gateway stays open,
// while sub-devices closed before it stay closed.
bool CVirtualCommandSet_Manager::CloseDevice(uint32_t handle, CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    SRoute route;
    // A handle that is not found is not refused here; it skips the sub-devices, and CloseOnRoute
    // below reports it as not valid.
    if (m_registry != nullptr && m_registry->FindRoute(handle, route))
    {
        // The handles are collected before the first close, so freeing entries does not disturb
        // the loop.
        for (const uint32_t subDeviceHandle : CollectSubDeviceHandles(route))
        {
            if (!CloseDevice(subDeviceHandle, errorInfo))
            {
                return false;
            }
        }
    }
    return CloseOnRoute(handle, errorInfo, ErrorCode::kHandleNotValid, [&](const SRoute& route) {
        // Two KMX handles can share one DCS handle. With 0x40001 and 0x40002 on the same one,
        // closing the first counts one other entry and leaves the DCS device open; closing the
        // second, once the first entry is gone, counts none and closes it below.
        return m_registry->CountEntriesSharingDcsHandle(handle, route.dcsHandle) != 0 ||
               route.dcsManager->CloseDevice(route.dcsHandle, errorInfo);
    });
}

// Closes what hangs on the gateway but leaves the gateway open. It stops at the first failure, so
// some sub-devices may already be closed when it answers false. A gateway without sub-devices
// gives true.
bool CVirtualCommandSet_Manager::CloseSubDevices(uint32_t gatewayHandle, CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    SRoute gatewayRoute;
    if (m_registry == nullptr || !m_registry->FindRoute(gatewayHandle, gatewayRoute))
    {
        SetError(ErrorCode::kHandleNotValid, errorInfo);
        return false;
    }
    for (const uint32_t subDeviceHandle : CollectSubDeviceHandles(gatewayRoute))
    {
        if (!CloseDevice(subDeviceHandle, errorInfo))
        {
            return false;
        }
    }
    return true;
}

// Filters a snapshot of the registry, so the result can be used while entries are being closed. It
// needs a registry, which both callers have checked.
std::vector<uint32_t> CVirtualCommandSet_Manager::CollectSubDeviceHandles(const SRoute& gatewayRoute) const
{
    std::vector<uint32_t> handles;
    for (const SRoute& route : m_registry->GetRoutes())
    {
        // The gateway's own entry is left out, as closing it again from the loop in CloseDevice
        // would recurse. The null test skips free entries, which have no manager to ask.
        if (route.handle != gatewayRoute.handle && route.dcsManager != nullptr &&
            route.dcsManager->IsSubDeviceHandle(gatewayRoute.dcsHandle, route.dcsHandle))
        {
            handles.push_back(route.handle);
        }
    }
    return handles;
}

// Closes one device through the protocol stack handle. Unlike CloseDevice it does not look for
// sub-devices, nor for other entries on the same DCS handle.
bool CVirtualCommandSet_Manager::CloseDeviceKeepProtocolStack(uint32_t handle, uint32_t protocolStackHandle,
                                                              CErrorInfo* errorInfo)
{
    return CloseOnRoute(handle, errorInfo, ErrorCode::kHandleNotValid, [&](const SRoute& route) {
        return route.dcsManager->CloseDeviceOnProtocolStackHandle(route.dcsHandle, protocolStackHandle, errorInfo);
    });
}

// Applies the close above to the entries one by one. Without a registry it answers false and sets
// no error.
bool CVirtualCommandSet_Manager::CloseAllDevicesKeepProtocolStack(uint32_t protocolStackHandle,
                                                                  CErrorInfo* errorInfo)
{
    return m_registry != nullptr && m_registry->CloseAllEntries([&](uint32_t handle) {
        return CloseDeviceKeepProtocolStack(handle, protocolStackHandle, errorInfo);
    });
}

// Each handle goes through CloseDevice, so the order of gateway and sub-devices and the rule for
// shared DCS handles hold here as well.
bool CVirtualCommandSet_Manager::CloseAllDevices(CErrorInfo* errorInfo)
{
    return m_registry != nullptr &&
           m_registry->CloseAllEntries([&](uint32_t handle) { return CloseDevice(handle, errorInfo); });
}

// A manager without a registry answers false, so false does not prove that a device is open.
bool CVirtualCommandSet_Manager::IsEmpty()
{
    return m_registry != nullptr && m_registry->IsEmpty();
}

// Searches the open handles and, when none fits, tells how far the best one got. match answers how
// many levels agree, from 0 to levels, where levels means a full match. codeByDepth needs one code
// for each depth from 0 to levels - 1, because the deepest partial match is its index.
bool CVirtualCommandSet_Manager::FindHandle(const std::function<int(const SRoute&)>& match, int levels,
                                            const std::vector<uint32_t>& codeByDepth, uint32_t* handle,
                                            CErrorInfo* errorInfo)
{
    // Cleared before anything can fail, so a caller never reads an old handle after false.
    if (handle != nullptr)
    {
        *handle = 0;
    }
    if (m_registry == nullptr)
    {
        return false;
    }
    int deepest = 0;
    for (const SRoute& route : m_registry->GetRoutes())
    {
        if (route.handle == 0)
        {
            SetError(ErrorCode::kInternal, errorInfo);
            return false;
        }
        const int depth = match(route);
        // The first full match in list order wins, even if later entries would match as well.
        if (depth == levels)
        {
            if (handle != nullptr)
            {
                *handle = route.handle;
            }
            return true;
        }
        deepest = std::max(deepest, depth);
    }
    // With five levels and two handles that reach depths 1 and 3, deepest is 3 and the fourth code
    // is reported: the interface name was wrong. With no handles at all it stays 0 and the virtual
    // device name is blamed.
    SetError(codeByDepth[static_cast<size_t>(deepest)], errorInfo);
    return false;
}

// Finds an open handle by its five names. The virtual device name comes from the registered copy,
// the other four from the DCS manager through its getters.
bool CVirtualCommandSet_Manager::FindHandleByNames(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                   const CStdStr& stackName, const CStdStr& interfaceName,
                                                   const CStdStr& portName, uint32_t* handle, CErrorInfo* errorInfo)
{
    using NameOf = bool (CDeviceCommandSetManager::*)(uint32_t, CStdStr*, CErrorInfo*);
    // The order of this table must follow the order of the error codes passed to FindHandle below,
    // since the depth reached selects the code.
    const struct
    {
        NameOf nameOf;
        const CStdStr& wanted;
    } levels[] = {{&CDeviceCommandSetManager::GetDeviceName, deviceName},
                  {&CDeviceCommandSetManager::GetProtocolStackName, stackName},
                  {&CDeviceCommandSetManager::GetInterfaceName, interfaceName},
                  {&CDeviceCommandSetManager::GetPortName, portName}};
    auto match = [&](const SRoute& route) {
        CStdStr name;
        if (!route.virtualDevice->GetVirtualDeviceName(&name) || !IsSameName(name, virtualDeviceName))
        {
            return 0;
        }
        int depth = 1;
        // Stops at the first level that differs. If device and protocol stack agree but the
        // interface does not, depth ends at 1 + 2 = 3.
        for (const auto& level : levels)
        {
            name.clear();
            // A getter that fails counts as a name that differs. It gets no errorInfo, so that one
            // unreadable handle does not overwrite the outcome of the whole search.
            if (!(route.dcsManager->*level.nameOf)(route.dcsHandle, &name, nullptr) || !IsSameName(name, level.wanted))
            {
                break;
            }
            ++depth;
        }
        return depth;
    };
    // Five levels: the virtual device name and the four from the table, with one code for each.
    return FindHandle(match, 5,
                      {ErrorCode::kBadVirtualDeviceName, ErrorCode::kBadDeviceName, ErrorCode::kBadProtocolStackName,
                       ErrorCode::kBadInterfaceName, ErrorCode::kBadPortName},
                      handle, errorInfo);
}

// Finds an open handle by virtual device, device and node id, using the same depth scheme with
// three levels. Two devices of the same name are told apart by the node id alone.
bool CVirtualCommandSet_Manager::FindHandleByNodeId(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                    const CLayerParameterStack* layerParameters, uint32_t* handle,
                                                    CErrorInfo* errorInfo)
{
    auto match = [&](const SRoute& route) {
        CStdStr name;
        if (!route.virtualDevice->GetVirtualDeviceName(&name) || !IsSameName(name, virtualDeviceName))
        {
            return 0;
        }
        name.clear();
        if (!route.dcsManager->GetDeviceName(route.dcsHandle, &name, nullptr) || !IsSameName(name, deviceName))
        {
            return 1;
        }
        uint8_t wanted = 0;
        uint8_t held = 0;
        // Both values must have been read before they are compared; otherwise the two zeros they
        // start with would count as equal. A null parameter stack matches no handle, so the best
        // depth is 2 and the address parameters are reported as bad.
        const bool matches = layerParameters != nullptr &&
                             layerParameters->GetParameter(Layer::Device, "NodeId", &wanted, sizeof(wanted)) &&
                             route.dcsManager->GetLayerParameter(Layer::Device, route.dcsHandle, "NodeId", &held,
                                                                 sizeof(held), nullptr) &&
                             wanted == held;
        return matches ? 3 : 2;
    };
    return FindHandle(match, 3,
                      {ErrorCode::kBadVirtualDeviceName, ErrorCode::kBadDeviceName, ErrorCode::kBadAddressParameters},
                      handle, errorInfo);
}

// Lists the virtual devices that were added, in the order of adding. Earlier content of the list
// is replaced.
bool CVirtualCommandSet_Manager::GetVirtualDeviceNameSelection(std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    CDvxSingleLock managerLock(&m_managerLock, true);
    if (names == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    names->clear();
    for (const auto& virtualDevice : m_virtualDevices)
    {
        CStdStr name;
        // The answer is not checked, so each held device gets an entry even if its name cannot be
        // read, and the list keeps the length of m_virtualDevices.
        virtualDevice->GetVirtualDeviceName(&name);
        names->push_back(name);
    }
    return true;
}

// Runs work on a virtual device that was added before; unlike FindOrCreateVirtualDevice it never
// makes one. An unknown name gives the internal error code here, not the bad name code that
// CheckNames uses. Errors of the work itself are reported by the callback through the errorInfo it
// captured.
bool CVirtualCommandSet_Manager::WithVirtualDevice(const CStdStr& virtualDeviceName, CErrorInfo* errorInfo,
                                                   const std::function<bool(CVirtualDeviceBase&)>& work)
{
    CVirtualDeviceBase* virtualDevice = nullptr;
    if (!FindVirtualDevice(virtualDeviceName, &virtualDevice))
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return work(*virtualDevice);
}

// Selections answer from what was registered through the Add methods, so an unknown virtual device
// is an error, whereas GetSupportedDeviceNames would create a temporary one.
bool CVirtualCommandSet_Manager::GetDeviceNameSelection(const CStdStr& virtualDeviceName,
                                                        std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    return WithVirtualDevice(virtualDeviceName, errorInfo, [&](CVirtualDeviceBase& virtualDevice) {
        return virtualDevice.GetDeviceNameSelection(names, errorInfo);
    });
}

bool CVirtualCommandSet_Manager::GetProtocolStackNameSelection(const CStdStr& virtualDeviceName,
                                                               const CStdStr& deviceName,
                                                               std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    return WithVirtualDevice(virtualDeviceName, errorInfo, [&](CVirtualDeviceBase& virtualDevice) {
        return virtualDevice.GetProtocolStackNameSelection(deviceName, names, errorInfo);
    });
}

bool CVirtualCommandSet_Manager::GetInterfaceNameSelection(const CStdStr& virtualDeviceName,
                                                           const CStdStr& deviceName, const CStdStr& stackName,
                                                           std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    return WithVirtualDevice(virtualDeviceName, errorInfo, [&](CVirtualDeviceBase& virtualDevice) {
        return virtualDevice.GetInterfaceNameSelection(deviceName, stackName, names, errorInfo);
    });
}

// Each selection takes one name more than the one before it: device, protocol stack, interface,
// then the ports of that interface.
bool CVirtualCommandSet_Manager::GetPortNameSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                      const CStdStr& stackName, const CStdStr& interfaceName,
                                                      std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    return WithVirtualDevice(virtualDeviceName, errorInfo, [&](CVirtualDeviceBase& virtualDevice) {
        return virtualDevice.GetPortNameSelection(deviceName, stackName, interfaceName, names, errorInfo);
    });
}

// Takes the complete chain down to the port and fills a list of numbers in place of names.
bool CVirtualCommandSet_Manager::GetBaudrateSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                      const CStdStr& stackName, const CStdStr& interfaceName,
                                                      const CStdStr& portName, std::vector<int32_t>* baudrates,
                                                      CErrorInfo* errorInfo)
{
    return WithVirtualDevice(virtualDeviceName, errorInfo, [&](CVirtualDeviceBase& virtualDevice) {
        return virtualDevice.GetBaudrateSelection(deviceName, stackName, interfaceName, portName, baudrates,
                                                  errorInfo);
    });
}

bool CVirtualCommandSet_Manager::UpdateInterface(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                 const CStdStr& stackName, const CStdStr& interfaceName,
                                                 CErrorInfo* errorInfo)
{
    return WithVirtualDevice(virtualDeviceName, errorInfo, [&](CVirtualDeviceBase& virtualDevice) {
        return virtualDevice.UpdateInterface(deviceName, stackName, interfaceName, errorInfo);
    });
}

bool CVirtualCommandSet_Manager::GetProtocolStackHandle(uint32_t handle, uint32_t* protocolStackHandle,
                                                        CErrorInfo* errorInfo)
{
    return RunBelowQuietly(handle, errorInfo, &CDeviceCommandSetManager::GetProtocolStackHandle, protocolStackHandle);
}

// Works in two steps because the DCS manager knows only its own handles: first it names the
// gateway's DCS handle, then the registry is searched for the KMX handle registered on it.
// *gatewayHandle stays 0 on every failure.
bool CVirtualCommandSet_Manager::GetGatewayHandle(uint32_t handle, uint32_t* gatewayHandle, CErrorInfo* errorInfo)
{
    if (gatewayHandle != nullptr)
    {
        *gatewayHandle = 0;
    }
    uint32_t gatewayDcsHandle = 0;
    const bool carried = RunOnHandle(handle, errorInfo, [&](const SRoute& route) {
        // The DCS call gets no errorInfo; its failure is reported as an internal error of this
        // manager instead.
        if (!route.virtualDevice || !route.dcsManager->GetGatewayDeviceHandle(route.dcsHandle, &gatewayDcsHandle,
                                                                              nullptr))
        {
            SetError(ErrorCode::kInternal, errorInfo);
            return false;
        }
        return true;
    });
    if (!carried)
    {
        return false;
    }
    for (const SRoute& route : m_registry->GetRoutes())
    {
        // Free entries have handle 0 and DCS handle 0 and are skipped, so they cannot pass for the
        // gateway. If several KMX handles share the DCS handle, the first in the list is answered.
        if (route.handle != 0 && route.dcsHandle == gatewayDcsHandle)
        {
            if (gatewayHandle != nullptr)
            {
                *gatewayHandle = route.handle;
            }
            return true;
        }
    }
    // The gateway exists below but has no KMX handle; this is answered without setting an error.
    return false;
}

bool CVirtualCommandSet_Manager::GetInterfaceSettings(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                      const CStdStr& stackName, const CStdStr& interfaceName,
                                                      uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo)
{
    // Errors from the name check end in this local object. The caller's errorInfo is filled only
    // by the DCS manager, so unknown names give a plain false.
    CErrorInfo discarded;
    CDeviceCommandSetManager* dcsManager = nullptr;
    return CheckNames(virtualDeviceName, deviceName, &dcsManager, &discarded) &&
           dcsManager->GetInterfaceSettings(deviceName, stackName, interfaceName, baudrate, timeout, errorInfo);
}

bool CVirtualCommandSet_Manager::GetProtocolStackSettings(uint32_t handle, uint32_t* baudrate, uint32_t* timeout,
                                                          CErrorInfo* errorInfo)
{
    return RunBelow(handle, errorInfo, &CDeviceCommandSetManager::GetProtocolStackSettings, baudrate, timeout);
}

// Changes the settings of an open device in two steps, of which only the second decides the
// answer. The gateway step comes first, while the connection still runs with its present settings.
bool CVirtualCommandSet_Manager::SetProtocolStackSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout,
                                                          bool changeOnly, CErrorInfo* errorInfo)
{
    return RunOnHandle(handle, errorInfo, [&](const SRoute& route) {
        // Some families keep a frame time-out of their own in the device; its answer does not
        // decide the outcome.
        if (CGatewayKMXtoDCS* gateway = route.virtualDevice->GetGateway())
        {
            gateway->WriteIfDifferent(route.dcsManager, route.dcsHandle, 0, timeout);
        }
        return route.dcsManager->SetProtocolStackSettings(route.dcsHandle, baudrate, timeout, changeOnly, errorInfo);
    });
}

// Answered from the copy in the registry, without a call to the DCS manager. The other name
// getters below ask that manager for the names of the opened device.
bool CVirtualCommandSet_Manager::GetVirtualDeviceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo)
{
    return RunOnHandle(handle, errorInfo, [&](const SRoute& route) {
        if (route.virtualDevice->GetVirtualDeviceName(name))
        {
            return true;
        }
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    });
}

bool CVirtualCommandSet_Manager::GetDeviceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo)
{
    return RunBelow(handle, errorInfo, &CDeviceCommandSetManager::GetDeviceName, name);
}

bool CVirtualCommandSet_Manager::GetProtocolStackName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo)
{
    return RunBelow(handle, errorInfo, &CDeviceCommandSetManager::GetProtocolStackName, name);
}

bool CVirtualCommandSet_Manager::GetInterfaceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo)
{
    return RunBelow(handle, errorInfo, &CDeviceCommandSetManager::GetInterfaceName, name);
}

bool CVirtualCommandSet_Manager::GetPortName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo)
{
    return RunBelow(handle, errorInfo, &CDeviceCommandSetManager::GetPortName, name);
}

// The trace is started for an open handle and ended with StopLineTrace on a handle as well; the
// file name goes down unchanged.
bool CVirtualCommandSet_Manager::StartLineTrace(uint32_t handle, const CStdStr& fileName, CErrorInfo* errorInfo)
{
    return RunBelow(handle, errorInfo, &CDeviceCommandSetManager::StartLineTrace, fileName);
}

bool CVirtualCommandSet_Manager::StopLineTrace(uint32_t handle, CErrorInfo* errorInfo)
{
    return RunBelow(handle, errorInfo, &CDeviceCommandSetManager::StopLineTrace);
}

// Frame for the methods that add, find or remove managers. They have no errorInfo, so null is
// passed and a wrong name shows only as false. After CheckNames answers true the pointer is not
// null, so work can take a reference.
bool CVirtualCommandSet_Manager::WithDeviceManager(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                   const std::function<bool(CDeviceCommandSetManager&)>& work)
{
    CDeviceCommandSetManager* dcsManager = nullptr;
    return CheckNames(virtualDeviceName, deviceName, &dcsManager, nullptr) && work(*dcsManager);
}

// Takes ownership whatever the outcome: if the names are not found, the lambda never runs and the
// manager is destroyed with the parameter on return. The move inside the lambda works because work
// is called at most once.
bool CVirtualCommandSet_Manager::AddInterfaceManager(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                     const CStdStr& stackName,
                                                     std::unique_ptr<CInterfaceManager> interfaceManager)
{
    return WithDeviceManager(virtualDeviceName, deviceName, [&](CDeviceCommandSetManager& dcsManager) {
        return dcsManager.AddInterfaceManager(deviceName, stackName, std::move(interfaceManager));
    });
}

// The answered pointer is borrowed. If the virtual device or device is unknown, *interfaceManager
// is not written, so the caller must look at the answer first.
bool CVirtualCommandSet_Manager::GetInterfaceManager(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                     const CStdStr& stackName, const CStdStr& interfaceName,
                                                     CInterfaceManager** interfaceManager)
{
    return WithDeviceManager(virtualDeviceName, deviceName, [&](CDeviceCommandSetManager& dcsManager) {
        return dcsManager.FindInterfaceManager(deviceName, stackName, interfaceName, interfaceManager);
    });
}

std::unique_ptr<CInterfaceManager> CVirtualCommandSet_Manager::RemoveInterfaceManager(
    const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
    CInterfaceManager* interfaceManager)
{
    // The callback can answer only a bool, so the removed manager leaves through this captured
    // variable. It stays empty when the names are unknown or nothing was removed.
    std::unique_ptr<CInterfaceManager> removed;
    WithDeviceManager(virtualDeviceName, deviceName, [&](CDeviceCommandSetManager& dcsManager) {
        removed = dcsManager.RemoveInterfaceManager(deviceName, stackName, interfaceManager);
        return removed != nullptr;
    });
    return removed;
}

// Ownership passes in the same way as in AddInterfaceManager, one level higher: the stack manager
// goes to the DCS manager of the named device.
bool CVirtualCommandSet_Manager::AddProtocolStackManager(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                         std::unique_ptr<CProtocolStackManager> manager)
{
    return WithDeviceManager(virtualDeviceName, deviceName, [&](CDeviceCommandSetManager& dcsManager) {
        return dcsManager.AddProtocolStackManager(deviceName, std::move(manager));
    });
}

bool CVirtualCommandSet_Manager::GetProtocolStackManager(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                         const CStdStr& stackName, CProtocolStackManager** manager)
{
    return WithDeviceManager(virtualDeviceName, deviceName, [&](CDeviceCommandSetManager& dcsManager) {
        return dcsManager.FindProtocolStackManager(deviceName, stackName, manager);
    });
}

// Gives ownership back to the caller; dropping the answer destroys the removed stack manager.
std::unique_ptr<CProtocolStackManager> CVirtualCommandSet_Manager::RemoveProtocolStackManager(
    const CStdStr& virtualDeviceName, const CStdStr& deviceName, CProtocolStackManager* manager)
{
    std::unique_ptr<CProtocolStackManager> removed;
    WithDeviceManager(virtualDeviceName, deviceName, [&](CDeviceCommandSetManager& dcsManager) {
        removed = dcsManager.RemoveProtocolStackManager(deviceName, manager);
        return removed != nullptr;
    });
    return removed;
}

bool CVirtualCommandSet_Manager::AddDeviceManager(const CStdStr& virtualDeviceName,
                                                  std::unique_ptr<CDeviceCommandSetManager> manager)
{
    CVirtualDeviceBase* virtualDevice = nullptr;
    // release() comes last in the chain. If the virtual device is unknown, the unique_ptr still
    // owns the manager and destroys it on return.
    return manager != nullptr && FindVirtualDevice(virtualDeviceName, &virtualDevice) &&
           virtualDevice->AddDeviceManager(manager.release());
}

// A null manager pointer turns the call into a test whether the names exist. The pointer answered
// stays owned by the virtual device.
bool CVirtualCommandSet_Manager::GetDeviceManager(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                  CDeviceCommandSetManager** manager)
{
    return WithDeviceManager(virtualDeviceName, deviceName, [&](CDeviceCommandSetManager& dcsManager) {
        if (manager != nullptr)
        {
            *manager = &dcsManager;
        }
        return true;
    });
}

// Takes a DCS manager out of its virtual device and gives it to the caller. Routes of open handles
// hold a plain pointer to their manager, so it must outlive the handles that were opened on it.
std::unique_ptr<CDeviceCommandSetManager> CVirtualCommandSet_Manager::RemoveDeviceManager(
    const CStdStr& virtualDeviceName, CDeviceCommandSetManager* manager)
{
    CVirtualDeviceBase* virtualDevice = nullptr;
    if (manager == nullptr || !FindVirtualDevice(virtualDeviceName, &virtualDevice))
    {
        return nullptr;
    }
    // Only a manager the virtual device owns can be given back.
    const auto& owned = virtualDevice->GetDeviceManagers();
    // The ownership test must come before the removal, while the manager is still in the list.
    // Without it a foreign pointer could end in the unique_ptr below and have two owners.
    if (std::none_of(owned.begin(), owned.end(), [manager](const auto& held) { return held.get() == manager; }) ||
        !virtualDevice->RemoveDeviceManager(manager))
    {
        return nullptr;
    }
    // Relies on RemoveDeviceManager having let go of the object without destroying it; from here
    // the caller's unique_ptr is the owner.
    return std::unique_ptr<CDeviceCommandSetManager>(manager);
}
