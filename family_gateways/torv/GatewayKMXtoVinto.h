// CGatewayKMXtoVinto: the family base of the Vinto gateways. It is the Torv and Vinto family body
// over CCommand_DCS_Vinto commands; it translates no command itself.
#pragma once

#include "family_gateways/torv/GatewayKMXtoTorvFamily.h"

class CGatewayKMXtoVinto : public CGatewayKMXtoTorvFamily
{
public:
    CGatewayKMXtoVinto();
};
