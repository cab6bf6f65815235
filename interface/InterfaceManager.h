// CInterfaceManager: the layer manager of the interface layer (layer 1). A protocol stack makes
// one with the instance key of its communication model, lets it build the interface objects of
// the kinds it supports, opens ports through it (each open port is an interface handle from
// 0x10001 on) and runs its interface commands on those handles. The manager holds its interface
// objects, one device-info handling per kind and the event source of the protocol stacks; the
// handles live in the handle registry of its key, which every manager of that key shares.
//
// Locks, outer to inner: the manager lock (operations on the interface list, open, close and
// the reopen after a device change), the entry lock of a handle keyed by the command's owner
// thread id (0 = calling thread), then the gateway's own lock.
#pragma once

#include "core/command/CommandJournal.h"
#include "core/command/CommandRoot.h"
#include "core/error/ErrorInfo.h"
#include "core/gateway/FunctionRef.h"
#include "core/text/StdStr.h"
#include "interface/DeviceInfoHandlingBase.h"
#include "interface/HandleRegistrationMap_I.h"
#include "interface/InterfaceBase.h"
#include "interface/InterfaceManagerBase.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CUsbDeviceInfoHandling;

class CInterfaceManager : public CInterfaceManagerBase
{
public:
    // Kind selectors of the settings by handle.
    static constexpr int kPortGatewaySettings = 0;
    static constexpr int kInterfaceGatewaySettings = 1;

    explicit CInterfaceManager(int32_t instanceKey);
    ~CInterfaceManager() override;

    // Journals of every interface object, or of a handle's copies.
    void SetJournal(CCommandJournal* journal) override;
    // A handle's journal; none resets it.
    bool SetHandleJournal(uint32_t handle, CCommandJournal* journal) override;
    void ResetJournal() override;
    bool ResetHandleJournal(uint32_t handle) override;
    // Runs an interface command (layer 1) on the handle's port under the handle's entry lock,
    // keyed by the owner of the command's layer parameter stack. The entry lock stays held for
    // that owner exactly while the port's driver gateway keeps its own lock for it. Reports
    // nothing itself: 0 for a missing command, a command of another layer or a handle that is
    // not registered; the command's result tells why it failed.
    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override;
    // The port's description of its interface commands for layer 1; 1 and the text untouched
    // for another layer.
    bool GetCommandInfo(uint32_t handle, int layer, CStdStr* text) override;
    // The locking mode of the handle's interface gateway; mode 1 sets the entry lock's flag.
    bool SetGatewayLockingMode(uint32_t handle, int mode) override;
    // Stamps layer 1 and "InterfaceManager".
    bool InitErrorHandling() override;
    // Settings of a handle's gateways: kind 1 the interface gateway's, kind 0 the port gateway's.
    bool SetLayerParameterText(int kind, uint32_t handle, const CStdStr& name, const CStdStr& text,
                               CErrorInfo* errorInfo) override;
    bool SetLayerParameter(int kind, uint32_t handle, const CStdStr& name, const void* data, uint32_t size,
                           CErrorInfo* errorInfo) override;
    bool GetLayerParameterText(int kind, uint32_t handle, const CStdStr& name, CStdStr* text,
                               CErrorInfo* errorInfo) override;
    bool GetLayerParameter(int kind, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                           CErrorInfo* errorInfo) override;
    // For layer 1 this manager and the handle given.
    bool GetLayerManager(uint32_t handle, int layer, CLayerManagerBase** manager, uint32_t* managerHandle) override;

    // Deletes every interface, then AddInterface for each kind in order, stopping after the
    // first that fails.
    virtual bool InitInterfaces(CErrorInfo* errorInfo);
    // Makes or finds the interface objects of every interface name the kind offers now (for the
    // CAN kinds and "Socket" one per adapter) and builds their port templates, all of them or
    // only the one of the driver; true when one name succeeded.
    virtual bool AddInterfacePort(const CStdStr& kind, const CStdStr& driverName, CErrorInfo* errorInfo);
    virtual bool AddInterface(const CStdStr& kind, CErrorInfo* errorInfo);
    // Every port template of the interface offers these baud rates; an interface name the
    // manager does not hold answers 1.
    virtual bool SetBaudrateSelection(const CStdStr& interfaceName, const std::vector<int32_t>& baudrates,
                                      CErrorInfo* errorInfo);
    // Every port template of the interface gets these default and current settings; an
    // interface name the manager does not hold answers 1.
    virtual bool InitPortSettings(const CStdStr& interfaceName, uint32_t baudrate, uint32_t timeout,
                                  CErrorInfo* errorInfo);
    // The route entries of a kind (the TwinCAT ADS routes), through a transient interface.
    virtual bool AddPortEntry(const CStdStr& kind, const CStdStr& name);
    virtual bool RemovePortEntry(const CStdStr& kind, const CStdStr& name);
    // Opens the port and answers its handle (0 on failure): the same interface and port give
    // the same handle again, a second port of an open interface does not open the interface
    // again. 0x10000007 for an interface name, 0x10000008 for a port name the manager does not
    // have.
    virtual uint32_t OpenInterfacePort(const CStdStr& interfaceName, const CStdStr& portName, CErrorInfo* errorInfo);
    // Closes the port (and the interface with its last port) and frees the handle; 0x10000003
    // for a handle that is not registered. A failed close keeps the handle.
    virtual bool ClosePort(uint32_t handle, CErrorInfo* errorInfo);
    // Closes every handle and deletes every entry of the registry, so that numbering starts at
    // 0x10001 again; stops at the first close that fails. Must not run while other threads use
    // handles of the same registry.
    virtual bool CloseAllPorts(CErrorInfo* errorInfo);
    virtual bool AreAllPortsClosed();
    // The handle of the open port (names without regard to case); 0x10000007 when no handle is
    // open on that interface, 0x10000008 when none on that port.
    virtual bool GetHandle(const CStdStr& interfaceName, const CStdStr& portName, uint32_t* handle,
                           CErrorInfo* errorInfo);
    virtual bool ResetPort(uint32_t handle, CErrorInfo* errorInfo);
    // Default settings of one port of an interface, or of the interface; 0x10000007 for an
    // interface and 0x10000008 for a port name the manager does not have.
    virtual bool GetDefaultPortSettings(const CStdStr& interfaceName, const CStdStr& portName, uint32_t* baudrate,
                                        uint32_t* timeout, CErrorInfo* errorInfo);
    virtual bool GetDefaultPortSettings(const CStdStr& interfaceName, uint32_t* baudrate, uint32_t* timeout,
                                        CErrorInfo* errorInfo);
    virtual bool SetDefaultPortSettings(const CStdStr& interfaceName, const CStdStr& portName, uint32_t baudrate,
                                        uint32_t timeout, CErrorInfo* errorInfo);
    virtual bool SetDefaultPortSettings(const CStdStr& interfaceName, uint32_t baudrate, uint32_t timeout,
                                        CErrorInfo* errorInfo);
    // Whether an interface object of that name exists (without regard to case).
    virtual bool IsInterfaceName(const CStdStr& interfaceName);
    // As AddInterfacePort and AddInterface, then every interface whose name is not among the
    // names the kind offers now is deleted, whatever its kind.
    virtual bool UpdateInterfacePort(const CStdStr& kind, const CStdStr& driverName, CErrorInfo* errorInfo);
    virtual bool UpdateInterface(const CStdStr& kind, CErrorInfo* errorInfo);
    // Every port template of the interface re-reads its port names; a port that cannot reports
    // 0x10000010.
    virtual bool UpdatePortNames(const CStdStr& interfaceName, CErrorInfo* errorInfo);
    // After adapters were plugged in or out: refreshes the interface's device and port lists and
    // reopens, under their old handles, the open ports flagged for it.
    virtual bool OnInterfaceChanged(const CStdStr& interfaceName);
    // The names of the interface objects, in list order; 0x10000002 for a null list.
    virtual bool GetInterfaceNames(std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    virtual bool GetPortNames(const CStdStr& interfaceName, std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    virtual bool GetBaudrateSelection(const CStdStr& interfaceName, const CStdStr& portName,
                                      std::vector<int32_t>* baudrates, CErrorInfo* errorInfo);
    virtual bool GetPortModes(const CStdStr& interfaceName, std::vector<CStdStr>* modes, CErrorInfo* errorInfo);
    virtual bool GetPortModes(const CStdStr& interfaceName, const CStdStr& portName, std::vector<CStdStr>* modes,
                              CErrorInfo* errorInfo);
    // A count that moves after every change that may alter the settings of an open port or of a
    // handle above it in this process (a setting, a close, a reopen); whoever keeps a copy of such
    // settings reads them again once the count moved.
    static uint64_t GetSettingsStamp();
    // Moves the count when it goes, after the change that it covers.
    class CSettingsChangeNote
    {
    public:
        CSettingsChangeNote() = default;
        ~CSettingsChangeNote() { NoteSettingsChange(); }
        CSettingsChangeNote(const CSettingsChangeNote&) = delete;
        CSettingsChangeNote& operator=(const CSettingsChangeNote&) = delete;
    };

    // The operations on one handle: 0x10000003 for handle 0 or a handle that is not registered,
    // 0x10000001 when the entry cannot be locked or has no copies; run under the entry lock of
    // the calling thread, which they release at the end.
    virtual bool GetPortSettings(uint32_t handle, uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo);
    virtual bool SetPortSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout, bool changeOnly,
                                 CErrorInfo* errorInfo);
    virtual bool GetOptionWord(uint32_t handle, uint16_t* value, CErrorInfo* errorInfo);
    virtual bool SetOptionWord(uint32_t handle, uint16_t value, CErrorInfo* errorInfo);
    virtual bool GetPortMode(uint32_t handle, uint16_t* mode, CErrorInfo* errorInfo);
    virtual bool SetPortMode(uint32_t handle, uint16_t mode, CErrorInfo* errorInfo);
    virtual bool GetInterfaceName(uint32_t handle, CStdStr* interfaceName, CErrorInfo* errorInfo);
    virtual bool GetPortName(uint32_t handle, CStdStr* portName, CErrorInfo* errorInfo);
    // The driver name (such as "FTD2xx" or "RS232") and device filter of the port's gateway.
    virtual bool GetDeviceFilter(uint32_t handle, CStdStr* driverName, CStdStr* deviceFilter,
                                 CErrorInfo* errorInfo);
    // The line trace of the bytes the port moves, into a file.
    virtual bool StartTrace(uint32_t handle, const CStdStr& fileName, CErrorInfo* errorInfo);
    virtual bool StopTrace(uint32_t handle, CErrorInfo* errorInfo);
    // A new manager built like this one, with instance key 0.
    virtual std::unique_ptr<CInterfaceManager> CreateInstance() const;

    CHandleRegistrationMap_I* GetRegistry() const { return m_registry; }

protected:
    // The first interface whose name equals the name without regard to case.
    bool FindInterface(const CStdStr& interfaceName, CInterfaceBase** interfaceObject) const;
    bool FindPortByNames(const CStdStr& interfaceName, const CStdStr& portName, CPortBase** port) const;

    CHandleRegistrationMap_I* m_registry = nullptr;
    std::vector<std::unique_ptr<CInterfaceBase>> m_interfaces;
    std::map<CStdStr, std::unique_ptr<CDeviceInfoHandlingBase>, CStdStrLess> m_deviceInfoHandlings;
    // The USB device cache, shared with the other managers of the instance key, so that it
    // outlives the registry's copies of the USB interface.
    CUsbDeviceInfoHandling* m_usbDeviceInfoHandling = nullptr;

private:
    static void NoteSettingsChange();
    bool GetOrCreateInterface(const CStdStr& kind, const CStdStr& interfaceName,
                              std::unique_ptr<CInterfaceBase>& created, CInterfaceBase** interfaceObject,
                              CErrorInfo* errorInfo);
    void AssignDeviceInfoHandling(CInterfaceBase& interfaceObject);
    bool RemoveInterface(const CStdStr& interfaceName);
    bool KeepOnlyInterfaces(const std::vector<CStdStr>& interfaceNames);
    // The interface names the kind offers now (for one of its drivers, or all); a kind whose
    // driver route this build does not have reports 0x10000010.
    bool GetKindInterfaceNames(const CStdStr& kind, const CStdStr* driverName, std::vector<CStdStr>* names,
                               CErrorInfo* errorInfo);
    // Steps shared by the add and update operations: every interface name the kind offers,
    // made or found, with its port templates built; the names in names.
    // False when the names cannot be had.
    bool BuildKindInterfaces(const CStdStr& kind, const CStdStr* driverName, std::vector<CStdStr>& names,
                             bool& anyBuilt, CErrorInfo* errorInfo);
    void DeleteInterfaces();

    // The operations on one handle share their frame: look-up, entry lock of the calling thread,
    // both copies, the work, release.
    bool RunOnHandle(uint32_t handle, CErrorInfo* errorInfo, bool reportFailure,
                     CFunctionRef<bool(CInterfaceBase&, CPortBase&)> work);
    // The operations on an interface by name share theirs: manager lock, look-up (0x10000007 and
    // false when no interface has the name), the work.
    bool RunOnInterface(const CStdStr& interfaceName, CErrorInfo* errorInfo, CFunctionRef<bool(CInterfaceBase&)> work);

    bool ReopenPorts(const CStdStr& interfaceName);
    bool ReopenPort(const CStdStr& interfaceName, const CStdStr& portName);
    bool ReopenInterfacePort(const CStdStr& interfaceName, const CStdStr& portName);
    bool I_OpenInterfacePort(uint32_t handle, const CStdStr& portName, const CInterfaceBase& interfaceObject,
                             CPortBase& portTemplate, CPortBase* registeredPort);
    // Whether the device of the open USB port is plugged in: its port chain (from the USB device
    // cache) found in the USB device tree.
    bool IsUsbDevicePresent(const CStdStr& interfaceName, const CStdStr& portName);
};
