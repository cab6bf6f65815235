// CGatewayDriveToLumo: the gateway a Drive virtual device makes for a "KORA P" device. One table
// of 70 KMX ids, without a parent to fall back on, turns each command into object transfers on
// the node of "NodeId" behind the port of "PortNumber".
#pragma once

#include "family_gateways/lumo/GatewayKMXtoLumo.h"

#include <memory>
#include <span>

class CGatewayDriveToLumo : public CGatewayKMXtoLumo
{
public:
    // The family base, then the producer (layer 4, "GatewayDriveToLumo").
    CGatewayDriveToLumo();

    std::unique_ptr<CGateway> Clone() const override;
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    bool InitErrorHandling() override;

    // The table in ascending id order.
    static std::span<const SRow> Rows();
};
