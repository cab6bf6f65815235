/*
 * Refuses two gain codes of one controller that a Kora drive has no object for, and leaves the
 * other pairs to the Kora2 map.
 */
#include "family_gateways/kora/ControllerGainsKora.h"

#include "core/error/ErrorCodes.h"
#include "core/error/ErrorInfo.h"

namespace
{
constexpr uint16_t kVelocityRegulator = 10;
// Gain codes are numbered apart from controller codes, so this 10 and the regulator's 10 are
// unrelated.
constexpr uint16_t kVelocityFeedForward = 10;
constexpr uint16_t kAccelerationFeedForward = 11;
}

bool CControllerGainsKora::GetGainObject(uint16_t controller, uint16_t gain, SGainObject* object,
                                         CErrorInfo* errorInfo) const
{
    if (controller == kVelocityRegulator && (gain == kVelocityFeedForward || gain == kAccelerationFeedForward))
    {
        if (errorInfo != nullptr)
        {
            errorInfo->SetError(ErrorCode::kControllerGainNotSupported);
        }
        return false;
    }
    return CControllerGainsKora2::GetGainObject(controller, gain, object, errorInfo);
}
