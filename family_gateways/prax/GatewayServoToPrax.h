// CGatewayServoToPrax: the KMX-to-DCS gateway that the "SERVO" virtual device makes for a "PRAX"
// device. It dispatches on the command id alone and turns each of its commands into reads and
// writes of the Prax's own objects (control word 0x2000, status word 0x2001, identity
// 0x5000-0x5002, parameter words 0x2005, reboot sign 0x2003) through its family base. Every
// command but the two constant identity answers needs the layer-3 setting "NodeId".
#pragma once

#include "family_gateways/prax/GatewayKMXtoPrax.h"

#include <cstdint>
#include <memory>

class CCommandRoot;
class CLayerManagerBase;

class CGatewayServoToPrax : public CGatewayKMXtoPrax
{
public:
    // "ReadDeviceType" answers this without device access.
    static constexpr uint32_t kDeviceType = 0x00020192;

    // The family base, then the producer (layer 4, "GatewayServoToPrax").
    CGatewayServoToPrax();

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;
    // Under the gateway lock and between the trace lines under "CGatewayServoToPrax": the handler
    // of the id; an id without one answers 0 and leaves the command Idle.
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    // The number of ids the gateway serves.
    static size_t CommandCount();
};
