// CGatewayDriveToVinto: the KMX-to-DCS gateway that turns the KMX commands of a drive into
// object-dictionary traffic on a Vinto device. Its table (126 ids) is the Torv drive table run on
// the Vinto family body, without GetVelocityIsAveraged and with the serial number read from
// 0x2100 sub 1; the Drive 2, Drive 3, Controller and Axis gateways of Vinto hand it every command
// they do not serve themselves.
#pragma once

#include "family_gateways/DcsDispatchingGateway.h"
#include "family_gateways/torv/GatewayKMXtoVinto.h"
#include "family_gateways/torv/TorvDriveHandlers.h"

#include <cstdint>
#include <memory>

class CCommandRoot;
class CDeviceCommandSetManager;
class CLayerManagerBase;

// The family base serves no command: a command the table leaves Idle answers 0.
class CGatewayDriveToVinto
    : public TDcsDispatchingGateway<CGatewayKMXtoVinto, CGatewayDriveToVinto, EDcsDispatch::Chained>
{
public:
    // The name the trace lines around DispatchCommand carry.
    static constexpr const char* kTraceClassName = "CGatewayDriveToVinto";
    // The family base, then the producer (layer 4, "GatewayDriveToVinto").
    CGatewayDriveToVinto();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;

    // Takes the gateway lock for the command's owner, runs the row of its id and releases the
    // lock; an id without a row answers 0 and leaves the command Idle. No caller holds the lock
    // when it calls this.
    int DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle);

    // The row of an id (null for none).
    static const CTorvDriveHandlers::SRow* FindRow(uint32_t commandId);
};
