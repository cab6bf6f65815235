// CProtocolStackManager: the layer manager of the protocol stack layer (layer 2, "Protocol
// Layer"). A device object makes one with its instance key, sets up the protocol stacks it uses
// through it, opens protocol-stack handles (from 0x20001 on) for a stack on a port of an
// interface, or for a stack carried through a device that serves as its gateway (CANopen through
// a drive: the handle's lower end is the gateway device's DCS handle), and runs protocol-stack
// commands on them. The stacks set up on gateway devices are a list of their own. The stacks in the manager's list are
// templates; a handle runs on the copy that the handle registry of the key made when it was
// opened, so every manager of one key can use every handle of that key.
//
// Locks, outer to inner: the manager lock (the stack list, opens and closes), the entry lock of
// a handle (keyed by the command's lock owner for commands, by the calling thread otherwise),
// then the port semaphore of the handle's stack copy and the gateway's own lock. A command whose
// gateway keeps its lock ("KeepLock") leaves the entry lock held by its owner until the transfer
// ends, so that commands of other owners on that handle wait.
#pragma once

#include "core/command/CommandJournal.h"
#include "core/command/CommandRoot.h"
#include "core/error/ErrorInfo.h"
#include "core/gateway/FunctionRef.h"
#include "core/text/StdStr.h"
#include "protocol/HandleRegistrationMap_PS.h"
#include "protocol/ProtocolStackBase.h"
#include "protocol/ProtocolStackManagerBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CGatewayDeviceManager;
class CInterfaceManager;
class CLayerParameterStack;

class CProtocolStackManager : public CProtocolStackManagerBase
{
public:
    explicit CProtocolStackManager(int32_t instanceKey);
    // Lets go of the registry (which goes with the key's last manager) and deletes the stacks;
    // handles still open stay in the registry.
    ~CProtocolStackManager() override;

    // Asks the port-update workers of every manager of the key to stop, without waiting: when
    // all of them are about to go, their threads then end side by side instead of one after the
    // other as each manager is deleted.
    static void RequestStopOfWorkers(int32_t instanceKey);

    // Journals of every stack, or of a handle's stack copy and the interface handle below it.
    void SetJournal(CCommandJournal* journal) override;
    // A handle's journal; none resets it.
    bool SetHandleJournal(uint32_t handle, CCommandJournal* journal) override;
    void ResetJournal() override;
    bool ResetHandleJournal(uint32_t handle) override;
    // Runs a command on the handle: a protocol-stack command on the handle's stack copy, any
    // other layer's command on the interface handle below. 0 for a missing command or a handle
    // that is not registered; writes no error of its own, the command's result tells why it
    // failed.
    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override;
    // Layer 2: the stack copy's command description; other layers from the interface layer.
    bool GetCommandInfo(uint32_t handle, int layer, CStdStr* text) override;
    // The gateway locking mode of the stack copy and of the interface handle; 1 only when both
    // take it.
    bool SetGatewayLockingMode(uint32_t handle, int mode) override;
    // Stamps layer 2 and "ProtocolStackManager".
    bool InitErrorHandling() override;
    // Settings of a handle by layer: layer 2 those of the stack copy's gateway, the layers below
    // through the interface layer.
    bool SetLayerParameterText(int layer, uint32_t handle, const CStdStr& name, const CStdStr& text,
                               CErrorInfo* errorInfo) override;
    bool SetLayerParameter(int layer, uint32_t handle, const CStdStr& name, const void* data, uint32_t size,
                           CErrorInfo* errorInfo) override;
    bool GetLayerParameterText(int layer, uint32_t handle, const CStdStr& name, CStdStr* text,
                               CErrorInfo* errorInfo) override;
    bool GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                           CErrorInfo* errorInfo) override;
    // Layer 2: this manager and the same handle (for any handle); other layers from the
    // interface manager of a registered handle.
    bool GetLayerManager(uint32_t handle, int layer, CLayerManagerBase** manager, uint32_t* managerHandle) override;

    // Set-up of the stacks (names of stacks compared without regard to case; a stack always
    // carries its name as the factory writes it). A stack made by a failing call is deleted
    // again; 0x10000006 for a name the factory does not know.
    virtual bool InitClassName();
    // Deletes every stack, then AddProtocolStack for each name in order, stopping at the first
    // failure.
    virtual bool InitProtocolStacks(CErrorInfo* errorInfo);
    // The stack with its default interfaces, with one interface, or with one port.
    virtual bool AddProtocolStack(const CStdStr& stackName, CErrorInfo* errorInfo);
    virtual bool AddProtocolStackInterface(const CStdStr& stackName, const CStdStr& interfaceName,
                                           CErrorInfo* errorInfo);
    virtual bool AddProtocolStackPort(const CStdStr& stackName, const CStdStr& interfaceName,
                                      const CStdStr& portName, CErrorInfo* errorInfo);
    // The stack's baud-rate list or default settings for an interface; a stack the manager does
    // not have is no error (1); a refusal 0x10000001.
    virtual bool SetBaudRateList(const CStdStr& stackName, const CStdStr& interfaceName,
                                 const std::vector<int32_t>& baudrates, CErrorInfo* errorInfo);
    virtual bool SetDefaultSettings(const CStdStr& stackName, const CStdStr& interfaceName, uint32_t baudrate,
                                    uint32_t timeout, CErrorInfo* errorInfo);
    // The interface kind's text operations (the TwinCAT ADS routes) through the stack.
    virtual bool InterfaceKindCall(const CStdStr& stackName, const CStdStr& interfaceName, const CStdStr& text,
                                   CErrorInfo* errorInfo);
    virtual bool InterfaceKindCall2(const CStdStr& stackName, const CStdStr& interfaceName, const CStdStr& text,
                                    CErrorInfo* errorInfo);

    // Handles. Opening the same stack, interface and port again answers the same handle.
    // Errors: 0x10000003 without registry, 0x10000006 for a stack, 0x10000007 for an interface
    // the manager does not have (or on which the stack makes no gateway), and the interface
    // manager's own errors.
    virtual uint32_t OpenProtocolStackHandle(const CStdStr& stackName, const CStdStr& interfaceName,
                                             const CStdStr& portName, CErrorInfo* errorInfo);
    // Closes the port below and frees the handle; 0x10000003 for handle 0 or a handle that is not
    // registered. A failed close keeps the handle.
    virtual bool CloseProtocolStackHandle(uint32_t handle, CErrorInfo* errorInfo);
    // Closes every handle and removes every entry, so that numbering starts at 0x20001 again;
    // stops at the first close that fails.
    virtual bool CloseAllProtocolStackHandles(CErrorInfo* errorInfo);
    // Whether no handle is open under the key.
    virtual bool IsEmpty();

    // The gateway-device route. AddGatewayProtocolStack sets up the stack to be carried through
    // the device, which is itself reached by the device's stack (0x10000006 for a stack name the
    // factory does not know); the device gets a device command set manager of the stack's.
    virtual bool AddGatewayProtocolStack(const CStdStr& stackName, const CStdStr& deviceName,
                                         const CStdStr& deviceStackName, CErrorInfo* errorInfo);
    // Opens a device handle for the device on its open PS handle and a handle of the stack over
    // it; the device handle is closed again when no handle comes of it. 0x10000001 without
    // registry, 0x10000006 for a stack and 0x10000005 for a device not set up, 0x10000005 for a
    // device the stack makes no gateway for.
    virtual uint32_t OpenGatewayProtocolStackHandle(const CStdStr& stackName, const CStdStr& deviceName,
                                                    uint32_t devicePsHandle, CErrorInfo* errorInfo);
    // A handle of the stack over a device handle that is open already (and stays so on failure).
    virtual uint32_t RegisterGatewayProtocolStackHandle(const CStdStr& stackName, uint32_t deviceHandle,
                                                        const CStdStr& deviceName, CErrorInfo* errorInfo);
    // Frees the handle and gives up its device handle, leaving the device's own PS handle open
    // (the value is handed down as that handle); 0x10000001 for a handle on an interface.
    virtual bool CloseGatewayProtocolStackHandle(uint32_t handle, uint32_t value, CErrorInfo* errorInfo);
    // CloseGatewayProtocolStackHandle for every handle on a gateway device; the others stay.
    virtual bool CloseAllGatewayProtocolStackHandles(uint32_t value, CErrorInfo* errorInfo);
    // Frees every handle whose lower end is that device handle (the device handle itself is
    // left to its owner, who is closing it).
    virtual bool CloseProtocolStackHandlesOnDevice(uint32_t deviceHandle, CErrorInfo* errorInfo);
    // The handle of the stack on the device whose layer-3 "NodeId" equals the one of the layer
    // parameters (0 without one): 0x10000006 when no handle has the stack, 0x10000005 when none
    // also has the device, 0x10000017 when none also has the node id.
    virtual bool FindGatewayProtocolStackHandle(const CStdStr& stackName, const CStdStr& deviceName,
                                                const CLayerParameterStack* layerParameters, uint32_t* handle,
                                                CErrorInfo* errorInfo);
    // The device handle below a handle on a gateway device, and the PS handle below that device
    // handle; 0x10000001 for a handle on an interface.
    virtual bool GetGatewayDeviceHandle(uint32_t handle, uint32_t* deviceHandle, CErrorInfo* errorInfo);
    virtual bool GetGatewayDeviceProtocolStackHandle(uint32_t handle, uint32_t* psHandle, CErrorInfo* errorInfo);
    // Whether the handle runs on exactly that device handle. No lock.
    virtual bool IsGatewayDeviceHandle(uint32_t deviceHandle, uint32_t handle);
    // The interface handle below a handle on an interface (0x10000001 for one on a gateway
    // device), and whether the handle runs on that interface handle (no lock).
    virtual bool GetInterfaceHandle(uint32_t handle, uint32_t* interfaceHandle, CErrorInfo* errorInfo);
    virtual bool IsOnInterfaceHandle(uint32_t interfaceHandle, uint32_t handle);
    // The handle of the stack on that interface and port (names without regard to case):
    // 0x10000006 when no handle has the stack, 0x10000007 when none also has the interface,
    // 0x10000008 when none also has the port.
    virtual bool FindProtocolStackHandle(const CStdStr& stackName, const CStdStr& interfaceName,
                                         const CStdStr& portName, uint32_t* handle, CErrorInfo* errorInfo);

    // Per-stack settings and name selections, under the manager lock; 0x10000006 for a stack
    // name the manager does not have, otherwise the stack's answer and errors.
    virtual bool GetDefaultPortSettings(const CStdStr& stackName, const CStdStr& interfaceName,
                                        const CStdStr& portName, uint32_t* baudrate, uint32_t* timeout,
                                        CErrorInfo* errorInfo);
    virtual bool GetDefaultInterfaceSettings(const CStdStr& stackName, const CStdStr& interfaceName,
                                             uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo);
    virtual bool HasProtocolStack(const CStdStr& stackName);
    virtual bool SetDefaultPortSettings(const CStdStr& stackName, const CStdStr& interfaceName,
                                        const CStdStr& portName, uint32_t baudrate, uint32_t timeout,
                                        CErrorInfo* errorInfo);
    virtual bool SetDefaultInterfaceSettings(const CStdStr& stackName, const CStdStr& interfaceName,
                                             uint32_t baudrate, uint32_t timeout, CErrorInfo* errorInfo);
    virtual bool InitInterfacePortOnly(const CStdStr& stackName, const CStdStr& interfaceName,
                                       const CStdStr& portName, CErrorInfo* errorInfo);
    virtual bool InitInterfaceOnly(const CStdStr& stackName, const CStdStr& interfaceName, CErrorInfo* errorInfo);
    virtual bool UpdateInterface(const CStdStr& stackName, const CStdStr& interfaceName, CErrorInfo* errorInfo);
    virtual bool UpdatePorts(const CStdStr& stackName, const CStdStr& interfaceName, CErrorInfo* errorInfo);
    // The names of the manager's stacks in list order; 0x10000002 for a null list.
    virtual bool GetProtocolStackNameSelection(std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    // The same over the stacks set up on gateway devices, and, of one such stack, its devices and
    // the stacks set up for one of them (0x10000006 for a stack not set up on a gateway device).
    virtual bool GetGatewayProtocolStackNameSelection(std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    virtual bool GetDeviceNameSelection(const CStdStr& stackName, std::vector<CStdStr>* names,
                                        CErrorInfo* errorInfo);
    virtual bool GetDeviceProtocolStackNameSelection(const CStdStr& stackName, const CStdStr& deviceName,
                                                     std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    // Kept free for later use: every stack answers 0.
    virtual bool ReservedStackQuery(const CStdStr& stackName, uint32_t value, CErrorInfo* errorInfo);
    virtual bool ReservedHandleCall(uint32_t handle, uint32_t value, CErrorInfo* errorInfo);
    virtual bool ReservedHandleWordCall(uint32_t handle, uint16_t value, CErrorInfo* errorInfo);
    virtual bool GetInterfaceNameSelection(const CStdStr& stackName, std::vector<CStdStr>* names,
                                           CErrorInfo* errorInfo);
    virtual bool GetPortNameSelection(const CStdStr& stackName, const CStdStr& interfaceName,
                                      std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    virtual bool GetBaudrateSelection(const CStdStr& stackName, const CStdStr& interfaceName,
                                      const CStdStr& portName, std::vector<int32_t>* baudrates,
                                      CErrorInfo* errorInfo);

    // Per-handle operations: 0 without an error when there is no registry, 0x10000003 for
    // handle 0 or a handle that is not registered, 0x10000001 when the entry cannot be locked or
    // has no route; otherwise the answer and errors of the layer below. They run under the
    // handle's entry lock for the calling thread; inside a transfer that holds it they leave the
    // hold as it was.
    // The largest time-out in milliseconds: what the 16-bit time-out objects of the gateway
    // devices hold.
    static constexpr uint32_t kMaxTimeout = 0xFFFF;

    // The port's baud rate and time-out (the stack copy takes the time-out); on a gateway device
    // the stack copy's. Null outputs are skipped.
    virtual bool GetProtocolStackSettings(uint32_t handle, uint32_t* baudrate, uint32_t* timeout,
                                          CErrorInfo* errorInfo);
    // The stack copy's time-out, then the port's settings; on a gateway device the time-out goes
    // to the stack's gateway first, then to the device handle's settings (a baud rate of 0 keeps
    // the device handle's). A time-out above kMaxTimeout is
    // refused with 0x1000000C and changes nothing. A time-out of 0 is taken: with it a
    // ZeltoSerialV2 request fails with 0x34000007 before any byte of its answer is read, and a
    // ZeltoSerialV1 or InfoteamSerial request waits for its answer during one read of the port.
    virtual bool SetProtocolStackSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout, bool changeOnly,
                                          CErrorInfo* errorInfo);
    virtual bool GetProtocolStackName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo);
    // The gateway device's name (0x10000001 for a handle on an interface), and the interface
    // and port names (0x10000001 for a handle on a gateway device).
    virtual bool GetDeviceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo);
    virtual bool GetInterfaceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo);
    virtual bool GetPortName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo);
    // The line trace of the handle's port, into a file.
    virtual bool StartLineTrace(uint32_t handle, const CStdStr& fileName, CErrorInfo* errorInfo);
    virtual bool StopLineTrace(uint32_t handle, CErrorInfo* errorInfo);

    // The interface managers of a stack: taken over by the stack (false, and the manager
    // deleted, for a stack name the manager does not have), found by interface name, handed
    // back.
    virtual bool AddInterfaceManager(const CStdStr& stackName, std::unique_ptr<CInterfaceManager> interfaceManager);
    virtual bool GetInterfaceManager(const CStdStr& stackName, const CStdStr& interfaceName,
                                     CInterfaceManager** interfaceManager);
    virtual std::unique_ptr<CInterfaceManager> RemoveInterfaceManager(const CStdStr& stackName,
                                                                      CInterfaceManager* interfaceManager);
    // The protocol stack managers of a device that a stack set up on a gateway device holds;
    // false (errors dropped) when the stack or the device is not found.
    virtual bool AddProtocolStackManager(const CStdStr& stackName, const CStdStr& deviceName,
                                         std::unique_ptr<CProtocolStackManager> manager);
    virtual bool GetProtocolStackManager(const CStdStr& stackName, const CStdStr& deviceName,
                                         const CStdStr& deviceStackName, CProtocolStackManager** manager);
    // A new manager like this one with instance key 0; the caller owns it.
    virtual std::unique_ptr<CProtocolStackManager> CreateInstance() const;

    // The five stack names in order: "ZELTO_RS232", "ZELTO SERIAL V2", "CANopen",
    // "INFOTEAM SERIAL", "EtherCAT-CoE".
    static void GetProtocolStackNames(std::vector<CStdStr>* names);
    // A new stack of that name (without regard to case) with its commands, producer and, for the
    // serial stacks, its port-update worker; false and none for any other name.
    static bool CreateProtocolStack(const CStdStr& stackName, std::unique_ptr<CProtocolStackBase>& stack);

    CHandleRegistrationMap_PS* GetRegistry() const { return m_registry; }

private:
    using SRoute = CHandleRegistrationMap_PS::SRoute;

    // The first stack of the list whose name equals the name without regard to case; none
    // otherwise. Called under the manager lock.
    CProtocolStackBase* FindProtocolStack(const CStdStr& stackName) const;
    CProtocolStackBase* FindGatewayProtocolStack(const CStdStr& stackName) const;
    bool WithGatewayProtocolStack(const CStdStr& stackName, CErrorInfo* errorInfo,
                                  const std::function<bool(CProtocolStackBase&)>& work);
    // The device command set manager of the gateway stack that has the device: 0x10000006,
    // 0x10000005.
    bool FindDeviceCommandSetManagerOfStack(const CStdStr& stackName, const CStdStr& deviceName,
                                            CGatewayDeviceManager** deviceManager, CErrorInfo* errorInfo);
    // The gateway stack's gateway for the device, the device handle's settings into the stack and
    // the registration. Called under the manager lock.
    uint32_t RegisterOnDeviceHandle(const CStdStr& stackName, CGatewayDeviceManager& deviceManager,
                                    uint32_t deviceHandle, const CStdStr& deviceName, CErrorInfo* errorInfo);
    // Asks the port-update workers of the stacks to stop. Called under the manager lock.
    void RequestStopOfWorkersLocked();
    // The stack of the name from the list, or a new one (created), given the manager's key and
    // events object. An empty name answers true with none.
    bool GetOrCreateProtocolStack(const CStdStr& stackName, CProtocolStackBase** stack,
                                  std::unique_ptr<CProtocolStackBase>& created, CErrorInfo* errorInfo);
    // The set-up frame of the three Add operations.
    bool AddProtocolStackWith(const CStdStr& stackName, CErrorInfo* errorInfo,
                              const std::function<bool(CProtocolStackBase&)>& setUp);
    // The stack of the name under the manager lock, running the work on it; 0x10000006 and false
    // when the manager has none.
    bool WithProtocolStack(const CStdStr& stackName, CErrorInfo* errorInfo,
                           const std::function<bool(CProtocolStackBase&)>& work);
    bool FindInterfaceManagerOfStack(const CStdStr& stackName, const CStdStr& interfaceName,
                                     CInterfaceManager** interfaceManager, CErrorInfo* errorInfo);
    // The frame of the per-handle operations (see above).
    bool RunOnHandle(uint32_t handle, CErrorInfo* errorInfo, CFunctionRef<bool(const SRoute&)> work);
    // The same for the operations of one route only: 0x10000001 on the other.
    bool RunOnRoute(uint32_t handle, CErrorInfo* errorInfo, bool interfaceRoute,
                    const std::function<bool(const SRoute&)>& work);
    bool RunOnInterfaceRoute(uint32_t handle, CErrorInfo* errorInfo, const std::function<bool(const SRoute&)>& work);
    bool RunOnGatewayRoute(uint32_t handle, CErrorInfo* errorInfo, const std::function<bool(const SRoute&)>& work);
    // The frame of the single closes: closeBelow gives up what the handle holds below.
    bool CloseEntry(uint32_t handle, CErrorInfo* errorInfo, const std::function<bool(const SRoute&)>& closeBelow);

    CHandleRegistrationMap_PS* m_registry = nullptr;
    std::vector<std::unique_ptr<CProtocolStackBase>> m_stacks;
    std::vector<std::unique_ptr<CProtocolStackBase>> m_gatewayStacks;
};
