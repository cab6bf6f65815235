/*
 * Hands the caller ownership of a newly made, default-constructed CMcpDeviceInfo.
 */
#include "drivers/handles/DvxMcpHndl.h"

#include "drivers/usb/HidDeviceInfo.h"

std::unique_ptr<CUsbDeviceInfo> CDvxMcpHndlBase::CreateRecord() const
{
    return std::make_unique<CMcpDeviceInfo>();
}
