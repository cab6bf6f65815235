// CDeviceCommandSetManager: the manager of the device command set layer (layer 3, "Device
// Layer"). It keeps one prototype device per device name, opens DCS handles (from 0x30001 on) for
// a device on a stack, interface and port by letting the device's protocol stack manager open a
// PS handle, records them in the DCS handle registry of its instance key (shared by every manager
// of that key) and runs commands on them: a device command on the handle's device clone, a
// command of a lower layer straight on the handle's protocol stack manager. Around that it passes
// name selections, settings, layer parameters, journals, line traces and the gateway locking mode
// between the layer above and the protocol stack layer.
//
// Locks, outer to inner: the manager lock (opens, single closes, name selections), the entry lock
// of a handle (keyed by the command's lock owner for commands, by the calling thread otherwise),
// then the device gateway's own lock and the locks of the protocol stack layer. A command whose
// gateway keeps its lock for a segmented transfer leaves the entry lock held by its owner until
// the transfer ends, so that commands of other owners on the handle wait. Every other handle
// operation takes the entry lock only when its thread does not hold it already and then leaves
// the hold as it was.
#pragma once

#include "core/command/CommandJournal.h"
#include "core/command/CommandRoot.h"
#include "core/error/ErrorInfo.h"
#include "core/layer/RoutedLayerManager.h"
#include "core/text/StdStr.h"
#include "device/DeviceBase.h"
#include "device/DeviceCommandSetManagerBase.h"
#include "device/HandleRegistrationMap_DCS.h"
#include "protocol/ProtocolStackManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CInterfaceManager;

class CDeviceCommandSetManager : public CRoutedLayerManager<CDeviceCommandSetManagerBase, CHandleRegistrationMap_DCS>
{
public:
    // Takes the registry of the key.
    explicit CDeviceCommandSetManager(int32_t instanceKey = 0);
    // Lets go of the registry (which goes, with the clones of handles still open, with the key's
    // last manager) and deletes the prototypes.
    ~CDeviceCommandSetManager() override;

    // Journals of every prototype (those of one handle's clone and its PS handle: see
    // CRoutedLayerManager).
    void SetJournal(CCommandJournal* journal) override;
    void ResetJournal() override;
    // Runs the command on the handle (see above); 0 for no command, handle 0 or a handle that is
    // not registered. Writes no error of its own: the command's result tells why it failed.
    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override;
    // Stamps layer 3 and "DeviceCommandSetManager".
    bool InitErrorHandling() override;
    // Command information, the gateway locking mode, the layer settings of a handle (see
    // CHandleRegistrationMap_DCS) and the manager of a layer: see CRoutedLayerManager. A handle
    // that is not registered with the manager answers false and sets nothing.

    // Devices. Names are compared without regard to case; 0x10000005 for a name the factory does
    // not know. A device made for a failing call is deleted again.
    virtual bool GetSupportedProtocolStackNames(const CStdStr& deviceName, std::vector<CStdStr>* names,
                                                CErrorInfo* errorInfo);
    // Deletes every prototype, then AddDevice for each name of the factory, stopping at the first
    // failure.
    virtual bool InitDevices(CErrorInfo* errorInfo);
    // The device (made when the manager has none of that name) with one port, one interface,
    // one stack or all its stacks.
    virtual bool AddDevicePort(const CStdStr& deviceName, const CStdStr& stackName, const CStdStr& interfaceName,
                               const CStdStr& portName, CErrorInfo* errorInfo);
    bool AddDeviceInterface(const CStdStr& deviceName, const CStdStr& stackName,
                                    const CStdStr& interfaceName, CErrorInfo* errorInfo) override;
    bool AddDeviceProtocolStack(const CStdStr& deviceName, const CStdStr& stackName, CErrorInfo* errorInfo) override;
    virtual bool AddDevice(const CStdStr& deviceName, CErrorInfo* errorInfo);
    // The device with a stack that reaches its bus through the gateway device, which is itself
    // reached by the gateway stack (CANopen through a drive on its serial route).
    virtual bool AddDeviceGatewayProtocolStack(const CStdStr& deviceName, const CStdStr& stackName,
                                               const CStdStr& gatewayDeviceName, const CStdStr& gatewayStackName,
                                               CErrorInfo* errorInfo);
    // Settings of a prototype's interface; a device the manager does not have is true and
    // nothing is done, a refusal 0x10000001.
    virtual bool SetProtocolStackSetting(const CStdStr& deviceName, const CStdStr& stackName,
                                         const CStdStr& interfaceName, const std::vector<int32_t>& baudrates,
                                         CErrorInfo* errorInfo);
    virtual bool SetProtocolStackSettingsByNames(const CStdStr& deviceName, const CStdStr& stackName,
                                                 const CStdStr& interfaceName, uint32_t baudrate, uint32_t timeout,
                                                 CErrorInfo* errorInfo);

    // Opening and closing handles. OpenDevice: 0x10000002 without registry, 0x10000005 for a
    // device the manager has no prototype of, 0x10000006 for a stack none of its managers holds,
    // the protocol stack layer's errors, 0x10000010 when the family has no gateway for the stack
    // yet and 0x10000001 for any other failure after the PS handle was opened (which is closed
    // again then).
    virtual uint32_t OpenDevice(const CStdStr& deviceName, const CStdStr& stackName, const CStdStr& interfaceName,
                                const CStdStr& portName, CErrorInfo* errorInfo);
    // A handle on an open PS handle of the caller's, which is never closed here: 0x10000014 when
    // the handle is not the device's or the device has no gateway for its stack.
    uint32_t OpenDeviceOnProtocolStackHandle(const CStdStr& deviceName, uint32_t psHandle,
                                                     CErrorInfo* errorInfo) override;
    // A handle for a device reached through the device of the open gateway handle: 0x10000002
    // without registry, 0x10000005 and 0x10000006 for a device or stack not set up, 0x10000001
    // when the gateway handle's stack cannot be read, 0x10000013 when the stack is the one the
    // gateway device is reached by, the protocol stack layer's errors, and 0x10000001 for any
    // failure after the PS handle was opened (which is closed again then).
    virtual uint32_t OpenDeviceThroughGateway(const CStdStr& deviceName, const CStdStr& stackName,
                                              uint32_t gatewayHandle, CErrorInfo* errorInfo);
    // Frees the handle and leaves its PS handle open.
    bool CloseDeviceOnProtocolStackHandle(uint32_t handle, uint32_t psHandle, CErrorInfo* errorInfo) override;
    // Frees the handle and closes its PS handle unless another handle uses it. A gateway handle
    // closes the handles reached through it first, so that none of them outlives it.
    bool CloseDevice(uint32_t handle, CErrorInfo* errorInfo) override;
    // Close every handle and remove every entry; they stop at the first close that fails and leave
    // the remaining entries (whose handles keep their values).
    virtual bool CloseAllDevicesOnProtocolStackHandles(uint32_t psHandle, CErrorInfo* errorInfo);
    virtual bool CloseAllDevices(CErrorInfo* errorInfo);
    virtual bool IsEmpty();
    // The handle of the device on that stack, interface and port (all equal in one entry; the last
    // such entry wins); otherwise 0 and the deepest level any entry matched: 0x10000005,
    // 0x10000006, 0x10000007 or 0x10000008.
    virtual bool FindHandle(const CStdStr& deviceName, const CStdStr& stackName, const CStdStr& interfaceName,
                            const CStdStr& portName, uint32_t* handle, CErrorInfo* errorInfo);
    bool GetProtocolStackHandle(uint32_t handle, uint32_t* psHandle, CErrorInfo* errorInfo) override;
    // The interface handle below the handle's PS handle: 0x10000001 when there is none (a handle
    // through a gateway device).
    virtual bool GetInterfaceHandle(uint32_t handle, uint32_t* interfaceHandle, CErrorInfo* errorInfo);
    // Whether the handle's PS handle runs on that interface handle. No lock.
    virtual bool IsOnInterfaceHandle(uint32_t interfaceHandle, uint32_t handle);
    // The handle of the gateway device that carries the handle's stack: 0x10000001 when the
    // stack does not run through a device.
    virtual bool GetGatewayDeviceHandle(uint32_t handle, uint32_t* gatewayHandle, CErrorInfo* errorInfo);
    // Whether the handle's stack runs through the device of the gateway handle. No lock.
    virtual bool IsSubDeviceHandle(uint32_t gatewayHandle, uint32_t handle);
    // The default transfer rate and time-out of an interface; false when the device or its
    // stack is not found.
    virtual bool GetDefaultProtocolStackSettings(const CStdStr& deviceName, const CStdStr& stackName,
                                                 const CStdStr& interfaceName, uint32_t* baudrate, uint32_t* timeout,
                                                 CErrorInfo* errorInfo);

    // The default transfer rate and time-out of an interface with the look-up's errors:
    // 0x10000005, 0x10000006, and the protocol stack layer's (0x10000007).
    virtual bool GetInterfaceSettings(const CStdStr& deviceName, const CStdStr& stackName,
                                      const CStdStr& interfaceName, uint32_t* baudrate, uint32_t* timeout,
                                      CErrorInfo* errorInfo);

    // Name selections, under the manager lock; 0x10000005 for a device the manager does not have.
    bool IsDeviceName(const CStdStr& deviceName) override;
    bool GetDeviceNameSelection(std::vector<CStdStr>* names, CErrorInfo* errorInfo) override;
    bool GetProtocolStackNameSelection(const CStdStr& deviceName, std::vector<CStdStr>* names,
                                               CErrorInfo* errorInfo) override;
    virtual bool GetInterfaceNameSelection(const CStdStr& deviceName, const CStdStr& stackName,
                                           std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    virtual bool GetPortNameSelection(const CStdStr& deviceName, const CStdStr& stackName,
                                      const CStdStr& interfaceName, std::vector<CStdStr>* names,
                                      CErrorInfo* errorInfo);
    virtual bool GetBaudrateSelection(const CStdStr& deviceName, const CStdStr& stackName,
                                      const CStdStr& interfaceName, const CStdStr& portName,
                                      std::vector<int32_t>* baudrates, CErrorInfo* errorInfo);
    virtual bool UpdateInterface(const CStdStr& deviceName, const CStdStr& stackName, const CStdStr& interfaceName,
                                 CErrorInfo* errorInfo);

    // Per-handle operations through the protocol stack manager: 0x10000003 for a handle that is
    // not registered, 0x10000001 when the entry cannot be locked or has no PS manager; otherwise
    // the answer and errors of the layer below.
    bool GetProtocolStackSettings(uint32_t handle, uint32_t* baudrate, uint32_t* timeout,
                                          CErrorInfo* errorInfo) override;
    bool SetProtocolStackSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout, bool changeOnly,
                                          CErrorInfo* errorInfo) override;
    // The name of the handle's device; 0x10000001 when it cannot be read.
    bool GetDeviceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override;
    virtual bool GetProtocolStackName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo);
    virtual bool GetInterfaceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo);
    virtual bool GetPortName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo);
    virtual bool StartLineTrace(uint32_t handle, const CStdStr& fileName, CErrorInfo* errorInfo);
    virtual bool StopLineTrace(uint32_t handle, CErrorInfo* errorInfo);

    // The interface managers and protocol stack managers of a prototype; false (errors of the
    // look-up dropped) when the device or the stack is not found.
    virtual bool AddInterfaceManager(const CStdStr& deviceName, const CStdStr& stackName,
                                     std::unique_ptr<CInterfaceManager> interfaceManager);
    virtual bool FindInterfaceManager(const CStdStr& deviceName, const CStdStr& stackName,
                                      const CStdStr& interfaceName, CInterfaceManager** interfaceManager);
    virtual std::unique_ptr<CInterfaceManager> RemoveInterfaceManager(const CStdStr& deviceName,
                                                                      const CStdStr& stackName,
                                                                      CInterfaceManager* interfaceManager);
    bool AddProtocolStackManager(const CStdStr& deviceName, std::unique_ptr<CProtocolStackManager> manager) override;
    bool FindProtocolStackManager(const CStdStr& deviceName, const CStdStr& stackName,
                                          CProtocolStackManager** manager) override;
    virtual std::unique_ptr<CProtocolStackManager> RemoveProtocolStackManager(const CStdStr& deviceName,
                                                                              CProtocolStackManager* manager);

    // A new manager with instance key 0, without devices; the caller owns it.
    virtual std::unique_ptr<CDeviceCommandSetManager> Clone() const;

    const std::vector<std::unique_ptr<CDeviceBase>>& GetDevices() const { return m_devices; }

private:
    // The prototype of the name, or none.
    CDeviceBase* FindDevice(const CStdStr& deviceName) const;
    // The prototype of the name, or a new one from the factory (created set), given the
    // manager's key and events; 0x10000005 for an empty name or one the factory does not know.
    bool CreateDevice(const CStdStr& deviceName, CDeviceBase** device, std::unique_ptr<CDeviceBase>& created,
                      CErrorInfo* errorInfo);
    // The frame of the Add operations: the device, the work on it, and a new device kept only
    // when the work succeeded.
    bool AddDeviceWith(const CStdStr& deviceName, CErrorInfo* errorInfo,
                       const std::function<bool(CDeviceBase&)>& work);
    // The prototype and its protocol stack manager of the stack: 0x10000005, 0x10000006.
    bool FindDeviceAndStackManager(const CStdStr& deviceName, const CStdStr& stackName,
                                   CProtocolStackManager** manager, CErrorInfo* errorInfo);
    // The prototype under the manager lock, running the work on it; 0x10000005 when none.
    bool WithDevice(const CStdStr& deviceName, CErrorInfo* errorInfo, const std::function<bool(CDeviceBase&)>& work);
    // Makes the device's gateway for the stack and registers a clone: the handle, or 0 with
    // 0x10000010 (no gateway for a stack the family supports) or the given code.
    uint32_t RegisterDevice(CDeviceBase& device, const CStdStr& stackName, CProtocolStackManager* manager,
                            uint32_t psHandle, uint32_t failureCode, CErrorInfo* errorInfo);
    // The first steps of the opens that open a PS handle: the registry (0x10000002 without one),
    // the prototype and its protocol stack manager of the stack.
    bool FindStackManagerToOpen(const CStdStr& deviceName, const CStdStr& stackName, CProtocolStackManager** manager,
                                CErrorInfo* errorInfo);
    // After those opens opened the PS handle: RegisterDevice with 0x10000001 as the failure code;
    // on failure the PS handle is closed again unless another handle runs on it.
    uint32_t RegisterOnOpenedHandle(const CStdStr& deviceName, const CStdStr& stackName,
                                    CProtocolStackManager* manager, uint32_t psHandle, CErrorInfo* errorInfo);
    // Closes the handles whose stack runs through the device of the gateway handle, and frees the
    // PS handles that still have it as their lower end.
    bool CloseSubDevices(uint32_t gatewayHandle, CErrorInfo* errorInfo);

    std::vector<std::unique_ptr<CDeviceBase>> m_devices;
};
