// CPortBase: the base of the port classes per bus. A port template stands for one driver of its
// interface; its driver gateway knows which port names that driver offers now. A handle's copy
// of a port opens one of those names and runs the handle's interface commands on its gateway.
// Almost every operation keeps a small piece of state or forwards to the gateway.
#pragma once

#include "core/command/CommandJournal.h"
#include "core/command/CommandRoot.h"
#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"
#include "core/text/StdStr.h"
#include "interface/GatewayIToDrv.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDeviceInfoHandlingBase;
class CInterfaceManagerEvents;

class CPortBase
{
public:
    // Both names empty, no gateway, no journal, no event source, reopen flag 0.
    CPortBase();
    CPortBase& operator=(const CPortBase&) = delete;
    virtual ~CPortBase();

    // A copy of the port (leaves copy themselves); the base has none.
    virtual std::unique_ptr<CPortBase> Clone();
    // The port name equals the name byte for byte.
    virtual bool HasPortName(const CStdStr& name) const;
    // Leaves replace their gateway by a clone of the interface gateway or, without one, by a new
    // gateway of the driver named by the text's first word; the base answers 0.
    virtual bool InitGateway(const CStdStr& driverText, CGatewayIToDrv* interfaceGateway);
    // The base keeps its own gateway and answers 1; the CAN ports take a clone of the given one.
    virtual bool SetGateway(CGatewayIToDrv* gateway);
    virtual bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling);
    virtual bool SetInterfaceName(const CStdStr& interfaceName);
    virtual bool SetBaudrateSelection(const std::vector<int32_t>& baudrates);
    virtual bool InitPortSettings(uint32_t baudrate, uint32_t timeout);
    virtual bool InitPortMode(uint16_t mode);
    // On success the name becomes the port name; without a gateway 0 and no error.
    virtual bool OpenPort(const CStdStr& portName, CErrorInfo* errorInfo);
    virtual bool IsPortOpen(const CStdStr& portName, CErrorInfo* errorInfo);
    // On success the gateway is deleted: a closed port cannot be used again.
    virtual bool ClosePort(CErrorInfo* errorInfo);
    virtual bool SetReopenFlag();
    virtual bool ResetReopenFlag();
    virtual int GetReopenFlag() const;
    virtual bool ReloadDevices();
    virtual bool GetDefaultPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo);
    virtual bool ResetPort(CErrorInfo* errorInfo);
    virtual bool IsPortName(const CStdStr& name);
    virtual bool SetDefaultPortSettings(uint32_t baudrate, uint32_t timeout, CErrorInfo* errorInfo);
    virtual bool GetDevicePath(const CStdStr& portName, CStdStr* devicePath, CErrorInfo* errorInfo);
    // The base answers 0 with 0x10000010; the USB port re-reads its port names.
    virtual bool UpdatePortNames(CErrorInfo* errorInfo);
    virtual bool UpdateUsbDeviceInfos(const std::vector<CPortBase*>& openPorts, CErrorInfo* errorInfo);
    virtual bool RefreshPortNames(const std::vector<CPortBase*>& openPorts, CErrorInfo* errorInfo);
    virtual bool GetPortNames(std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    virtual bool GetBaudrateSelection(std::vector<int32_t>* baudrates, CErrorInfo* errorInfo);
    virtual bool GetPortModes(std::vector<CStdStr>* modes, CErrorInfo* errorInfo);
    virtual bool GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo);
    virtual bool SetPortSettings(uint32_t baudrate, uint32_t timeout, bool changeOnly, CErrorInfo* errorInfo);
    virtual bool GetPortMode(uint16_t* mode, CErrorInfo* errorInfo);
    virtual bool SetPortMode(uint16_t mode, CErrorInfo* errorInfo);
    virtual bool SetPortName(const CStdStr& portName);
    virtual bool GetPortName(CStdStr* portName) const;
    virtual bool GetInterfaceName(CStdStr* interfaceName) const;
    // The driver name and device filter the gateway got; without a gateway 0.
    virtual bool GetDeviceFilter(CStdStr* driverName, CStdStr* deviceFilter);
    // Lends the port's gateway and journal to the command for one execution without a
    // lower-layer object or handle; the transaction handle goes to the journal unchanged.
    virtual bool ExecuteCommand(CCommandRoot* command, uintptr_t transactionHandle);
    // Leaves describe their interface commands; the base answers 0.
    virtual bool GetCommandInfo(CStdStr* text);
    virtual void SetJournal(CCommandJournal* journal);
    virtual bool SetJournal(uint32_t handle, CCommandJournal* journal);
    virtual void ResetJournal();
    virtual bool ResetJournal(uint32_t handle);
    virtual bool StartTrace(const CStdStr& fileName, CErrorInfo* errorInfo);
    virtual bool StopTrace(CErrorInfo* errorInfo);
    // A fresh error handling; leaves stamp layer 1 and "Port_" with their kind.
    virtual bool InitErrorHandling();
    virtual bool DeleteErrorHandling();
    virtual void SetEventsSource(CInterfaceManagerEvents* eventsSource);

    CGatewayIToDrv* GetGateway() const { return m_gateway.get(); }
    CCommandJournal* GetJournal() const { return m_journal; }
    CInterfaceManagerEvents* GetEventsSource() const { return m_eventsSource; }
    CErrorHandling* GetErrorHandling() const { return m_errorHandling.get(); }

protected:
    // Copies both names, the reopen flag, the journal and the event source, clones the gateway
    // and makes a fresh error handling.
    CPortBase(const CPortBase& source);

    // Sets the code with the port's stamp into the error info when one is given.
    void SetError(uint32_t code, CErrorInfo* errorInfo) const;
    // Replaces the producer of the error handling by one of layer 1 with the name.
    void StampProducer(const char* producerName);

    std::unique_ptr<CErrorHandling> m_errorHandling;
    std::unique_ptr<CGatewayIToDrv> m_gateway;
    CCommandJournal* m_journal = nullptr;
    CInterfaceManagerEvents* m_eventsSource = nullptr;
    CStdStr m_interfaceName;
    CStdStr m_portName;
    int m_reopenFlag = 0;
};
