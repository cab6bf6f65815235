// CDeviceBase: the base of the device classes of the device command set layer, one per family.
// A device knows its name, owns the protocol stack managers through which it reaches its stacks,
// interfaces and ports, owns the device-to-protocol-stack gateway of the stack a handle is open
// on, runs device commands through that gateway and passes its managers' notifications up to
// the device manager's sinks with its name first. The device command set manager keeps one
// device per name as a prototype; every open handle runs on a clone of it, which owns its own
// gateway copy but no protocol stack managers.
#pragma once

#include "core/command/CommandJournal.h"
#include "core/command/CommandRoot.h"
#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"
#include "core/gateway/Gateway.h"
#include "core/text/StdStr.h"
#include "protocol/ProtocolStackManagerEvents.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDeviceManagerEvents;
class CProtocolStackManager;

class CDeviceBase : public CIProtocolStackManagerEvents
{
public:
    // Empty name, key 0, no journal, no events, no managers, no gateway.
    CDeviceBase();
    CDeviceBase& operator=(const CDeviceBase&) = delete;
    ~CDeviceBase() override;

    // The managers' notifications, passed on to the device manager's sinks with the device name
    // in front; nothing happens without a device manager events object.
    virtual void OnStackManagerEvent();
    void OnStackEvent(CStdStr stackName) override;
    void OnInterfaceEvent(CStdStr stackName, CStdStr interfaceName) override;
    void OnPortEvent(CStdStr stackName, CStdStr interfaceName, CStdStr portName) override;

    // A new device of the same class; the base has none.
    virtual std::unique_ptr<CDeviceBase> Clone() const;
    // Same name byte for byte and same instance key.
    virtual bool IsEqual(const CDeviceBase* other) const;
    // The family's stacks; false in the base.
    virtual bool GetSupportedProtocolStackNames(std::vector<CStdStr>* names, CErrorInfo* errorInfo);

    // Name selections through the protocol stack managers: the stacks of all managers without
    // duplicates (0x10000002 for a null list); interfaces, ports and transfer rates from the
    // manager that holds the stack (0x10000006 when none does).
    virtual bool GetProtocolStackNameSelection(std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    virtual bool GetInterfaceNameSelection(const CStdStr& stackName, std::vector<CStdStr>* names,
                                           CErrorInfo* errorInfo);
    virtual bool GetPortNameSelection(const CStdStr& stackName, const CStdStr& interfaceName,
                                      std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    virtual bool GetBaudrateSelection(const CStdStr& stackName, const CStdStr& interfaceName,
                                      const CStdStr& portName, std::vector<int32_t>* baudrates,
                                      CErrorInfo* errorInfo);
    virtual bool GetDeviceName(CStdStr* name) const;
    // Makes the interface scan its ports again; 0x10000006 when no manager holds the stack.
    virtual bool UpdateInterface(const CStdStr& stackName, const CStdStr& interfaceName, CErrorInfo* errorInfo);

    // The device takes the manager over and listens to it; false for none, or for a manager the
    // device holds already.
    virtual bool AddProtocolStackManager(std::unique_ptr<CProtocolStackManager> manager);
    // Hands the manager back and stops listening to it; none when the device does not hold it.
    virtual std::unique_ptr<CProtocolStackManager> RemoveProtocolStackManager(CProtocolStackManager* manager);
    // The first manager that knows the handle and holds its stack, or the first that holds the
    // stack; otherwise the default manager (none in the base).
    virtual bool FindProtocolStackManagerByHandle(uint32_t psHandle, CProtocolStackManager** manager);
    virtual bool FindProtocolStackManager(const CStdStr& stackName, CProtocolStackManager** manager);
    virtual bool GetDefaultProtocolStackManagerByHandle(uint32_t psHandle, CProtocolStackManager** manager);
    virtual bool GetDefaultProtocolStackManager(const CStdStr& stackName, CProtocolStackManager** manager);

    // The stack with one port, with one interface and all its ports, or with all its interfaces,
    // in the manager that holds the stack (else the first, else a new one), followed by the
    // family's default settings of each interface added. An empty stack name is true and does
    // nothing; a stack the family does not support is false without an error.
    virtual bool AddProtocolStackPort(const CStdStr& stackName, const CStdStr& interfaceName,
                                      const CStdStr& portName, CErrorInfo* errorInfo);
    virtual bool AddProtocolStackInterface(const CStdStr& stackName, const CStdStr& interfaceName,
                                           CErrorInfo* errorInfo);
    virtual bool AddProtocolStack(const CStdStr& stackName, CErrorInfo* errorInfo);
    // The stack so that it reaches its bus through the gateway device, which is itself reached by
    // the gateway stack; the manager is chosen as above, and no default settings are given.
    virtual bool AddGatewayProtocolStack(const CStdStr& stackName, const CStdStr& gatewayDeviceName,
                                         const CStdStr& gatewayStackName, CErrorInfo* errorInfo);
    // Every stack of the family; false in the base.
    virtual bool InitProtocolStacks(CErrorInfo* errorInfo);
    // Replaces the gateway by the family's one for the stack; false in the base.
    virtual bool InitGateway(const CStdStr& stackName);

    // The transfer-rate list of an interface, given to every manager; true only when all take it.
    virtual bool SetProtocolStackSetting(const CStdStr& stackName, const CStdStr& interfaceName,
                                         const std::vector<int32_t>& baudrates);
    // The family's transfer rate and time-out of an interface; false in the base.
    virtual bool SetDefaultProtocolStackSettings(CProtocolStackManager* manager, const CStdStr& stackName,
                                                 const CStdStr& interfaceName);
    // Transfer rate and time-out of an interface in every manager; true only when all take them.
    virtual bool SetProtocolStackSettings(const CStdStr& stackName, const CStdStr& interfaceName, uint32_t baudrate,
                                          uint32_t timeout);

    // The journal of the device and its managers.
    virtual void SetJournal(CCommandJournal* journal);
    virtual void ResetJournal();

    // Attaches the gateway and the journal, runs the command on the manager and handle below and
    // detaches both again. Without a gateway the command cannot run.
    virtual bool ExecuteCommand(CCommandRoot* command, CProtocolStackManager* manager, uint32_t psHandle,
                                uintptr_t transactionHandle);
    // The family's command information; false in the base.
    virtual bool GetCommandInfo(CStdStr* text);
    // The gateway's locking mode; false without a gateway.
    virtual bool SetGatewayLockingMode(int mode);
    // A new error stamp without producer; the families stamp theirs.
    virtual bool InitErrorHandling();
    virtual bool DeleteErrorHandling();
    virtual bool SetInstanceKey(int32_t instanceKey);
    virtual void SetDeviceManagerEvents(CDeviceManagerEvents* events);
    // False in the base.
    virtual bool IsProtocolStackSupported(const CStdStr& stackName);

    CGateway* GetGateway() const { return m_gateway.get(); }
    CCommandJournal* GetJournal() const { return m_journal; }
    CDeviceManagerEvents* GetDeviceManagerEvents() const { return m_deviceManagerEvents; }
    int32_t GetInstanceKey() const { return m_instanceKey; }
    CErrorHandling* GetErrorHandling() const { return m_errorHandling.get(); }
    const std::vector<std::unique_ptr<CProtocolStackManager>>& GetProtocolStackManagers() const
    {
        return m_protocolStackManagers;
    }

protected:
    // Name, journal, events and key of the source, a clone of its gateway, no managers and a new
    // error stamp: the start of a family's clone.
    CDeviceBase(const CDeviceBase& source);

    void SetDeviceName(const CStdStr& name) { m_name = name; }
    // Deletes the gateway the device had and keeps the new one (or none).
    void SetGateway(std::unique_ptr<CGateway> gateway);

private:
    enum class EAddScope
    {
        Port,
        Interface,
        Stack,
    };
    bool AddProtocolStackWith(EAddScope scope, const CStdStr& stackName, const CStdStr& interfaceName,
                              const CStdStr& portName, CErrorInfo* errorInfo);
    // The manager that holds the stack, else the first, else a new one (created).
    CProtocolStackManager* SelectProtocolStackManager(const CStdStr& stackName,
                                                      std::unique_ptr<CProtocolStackManager>& created);
    // The manager of the stack, or 0x10000006.
    CProtocolStackManager* GetStackManagerOrError(const CStdStr& stackName, CErrorInfo* errorInfo);
    template <class TEvent>
    void FireDeviceEvent(TEvent event);

    CStdStr m_name;
    CCommandJournal* m_journal = nullptr;
    CDeviceManagerEvents* m_deviceManagerEvents = nullptr;
    std::vector<std::unique_ptr<CProtocolStackManager>> m_protocolStackManagers;
    std::unique_ptr<CGateway> m_gateway;
    int32_t m_instanceKey = 0;
    std::unique_ptr<CErrorHandling> m_errorHandling;
};
