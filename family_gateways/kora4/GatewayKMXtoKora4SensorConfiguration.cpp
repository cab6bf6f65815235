// The decoding of the position sensor configuration of the Kora4 family base.
#include "family_gateways/kora4/GatewayKMXtoKora4.h"

#include <array>
#include <cmath>

int CGatewayKMXtoKora4::ReadMainSensorType(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                           uintptr_t transactionHandle, uint16_t* sensorType)
{
    CErrorInfo local;
    uint32_t configuration = 0;
    if (!ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x3000, 2, &configuration, &local))
    {
        return 0;
    }
    // Bits 16 to 19 name the slot of the main sensor: 0x00030000 gives slot 3.
    const auto slot = static_cast<uint8_t>((configuration >> 16) & 0x0F);
    return DecodeSensorType(dcsManager, dcsHandle, transactionHandle, slot, sensorType);
}

// Turns a slot number into a sensor type code by way of 0x3000 sub 1, which holds one sensor kind
// per byte, slot 1 lowest. With 0x00100201, slot 1 has kind 1, slot 2 kind 2 and slot 3 kind 0x10,
// which gives type 3. Slot 0 and a slot of kind 0 succeed with type 0; an unknown slot or kind
// returns 0 and leaves the output untouched.
int CGatewayKMXtoKora4::DecodeSensorType(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                         uintptr_t transactionHandle, uint8_t slot, uint16_t* sensorType)
{
    CErrorInfo local;
    uint16_t type = 0;
    uint32_t slots = 0;
    switch (slot)
    {
    case 0:
        break;
    case 1:
    {
        if (!ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x3000, 1, &slots, &local))
        {
            return 0;
        }
        const uint8_t kind = static_cast<uint8_t>(slots & 0xFF);
        if (kind == 1)
        {
            uint16_t polarity = 0;
            if (!ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, 0x3010, 2, &polarity, &local))
            {
                return 0;
            }
            // Bit 0 of 0x3010 sub 2 splits this kind into two types: set gives 1, clear gives 2.
            type = (polarity & 1) != 0 ? 1 : 2;
        }
        else if (kind != 0)
        {
            return 0;
        }
        break;
    }
    case 2:
        return DecodeSensorTypeSlot2(dcsManager, dcsHandle, transactionHandle, sensorType);
    case 3:
    {
        if (!ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x3000, 1, &slots, &local))
        {
            return 0;
        }
        const uint8_t kind = static_cast<uint8_t>((slots >> 16) & 0xFF);
        if (kind == 0x10)
        {
            type = 3;
        }
        else if (kind != 0)
        {
            return 0;
        }
        break;
    }
    default:
        return 0;
    }
    if (sensorType != nullptr)
    {
        *sensorType = type;
    }
    return 1;
}

int CGatewayKMXtoKora4::DecodeSensorTypeSlot2(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                              uintptr_t transactionHandle, uint16_t* sensorType)
{
    // Per sensor kind of slot 2: the object whose bit 0 chooses between two type codes.
    struct SKind
    {
        uint16_t index;
        uint8_t subIndex;
        uint16_t typeWhenSet;
        uint16_t typeWhenClear;
    };
    // A row's position is the kind less 1, so a new kind must go at the end. Kind 2 reads 0x3011
    // sub 1: the value 5 has bit 0 set and gives type 8, the value 4 gives type 9.
    constexpr std::array<SKind, 3> kKinds = {{{0x3020, 2, 6, 7}, {0x3011, 1, 8, 9}, {0x3012, 3, 5, 4}}};
    CErrorInfo local;
    uint32_t slots = 0;
    if (!ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x3000, 1, &slots, &local))
    {
        return 0;
    }
    const uint8_t kind = static_cast<uint8_t>((slots >> 8) & 0xFF);
    uint16_t type = 0;
    // The upper bound guards the index below; kind 4 fails here, while kind 0 passes and keeps
    // type 0.
    if (kind > kKinds.size())
    {
        return 0;
    }
    if (kind != 0)
    {
        const SKind& entry = kKinds[kind - 1];
        uint16_t value = 0;
        if (!ReadObjectUInt16(dcsManager, dcsHandle, transactionHandle, entry.index, entry.subIndex, &value, &local))
        {
            return 0;
        }
        type = (value & 1) != 0 ? entry.typeWhenSet : entry.typeWhenClear;
    }
    if (sensorType != nullptr)
    {
        *sensorType = type;
    }
    return 1;
}

// Takes the type codes that DecodeSensorType produces and reads the object that belongs to each.
// Type 0 has no resolution and returns 0, like an unknown code.
int CGatewayKMXtoKora4::ReadSensorResolution(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                             uintptr_t transactionHandle, uint16_t sensorType,
                                             uint32_t* incrementsPerTurn)
{
    CErrorInfo local;
    uint32_t value = 0;
    uint32_t resolution = 0;
    switch (sensorType)
    {
    case 1:
    case 2:
    case 6:
    case 7:
        if (!ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, sensorType <= 2 ? 0x3010 : 0x3020, 1, &value,
                              &local))
        {
            return 0;
        }
        // Each unit of the object counts as four increments: 1024 becomes 4096.
        resolution = value * 4;
        break;
    case 3:
    {
        uint8_t polePairs = 0;
        if (!ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, 0x3001, 3, &polePairs, &local))
        {
            return 0;
        }
        // Six increments per pole pair: 4 pole pairs give 24.
        resolution = static_cast<uint32_t>(polePairs) * 6;
        break;
    }
    case 4:
    case 5:
    {
        if (!ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x3012, 2, &value, &local))
        {
            return 0;
        }
        // Only the second byte counts: 0x0C00 gives 12 bits, hence 4096 increments.
        const uint32_t bits = (value >> 8) & 0xFF;
        // More than 31 bits of a turn cannot be told in 32 bits.
        if (bits > 31)
        {
            return 0;
        }
        resolution = static_cast<uint32_t>(std::pow(2.0, static_cast<double>(bits)));
        break;
    }
    case 8:
    case 9:
        if (!ReadObjectUInt32(dcsManager, dcsHandle, transactionHandle, 0x3011, 2, &value, &local))
        {
            return 0;
        }
        // The upper 24 bits are shifted left by the low five: 0x00020003 gives 512 << 3 = 4096.
        // The mask keeps the shift below 32, from where on it would be undefined.
        resolution = (value >> 8) << (value & 0x1F);
        break;
    default:
        return 0;
    }
    if (incrementsPerTurn != nullptr)
    {
        *incrementsPerTurn = resolution;
    }
    return 1;
}
