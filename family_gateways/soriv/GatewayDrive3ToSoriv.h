// CGatewayDrive3ToSoriv: the "DRIVE 3" gateway of a Soriv device, the first translator a host
// request meets. Its own table serves the EtherCAT set (ESC registers, the EtherCAT state machine,
// application-layer status, version words) and six torque and pulse commands of the addressed
// axis, with a log line in and out of each command; every other command goes down the chain to the
// Drive 2 and Drive levels. It is the base of the Controller and Axis gateways.
#pragma once

#include "family_gateways/DcsDispatchingGateway.h"
#include "family_gateways/soriv/GatewayDrive2ToSoriv.h"

#include <cstdint>
#include <memory>
#include <span>

class CGatewayDrive3ToSoriv : public TDcsDispatchingGateway<CGatewayDrive2ToSoriv, CGatewayDrive3ToSoriv, EDcsDispatch::Chained>
{
public:
    // The name the trace lines around DispatchCommand carry.
    static constexpr const char* kTraceClassName = "CGatewayDrive3ToSoriv";
    // The Drive 2 gateway, then the producer (layer 4, "GatewayDrive3ToSoriv").
    CGatewayDrive3ToSoriv();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;

    // The own table under the gateway lock, with the command's trace text logged in and out
    // under "CGatewayDrive3ToSoriv"; any other id gives 0 and leaves the command Idle.
    int DispatchCommand(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                        uintptr_t transactionHandle);

    static std::span<const CKora3DriveHandlers::SRow> Rows();

protected:
    // What the Controller and Axis levels do: 0 for no command, another layer than 4 or a lower
    // layer other than 3; otherwise their own table with its log lines (the command's status is
    // not looked at first) and, for a command it left Idle, the Drive 3 chain.
    int ServeBeforeChain(std::span<const CKora3DriveHandlers::SRow> rows, const SDispatchLog& log,
                         CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                         uintptr_t transactionHandle);
};
