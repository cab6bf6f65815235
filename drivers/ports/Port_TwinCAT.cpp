/*
 * Binds the TwinCAT frame commands, write before read, to the shared port code and supplies the
 * ADS library gateway whatever driver name is given.
 */
#include "drivers/ports/Port_TwinCAT.h"

#include "drivers/gateways/GatewayTwinCATToTwinCatAdsLib.h"

CPort_TwinCAT::CPort_TwinCAT()
    : CCommandPairPort("Port_TwinCAT", "TwinCAT ADS", CCommand_I_TwinCAT::kWriteFrame, CCommand_I_TwinCAT::kReadFrame,
                       true)
{
}

std::unique_ptr<CPortBase> CPort_TwinCAT::Clone()
{
    return CloneAs<CPort_TwinCAT>();
}

std::unique_ptr<CGatewayIToDrv> CPort_TwinCAT::CreateGateway(const CStdStr&) const
{
    return std::make_unique<CGatewayTwinCATToTwinCatAdsLib>();
}
