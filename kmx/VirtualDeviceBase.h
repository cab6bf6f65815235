// CVirtualDeviceBase: the base of the virtual devices of the KMX layer (layer 4), each standing
// for one device-neutral role ("DRIVE 3", "AXIS" ...). A prototype owns the device command set
// managers its devices are registered in, answers the name and settings queries of the open-device
// machinery and makes the KMX-to-DCS gateway of the device being opened; every open handle holds a
// clone with its own gateway and command group, through which the handle's KMX commands run.
// Events of the device command set layer are forwarded, with the virtual device's name in front,
// to the sinks of the KMX manager's events source.
#pragma once

#include "core/command/CommandJournal.h"
#include "core/command/CommandRoot.h"
#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"
#include "core/text/StdStr.h"
#include "device/DeviceCommandSetManager.h"
#include "device/DeviceManagerEvents.h"
#include "kmx/CommandGroupBase_KMX.h"
#include "kmx/VirtualDeviceManagerEvents.h"
#include "kmx/gateways/GatewayKMXtoDCS.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CIVirtualDeviceManagerEvents;

class CVirtualDeviceBase : public CIDeviceManagerEvents
{
public:
    CVirtualDeviceBase();
    CVirtualDeviceBase& operator=(const CVirtualDeviceBase&) = delete;
    // Deletes the error handling, the gateway and every owned device command set manager (the
    // kind has deleted its command group before).
    ~CVirtualDeviceBase() override;

    // The events of the device command set managers, forwarded to the events source's sinks with
    // the virtual device's name in front (a manager event becomes OnVirtualDeviceEvent); nothing
    // happens without an events source.
    void OnDeviceManagerEvent() override;
    void OnDeviceEvent(CStdStr deviceName) override;
    void OnDeviceStackEvent(CStdStr deviceName, CStdStr stackName) override;
    void OnDeviceInterfaceEvent(CStdStr deviceName, CStdStr stackName, CStdStr interfaceName) override;
    void OnDevicePortEvent(CStdStr deviceName, CStdStr stackName, CStdStr interfaceName, CStdStr portName) override;

    // A new virtual device of the same kind with a clone of the gateway, its own command group,
    // the name, instance key, journal and events source, and no device command set manager; the
    // base has none.
    virtual std::unique_ptr<CVirtualDeviceBase> Clone() const;
    // Same name (case counts) and instance key; false for null.
    virtual bool IsEqual(const CVirtualDeviceBase* other) const;
    // The device names the kind offers, in order; false for a null vector (and in the base).
    virtual bool GetSupportedDeviceNames(std::vector<CStdStr>* names) const;
    // The stacks the device's family speaks, asked of a device made for the purpose; false for a
    // name the device command set layer does not know. Reports no error.
    virtual bool GetSupportedProtocolStackNames(const CStdStr& deviceName, std::vector<CStdStr>* names,
                                                CErrorInfo* errorInfo);

    // Registrations. An empty device name answers true and does nothing. The device goes into
    // the manager that knows it already, else the first owned manager, else a new manager with
    // the instance key, which is kept only when the registration succeeds. A device the kind
    // does not support answers false.
    virtual bool AddDevicePort(const CStdStr& deviceName, const CStdStr& stackName, const CStdStr& interfaceName,
                               const CStdStr& portName, CErrorInfo* errorInfo);
    virtual bool AddDeviceInterface(const CStdStr& deviceName, const CStdStr& stackName,
                                    const CStdStr& interfaceName, CErrorInfo* errorInfo);
    // The device with every protocol stack its family supports.
    virtual bool AddSupportedDevice(const CStdStr& deviceName, CErrorInfo* errorInfo);
    // AddSupportedDevice for each of the kind's device names, stopping at the first failure; the
    // base answers false.
    virtual bool InitSupportedDevices(CErrorInfo* errorInfo);
    // The device on a stack that reaches its bus through another device (gateway device, gateway
    // stack).
    virtual bool AddGatewayProtocolStack(const CStdStr& deviceName, const CStdStr& stackName,
                                         const CStdStr& gatewayDeviceName, const CStdStr& gatewayStackName,
                                         CErrorInfo* errorInfo);

    // Name selections. The device names of all owned managers, merged without duplicates
    // (0x10000002 for a null vector); the others from the manager that knows the device
    // (0x10000001 "Internal error" when none does), with that manager's answer and errors.
    virtual bool GetDeviceNameSelection(std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    virtual bool GetProtocolStackNameSelection(const CStdStr& deviceName, std::vector<CStdStr>* names,
                                               CErrorInfo* errorInfo);
    virtual bool GetInterfaceNameSelection(const CStdStr& deviceName, const CStdStr& stackName,
                                           std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    virtual bool GetPortNameSelection(const CStdStr& deviceName, const CStdStr& stackName,
                                      const CStdStr& interfaceName, std::vector<CStdStr>* names,
                                      CErrorInfo* errorInfo);
    virtual bool GetBaudrateSelection(const CStdStr& deviceName, const CStdStr& stackName,
                                      const CStdStr& interfaceName, const CStdStr& portName,
                                      std::vector<int32_t>* baudrates, CErrorInfo* errorInfo);
    // False for a null out text.
    virtual bool GetVirtualDeviceName(CStdStr* name) const;
    // The interface of the device re-enumerates its ports (as the selections above).
    virtual bool UpdateInterface(const CStdStr& deviceName, const CStdStr& stackName, const CStdStr& interfaceName,
                                 CErrorInfo* errorInfo);

    // Takes ownership of the manager, advises this virtual device to its events and appends it;
    // a manager already owned is not appended twice. False for null.
    virtual bool AddDeviceManager(CDeviceCommandSetManager* manager);
    // Unadvises this virtual device from the manager and gives the manager back to the caller,
    // who owns it again; it is not deleted. False for null.
    virtual bool RemoveDeviceManager(CDeviceCommandSetManager* manager);
    // The first owned manager that holds the device; false (out value unchanged) when none does.
    // Without owned managers the answer is GetDefaultDeviceManager's. False for a null out value.
    virtual bool FindDeviceManager(const CStdStr& deviceName, CDeviceCommandSetManager** manager);
    // Sets the out value (when given) to null and answers false.
    virtual bool GetDefaultDeviceManager(const CStdStr& deviceName, CDeviceCommandSetManager** manager);

    // Deletes the current gateway, then makes the gateway of the kind's table for the device,
    // with the kind's settings, and hands it to the command group. False (and no gateway) when
    // the kind has no gateway for the device; the base answers false.
    virtual bool CreateGateway(const CStdStr& deviceName);

    // Interface settings, passed to every owned manager; true only when every manager succeeded
    // (true without managers).
    virtual bool SetProtocolStackSetting(const CStdStr& deviceName, const CStdStr& stackName,
                                         const CStdStr& interfaceName, const std::vector<int32_t>& baudrates);
    virtual bool SetProtocolStackSettings(const CStdStr& deviceName, const CStdStr& stackName,
                                          const CStdStr& interfaceName, uint32_t baudrate, uint32_t timeout);

    // Runs the command with this virtual device's gateway and journal attached (both detached
    // again afterwards) on the device command set manager and handle; false for a null command,
    // otherwise CCommandRoot::Execute's result.
    virtual bool ExecuteCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                uintptr_t transactionHandle);
    // The "CommandInfo" XML of the command group: the commands the gateway handles. The base
    // answers false.
    virtual bool GetCommandInfo(CStdStr* text);
    // The gateway's SetMode; true without a gateway.
    virtual bool SetGatewayLockingMode(int mode);
    // The journal of the commands run, passed on to every owned manager (the kinds also pass it
    // to their command group).
    virtual void SetJournal(CCommandJournal* journal);
    virtual void ResetJournal();
    // The base replaces the error handling by one without producer; the kinds stamp layer 4 and
    // their name.
    virtual bool InitErrorHandling();
    virtual bool DeleteErrorHandling();
    virtual bool SetInstanceKey(int32_t instanceKey);
    virtual void SetVirtualDeviceManagerEvents(CVirtualDeviceManagerEvents* events);
    // Whether the kind registers the device; the base answers false.
    virtual bool IsDeviceSupported(const CStdStr& deviceName) const;

    const CStdStr& GetName() const { return m_name; }
    CGatewayKMXtoDCS* GetGateway() const { return m_gateway.get(); }
    CCommandJournal* GetJournal() const { return m_journal; }
    CVirtualDeviceManagerEvents* GetVirtualDeviceManagerEvents() const { return m_events; }
    int32_t GetInstanceKey() const { return m_instanceKey; }
    CErrorHandling* GetErrorHandling() const { return m_errorHandling.get(); }
    // The command group, made on first use by the kind's maker and given the gateway and journal
    // the device holds then (the group serves the command description only, so most devices
    // never make theirs); null for a kind without group.
    CCommandGroupBase_KMX* GetCommandGroup() const;
    const std::vector<std::unique_ptr<CDeviceCommandSetManager>>& GetDeviceManagers() const
    {
        return m_deviceManagers;
    }

protected:
    // The copy a kind's Clone starts from: name, instance key, a clone of the gateway, journal
    // and events source; no device command set manager and no command group.
    CVirtualDeviceBase(const CVirtualDeviceBase& source);

    void SetName(const CStdStr& name) { m_name = name; }
    // Replaces the gateway; the old one is deleted.
    void SetGateway(std::unique_ptr<CGatewayKMXtoDCS> gateway) { m_gateway = std::move(gateway); }
    using CommandGroupMaker = std::unique_ptr<CCommandGroupBase_KMX> (*)();
    void SetCommandGroupMaker(CommandGroupMaker maker) { m_makeCommandGroup = maker; }
    // The group when it has been made, else null: what the gateway and journal changes reach.
    CCommandGroupBase_KMX* GetMadeCommandGroup() const { return m_commandGroup.get(); }
    // Writes the code with the virtual device's stamp when both an error info and the error
    // handling exist.
    void SetError(uint32_t code, CErrorInfo* errorInfo) const;

    std::unique_ptr<CErrorHandling> m_errorHandling;

private:
    // The frame of the four registrations.
    bool RegisterDevice(const CStdStr& deviceName, CErrorInfo* errorInfo,
                        const std::function<bool(CDeviceCommandSetManager&)>& registration);
    // The sink operation on every sink of a copy of the events source's list.
    void ForwardEvent(const std::function<void(CIVirtualDeviceManagerEvents&)>& event);

    std::vector<std::unique_ptr<CDeviceCommandSetManager>> m_deviceManagers;
    CStdStr m_name;
    // Made on first use; deleted first, before the gateway it refers to.
    CommandGroupMaker m_makeCommandGroup = nullptr;
    mutable std::once_flag m_commandGroupMade;
    mutable std::unique_ptr<CCommandGroupBase_KMX> m_commandGroup;
    std::unique_ptr<CGatewayKMXtoDCS> m_gateway;
    CCommandJournal* m_journal = nullptr;
    CVirtualDeviceManagerEvents* m_events = nullptr;
    int32_t m_instanceKey = 0;
};

// The eight virtual device names in the order of the factory: "DRIVE", "DRIVE 2", "DRIVE 3",
// "CONTROLLER", "AXIS", "PLC", "PLC 2", "SERVO". The list is cleared first; false for null.
bool VirtualDeviceNameList(std::vector<CStdStr>* names);

// Makes the virtual device of that name (compared without regard to case) with its error stamp,
// its command group and its canonical upper-case name; without instance key, events source,
// manager or gateway. An unknown name answers false and leaves the out value untouched.
bool CreateVirtualDevice(const CStdStr& virtualDeviceName, std::unique_ptr<CVirtualDeviceBase>& virtualDevice);
