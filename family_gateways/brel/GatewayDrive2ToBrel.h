// CGatewayDrive2ToBrel: the "DRIVE 2" gateway of a Brel device. Its level adds no command of its
// own: its trace lines frame the Brel drive table, to which it hands every command that is still
// Idle. It is the base of the Drive 3, Controller and Axis gateways of Brel and of the Prax2
// Drive 2 gateway.
#pragma once

#include "family_gateways/brel/GatewayDriveToBrel.h"
#include "family_gateways/torv/TorvFamilyDrive2Drive3Level.h"

#include <memory>

// The trace name of the class's level.
inline constexpr char kGatewayDrive2ToBrelName[] = "CGatewayDrive2ToBrel";

class CGatewayDrive2ToBrel
    : public CTorvFamilyDrive2Drive3Level<CGatewayDriveToBrel, kGatewayDrive2ToBrelName, false>
{
public:
    // The drive gateway, then the producer (layer 4, "GatewayDrive2ToBrel").
    CGatewayDrive2ToBrel();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;
};
