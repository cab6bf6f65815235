// CPort_USB: a port of the interface "USB", one per USB driver. The driver text chooses its
// gateway ("FTD2xx" the FTDI bridge; "HID", "MCP" and "CDC" are listed without a route yet) and
// gives it the accepted device ids; the port hands the gateway the interface's USB device cache,
// declares the two timing settings of the USB gateways and owns one "USB ReadData" and one
// "USB WriteData" command whose descriptions it gives as its command information.
#pragma once

#include "interface/Command_I_USB.h"
#include "interface/PortBase.h"

#include <memory>
#include <vector>

class CUsbDeviceInfoHandling;

class CPort_USB : public CPortBase
{
public:
    CPort_USB();
    ~CPort_USB() override;

    // A copy with a cloned gateway, the same interface name, device cache and journal, and new
    // commands; this port's name is emptied.
    std::unique_ptr<CPortBase> Clone() override;
    // Splits the text into the driver name (before the first blank, compared without case) and
    // the device-id list (after it), replaces the gateway by a clone of the prototype or a new
    // gateway of the driver and keeps it only when it could be set up and list its port names.
    bool InitGateway(const CStdStr& driverText, CGatewayIToDrv* interfaceGateway) override;
    bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling) override;
    // The gateway's port names again; false without a gateway (and no error).
    bool UpdatePortNames(CErrorInfo* errorInfo) override;
    bool GetCommandInfo(CStdStr* text) override;
    void SetJournal(CCommandJournal* journal) override;
    void ResetJournal() override;
    bool InitErrorHandling() override;

    using CPortBase::ResetJournal;
    using CPortBase::SetJournal;

private:
    CPort_USB(CPort_USB& source);

    std::unique_ptr<CCommand_I_USB> m_readCommand;
    std::unique_ptr<CCommand_I_USB> m_writeCommand;
    CUsbDeviceInfoHandling* m_deviceInfoHandling = nullptr;
};

// Empties the list and appends the USB driver names "FTD2xx", "HID", "MCP", "CDC".
void GetUsbDriverNames(std::vector<CStdStr>& names);
