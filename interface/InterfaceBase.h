// CInterfaceBase: the base of the interface classes per bus. An interface holds one port
// template per driver of its bus and, for the buses that have one, the interface gateway that
// opens and closes the adapter. The manager keeps a private copy of the interface and of the
// port template that serves a port for each handle; most operations forward to the gateway or
// to the port given, and report a missing object through the error info.
#pragma once

#include "core/command/CommandJournal.h"
#include "core/command/CommandRoot.h"
#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"
#include "core/text/StdStr.h"
#include "interface/GatewayIToDrv.h"
#include "interface/PortBase.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDeviceInfoHandlingBase;
class CInterfaceManagerEvents;

class CInterfaceBase
{
public:
    CInterfaceBase();
    CInterfaceBase& operator=(const CInterfaceBase&) = delete;
    virtual ~CInterfaceBase();

    // A leaf stores its class name, "CInterface_" and its kind.
    virtual void InitClassName() = 0;
    // A copy of the interface (leaves copy themselves); the base has none.
    virtual std::unique_ptr<CInterfaceBase> Clone() const;
    // The other has the same interface name (byte for byte) and the same instance key.
    virtual bool IsEqual(const CInterfaceBase* other) const;
    virtual bool SetInterfaceName(const CStdStr& interfaceName);
    // Leaves create the port template of the driver, or all of theirs; the base answers 0.
    virtual bool InitPort(const CStdStr& driverName, CErrorInfo* errorInfo);
    virtual bool InitPorts(CErrorInfo* errorInfo);
    virtual bool SetBaudrateSelection(const std::vector<int32_t>& baudrates);
    virtual bool InitPortSettings(uint32_t baudrate, uint32_t timeout);
    virtual bool OpenInterface(CErrorInfo* errorInfo);
    // Hands the interface gateway to the port, then opens the named port through it.
    virtual bool OpenPort(CPortBase* port, const CStdStr& portName, CErrorInfo* errorInfo);
    // On success the interface gateway is deleted.
    virtual bool CloseInterface(CErrorInfo* errorInfo);
    virtual bool ClosePort(CPortBase* port, CErrorInfo* errorInfo);
    virtual bool ResetInterface(CErrorInfo* errorInfo);
    virtual bool IsPortOpen(CPortBase* port, const CStdStr& portName, CErrorInfo* errorInfo);
    // The defaults of the template that serves the port name; 0x10000008 when none does.
    virtual bool GetDefaultPortSettings(const CStdStr& portName, uint32_t* baudrate, uint32_t* timeout,
                                        CErrorInfo* errorInfo);
    // The defaults of the interface gateway, else of the first template.
    virtual bool GetDefaultPortSettings(uint32_t* baudrate, uint32_t* timeout);
    virtual bool SetDefaultPortSettings(const CStdStr& portName, uint32_t baudrate, uint32_t timeout,
                                        CErrorInfo* errorInfo);
    // The interface gateway and every template.
    virtual bool SetDefaultPortSettings(uint32_t baudrate, uint32_t timeout, CErrorInfo* errorInfo);
    virtual bool ResetPort(CPortBase* port, CErrorInfo* errorInfo);
    // The position of the first template whose interface name equals the name without regard to
    // case; -1 and false when none has it.
    virtual bool GetPortIndex(const CStdStr& name, int16_t* index) const;
    // The first template of that interface name (without regard to case) that offers the port
    // name (exactly); the out value stays untouched when none does.
    virtual bool FindPort(const CStdStr& interfaceName, const CStdStr& portName, CPortBase** port) const;
    virtual bool AddPortEntry(const CStdStr& name);
    virtual bool RemovePortEntry(const CStdStr& name);
    virtual bool UpdatePortNames(CErrorInfo* errorInfo);
    virtual bool UpdatePorts(const std::vector<CPortBase*>& openPorts, CErrorInfo* errorInfo);
    // The port names of every template, without duplicates (compared without regard to case),
    // sorted by byte order.
    virtual bool GetPortNames(std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    virtual bool GetPortModes(std::vector<CStdStr>* modes, CErrorInfo* errorInfo);
    virtual bool GetBaudrateSelection(const CStdStr& portName, std::vector<int32_t>* baudrates,
                                      CErrorInfo* errorInfo);
    virtual bool GetPortSettings(CPortBase* port, uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo);
    virtual bool SetPortSettings(CPortBase* port, uint32_t baudrate, uint32_t timeout, bool changeOnly,
                                 CErrorInfo* errorInfo);
    virtual bool GetOptionWord(uint16_t* value) const;
    virtual bool SetOptionWord(uint16_t value);
    virtual bool GetInterfaceName(CStdStr* interfaceName) const;
    virtual bool GetPortName(const CPortBase* port, CStdStr* portName) const;
    virtual bool ExecuteCommand(CCommandRoot* command, CPortBase* port, uintptr_t transactionHandle);
    virtual bool SetMode(int mode);
    virtual bool StartTrace(CPortBase* port, const CStdStr& fileName, CErrorInfo* errorInfo);
    virtual bool StopTrace(CPortBase* port, CErrorInfo* errorInfo);
    // A fresh error handling; leaves stamp layer 1 and "Interface_" with their kind.
    virtual bool InitErrorHandling();
    virtual bool DeleteErrorHandling();
    virtual bool SetInstanceKey(int32_t instanceKey);
    // Leaves keep the handling when it is of their bus's class; the base answers 1.
    virtual bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling);
    // Append the own interface name; leaves that list adapters append the names of the
    // interfaces their kind offers (for one driver, or for all of theirs).
    virtual bool GetInterfaceNames(const CStdStr& driverName, std::vector<CStdStr>* names);
    virtual bool GetInterfaceNames(std::vector<CStdStr>* names);
    virtual void SetJournal(CCommandJournal* journal);
    virtual void ResetJournal();
    virtual void SetEventsSource(CInterfaceManagerEvents* eventsSource);
    virtual void DeletePorts();

    // False while this build has no driver route for the interface's kind; its listings and
    // port templates then fail with 0x10000010 "Function not supported".
    virtual bool HasDriverRoute() const;
    // Where the interface's ports come from, for the reason a port is not offered; empty when
    // that needs no word.
    virtual CStdStr DescribePortSource() const;
    // The Error line for an open of a port that the interface does not offer: the ports it
    // offers and where they come from.
    void ReportUnlistedPort(const CStdStr& portName);

    const CStdStr& GetName() const { return m_interfaceName; }
    const CStdStr& GetClassName() const { return m_className; }
    int32_t GetInstanceKey() const { return m_instanceKey; }
    CGatewayIToDrv* GetInterfaceGateway() const { return m_gateway.get(); }
    CCommandJournal* GetJournal() const { return m_journal; }
    CInterfaceManagerEvents* GetEventsSource() const { return m_eventsSource; }
    CErrorHandling* GetErrorHandling() const { return m_errorHandling.get(); }
    const std::vector<std::unique_ptr<CPortBase>>& GetPortTemplates() const { return m_ports; }

protected:
    // Copies the instance key, the journal, the event source, the names and the option word,
    // clones the interface gateway, makes a fresh error handling and no port templates.
    CInterfaceBase(const CInterfaceBase& source);

    // Sets the code with the interface's stamp into the error info when one is given.
    void SetError(uint32_t code, CErrorInfo* errorInfo) const;

    int32_t m_instanceKey = 0;
    std::unique_ptr<CErrorHandling> m_errorHandling;
    std::unique_ptr<CGatewayIToDrv> m_gateway;
    CCommandJournal* m_journal = nullptr;
    CInterfaceManagerEvents* m_eventsSource = nullptr;
    CStdStr m_interfaceName;
    std::vector<std::unique_ptr<CPortBase>> m_ports;
    uint16_t m_optionWord = 0;
    CStdStr m_className = "CInterfaceBase";
};
