// The position sensor commands of CGatewayDriveToKora4: the sensor type with the slot
// configuration of the axis object 0x3000, the incremental and SSI absolute encoder parameters
// and the resolutions of the main and auxiliary sensors.
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "family_gateways/kora4/Kora4Objects.h"

#include <array>
#include <cstdint>
#include <span>

namespace
{
using CiA402Object::kMotorType;
constexpr uint16_t kMotorTypeSinusoidal = 10;
using Kora4Object::kAxisConfiguration;
constexpr uint8_t kSensorKinds = 1;
constexpr uint8_t kSensorSlots = 2;
constexpr uint8_t kSlotsOfMotor = 3;
constexpr uint8_t kMainSensorResolution = 5;
constexpr uint16_t kIncEncoder = 0x3010;
constexpr uint16_t kSsiEncoder = 0x3012;

// Bits 14 to 19 of 0x3000 sub 2: the main-sensor field; the slot itself sits in bits 16 to 19.
constexpr uint32_t kMainSensorMask = 0x000FC000;
// The two bits per slot at bit 24 + 2 * (slot - 1) that are cleared for a new main sensor.
constexpr uint32_t kMainSensorSlotFlags = 0x03000000;
constexpr unsigned kAuxiliarySlotShift = 20;

constexpr uint16_t kPolarityBit = 0x0010;

// What SetSensorType writes for a sensor type: the slot, the two-bit kind code of the slot in
// 0x3000 sub 1, the slot field of 0x3000 sub 3 written for a sinusoidal motor, and bit 0 of the
// sensor's own configuration object (index 0: the sensor has none).
struct SSensorSlot
{
    uint16_t sensorType;
    uint8_t slot;
    uint32_t kindCode;
    uint32_t motorSlotValue;
    uint32_t motorSlotMask;
    uint16_t ownIndex;
    uint8_t ownSubIndex;
    uint16_t flag;
};

constexpr SSensorSlot kSensorSlotTable[] = {
    {1, 1, 1, 1, 0x0F, kIncEncoder, 2, 1},
    {2, 1, 1, 1, 0x0F, kIncEncoder, 2, 0},
    // Hall sensors: the Hall code 0x10 of slot 3 leaves its two kind bits clear; their slot goes
    // to bits 4 to 7 of 0x3000 sub 3.
    {3, 3, 0x10, 0x30, 0xF0, 0, 0, 0},
    {4, 2, 3, 2, 0x0F, kSsiEncoder, 3, 0},
    {5, 2, 3, 2, 0x0F, kSsiEncoder, 3, 1},
    {6, 2, 1, 2, 0x0F, 0x3020, 2, 1},
    {7, 2, 1, 2, 0x0F, 0x3020, 2, 0},
    {8, 2, 2, 2, 0x0F, 0x3011, 1, 1},
    {9, 2, 2, 2, 0x0F, 0x3011, 1, 0},
};

const SSensorSlot* FindSensorSlot(uint16_t sensorType)
{
    for (const SSensorSlot& entry : kSensorSlotTable)
    {
        if (entry.sensorType == sensorType)
        {
            return &entry;
        }
    }
    return nullptr;
}

// One read of a getter and the return values taken from it: return index, shift and mask.
struct SReturnField
{
    int returnIndex;
    uint8_t shift;
    uint32_t mask;
};

struct SFieldRead
{
    uint8_t subIndex;
    uint8_t size;
    uint8_t fieldCount;
    std::array<SReturnField, 4> fields;
};

// The SSI getters; their return indexes are those of the commands.
constexpr SFieldRead kSsiAbsEncoderReads[] = {
    {1, 2, 1, {{{0, 0, 0xFFFF}}}},
    {2, 4, 2, {{{1, 16, 0xFF}, {2, 8, 0xFF}}}},
    {3, 2, 1, {{{3, 4, 1}}}},
};
constexpr SFieldRead kSsiAbsEncoderExReads[] = {
    {1, 2, 1, {{{0, 0, 0xFFFF}}}},
    {2, 4, 3, {{{1, 16, 0xFF}, {2, 8, 0xFF}, {3, 0, 0xFF}}}},
    {3, 2, 1, {{{4, 4, 1}}}},
    {5, 2, 1, {{{5, 0, 0xFFFF}}}},
    {8, 2, 1, {{{6, 0, 0xFFFF}}}},
};
constexpr SFieldRead kSsiAbsEncoderEx2Reads[] = {
    {1, 2, 1, {{{0, 0, 0xFFFF}}}},
    {2, 4, 4, {{{1, 24, 0xFF}, {2, 16, 0xFF}, {4, 8, 0xFF}, {6, 0, 0xFF}}}},
    {3, 2, 1, {{{7, 4, 1}}}},
    {3, 2, 1, {{{10, 8, 1}}}},
    {3, 2, 1, {{{11, 9, 1}}}},
    {5, 2, 1, {{{8, 0, 0xFFFF}}}},
    {8, 2, 1, {{{9, 0, 0xFFFF}}}},
    {11, 4, 2, {{{3, 8, 0xFF}, {5, 0, 0xFF}}}},
};

// The SSI frame layout word of 0x3012 sub 2, from its leading byte down; the counts are not
// masked, so a count above 255 runs into the next byte as the device has always received it.
uint32_t SsiFrameLayout(uint32_t leading, uint32_t multiTurn, uint32_t singleTurn, uint32_t trailing)
{
    return (((((leading << 8) | multiTurn) << 8) | singleTurn) << 8) | trailing;
}

// Sets a return value with the width of the return parameter (at most 4 bytes).
void SetReturnValue(CCommandRoot& command, int index, uint32_t value)
{
    const uint32_t length = command.GetReturnParameterLength(index);
    command.SetReturnParameterData(index, &value, length < sizeof(value) ? length : sizeof(value));
}

// The whole handler of an SSI getter: the reads in order, stopping at the first that fails,
// then SetResult and every return (zero where nothing was read).
int ReadSsiFields(CGatewayDriveToKora4& gateway, CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                  uint32_t dcsHandle, uintptr_t transactionHandle, std::span<const SFieldRead> reads)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    std::array<uint32_t, 12> returns{};
    int ok = 1;
    for (const SFieldRead& read : reads)
    {
        uint32_t value = 0;
        if (read.size == 4)
        {
            ok = gateway.ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, kSsiEncoder, read.subIndex, &value,
                                          &errorInfo);
        }
        else
        {
            uint16_t word = 0;
            ok = gateway.ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kSsiEncoder, read.subIndex, &word,
                                          &errorInfo);
            value = word;
        }
        if (!ok)
        {
            break;
        }
        for (uint8_t field = 0; field < read.fieldCount; ++field)
        {
            const SReturnField& returnField = read.fields[field];
            returns[returnField.returnIndex] = (value >> returnField.shift) & returnField.mask;
        }
    }
    command->SetResult(ok, &errorInfo);
    for (int index = 0; index < command->GetReturnParameterCount() && index < static_cast<int>(returns.size());
         ++index)
    {
        SetReturnValue(*command, index, returns[index]);
    }
    return ok;
}
}

int CGatewayDriveToKora4::SetSensorType(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                        uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const uint16_t sensorType = InputValue<uint16_t>(*command, 0);
    int ok = 0;
    if (sensorType == 0)
    {
        ok = ModifyObjectBitsUInt32(dcsManager, dcsHandle, transactionHandle, kAxisConfiguration, kSensorSlots, 0,
                                    kMainSensorMask, &errorInfo);
    }
    else if (const SSensorSlot* entry = FindSensorSlot(sensorType))
    {
        const unsigned slotShift = 8U * (entry->slot - 1U);
        const uint32_t kindMask = 3U << slotShift;
        const uint32_t mainSensorMask = kMainSensorMask | (kMainSensorSlotFlags << (2U * (entry->slot - 1U)));
        uint16_t motorType = 0;
        ok = ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kMotorType, 0, &motorType, &errorInfo);
        if (ok)
        {
            ok = ModifyObjectBitsUInt32(dcsManager, dcsHandle, transactionHandle, kAxisConfiguration, kSensorKinds,
                                        (entry->kindCode << slotShift) & kindMask, kindMask, &errorInfo);
        }
        if (ok)
        {
            ok = ModifyObjectBitsUInt32(dcsManager, dcsHandle, transactionHandle, kAxisConfiguration, kSensorSlots,
                                        static_cast<uint32_t>(entry->slot) << 16, mainSensorMask, &errorInfo);
        }
        if (ok && motorType == kMotorTypeSinusoidal)
        {
            ok = ModifyObjectBitsUInt32(dcsManager, dcsHandle, transactionHandle, kAxisConfiguration, kSlotsOfMotor,
                                        entry->motorSlotValue, entry->motorSlotMask, &errorInfo);
        }
        if (ok && entry->ownIndex != 0)
        {
            ok = ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, entry->ownIndex,
                                        entry->ownSubIndex, entry->flag, 0x0001, &errorInfo);
        }
    }
    else
    {
        SetGatewayError(ErrorCode::kSensorConfigurationNotSupported, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::SetIncEncoderParameter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                 uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const auto resolution = InputValue<uint32_t>(*command, 0);
    const auto invertedPolarity = InputValue<uint32_t>(*command, 1);
    int ok = WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, kIncEncoder, 1, resolution, &errorInfo);
    if (ok)
    {
        ok = ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, kIncEncoder, 2,
                                    static_cast<uint16_t>(invertedPolarity << 4), kPolarityBit, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::GetIncEncoderParameter(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                 uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint32_t resolution = 0;
    uint16_t configuration = 0;
    int ok = ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, kIncEncoder, 1, &resolution, &errorInfo);
    if (ok)
    {
        ok = ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, kIncEncoder, 2, &configuration, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    const uint32_t invertedPolarity = (configuration & kPolarityBit) != 0 ? 1 : 0;
    command->SetReturnParameterData(0, &resolution, sizeof(resolution));
    command->SetReturnParameterData(1, &invertedPolarity, sizeof(invertedPolarity));
    return ok;
}

int CGatewayDriveToKora4::WriteSsiAbsEncoder(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                             uint32_t dcsHandle, uintptr_t transactionHandle, bool extended)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    // Inputs: data rate, multi-turn and single-turn bits, then (Ex form) the special bits, then
    // the inverted polarity and (Ex form) the time-out and the power-up time.
    const uint16_t dataRate = InputValue<uint16_t>(*command, 0);
    const uint16_t multiTurn = InputValue<uint16_t>(*command, 1);
    const uint16_t singleTurn = InputValue<uint16_t>(*command, 2);
    const int polarityInput = extended ? 4 : 3;
    const uint16_t invertedPolarity = InputValue<uint16_t>(*command, polarityInput);
    uint32_t layout = 0;
    int ok = WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kSsiEncoder, 1, dataRate, &errorInfo) &&
             ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, kSsiEncoder, 2, &layout, &errorInfo);
    if (ok)
    {
        // The short form keeps the trailing bits the device holds.
        const uint32_t trailing = extended ? InputValue<uint16_t>(*command, 3) : layout & 0xFF;
        ok = WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, kSsiEncoder, 2,
                               SsiFrameLayout(layout >> 24, multiTurn, singleTurn, trailing), &errorInfo) &&
             ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, kSsiEncoder, 3,
                                    static_cast<uint16_t>(invertedPolarity << 4), kPolarityBit, &errorInfo);
    }
    if (ok && extended)
    {
        ok = WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kSsiEncoder, 5,
                               InputValue<uint16_t>(*command, 5), &errorInfo) &&
             WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kSsiEncoder, 8,
                               InputValue<uint16_t>(*command, 6), &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::SetSsiAbsEncoderParameterEx2(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                       uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    const uint16_t dataRate = InputValue<uint16_t>(*command, 0);
    const uint16_t leading = InputValue<uint16_t>(*command, 1);
    const uint16_t multiTurnData = InputValue<uint16_t>(*command, 2);
    const uint16_t multiTurnPosition = InputValue<uint16_t>(*command, 3);
    const uint16_t singleTurnData = InputValue<uint16_t>(*command, 4);
    const uint16_t singleTurnPosition = InputValue<uint16_t>(*command, 5);
    const uint16_t trailing = InputValue<uint16_t>(*command, 6);
    const uint16_t timeout = InputValue<uint16_t>(*command, 8);
    const uint16_t powerupTime = InputValue<uint16_t>(*command, 9);
    // The configuration bits of 0x3012 sub 3, one access each: inverted polarity, check frame,
    // reference reset.
    const struct
    {
        int input;
        unsigned bit;
    } configurationBits[] = {{7, 4}, {10, 8}, {11, 9}};

    int ok = WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kSsiEncoder, 1, dataRate, &errorInfo);
    if (ok)
    {
        ok = WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, kSsiEncoder, 2,
                               SsiFrameLayout(leading, multiTurnData, singleTurnData, trailing), &errorInfo);
    }
    if (ok)
    {
        ok = WriteObjectUInt32(dcsManager, dcsHandle, transactionHandle, kSsiEncoder, 11,
                               (static_cast<uint32_t>(multiTurnPosition) << 8) | singleTurnPosition, &errorInfo);
    }
    for (const auto& configurationBit : configurationBits)
    {
        if (ok)
        {
            const uint32_t value = InputValue<uint16_t>(*command, configurationBit.input);
            ok = ModifyObjectBitsUInt16(dcsManager, dcsHandle, transactionHandle, kSsiEncoder, 3,
                                        static_cast<uint16_t>(value << configurationBit.bit),
                                        static_cast<uint16_t>(1U << configurationBit.bit), &errorInfo);
        }
    }
    if (ok)
    {
        ok = WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kSsiEncoder, 5, timeout, &errorInfo);
    }
    if (ok)
    {
        ok = WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kSsiEncoder, 8, powerupTime, &errorInfo);
    }
    command->SetResult(ok, &errorInfo);
    return ok;
}

int CGatewayDriveToKora4::ReadSsiAbsEncoder(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                            uint32_t dcsHandle, uintptr_t transactionHandle, int form)
{
    static constexpr std::span<const SFieldRead> kFormReads[] = {kSsiAbsEncoderReads, kSsiAbsEncoderExReads,
                                                                 kSsiAbsEncoderEx2Reads};
    return ReadSsiFields(*this, command, dcsManager, dcsHandle, transactionHandle, kFormReads[form]);
}

int CGatewayDriveToKora4::GetMainSensorResolution(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                  uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    CErrorInfo errorInfo;
    uint32_t incrementsPerTurn = 0;
    int ok = ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, kAxisConfiguration, kMainSensorResolution,
                              &incrementsPerTurn, &errorInfo);
    if (!ok)
    {
        // A drive without the resolution object: computed from the main sensor's own settings;
        // the error of the missing object stays on record.
        uint16_t sensorType = 0;
        incrementsPerTurn = 0;
        ok = ReadMainSensorType(dcsManager, dcsHandle, transactionHandle, &sensorType) &&
                     ReadSensorResolution(dcsManager, dcsHandle, transactionHandle, sensorType, &incrementsPerTurn)
                 ? 1
                 : 0;
        if (!ok)
        {
            incrementsPerTurn = 0;
        }
    }
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &incrementsPerTurn, sizeof(incrementsPerTurn));
    return ok;
}

int CGatewayDriveToKora4::GetAuxiliarySensorResolution(CCommandRoot* command, CDeviceCommandSetManager* dcsManager,
                                                       uint32_t dcsHandle, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return 0;
    }
    // Only the answer tells the outcome: the errors of the way there are not reported.
    CErrorInfo readErrorInfo;
    uint32_t slots = 0;
    uint16_t sensorType = 0;
    uint32_t incrementsPerTurn = 0;
    int ok = ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, kAxisConfiguration, kSensorSlots, &slots,
                              &readErrorInfo) &&
                     DecodeSensorType(dcsManager, dcsHandle, transactionHandle,
                                      static_cast<uint8_t>((slots >> kAuxiliarySlotShift) & 0x0F), &sensorType) &&
                     ReadSensorResolution(dcsManager, dcsHandle, transactionHandle, sensorType, &incrementsPerTurn)
                 ? 1
                 : 0;
    if (!ok)
    {
        incrementsPerTurn = 0;
    }
    const CErrorInfo errorInfo;
    command->SetResult(ok, &errorInfo);
    command->SetReturnParameterData(0, &incrementsPerTurn, sizeof(incrementsPerTurn));
    return ok;
}
