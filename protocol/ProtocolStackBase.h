// CProtocolStackBase: the common base of the protocol stacks. A stack stands for one protocol and
// the routes below it: it owns the interface managers that hold the interfaces and ports it may
// use, the device command set managers that hold the devices through which it may be carried
// (a gateway device), the gateways that carry its commands to the interface layer or to such a
// device, the pre-built commands that describe its catalogue, and on the serial stacks a
// port-update worker. The
// protocol stack manager keeps one stack per name as a template; every protocol-stack handle runs
// its commands on a private copy (Clone) that the handle registry keeps.
#pragma once

#include "core/command/CommandJournal.h"
#include "core/command/Command_PS.h"
#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"
#include "core/gateway/Gateway.h"
#include "core/platform/DvxCriticalSection.h"
#include "core/platform/DvxProcessSemaphore.h"
#include "core/text/StdStr.h"
#include "interface/InterfaceManagerEvents.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class CGatewayDeviceManager;
class CInterfaceManager;
class CInterfacePlugInManager;
class CLayerManagerBase;
class CProtocolStackManagerEvents;

class CProtocolStackBase : public CIInterfaceManagerEvents
{
public:
    // What a stack gives every port of an interface it adds: the baud rates offered and the
    // default and current baud rate and time-out.
    struct SPortDefaults
    {
        std::vector<int32_t> baudrates;
        uint32_t baudrate;
        uint32_t timeout;
    };

    CProtocolStackBase();
    CProtocolStackBase& operator=(const CProtocolStackBase&) = delete;
    ~CProtocolStackBase() override;

    // Interface-manager events, passed on to the sinks of the manager's event source with the
    // stack name first.
    void OnInterfaceManagerEvent() override;
    void OnInterfaceEvent(CStdStr interfaceName) override;
    void OnPortEvent(CStdStr interfaceName, CStdStr portName) override;

    // A copy for one handle: name, time-out, baud rate, instance key, journal, event source and
    // copies of the gateways, without interface managers, worker or port semaphore. The base
    // has none.
    virtual std::unique_ptr<CProtocolStackBase> Clone() const;
    // The same name (byte for byte) and the same instance key.
    virtual bool IsEqual(const CProtocolStackBase* other) const;

    // Route set-up. An empty interface name answers 1 and does nothing; a name the stack does not
    // accept answers 0 without error. The interface goes to the interface manager that knows it,
    // else to the last one; the stack makes its own interface manager only while it has none.
    virtual bool InitInterface(const CStdStr& interfaceName, CErrorInfo* errorInfo);
    // InitInterface for each default interface of the stack; the base answers 0.
    virtual bool InitInterfaces(CErrorInfo* errorInfo);
    virtual bool InitPort(const CStdStr& interfaceName, const CStdStr& portName, CErrorInfo* errorInfo);
    // Leave the interface manager with this interface (and port) only; 0x10000007 without one.
    virtual bool InitInterfacePortOnly(const CStdStr& interfaceName, const CStdStr& portName, CErrorInfo* errorInfo);
    virtual bool InitInterfaceOnly(const CStdStr& interfaceName, CErrorInfo* errorInfo);
    // The interface re-reads its port names; 0x10000007 when no interface manager knows it.
    virtual bool UpdateInterface(const CStdStr& interfaceName, CErrorInfo* errorInfo);
    // A new look at the interface's ports after adapters were plugged in or out: the interface
    // manager re-reads them and reopens the ports in use. 0 without an interface manager or for
    // a name the stack does not accept. The value is passed on unused.
    virtual bool UpdatePorts(const CStdStr& interfaceName, int value);

    // Name selections and settings through the interface manager that knows the interface
    // (0x10000007 when none does).
    // The union of the interface managers' interface names (after the worker's update);
    // 0x10000002 without a list.
    virtual bool GetInterfaceNames(std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    virtual bool GetPortNames(const CStdStr& interfaceName, std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    virtual bool GetBaudrateSelection(const CStdStr& interfaceName, const CStdStr& portName,
                                      std::vector<int32_t>* baudrates, CErrorInfo* errorInfo);
    virtual bool GetDefaultPortSettings(const CStdStr& interfaceName, const CStdStr& portName, uint32_t* baudrate,
                                        uint32_t* timeout, CErrorInfo* errorInfo);
    virtual bool GetDefaultInterfaceSettings(const CStdStr& interfaceName, uint32_t* baudrate, uint32_t* timeout,
                                             CErrorInfo* errorInfo);
    virtual bool SetDefaultPortSettings(const CStdStr& interfaceName, const CStdStr& portName, uint32_t baudrate,
                                        uint32_t timeout, CErrorInfo* errorInfo);
    virtual bool SetDefaultInterfaceSettings(const CStdStr& interfaceName, uint32_t baudrate, uint32_t timeout,
                                             CErrorInfo* errorInfo);
    // Every interface manager's baud-rate list or default settings for the interface; 1 only
    // when all succeed (1 without interface managers).
    virtual bool SetBaudRateList(const CStdStr& interfaceName, const std::vector<int32_t>& baudrates);
    virtual bool SetDefaultSettings(const CStdStr& interfaceName, uint32_t baudrate, uint32_t timeout);
    // The interface kind's two text operations (the TwinCAT ADS routes) through the interface
    // manager that knows the interface; 0 without error when none does, 1 for a name the stack
    // does not accept.
    virtual bool InterfaceKindCall(const CStdStr& interfaceName, const CStdStr& text, CErrorInfo* errorInfo);
    virtual bool InterfaceKindCall2(const CStdStr& interfaceName, const CStdStr& text, CErrorInfo* errorInfo);

    // The stack name; false without an out name.
    virtual bool GetName(CStdStr* name) const;

    // Takes the interface manager over and subscribes the stack to its events (once); false
    // without a manager.
    virtual bool AddInterfaceManager(std::unique_ptr<CInterfaceManager> manager);
    // Unsubscribes the stack and hands the manager back; none when the list does not hold it.
    virtual std::unique_ptr<CInterfaceManager> RemoveInterfaceManager(CInterfaceManager* manager);
    // The first interface manager that has an interface of that name; false (and none) otherwise.
    virtual bool FindInterfaceManager(const CStdStr& interfaceName, CInterfaceManager** manager);

    // Makes the gateway to the interface layer for the interface (replacing the one there was);
    // the base answers 0 and makes none.
    virtual bool CreateGateway(const CStdStr& interfaceName);

    // The gateway-device route. The device is one of the device command set layer through which
    // the stack is carried; the device's stack is the one by which that device itself is reached.
    // An empty device name answers 1 and does nothing; a device the stack cannot be carried
    // through answers 0 without an error. The device goes to the device command set manager that
    // knows it, else to the last one; the stack makes its own only while it has none.
    virtual bool AddGatewayDevice(const CStdStr& deviceName, const CStdStr& deviceStackName, CErrorInfo* errorInfo);
    // Makes the gateway that carries the stack's commands as commands of the device (replacing
    // the one there was); the base answers 0 and makes none.
    virtual bool CreateDeviceGateway(const CStdStr& deviceName);
    // Whether the stack can be carried through the device of that name; the base answers 0.
    virtual bool IsDeviceSupported(const CStdStr& deviceName) const;
    // The first device command set manager that has a device of that name; false (and none)
    // otherwise.
    virtual bool FindDeviceCommandSetManager(const CStdStr& deviceName, CGatewayDeviceManager** manager);
    // The union of the device command set managers' device names; 0x10000002 without a list.
    virtual bool GetDeviceNames(std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    // The stacks set up for the device; 0x10000005 when no device command set manager has it.
    virtual bool GetDeviceProtocolStackNameSelection(const CStdStr& deviceName, std::vector<CStdStr>* names,
                                                     CErrorInfo* errorInfo);
    // Takes the manager over; false without one.
    virtual bool AddDeviceCommandSetManager(std::unique_ptr<CGatewayDeviceManager> manager);
    // The baud rate and time-out of the gateway device's handle go into the stack's fields.
    bool ReadDeviceHandleSettings(CGatewayDeviceManager* manager, uint32_t deviceHandle);
    // Kept free for later use: every stack answers 0.
    virtual bool ReservedQuery(uint32_t value, CErrorInfo* errorInfo);
    virtual bool ReservedValueCall(uint32_t value, CErrorInfo* errorInfo);
    virtual bool ReservedWordCall(uint16_t value, CErrorInfo* errorInfo);

    // Runs a protocol-stack command on the route below: under the port semaphore (when the stack
    // has one) it attaches the gateway and the journal, puts the stack's time-out into a command
    // that carries none and puts "none" back afterwards. 0 without a command.
    virtual int ExecuteCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                               uintptr_t transactionHandle);
    // The description of the stack's commands as XML text; the base answers 0.
    virtual bool GetCommandInfo(CStdStr* text);
    // The gateway's locking mode; 1 only when the gateway (if any) accepts it.
    virtual bool SetMode(int mode);
    // The journal of the stack, its interface managers and its pre-built commands.
    virtual void SetJournal(CCommandJournal* journal);
    virtual void ResetJournal();
    // The base makes a new stamp without producer; each stack stamps its own producer.
    virtual bool InitErrorHandling();
    virtual bool DeleteErrorHandling();
    // The key goes to the worker too.
    virtual bool SetInstanceKey(int32_t instanceKey);
    virtual void SetEventSource(CProtocolStackManagerEvents* eventSource);
    // Whether the stack runs on the interface of that name; the base answers 0.
    virtual bool IsInterfaceSupported(const CStdStr& interfaceName) const;

    // The port-update worker: made anew (the stack its owner) or stopped and deleted; the caller
    // sets the settle time. Delete answers 0 without a worker.
    bool InitPlugInManager();
    bool DeletePlugInManager();
    CInterfacePlugInManager* GetPlugInManager() const { return m_plugInManager.get(); }

    // The port semaphore that a handle's copy waits for around every command; set by the handle
    // registry on the copy of an interface-route handle. False when the stack has one already.
    bool SetPortSemaphore(std::unique_ptr<CDvxProcessSemaphore> semaphore);
    bool HasPortSemaphore() const { return m_portSemaphore != nullptr; }

    // The default time-out of the stack's commands and the port's baud rate, written from the
    // opened port before the handle's copy is made. The time-out also bounds a command's wait for
    // the handle's entry lock, read without that lock.
    uint32_t GetTimeout() const { return m_timeout.load(std::memory_order_relaxed); }
    void SetTimeout(uint32_t timeout) { m_timeout.store(timeout, std::memory_order_relaxed); }
    uint32_t GetBaudrate() const { return m_baudrate; }
    void SetBaudrate(uint32_t baudrate) { m_baudrate = baudrate; }
    int32_t GetInstanceKey() const { return m_instanceKey; }
    const CStdStr& GetStackName() const { return m_name; }
    // The gateway the stack's commands run through: the one to the gateway device when the stack
    // has one, else the one to the interface layer.
    CGateway* GetGateway() const { return m_deviceGateway ? m_deviceGateway.get() : m_gateway.get(); }
    CGateway* GetDeviceGateway() const { return m_deviceGateway.get(); }
    CErrorHandling* GetErrorHandling() const { return m_errorHandling.get(); }
    CCommandJournal* GetJournal() const { return m_journal; }
    size_t GetInterfaceManagerCount() const;

protected:
    // The base of every Clone: copies the settings and the gateway, nothing of the route.
    CProtocolStackBase(const CProtocolStackBase& other);

    // Puts the gateway in place of the stack's gateway (none removes it), empties the new one's
    // settings and points the pre-built commands at it.
    void ReplaceGateway(std::unique_ptr<CGateway> gateway);
    // The same for the gateway to the gateway device.
    void ReplaceDeviceGateway(std::unique_ptr<CGateway> gateway);
    // Stamps the stack's producer on layer 2; false without an error stamp.
    bool StampProducer(const char* producerName);
    // Sets the code with the stack's stamp into the error info when one is given.
    void SetError(uint32_t code, CErrorInfo* errorInfo) const;

    // The pre-built commands that describe the stack's catalogue: the stack names their ids (a
    // table of static storage) and their class; they are made on the first description (a copy
    // of the stack makes its own), carry the stack's journal and gateway and are never executed.
    using CommandMaker = std::unique_ptr<CCommand_PS> (*)(uint32_t commandId);
    template <class TCommand>
    static std::unique_ptr<CCommand_PS> MakeCommand(uint32_t commandId)
    {
        return std::make_unique<TCommand>(commandId);
    }
    void SetCommandCatalogue(std::span<const uint32_t> commandIds, CommandMaker makeCommand);
    // The document "CommandInfo" / "CommandGroup" (attribute "Name" = the stack name) with the
    // description of each pre-built command, as text. Without an out text: the given answer.
    bool WriteCommandInfo(CStdStr* text, bool answerWithoutText) const;

    // Adds the interface to the interface manager and watches it; the serial stacks that give
    // their interfaces port defaults pass them here.
    bool AddInterfaceToManager(const CStdStr& interfaceName, const SPortDefaults* portDefaults,
                               CErrorInfo* errorInfo);

    CStdStr m_name;
    std::atomic<uint32_t> m_timeout{0};
    uint32_t m_baudrate = 0;
    int32_t m_instanceKey = 0;

private:
    // The interface manager for an interface: the one that knows it, else the last one; none
    // without interface managers. Called with the list lock held.
    CInterfaceManager* SelectInterfaceManagerLocked(const CStdStr& interfaceName) const;
    CInterfaceManager* FindInterfaceManagerLocked(const CStdStr& interfaceName) const;
    // The interface manager that knows the interface, running the work on it under the list
    // lock; 0x10000007 and false when none does.
    template <class TWork>
    bool WithKnownInterfaceManager(const CStdStr& interfaceName, CErrorInfo* errorInfo, TWork work);
    template <class TWork>
    bool WithSelectedInterfaceManager(const CStdStr& interfaceName, CErrorInfo* errorInfo, TWork work);
    bool InterfaceKindCallWith(const CStdStr& interfaceName, const CStdStr& text, bool second);
    void SetCommandGateway(CGateway* gateway);
    void SetCommandJournal(CCommandJournal* journal);
    // The pre-built commands, made once.
    const std::vector<std::unique_ptr<CCommand_PS>>& GetCommands() const;

    std::unique_ptr<CErrorHandling> m_errorHandling;
    std::unique_ptr<CInterfacePlugInManager> m_plugInManager;
    CCommandJournal* m_journal = nullptr;
    CProtocolStackManagerEvents* m_eventSource = nullptr;
    std::unique_ptr<CDvxProcessSemaphore> m_portSemaphore;
    std::unique_ptr<CGateway> m_gateway;
    std::unique_ptr<CGateway> m_deviceGateway;
    // Made, and used, only under the manager lock of the stack's protocol stack manager.
    std::vector<std::unique_ptr<CGatewayDeviceManager>> m_deviceManagers;
    // The interface managers, guarded by the list lock: the port-update worker's thread walks
    // them while the host's threads add to them. Re-entrant, so that an interface manager that
    // calls back into the stack on the same thread passes.
    mutable CDvxCriticalSection m_managersLock;
    std::vector<std::unique_ptr<CInterfaceManager>> m_interfaceManagers;
    std::span<const uint32_t> m_commandIds;
    CommandMaker m_makeCommand = nullptr;
    mutable std::once_flag m_commandsMade;
    mutable std::vector<std::unique_ptr<CCommand_PS>> m_commands;
};
