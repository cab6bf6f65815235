// CGatewayDriveToTorv: the KMX-to-DCS gateway that turns the KMX commands of a drive into
// object-dictionary traffic on a Torv device. Its dispatcher holds the Torv drive table (127
// ids); the Drive 2, Drive 3, Controller and Axis gateways of Torv hand it every command they do
// not serve themselves, and the Vinto drive table takes its shared rows from it.
#pragma once

#include "family_gateways/torv/GatewayKMXtoTorv.h"
#include "family_gateways/torv/TorvDriveHandlers.h"

#include <cstdint>
#include <memory>
#include <span>

class CCommandRoot;
class CDeviceCommandSetManager;
class CLayerManagerBase;

class CGatewayDriveToTorv : public CGatewayKMXtoTorv
{
public:
    // The family base, then the producer (layer 4, "GatewayDriveToTorv").
    CGatewayDriveToTorv();

    std::unique_ptr<CGateway> Clone() const override;
    // Refuses (0, untouched, no trace line) a command of another layer than 4 or a lower layer
    // other than 3; otherwise the trace lines under "CGatewayDriveToTorv" around DispatchCommand.
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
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
