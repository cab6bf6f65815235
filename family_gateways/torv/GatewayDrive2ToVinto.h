// CGatewayDrive2ToVinto: the "DRIVE 2" gateway of a Vinto device. Its level runs the Drive 2 table of
// the Torv and Vinto families (position compare, IPM buffer, master-encoder and step/direction
// input) and hands every other command to the Vinto drive table. It is the base of the Drive 3,
// Controller and Axis gateways of Vinto.
#pragma once

#include "family_gateways/torv/GatewayDriveToVinto.h"
#include "family_gateways/torv/TorvFamilyDrive2Drive3Level.h"

#include <memory>

// The trace name of the class's level.
inline constexpr char kGatewayDrive2ToVintoName[] = "CGatewayDrive2ToVinto";

class CGatewayDrive2ToVinto
    : public CTorvFamilyDrive2Drive3Level<CGatewayDriveToVinto, kGatewayDrive2ToVintoName, true>
{
public:
    // The drive gateway, then the producer (layer 4, "GatewayDrive2ToVinto").
    CGatewayDrive2ToVinto();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;
};
