// CGatewayDrive2ToKora: the gateway of the virtual device "DRIVE 2" for a Kora device. Its own
// table (13 ids) serves the data recorder through the objects 0x2010 to 0x201B, without recorder
// channel objects of its own; a command that table leaves Idle goes to the Kora drive table.
#pragma once

#include "family_gateways/DcsDispatchingGateway.h"
#include "family_gateways/kora/GatewayDriveToKora.h"

#include <cstdint>
#include <memory>
#include <span>

class CGatewayDrive2ToKora : public TDcsDispatchingGateway<CGatewayDriveToKora, CGatewayDrive2ToKora, EDcsDispatch::Chained>
{
public:
    // The name the trace lines around DispatchCommand carry.
    static constexpr const char* kTraceClassName = "CGatewayDrive2ToKora";
    using Row = SKora2Row<CGatewayDrive2ToKora>;

    // The drive part, then the producer (layer 4, "GatewayDrive2ToKora").
    CGatewayDrive2ToKora();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;

    // The own table under the gateway lock; an id without a row answers 0 and leaves the command
    // Idle.
    int DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle);

    static std::span<const Row> Rows();

    // The channel's object index to 0x2015 and subindex to 0x2016 (sub channel), then the
    // channel number to 0x2014.
    int ActivateChannel(CCommandRoot& command, const SKora2Call& call);
};
