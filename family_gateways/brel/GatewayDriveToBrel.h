// CGatewayDriveToBrel: the KMX-to-DCS gateway that turns the KMX commands of a drive into
// object-dictionary, CAN, NMT and LSS traffic on a Brel or Prax2 device. Its dispatcher holds
// the Brel drive table (71 ids); the Drive 2, Drive 3, Controller and Axis gateways of both
// families hand it every command.
#pragma once

#include "family_gateways/DcsDispatchingGateway.h"
#include "family_gateways/brel/GatewayKMXtoBrel.h"
#include "family_gateways/torv/TorvDriveHandlers.h"

#include <cstdint>
#include <memory>
#include <span>

class CCommandRoot;
class CDeviceCommandSetManager;
class CLayerManagerBase;

class CGatewayDriveToBrel : public TDcsDispatchingGateway<CGatewayKMXtoBrel, CGatewayDriveToBrel>
{
public:
    // The name the trace lines around DispatchCommand carry.
    static constexpr const char* kTraceClassName = "CGatewayDriveToBrel";
    // The family base, then the producer (layer 4, "GatewayDriveToBrel").
    CGatewayDriveToBrel();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;

    // Takes the gateway lock for the command's owner, runs the row of its id and releases the
    // lock; an id without a row answers 0 and leaves the command Idle.
    int DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle);

    // The table, in ascending id order, and the row of an id (null for none).
    static std::span<const CTorvDriveHandlers::SRow> Rows();
    static const CTorvDriveHandlers::SRow* FindRow(uint32_t commandId);
};
