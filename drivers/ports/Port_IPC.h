// CPort_IPC: the port of the interface "IPC", one simulator configuration. Its gateway
// (CGatewayIPCToNamedPipe) starts the simulator and moves the bytes; the port owns one "IPC
// ReadData" and one "IPC WriteData" command whose descriptions it gives as its command information.
#pragma once

#include "drivers/ports/CommandPairPort.h"
#include "drivers/ports/IpcInfoHandling.h"
#include "interface/Command_I_IPC.h"

class CPort_IPC : public CCommandPairPort<CCommand_I_IPC, CIpcInfoHandling>
{
public:
    CPort_IPC();

    std::unique_ptr<CPortBase> Clone() override;

protected:
    std::unique_ptr<CGatewayIToDrv> CreateGateway(const CStdStr&) const override;

private:
    friend class CCommandPairPort<CCommand_I_IPC, CIpcInfoHandling>;
    CPort_IPC(CPort_IPC& source) = default;
};
