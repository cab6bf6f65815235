// CGatewayDriveToKora3: the KMX-to-DCS gateway that turns the KMX commands of a drive into object,
// register and SII traffic on a Kora3 device. Its dispatcher holds the Kora3 drive table (123
// ids); the Drive 2, Drive 3, Controller and Axis gateways of Kora3 hand it every command they do
// not serve themselves.
#pragma once

#include "family_gateways/DcsDispatchingGateway.h"
#include "family_gateways/kora3/GatewayKMXtoKora3.h"
#include "family_gateways/kora3/Kora3DriveHandlers.h"

#include <cstdint>
#include <memory>
#include <span>

class CCommandRoot;
class CDeviceCommandSetManager;
class CLayerManagerBase;

class CGatewayDriveToKora3 : public TDcsDispatchingGateway<CGatewayKMXtoKora3, CGatewayDriveToKora3>
{
public:
    // The name the trace lines around DispatchCommand carry.
    static constexpr const char* kTraceClassName = "CGatewayDriveToKora3";
    // The family base, then the producer (layer 4, "GatewayDriveToKora3").
    CGatewayDriveToKora3();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;

    // Takes the gateway lock for the command's owner, runs the row of its id and releases the
    // lock; an id without a row answers 0 and leaves the command Idle.
    int DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle);

    // The table, in ascending id order.
    static std::span<const CKora3DriveHandlers::SRow> Rows();

protected:
    // Takes the gateway lock for the command's owner, runs the row of its id in the table and
    // releases the lock; an id without a row answers 0 and leaves the command Idle. 0 as well when
    // the lock is not obtained.
    int DispatchRows(std::span<const CKora3DriveHandlers::SRow> rows, CCommandRoot* command,
                     CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle);
};
