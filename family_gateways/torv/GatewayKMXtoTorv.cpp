/*
 * Hands the family constructor a factory, so its pre-built commands are all CCommand_DCS_Torv
 * objects.
 */
#include "family_gateways/torv/GatewayKMXtoTorv.h"

#include "device/Command_DCS_Torv.h"

namespace
{
std::unique_ptr<CCommand_DCS> MakeTorvCommand(uint32_t commandId)
{
    return std::make_unique<CCommand_DCS_Torv>(commandId);
}
}

CGatewayKMXtoTorv::CGatewayKMXtoTorv() : CGatewayKMXtoTorvFamily(MakeTorvCommand)
{
}
