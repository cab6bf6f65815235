// The configuration handlers of the Kora2 drive table: motor data with a range check, sensor type
// and polarity bits, SSI encoder and the controller gains.
#include "family_gateways/kora2/GatewayDriveToKora2.h"

#include "family_gateways/kora2/ControllerGainsKora2.h"
#include "family_gateways/torv/TorvDriveHandlers.h"

namespace
{
// The sensor type and the SSI polarity bit live in this object, while data rate, data bits and
// variant live in the SSI object 0x2211.
constexpr uint16_t kPositionSensor = 0x2210;
constexpr uint8_t kSensorType = 2;
constexpr uint8_t kPolarity = 4;
constexpr uint16_t kSsiEncoder = 0x2211;
constexpr uint8_t kSsiDataRate = 1;
constexpr uint8_t kSsiDataBits = 2;
constexpr uint8_t kSsiVariant = 4;
constexpr uint16_t kPolaritySsiEncoder = 0x4;

using H = CTorvDriveHandlers;

}

// Types 4 and 5 are both SSI encoders to the device: each is written as sensor type 4, and the
// variant tells them apart, 0 for type 4 and 1 for type 5. Other types are written as given and
// leave the variant alone.
int CGatewayDriveToKora2::SetSensorType(CCommandRoot& command, const SKora2Call& call)
{
    const auto type = static_cast<uint16_t>(H::Input(command, 0));
    const bool ssi = type == 4 || type == 5;
    CErrorInfo errorInfo;
    int ok = WriteObjectUInt16(call.route, call.nodeId, kPositionSensor, kSensorType, ssi ? 4 : type, &errorInfo);
    if (ok && ssi)
    {
        ok = WriteObjectUInt16(call.route, call.nodeId, kSsiEncoder, kSsiVariant, type == 5 ? 1 : 0, &errorInfo);
    }
    return Finish(command, ok, errorInfo);
}

int CGatewayDriveToKora2::SetSsiAbsEncoderParameter(CCommandRoot& command, const SKora2Call& call)
{
    // Inputs: data rate, multi-turn bits, single-turn bits, polarity.
    const auto dataRate = static_cast<uint16_t>(H::Input(command, 0));
    // Multi-turn bits take the high byte and single-turn bits the low one: 12 and 13 give 0x0C0D.
    // The mask keeps an oversized single-turn value from spilling into the multi-turn byte.
    const auto dataBits =
        static_cast<uint16_t>((H::Input(command, 1) << 8) | (H::Input(command, 2) & 0xFF));
    CErrorInfo errorInfo;
    // The polarity is changed through a mask because its object also holds other bits, which must
    // keep their values.
    int ok = WriteObjectUInt16(call.route, call.nodeId, kSsiEncoder, kSsiDataRate, dataRate, &errorInfo) &&
             WriteObjectUInt16(call.route, call.nodeId, kSsiEncoder, kSsiDataBits, dataBits, &errorInfo) &&
             ModifyBitsUInt16(call.route, call.nodeId, kPositionSensor, kPolarity, kPolaritySsiEncoder,
                              H::Input(command, 3) != 0, &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CGatewayDriveToKora2::GetSsiAbsEncoderParameter(CCommandRoot& command, const SKora2Call& call)
{
    CErrorInfo errorInfo;
    uint64_t dataRate = 0;
    uint64_t dataBits = 0;
    uint64_t polarity = 0;
    const int ok = ReadValue(call.route, call.nodeId, kSsiEncoder, kSsiDataRate, 2, &dataRate, &errorInfo) &&
                   ReadValue(call.route, call.nodeId, kSsiEncoder, kSsiDataBits, 2, &dataBits, &errorInfo) &&
                   ReadValue(call.route, call.nodeId, kPositionSensor, kPolarity, 2, &polarity, &errorInfo);
    // Splits the word the way the setter joins it, 0x0C0D into 12 and 13, and reduces the polarity
    // bit to 0 or 1.
    return Finish(command, ok, errorInfo,
                  {dataRate, dataBits >> 8, dataBits & 0xFF, (polarity & kPolaritySsiEncoder) != 0 ? 1U : 0U});
}

// The first two inputs select the gain and the third is its value. GetGainObject translates the
// selection into an object, and a selection it refuses fails before any device access.
int CGatewayDriveToKora2::SetControllerGain(CCommandRoot& command, const SKora2Call& call)
{
    const CControllerGainsKora2 gains;
    CControllerGainsKora2::SGainObject object;
    CErrorInfo errorInfo;
    int ok = gains.GetGainObject(static_cast<uint16_t>(H::Input(command, 0)),
                                 static_cast<uint16_t>(H::Input(command, 1)), &object, &errorInfo);
    // Checked only after a successful lookup, so the lookup's own error is not replaced by the
    // internal one.
    if (ok && call.route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, &errorInfo);
        ok = 0;
    }
    // The short circuit matters: object is used only when the lookup has filled it.
    ok = ok && WriteObjectUInt16(call.route, call.nodeId, object.index, object.subIndex,
                                 static_cast<uint16_t>(H::Input(command, 2)), &errorInfo);
    return Finish(command, ok, errorInfo);
}

int CGatewayDriveToKora2::GetControllerGain(CCommandRoot& command, const SKora2Call& call)
{
    const CControllerGainsKora2 gains;
    CControllerGainsKora2::SGainObject object;
    CErrorInfo errorInfo;
    int ok = gains.GetGainObject(static_cast<uint16_t>(H::Input(command, 0)),
                                 static_cast<uint16_t>(H::Input(command, 1)), &object, &errorInfo);
    if (ok && call.route.dcsManager == nullptr)
    {
        SetGatewayError(ErrorCode::kInternal, &errorInfo);
        ok = 0;
    }
    // Starts at 0 so that a failed lookup or a missing manager, where the read is skipped, still
    // returns a defined value.
    uint64_t value = 0;
    ok = ok && ReadValue(call.route, call.nodeId, object.index, object.subIndex, CControllerGainsKora2::kGainSize,
                         &value, &errorInfo);
    return Finish(command, ok, errorInfo, {value});
}
