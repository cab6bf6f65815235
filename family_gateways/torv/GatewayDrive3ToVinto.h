// CGatewayDrive3ToVinto: the "DRIVE 3" gateway of a Vinto device. Its level adds no command of its
// own: its trace lines frame the Drive 2 and drive levels. It is the base of the Controller and
// Axis gateways of Vinto.
#pragma once

#include "family_gateways/torv/GatewayDrive2ToVinto.h"
#include "family_gateways/torv/TorvFamilyDrive2Drive3Level.h"

#include <memory>

// The trace name of the class's level.
inline constexpr char kGatewayDrive3ToVintoName[] = "CGatewayDrive3ToVinto";

class CGatewayDrive3ToVinto
    : public CTorvFamilyDrive2Drive3Level<CGatewayDrive2ToVinto, kGatewayDrive3ToVintoName, false>
{
public:
    // The Drive 2 gateway, then the producer (layer 4, "GatewayDrive3ToVinto").
    CGatewayDrive3ToVinto();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;
};
