/*
 * Supplies the family body with a maker that creates a CCommand_DCS_Vinto for a command id.
 */
#include "family_gateways/torv/GatewayKMXtoVinto.h"

#include "device/Command_DCS_Vinto.h"

namespace
{
std::unique_ptr<CCommand_DCS> MakeVintoCommand(uint32_t commandId)
{
    return std::make_unique<CCommand_DCS_Vinto>(commandId);
}
}

CGatewayKMXtoVinto::CGatewayKMXtoVinto() : CGatewayKMXtoTorvFamily(MakeVintoCommand)
{
}
