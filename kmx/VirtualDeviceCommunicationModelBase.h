// CVirtualDeviceCommunicationModelBase: the object through which the exported functions reach the
// KMX layer. It owns the KMX manager (made by the set-up of the library entry's model class with
// the model's instance key), the dialog manager and the events relay, and offers the host-facing
// operations: open and close handles, run commands, read and change a handle's settings and
// names, list what can be opened, search devices and turn error codes into text. Nearly every
// operation hands its arguments to the KMX manager and answers 0 while there is none; the model
// takes no lock of its own (the KMX manager's locks order the calls).
#pragma once

#include "core/command/CommandJournal.h"
#include "core/command/CommandRoot.h"
#include "core/command/LayerParameterStack.h"
#include "core/error/ErrorInfo.h"
#include "core/text/StdStr.h"
#include "kmx/TransactionProvider.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "kmx/VirtualDeviceCommunicationModelEvents.h"

#include <cstdint>
#include <memory>
#include <vector>

class CIVirtualDeviceManagerEvents;
class CVirtualCommandSet_DialogManager;

// The five names a communication search starts from; empty names are searched.
struct SSearchNames
{
    CStdStr virtualDeviceName;
    CStdStr deviceName;
    CStdStr stackName;
    CStdStr interfaceName;
    CStdStr portName;
};

class CVirtualDeviceCommunicationModelBase
{
public:
    CVirtualDeviceCommunicationModelBase();
    CVirtualDeviceCommunicationModelBase(const CVirtualDeviceCommunicationModelBase&) = delete;
    CVirtualDeviceCommunicationModelBase& operator=(const CVirtualDeviceCommunicationModelBase&) = delete;
    // Closes every handle of a KMX manager that is still there, then deletes the events relay, the
    // KMX manager and the dialog manager.
    virtual ~CVirtualDeviceCommunicationModelBase();

    // Opening. The protocol stack name "KORA2_USB" (exactly so) opens "ZELTO SERIAL V2". A
    // non-zero handle goes to the out handle and the answer is true exactly then; without KMX
    // manager or out handle nothing is called.
    virtual bool OpenSubDevice(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                               uint32_t gatewayHandle, uint32_t* handle, CErrorInfo* errorInfo);
    virtual bool OpenDeviceOnProtocolStack(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                           uint32_t protocolStackHandle, uint32_t* handle, CErrorInfo* errorInfo);
    virtual bool OpenDevice(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                            const CStdStr& interfaceName, const CStdStr& portName, uint32_t* handle,
                            CErrorInfo* errorInfo);

    // Closing, and whether no handle is open (false without KMX manager).
    virtual bool CloseDeviceKeepProtocolStack(uint32_t handle, uint32_t protocolStackHandle, CErrorInfo* errorInfo);
    virtual bool CloseDevice(uint32_t handle, CErrorInfo* errorInfo);
    virtual bool CloseAllDevicesKeepProtocolStack(uint32_t protocolStackHandle, CErrorInfo* errorInfo);
    virtual bool CloseAllDevices(CErrorInfo* errorInfo);
    virtual bool IsEmpty();
    virtual bool CloseSubDevices(uint32_t gatewayHandle, CErrorInfo* errorInfo);

    // Searching handles.
    virtual bool FindHandleByNodeId(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                    const CLayerParameterStack* layerParameters, uint32_t* handle,
                                    CErrorInfo* errorInfo);
    virtual bool FindHandleByNames(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                   const CStdStr& stackName, const CStdStr& interfaceName, const CStdStr& portName,
                                   uint32_t* handle, CErrorInfo* errorInfo);
    virtual bool GetGatewayHandle(uint32_t handle, uint32_t* gatewayHandle, CErrorInfo* errorInfo);
    virtual bool GetProtocolStackHandle(uint32_t handle, uint32_t* protocolStackHandle, CErrorInfo* errorInfo);

    // The English text of any error code; true when the code is known. Needs no KMX manager.
    virtual bool GetErrorText(uint32_t errorCode, CStdStr* text);
    // The product name and the version of the core library, which is built into this library;
    // true when both are known. Needs no KMX manager.
    virtual bool GetLibraryInfo(CStdStr* productName, CStdStr* version);

    virtual bool GetInterfaceSettings(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                      const CStdStr& stackName, const CStdStr& interfaceName, uint32_t* firstValue,
                                      uint32_t* secondValue, CErrorInfo* errorInfo);

    // What has been registered.
    virtual bool GetVirtualDeviceNameSelection(std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    virtual bool GetDeviceNameSelection(const CStdStr& virtualDeviceName, std::vector<CStdStr>* names,
                                        CErrorInfo* errorInfo);
    virtual bool GetProtocolStackNameSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                               std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    virtual bool GetInterfaceNameSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                           const CStdStr& stackName, std::vector<CStdStr>* names,
                                           CErrorInfo* errorInfo);
    virtual bool GetPortNameSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                      const CStdStr& stackName, const CStdStr& interfaceName,
                                      std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    virtual bool GetBaudrateSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                      const CStdStr& stackName, const CStdStr& interfaceName,
                                      const CStdStr& portName, std::vector<int32_t>* baudrates,
                                      CErrorInfo* errorInfo);
    virtual bool UpdateInterface(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                 const CStdStr& stackName, const CStdStr& interfaceName, CErrorInfo* errorInfo);

    // Settings and names of a handle.
    virtual bool GetProtocolStackSettings(uint32_t handle, uint32_t* baudrate, uint32_t* timeout,
                                          CErrorInfo* errorInfo);
    virtual bool SetProtocolStackSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout, bool changeOnly,
                                          CErrorInfo* errorInfo);
    virtual bool GetVirtualDeviceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo);
    virtual bool GetDeviceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo);
    virtual bool GetProtocolStackName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo);
    virtual bool GetInterfaceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo);
    virtual bool GetPortName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo);

    // What the kinds support, registered or not.
    virtual bool GetVirtualDeviceNames(std::vector<CStdStr>* names);
    virtual bool GetSupportedDeviceNames(const CStdStr& virtualDeviceName, std::vector<CStdStr>* names,
                                         CErrorInfo* errorInfo);
    virtual bool GetSupportedProtocolStackNames(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                std::vector<CStdStr>* names, CErrorInfo* errorInfo);

    // Commands, journals and the handle's settings of the layers.
    virtual bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle);
    virtual bool GetCommandInfo(uint32_t handle, int layer, CStdStr* text);
    virtual bool SetGatewayLockingMode(uint32_t handle, uint8_t mode);
    virtual bool SetHandleJournal(uint32_t handle, CCommandJournal* journal);
    virtual bool SetLayerParameterText(int layer, uint32_t handle, const CStdStr& name, const CStdStr& text,
                                       CErrorInfo* errorInfo);
    virtual bool SetLayerParameter(int layer, uint32_t handle, const CStdStr& name, const void* data, uint32_t size,
                                   CErrorInfo* errorInfo);
    virtual bool GetLayerParameterText(int layer, uint32_t handle, const CStdStr& name, CStdStr* text,
                                       CErrorInfo* errorInfo);
    virtual bool GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                                   CErrorInfo* errorInfo);
    virtual bool StartLineTrace(uint32_t handle, const CStdStr& fileName, CErrorInfo* errorInfo);
    virtual bool StopLineTrace(uint32_t handle, CErrorInfo* errorInfo);

    // Transactions of the installed provider (none: every operation answers false). The command
    // runs in a transaction that the provider opens on (handle, value) and closes again; the
    // answer is the command's execution's.
    virtual bool ExecuteCommandInTransaction(CCommandRoot* command, uint32_t handle, uintptr_t value);
    virtual bool OpenTransaction(uintptr_t handle, uintptr_t value, uintptr_t* transactionHandle);
    virtual bool CloseTransaction(uintptr_t handle, uintptr_t value, uintptr_t transactionHandle);
    virtual bool QueryTransaction(int query, uintptr_t first, uintptr_t second, uintptr_t third);
    // Installs the provider (none: removes it); the model owns it.
    void SetTransactionProvider(std::unique_ptr<CTransactionProvider> provider);

    // The communication searches with their dialogs (the option is the dialog's display mode:
    // 0 shown, 1 shown with a result message, 2 hidden with a result message, 3 hidden). Each
    // tries the registered settings with the test command and answers whether one passed; the
    // handle open at the end of the search (on the setting found, or on the one the handle had)
    // replaces the given one, which the search closes. False without KMX manager, test command
    // or place for the handle.
    // SearchDevice's test command is "GetDeviceType" with the layer parameters given.
    virtual bool SearchDevice(uint32_t* handle, const CLayerParameterStack* layerParameters, const CStdStr& text,
                              const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                              int option);
    // Every interface and port of the names given.
    virtual bool SearchCommunication(uint32_t* handle, CCommandRoot* testCommand, const CStdStr& text,
                                     const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                     const CStdStr& stackName, int option);
    // With all five names shown; the handle open at the end goes to foundHandle.
    virtual bool SearchCommunicationOnPort(uint32_t handle, CCommandRoot* testCommand, const CStdStr& text,
                                           const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                           const CStdStr& stackName, const CStdStr& interfaceName,
                                           const CStdStr& portName, uint32_t* foundHandle, int option);
    // Only the settings that match every name given, on "CANopen" at every node id; the node id
    // found (also the "NodeId" of the handle found) goes to nodeId when one is given.
    virtual bool SearchCommunicationWholeCanIdRange(uint32_t handle, CCommandRoot* testCommand, const CStdStr& text,
                                                    const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                    const CStdStr& stackName, const CStdStr& interfaceName,
                                                    const CStdStr& portName, uint16_t* nodeId, uint32_t* foundHandle,
                                                    int option);

    // Searches the CANopen nodes behind an open gateway device and opens the node the search
    // found: its handle (with the node id as its "NodeId") and node id go to the out values and
    // the answer is true only when a handle was opened. Every other handle the search opens (the probe that makes sure the
    // gateway reaches "CANopen", and the node's handle when no node id can be given back) is
    // closed again.
    virtual bool SearchSubCommunication(uint32_t gatewayHandle, const CStdStr& text, uint32_t* handle,
                                        uint8_t* nodeId, int option, CErrorInfo* errorInfo);

    // Listeners of the events relay; true (also for a null listener, which is ignored).
    virtual bool AdviseEvents(CIVirtualDeviceManagerEvents* listener);
    virtual bool UnadviseEvents(CIVirtualDeviceManagerEvents* listener);

    // The KMX manager (the node-id export calls it directly); none before the set-up.
    CVirtualCommandSet_Manager* GetManager() const { return m_manager.get(); }
    CVirtualDeviceCommunicationModelEvents* GetEventsRelay() const { return m_eventsRelay.get(); }

protected:
    // The search dialogs, which the library entry's model class runs; here there are none, so
    // nothing is found and the handle stays as it is.
    // The communication search from the handle: whether a setting passed the test command, and
    // the handle open at the end.
    virtual bool RunSearchCommunicationDlg(uint32_t handle, const CCommandRoot& testCommand, const CStdStr& text,
                                           const SSearchNames& names, int option, uint32_t* foundHandle);
    // The same over the CAN node ids, which also gives the node id.
    virtual bool RunSearchWholeCanIdRangeDlg(uint32_t handle, const CCommandRoot& testCommand, const CStdStr& text,
                                             const SSearchNames& names, int option, uint32_t* foundHandle,
                                             uint16_t* nodeId);
    // The sub-device search: the node found behind the gateway handle (its node id and its
    // device name, read from the node when the search did not name it).
    virtual bool RunSearchSubCommunicationDlg(uint32_t gatewayHandle, const CStdStr& text, int option,
                                              uint8_t* nodeId, CStdStr* deviceName);

    // Set by the set-up of the library entry's model class.
    std::unique_ptr<CVirtualCommandSet_Manager> m_manager;
    // The dialog manager of the open dialogs, made by the same set-up; the shared pointer deletes
    // it with the deleter of the place that made it.
    std::shared_ptr<CVirtualCommandSet_DialogManager> m_dialogManager;
    std::unique_ptr<CVirtualDeviceCommunicationModelEvents> m_eventsRelay;
    std::unique_ptr<CTransactionProvider> m_transactionProvider;
};
