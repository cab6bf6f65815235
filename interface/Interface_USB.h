// CInterface_USB: the interface "USB" of the maker's USB devices; one port template per USB driver
// (FTDI bridge, HID, SPI bridge, CDC), no interface gateway, the USB device cache as its
// device-info handling.
#pragma once

#include "interface/BusInterface.h"

class CInterface_USB : public CBusInterface
{
public:
    CInterface_USB();

    std::unique_ptr<CInterfaceBase> Clone() const override;
    bool HasDriverRoute() const override;
    // Empties the USB device cache and lets every port template re-read its port names; false
    // without a USB device cache.
    bool UpdatePortNames(CErrorInfo* errorInfo) override;

protected:
    std::unique_ptr<CPortBase> CreatePortTemplate() const override;
    bool IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const override;
};
