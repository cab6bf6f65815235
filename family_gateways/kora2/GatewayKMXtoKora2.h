// CGatewayKMXtoKora2: the family base of the KMX-to-DCS gateways of the Kora2 family (device
// name "KORA2"): the shared Kora body over the Kora2 device commands, with a state wait of up to
// 5000 ms. Its operations take the node id, which the derived gateways resolve first.
#pragma once

#include "family_gateways/kora2/GatewayKMXtoKoraFamily.h"

class CGatewayKMXtoKora2 : public CGatewayKMXtoKoraFamily
{
public:
    static constexpr uint32_t kStateTimeout = 5000;

    CGatewayKMXtoKora2();
};
