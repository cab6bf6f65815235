// CGatewayDriveToTorv: the KMX-to-DCS gateway that turns the KMX commands of a drive into
// object-dictionary traffic on a Torv device. Its dispatcher holds the Torv drive table (127
// ids); the Drive 2, Drive 3, Controller and Axis gateways of Torv hand it every command they do
// not serve themselves, and the Vinto drive table takes its shared rows from it.
#pragma once

#include "family_gateways/DcsDispatchingGateway.h"
#include "family_gateways/torv/GatewayKMXtoTorv.h"
#include "family_gateways/torv/TorvDriveHandlers.h"

#include <cstdint>
#include <memory>
#include <span>

class CCommandRoot;
class CDeviceCommandSetManager;
class CLayerManagerBase;

class CGatewayDriveToTorv : public TDcsDispatchingGateway<CGatewayKMXtoTorv, CGatewayDriveToTorv>
{
public:
    // The name the trace lines around DispatchCommand carry.
    static constexpr const char* kTraceClassName = "CGatewayDriveToTorv";
    // The family base, then the producer (layer 4, "GatewayDriveToTorv").
    CGatewayDriveToTorv();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;

    // Takes the gateway lock for the command's owner, runs the row of its id and releases the
    // lock; an id without a row answers 0 and leaves the command Idle. No caller holds the lock
    // when it calls this.
    int DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle);

    // The table, in ascending id order, and the row of an id (null for none).
    static std::span<const CTorvDriveHandlers::SRow> Rows();
    static const CTorvDriveHandlers::SRow* FindRow(uint32_t commandId);
};
