// CPort_RS232: the port of the interface "RS232". Its gateway (CGatewayRS232ToWin32) moves the
// bytes; the port owns one "RS232 ReadData" and one "RS232 WriteData" command whose descriptions
// it gives as its command information.
#pragma once

#include "drivers/ports/CommandPairPort.h"
#include "drivers/ports/Rs232DeviceInfoHandling.h"
#include "interface/Command_I_RS232.h"

class CPort_RS232 : public CCommandPairPort<CCommand_I_RS232, CRs232DeviceInfoHandling>
{
public:
    CPort_RS232();

    std::unique_ptr<CPortBase> Clone() override;

protected:
    std::unique_ptr<CGatewayIToDrv> CreateGateway(const CStdStr&) const override;

private:
    friend class CCommandPairPort<CCommand_I_RS232, CRs232DeviceInfoHandling>;
    CPort_RS232(CPort_RS232& source) = default;
};
