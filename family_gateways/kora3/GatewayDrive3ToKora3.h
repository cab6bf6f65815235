// CGatewayDrive3ToKora3: the "DRIVE 3" gateway of a Kora3 device, the first translator a host
// request meets. Its own table serves ten EtherCAT commands (ESC registers, the EtherCAT state
// machine, application-layer status, version words); every other command goes down the chain to
// the Drive 2 and Drive levels. It is the base of the Controller and Axis gateways.
#pragma once

#include "family_gateways/DcsDispatchingGateway.h"
#include "family_gateways/kora3/GatewayDrive2ToKora3.h"

#include <cstdint>
#include <memory>
#include <span>

class CGatewayDrive3ToKora3 : public TDcsDispatchingGateway<CGatewayDrive2ToKora3, CGatewayDrive3ToKora3, EDcsDispatch::Chained>
{
public:
    // The name the trace lines around DispatchCommand carry.
    static constexpr const char* kTraceClassName = "CGatewayDrive3ToKora3";
    // The Drive 2 gateway, then the producer (layer 4, "GatewayDrive3ToKora3").
    CGatewayDrive3ToKora3();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;

    // The EtherCAT table under the gateway lock; any other id gives 0 and leaves the command Idle.
    int DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle);

    static std::span<const CKora3DriveHandlers::SRow> Rows();
};
