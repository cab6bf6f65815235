// CControllerGainsKora: the map from a KMX controller and gain code to the Kora object that holds
// the gain: the Kora2 map without the velocity regulator's feed forwards, which a Kora drive does
// not have. The Kora controller-gain handlers make one on their stack for the length of a call.
#pragma once

#include "family_gateways/kora2/ControllerGainsKora2.h"

#include <cstdint>

class CControllerGainsKora : public CControllerGainsKora2
{
public:
    // Controller 10 with gain 10 or 11 is refused like any pair without an object (0x5100000B).
    bool GetGainObject(uint16_t controller, uint16_t gain, SGainObject* object, CErrorInfo* errorInfo) const;
};
