// CDriveHandlersBase: what the drive handlers of the Kora3 and Torv families share: the object of
// a transfer row, how a handler reads its inputs and writes its returns, and the activation of an
// analog set-point with its scaling.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/error/ErrorInfo.h"
#include "family_gateways/DcsRoute.h"

#include <cstdint>

class CDriveHandlersBase
{
public:
    // One object of a transfer row: `size` bytes. A read answers the value, or only its bit `bit`,
    // in the return's own width; a failure of an optional read leaves 0 and the list goes on. A
    // write takes the next input, or `value` when constant.
    struct SObject
    {
        uint16_t index = 0;
        uint8_t subIndex = 0;
        uint8_t size = 0;
        int8_t bit = -1;
        bool constant = false;
        uint32_t value = 0;
        bool optional = false;
    };

    // Input `index` as an unsigned value of its own width (at most 8 bytes); 0 when absent.
    static uint64_t Input(const CCommandRoot& command, int index);
    // Return `index` set to the low bytes of the value, in the return's own width.
    static void SetReturn(CCommandRoot& command, int index, uint64_t value);

    // The scaling of an analog set-point as numerator x 10^exponent, from the factor's "%.3f"
    // text; false (a log line says why) for a negative factor or one that needs a numerator of
    // 65536 or more.
    static bool ScalingToFraction(float scaling, uint16_t* numerator, int8_t* exponent);

    // Analog input (input 0) to the set-point function (2 bytes at functionObject, sub the
    // input), then the scaling (input 1) as exponent and numerator and the offset (input 2,
    // offsetSize bytes) of the set-point object. A factor that has no fraction fails without an
    // error code once the function is written.
    template <class TGateway>
    static int ActivateAnalogSetpoint(TGateway& gateway, CCommandRoot& command, const SDcsRoute& route,
                                      uint16_t functionObject, uint16_t function, uint16_t setpointObject,
                                      uint32_t offsetSize)
    {
        constexpr uint8_t kScalingNumerator = 1;
        constexpr uint8_t kOffset = 2;
        constexpr uint8_t kScalingExponent = 3;
        CErrorInfo errorInfo;
        const auto input = static_cast<uint8_t>(Input(command, 0));
        float scaling = 0.0F;
        command.GetParameterData(1, &scaling, sizeof(scaling));
        const auto offset = static_cast<uint32_t>(Input(command, 2));
        uint16_t numerator = 0;
        int8_t exponent = 0;
        const int ok =
            gateway.WriteValue(route, functionObject, input, 2, function, &errorInfo) &&
            ScalingToFraction(scaling, &numerator, &exponent) &&
            gateway.WriteValue(route, setpointObject, kScalingExponent, 1, static_cast<uint8_t>(exponent),
                               &errorInfo) &&
            gateway.WriteValue(route, setpointObject, kScalingNumerator, 2, numerator, &errorInfo) &&
            gateway.WriteValue(route, setpointObject, kOffset, offsetSize, offset, &errorInfo);
        command.SetResult(ok, &errorInfo);
        return ok;
    }
};
