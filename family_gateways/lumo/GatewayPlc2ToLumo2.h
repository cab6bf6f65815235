// CGatewayPlc2ToLumo2: the gateway a PLC 2 virtual device makes for a "KORA2 P" device. It has no
// mapping of its own: it traces under its own name and hands every command to the table of
// CGatewayPlcToLumo2, with its own error producer ("GatewayPlc2ToLumo2").
#pragma once

#include "family_gateways/lumo/GatewayPlcToLumo2.h"

class CGatewayPlc2ToLumo2 : public CGatewayPlcToLumo2
{
public:
    CGatewayPlc2ToLumo2();

    // A new gateway with this one's layers and settings and no variable table.
    std::unique_ptr<CGateway> Clone() const override;
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    bool InitErrorHandling() override;
};
