// CDvxUsbNodeHndlBase: what the driver handles of the USB devices that the system shows as a
// device node (HID devices and USB-to-SPI bridges as hidraw nodes, CDC devices as tty nodes) share:
// the listing of their devices through the USB device tree as records of the handle's own class,
// the open device's descriptor and the cause of the last failure (an errno value).
#pragma once

#include "core/text/StdStr.h"
#include "drivers/handles/UsbDeviceInfo.h"

#include <cstdint>
#include <memory>

class CDvxUsbNodeHndlBase
{
public:
    CDvxUsbNodeHndlBase() = default;
    CDvxUsbNodeHndlBase(const CDvxUsbNodeHndlBase&) = delete;
    CDvxUsbNodeHndlBase& operator=(const CDvxUsbNodeHndlBase&) = delete;
    // Closes a device still open.
    virtual ~CDvxUsbNodeHndlBase();

    // The class name of the handle's records ("CHidDeviceInfo" ...).
    CStdStr GetDeviceInfoClassName() const;
    // Appends a record for every device of the tree with these ids: of the handle's class for the
    // ids of its own route (ofOwnKind), plain USB records (which the gateways do not open) for the
    // others.
    bool GetDeviceInfos(CUsbDeviceInfoList& list, uint16_t vendorId, uint16_t productId, int ofOwnKind) const;
    // Closes a device still open, then opens the record's device path.
    virtual bool OpenDevice(const CUsbDeviceInfo& record) = 0;
    // True when a device was open and is closed now.
    bool CloseDevice();
    bool IsDeviceOpen() const { return m_fd >= 0; }
    // The errno value of the last failure, 0 when there was none.
    int GetLastError() const { return m_lastError; }
    // The system's text of the last failure; "Unknown Error: 0x%.8X (%d)" for a code without one.
    CStdStr GetLastErrorText() const;

    // A new, empty record of the handle's own class.
    virtual std::unique_ptr<CUsbDeviceInfo> CreateRecord() const = 0;

protected:
    // Takes errno as the last error and answers false.
    bool Fail();
    // Takes the code as the last error and answers false.
    bool Fail(int code);

    int m_fd = -1;
    int m_lastError = 0;
};
