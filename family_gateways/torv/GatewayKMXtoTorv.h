// CGatewayKMXtoTorv: the family base of the Torv gateways. It is the Torv and Vinto family body
// over CCommand_DCS_Torv commands; it translates no command itself.
#pragma once

#include "family_gateways/torv/GatewayKMXtoTorvFamily.h"

class CGatewayKMXtoTorv : public CGatewayKMXtoTorvFamily
{
public:
    CGatewayKMXtoTorv();
};
