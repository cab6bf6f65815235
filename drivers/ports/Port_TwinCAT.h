// CPort_TwinCAT: the port of one ADS route of the TwinCAT interface. Its gateway
// (CGatewayTwinCATToTwinCatAdsLib) makes the ADS requests; the port owns one "writeTwinCatFrame"
// and one "readTwinCatFrame" command whose descriptions it gives as its command information, and
// gives its gateway the empty text setting "NetId", which nothing reads.
#pragma once

#include "drivers/ports/CommandPairPort.h"
#include "drivers/ports/TwinCatAdsHandling.h"
#include "interface/Command_I_TwinCAT.h"

class CPort_TwinCAT : public CCommandPairPort<CCommand_I_TwinCAT, CTwinCatAdsHandling>
{
public:
    CPort_TwinCAT();

    std::unique_ptr<CPortBase> Clone() override;

protected:
    std::unique_ptr<CGatewayIToDrv> CreateGateway(const CStdStr&) const override;

private:
    friend class CCommandPairPort<CCommand_I_TwinCAT, CTwinCatAdsHandling>;
    CPort_TwinCAT(CPort_TwinCAT& source) = default;
};
