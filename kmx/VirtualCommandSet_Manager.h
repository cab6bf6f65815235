// CVirtualCommandSet_Manager: the manager of the KMX layer (layer 4, "Application Layer"), the
// one object through which the communication model reaches devices. It keeps one prototype
// virtual device per registered kind (which owns the device command set managers of its devices),
// opens a virtual device on a device through that DCS manager, hands out KMX handles from the
// registry of its instance key (0x40001 on), runs commands on a handle and closes handles. A
// layer-4 command runs through the handle's own virtual device copy and its gateway; a command of
// a lower layer goes straight to the DCS manager with the handle's DCS handle.
//
// Locks, outer to inner: the manager lock (opening, closing, the combination calls and the
// virtual device name selection), the entry lock of a handle (keyed by the command's lock owner
// for commands, by the calling thread otherwise), then the gateway lock and the locks of the
// layers below. A command whose lower layer keeps its lock for the command's owner leaves the
// entry lock held by that owner, so that the owner's next command runs under the same hold while
// the commands of other owners wait. Every other handle operation leaves a hold of its thread as
// it was.
#pragma once

#include "core/layer/RoutedLayerManager.h"
#include "kmx/HandleRegistrationMap_KMX.h"
#include "kmx/VirtualCommandSet_ManagerBase.h"
#include "kmx/VirtualDeviceBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CVirtualCommandSet_Manager
    : public CRoutedLayerManager<CVirtualCommandSet_ManagerBase, CHandleRegistrationMap_KMX>
{
public:
    // Takes the registry of the key (the communication model passes the low 32 bits of its own
    // address).
    explicit CVirtualCommandSet_Manager(int32_t instanceKey = 0);
    // Lets go of the registry and deletes the virtual devices with their DCS managers.
    ~CVirtualCommandSet_Manager() override;

    // Stamps layer 4 and "VirtualCommandSetManager"; false without error handling.
    bool InitErrorHandling() override;
    std::unique_ptr<CVirtualCommandSet_ManagerBase> CreateInstance() const override;

    // Runs the command on the handle (see above). Without registry or command: 0, the command
    // untouched. Handle 0 or not registered (or closed while the command waited for it): the
    // command fails with 0x10000003 "Handle not valid".
    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override;
    // Command information and the gateway locking mode (no entry lock), the journal of a
    // handle's copy and its DCS handle, the layer parameters of a handle (see
    // CHandleRegistrationMap_KMX) and the manager of a layer: see CRoutedLayerManager.

    // The eight kinds of the factory, and what one kind supports (a kind made for the question
    // is not kept).
    bool GetVirtualDeviceNames(std::vector<CStdStr>* names) override;
    bool GetSupportedDeviceNames(const CStdStr& virtualDeviceName, std::vector<CStdStr>* names,
                                 CErrorInfo* errorInfo) override;
    bool GetSupportedProtocolStackNames(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                        std::vector<CStdStr>* names, CErrorInfo* errorInfo) override;

    // Combinations, under the manager lock: the virtual device (made when the manager has none of
    // that name; 0x10000004 for a name the factory does not know, an empty name answers 0 without
    // error) registers the device below; a virtual device made for a call that fails is deleted.
    bool AddDevicePort(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                       const CStdStr& interfaceName, const CStdStr& portName, CErrorInfo* errorInfo) override;
    bool AddDeviceInterface(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                            const CStdStr& interfaceName, CErrorInfo* errorInfo) override;
    bool AddGatewayProtocolStack(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                 const CStdStr& stackName, const CStdStr& gatewayDeviceName,
                                 const CStdStr& gatewayStackName, CErrorInfo* errorInfo) override;
    // Settings of an interface of a held virtual device; one the manager does not hold answers
    // true and nothing is done, a refusal 0x10000001.
    bool SetProtocolStackSetting(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                 const CStdStr& stackName, const CStdStr& interfaceName,
                                 const std::vector<int32_t>& baudrates, CErrorInfo* errorInfo) override;
    bool SetProtocolStackSettingsByName(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                        const CStdStr& stackName, const CStdStr& interfaceName, uint32_t baudrate,
                                        uint32_t timeout, CErrorInfo* errorInfo) override;

    // Opening, under the manager lock: 0x10000002 without registry, 0x10000004 for a virtual
    // device the manager does not hold, 0x10000005 for a device it keeps no DCS manager for, the
    // errors of the layers below, and 0x10000001 when the gateway or the registration fails after
    // the device was opened (which is closed again then).
    uint32_t OpenDevice(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                        const CStdStr& interfaceName, const CStdStr& portName, CErrorInfo* errorInfo) override;
    // The same on an open protocol stack handle, which is never closed here.
    // A device reached through the device of the open gateway handle (a CANopen node behind a
    // drive): 0x10000003 for a gateway handle that is not open, then the device command set
    // layer's errors; 0x10000001 when the virtual device cannot take it (the new device handle is
    // closed again).
    uint32_t OpenSubDevice(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                           uint32_t gatewayHandle, CErrorInfo* errorInfo) override;
    uint32_t OpenDeviceOnProtocolStack(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                       uint32_t protocolStackHandle, CErrorInfo* errorInfo) override;

    // Closing, under the manager lock; a close waits for a command of another owner running on
    // the handle. 0x10000003 for a handle that is 0 or not registered; a failure below leaves the
    // handle open and registered. CloseDevice closes the DCS handle unless another entry holds it.
    bool CloseDeviceKeepProtocolStack(uint32_t handle, uint32_t protocolStackHandle, CErrorInfo* errorInfo) override;
    // A gateway handle closes the handles reached through it first, so that none outlives it.
    bool CloseDevice(uint32_t handle, CErrorInfo* errorInfo) override;
    // Closes the handles reached through the gateway handle's device, which stays open;
    // 0x10000003 for a gateway handle that is not open.
    bool CloseSubDevices(uint32_t gatewayHandle, CErrorInfo* errorInfo) override;
    // Close every handle, from the front, and remove every entry; they stop at the first close
    // that fails and leave the remaining entries, whose handles keep their values (and are never
    // given out twice). Afterwards the numbering starts again at 0x40001.
    bool CloseAllDevicesKeepProtocolStack(uint32_t protocolStackHandle, CErrorInfo* errorInfo) override;
    bool CloseAllDevices(CErrorInfo* errorInfo) override;
    // True when no handle is open (free entries do not count); false without registry.
    bool IsEmpty() override;

    // The first handle, in list order, whose five names (virtual device, device, stack, interface,
    // port; without regard to case) or whose virtual device, device and layer-3 "NodeId" match. A
    // free entry met on the way stops the search with 0x10000001; otherwise no match gives the
    // deepest level any entry reached: 0x10000004, 0x10000005, 0x10000006, 0x10000007 or
    // 0x10000008 by names, 0x10000004, 0x10000005 or 0x10000017 by node id. No manager lock.
    bool FindHandleByNodeId(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                            const CLayerParameterStack* layerParameters, uint32_t* handle,
                            CErrorInfo* errorInfo) override;
    bool FindHandleByNames(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                           const CStdStr& interfaceName, const CStdStr& portName, uint32_t* handle,
                           CErrorInfo* errorInfo) override;

    // Name selections of what has been registered: the held virtual devices (under the manager
    // lock; 0x10000002 for a null vector), and the others from the held virtual device of that
    // name (0x10000001 when the manager holds none).
    bool GetVirtualDeviceNameSelection(std::vector<CStdStr>* names, CErrorInfo* errorInfo) override;
    bool GetDeviceNameSelection(const CStdStr& virtualDeviceName, std::vector<CStdStr>* names,
                                CErrorInfo* errorInfo) override;
    bool GetProtocolStackNameSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                       std::vector<CStdStr>* names, CErrorInfo* errorInfo) override;
    bool GetInterfaceNameSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                   const CStdStr& stackName, std::vector<CStdStr>* names,
                                   CErrorInfo* errorInfo) override;
    bool GetPortNameSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                              const CStdStr& interfaceName, std::vector<CStdStr>* names,
                              CErrorInfo* errorInfo) override;
    bool GetBaudrateSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                              const CStdStr& interfaceName, const CStdStr& portName, std::vector<int32_t>* baudrates,
                              CErrorInfo* errorInfo) override;
    bool UpdateInterface(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                         const CStdStr& interfaceName, CErrorInfo* errorInfo) override;

    // Per-handle operations under the handle's entry lock for the calling thread: 0x10000003 for
    // a handle that is 0 or not registered, 0x10000001 when the entry no longer holds what the
    // operation needs (and when the protocol stack handle or the virtual device name cannot be
    // given); otherwise the answer and errors of the layer below. SetProtocolStackSettings first
    // offers the time-out to the handle's gateway (WriteIfDifferent).
    bool GetProtocolStackHandle(uint32_t handle, uint32_t* protocolStackHandle, CErrorInfo* errorInfo) override;
    // The handle of the gateway that carries the handle: 0x10000001 when the handle is not
    // reached through a device; 0 (without error) when the gateway device's handle is not one of
    // this manager's.
    bool GetGatewayHandle(uint32_t handle, uint32_t* gatewayHandle, CErrorInfo* errorInfo) override;
    // The default transfer rate and time-out of an interface of the device, with the errors of
    // the device command set layer.
    bool GetInterfaceSettings(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                              const CStdStr& interfaceName, uint32_t* baudrate, uint32_t* timeout,
                              CErrorInfo* errorInfo) override;
    bool GetProtocolStackSettings(uint32_t handle, uint32_t* baudrate, uint32_t* timeout,
                                  CErrorInfo* errorInfo) override;
    bool SetProtocolStackSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout, bool changeOnly,
                                  CErrorInfo* errorInfo) override;
    bool GetVirtualDeviceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override;
    bool GetDeviceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override;
    bool GetProtocolStackName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override;
    bool GetInterfaceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override;
    bool GetPortName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override;
    bool StartLineTrace(uint32_t handle, const CStdStr& fileName, CErrorInfo* errorInfo) override;
    bool StopLineTrace(uint32_t handle, CErrorInfo* errorInfo) override;

    // The managers of the layers below, reached through the DCS manager that the held virtual
    // device keeps for the device (or through the virtual device itself for its DCS managers);
    // they report no error and answer 0 when the names are not found.
    bool AddInterfaceManager(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                             std::unique_ptr<CInterfaceManager> interfaceManager) override;
    bool GetInterfaceManager(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                             const CStdStr& interfaceName, CInterfaceManager** interfaceManager) override;
    std::unique_ptr<CInterfaceManager> RemoveInterfaceManager(const CStdStr& virtualDeviceName,
                                                              const CStdStr& deviceName, const CStdStr& stackName,
                                                              CInterfaceManager* interfaceManager) override;
    bool AddProtocolStackManager(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                 std::unique_ptr<CProtocolStackManager> manager) override;
    bool GetProtocolStackManager(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                 const CStdStr& stackName, CProtocolStackManager** manager) override;
    std::unique_ptr<CProtocolStackManager> RemoveProtocolStackManager(const CStdStr& virtualDeviceName,
                                                                      const CStdStr& deviceName,
                                                                      CProtocolStackManager* manager) override;
    bool AddDeviceManager(const CStdStr& virtualDeviceName, std::unique_ptr<CDeviceCommandSetManager> manager) override;
    bool GetDeviceManager(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                          CDeviceCommandSetManager** manager) override;
    std::unique_ptr<CDeviceCommandSetManager> RemoveDeviceManager(const CStdStr& virtualDeviceName,
                                                                  CDeviceCommandSetManager* manager) override;

    // The held virtual device of that name (without regard to case), or none.
    bool FindVirtualDevice(const CStdStr& virtualDeviceName, CVirtualDeviceBase** virtualDevice) const;

protected:
    // Makes a virtual device of the kind by name: the factory. False for a name it does not know.
    virtual bool MakeVirtualDevice(const CStdStr& virtualDeviceName,
                                   std::unique_ptr<CVirtualDeviceBase>& virtualDevice) const;

private:
    // The held virtual device, or a new one (created set; the caller keeps or drops it), given
    // the manager's instance key and events source. An empty name answers false without error.
    bool FindOrCreateVirtualDevice(const CStdStr& virtualDeviceName, CVirtualDeviceBase** virtualDevice,
                                   std::unique_ptr<CVirtualDeviceBase>& created, CErrorInfo* errorInfo);
    // The held virtual device and the DCS manager it keeps for the device: 0x10000004, 0x10000005.
    bool CheckNames(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                    CDeviceCommandSetManager** dcsManager, CErrorInfo* errorInfo);
    // The frame of the combination calls.
    bool AddCombination(const CStdStr& virtualDeviceName, CErrorInfo* errorInfo,
                        const std::function<bool(CVirtualDeviceBase&)>& registration);
    // The frame of the name selections that the held virtual device answers.
    bool WithVirtualDevice(const CStdStr& virtualDeviceName, CErrorInfo* errorInfo,
                           const std::function<bool(CVirtualDeviceBase&)>& work);
    // The frame of the forwarders to the DCS manager of the device.
    bool WithDeviceManager(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                           const std::function<bool(CDeviceCommandSetManager&)>& work);
    // After the device was opened below: the prototype's gateway for the device and the entry; on
    // failure the DCS handle is given up again (undo) and 0x10000001 reported.
    uint32_t RegisterOpenedDevice(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                  CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                  const std::function<void()>& undo, CErrorInfo* errorInfo);
    // The frame of the opens on the DCS manager that the virtual device keeps for the device,
    // under the manager lock: 0x10000002 without registry, CheckNames, then open below and
    // RegisterOpenedDevice, which gives the DCS handle up with undo when it fails.
    uint32_t OpenOnDeviceManager(const CStdStr& virtualDeviceName, const CStdStr& deviceName, CErrorInfo* errorInfo,
                                 const std::function<uint32_t(CDeviceCommandSetManager&)>& open,
                                 const std::function<void(CDeviceCommandSetManager&, uint32_t)>& undo);
    // The handles, in list order, whose device is reached through the device of the gateway's
    // route.
    std::vector<uint32_t> CollectSubDeviceHandles(const SRoute& gatewayRoute) const;
    // The walk of the two handle searches: match answers how many of the levels, in order, an
    // entry meets (all of them: found); codeByDepth names the error of the deepest level reached.
    bool FindHandle(const std::function<int(const SRoute&)>& match, int levels,
                    const std::vector<uint32_t>& codeByDepth, uint32_t* handle, CErrorInfo* errorInfo);

    std::vector<std::unique_ptr<CVirtualDeviceBase>> m_virtualDevices;
};
