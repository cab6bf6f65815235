// CGatewayUSBWithoutDriver: the gateway of a USB driver whose route this build does not carry
// yet (HID, SPI bridge, CDC). It lists no port, so that the USB interface can set up all its
// port templates; an open of any name fails with 0x20000004.
#pragma once

#include "interface/GatewayIToDrv.h"

#include <memory>

class CGatewayUSBWithoutDriver : public CGatewayIToDrv
{
public:
    CGatewayUSBWithoutDriver();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;
    // Lists nothing: true with no port names.
    bool ReadPortNames() override;
    bool OpenPort(const CStdStr& portName, CErrorInfo* errorInfo) override;
};
