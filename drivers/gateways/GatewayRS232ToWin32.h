// CGatewayRS232ToWin32: the interface-to-driver gateway of the serial route. It lists the
// machine's serial ports as its port names, opens one of them exclusively, sets its baud rate,
// receive time-out and port mode ("Standard" or "EvenParity") and moves the bytes of the commands
// "RS232 WriteData" and "RS232 ReadData" through its serial driver handle.
#pragma once

#include "drivers/gateways/GatewayIToDrvOf.h"
#include "drivers/handles/DvxRs232Hndl.h"
#include "drivers/ports/Rs232DeviceInfoHandling.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGatewayRS232ToWin32 : public CGatewayIToDrvOf<CRs232DeviceInfoHandling>
{
public:
    static constexpr uint32_t kDefaultBaudrate = 115200;
    static constexpr uint32_t kDefaultTimeout = 500;
    // The largest read one command may ask for.
    static constexpr uint32_t kMaxReadCount = 65536;

    CGatewayRS232ToWin32();
    // Closes a port that is still open (through the handle).
    ~CGatewayRS232ToWin32() override;

    // A new gateway with this one's settings and the same device-info handling; its handle has
    // no port open.
    std::unique_ptr<CGateway> Clone() const override;
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;

    // Refills the handling's list and the port names from the handle's listing.
    bool ReadPortNames() override;
    // Opens the listed port of that name (exact case) and configures it with the current baud
    // rate and time-out.
    bool OpenPort(const CStdStr& portName, CErrorInfo* errorInfo) override;
    bool ClosePort(CErrorInfo* errorInfo) override;
    // Discards both buffers of the port.
    bool ResetPort(CErrorInfo* errorInfo) override;
    bool GetPortModes(std::vector<CStdStr>* modes, CErrorInfo* errorInfo) override;
    bool SetPortSettings(uint32_t baudrate, uint32_t timeout, bool changeOnly, CErrorInfo* errorInfo) override;
    bool GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo) override;
    bool SetPortMode(uint16_t mode, CErrorInfo* errorInfo) override;
    bool GetPortMode(uint16_t* mode, CErrorInfo* errorInfo) override;

    // The command handlers: "RS232 WriteData" sends every byte of "data"; "RS232 ReadData" reads
    // "nbOfBytesToRead" bytes within the port's time-out, else fails without data; with
    // "nbOfBytesAtLeast" set it ends once that many came, with up to "nbOfBytesToRead" of what is
    // there. A read of a port whose peer has gone fails at once with 0x20000006.
    bool WriteData(CCommandRoot& command);
    bool ReadData(CCommandRoot& command);

    const CDvxRs232Hndl& GetHandle() const { return m_handle; }

private:
    CDvxRs232Hndl m_handle;
};
