// CGatewayUSBToCdcDrv: the interface-to-driver gateway of the maker's CDC devices, which the
// system shows as a tty node carrying the byte stream unchanged. "USB WriteData" and "USB
// ReadData" move the bytes straight through, each within the port's current time-out: a transfer
// that stops short goes on where it got to, for the bytes still missing (a read with an at-least
// count ends once that many came, with what else the line had). A reset purges the line;
// any baud rate the port driver takes is set; a failed open is not tried again.
#pragma once

#include "drivers/gateways/GatewayUSBToNodeDrv.h"
#include "drivers/handles/DvxCdcHndl.h"

#include <cstdint>
#include <memory>

class CGatewayUSBToCdcDrv : public CGatewayUSBToNodeDrv
{
public:
    CGatewayUSBToCdcDrv();

    std::unique_ptr<CGateway> Clone() const override;
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;

    // 0 bytes succeed without a device call; failures after two attempts set 0x23000001.
    bool WriteData(CCommandRoot& command);
    // 0 bytes fail without code; failures after two attempts set 0x23000002.
    bool ReadData(CCommandRoot& command);

protected:
    bool ApplyBaudrate(uint32_t baudrate) override;
    bool FlushInput() override;

private:
    // Up to two attempts, the second going on where the first got to, both within the time-out:
    // a write of the count, or a read of at least minimum and up to count bytes.
    bool Transfer(uint8_t* readBuffer, const uint8_t* writeBuffer, uint32_t minimum, uint32_t count, uint32_t* done);
    CDvxCdcHndlBase& Handle() const { return HandleAs<CDvxCdcHndlBase>(); }
};
