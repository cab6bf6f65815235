// CInterface_USB: the interface "USB" of the maker's USB devices; one port template per USB driver
// (FTDI bridge, HID, SPI bridge, CDC), no interface gateway.
#pragma once

#include "interface/BusInterface.h"

class CInterface_USB : public CBusInterface
{
public:
    CInterface_USB();

    std::unique_ptr<CInterfaceBase> Clone() const override;
    // Empties the USB device cache and lets every port template re-read its port names; false
    // without a USB device-info handling.
    bool UpdatePortNames(CErrorInfo* errorInfo) override;
};
