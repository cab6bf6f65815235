// CGatewayPlcToLumo: the gateway a PLC virtual device makes for a "KORA P" device. One table of
// 34 KMX ids (object access, CAN, NMT and LSS, identity, errors, reset, scanning and the two
// CiA 402 state changes). Without a "PortNumber" an object access goes to port 0 for node 0 and
// to port 1 for any other node.
#pragma once

#include "family_gateways/lumo/GatewayKMXtoLumo.h"

#include <memory>
#include <span>

class CGatewayPlcToLumo : public CGatewayKMXtoLumo
{
public:
    // The family base, then the producer (layer 4, "GatewayPlcToLumo").
    CGatewayPlcToLumo();

    std::unique_ptr<CGateway> Clone() const override;
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    bool InitErrorHandling() override;

    // The table in ascending id order.
    static std::span<const SRow> Rows();
};
