// CGatewayDrive2ToTorv: the "DRIVE 2" gateway of a Torv device. Its level runs the Drive 2 table of
// the Torv and Vinto families (position compare, IPM buffer, master-encoder and step/direction
// input) and hands every other command to the Torv drive table. It is the base of the Drive 3,
// Controller and Axis gateways of Torv.
#pragma once

#include "family_gateways/torv/GatewayDriveToTorv.h"
#include "family_gateways/torv/TorvFamilyDrive2Drive3Level.h"

#include <memory>

// The trace name of the class's level.
inline constexpr char kGatewayDrive2ToTorvName[] = "CGatewayDrive2ToTorv";

class CGatewayDrive2ToTorv
    : public CTorvFamilyDrive2Drive3Level<CGatewayDriveToTorv, kGatewayDrive2ToTorvName, true>
{
public:
    // The drive gateway, then the producer (layer 4, "GatewayDrive2ToTorv").
    CGatewayDrive2ToTorv();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;
};
