// CGatewayIPCToNamedPipe: the interface-to-driver gateway of the interface "IPC". Its port names
// are the simulator configurations of the IPC device-info handling; opening a port starts a
// simulator with that configuration and connects to its pipe through the named-pipe driver
// handle, and the commands "IPC WriteData" and "IPC ReadData" move raw bytes through it.
#pragma once

#include "drivers/gateways/GatewayIToDrvOf.h"
#include "drivers/handles/DvxNamedPipeHndl.h"
#include "drivers/ports/IpcInfoHandling.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGatewayIPCToNamedPipe : public CGatewayIToDrvOf<CIpcInfoHandling>
{
public:
    static constexpr uint32_t kDefaultTimeout = 500;
    // The largest read one command may ask for.
    static constexpr uint32_t kMaxReadCount = 65536;
    // The gateway's own codes, which have no text.
    static constexpr uint32_t kWriteDataError = 0x27000001;
    static constexpr uint32_t kReadDataError = 0x27000002;

    CGatewayIPCToNamedPipe();

    // A new gateway with this one's settings and device-info handling; its handle is not connected.
    std::unique_ptr<CGateway> Clone() const override;
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;

    // Lists the configurations again and takes their names as the port names.
    bool ReadPortNames() override;
    // Starts the simulator of the configuration and connects to it; 0x20000004 when there is no
    // such configuration, no simulator to start, or the simulator does not become ready.
    bool OpenPort(const CStdStr& portName, CErrorInfo* errorInfo) override;
    bool ClosePort(CErrorInfo* errorInfo) override;
    bool ResetPort(CErrorInfo* errorInfo) override;
    // The time-out bounds the transfers of commands that bring none of their own.
    bool SetPortSettings(uint32_t baudrate, uint32_t timeout, bool changeOnly, CErrorInfo* errorInfo) override;
    bool GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo) override;

    // "IPC WriteData" writes every byte of "data" (none: failed without code); "IPC ReadData"
    // returns up to "nbOfBytesToRead" bytes once at least one came (0: failed without code).
    // Both end within the command's time-out, else the port's; failures set 0x27000001, 0x27000002.
    bool WriteData(CCommandRoot& command);
    bool ReadData(CCommandRoot& command);

    const CDvxNamedPipeHndl& GetHandle() const { return m_handle; }

private:
    uint32_t GetTransferTimeout(const CCommandRoot& command) const;

    CDvxNamedPipeHndl m_handle;
};
