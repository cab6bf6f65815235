/*
 * Keeps the list of interfaces that can be opened and routes calls on open handles to the copies
 * that the handle registry holds. Building a kind lists its interface names, reuses or makes an
 * interface for each, and adds a new one only when its ports build. Opening registers a handle
 * from the listed objects and then works on the registered copies, so the listed ones serve as
 * templates. After a change of an interface its ports are refreshed, and the flagged ones are
 * reopened under their old handle with their settings carried over. Where both locks are needed,
 * the manager lock comes before the entry's.
 */
#include "interface/InterfaceManager.h"

#include "core/command/ParameterSet.h"
#include "core/error/ErrorCodes.h"
#include "core/log/Log.h"
#include "core/platform/DvxSemaphore.h"
#include "core/platform/DvxSingleLock.h"
#include "drivers/handles/DvxFtd2xxHndl.h"
#include "drivers/usb/Ftd2xxDeviceInfo.h"
#include "drivers/usb/UsbTree.h"
#include "interface/InterfaceErrors.h"
#include "interface/InterfaceKinds.h"
#include "interface/UsbDeviceInfoHandling.h"

#include <algorithm>
#include <atomic>
#include <unistd.h>

namespace
{
// One counter for all managers of the process. It only moves forward by NoteSettingsChange, so a
// reader that finds the number it saw before knows that no change was noted in between.
std::atomic<uint64_t> g_settingsStamp{0};

// The lines of the reopen path, written when Info lines of the level "HotPlugIn" pass.
void LogHotPlugIn(const CStdStr& text)
{
    Log(LogTypeInfo, CUserDefinedMessageLevel("HotPlugIn"), text);
}

// Lets callers skip the work of building a text when its line would not pass.
bool IsHotPlugInLogEnabled()
{
    return IsLogEnabled(LogTypeInfo, CUserDefinedMessageLevel("HotPlugIn"));
}

// Asks the port for its name only when the line will be written. A port named "USB0" gives, for
// example, "I_OpenInterfacePort: USB0 - Succeeded".
void LogPortOutcome(const char* tag, const CPortBase* port, bool succeeded)
{
    if (port == nullptr || !IsHotPlugInLogEnabled())
    {
        return;
    }
    CStdStr portName;
    port->GetPortName(&portName);
    CStdStr text;
    text.Format(succeeded ? "%s: %s - Succeeded" : "%s: %s - Failed", tag, portName.c_str());
    LogHotPlugIn(text);
}

// Whether the FTDI library lists a device of the record's ids at its location id.
bool IsFtdiDeviceListed(const CFtd2xxDeviceInfo& record)
{
    CDvxFtd2xxHndl handle;
    CUsbDeviceInfoList listed;
    if (!handle.GetDeviceInfos(listed, record.GetVendorId(), record.GetProductId(), 1))
    {
        return false;
    }
    // The vendor and product ids already went into the query, so only the location id is compared
    // here. An entry of another record type gives a null cast and counts as no match.
    return std::any_of(listed.begin(), listed.end(), [&](const auto& candidate) {
        const auto* bridge = dynamic_cast<const CFtd2xxDeviceInfo*>(candidate.get());
        return bridge != nullptr && bridge->GetLocationId() == record.GetLocationId();
    });
}
}

// Takes the registry and the USB handling for the instance key, then makes the manager's own
// handlings of the other kinds. No interface is built here: the list stays empty until
// InitInterfaces or one of the add and update calls fills it.
CInterfaceManager::CInterfaceManager(int32_t instanceKey)
    : CInterfaceManagerBase(instanceKey)
{
    m_layer = Layer::Interface;
    m_className = "CInterfaceManager";
    // The qualified name fixes which version runs; virtual dispatch inside a constructor would not
    // reach a derived class either.
    CInterfaceManager::InitErrorHandling();
    m_registry = CHandleRegistrationMap_I::GetRegistry(instanceKey, this);
    m_usbDeviceInfoHandling = CUsbDeviceInfoHandling::Acquire(instanceKey, this);
    std::vector<CStdStr> kinds;
    GetInterfaceKinds(&kinds);
    for (const CStdStr& kind : kinds)
    {
        std::unique_ptr<CDeviceInfoHandlingBase> handling;
        // A kind without a handling factory, such as USB, is passed over and gets no entry in the
        // map.
        if (CreateDeviceInfoHandling(kind, handling))
        {
            handling->SetInstanceKey(instanceKey);
            m_deviceInfoHandlings[kind] = std::move(handling);
        }
    }
}

CInterfaceManager::~CInterfaceManager()
{
    // Registry and USB handling are given back with the same key and manager pointer that the
    // constructor used to obtain them.
    CHandleRegistrationMap_I::ReleaseRegistry(m_instanceKey, this);
    m_registry = nullptr;
    // The interfaces borrow the handlings, so they go first.
    DeleteInterfaces();
    m_deviceInfoHandlings.clear();
    // The USB interface was given this pointer too, so it is released only after the interface
    // list is empty.
    CUsbDeviceInfoHandling::Release(m_instanceKey, this);
    m_usbDeviceInfoHandling = nullptr;
}

// Reaches the listed interfaces only; the copies behind an open handle get their journal through
// SetHandleJournal.
void CInterfaceManager::SetJournal(CCommandJournal* journal)
{
    for (const auto& interfaceObject : m_interfaces)
    {
        interfaceObject->SetJournal(journal);
    }
}

void CInterfaceManager::ResetJournal()
{
    for (const auto& interfaceObject : m_interfaces)
    {
        interfaceObject->ResetJournal();
    }
}

// The null journal selects the reset branch of SetHandleJournal.
bool CInterfaceManager::ResetHandleJournal(uint32_t handle)
{
    return SetHandleJournal(handle, nullptr);
}

// Runs a command of this layer on the copies behind the handle. A missing command, or one of
// another layer, is turned away before the registry is touched.
bool CInterfaceManager::ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle)
{
    if (m_registry == nullptr || command == nullptr || command->GetLayer() != m_layer)
    {
        return false;
    }
    return m_registry->RunCommandOnEntry(
        handle, *command,
        [&](const CHandleRegistrationMap_I::SRoute& route, bool& keepLock) {
            const bool result = route.interfaceCopy->ExecuteCommand(command, route.portCopy, transactionHandle);
            // The entry stays held while the gateway that ran the command keeps its own lock for
            // the owner, so that the owner's next command of a sequence finds both held.
            CGatewayIToDrv* gateway = route.portCopy->GetGateway();
            keepLock = gateway != nullptr && gateway->CheckLock(command);
            return result;
        },
        [] { return false; });
}

// For a layer other than this one a known handle is enough for true, and the text is left as it
// was. For this layer the port copy supplies the text and the result.
bool CInterfaceManager::GetCommandInfo(uint32_t handle, int layer, CStdStr* text)
{
    if (m_registry == nullptr || handle == 0)
    {
        return false;
    }
    // Two flags, because a handle that is not registered and a port that gives no text both have
    // to end in false.
    bool found = false;
    bool result = false;
    m_registry->ForEachEntry([&](uint32_t entryHandle, CInterfaceBase&, CPortBase& portCopy, CHandleRegistration_I&) {
        if (entryHandle == handle)
        {
            found = true;
            result = layer != m_layer || portCopy.GetCommandInfo(text);
        }
    });
    return found && result;
}

// Sets the locking mode on the interface copy of one open handle; handle 0 is refused at once.
bool CInterfaceManager::SetGatewayLockingMode(uint32_t handle, int mode)
{
    if (m_registry == nullptr || handle == 0)
    {
        return false;
    }
    bool result = false;
    m_registry->ForEachEntry(
        [&](uint32_t entryHandle, CInterfaceBase& interfaceCopy, CPortBase&, CHandleRegistration_I& entry) {
            // The entry's lock flag follows only when the interface has accepted the mode, so that
            // the two do not drift apart. Mode 1 sets the flag, any other accepted mode clears it.
            if (entryHandle == handle && interfaceCopy.SetMode(mode))
            {
                entry.SetLockFlag(mode == 1);
                result = true;
            }
        });
    return result;
}

// Stamps an existing error handling only. The test comes first because StampProducer would
// otherwise create one, and this method reports its absence as false instead.
bool CInterfaceManager::InitErrorHandling()
{
    if (!m_errorHandling)
    {
        return false;
    }
    StampProducer(m_errorHandling, Layer::Interface, "InterfaceManager");
    return true;
}

// The four parameter calls leave the work to the registry. Without a registry they return false
// and do not touch the error info.
bool CInterfaceManager::SetLayerParameterText(int kind, uint32_t handle, const CStdStr& name, const CStdStr& text,
                                              CErrorInfo* errorInfo)
{
    return m_registry != nullptr && m_registry->SetParameterText(kind, handle, name, text, errorInfo);
}

bool CInterfaceManager::SetLayerParameter(int kind, uint32_t handle, const CStdStr& name, const void* data,
                                          uint32_t size, CErrorInfo* errorInfo)
{
    return m_registry != nullptr && m_registry->SetParameterValue(kind, handle, name, data, size, errorInfo);
}

bool CInterfaceManager::GetLayerParameterText(int kind, uint32_t handle, const CStdStr& name, CStdStr* text,
                                              CErrorInfo* errorInfo)
{
    return m_registry != nullptr && m_registry->GetParameterText(kind, handle, name, text, errorInfo);
}

bool CInterfaceManager::GetLayerParameter(int kind, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                                          CErrorInfo* errorInfo)
{
    return m_registry != nullptr && m_registry->GetParameterValue(kind, handle, name, buffer, size, errorInfo);
}

// Answers for this layer alone; for any other layer the result is false and neither output is
// written.
bool CInterfaceManager::GetLayerManager(uint32_t handle, int layer, CLayerManagerBase** manager,
                                        uint32_t* managerHandle)
{
    return layer == m_layer && GetOwnLayerManager(handle, manager, managerHandle);
}

// Empties the list and builds every kind anew in the order of the kind table.
bool CInterfaceManager::InitInterfaces(CErrorInfo* errorInfo)
{
    {
        // The lock covers the deletion only, since AddInterface takes it again for each kind.
        CDvxSingleLock lock(&m_managerLock, true);
        DeleteInterfaces();
    }
    std::vector<CStdStr> kinds;
    GetInterfaceKinds(&kinds);
    for (const CStdStr& kind : kinds)
    {
        // The first kind that builds nothing ends the run. The kinds before it stay in the list,
        // and the later ones are not tried.
        if (!AddInterface(kind, errorInfo))
        {
            return false;
        }
    }
    return true;
}

// Adds the interfaces that one driver lists and removes none. At least one has to be built, so a
// driver that lists no names gives false here.
bool CInterfaceManager::AddInterfacePort(const CStdStr& kind, const CStdStr& driverName, CErrorInfo* errorInfo)
{
    CDvxSingleLock lock(&m_managerLock, true);
    std::vector<CStdStr> names;
    bool anyBuilt = false;
    return BuildKindInterfaces(kind, &driverName, names, anyBuilt, errorInfo) && anyBuilt;
}

bool CInterfaceManager::AddInterface(const CStdStr& kind, CErrorInfo* errorInfo)
{
    CDvxSingleLock lock(&m_managerLock, true);
    std::vector<CStdStr> names;
    bool anyBuilt = false;
    // The null driver name makes the build list the names without a driver and set up all ports
    // through InitPorts.
    return BuildKindInterfaces(kind, nullptr, names, anyBuilt, errorInfo) && anyBuilt;
}

// Hands the selection to the listed interface and turns its refusal into an internal error.
bool CInterfaceManager::SetBaudrateSelection(const CStdStr& interfaceName, const std::vector<int32_t>& baudrates,
                                             CErrorInfo* errorInfo)
{
    CDvxSingleLock lock(&m_managerLock, true);
    CInterfaceBase* interfaceObject = nullptr;
    if (!FindInterface(interfaceName, &interfaceObject))
    {
        // A name that is not in the list counts as nothing to do, not as a failure;
        // InitPortSettings keeps the same rule.
        return true;
    }
    if (!interfaceObject->SetBaudrateSelection(baudrates))
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return true;
}

bool CInterfaceManager::InitPortSettings(const CStdStr& interfaceName, uint32_t baudrate, uint32_t timeout,
                                         CErrorInfo* errorInfo)
{
    CDvxSingleLock lock(&m_managerLock, true);
    CInterfaceBase* interfaceObject = nullptr;
    if (!FindInterface(interfaceName, &interfaceObject))
    {
        return true;
    }
    // The settings go to the listed interface, from which later opens take their copies; copies
    // that are already registered are not addressed.
    if (!interfaceObject->InitPortSettings(baudrate, timeout))
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return true;
}

// Runs on a short-lived interface made from the kind; the manager's own list is neither searched
// nor changed here. An unknown kind gives false.
bool CInterfaceManager::AddPortEntry(const CStdStr& kind, const CStdStr& name)
{
    CDvxSingleLock lock(&m_managerLock, true);
    std::unique_ptr<CInterfaceBase> transient;
    return CreateInterface(kind, transient) && transient->AddPortEntry(name);
}

bool CInterfaceManager::RemovePortEntry(const CStdStr& kind, const CStdStr& name)
{
    CDvxSingleLock lock(&m_managerLock, true);
    std::unique_ptr<CInterfaceBase> transient;
    return CreateInterface(kind, transient) && transient->RemovePortEntry(name);
}

// Finds the listed interface and port, registers a handle for them and opens the registered
// copies. Zero stands for failure, so a valid handle is never zero.
uint32_t CInterfaceManager::OpenInterfacePort(const CStdStr& interfaceName, const CStdStr& portName,
                                              CErrorInfo* errorInfo)
{
    CDvxSingleLock lock(&m_managerLock, true);
    if (m_registry == nullptr)
    {
        return 0;
    }
    CInterfaceBase* interfaceObject = nullptr;
    // Interface and port are looked up one after the other, so that each miss gets its own report
    // and error code.
    if (!FindInterface(interfaceName, &interfaceObject))
    {
        SetError(ReportUnlistedInterface(interfaceName), errorInfo);
        return 0;
    }
    CPortBase* portTemplate = nullptr;
    if (!FindPortByNames(interfaceName, portName, &portTemplate))
    {
        interfaceObject->ReportUnlistedPort(portName);
        SetError(ErrorCode::kBadPortName, errorInfo);
        return 0;
    }
    // The entry is registered under the requested port name, so that no other port's handle is
    // handed out for it.
    bool interfaceOpen = false;
    bool registeredBefore = false;
    const uint32_t handle =
        m_registry->RegisterHandle(interfaceObject, portTemplate, portName, &interfaceOpen, &registeredBefore);
    if (handle == 0)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    // A port that is already registered keeps its one handle: the caller gets the same number
    // again and nothing is opened a second time.
    if (registeredBefore)
    {
        return handle;
    }
    CHandleRegistration_I* entry = m_registry->FindEntry(handle);
    if (entry == nullptr || !entry->Lock(0))
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return 0;
    }
    CInterfaceBase* interfaceCopy = nullptr;
    CPortBase* portCopy = nullptr;
    bool opened = false;
    if (!m_registry->GetCopies(entry, handle, &interfaceCopy, &portCopy))
    {
        SetError(ErrorCode::kInternal, errorInfo);
    }
    else
    {
        // An interface that is already open is not opened again, and the port is tried only once
        // its interface is open.
        opened = (interfaceOpen || interfaceCopy->OpenInterface(errorInfo)) &&
                 interfaceCopy->OpenPort(portCopy, portName, errorInfo);
    }
    // A failed open takes the new entry out again. Otherwise the next attempt would find the port
    // registered and get back a handle whose port never opened.
    if (!opened)
    {
        m_registry->UnregisterHandle(handle);
    }
    entry->Unlock(0);
    return opened ? handle : 0;
}

// The acquire load pairs with the release half of the add in NoteSettingsChange, so a reader that
// sees the new number also sees what the noting thread wrote before it.
uint64_t CInterfaceManager::GetSettingsStamp()
{
    return g_settingsStamp.load(std::memory_order_acquire);
}

// The add is atomic, so two threads that note a change at the same moment move the stamp by two
// and neither change is lost.
void CInterfaceManager::NoteSettingsChange()
{
    g_settingsStamp.fetch_add(1, std::memory_order_acq_rel);
}

// Closes the port and, with the last handle, its interface. With two ports open on one interface,
// the first close counts 2 and leaves the interface open; the second counts 1 and closes it.
bool CInterfaceManager::ClosePort(uint32_t handle, CErrorInfo* errorInfo)
{
    CDvxSingleLock lock(&m_managerLock, true);
    if (m_registry == nullptr)
    {
        return false;
    }
    const CSettingsChangeNote note;
    return m_registry->RunOnEntry(
        handle, EHandleHold::ReleaseAtEnd,
        {ErrorCode::kHandleNotValid, ErrorCode::kInternal, ErrorCode::kInternal, m_errorHandling.get(),
         errorInfo},
        [&](const CHandleRegistrationMap_I::SRoute& route) {
            // Counted while this handle is still registered, so it counts itself and 1 means that
            // no other handle uses the interface.
            int handlesOnInterface = 0;
            m_registry->ForEachEntry([&](uint32_t, CInterfaceBase& other, CPortBase&, CHandleRegistration_I&) {
                if (other.IsEqual(route.interfaceCopy))
                {
                    ++handlesOnInterface;
                }
            });
            // When the port does not close, nothing is unregistered, so the handle can still be
            // used for another attempt.
            if (!route.interfaceCopy->ClosePort(route.portCopy, errorInfo))
            {
                return false;
            }
            if (handlesOnInterface != 1)
            {
                if (!m_registry->UnregisterHandle(handle))
                {
                    SetError(ErrorCode::kInternal, errorInfo);
                    return false;
                }
                return true;
            }
            // The last handle on the interface closes the interface as well; its copy leaves the
            // registry first, so that no other manager copies an interface that is closing.
            std::unique_ptr<CInterfaceBase> closingInterface;
            m_registry->UnregisterHandle(handle, &closingInterface);
            // The unregistered copy is now owned here and is destroyed when the work ends. If the
            // registry handed none over, there is nothing to close and the result is false.
            return closingInterface && closingInterface->CloseInterface(errorInfo);
        });
}

// Each handle goes through ClosePort, so the rule for the last handle on an interface holds here
// as well.
bool CInterfaceManager::CloseAllPorts(CErrorInfo* errorInfo)
{
    return m_registry != nullptr &&
           m_registry->CloseAllEntries([&](uint32_t handle) { return ClosePort(handle, errorInfo); });
}

// False without a registry, so true means that a registry exists and holds no entry.
bool CInterfaceManager::AreAllPortsClosed()
{
    return m_registry != nullptr && m_registry->IsEmpty();
}

// Searches the open entries, not the list of interfaces. An interface that is listed but has no
// open handle therefore gives the bad interface name, and an open interface without the wanted
// port gives the bad port name.
bool CInterfaceManager::GetHandle(const CStdStr& interfaceName, const CStdStr& portName, uint32_t* handle,
                                  CErrorInfo* errorInfo)
{
    bool interfaceSeen = false;
    uint32_t found = 0;
    if (m_registry != nullptr)
    {
        m_registry->ForEachEntry(
            [&](uint32_t entryHandle, CInterfaceBase& interfaceCopy, CPortBase& portCopy, CHandleRegistration_I&) {
                if (interfaceCopy.GetName().CompareNoCase(interfaceName.c_str()) != 0)
                {
                    return;
                }
                interfaceSeen = true;
                CStdStr entryPort;
                portCopy.GetPortName(&entryPort);
                if (entryPort.CompareNoCase(portName.c_str()) == 0)
                {
                    found = entryHandle;
                }
            });
    }
    if (found == 0)
    {
        SetError(interfaceSeen ? ErrorCode::kBadPortName : ErrorCode::kBadInterfaceName, errorInfo);
    }
    // Written on failure too: the caller's handle is then 0, not a leftover value.
    if (handle != nullptr)
    {
        *handle = found;
    }
    return found != 0;
}

// The interface copy receives the error info itself, so a failed reset gets no second code from
// RunOnHandle.
bool CInterfaceManager::ResetPort(uint32_t handle, CErrorInfo* errorInfo)
{
    return RunOnHandle(handle, errorInfo, false, [&](CInterfaceBase& interfaceCopy, CPortBase& portCopy) {
        return interfaceCopy.ResetPort(&portCopy, errorInfo);
    });
}

// The calls for default settings work by name on the listed interface and need no open handle.
bool CInterfaceManager::GetDefaultPortSettings(const CStdStr& interfaceName, const CStdStr& portName,
                                               uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo)
{
    return RunOnInterface(interfaceName, errorInfo, [&](CInterfaceBase& interfaceObject) {
        return interfaceObject.GetDefaultPortSettings(portName, baudrate, timeout, errorInfo);
    });
}

// The interface takes no error info here, so this call itself sets a code only for an unknown
// interface name.
bool CInterfaceManager::GetDefaultPortSettings(const CStdStr& interfaceName, uint32_t* baudrate, uint32_t* timeout,
                                               CErrorInfo* errorInfo)
{
    return RunOnInterface(interfaceName, errorInfo, [&](CInterfaceBase& interfaceObject) {
        return interfaceObject.GetDefaultPortSettings(baudrate, timeout);
    });
}

// Addresses the listed interface; SetPortSettings is the call for the copy behind an open handle.
bool CInterfaceManager::SetDefaultPortSettings(const CStdStr& interfaceName, const CStdStr& portName,
                                               uint32_t baudrate, uint32_t timeout, CErrorInfo* errorInfo)
{
    return RunOnInterface(interfaceName, errorInfo, [&](CInterfaceBase& interfaceObject) {
        return interfaceObject.SetDefaultPortSettings(portName, baudrate, timeout, errorInfo);
    });
}

bool CInterfaceManager::SetDefaultPortSettings(const CStdStr& interfaceName, uint32_t baudrate, uint32_t timeout,
                                               CErrorInfo* errorInfo)
{
    return RunOnInterface(interfaceName, errorInfo, [&](CInterfaceBase& interfaceObject) {
        return interfaceObject.SetDefaultPortSettings(baudrate, timeout, errorInfo);
    });
}

bool CInterfaceManager::IsInterfaceName(const CStdStr& interfaceName)
{
    return FindInterface(interfaceName, nullptr);
}

// Builds like AddInterfacePort and then drops the listed interfaces that are not among the
// driver's names. The result does not depend on anyBuilt, so a driver that lists nothing can still
// give true.
bool CInterfaceManager::UpdateInterfacePort(const CStdStr& kind, const CStdStr& driverName, CErrorInfo* errorInfo)
{
    CDvxSingleLock lock(&m_managerLock, true);
    std::vector<CStdStr> names;
    bool anyBuilt = false;
    return BuildKindInterfaces(kind, &driverName, names, anyBuilt, errorInfo) && KeepOnlyInterfaces(names);
}

// The same for the whole kind: the null driver name asks for the names without a driver.
bool CInterfaceManager::UpdateInterface(const CStdStr& kind, CErrorInfo* errorInfo)
{
    CDvxSingleLock lock(&m_managerLock, true);
    std::vector<CStdStr> names;
    bool anyBuilt = false;
    return BuildKindInterfaces(kind, nullptr, names, anyBuilt, errorInfo) && KeepOnlyInterfaces(names);
}

// Refreshes the ports of the listed interface only; OnInterfaceChanged is the path that also takes
// the open ports into account.
bool CInterfaceManager::UpdatePortNames(const CStdStr& interfaceName, CErrorInfo* errorInfo)
{
    return RunOnInterface(interfaceName, errorInfo, [&](CInterfaceBase& interfaceObject) {
        return interfaceObject.UpdatePortNames(errorInfo);
    });
}

// The names come in the order in which the interfaces were added, since new ones go to the end and
// a removal keeps the order of the rest.
bool CInterfaceManager::GetInterfaceNames(std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    CDvxSingleLock lock(&m_managerLock, true);
    if (names == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    names->clear();
    for (const auto& interfaceObject : m_interfaces)
    {
        names->push_back(interfaceObject->GetName());
    }
    return true;
}

bool CInterfaceManager::GetPortNames(const CStdStr& interfaceName, std::vector<CStdStr>* names,
                                     CErrorInfo* errorInfo)
{
    return RunOnInterface(interfaceName, errorInfo, [&](CInterfaceBase& interfaceObject) {
        return interfaceObject.GetPortNames(names, errorInfo);
    });
}

bool CInterfaceManager::GetBaudrateSelection(const CStdStr& interfaceName, const CStdStr& portName,
                                             std::vector<int32_t>* baudrates, CErrorInfo* errorInfo)
{
    return RunOnInterface(interfaceName, errorInfo, [&](CInterfaceBase& interfaceObject) {
        return interfaceObject.GetBaudrateSelection(portName, baudrates, errorInfo);
    });
}

bool CInterfaceManager::GetPortModes(const CStdStr& interfaceName, std::vector<CStdStr>* modes,
                                     CErrorInfo* errorInfo)
{
    return RunOnInterface(interfaceName, errorInfo, [&](CInterfaceBase& interfaceObject) {
        return interfaceObject.GetPortModes(modes, errorInfo);
    });
}

bool CInterfaceManager::GetPortModes(const CStdStr& interfaceName, const CStdStr& portName,
                                     std::vector<CStdStr>* modes, CErrorInfo* errorInfo)
{
    CDvxSingleLock lock(&m_managerLock, true);
    CPortBase* port = nullptr;
    // The lookup gives one answer for both names, so an unknown interface is reported as a bad
    // port name here as well.
    if (!FindPortByNames(interfaceName, portName, &port))
    {
        SetError(ErrorCode::kBadPortName, errorInfo);
        return false;
    }
    return port->GetPortModes(modes, errorInfo);
}

// Reads from the open copy, whose settings can differ from the defaults of the listed interface.
bool CInterfaceManager::GetPortSettings(uint32_t handle, uint32_t* baudrate, uint32_t* timeout,
                                        CErrorInfo* errorInfo)
{
    return RunOnHandle(handle, errorInfo, false, [&](CInterfaceBase& interfaceCopy, CPortBase& portCopy) {
        return interfaceCopy.GetPortSettings(&portCopy, baudrate, timeout, errorInfo);
    });
}

bool CInterfaceManager::SetPortSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout, bool changeOnly,
                                        CErrorInfo* errorInfo)
{
    const CSettingsChangeNote note;
    return RunOnHandle(handle, errorInfo, false, [&](CInterfaceBase& interfaceCopy, CPortBase& portCopy) {
        return interfaceCopy.SetPortSettings(&portCopy, baudrate, timeout, changeOnly, errorInfo);
    });
}

// Asks the interface copy alone; the port behind the handle only serves to find it.
bool CInterfaceManager::GetOptionWord(uint32_t handle, uint16_t* value, CErrorInfo* errorInfo)
{
    return RunOnHandle(handle, errorInfo, false,
                       [&](CInterfaceBase& interfaceCopy, CPortBase&) { return interfaceCopy.GetOptionWord(value); });
}

bool CInterfaceManager::SetOptionWord(uint32_t handle, uint16_t value, CErrorInfo* errorInfo)
{
    return RunOnHandle(handle, errorInfo, false,
                       [&](CInterfaceBase& interfaceCopy, CPortBase&) { return interfaceCopy.SetOptionWord(value); });
}

// The mode belongs to the port copy, so the interface copy is left out.
bool CInterfaceManager::GetPortMode(uint32_t handle, uint16_t* mode, CErrorInfo* errorInfo)
{
    return RunOnHandle(handle, errorInfo, false,
                       [&](CInterfaceBase&, CPortBase& portCopy) { return portCopy.GetPortMode(mode, errorInfo); });
}

bool CInterfaceManager::SetPortMode(uint32_t handle, uint16_t mode, CErrorInfo* errorInfo)
{
    return RunOnHandle(handle, errorInfo, false,
                       [&](CInterfaceBase&, CPortBase& portCopy) { return portCopy.SetPortMode(mode, errorInfo); });
}

// The call on the copy takes no error info, so the true flag has RunOnHandle set an internal error
// when it fails. GetPortName and GetDeviceFilter rely on the same flag.
bool CInterfaceManager::GetInterfaceName(uint32_t handle, CStdStr* interfaceName, CErrorInfo* errorInfo)
{
    return RunOnHandle(handle, errorInfo, true, [&](CInterfaceBase& interfaceCopy, CPortBase&) {
        return interfaceCopy.GetInterfaceName(interfaceName);
    });
}

bool CInterfaceManager::GetPortName(uint32_t handle, CStdStr* portName, CErrorInfo* errorInfo)
{
    return RunOnHandle(handle, errorInfo, true,
                       [&](CInterfaceBase&, CPortBase& portCopy) { return portCopy.GetPortName(portName); });
}

bool CInterfaceManager::GetDeviceFilter(uint32_t handle, CStdStr* driverName, CStdStr* deviceFilter,
                                        CErrorInfo* errorInfo)
{
    return RunOnHandle(handle, errorInfo, true, [&](CInterfaceBase&, CPortBase& portCopy) {
        return portCopy.GetDeviceFilter(driverName, deviceFilter);
    });
}

bool CInterfaceManager::StartTrace(uint32_t handle, const CStdStr& fileName, CErrorInfo* errorInfo)
{
    return RunOnHandle(handle, errorInfo, false, [&](CInterfaceBase& interfaceCopy, CPortBase& portCopy) {
        return interfaceCopy.StartTrace(&portCopy, fileName, errorInfo);
    });
}

bool CInterfaceManager::StopTrace(uint32_t handle, CErrorInfo* errorInfo)
{
    return RunOnHandle(handle, errorInfo, false, [&](CInterfaceBase& interfaceCopy, CPortBase& portCopy) {
        return interfaceCopy.StopTrace(&portCopy, errorInfo);
    });
}

// The new manager works under instance key 0, whatever key this one has, and takes over none of
// its interfaces or journals.
std::unique_ptr<CInterfaceManager> CInterfaceManager::CreateInstance() const
{
    return std::make_unique<CInterfaceManager>(0);
}

// A null output asks only whether the name is listed. The pointer handed out is borrowed from the
// list and dies when the interface leaves it, so it must not be kept beyond the manager lock.
bool CInterfaceManager::FindInterface(const CStdStr& interfaceName, CInterfaceBase** interfaceObject) const
{
    for (const auto& candidate : m_interfaces)
    {
        if (candidate->GetName().CompareNoCase(interfaceName.c_str()) == 0)
        {
            if (interfaceObject != nullptr)
            {
                *interfaceObject = candidate.get();
            }
            return true;
        }
    }
    return false;
}

// When the interface is unknown the port pointer is not written, which is why callers start it at
// null.
bool CInterfaceManager::FindPortByNames(const CStdStr& interfaceName, const CStdStr& portName,
                                        CPortBase** port) const
{
    CInterfaceBase* interfaceObject = nullptr;
    return FindInterface(interfaceName, &interfaceObject) && interfaceObject->FindPort(interfaceName, portName, port);
}

// Hands back an interface for the name, listed or new. Only a new one is owned by created; for a
// listed one created stays empty, and that tells BuildKindInterfaces whether there is something to
// add.
bool CInterfaceManager::GetOrCreateInterface(const CStdStr& kind, const CStdStr& interfaceName,
                                             std::unique_ptr<CInterfaceBase>& created,
                                             CInterfaceBase** interfaceObject, CErrorInfo* errorInfo)
{
    created.reset();
    *interfaceObject = nullptr;
    // An empty kind succeeds without an object, so the caller has to test the pointer as well as
    // the result.
    if (kind.empty())
    {
        return true;
    }
    if (!FindInterface(interfaceName, interfaceObject))
    {
        if (!CreateInterface(kind, created))
        {
            SetError(ErrorCode::kBadInterfaceName, errorInfo);
            return false;
        }
        *interfaceObject = created.get();
    }
    // Must come before the name is set. A new object still bears its kind's name, such as "IXXAT",
    // which is the key of the handling map; under its adapter's name the lookup would miss.
    AssignDeviceInfoHandling(**interfaceObject);
    (*interfaceObject)->SetInterfaceName(interfaceName);
    (*interfaceObject)->SetInstanceKey(m_instanceKey);
    (*interfaceObject)->SetEventsSource(GetEventsSource());
    return true;
}

// Chooses the handling by the interface's present name. A listed interface named "IXXAT_1" matches
// neither the map nor a kind, so the method returns early and the interface keeps the handling it
// got when it was new.
void CInterfaceManager::AssignDeviceInfoHandling(CInterfaceBase& interfaceObject)
{
    const CStdStr name = interfaceObject.GetName();
    // The kind table has no handling for USB; this one comes from the acquired pointer and is not
    // owned by the map.
    if (name == "USB")
    {
        interfaceObject.SetDeviceInfoHandling(m_usbDeviceInfoHandling);
        return;
    }
    auto found = m_deviceInfoHandlings.find(name);
    if (found == m_deviceInfoHandlings.end() || !found->second)
    {
        std::unique_ptr<CDeviceInfoHandlingBase> handling;
        if (!CreateDeviceInfoHandling(name, handling))
        {
            return;
        }
        // The map owns the new handling and the interface only borrows it. An entry that exists
        // with an empty pointer is filled as well, which a plain insert would not do.
        found = m_deviceInfoHandlings.insert_or_assign(name, std::move(handling)).first;
    }
    interfaceObject.SetDeviceInfoHandling(found->second.get());
}

// Erasing destroys the interface, so pointers that FindInterface gave out for it are no longer
// valid afterwards.
bool CInterfaceManager::RemoveInterface(const CStdStr& interfaceName)
{
    const auto found = std::find_if(m_interfaces.begin(), m_interfaces.end(), [&](const auto& candidate) {
        return candidate->GetName().CompareNoCase(interfaceName.c_str()) == 0;
    });
    if (found == m_interfaces.end())
    {
        return false;
    }
    m_interfaces.erase(found);
    return true;
}

// Removes each listed interface whose name is not in the given list, whatever its kind.
bool CInterfaceManager::KeepOnlyInterfaces(const std::vector<CStdStr>& interfaceNames)
{
    // The names are collected first, because RemoveInterface erases from the very vector that this
    // loop walks.
    std::vector<CStdStr> toRemove;
    for (const auto& interfaceObject : m_interfaces)
    {
        if (std::find(interfaceNames.begin(), interfaceNames.end(), interfaceObject->GetName()) == interfaceNames.end())
        {
            toRemove.push_back(interfaceObject->GetName());
        }
    }
    bool result = true;
    for (const CStdStr& name : toRemove)
    {
        // The removal stands before the earlier result, so that every name is tried even after one
        // has failed.
        result = RemoveInterface(name) && result;
    }
    return result;
}

// Asks a short-lived interface, so the names can be listed before any interface of the kind is in
// the list. That object needs its device-info handling first.
bool CInterfaceManager::GetKindInterfaceNames(const CStdStr& kind, const CStdStr* driverName,
                                              std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    std::unique_ptr<CInterfaceBase> transient;
    if (!CreateInterface(kind, transient))
    {
        return false;
    }
    AssignDeviceInfoHandling(*transient);
    const bool listed =
        driverName != nullptr ? transient->GetInterfaceNames(*driverName, names) : transient->GetInterfaceNames(names);
    // The code for an unsupported function is set only when the interface has no driver route; a
    // listing that fails with a route returns false without it.
    if (!listed && !transient->HasDriverRoute())
    {
        SetError(ErrorCode::kFunctionNotSupported, errorInfo);
    }
    return listed;
}

// Lists the names of the kind and builds an interface for each. The result tells that the names
// could be listed, and anyBuilt that at least one interface was built: if one of three names
// fails, both are true. The caller holds the manager lock, as the list may grow here.
bool CInterfaceManager::BuildKindInterfaces(const CStdStr& kind, const CStdStr* driverName,
                                            std::vector<CStdStr>& names, bool& anyBuilt, CErrorInfo* errorInfo)
{
    anyBuilt = false;
    if (!GetKindInterfaceNames(kind, driverName, &names, errorInfo))
    {
        return false;
    }
    for (const CStdStr& name : names)
    {
        std::unique_ptr<CInterfaceBase> created;
        CInterfaceBase* interfaceObject = nullptr;
        if (!GetOrCreateInterface(kind, name, created, &interfaceObject, errorInfo) || interfaceObject == nullptr)
        {
            // One name that cannot be set up does not stop the others.
            continue;
        }
        const bool built = driverName != nullptr ? interfaceObject->InitPort(*driverName, errorInfo)
                                                 : interfaceObject->InitPorts(errorInfo);
        if (built)
        {
            // A new interface enters the list only after its ports were built; one that failed is
            // destroyed with created at the end of this pass. A listed interface is already in
            // place and stays there even when its rebuild fails.
            if (created)
            {
                m_interfaces.push_back(std::move(created));
            }
            anyBuilt = true;
        }
    }
    return true;
}

void CInterfaceManager::DeleteInterfaces()
{
    m_interfaces.clear();
}

// The common path of the calls by handle: the registry finds the entry, hands its two copies to
// the work and releases the hold at the end. With reportFailure a false result sets an internal
// error; without it, whatever the work has put into the error info stands.
bool CInterfaceManager::RunOnHandle(uint32_t handle, CErrorInfo* errorInfo, bool reportFailure,
                                    CFunctionRef<bool(CInterfaceBase&, CPortBase&)> work)
{
    return m_registry != nullptr &&
           m_registry->RunOnEntry(handle, EHandleHold::ReleaseAtEnd,
                                  {ErrorCode::kHandleNotValid, ErrorCode::kInternal,
                                   ErrorCode::kInternal, m_errorHandling.get(), errorInfo},
                                  [&](const CHandleRegistrationMap_I::SRoute& route) {
                                      const bool result = work(*route.interfaceCopy, *route.portCopy);
                                      if (!result && reportFailure)
                                      {
                                          SetError(ErrorCode::kInternal, errorInfo);
                                      }
                                      return result;
                                  });
}

// The common path of the calls by interface name. The manager lock is held while the work runs, so
// another locked call cannot remove the interface meanwhile; the work must not keep the reference.
bool CInterfaceManager::RunOnInterface(const CStdStr& interfaceName, CErrorInfo* errorInfo,
                                       CFunctionRef<bool(CInterfaceBase&)> work)
{
    CDvxSingleLock lock(&m_managerLock, true);
    CInterfaceBase* interfaceObject = nullptr;
    if (!FindInterface(interfaceName, &interfaceObject))
    {
        SetError(ErrorCode::kBadInterfaceName, errorInfo);
        return false;
    }
    return work(*interfaceObject);
}

bool CInterfaceManager::SetHandleJournal(uint32_t handle, CCommandJournal* journal)
{
    // A missing registry and an unknown handle end the same way, in a null entry and false.
    CHandleRegistration_I* entry = m_registry != nullptr ? m_registry->FindEntry(handle) : nullptr;
    if (entry == nullptr)
    {
        return false;
    }
    // Taken and released at the end, whether the thread held it or not.
    CHandleRegistrationHold hold(*entry, 0, EHandleHold::ReleaseAtEnd);
    CInterfaceBase* interfaceCopy = nullptr;
    CPortBase* portCopy = nullptr;
    if (m_registry->GetCopies(entry, handle, &interfaceCopy, &portCopy))
    {
        // A null journal is the request to reset. The port copy is told the handle along with the
        // journal, the interface copy is not.
        if (journal != nullptr)
        {
            interfaceCopy->SetJournal(journal);
            portCopy->SetJournal(handle, journal);
        }
        else
        {
            interfaceCopy->ResetJournal();
            portCopy->ResetJournal(handle);
        }
    }
    return true;
}

// Refreshes the ports of a changed interface and then reopens those flagged for it. A name that is
// not listed changes nothing and still gives true.
bool CInterfaceManager::OnInterfaceChanged(const CStdStr& interfaceName)
{
    CDvxSingleLock lock(&m_managerLock, true);
    if (m_registry == nullptr)
    {
        return false;
    }
    std::vector<CStdStr> kinds;
    GetInterfaceKinds(&kinds);
    bool result = true;
    for (size_t i = 0; i < kinds.size() && result; ++i)
    {
        CInterfaceBase* interfaceObject = nullptr;
        // The kind has to occur in the interface name: for "IXXAT_1" the pass of "IXXAT" does the
        // work and a pass such as "Vector" is skipped.
        if (interfaceName.find(kinds[i]) == CStdStr::npos || !FindInterface(interfaceName, &interfaceObject))
        {
            continue;
        }
        // Borrowed pointers to the registered copies, so that the listed interface can take its
        // open ports into account in the refresh.
        std::vector<CPortBase*> openPorts;
        m_registry->ForEachEntry(
            [&](uint32_t, CInterfaceBase& interfaceCopy, CPortBase& portCopy, CHandleRegistration_I&) {
                if (interfaceCopy.IsEqual(interfaceObject))
                {
                    openPorts.push_back(&portCopy);
                }
            });
        // The refresh comes first, because reopening takes its port template from the listed
        // interface. The result is that of the refresh alone.
        result = interfaceObject->UpdatePorts(openPorts, nullptr);
        ReopenPorts(interfaceName);
    }
    return result;
}

bool CInterfaceManager::ReopenPorts(const CStdStr& interfaceName)
{
    // The names are gathered first and the ports reopened after the walk, because a reopen
    // replaces the very copies that the walk hands out by reference.
    std::vector<CStdStr> flaggedPorts;
    m_registry->ForEachEntry([&](uint32_t, CInterfaceBase& interfaceCopy, CPortBase& portCopy, CHandleRegistration_I&) {
        if (interfaceCopy.GetName() == interfaceName && portCopy.GetReopenFlag() != 0)
        {
            CStdStr portName;
            portCopy.GetPortName(&portName);
            flaggedPorts.push_back(portName);
        }
    });
    bool result = true;
    for (const CStdStr& portName : flaggedPorts)
    {
        // The call stands first, so that a port that fails does not keep the next ones from being
        // tried.
        result = ReopenPort(interfaceName, portName) && result;
    }
    return result;
}

bool CInterfaceManager::ReopenPort(const CStdStr& interfaceName, const CStdStr& portName)
{
    if (m_registry == nullptr)
    {
        return false;
    }
    // One port is reopened by one thread at a time, and never while a protocol stack of this
    // process works on it.
    CStdStr semaphoreName;
    // The process id keeps processes apart, and the names keep ports apart. For process 4660,
    // interface "USB" and port "USB0" the name is "Process-0x00001234_USB_USB0".
    semaphoreName.Format("Process-0x%.8X_%s_%s", static_cast<unsigned int>(getpid()), interfaceName.c_str(),
                         portName.c_str());
    std::unique_ptr<CDvxSemaphore> semaphore;
    try
    {
        semaphore = std::make_unique<CDvxSemaphore>(semaphoreName);
    }
    catch (const CDvxResourceException&)
    {
        return false;
    }
    // Held until the method returns, so the presence check, the reopening and the reset of the
    // flags count as one step for other users of this name.
    CDvxSingleLock lock(semaphore.get(), true);
    // A USB device that is not there ends the attempt before the old port is closed or any copy
    // replaced.
    if (interfaceName == "USB" && !IsUsbDevicePresent(interfaceName, portName))
    {
        return false;
    }
    if (!ReopenInterfacePort(interfaceName, portName))
    {
        return false;
    }
    // Reset only after success. After a failure a port that is still registered keeps its flag, so
    // the next change of the interface tries it again.
    m_registry->ResetReopenFlags(interfaceName, portName);
    return true;
}

// Carries the state of the open copy over to the listed port, closes the old copy and lets
// I_OpenInterfacePort put fresh clones in its place. The handle number stays the same, so its
// owner can go on using it.
bool CInterfaceManager::ReopenInterfacePort(const CStdStr& interfaceName, const CStdStr& portName)
{
    if (m_registry == nullptr)
    {
        return false;
    }
    if (IsHotPlugInLogEnabled())
    {
        CStdStr text;
        text.Format("%s: %s:%s", "ReopenInterfacePort", interfaceName.c_str(), portName.c_str());
        LogHotPlugIn(text);
    }
    CInterfaceBase* interfaceObject = nullptr;
    CPortBase* portTemplate = nullptr;
    if (!FindInterface(interfaceName, &interfaceObject) || !FindPortByNames(interfaceName, portName, &portTemplate))
    {
        return false;
    }
    const uint32_t handle = m_registry->FindHandle(interfaceObject, portName);
    CHandleRegistration_I* entry = m_registry->FindEntry(handle);
    if (entry == nullptr || !entry->Lock(0))
    {
        return false;
    }
    bool result = true;
    CInterfaceBase* interfaceCopy = nullptr;
    CPortBase* portCopy = nullptr;
    if (m_registry->GetCopies(entry, handle, &interfaceCopy, &portCopy))
    {
        // The fresh copy starts with the settings, mode and gateway settings of the one it
        // replaces.
        uint32_t baudrate = 0;
        uint32_t timeout = 0;
        uint16_t mode = 0;
        portCopy->GetPortSettings(&baudrate, &timeout, nullptr);
        portCopy->GetPortMode(&mode, nullptr);
        CParameterSet gatewaySettings;
        if (portCopy->GetGateway() != nullptr && portCopy->GetGateway()->GetParameterSet() != nullptr)
        {
            gatewaySettings.Assign(*portCopy->GetGateway()->GetParameterSet());
        }
        // The values go to the listed port because the new copy is cloned from it; they have to be
        // in place before the clone is made.
        portTemplate->InitPortSettings(baudrate, timeout);
        portTemplate->InitPortMode(mode);
        if (portTemplate->GetGateway() != nullptr && portTemplate->GetGateway()->GetParameterSet() != nullptr)
        {
            portTemplate->GetGateway()->GetParameterSet()->Assign(gatewaySettings);
        }
        portTemplate->SetPortName(portName);
        // A port that is not open counts as closed. If an open one does not close, the replacement
        // below is skipped and the old copies stay registered.
        bool closed = true;
        if (interfaceCopy->IsPortOpen(portCopy, portName, nullptr))
        {
            closed = interfaceCopy->ClosePort(portCopy, nullptr);
            LogPortOutcome("I_CloseInterfacePort", portCopy, closed);
        }
        result = closed && I_OpenInterfacePort(handle, portName, *interfaceObject, *portTemplate, portCopy);
    }
    entry->Unlock(0);
    return result;
}

// Replaces the copies of an entry by clones of the listed objects and opens the port on them. The
// caller holds the entry and has closed the old port.
bool CInterfaceManager::I_OpenInterfacePort(uint32_t handle, const CStdStr& portName,
                                            const CInterfaceBase& interfaceObject, CPortBase& portTemplate,
                                            CPortBase* registeredPort)
{
    if (registeredPort == nullptr)
    {
        return false;
    }
    // The new copies open with the old one's settings, and the driver's port may keep its own.
    const CSettingsChangeNote note;
    // Flag and journal are read now, since the registered port is gone once ReplaceCopies has run
    // and must not be used after that.
    const int reopenFlag = registeredPort->GetReopenFlag();
    CCommandJournal* journal = registeredPort->GetJournal();
    std::unique_ptr<CInterfaceBase> newInterface = interfaceObject.Clone();
    std::unique_ptr<CPortBase> newPort = portTemplate.Clone();
    if (!newInterface || !newPort)
    {
        // The old port is closed and cannot be replaced, so its handle is withdrawn.
        m_registry->UnregisterHandle(handle);
        return false;
    }
    if (journal != nullptr)
    {
        newPort->SetJournal(journal);
    }
    newPort->SetPortName(portName);
    // The registered port goes with its entry's old copies.
    if (!m_registry->ReplaceCopies(handle, std::move(newInterface), std::move(newPort)))
    {
        m_registry->UnregisterHandle(handle);
        return false;
    }
    CInterfaceBase* interfaceCopy = nullptr;
    CPortBase* portCopy = nullptr;
    // The local pointers are empty after the move, so the new copies are fetched from the entry
    // again.
    if (!m_registry->GetCopies(m_registry->FindEntry(handle), handle, &interfaceCopy, &portCopy))
    {
        return false;
    }
    // The clone carries whatever flag the listed port had, so the old port's state is set
    // explicitly in both directions. ReopenPort clears it after success.
    if (reopenFlag != 0)
    {
        portCopy->SetReopenFlag();
    }
    else
    {
        portCopy->ResetReopenFlag();
    }
    bool opened = interfaceCopy->OpenPort(portCopy, portName, nullptr);
    LogPortOutcome("I_OpenInterfacePort", portCopy, opened);
    // There is one retry, and only when the port reports that it has reloaded its devices. If that
    // fails too, the new copies stay registered under the handle.
    if (!opened && portCopy->ReloadDevices())
    {
        opened = interfaceCopy->OpenPort(portCopy, portName, nullptr);
        LogPortOutcome("I_OpenInterfacePort - Retry", portCopy, opened);
    }
    return opened;
}

// Looks for the device of a USB port by its place in the device tree or, when no such place is
// recorded, by its FTDI location id. The interface name plays no part.
bool CInterfaceManager::IsUsbDevicePresent(const CStdStr&, const CStdStr& portName)
{
    // Every USB gateway's device is known to the cache by the port name; its place in the tree is
    // the name to look for.
    const std::unique_ptr<CUsbDeviceInfo> record =
        m_usbDeviceInfoHandling != nullptr ? m_usbDeviceInfoHandling->FindDeviceInfo(portName) : nullptr;
    // Without a handling or a cached record there is nothing to look for, and the device counts as
    // absent.
    if (!record)
    {
        return false;
    }
    if (record->GetPortChain().empty())
    {
        // A device that only the FTDI library lists is known by its location id there.
        const auto* bridge = dynamic_cast<const CFtd2xxDeviceInfo*>(record.get());
        // Location id 0 is not taken as a place, and the library is asked only when the record has
        // a usable one.
        return bridge != nullptr && bridge->GetLocationId() != 0 && IsFtdiDeviceListed(*bridge);
    }
    CUsbTree& tree = GetUsbTree();
    // Refreshed first, so that the search works on the present state of the tree and not on an
    // earlier scan.
    tree.Refresh();
    // These receive what the search finds, but only whether its result differs from zero is used.
    CStdStr path;
    CStdStr serialNumber;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    return tree.FindByName(record->GetPortChain(), path, vendorId, productId, serialNumber) != 0;
}
