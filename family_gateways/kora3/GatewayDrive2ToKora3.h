// CGatewayDrive2ToKora3: the Drive 2 level of the Kora3 gateway chain. Its table (37 ids) adds the
// velocity units, the data recorder, position compare, the interpolated position buffer, the
// master-encoder and step/direction settings and the Parameter set's store and restore; every
// other command goes to the Kora3 drive table. It is the base of the Drive 3, Controller and Axis
// gateways of Kora3.
#pragma once

#include "family_gateways/DcsDispatchingGateway.h"
#include "family_gateways/kora3/GatewayDriveToKora3.h"

#include <cstdint>
#include <memory>
#include <span>

class CGatewayDrive2ToKora3 : public TDcsDispatchingGateway<CGatewayDriveToKora3, CGatewayDrive2ToKora3, EDcsDispatch::Chained>
{
public:
    // The name the trace lines around DispatchCommand carry.
    static constexpr const char* kTraceClassName = "CGatewayDrive2ToKora3";
    // The drive gateway, then the producer (layer 4, "GatewayDrive2ToKora3").
    CGatewayDrive2ToKora3();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;

    // The Drive 2 table under the gateway lock (released before it answers); an id without a row
    // answers 0 and leaves the command Idle.
    int DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle);

    static std::span<const CKora3DriveHandlers::SRow> Rows();
};
