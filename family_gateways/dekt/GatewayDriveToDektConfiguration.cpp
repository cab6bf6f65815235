// The configuration handlers of the Dekt drive gateway: controller gains, the motor type, and the
// position sensors of an axis (sensor type, incremental encoder, Hall sensor, SSI encoder,
// resolutions).
#include "family_gateways/dekt/GatewayDriveToDekt.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "family_gateways/dekt/ControllerGainsDekt.h"

#include <cmath>

namespace
{
constexpr uint16_t kSensorConfiguration = 0x4008;
// Sub-indices of the sensor configuration as the code below uses them: sub 0 keeps one sub-kind
// byte per sensor kind, sub 9 the kinds in use, sub 11 the commutation nibbles and sub 13 a ready
// resolution of the main sensor.
constexpr uint8_t kSubKinds = 0;
constexpr uint8_t kKinds = 9;
constexpr uint8_t kCommutation = 11;
constexpr uint8_t kResolution = 13;
constexpr uint16_t kIncrementalEncoder = 0x3002;
constexpr uint16_t kEncoderFlagObject = 0x3003;
constexpr uint8_t kEncoderFlagSubIndex = 1;
constexpr uint8_t kEncoderResolutionSubIndex = 2;
constexpr uint16_t kSsiEncoder = 0x3004;
constexpr uint16_t kSinCosFlagObject = 0x3020;
constexpr uint16_t kHallSensor = 0x3081;
constexpr uint16_t kMotorTypeObject = 0x6402;
constexpr uint16_t kMotorData = 0x4025;
constexpr uint8_t kPolePairs = 5;
// A width code from CControllerGainsDekt::DektGainObject, not a byte count: this value selects a
// 4-byte transfer, every other one a 2-byte transfer.
constexpr uint32_t kWidth32 = 7;

constexpr uint16_t kMotorTypeDc = 1;
constexpr uint16_t kMotorTypeSinusoidalEc = 10;
constexpr uint16_t kMotorTypeTrapezoidalEc = 11;
// Must stay the last index of kSensorTypes, because SetSensorType checks only against this value
// before it indexes the table.
constexpr uint16_t kMaxSensorType = 9;

// How a KMX sensor type is kept: the kind (bits 16-19 of sub 9), the sub-kind of the kind in sub 0
// and the flag bit of the sensor's own object.
struct SSensorType
{
    // From 1 to 3 for types 1 to 9. Type 0 has kind 0 and must not reach the shifts by (kind - 1),
    // which would wrap around.
    uint8_t kind;
    // Kept in byte (kind - 1) of sub 0. The value 0x10 of kind 3 therefore lies there as 0x100000,
    // the constant that SetMotorType and SetSensorType write.
    uint8_t subKind;
    // Bit 0 of the flag word. It has no effect for types 0 and 3, which have no flag object.
    bool flag;
};
// Indexed by the KMX sensor type. The rows must stay the inverse of DecodeSensorKind, or a type
// that was set reads back as another one: row 5 (kind 2, sub-kind 3, flag set) is decoded there as
// typeWhenSet 5.
constexpr SSensorType kSensorTypes[] = {
    {0, 0, false}, {1, 1, true},  {1, 1, false}, {3, 0x10, false}, {2, 3, false},
    {2, 3, true},  {2, 1, true},  {2, 1, false}, {2, 2, true},     {2, 2, false},
};

// The encoder number is optional here: the result of the lookup is ignored and no error is
// collected, so a handle without "EncoderId" does not fail the command. GetIncEncoderParameter
// does its own lookup because there a missing id is an error.
uint8_t EncoderOfHandle(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle)
{
    uint8_t encoder = 0;
    CGatewayKMXtoDekt::GetHandleByte(dcsManager, dcsHandle, "EncoderId", &encoder, nullptr);
    return encoder;
}
}

// Inputs 0 and 1 name the gain, which DektGainObject turns into the object, subindex and width for
// the axis. SetControllerGain uses the same translation, so both address the same object for the
// same inputs.
int CGatewayDriveToDekt::GetControllerGain(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t axis = 0;
    uint16_t index = 0;
    uint16_t subIndex = 0;
    int width = 0;
    uint32_t value = 0;
    // The order matters: the axis is an input of the translation, and the translation gives the
    // address of the read. The first step that fails ends the chain and leaves its error in
    // errorInfo.
    const int ok =
        GetAxisId(command, dcsManager, dcsHandle, &axis, &errorInfo) &&
        CControllerGainsDekt::DektGainObject(InputValue<uint16_t>(*command, 0), InputValue<uint16_t>(*command, 1),
                                             axis, &index, &subIndex, &width, &errorInfo) &&
        ReadValue(dcsManager, dcsHandle, transactionHandle, index, static_cast<uint8_t>(subIndex),
                  width == kWidth32 ? 4 : 2, &value, &errorInfo);
    command->SetResult(ok, &errorInfo);
    // The return parameter is 8 bytes wide whatever the size of the object, and 0 after a failure.
    SetReturnValue(*command, 0, static_cast<uint64_t>(ok ? value : 0));
    return ok;
}

int CGatewayDriveToDekt::SetControllerGain(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                           uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t axis = 0;
    uint16_t index = 0;
    uint16_t subIndex = 0;
    int width = 0;
    // The gain comes as 8 bytes, like the return of GetControllerGain, but only its low 32 bits
    // are handed to WriteValue, which sends 4 or 2 of those bytes as the width code says.
    const auto value = InputValue<uint64_t>(*command, 2);
    const int ok =
        GetAxisId(command, dcsManager, dcsHandle, &axis, &errorInfo) &&
        CControllerGainsDekt::DektGainObject(InputValue<uint16_t>(*command, 0), InputValue<uint16_t>(*command, 1),
                                             axis, &index, &subIndex, &width, &errorInfo) &&
        WriteValue(dcsManager, dcsHandle, transactionHandle, index, static_cast<uint8_t>(subIndex),
                   width == kWidth32 ? 4 : 2, static_cast<uint32_t>(value), &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Writes up to three places: the motor type object, the sub-kind byte of sensor kind 3 (not for a
// DC motor) and the low byte of the commutation word. They are written in this order and nothing
// is rolled back, so a failure midway leaves the earlier writes in the device.
int CGatewayDriveToDekt::SetMotorType(CCommandRoot* command, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                      uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto motorType = InputValue<uint16_t>(*command, 0);
    uint8_t axis = 0;
    uint32_t commutation = 0;
    int ok = GetAxisId(command, dcsManager, dcsHandle, &axis, &errorInfo);
    // The type is checked before anything is written, so that an unknown one changes nothing.
    switch (motorType)
    {
    case kMotorTypeDc:
        commutation = 0x00;
        break;
    case kMotorTypeSinusoidalEc:
        // The two nibbles are changed separately later: for this motor type SetSensorType replaces
        // the high one for a sensor of kind 3 and the low one with the kind of any other sensor.
        // Setting sensor type 4 (kind 2) afterwards turns 0x31 into 0x32.
        commutation = 0x31;
        break;
    case kMotorTypeTrapezoidalEc:
        commutation = 0x30;
        break;
    default:
        // Only a command with a valid axis gets the bad-parameter error; otherwise the error of
        // the axis lookup is kept.
        if (ok)
        {
            SetGatewayError(ErrorCode::kBadParameter, &errorInfo);
        }
        ok = 0;
        break;
    }
    const uint16_t configuration = AxisIndex(kSensorConfiguration, axis);
    // For a DC motor the middle step counts as done without an access. For the EC types it puts
    // sub-kind 0x10 in byte 2 of sub 0, the byte of kind 3; the mask 0xFF0000 keeps the sub-kinds
    // of the other kinds.
    ok = ok &&
         WriteValue(dcsManager, dcsHandle, transactionHandle, AxisCiA402Index(kMotorTypeObject, axis), 0, 2, motorType,
                    &errorInfo) &&
         (motorType == kMotorTypeDc ||
          ModifyObjectBitsUInt32(dcsManager, dcsHandle, transactionHandle, configuration, kSubKinds, 0x100000,
                                 0xFF0000, &errorInfo)) &&
         ModifyObjectBitsUInt32(dcsManager, dcsHandle, transactionHandle, configuration, kCommutation, commutation,
                                0xFF, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Turns a kind into a KMX sensor type in two steps: the sub-kind comes from the byte of the kind
// in sub 0, then bit 0 of a flag word picks one of two types. With kind 2 and sub 0 holding
// 0x00100301 the sub-kind is 0x03, so the SSI flag word decides: bit 0 set gives type 5, clear
// gives type 4. An output of 0 with true means no sensor; false means it could not be read or
// decoded.
bool CGatewayDriveToDekt::DecodeSensorKind(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           uintptr_t transactionHandle, uint8_t axis, uint32_t kind,
                                           uint16_t* sensorType)
{
    *sensorType = 0;
    // No sensor is a valid answer. Returning here also keeps the shift by (kind - 1) below from
    // wrapping.
    if (kind == 0)
    {
        return true;
    }
    // A kind is a nibble and could be up to 15, but only the bytes of kinds 1 to 3 are evaluated
    // in sub 0.
    if (kind > 3)
    {
        return false;
    }
    CErrorInfo ignored;
    uint32_t subKinds = 0;
    if (!ReadValue(dcsManager, dcsHandle, transactionHandle, AxisIndex(kSensorConfiguration, axis), kSubKinds, 4,
                   &subKinds, &ignored))
    {
        return false;
    }
    const uint32_t subKind = (subKinds >> (8 * (kind - 1))) & 0xFF;
    // A kind without a sub-kind also counts as type 0, with success.
    if (subKind == 0)
    {
        return true;
    }
    const uint8_t encoder = EncoderOfHandle(dcsManager, dcsHandle);
    // The flag word that tells the two types of a sub-kind apart, and the types it gives.
    uint16_t flagIndex = 0;
    uint8_t flagSubIndex = 0;
    uint16_t typeWhenSet = 0;
    uint16_t typeWhenClear = 0;
    if (kind == 1 && subKind == 1)
    {
        flagIndex = EncoderIndex(kIncrementalEncoder, encoder);
        flagSubIndex = 2;
        typeWhenSet = 1;
        typeWhenClear = 2;
    }
    else if (kind == 2 && subKind == 1)
    {
        // This object is addressed without the encoder number, unlike the flag objects of the
        // other sub-kinds. SetSensorType does the same, and both must agree.
        flagIndex = kSinCosFlagObject;
        flagSubIndex = 2;
        typeWhenSet = 6;
        typeWhenClear = 7;
    }
    else if (kind == 2 && subKind == 2)
    {
        flagIndex = EncoderIndex(kEncoderFlagObject, encoder);
        flagSubIndex = kEncoderFlagSubIndex;
        typeWhenSet = 8;
        typeWhenClear = 9;
    }
    else if (kind == 2 && subKind == 3)
    {
        flagIndex = EncoderIndex(kSsiEncoder, encoder);
        flagSubIndex = 3;
        typeWhenSet = 5;
        typeWhenClear = 4;
    }
    else if (kind == 3 && subKind == 0x10)
    {
        *sensorType = 3;
        // Kind 3 stands for one type only, so no flag word has to be read.
        return true;
    }
    else
    {
        // An unknown combination is a failure, with the output still 0, so that it is not taken
        // for "no sensor".
        return false;
    }
    uint32_t flags = 0;
    // Only bit 0 may be tested: the same words carry other settings, such as the polarity in bit 4
    // of the incremental and SSI encoder flags.
    if (!ReadValue(dcsManager, dcsHandle, transactionHandle, flagIndex, flagSubIndex, 2, &flags, &ignored))
    {
        return false;
    }
    *sensorType = (flags & 1U) != 0 ? typeWhenSet : typeWhenClear;
    return true;
}

// Sub 9 holds the kinds of both sensors in neighbouring nibbles. For 0x00210000 a kindShift of 16
// gives kind 1 for the main sensor and a kindShift of 20 gives kind 2 for the auxiliary one.
bool CGatewayDriveToDekt::GetAxisSensorType(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                            uintptr_t transactionHandle, uint8_t axis, unsigned kindShift,
                                            uint16_t* sensorType)
{
    *sensorType = 0;
    CErrorInfo ignored;
    uint32_t kinds = 0;
    return ReadValue(dcsManager, dcsHandle, transactionHandle, AxisIndex(kSensorConfiguration, axis), kKinds, 4, &kinds,
                     &ignored) &&
           DecodeSensorKind(dcsManager, dcsHandle, transactionHandle, axis, (kinds >> kindShift) & 0x0F, sensorType);
}

// Computes the increments per turn from the parameters of the sensor, each group of types with its
// own object and formula. The encoder number comes from the handle, so it is the same for the main
// and the auxiliary sensor of a command. Read errors are dropped; the caller sees only false.
bool CGatewayDriveToDekt::GetSensorResolution(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                              uintptr_t transactionHandle, uint8_t axis, uint16_t sensorType,
                                              uint32_t* incrementsPerTurn)
{
    *incrementsPerTurn = 0;
    CErrorInfo ignored;
    const uint8_t encoder = EncoderOfHandle(dcsManager, dcsHandle);
    uint32_t value = 0;
    switch (sensorType)
    {
    // The object holds the pulses per turn and each pulse counts as four increments: 500 pulses
    // give 2000.
    case 1:
    case 2:
    case 6:
    case 7:
        if (!ReadValue(dcsManager, dcsHandle, transactionHandle, EncoderIndex(kIncrementalEncoder, encoder), 1, 4,
                       &value, &ignored))
        {
            return false;
        }
        *incrementsPerTurn = value * 4;
        return true;
    // The word packs a factor in bits 8-31 and a power of two in the low byte: 0x0004000A is 1024
    // shifted left by 10, which gives 1048576. The modulo keeps the shift below 32, since a shift
    // by the full width of the type is undefined in C++.
    case 8:
    case 9:
        if (!ReadValue(dcsManager, dcsHandle, transactionHandle, EncoderIndex(kEncoderFlagObject, encoder),
                       kEncoderResolutionSubIndex, 4, &value, &ignored))
        {
            return false;
        }
        *incrementsPerTurn = (value >> 8) << ((value & 0xFF) % 32);
        return true;
    // Byte 1 of the layout word is the number of single-turn bits, the same byte that
    // ReadSsiEncoder returns as such. 13 bits give 8192 increments.
    case 4:
    case 5:
        if (!ReadValue(dcsManager, dcsHandle, transactionHandle, EncoderIndex(kSsiEncoder, encoder), 2, 4, &value,
                       &ignored))
        {
            return false;
        }
        *incrementsPerTurn = static_cast<uint32_t>(std::pow(2.0, static_cast<double>((value >> 8) & 0xFF)));
        return true;
    // Six increments per pole pair, so 4 pole pairs give 24. The number comes from the motor data
    // of the axis, not from an encoder object.
    case 3:
        if (!ReadValue(dcsManager, dcsHandle, transactionHandle, AxisIndex(kMotorData, axis), kPolePairs, 1, &value,
                       &ignored))
        {
            return false;
        }
        *incrementsPerTurn = value * 6;
        return true;
    // Type 0 ends here too: without a sensor there is no resolution, and the command that asked
    // for it fails.
    default:
        return false;
    }
}

// Answers for the main sensor. When the sensor cannot be read or decoded the command fails with an
// empty errorInfo, because GetAxisSensorType drops its errors.
int CGatewayDriveToDekt::GetSensorType(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                       uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint16_t sensorType = 0;
    const uint8_t axis = AxisOrFirst(command, dcsManager, dcsHandle);
    int ok = GetAxisSensorType(dcsManager, dcsHandle, transactionHandle, axis, 16, &sensorType);
    if (ok && sensorType > kMaxSensorType)
    {
        sensorType = 0;
        ok = 0;
        SetGatewayError(ErrorCode::kSensorConfigurationUnknown, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, ok ? sensorType : static_cast<uint16_t>(0));
    return ok;
}

// Stores a type in up to four places: the sub-kind in sub 0, the kind in sub 9, for a sinusoidal
// EC motor the commutation nibble, and last the flag bit in the object of the sensor itself. Each
// step runs only after the one before it succeeded, and earlier writes stay when a later one
// fails.
int CGatewayDriveToDekt::SetSensorType(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                       uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto sensorType = InputValue<uint16_t>(*command, 0);
    const uint8_t axis = AxisOrFirst(command, dcsManager, dcsHandle);
    const uint16_t configuration = AxisIndex(kSensorConfiguration, axis);
    int ok = 0;
    if (sensorType > kMaxSensorType)
    {
        SetGatewayError(ErrorCode::kSensorConfigurationNotSupported, &errorInfo);
    }
    else if (sensorType == 0)
    {
        // Clears bits 14-19, which include the kind of the main sensor. The auxiliary kind in bits
        // 20-23, the sub-kinds and the flag words stay as they are.
        ok = ModifyObjectBitsUInt32(dcsManager, dcsHandle, transactionHandle, configuration, kKinds, 0, 0x000FC000,
                                    &errorInfo);
    }
    else
    {
        const SSensorType& type = kSensorTypes[sensorType];
        // The position of the sub-kind byte: 0, 8 or 16 for kinds 1, 2 and 3. The kind is at least
        // 1 here because type 0 took the branch above.
        const unsigned kindShift = 8U * (type.kind - 1U);
        const uint8_t encoder = EncoderOfHandle(dcsManager, dcsHandle);
        uint32_t motorType = 0;
        // The motor type is needed only after the writes but is read first, so that a failed read
        // changes nothing. Kind 3 needs the mask of the whole byte, as its sub-kind 0x10 does not
        // fit in the two bits replaced for kinds 1 and 2. Type 5, for example, writes 0x300 under
        // mask 0x300 to sub 0, then 0x20000 under mask 0x0C0FC000 to sub 9: bits 14-19 and the bit
        // pair of kind 2 above bit 23.
        ok = ReadValue(dcsManager, dcsHandle, transactionHandle, AxisCiA402Index(kMotorTypeObject, axis), 0, 2,
                       &motorType, &errorInfo) &&
             (type.kind == 3
                  ? ModifyObjectBitsUInt32(dcsManager, dcsHandle, transactionHandle, configuration, kSubKinds,
                                           0x100000, 0xFF0000, &errorInfo)
                  : ModifyObjectBitsUInt32(dcsManager, dcsHandle, transactionHandle, configuration, kSubKinds,
                                           static_cast<uint32_t>(type.subKind) << kindShift, 3U << kindShift,
                                           &errorInfo)) &&
             ModifyObjectBitsUInt32(dcsManager, dcsHandle, transactionHandle, configuration, kKinds,
                                    static_cast<uint32_t>(type.kind) << 16,
                                    0x000FC000U | (0x3000000U << (2U * (type.kind - 1U))), &errorInfo);
        // Only this motor type has its commutation follow the sensor; for the others the value set
        // by SetMotorType stays. Kind 3 goes into the high nibble, kinds 1 and 2 into the low one,
        // and the other nibble is kept.
        if (ok && motorType == kMotorTypeSinusoidalEc)
        {
            ok = type.kind == 3 ? ModifyObjectBitsUInt32(dcsManager, dcsHandle, transactionHandle, configuration,
                                                         kCommutation, 0x30, 0xF0, &errorInfo)
                                : ModifyObjectBitsUInt32(dcsManager, dcsHandle, transactionHandle, configuration,
                                                         kCommutation, type.kind, 0x0F, &errorInfo);
        }
        // The flag of the sensor's own object.
        uint16_t flagIndex = 0;
        uint8_t flagSubIndex = 0;
        // The objects and subindices must be the ones DecodeSensorKind reads for the same type.
        switch (sensorType)
        {
        case 1:
        case 2:
            flagIndex = EncoderIndex(kIncrementalEncoder, encoder);
            flagSubIndex = 2;
            break;
        case 4:
        case 5:
            flagIndex = EncoderIndex(kSsiEncoder, encoder);
            flagSubIndex = 3;
            break;
        case 6:
        case 7:
            flagIndex = kSinCosFlagObject;
            flagSubIndex = 2;
            break;
        case 8:
        case 9:
            flagIndex = EncoderIndex(kEncoderFlagObject, encoder);
            flagSubIndex = kEncoderFlagSubIndex;
            break;
        // Type 3 has no flag; index 0 makes the step below skip it.
        default:
            break;
        }
        if (ok && flagIndex != 0)
        {
            // Only bit 0 is replaced, so the polarity and the other settings in the same word
            // survive a change of type.
            ok = ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, flagIndex, flagSubIndex,
                                        type.flag ? 1 : 0, 1, &errorInfo);
        }
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

// Prefers the resolution that the device itself gives in sub 13 and computes it from the sensor
// type only when that read fails.
int CGatewayDriveToDekt::GetMainSensorResolution(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                 uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const uint8_t axis = AxisOrFirst(command, dcsManager, dcsHandle);
    uint32_t resolution = 0;
    int ok = ReadValue(dcsManager, dcsHandle, transactionHandle, AxisIndex(kSensorConfiguration, axis), kResolution, 4,
                       &resolution, &errorInfo);
    if (!ok)
    {
        // Computed from the sensor; the error of the missing object stays with the command.
        uint16_t sensorType = 0;
        ok = GetAxisSensorType(dcsManager, dcsHandle, transactionHandle, axis, 16, &sensorType) &&
             GetSensorResolution(dcsManager, dcsHandle, transactionHandle, axis, sensorType, &resolution);
    }
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, ok ? resolution : 0U);
    return ok;
}

// There is no ready value to try first as for the main sensor: the type comes from the nibble at
// bit 20 and the resolution is always computed. Both helpers drop their errors, so a failure
// carries no error code.
int CGatewayDriveToDekt::GetAuxiliarySensorResolution(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                      uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const uint8_t axis = AxisOrFirst(command, dcsManager, dcsHandle);
    uint16_t sensorType = 0;
    uint32_t resolution = 0;
    const int ok = GetAxisSensorType(dcsManager, dcsHandle, transactionHandle, axis, 20, &sensorType) &&
                   GetSensorResolution(dcsManager, dcsHandle, transactionHandle, axis, sensorType, &resolution);
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, ok ? resolution : 0U);
    return ok;
}

int CGatewayDriveToDekt::GetIncEncoderParameter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t encoder = 0;
    uint32_t resolution = 0;
    uint32_t flags = 0;
    // Unlike in SetIncEncoderParameter, "EncoderId" is required here: when its lookup fails
    // nothing is read and that error is reported.
    const int ok = GetHandleByte(dcsManager, dcsHandle, "EncoderId", &encoder, &errorInfo) &&
                   ReadValue(dcsManager, dcsHandle, transactionHandle, EncoderIndex(kIncrementalEncoder, encoder), 1,
                             4, &resolution, &errorInfo) &&
                   ReadValue(dcsManager, dcsHandle, transactionHandle, EncoderIndex(kIncrementalEncoder, encoder), 2,
                             2, &flags, &errorInfo);
    command->SetResult(ok, &errorInfo);
    // Returned as read, in pulses and without the factor 4 of GetSensorResolution. It is not reset
    // on a failure: when only the second read fails, the resolution already read is returned with
    // polarity 0.
    SetReturnValue(*command, 0, resolution);
    // The polarity is bit 4 of the flag word.
    SetReturnValue(*command, 1, static_cast<uint32_t>(ok ? (flags >> 4) & 1U : 0));
    return ok;
}

int CGatewayDriveToDekt::SetIncEncoderParameter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const uint16_t index = EncoderIndex(kIncrementalEncoder, EncoderOfHandle(dcsManager, dcsHandle));
    // Any non-zero input counts as inverted. Reduced to 1 and shifted by 4 below, it changes just
    // bit 4 and leaves bit 0, which tells sensor types 1 and 2 apart.
    const auto inverted = static_cast<uint16_t>(InputValue<uint32_t>(*command, 1) != 0 ? 1 : 0);
    const int ok = WriteValue(dcsManager, dcsHandle, transactionHandle, index, 1, 4, InputValue<uint32_t>(*command, 0),
                              &errorInfo) &&
                   ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, index, 2,
                                          static_cast<uint16_t>(inverted << 4), 0x10, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToDekt::GetHallSensorParameter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t hall = 0;
    uint32_t flags = 0;
    // The number of the Hall sensor is required and goes through EncoderIndex, so the objects of
    // Hall sensors are spaced like those of encoders.
    const int ok = GetHandleByte(dcsManager, dcsHandle, "HallId", &hall, &errorInfo) &&
                   ReadValue(dcsManager, dcsHandle, transactionHandle, EncoderIndex(kHallSensor, hall), 1, 2, &flags,
                             &errorInfo);
    command->SetResult(ok, &errorInfo);
    SetReturnValue(*command, 0, static_cast<uint32_t>(flags & 1U));
    return ok;
}

int CGatewayDriveToDekt::SetHallSensorParameter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint8_t hall = 0;
    // Reduced to 0 or 1, since the polarity is bit 0 of the Hall flag word; the mask 1 below keeps
    // the other bits.
    const auto inverted = static_cast<uint16_t>(InputValue<uint32_t>(*command, 0) != 0 ? 1 : 0);
    const int ok = GetHandleByte(dcsManager, dcsHandle, "HallId", &hall, &errorInfo) &&
                   ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, EncoderIndex(kHallSensor, hall),
                                          1, inverted, 1, &errorInfo);
    command->SetResult(ok, &errorInfo);
    return ok;
}

// The SSI encoder forms. Returns and inputs in order: plain (dataRate, multi-turn, single-turn,
// polarity), Ex (dataRate, multi-turn, single-turn, special, polarity, timeout, power-up time),
// Ex2 (dataRate, leading, multi-turn data, multi-turn position, single-turn data, single-turn
// position, trailing, polarity, timeout, power-up time, check frame, reference reset).
int CGatewayDriveToDekt::ReadSsiEncoder(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle, int form)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto at = [&](uint8_t subIndex) {
        return std::pair<uint16_t, uint8_t>(EncoderIndex(kSsiEncoder, EncoderOfHandle(dcsManager, dcsHandle)),
                                            subIndex);
    };
    uint32_t dataRate = 0;
    uint32_t layout = 0;
    uint32_t flags = 0;
    uint32_t timeout = 0;
    uint32_t powerUp = 0;
    uint32_t positionBits = 0;
    // All reads share errorInfo and are chained with &&, so the first failure stops the chain and
    // its error is the one the command gets.
    const auto read = [&](uint8_t subIndex, uint8_t size, uint32_t* value) {
        const auto [index, sub] = at(subIndex);
        return ReadValue(dcsManager, dcsHandle, transactionHandle, index, sub, size, value, &errorInfo) != 0;
    };
    int ok = read(1, 2, &dataRate) && read(2, 4, &layout) && read(3, 2, &flags);
    // Subindices 5 and 8 are read only for the forms that return them, so the plain form does not
    // depend on them.
    if (ok && form >= 1)
    {
        ok = read(5, 2, &timeout) && read(8, 2, &powerUp);
    }
    // Sub 11 holds the bit positions, which only Ex2 returns.
    if (ok && form == 2)
    {
        ok = read(11, 4, &positionBits);
    }
    command->SetResult(ok, &errorInfo);
    // Takes byte 0 to 3 of a word. A layout of 0x010C0D02 splits into 1 leading, 12 multi-turn, 13
    // single-turn and 2 trailing bits, from byte 3 down to byte 0.
    const auto byte = [](uint32_t value, unsigned position) { return static_cast<uint16_t>((value >> (8 * position)) & 0xFF); };
    const uint32_t inverted = (flags >> 4) & 1U;
    // A running position, because the forms share values but not their places: the polarity is
    // return 3 in the plain form, 4 in Ex and 7 in Ex2. The order of the calls below is therefore
    // the interface of each form.
    int out = 0;
    SetReturnValue(*command, out++, static_cast<uint16_t>(dataRate));
    if (form == 2)
    {
        // Each data length is followed by its position: the lengths come from the layout word, the
        // positions from bytes 1 and 0 of sub 11.
        SetReturnValue(*command, out++, byte(layout, 3));
        SetReturnValue(*command, out++, byte(layout, 2));
        SetReturnValue(*command, out++, byte(positionBits, 1));
        SetReturnValue(*command, out++, byte(layout, 1));
        SetReturnValue(*command, out++, byte(positionBits, 0));
        SetReturnValue(*command, out++, byte(layout, 0));
    }
    else
    {
        SetReturnValue(*command, out++, byte(layout, 2));
        SetReturnValue(*command, out++, byte(layout, 1));
        if (form == 1)
        {
            // The special bits of Ex are the byte that Ex2 returns as trailing. The leading byte
            // is returned by Ex2 only.
            SetReturnValue(*command, out++, byte(layout, 0));
        }
    }
    SetReturnValue(*command, out++, inverted);
    if (form >= 1)
    {
        SetReturnValue(*command, out++, static_cast<uint16_t>(timeout));
        SetReturnValue(*command, out++, static_cast<uint16_t>(powerUp));
    }
    if (form == 2)
    {
        // The check frame is bit 8 and the reference reset bit 9 of the flag word that also holds
        // the polarity.
        SetReturnValue(*command, out++, (flags >> 8) & 1U);
        SetReturnValue(*command, out, (flags >> 9) & 1U);
    }
    return ok;
}

// Takes the inputs in the order in which ReadSsiEncoder returns them for the same form, so both
// must be changed together. The subindices are written one after another up to the first failure,
// and what was written before it stays.
int CGatewayDriveToDekt::WriteSsiEncoder(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle, int form)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto in16 = [&](int index) { return InputValue<uint16_t>(*command, index); };
    // Gives exactly 0 or 1, so that the shifts by 8 and 9 below touch a single bit each.
    const auto flag = [&](int index) { return InputValue<uint32_t>(*command, index) != 0 ? 1 : 0; };
    auto* self = static_cast<CGatewayKMXtoKora4*>(this);
    const uint16_t dataRate = in16(0);
    int ok = CControllerGainsDekt::DektWriteEncoderSub1(self, dataRate, dcsManager, dcsHandle, transactionHandle,
                                                        &errorInfo);
    if (form == 2)
    {
        const uint16_t encoderIndex = EncoderIndex(kSsiEncoder, EncoderOfHandle(dcsManager, dcsHandle));
        // The multi-turn position goes to byte 1 and the single-turn position to byte 0: 3 and 16
        // give 0x0310. The single-turn position has to stay below 256, or it would run into the
        // other byte.
        const uint32_t positionBits = static_cast<uint32_t>(in16(3)) * 256U + in16(5);
        // Inputs 3 and 5 are the positions, which is why the layout takes inputs 1, 2, 4 and 6.
        // The three flags are written bit by bit (4, 8 and 9), so that bit 0 of the word, which
        // tells sensor types 4 and 5 apart, is kept.
        ok = ok &&
             CControllerGainsDekt::DektWriteEncoderSub2(self, in16(1), in16(2), in16(4), in16(6), dcsManager,
                                                        dcsHandle, transactionHandle, &errorInfo) &&
             WriteValue(dcsManager, dcsHandle, transactionHandle, encoderIndex, 11, 4, positionBits, &errorInfo) &&
             CControllerGainsDekt::DektSetEncoderSub3Bit4(self, flag(7), dcsManager, dcsHandle, transactionHandle,
                                                          &errorInfo) &&
             ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, encoderIndex, 3,
                                    static_cast<uint16_t>(flag(10) << 8), 0x100, &errorInfo) &&
             ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, encoderIndex, 3,
                                    static_cast<uint16_t>(flag(11) << 9), 0x200, &errorInfo) &&
             CControllerGainsDekt::DektWriteEncoderSub5(self, in16(8), dcsManager, dcsHandle, transactionHandle,
                                                        &errorInfo) &&
             CControllerGainsDekt::DektWriteEncoderSub8(self, in16(9), dcsManager, dcsHandle, transactionHandle,
                                                        &errorInfo);
    }
    else
    {
        // The bytes of the layout word that the form does not set are kept.
        uint32_t layout = 0;
        // The layout is written as a whole, so the present word has to be read first; if that
        // fails it is not written at all.
        ok = ok && ReadValue(dcsManager, dcsHandle, transactionHandle,
                             EncoderIndex(kSsiEncoder, EncoderOfHandle(dcsManager, dcsHandle)), 2, 4, &layout,
                             &errorInfo);
        // Neither of these two forms has an input for the leading bits, so they are always taken
        // over from the device. The trailing bits are input 3 in Ex and are taken over in the
        // plain form.
        const auto leading = static_cast<uint16_t>((layout >> 24) & 0xFF);
        const auto trailing = form == 1 ? in16(3) : static_cast<uint16_t>(layout & 0xFF);
        // The polarity is input 4 in Ex, after the special bits, and input 3 in the plain form.
        ok = ok &&
             CControllerGainsDekt::DektWriteEncoderSub2(self, leading, in16(1), in16(2), trailing, dcsManager,
                                                        dcsHandle, transactionHandle, &errorInfo) &&
             CControllerGainsDekt::DektSetEncoderSub3Bit4(self, flag(form == 1 ? 4 : 3), dcsManager, dcsHandle,
                                                          transactionHandle, &errorInfo);
        // The plain form has no inputs for the timeout and the power-up time, so subindices 5 and
        // 8 keep their values.
        if (form == 1)
        {
            ok = ok &&
                 CControllerGainsDekt::DektWriteEncoderSub5(self, in16(5), dcsManager, dcsHandle, transactionHandle,
                                                            &errorInfo) &&
                 CControllerGainsDekt::DektWriteEncoderSub8(self, in16(6), dcsManager, dcsHandle, transactionHandle,
                                                            &errorInfo);
        }
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}
