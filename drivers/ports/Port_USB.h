// CPort_USB: a port of the interface "USB", one per USB driver. The driver text chooses its
// gateway ("FTD2xx" the FTDI bridge, "HID" the maker's HID devices, "MCP" the USB-to-SPI bridges,
// "CDC" the CDC devices) and gives it the accepted device ids; the port hands the gateway the interface's USB device cache,
// declares the two timing settings of the USB gateways and owns one "USB ReadData" and one
// "USB WriteData" command whose descriptions it gives as its command information.
#pragma once

#include "drivers/ports/CommandPairPort.h"
#include "interface/Command_I_USB.h"
#include "interface/UsbDeviceInfoHandling.h"

#include <memory>
#include <vector>

class CPort_USB : public CCommandPairPort<CCommand_I_USB, CUsbDeviceInfoHandling>
{
public:
    CPort_USB();

    std::unique_ptr<CPortBase> Clone() override;
    // Splits the text into the driver name (before the first blank, compared without case) and
    // the device-id list (after it), replaces the gateway by a clone of the prototype or a new
    // gateway of the driver and keeps it only when it could be set up and put its listing off.
    bool InitGateway(const CStdStr& driverText, CGatewayIToDrv* interfaceGateway) override;
    // The gateway's port names again, listed now; false without a gateway (and no error).
    bool UpdatePortNames(CErrorInfo* errorInfo) override;

protected:
    // The gateway of the USB driver name (compared without case); none for another name.
    std::unique_ptr<CGatewayIToDrv> CreateGateway(const CStdStr& driverName) const override;

private:
    friend class CCommandPairPort<CCommand_I_USB, CUsbDeviceInfoHandling>;
    CPort_USB(CPort_USB& source) = default;
};

// Empties the list and appends the USB driver names "FTD2xx", "HID", "MCP", "CDC".
void GetUsbDriverNames(std::vector<CStdStr>& names);
