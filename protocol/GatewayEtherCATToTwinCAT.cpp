/*
 * Supplies the EtherCAT gateway with the TwinCAT commands that write and read a frame. A clone
 * starts from the constructor, which creates two commands of its own, and then receives this
 * gateway's settings through CopySettingsTo.
 */
#include "protocol/GatewayEtherCATToTwinCAT.h"

#include "interface/Command_I_TwinCAT.h"

namespace
{
constexpr const char* kProducerName = "GatewayEtherCATToTwinCAT";
}

CGatewayEtherCATToTwinCAT::CGatewayEtherCATToTwinCAT()
    : CGatewayEtherCATToI(std::make_unique<CCommand_I_TwinCAT>(CCommand_I_TwinCAT::kWriteFrame),
                          std::make_unique<CCommand_I_TwinCAT>(CCommand_I_TwinCAT::kReadFrame))
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayEtherCATToTwinCAT::Clone() const
{
    auto clone = std::make_unique<CGatewayEtherCATToTwinCAT>();
    CopySettingsTo(*clone);
    return clone;
}

bool CGatewayEtherCATToTwinCAT::InitErrorHandling()
{
    StampProducer(kProducerName);
    return true;
}
