/*
 * Opens, uses, searches and closes device handles by passing the calls to the KMX manager in
 * m_manager and answering true or false. The constructor makes just the events relay, so the
 * methods that need the manager answer false until m_manager has been set. Transactions go to a
 * separate provider, which SetTransactionProvider installs; running a command in a transaction
 * needs both objects. The searches check their arguments here and then call the virtual RunSearch
 * methods, whose versions here find nothing, so a search succeeds only in a class that overrides
 * them. The destructor closes the open handles before it deletes the objects, in a fixed order.
 */
#include "kmx/VirtualDeviceCommunicationModelBase.h"

#include "core/command/Command_KMX_Device.h"
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorHandling.h"
#include "core/platform/ModuleVersion.h"

namespace
{
// The core library's module name from the build that linked it separately; its code is built
// into this library, whose version record answers for it.
constexpr const char* kCoreLibraryModuleName = "CommonLib.lib";

// The one protocol stack alias: exactly these 9 characters, letter case included.
CStdStr ResolveStackAlias(const CStdStr& stackName)
{
    // "KORA2_USB" gives "ZELTO SERIAL V2"; a name such as "CANopen" comes back unchanged.
    // OpenSubDevice and OpenDevice use this, while the lookup and selection methods hand the stack
    // name on as they get it.
    return stackName == "KORA2_USB" ? CStdStr("ZELTO SERIAL V2") : stackName;
}

// Turns the manager's answer to an open, a handle or 0, into the bool and out value of the opening
// methods. The pointer is not checked here, so a caller must have ruled out null before it opens
// anything.
bool HandOut(uint32_t opened, uint32_t* handle)
{
    // 0 means that nothing was opened. The out value then keeps what the caller had in it: a
    // variable holding 7 still holds 7 after a failed open, so the bool has to be looked at first.
    if (opened == 0)
    {
        return false;
    }
    *handle = opened;
    return true;
}
}

// Leaves the manager, the dialog manager and the transaction provider empty. The relay exists from
// the start, so listeners can be added before there is a manager.
CVirtualDeviceCommunicationModelBase::CVirtualDeviceCommunicationModelBase()
    : m_eventsRelay(std::make_unique<CVirtualDeviceCommunicationModelEvents>())
{
}

CVirtualDeviceCommunicationModelBase::~CVirtualDeviceCommunicationModelBase()
{
    // The manager is empty when the set-up never ran. The handles are closed while the relay, the
    // dialog manager and the provider still exist. A failed close does not stop the destruction,
    // and there is no caller left to take its error, hence the null error info.
    if (m_manager)
    {
        m_manager->CloseAllDevices(nullptr);
    }
    // The resets fix the order relay, manager, dialog manager, provider. Without them the members
    // would go in reverse order of declaration: the provider first, and the dialog manager before
    // the manager.
    m_eventsRelay.reset();
    m_manager.reset();
    m_dialogManager.reset();
    m_transactionProvider.reset();
}

bool CVirtualDeviceCommunicationModelBase::OpenSubDevice(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                         const CStdStr& stackName, uint32_t gatewayHandle,
                                                         uint32_t* handle, CErrorInfo* errorInfo)
{
    // The order of the conditions matters: the out pointer is checked before the manager opens
    // anything. With the check after the open, a null pointer would leave an open handle that the
    // caller never learns of.
    return m_manager && handle != nullptr &&
           HandOut(m_manager->OpenSubDevice(virtualDeviceName, deviceName, ResolveStackAlias(stackName),
                                            gatewayHandle, errorInfo),
                   handle);
}

// Works on a protocol stack that already has a handle, so there is no stack name to pass and no
// alias to resolve. The result goes out through HandOut as in the other two opening methods.
bool CVirtualDeviceCommunicationModelBase::OpenDeviceOnProtocolStack(const CStdStr& virtualDeviceName,
                                                                     const CStdStr& deviceName,
                                                                     uint32_t protocolStackHandle, uint32_t* handle,
                                                                     CErrorInfo* errorInfo)
{
    return m_manager && handle != nullptr &&
           HandOut(m_manager->OpenDeviceOnProtocolStack(virtualDeviceName, deviceName, protocolStackHandle,
                                                        errorInfo),
                   handle);
}

bool CVirtualDeviceCommunicationModelBase::OpenDevice(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                      const CStdStr& stackName, const CStdStr& interfaceName,
                                                      const CStdStr& portName, uint32_t* handle,
                                                      CErrorInfo* errorInfo)
{
    // The manager's open runs first, as an argument of HandOut, and HandOut then stores the
    // handle. Interface and port names go on unchanged; only the stack name passes through the
    // alias.
    return m_manager && handle != nullptr &&
           HandOut(m_manager->OpenDevice(virtualDeviceName, deviceName, ResolveStackAlias(stackName),
                                         interfaceName, portName, errorInfo),
                   handle);
}

bool CVirtualDeviceCommunicationModelBase::CloseDeviceKeepProtocolStack(uint32_t handle, uint32_t protocolStackHandle,
                                                                        CErrorInfo* errorInfo)
{
    return m_manager && m_manager->CloseDeviceKeepProtocolStack(handle, protocolStackHandle, errorInfo);
}

// The answer is false both when the manager refuses the close and when there is no manager;
// without a manager errorInfo is not touched either. The same holds for the other methods that
// just forward to the manager.
bool CVirtualDeviceCommunicationModelBase::CloseDevice(uint32_t handle, CErrorInfo* errorInfo)
{
    return m_manager && m_manager->CloseDevice(handle, errorInfo);
}

bool CVirtualDeviceCommunicationModelBase::CloseAllDevicesKeepProtocolStack(uint32_t protocolStackHandle,
                                                                            CErrorInfo* errorInfo)
{
    return m_manager && m_manager->CloseAllDevicesKeepProtocolStack(protocolStackHandle, errorInfo);
}

// Virtual because a derived model may hold handles of its own: CVirtualDeviceCommunicationModel
// overrides it to forget its current device as well. The destructor above does not come through
// here but calls the manager directly.
bool CVirtualDeviceCommunicationModelBase::CloseAllDevices(CErrorInfo* errorInfo)
{
    return m_manager && m_manager->CloseAllDevices(errorInfo);
}

// False has two meanings here: some handle is open, or there is no manager. A caller that waits
// for true before going on would wait for ever on a model that was never set up.
bool CVirtualDeviceCommunicationModelBase::IsEmpty()
{
    return m_manager && m_manager->IsEmpty();
}

bool CVirtualDeviceCommunicationModelBase::CloseSubDevices(uint32_t gatewayHandle, CErrorInfo* errorInfo)
{
    return m_manager && m_manager->CloseSubDevices(gatewayHandle, errorInfo);
}

// Unlike the opening methods, the finding methods do not use HandOut: the out pointer goes to the
// manager unchecked by this class, and the answer is the manager's own bool, not a test of the
// handle for 0.
bool CVirtualDeviceCommunicationModelBase::FindHandleByNodeId(const CStdStr& virtualDeviceName,
                                                              const CStdStr& deviceName,
                                                              const CLayerParameterStack* layerParameters,
                                                              uint32_t* handle, CErrorInfo* errorInfo)
{
    return m_manager && m_manager->FindHandleByNodeId(virtualDeviceName, deviceName, layerParameters, handle,
                                                      errorInfo);
}

bool CVirtualDeviceCommunicationModelBase::FindHandleByNames(const CStdStr& virtualDeviceName,
                                                             const CStdStr& deviceName, const CStdStr& stackName,
                                                             const CStdStr& interfaceName, const CStdStr& portName,
                                                             uint32_t* handle, CErrorInfo* errorInfo)
{
    return m_manager && m_manager->FindHandleByNames(virtualDeviceName, deviceName, stackName, interfaceName,
                                                     portName, handle, errorInfo);
}

bool CVirtualDeviceCommunicationModelBase::GetGatewayHandle(uint32_t handle, uint32_t* gatewayHandle,
                                                            CErrorInfo* errorInfo)
{
    return m_manager && m_manager->GetGatewayHandle(handle, gatewayHandle, errorInfo);
}

bool CVirtualDeviceCommunicationModelBase::GetProtocolStackHandle(uint32_t handle, uint32_t* protocolStackHandle,
                                                                  CErrorInfo* errorInfo)
{
    return m_manager && m_manager->GetProtocolStackHandle(handle, protocolStackHandle, errorInfo);
}

// Goes to the static error table and not to the manager, so a caller can still get the text for a
// code after the set-up has failed.
bool CVirtualDeviceCommunicationModelBase::GetErrorText(uint32_t errorCode, CStdStr* text)
{
    return CErrorHandling::GetErrorText(errorCode, text);
}

bool CVirtualDeviceCommunicationModelBase::GetInterfaceSettings(const CStdStr& virtualDeviceName,
                                                                const CStdStr& deviceName, const CStdStr& stackName,
                                                                const CStdStr& interfaceName, uint32_t* firstValue,
                                                                uint32_t* secondValue, CErrorInfo* errorInfo)
{
    return m_manager && m_manager->GetInterfaceSettings(virtualDeviceName, deviceName, stackName, interfaceName,
                                                        firstValue, secondValue, errorInfo);
}

// First step of a chain in which each selection takes the names chosen so far: virtual device,
// then device, protocol stack, interface, port and last the baudrate. A caller that changes an
// earlier name has to ask again for the later lists.
bool CVirtualDeviceCommunicationModelBase::GetVirtualDeviceNameSelection(std::vector<CStdStr>* names,
                                                                         CErrorInfo* errorInfo)
{
    return m_manager && m_manager->GetVirtualDeviceNameSelection(names, errorInfo);
}

bool CVirtualDeviceCommunicationModelBase::GetDeviceNameSelection(const CStdStr& virtualDeviceName,
                                                                  std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    return m_manager && m_manager->GetDeviceNameSelection(virtualDeviceName, names, errorInfo);
}

bool CVirtualDeviceCommunicationModelBase::GetProtocolStackNameSelection(const CStdStr& virtualDeviceName,
                                                                         const CStdStr& deviceName,
                                                                         std::vector<CStdStr>* names,
                                                                         CErrorInfo* errorInfo)
{
    return m_manager && m_manager->GetProtocolStackNameSelection(virtualDeviceName, deviceName, names, errorInfo);
}

bool CVirtualDeviceCommunicationModelBase::GetInterfaceNameSelection(const CStdStr& virtualDeviceName,
                                                                     const CStdStr& deviceName,
                                                                     const CStdStr& stackName,
                                                                     std::vector<CStdStr>* names,
                                                                     CErrorInfo* errorInfo)
{
    return m_manager &&
           m_manager->GetInterfaceNameSelection(virtualDeviceName, deviceName, stackName, names, errorInfo);
}

bool CVirtualDeviceCommunicationModelBase::GetPortNameSelection(const CStdStr& virtualDeviceName,
                                                                const CStdStr& deviceName, const CStdStr& stackName,
                                                                const CStdStr& interfaceName,
                                                                std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    return m_manager && m_manager->GetPortNameSelection(virtualDeviceName, deviceName, stackName, interfaceName,
                                                        names, errorInfo);
}

// Last step of the selection chain. It needs all five names and gives numbers, not names.
bool CVirtualDeviceCommunicationModelBase::GetBaudrateSelection(const CStdStr& virtualDeviceName,
                                                                const CStdStr& deviceName, const CStdStr& stackName,
                                                                const CStdStr& interfaceName,
                                                                const CStdStr& portName,
                                                                std::vector<int32_t>* baudrates,
                                                                CErrorInfo* errorInfo)
{
    return m_manager && m_manager->GetBaudrateSelection(virtualDeviceName, deviceName, stackName, interfaceName,
                                                        portName, baudrates, errorInfo);
}

bool CVirtualDeviceCommunicationModelBase::UpdateInterface(const CStdStr& virtualDeviceName,
                                                           const CStdStr& deviceName, const CStdStr& stackName,
                                                           const CStdStr& interfaceName, CErrorInfo* errorInfo)
{
    return m_manager && m_manager->UpdateInterface(virtualDeviceName, deviceName, stackName, interfaceName,
                                                   errorInfo);
}

bool CVirtualDeviceCommunicationModelBase::GetProtocolStackSettings(uint32_t handle, uint32_t* baudrate,
                                                                    uint32_t* timeout, CErrorInfo* errorInfo)
{
    return m_manager && m_manager->GetProtocolStackSettings(handle, baudrate, timeout, errorInfo);
}

bool CVirtualDeviceCommunicationModelBase::SetProtocolStackSettings(uint32_t handle, uint32_t baudrate,
                                                                    uint32_t timeout, bool changeOnly,
                                                                    CErrorInfo* errorInfo)
{
    return m_manager && m_manager->SetProtocolStackSettings(handle, baudrate, timeout, changeOnly, errorInfo);
}

bool CVirtualDeviceCommunicationModelBase::GetVirtualDeviceName(uint32_t handle, CStdStr* name,
                                                                CErrorInfo* errorInfo)
{
    return m_manager && m_manager->GetVirtualDeviceName(handle, name, errorInfo);
}

bool CVirtualDeviceCommunicationModelBase::GetDeviceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo)
{
    return m_manager && m_manager->GetDeviceName(handle, name, errorInfo);
}

bool CVirtualDeviceCommunicationModelBase::GetProtocolStackName(uint32_t handle, CStdStr* name,
                                                                CErrorInfo* errorInfo)
{
    return m_manager && m_manager->GetProtocolStackName(handle, name, errorInfo);
}

bool CVirtualDeviceCommunicationModelBase::GetInterfaceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo)
{
    return m_manager && m_manager->GetInterfaceName(handle, name, errorInfo);
}

bool CVirtualDeviceCommunicationModelBase::GetPortName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo)
{
    return m_manager && m_manager->GetPortName(handle, name, errorInfo);
}

// Has no error info, unlike the two methods that follow it, so a false answer comes without a
// reason.
bool CVirtualDeviceCommunicationModelBase::GetVirtualDeviceNames(std::vector<CStdStr>* names)
{
    return m_manager && m_manager->GetVirtualDeviceNames(names);
}

bool CVirtualDeviceCommunicationModelBase::GetSupportedDeviceNames(const CStdStr& virtualDeviceName,
                                                                   std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    return m_manager && m_manager->GetSupportedDeviceNames(virtualDeviceName, names, errorInfo);
}

bool CVirtualDeviceCommunicationModelBase::GetSupportedProtocolStackNames(const CStdStr& virtualDeviceName,
                                                                          const CStdStr& deviceName,
                                                                          std::vector<CStdStr>* names,
                                                                          CErrorInfo* errorInfo)
{
    return m_manager && m_manager->GetSupportedProtocolStackNames(virtualDeviceName, deviceName, names, errorInfo);
}

// ExecuteCommandInTransaction does not come through here but calls the manager itself. An override
// of this method therefore does not see the commands that run in a transaction.
bool CVirtualDeviceCommunicationModelBase::ExecuteCommand(CCommandRoot* command, uint32_t handle,
                                                          uintptr_t transactionHandle)
{
    return m_manager && m_manager->ExecuteCommand(command, handle, transactionHandle);
}

bool CVirtualDeviceCommunicationModelBase::GetCommandInfo(uint32_t handle, int layer, CStdStr* text)
{
    return m_manager && m_manager->GetCommandInfo(handle, layer, text);
}

bool CVirtualDeviceCommunicationModelBase::SetGatewayLockingMode(uint32_t handle, uint8_t mode)
{
    return m_manager && m_manager->SetGatewayLockingMode(handle, mode);
}

bool CVirtualDeviceCommunicationModelBase::SetHandleJournal(uint32_t handle, CCommandJournal* journal)
{
    return m_manager && m_manager->SetHandleJournal(handle, journal);
}

bool CVirtualDeviceCommunicationModelBase::SetLayerParameterText(int layer, uint32_t handle, const CStdStr& name,
                                                                 const CStdStr& text, CErrorInfo* errorInfo)
{
    return m_manager && m_manager->SetLayerParameterText(layer, handle, name, text, errorInfo);
}

// Takes the value as raw bytes with their size, where SetLayerParameterText takes it as text. The
// size must match the data pointed to: SearchSubCommunication, for example, passes a uint8_t node
// id with size 1.
bool CVirtualDeviceCommunicationModelBase::SetLayerParameter(int layer, uint32_t handle, const CStdStr& name,
                                                             const void* data, uint32_t size, CErrorInfo* errorInfo)
{
    return m_manager && m_manager->SetLayerParameter(layer, handle, name, data, size, errorInfo);
}

bool CVirtualDeviceCommunicationModelBase::GetLayerParameterText(int layer, uint32_t handle, const CStdStr& name,
                                                                 CStdStr* text, CErrorInfo* errorInfo)
{
    return m_manager && m_manager->GetLayerParameterText(layer, handle, name, text, errorInfo);
}

// The caller provides the buffer and states its size in bytes; the text form above fills a string
// instead.
bool CVirtualDeviceCommunicationModelBase::GetLayerParameter(int layer, uint32_t handle, const CStdStr& name,
                                                             void* buffer, uint32_t size, CErrorInfo* errorInfo)
{
    return m_manager && m_manager->GetLayerParameter(layer, handle, name, buffer, size, errorInfo);
}

bool CVirtualDeviceCommunicationModelBase::StartLineTrace(uint32_t handle, const CStdStr& fileName,
                                                          CErrorInfo* errorInfo)
{
    return m_manager && m_manager->StartLineTrace(handle, fileName, errorInfo);
}

bool CVirtualDeviceCommunicationModelBase::StopLineTrace(uint32_t handle, CErrorInfo* errorInfo)
{
    return m_manager && m_manager->StopLineTrace(handle, errorInfo);
}

bool CVirtualDeviceCommunicationModelBase::GetLibraryInfo(CStdStr* productName, CStdStr* version)
{
    // Both pointers are needed, and they are checked before either is written, so a call with one
    // null pointer leaves the other string as it was.
    if (productName == nullptr || version == nullptr)
    {
        return false;
    }
    *productName = GetModuleProductName(kCoreLibraryModuleName);
    *version = GetModuleFileVersion(kCoreLibraryModuleName);
    // Both strings have been overwritten by now, also when the answer is false. If the product
    // name is found and the version is empty, the caller gets false with the product name filled
    // in.
    return !productName->empty() && !version->empty();
}

// Opens a transaction on the provider, runs the command through the manager with the handle it
// got, and closes the transaction again. False can mean a missing object, a transaction that did
// not open or a command that failed.
bool CVirtualDeviceCommunicationModelBase::ExecuteCommandInTransaction(CCommandRoot* command, uint32_t handle,
                                                                       uintptr_t value)
{
    uintptr_t transactionHandle = 0;
    // The manager is checked before the transaction is opened, so none is opened that no command
    // could use. When the open fails there is nothing to close, and the command is not run.
    if (!m_manager || !m_transactionProvider ||
        !m_transactionProvider->OpenTransaction(handle, value, &transactionHandle))
    {
        return false;
    }
    const bool executed = m_manager->ExecuteCommand(command, handle, transactionHandle);
    // Closed whether or not the command succeeded, with the same handle and value it was opened
    // with. The result of the close is dropped, so a failed close does not turn a successful
    // command into a failure.
    m_transactionProvider->CloseTransaction(handle, value, transactionHandle);
    return executed;
}

// For callers that keep a transaction open over several commands. They pass the handle they get
// here to ExecuteCommand and must end it themselves with CloseTransaction, using the same handle
// and value.
bool CVirtualDeviceCommunicationModelBase::OpenTransaction(uintptr_t handle, uintptr_t value,
                                                           uintptr_t* transactionHandle)
{
    return m_transactionProvider && transactionHandle != nullptr &&
           m_transactionProvider->OpenTransaction(handle, value, transactionHandle);
}

bool CVirtualDeviceCommunicationModelBase::CloseTransaction(uintptr_t handle, uintptr_t value,
                                                            uintptr_t transactionHandle)
{
    return m_transactionProvider && m_transactionProvider->CloseTransaction(handle, value, transactionHandle);
}

bool CVirtualDeviceCommunicationModelBase::QueryTransaction(int query, uintptr_t first, uintptr_t second,
                                                            uintptr_t third)
{
    // Valid query numbers run from 0 to kQueryCount - 1. Both -1 and kQueryCount itself are
    // refused here, so the provider can rely on the range. False may thus be a refusal or the
    // provider's own answer.
    return m_transactionProvider && query >= 0 && query < CTransactionProvider::kQueryCount &&
           m_transactionProvider->QueryTransaction(query, first, second, third);
}

// The previous provider is deleted by the assignment. Transactions should be closed before the
// exchange, because a later CloseTransaction goes to whichever provider is installed then, not to
// the one that opened them.
void CVirtualDeviceCommunicationModelBase::SetTransactionProvider(std::unique_ptr<CTransactionProvider> provider)
{
    m_transactionProvider = std::move(provider);
}

bool CVirtualDeviceCommunicationModelBase::SearchDevice(uint32_t* handle, const CLayerParameterStack* layerParameters,
                                                        const CStdStr& text, const CStdStr& virtualDeviceName,
                                                        const CStdStr& deviceName, const CStdStr& stackName,
                                                        int option)
{
    // The command lives on this stack frame, so it is valid just until the search returns; an
    // override of the search must not keep a pointer to it.
    CCommand_KMX_Device testCommand(KmxCommandId::Device::kGetDeviceType);
    if (layerParameters != nullptr)
    {
        testCommand.SetLayerParameterStack(*layerParameters);
    }
    // The manager and the handle pointer are checked in SearchCommunication. The call is virtual,
    // so an override of that method also serves this search.
    return SearchCommunication(handle, &testCommand, text, virtualDeviceName, deviceName, stackName, option);
}

// The handle pointer is both input and output: it gives the handle to start from and receives the
// one that is open at the end.
bool CVirtualDeviceCommunicationModelBase::SearchCommunication(uint32_t* handle, CCommandRoot* testCommand,
                                                               const CStdStr& text, const CStdStr& virtualDeviceName,
                                                               const CStdStr& deviceName, const CStdStr& stackName,
                                                               int option)
{
    if (!m_manager || testCommand == nullptr || handle == nullptr)
    {
        return false;
    }
    // *handle is passed by value, so the dialog still has the starting handle after it writes
    // through the same pointer. The caller's old handle is replaced even when the answer is false.
    return RunSearchCommunicationDlg(*handle, *testCommand, text, {virtualDeviceName, deviceName, stackName, "", ""},
                                     option, handle);
}

// Start handle and result are separate here, so the caller keeps its old number in its own
// variable. After the call it must go on with foundHandle, also when the answer is false.
bool CVirtualDeviceCommunicationModelBase::SearchCommunicationOnPort(
    uint32_t handle, CCommandRoot* testCommand, const CStdStr& text, const CStdStr& virtualDeviceName,
    const CStdStr& deviceName, const CStdStr& stackName, const CStdStr& interfaceName, const CStdStr& portName,
    uint32_t* foundHandle, int option)
{
    if (!m_manager || testCommand == nullptr || foundHandle == nullptr)
    {
        return false;
    }
    return RunSearchCommunicationDlg(handle, *testCommand, text,
                                     {virtualDeviceName, deviceName, stackName, interfaceName, portName}, option,
                                     foundHandle);
}

bool CVirtualDeviceCommunicationModelBase::SearchCommunicationWholeCanIdRange(
    uint32_t handle, CCommandRoot* testCommand, const CStdStr& text, const CStdStr& virtualDeviceName,
    const CStdStr& deviceName, const CStdStr& stackName, const CStdStr& interfaceName, const CStdStr& portName,
    uint16_t* nodeId, uint32_t* foundHandle, int option)
{
    if (!m_manager || testCommand == nullptr || foundHandle == nullptr)
    {
        return false;
    }
    // A local takes the result because nodeId may be null, so the dialog method gets a valid
    // pointer in either case. It starts at 0 because the version of the method in this class does
    // not write it.
    uint16_t foundNodeId = 0;
    const bool found = RunSearchWholeCanIdRangeDlg(
        handle, *testCommand, text, {virtualDeviceName, deviceName, stackName, interfaceName, portName}, option,
        foundHandle, &foundNodeId);
    // Written on failure too: when the dialog method leaves the local alone, the caller's node id
    // becomes 0. The bool, and not the node id, tells whether something was found.
    if (nodeId != nullptr)
    {
        *nodeId = foundNodeId;
    }
    return found;
}

// Stands in for the dialog where a class has none. It hands the starting handle back, so a caller
// that goes on with foundHandle keeps a usable value: starting from handle 5, the result is false
// and 5. The pointer is not checked, since the public searches have already refused null.
bool CVirtualDeviceCommunicationModelBase::RunSearchCommunicationDlg(uint32_t handle, const CCommandRoot&,
                                                                     const CStdStr&, const SSearchNames&, int,
                                                                     uint32_t* foundHandle)
{
    *foundHandle = handle;
    return false;
}

// Gives the starting handle back in the same way but leaves the node id alone, so the caller has
// to initialise it.
bool CVirtualDeviceCommunicationModelBase::RunSearchWholeCanIdRangeDlg(uint32_t handle, const CCommandRoot&,
                                                                       const CStdStr&, const SSearchNames&, int,
                                                                       uint32_t* foundHandle, uint16_t*)
{
    *foundHandle = handle;
    return false;
}

// With this version SearchSubCommunication opens its probe, finds nothing, closes the probe and
// answers false.
bool CVirtualDeviceCommunicationModelBase::RunSearchSubCommunicationDlg(uint32_t, const CStdStr&, int, uint8_t*,
                                                                        CStdStr*)
{
    return false;
}

// Runs in five steps: read the gateway's names, open a probe device behind it, run the search
// dialog, open the node found, close the probe. The out values are written only at the very end,
// so on failure they keep what they held.
bool CVirtualDeviceCommunicationModelBase::SearchSubCommunication(uint32_t gatewayHandle, const CStdStr& text,
                                                                  uint32_t* handle, uint8_t* nodeId, int option,
                                                                  CErrorInfo* errorInfo)
{
    if (!m_manager || handle == nullptr)
    {
        return false;
    }
    CStdStr virtualDeviceName;
    CStdStr gatewayDeviceName;
    // The results of the two lookups are not looked at. The names go into the open of the probe,
    // and a 0 from that open ends the search.
    m_manager->GetVirtualDeviceName(gatewayHandle, &virtualDeviceName, nullptr);
    m_manager->GetDeviceName(gatewayHandle, &gatewayDeviceName, nullptr);
    // The probe makes sure that the gateway device reaches a "CANopen" node at all.
    const CStdStr probeDeviceName = gatewayDeviceName == "KORA4" ? "KORA2" : "KORA4";
    // The probe's name always differs from the gateway's: behind a "KORA4" a "KORA2" is opened,
    // behind anything else a "KORA4". This is the one step that gets errorInfo; a later failure
    // answers false without filling it.
    const uint32_t probe =
        m_manager->OpenSubDevice(virtualDeviceName, probeDeviceName, "CANopen", gatewayHandle, errorInfo);
    if (probe == 0)
    {
        return false;
    }
    uint8_t foundNodeId = 0;
    CStdStr foundDeviceName;
    uint32_t opened = 0;
    // The dialog runs before nodeId is tested. Without a place for the node id the node found is
    // not opened, opened stays 0 and the answer is false.
    if (RunSearchSubCommunicationDlg(gatewayHandle, text, option, &foundNodeId, &foundDeviceName) &&
        nodeId != nullptr)
    {
        m_manager->GetVirtualDeviceName(gatewayHandle, &virtualDeviceName, nullptr);
        opened = m_manager->OpenSubDevice(virtualDeviceName, foundDeviceName, "CANopen", gatewayHandle, nullptr);
    }
    // Stands before the test of the result so that the probe is closed on both paths. Until here
    // it stays open, through the dialog and the opening of the node found.
    m_manager->CloseDevice(probe, nullptr);
    if (opened == 0)
    {
        return false;
    }
    // The node was opened by its names alone, so its node id still has to be set on the new
    // handle, before the caller gets it. If node 5 was found, the single byte 5 is written as
    // "NodeId". The result is not checked; the handle goes out either way.
    m_manager->SetLayerParameter(Layer::Device, opened, "NodeId", &foundNodeId, sizeof(foundNodeId), nullptr);
    *handle = opened;
    *nodeId = foundNodeId;
    return true;
}

bool CVirtualDeviceCommunicationModelBase::AdviseEvents(CIVirtualDeviceManagerEvents* listener)
{
    // The constructor makes the relay, so this is false only once the relay has been reset.
    if (!m_eventsRelay)
    {
        return false;
    }
    m_eventsRelay->AddListener(listener);
    // True means that the relay was there to take the call. It does not tell whether the listener
    // was added.
    return true;
}

// The counterpart of AdviseEvents, to be called with the same pointer. True does not tell whether
// that listener had been registered.
bool CVirtualDeviceCommunicationModelBase::UnadviseEvents(CIVirtualDeviceManagerEvents* listener)
{
    if (!m_eventsRelay)
    {
        return false;
    }
    m_eventsRelay->RemoveListener(listener);
    return true;
}
