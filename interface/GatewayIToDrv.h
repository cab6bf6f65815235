// CGatewayIToDrv: the base of every gateway between the interface layer (layer 1) and a driver.
// It keeps the port settings (supported baud rates, default and current baud rate and time-out,
// port mode), the port names the driver offers, the names that tie it to its interface and
// driver, the optional line trace of the bytes moved and the link to the port's listeners, and
// gives every driver operation a default answer, so that a derived gateway overrides only what
// its driver supports.
#pragma once

#include "core/gateway/FunctionRef.h"
#include "core/gateway/Gateway.h"
#include "core/text/StdStr.h"

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class CDeviceInfoHandlingBase;
class CEventsSourceBase;
class CLayerManagerBase;
class CPortBase;

class CGatewayIToDrv : public CGateway
{
public:
    CGatewayIToDrv();
    ~CGatewayIToDrv() override;

    // Every concrete gateway overrides both; the base answers none and 0.
    std::unique_ptr<CGateway> Clone() const override;
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;

    // Copies, unless other is this: both layer numbers, the settings, the interface object
    // name, interface name, port names, baud rates, default and current settings, port mode,
    // driver name and device filter. Not copied: error handling, lock, mode, open port name,
    // trace state and listener source.
    virtual CGatewayIToDrv& Assign(const CGatewayIToDrv& other);
    virtual bool SetDeviceFilter(const CStdStr& driverName, const CStdStr& deviceFilter);
    // A bus's gateway keeps the handling when it is of its bus's class, else none; always true.
    virtual bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling);
    virtual bool SetBaudrateSelection(const std::vector<int32_t>& baudrates);
    // The defaults, then the current settings from the defaults.
    virtual bool InitPortSettings(uint32_t baudrate, uint32_t timeout);
    virtual bool InitPortMode(uint16_t mode);
    // Fills the port names from the driver; the base answers false.
    virtual bool ReadPortNames();
    // USB gateways rescan their devices and mark those of the given open ports whose device came
    // back for reopening; the base answers true.
    virtual bool UpdateUsbDeviceInfos(const std::vector<CPortBase*>& openPorts);
    virtual bool RefreshPortNames();
    virtual bool AddRoute(const CStdStr& name);
    virtual bool RemoveRoute(const CStdStr& name);
    virtual bool OpenInterface(const CStdStr& interfaceName, CErrorInfo* errorInfo);
    virtual bool ResetInterface(CErrorInfo* errorInfo);
    virtual bool CloseInterface(CErrorInfo* errorInfo);
    virtual bool OpenPort(const CStdStr& portName, CErrorInfo* errorInfo);
    virtual bool IsPortOpen(const CStdStr& portName);
    virtual bool ReloadDevices();
    virtual bool ClosePort(CErrorInfo* errorInfo);
    virtual bool ResetPort(CErrorInfo* errorInfo);
    // Either output may be absent.
    virtual bool GetDefaultPortSettings(uint32_t* baudrate, uint32_t* timeout);
    // The current baud rate and time-out, each where its output is present; true.
    bool GetCurrentPortSettings(uint32_t* baudrate, uint32_t* timeout) const;
    virtual bool GetDeviceFilter(CStdStr* driverName, CStdStr* deviceFilter);
    // The base: an entry of the port names equal byte for byte.
    virtual bool IsPortName(const CStdStr& name);
    virtual bool SetDefaultPortSettings(uint32_t baudrate, uint32_t timeout);
    virtual bool GetDevicePath(const CStdStr& portName, CStdStr& devicePath);
    // Replace the list's content; an absent list answers false with 0x10000002.
    virtual bool GetPortNames(std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    virtual bool GetBaudrateSelection(std::vector<int32_t>* baudrates, CErrorInfo* errorInfo);
    // The base answers false with 0x10000001.
    virtual bool GetPortModes(std::vector<CStdStr>* modes, CErrorInfo* errorInfo);
    virtual bool SetPortSettings(uint32_t baudrate, uint32_t timeout, bool changeOnly, CErrorInfo* errorInfo);
    virtual bool GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo);
    virtual bool SetPortMode(uint16_t mode, CErrorInfo* errorInfo);
    virtual bool GetPortMode(uint16_t* mode, CErrorInfo* errorInfo);
    virtual bool SetInterfaceName(const CStdStr& interfaceName);
    virtual bool SetInterfaceObjectName(const CStdStr& interfaceObjectName);
    // CAN and socket gateways rescan their adapters and answer their names; the base false.
    virtual bool UpdateDeviceInfos(std::vector<CStdStr>* names);
    // Opens the named trace file (replacing an existing one) and switches the trace on; false
    // while a trace runs, and false with 0x10000001 for an empty name or a file that does not
    // open (the trace stays off).
    virtual bool StartTrace(const CStdStr& fileName, CErrorInfo* errorInfo);
    // Closes the trace file and switches the trace off; false when no file was open.
    virtual bool StopTrace();
    virtual bool SetListenerSource(CEventsSourceBase* listenerSource);

    // Appends the name unless an entry equal byte for byte is there.
    void AddPortName(const CStdStr& name);
    // Whether the list equals the port names entry by entry; the list is consumed either way.
    bool IsPortNameListEqual(std::vector<CStdStr>& names);
    // Trace lines of a transfer: the bytes handed over for a write, the bytes received for a
    // read; nothing without bytes or without the count done.
    void TraceWriteData(bool succeeded, const uint8_t* bytes, uint32_t toDo, const uint32_t* done,
                        const CStdStr& extraText = CStdStr());
    void TraceReadData(bool succeeded, const uint8_t* bytes, uint32_t toDo, const uint32_t* done,
                       const CStdStr& extraText = CStdStr());
    void TracePortSettings(uint32_t baudrate, uint32_t timeout);
    // False when no file is open; otherwise closes it (the trace stays on, without file).
    bool CloseTraceFile();
    // Tells every sink of the listener source that the port names of the interface changed.
    void NotifyPortListeners();

    const CStdStr& GetInterfaceName() const { return m_interfaceName; }
    const CStdStr& GetInterfaceObjectName() const { return m_interfaceObjectName; }
    const std::vector<CStdStr>& GetPortNameList() const { return m_portNames; }
    bool IsTraceOn() const { return m_traceOn; }

protected:
    // The frame of every concrete ProcessCommand: refuses (false, command untouched) an absent
    // command, a command of another layer than the upper one and a lower-layer object of another
    // layer than the lower one; writes the IN and OUT trace lines with the class name as caller
    // text; answers what the dispatch answers (false for an id that the gateway does not handle,
    // leaving the command untouched). With a closing text, that text is logged in place of the OUT
    // line.
    bool RunCommandFrame(CCommandRoot* command, CLayerManagerBase* lowerLayer, const char* className,
                         CFunctionRef<bool(CCommandRoot&)> dispatch, const char* closingText = nullptr);
    // The command frame with a dispatch by command id to the gateway's handler of that id; an id
    // without handler answers false.
    template <class TGateway>
    bool DispatchCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, const char* className,
                         std::initializer_list<std::pair<uint32_t, bool (TGateway::*)(CCommandRoot&)>> handlers)
    {
        return RunCommandFrame(command, lowerLayer, className, [this, handlers](CCommandRoot& current) {
            for (const auto& [commandId, handler] : handlers)
            {
                if (current.GetCommandId() == commandId)
                {
                    return (static_cast<TGateway*>(this)->*handler)(current);
                }
            }
            return false;
        });
    }
    // The frame of a handler: under the gateway lock for the command's owner (false without a
    // result when it cannot be taken) the body runs with an empty error info; its answer and error
    // info become the command's result.
    bool RunLockedCommand(CCommandRoot& command, CFunctionRef<bool(CErrorInfo&)> body);
    // A write command: the bytes of input parameter 0 (none without them) go to the writer; return
    // parameter 0 is the count it reports written (4 bytes), also after a failure.
    using WriteFunction =
        CFunctionRef<bool(const uint8_t* data, uint32_t count, uint32_t& written, CErrorInfo& errorInfo)>;
    bool RunWriteCommand(CCommandRoot& command, WriteFunction write);
    // A read command: input parameter 0 is the count; a count above the largest is refused with
    // 0x1000000C before anything is allocated; otherwise the reader fills the gateway's read
    // buffer, grown to the count, and return parameter 0 takes the bytes it reports read.
    using ReadFunction = CFunctionRef<bool(uint8_t* buffer, uint32_t count, uint32_t& read, CErrorInfo& errorInfo)>;
    bool RunReadCommand(CCommandRoot& command, uint32_t maxCount, ReadFunction read);
    // Sets the code with the gateway's stamp into the error info when one is given.
    void SetError(uint32_t code, CErrorInfo* errorInfo) const;
    // Replaces the producer of the error handling by one of layer 1 with the name; concrete
    // gateways call it from their constructor and their InitErrorHandling.
    void StampProducer(const char* producerName);

    CStdStr m_interfaceObjectName;
    CStdStr m_interfaceName;
    std::vector<CStdStr> m_portNames;
    std::vector<int32_t> m_baudrates;
    uint32_t m_defaultBaudrate = 0;
    uint32_t m_defaultTimeout = 0;
    uint32_t m_currentBaudrate = 0;
    uint32_t m_currentTimeout = 0;
    CStdStr m_driverName;
    CStdStr m_deviceFilter;
    CStdStr m_openPortName;
    uint16_t m_portMode = 0;
    CEventsSourceBase* m_listenerSource = nullptr;

private:
    // The head "Line %.8X: Thread %i Time: ...; " of a trace line.
    CStdStr TraceHead();
    void TraceData(const char* direction, bool succeeded, const uint8_t* bytes, uint32_t toDo, uint32_t done,
                   uint32_t dumped, const CStdStr& extraText);
    // Writes the line and CR LF; 0 when no file is open.
    int WriteTraceLine(const CStdStr& line);

    // One read buffer for the gateway's life, grown to the largest read asked for.
    std::vector<uint8_t> m_readBuffer;
    CStdStr m_traceFileName;
    // Made when a trace starts, so that the many gateways that never trace carry no stream.
    std::unique_ptr<std::ofstream> m_traceFile;
    uint32_t m_traceLineNumber = 0;
    uint32_t m_traceStartTick = 0;
    uint32_t m_previousTraceTime = 0;
    bool m_traceOn = false;
};

// The gateway's clone as an interface-to-driver gateway; none for none.
std::unique_ptr<CGatewayIToDrv> CloneGatewayIToDrv(const CGatewayIToDrv* gateway);
