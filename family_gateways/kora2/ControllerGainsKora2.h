// CControllerGainsKora2: the map from a KMX controller and gain code to the Kora2 object that
// holds the gain (every gain is 2 bytes on the wire). The Kora2 controller-gain handlers make one
// on their stack for the length of a call; it owns nothing.
#pragma once

#include <cstdint>

class CErrorInfo;

class CControllerGainsKora2
{
public:
    struct SGainObject
    {
        uint16_t index = 0;
        uint8_t subIndex = 0;
    };

    // Gain objects are this many bytes on the wire.
    static constexpr uint32_t kGainSize = 2;

    virtual ~CControllerGainsKora2();

    // Controller 1 (current: P 0x60F6:1, I :2), 10 (velocity: P 0x60F9:1, I :2, velocity feed
    // forward :4, acceleration feed forward :5) and 20 (position: 0x60FB with D gain :3 besides);
    // gain codes 1 P, 2 I, 3 D, 10 and 11 the feed forwards. Any other pair: 0x5100000B
    // "Controller gain not supported", without producer.
    bool GetGainObject(uint16_t controller, uint16_t gain, SGainObject* object, CErrorInfo* errorInfo) const;
};
