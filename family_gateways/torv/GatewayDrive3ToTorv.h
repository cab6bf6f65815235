// CGatewayDrive3ToTorv: the "DRIVE 3" gateway of a Torv device. Its level adds no command of its
// own: its trace lines frame the Drive 2 and drive levels. It is the base of the Controller and
// Axis gateways of Torv.
#pragma once

#include "family_gateways/torv/GatewayDrive2ToTorv.h"
#include "family_gateways/torv/TorvFamilyDrive2Drive3Level.h"

#include <memory>

// The trace name of the class's level.
inline constexpr char kGatewayDrive3ToTorvName[] = "CGatewayDrive3ToTorv";

class CGatewayDrive3ToTorv
    : public CTorvFamilyDrive2Drive3Level<CGatewayDrive2ToTorv, kGatewayDrive3ToTorvName, false>
{
public:
    // The Drive 2 gateway, then the producer (layer 4, "GatewayDrive3ToTorv").
    CGatewayDrive3ToTorv();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;
};
